// QUORL::MODELGLTF's animations: sampler keys from their accessors, then one
// animation set per model with a clip per glTF animation, a channel per glTF
// channel and its key curves.
//
// Samplers are all read as linear (spherical for rotations), whatever their
// interpolation says: a step sampler moves smoothly and a cubic-spline
// output, three elements per key, gives its first third as the keys. Key
// times are the file's floats, converted to ticks in double precision.
// Indices of the file (samplers, nodes, materials) are checked; a channel
// that reaches nothing animates nothing.
#include <algorithm>
#include <cstdlib>

#include "ENTITY.h"
#include "LOG.h"
#include "MODELBUDGET.h"
#include "MATERIAL.h"
#include "MODELGLTF.h"
#include "MORPH.h"
#include "NODE.h"
#include "OBJECT.h"

namespace QUORL {

namespace {

// Channel names stay unique in the process: the count is never reset.
int64_t channelCounter = 0;

constexpr double TicksPerSecond = 46186158000.0;

using GLTF::InRange;

// The smallest first and the largest last key time over the clip's curves;
// 0 and 0 when no curve has keys.
void SetClipRange(ANIMATION::CLIP* clip) {
  bool any = false;
  for (const ANIMATION::CURVE* curve : clip->curves) {
    if (curve->keys.empty()) continue;
    const int64_t first = curve->keys.front().time;
    const int64_t last = curve->keys.back().time;
    if (!any) {
      clip->start = first;
      clip->end = first;
      any = true;
    }
    clip->start = std::min(clip->start, first);
    clip->end = std::max(clip->end, last);
  }
}

}  // namespace

int64_t MODELGLTF::SecondsToTicks(float seconds) {
  // A file's times may be anything a float holds: past the range of ticks
  // they stop at its ends, and a time that is no number counts as 0.
  const double ticks = static_cast<double>(seconds) * TicksPerSecond;
  if (!(ticks == ticks)) return 0;
  constexpr double most = 9.2e18;  // just inside the range of int64_t
  return static_cast<int64_t>(std::clamp(ticks, -most, most));
}

// ================================================================ samplers

bool MODELGLTF::LoadSamplerData() {
  for (GLTF::ANIMATION& animation : document.animations) {
    for (GLTF::ANIMATIONSAMPLER& sampler : animation.samplers) {
      sampler.keyTimes.clear();
      sampler.keyValues.clear();
      const GLTF::STREAM input = ReadAccessorFloats(sampler.input);
      const GLTF::STREAM output = ReadAccessorFloats(sampler.output);
      // One accessor may serve any number of samplers: each copy counts.
      const uint64_t keys = static_cast<uint64_t>(std::max(input.count, 0)) * sizeof(float) +
                            static_cast<uint64_t>(std::max(output.count, 0)) * (sizeof(std::vector<float>) + 32);
      if (!MODELBUDGET::Charge(keys, "its animation keys", "QUORL::MODELGLTF::LoadSamplerData")) return false;
      sampler.inputComponents = input.components;
      for (int32_t e = 0; e < input.count; e++)
        sampler.keyTimes.push_back(input.Float(static_cast<size_t>(e) * input.components));

      sampler.outputComponents = output.components;
      // A key value has four components: wider outputs lose the rest.
      const int32_t kept = std::min(output.components, 4);
      sampler.keyValues.reserve(static_cast<size_t>(output.count));
      for (int32_t e = 0; e < output.count; e++) {
        std::vector<float> value(4, 0.0f);
        for (int32_t c = 0; c < kept; c++) value[c] = output.Float(static_cast<size_t>(e) * output.components + c);
        sampler.keyValues.push_back(std::move(value));
      }
    }
  }
  return true;
}

// ================================================================ the set

bool MODELGLTF::BuildAnimations() {
  // A model without animations gets no set: the registry keeps sets for the
  // process's life, and an empty one would only replace another's entry.
  if (!object || document.animations.empty()) return true;
  animation = new ANIMATION;
  object->Adopt(animation);  // clones share it
  animation->name = fileName;
  ANIMATION::Register(animation, false);  // the prototype deletes it
  object->GetPlayer().SetAnimation(animation);
  for (const GLTF::ANIMATION& record : document.animations) {
    ANIMATION::CLIP* clip = BuildClip(record);
    if (!clip) continue;
    delete animation->clips[clip->id];  // ids are counted, never taken twice
    animation->clips[clip->id] = clip;
  }
  // The player made its states before the clips existed.
  object->GetPlayer().SetAnimation(animation);
  object->GetPlayer().Refresh();
  if (object->GetPlayer().GetAnimation()) animation->Bind(object);
  for (const auto& [channel, entity] : morphEntityOfChannel) channel->boundIndex = entity;
  return true;
}

ANIMATION::CHANNEL* MODELGLTF::CreateChannel() { return new ANIMATION::CHANNEL; }

void MODELGLTF::AddPrimitiveWeightChannels(int32_t node, const ANIMATION::CHANNEL* first, ANIMATION::CLIP* clip) {
  // The weights are the mesh's, so every primitive with targets follows
  // them: one more channel over the same curves (the clip owns them) for
  // each other morphed entity of the node.
  if (!InRange(node, entitiesOfNode) || !object) return;
  const std::vector<ENTITY*>& all = object->GetEntities();
  for (ENTITY* entity : entitiesOfNode[node]) {
    const auto at = std::find(all.begin(), all.end(), entity);
    if (!entity->GetMorph() || at == all.end() || at - all.begin() == first->boundIndex) continue;
    ANIMATION::CHANNEL* twin = CreateChannel();
    twin->name = first->name;
    twin->secondName = first->secondName;
    twin->targetKind = first->targetKind;
    twin->targetName = entity->name;
    twin->property = first->property;
    twin->constants = first->constants;
    twin->curves = first->curves;
    twin->boundIndex = static_cast<int32_t>(at - all.begin());
    morphEntityOfChannel[twin] = twin->boundIndex;
    clip->channels.push_back(twin);
  }
}

ANIMATION::CLIP* MODELGLTF::BuildClip(const GLTF::ANIMATION& record) {
  const char* source = "QUORL::MODELGLTF::BuildClip";
  ANIMATION::CLIP* clip = new ANIMATION::CLIP;
  clip->name = record.name;
  clip->id = animation ? static_cast<int32_t>(animation->clips.size()) : 0;

  for (const GLTF::CHANNEL& record_channel : record.channels) {
    static const GLTF::ANIMATIONSAMPLER noKeys;
    const bool samplerKnown = InRange(record_channel.sampler, record.samplers);
    if (!samplerKnown)
      DEBUG::Print(3, source, "Animation %s has no sampler %d", record.name.c_str(), record_channel.sampler);
    const GLTF::ANIMATIONSAMPLER& sampler = samplerKnown ? record.samplers[record_channel.sampler] : noKeys;
    // One sampler may drive any number of channels: each curve counts.
    if (!MODELBUDGET::Charge(sampler.keyValues.size() * sizeof(ANIMATION::CURVEKEY), "its animation curves", source))
      break;

    ANIMATION::CHANNEL* channel = CreateChannel();
    channel->name = "sampler " + std::to_string(channelCounter++);
    channel->secondName = record_channel.path;
    channel->targetKind = "node";

    const std::string& path = record_channel.path;
    bool targetFound = false;
    if (path == "translation") {
      channel->property = ANIMATION::PROPERTY_TRANSLATION;
    } else if (path == "rotation") {
      channel->property = ANIMATION::PROPERTY_QUATERNION;
    } else if (path == "scale") {
      channel->property = ANIMATION::PROPERTY_SCALE;
    } else if (path == "weights") {
      channel->property = ANIMATION::PROPERTY_WEIGHTS;
      // The morph of the node's mesh drives that mesh's entity.
      if (InRange(record_channel.node, document.nodes) && object) {
        const int32_t mesh = document.nodes[record_channel.node].mesh;
        const auto morph = morphOfMesh.find(mesh);
        const auto entity = entityOfMesh.find(mesh);
        if (morph != morphOfMesh.end() && morph->second && entity != entityOfMesh.end()) {
          const std::vector<ENTITY*>& entities = object->GetEntities();
          const auto at = std::find(entities.begin(), entities.end(), entity->second);
          if (at != entities.end()) {
            channel->targetKind = "morpher";
            channel->targetName = entity->second->name;
            channel->boundIndex = static_cast<int32_t>(at - entities.begin());
            morphEntityOfChannel[channel] = channel->boundIndex;
            targetFound = true;
          }
        }
      }
    } else if (path == "pointer") {
      targetFound = ResolvePointer(record_channel.pointer, channel) != nullptr;
    }

    if (!targetFound) {
      if (InRange(record_channel.node, nodes)) {
        NODE* node = nodes[record_channel.node];
        if (!node->IsQuaternionMode()) node->SetQuaternionD(node->GetQuaternion());
        channel->targetName = node->GetName();
      } else {
        DEBUG::Print(3, source, "Animation %s has no node %d", record.name.c_str(), record_channel.node);
      }
      channel->targetKind = "node";
    }

    const std::string suffix = " " + path + " " + std::to_string(record_channel.sampler);
    if (channel->property == ANIMATION::PROPERTY_WEIGHTS) {
      BuildWeightCurves(sampler, channel);
      for (auto& [index, curve] : channel->curves) {
        curve->name = channel->name + suffix;
        curve->UpdateRange();
        clip->curves.push_back(curve);
      }
      if (channel->targetKind == "morpher") AddPrimitiveWeightChannels(record_channel.node, channel, clip);
    } else {
      ANIMATION::CURVE* curve = BuildCurve(sampler, channel);
      curve->name = channel->name + suffix;
      curve->UpdateRange();
      channel->curves[4] = curve;
      clip->curves.push_back(curve);
    }
    clip->channels.push_back(channel);
  }

  SetClipRange(clip);
  clip->loop = true;
  return clip;
}

// ================================================================ curves

ANIMATION::CURVE* MODELGLTF::BuildCurve(const GLTF::ANIMATIONSAMPLER& sampler, ANIMATION::CHANNEL* channel) {
  ANIMATION::CURVE* curve = new ANIMATION::CURVE;
  const bool rotation = channel && channel->property == ANIMATION::PROPERTY_QUATERNION;
  // A cubic-spline output has more values than keys: the keys take the first.
  const size_t keys = std::min(sampler.keyTimes.size(), sampler.keyValues.size());
  if (keys < sampler.keyTimes.size())
    DEBUG::Print(3, "QUORL::MODELGLTF::BuildCurve", "%d key times but %d values", int(sampler.keyTimes.size()),
                 int(sampler.keyValues.size()));
  for (size_t i = 0; i < keys; i++) {
    const std::vector<float>& v = sampler.keyValues[i];
    auto at = [&](size_t c) { return c < v.size() ? static_cast<double>(v[c]) : 0.0; };
    if (rotation)
      curve->AddKey(SecondsToTicks(sampler.keyTimes[i]), at(0), at(1), at(2), -at(3),
                    ANIMATION::INTERPOLATION_QUATERNION);
    else
      curve->AddKey(SecondsToTicks(sampler.keyTimes[i]), at(0), at(1), at(2), at(3), ANIMATION::INTERPOLATION_VECTOR);
  }
  curve->components = 4;
  return curve;
}

void MODELGLTF::BuildWeightCurves(const GLTF::ANIMATIONSAMPLER& sampler, ANIMATION::CHANNEL* channel) {
  if (!channel || sampler.keyTimes.empty()) return;
  const size_t keys = sampler.keyTimes.size();
  const size_t targets = sampler.keyValues.size() / keys;
  for (size_t i = 0; i < targets; i++) {
    ANIMATION::CURVE* curve = new ANIMATION::CURVE;
    for (size_t j = 0; j < keys; j++) {
      const std::vector<float>& v = sampler.keyValues[j * targets + i];
      curve->AddKey(SecondsToTicks(sampler.keyTimes[j]), v.empty() ? 0.0 : v[0], 0, 0, 0,
                    ANIMATION::INTERPOLATION_LINEAR);
    }
    curve->components = 1;
    channel->curves[static_cast<int32_t>(i)] = curve;
  }
}

MATERIAL* MODELGLTF::ResolvePointer(const std::string& pointer, ANIMATION::CHANNEL* channel) {
  const char* source = "QUORL::MODELGLTF::ResolvePointer";
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const size_t slash = pointer.find('/', from);
    parts.push_back(pointer.substr(from, slash - from));
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  if (parts.size() < 2 || parts[1] != "materials") return nullptr;
  // "/materials/N/<property>/<member>": anything shorter names no colour.
  if (parts.size() < 5) {
    DEBUG::Print(3, source, "Pointer %s names no material property", pointer.c_str());
    return nullptr;
  }
  char* end = nullptr;
  const long index = std::strtol(parts[2].c_str(), &end, 10);
  if (parts[2].empty() || *end != '\0' || index < 0 || static_cast<size_t>(index) >= materials.size() ||
      !materials[static_cast<size_t>(index)]) {
    DEBUG::Print(3, source, "Pointer %s names no material of the model", pointer.c_str());
    return nullptr;
  }
  MATERIAL* material = materials[static_cast<size_t>(index)];
  if (channel) {
    channel->property = ANIMATION::PROPERTY_MATERIALCOLOR;
    channel->targetName = material->GetName();
    channel->targetKind = "material";
  }
  return material;
}

}  // namespace QUORL
