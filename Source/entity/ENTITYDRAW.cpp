// QUORL::ENTITY: drawing with a shader, the model uniforms and the outline.
#include <GL/glew.h>

#include "ENTITY.h"
#include "GRPGL.h"
#include "MATERIAL.h"
#include "MORPH.h"
#include "NODE.h"
#include "SKELETON.h"

namespace QUORL {

GRPMATRIX ENTITY::GetModelMatrix() const {
  GRPMATRIX model;
  if (!node) {
    model.LoadIdentity();
    return model;
  }
  model.SetProduct(node->GetWorldMatrixOrLocal(), node->GetGeometryMatrix());
  return model;
}

void ENTITY::SetModelUniforms() const {
  SHADER* program = SHADER::GetCurrent();
  if (!program || program->matrices.model == -1) return;
  const GRPMATRIX model = GetModelMatrix();
  SHADER::SetUniformMatrixv(program->matrices.model, model);
  if (program->matrices.transposeinversemodel != -1) {
    GRPMATRIX normal;
    model.GetInverseTransposed(normal);
    SHADER::SetUniformMatrixv(program->matrices.transposeinversemodel, normal);
  }
}

bool ENTITY::IsMirrored() const { return node && node->IsWorldMirrored(); }

void ENTITY::ApplyCulling() const {
  if (doubleSided || (material && material->doubleSided)) {
    GRPGL::SetCulling(false, GL_BACK, GL_CCW);
    return;
  }
  // A mirrored node turns its triangles' winding round.
  GRPGL::SetCulling(true, GL_BACK, IsMirrored() ? GL_CW : GL_CCW);
}

void ENTITY::DrawWith(SHADER* program) {
  if (!visible || !mesh || !program) return;
  if (node && node->GetVisibility() < 0.5f) return;
  // A program without sources (the default one before a light fills it) or
  // one that does not build has nothing to draw with.
  if (!program->loaded && program->sources.empty()) return;
  if (program->GetProgram() == -1) return;

  program->Enable();
  SetModelUniforms();
  SHADER::SetUniformVector4(program->material.color, color.r, color.g, color.b, color.a);
  SHADER::SetUniformVector4(program->material.selectioncolor, outlineColor.r, outlineColor.g, outlineColor.b,
                            outlineColor.a);

  if (material) {
    if (subMaterials.size() >= 2) {
      for (size_t i = 0; i < subMaterials.size(); i++) {
        MATERIAL* sub = subMaterials[i];
        if (!sub) continue;
        sub->SetFrame(time);
        sub->Bind(static_cast<int32_t>(i));
      }
    } else {
      material->SetFrame(time);
      material->Bind(0);
    }
  }
  if (extraMaterial) extraMaterial->Bind(0);
  if (skeleton) skeleton->Apply();
  if (morph) morph->Bind();

  GRPGL::SetDepthFunc(depthFunction);
  GRPGL::SetDepthMask(material && material->blending ? false : depthWrite != 0);
  GRPGL::SetWireframe(wireframe);
  ApplyCulling();

  mesh->Draw();
  if (outlineOn) DrawOutline();
}

void ENTITY::DrawOutline() {
  if (!mesh) return;
  // "diffuse" draws the material colour the outline colour goes into; the
  // plain "basic" program would draw every outline white.
  SHADER* outline = SHADER::Get(skeleton ? "skin_outline" : "diffuse");

  GRPGL::SetLineWidth(outlineWidth);
  GRPGL::SetWireframe(true);
  GRPGL::SetDepthMask(false);
  GRPGL::SetDepthFunc(GL_LESS);
  GRPGL::SetCulling(true, GL_FRONT, IsMirrored() ? GL_CW : GL_CCW);

  outline->Enable();
  if (outline->program != -1) GRPGL::SHADER::UseProgram(static_cast<unsigned int>(outline->program));
  if (skeleton) skeleton->Apply();
  SetModelUniforms();
  SHADER::SetUniformVector4(outline->material.color, outlineColor.r, outlineColor.g, outlineColor.b, outlineColor.a);
  SHADER::SetUniformFloat(outline->GetUniformLocation("outlineWidth"), outlineWidth);
  mesh->Draw();
}

}  // namespace QUORL
