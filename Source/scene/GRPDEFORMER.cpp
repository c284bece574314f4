// GRPDEFORMER and its morph channels.
#include "GRPDEFORMER.h"

#include "GRPELEMENT.h"
#include "GRPGL.h"
#include "GRPMATERIAL.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"

// ============================================================ channels

bool GRPSUBDEFORMER::SetAnimatedProperty(GRPSUBJECT*, int32_t, int32_t, double value, double) {
  // The weight is a percentage, which GetChannelWeights divides by 100. Returning true keeps the
  // driving curve active in NODE::Apply.
  weight = static_cast<float>(value);
  return true;
}

void GRPSUBDEFORMER::SetShape(SHAPE* value) {
  // The channel owns its shape. Without this test, setting the same shape again would delete the
  // one being kept.
  if (value == shape) return;
  delete shape;
  shape = value;
}

// ============================================================ deformer

GRPDEFORMER::~GRPDEFORMER() {
  // The channels are deleted before the list is emptied, as their pointers would be lost
  // otherwise.
  channels.DeleteElementContents();
  channels.DeleteAll();
}

void GRPDEFORMER::AddSubDeformer(GRPSUBDEFORMER* channel) {
  if (channel) channels.Add(channel->GetID(), channel);
}

bool GRPDEFORMER::Bind() {
  if (!target) return false;
  // Each channel is bound with its place in the list, the same place from which GetChannelWeights
  // takes its weight.
  for (uint32_t i = 0; i < channels.GetSize(); i++)
    if (GRPSUBDEFORMER* channel = channels.GetElement(i)) channel->Bind(target, i);
  if (GRPNODE* node = target->GetNode()) {
    GRPMATERIAL* material = node->GetMaterial();
    const bool textured = material && material->GetLayerCount() > 0;
    GRPSHADERPROGRAM* program = GRPSHADERLIBRARY::Find(textured ? "Morph" : "MorphDiffuse");
    target->SetProgram(program);
    if (program) UseProgram(program);
  }
  bound = true;
  return true;
}

void GRPDEFORMER::GetChannelWeights(float (&out)[MAX_CHANNELS]) const {
  // All entries are filled: a weight of 50 becomes 0.5, and places without a channel become 0.
  // Channels past MAX_CHANNELS are left out.
  for (uint32_t i = 0; i < MAX_CHANNELS; i++) {
    GRPSUBDEFORMER* channel = i < channels.GetSize() ? channels.GetElement(i) : nullptr;
    out[i] = channel ? channel->GetWeight() / 100.0f : 0.0f;
  }
}

bool GRPDEFORMER::Upload() {
  GRPSHADERPROGRAM* program = target ? target->GetProgram() : nullptr;
  // Having no target or no program counts as nothing to do, not as a failure.
  if (!program) return true;
  float weights[MAX_CHANNELS];
  GetChannelWeights(weights);
  const int slots[3] = {GRPSHADERPROGRAM::CHANNELSMORPH, GRPSHADERPROGRAM::CHANNELSMORPH2,
                        GRPSHADERPROGRAM::CHANNELSMORPH3};
  for (int group = 0; group < 3; group++) {
    const int32_t location = program->GetLocation(slots[group]);
    if (location == -1) continue;
    // Each group sends four weights, so group 1 takes entries 4 to 7. The three groups need
    // MAX_CHANNELS to be at least 12.
    const float* w = weights + 4 * group;
    GRPGL::SHADER::SetVector4(location, w[0], w[1], w[2], w[3]);
  }
  return true;
}
