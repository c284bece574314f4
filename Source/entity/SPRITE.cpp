// QUORL::SPRITE: the element that shows a sheet's cells.
#include "SPRITE.h"

#include "GRPGL.h"
#include "GRPMATERIAL.h"
#include "GRPNODE.h"

namespace QUORL {

SPRITE::~SPRITE() {
  GRPNODE* owned = node;
  SetNode(nullptr);
  delete owned;
}

int32_t SPRITE::FrameAt(float clock, int32_t count) {
  if (count < 1) return 0;
  // A true modulo: a clock running backwards still lands inside the range.
  const int32_t index = static_cast<int32_t>(clock) % count;
  return index < 0 ? index + count : index;
}

void SPRITE::SetUniforms(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection, GRPSHADERPROGRAM* shader) {
  if (sheet) {
    // Set in place: a program change announced here would re-sort the draw
    // list that is being walked.
    program = sheet->GetProgram();
    if (node && node->GetMaterial() != sheet->GetMaterial()) node->SetMaterial(sheet->GetMaterial());
  }
  if (node) {
    node->Update();
    node->UpdateWorldMatrix();
    if (sheet && !sheet->GetFrames().empty())
      textureMatrix = sheet->GetFrames()[static_cast<size_t>(FrameAt(node->GetClock(), sheet->GetFrameCount()))];
  }
  GRPELEMENT::SetUniforms(view, pass, projection, shader);
}

bool SPRITE::DrawDirect(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection) {
  const bool blendingWas = GRPGL::Blending;
  const bool depthTestWas = GRPGL::DepthTest;
  const bool depthWritesWere = GRPGL::DepthWrites;
  GRPGL::SetBlending(true, 6);
  GRPGL::SetDepthTest(depthTest);
  GRPGL::SetDepthMask(false);
  GRPELEMENT::DrawDirect(view, pass, projection);
  GRPGL::SetBlending(blendingWas, 6);
  GRPGL::SetDepthTest(depthTestWas);
  GRPGL::SetDepthMask(depthWritesWere);
  return true;
}

}  // namespace QUORL
