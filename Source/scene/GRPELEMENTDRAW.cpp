// GRPELEMENT: matrices, uniforms, the material step and the two draws. Every
// call here runs on the main thread, inside a pass.
#include "GRPDEFORMER.h"
#include "GRPELEMENT.h"
#include "GRPMATERIAL.h"
#include "GRPMESH.h"
#include "GRPPASS.h"
#include "GRPSHADER.h"
#include "GRPTEXTURE.h"

namespace {
// Same value as OpenGL's GL_LINE_LOOP. DrawDirect hands it to the mesh in place of renderMode when
// the node is a wireframe.
constexpr uint32_t LINE_LOOP = 2;

// The whole part of the clock, wrapped into 0 .. count - 1.
int32_t SpriteFrameIndex(float clock, int32_t count) {
  // The cast cuts toward zero and % keeps the sign, so a negative remainder is lifted by count.
  // With count 4, clock 7.9 gives 7 and then 3, while clock -1.5 gives -1 and then 3. The count
  // must not be zero; ApplyMaterial returns on an empty frame list before it calls this.
  const int32_t whole = static_cast<int32_t>(clock);
  const int32_t index = whole % count;
  return index < 0 ? index + count : index;
}
}  // namespace

// Fills the three matrices that SetUniforms later uploads. DrawForPass calls this itself, but
// DrawDirect does not and draws with what the last call left. Without a node the former values
// stay.
void GRPELEMENT::UpdateMatrices(GRPMATRIX& view, GRPPASS*, GRPMATRIX& projection) {
  if (!node) return;
  modelMatrix = node->GetWorldMatrix();
  // The geometric matrix stands on the right, so it acts on a vertex before the node's world
  // matrix does. It belongs to this element's geometry and is left out of the node's own world
  // matrix.
  if (node->HasGeometricOffset()) modelMatrix = modelMatrix * node->GetGeometricMatrix();
  modelViewMatrix = view * modelMatrix;
  modelViewProjectionMatrix = projection * modelViewMatrix;
}

void GRPELEMENT::SetUniforms(GRPMATRIX& view, GRPPASS*, GRPMATRIX& projection, GRPSHADERPROGRAM* shader) {
  if (!shader) return;
  // A location of -1 means the program has no such uniform. Testing it first also saves the two
  // matrix inversions below for programs that don't read them.
  auto location = [shader](int slot) { return shader->GetLocation(slot); };
  if (location(GRPSHADERPROGRAM::MODELVIEWPROJECTIONMAT) != -1)
    GRPGL::SHADER::SetMatrix4(location(GRPSHADERPROGRAM::MODELVIEWPROJECTIONMAT), modelViewProjectionMatrix.elements);
  if (location(GRPSHADERPROGRAM::MODELMAT) != -1)
    GRPGL::SHADER::SetMatrix4(location(GRPSHADERPROGRAM::MODELMAT), modelMatrix.elements);
  if (location(GRPSHADERPROGRAM::MODELVIEWMAT) != -1)
    GRPGL::SHADER::SetMatrix4(location(GRPSHADERPROGRAM::MODELVIEWMAT), modelViewMatrix.elements);
  if (location(GRPSHADERPROGRAM::INVVIEWMAT) != -1) {
    // Directions only: the camera's position is left out.
    GRPMATRIX inverseView = view;
    inverseView.Inverse();
    inverseView[12] = inverseView[13] = inverseView[14] = 0.0f;
    GRPGL::SHADER::SetMatrix4(location(GRPSHADERPROGRAM::INVVIEWMAT), inverseView.elements);
  }
  if (location(GRPSHADERPROGRAM::INVPROJECTIONMAT) != -1) {
    GRPMATRIX inverseProjection = projection;
    inverseProjection.Inverse();
    GRPGL::SHADER::SetMatrix4(location(GRPSHADERPROGRAM::INVPROJECTIONMAT), inverseProjection.elements);
  }
  if (location(GRPSHADERPROGRAM::TEXTUREMAT) != -1)
    GRPGL::SHADER::SetMatrix4(location(GRPSHADERPROGRAM::TEXTUREMAT), textureMatrix.elements);
}

void GRPELEMENT::ApplyMaterial(GRPSHADERPROGRAM* shader) {
  if (!node || !shader) return;
  GRPMATERIAL* material = node->GetMaterial();
  if (!material) {
    // Without a material, the node's own attribute block and the element's color are uploaded
    // instead. The return below means no texture is bound and no sprite cell is chosen on this
    // path.
    GRPMATERIALATTRIBUTES& block = node->GetMaterialAttributes();
    block.SetChanged();
    block.UploadToLocation(node->GetDiffuseFactor(), color, shader->GetLocation(GRPSHADERPROGRAM::MATERIALDATAMAT));
    return;
  }
  material->SetTexturesFrame(node->GetClock(), node->GetTextureFrameMode() ? 1 : 0);
  material->BindTextures();
  if (shader->GetLocation(GRPSHADERPROGRAM::MATERIALDATAMAT) != -1)
    material->GetAttributes().Upload(node->GetDiffuseFactor(), node->GetMaterialAttributes().GetOpacity(), shader);

  // Sprite sheets pick their cell by the node's clock.
  if (!program || program->GetLocation(GRPSHADERPROGRAM::TEXTUREMAT) == -1) return;
  GRPTEXTURE* diffuse = material->GetTexture(0);
  if (!diffuse || diffuse->GetSpriteFrames().empty()) return;
  const int32_t count = static_cast<int32_t>(diffuse->GetSpriteFrames().size());
  // When shader is the element's own program, this matrix replaces the textureMatrix that
  // SetUniforms wrote to the same uniform, so ApplyMaterial has to run after SetUniforms.
  const int32_t frame = SpriteFrameIndex(node->GetClock(), count);
  GRPGL::SHADER::SetMatrix4(program->GetLocation(GRPSHADERPROGRAM::TEXTUREMAT),
                            diffuse->GetSpriteFrames()[frame].matrix.elements);
}

void GRPELEMENT::UploadDeformers() {
  for (uint32_t i = 0; i < deformers.GetSize(); i++)
    if (GRPDEFORMER* deformer = deformers.Get(i)) deformer->Upload();
}

bool GRPELEMENT::DrawMesh(uint32_t mode) {
  if (!mesh) return false;
  // The mesh draws with whatever program the GL layer holds; without one it
  // would read attributes nobody set up.
  GRPSHADERPROGRAM* current = GRPCURRENTPROGRAM::Program;
  if (!current) return false;
  mesh->Draw(mode, current);
  return true;
}

// Neither binds the program nor computes matrices: UpdateMatrices must have run for this view, and
// program must already be the current one, since DrawMesh draws with the current program. Skipped
// draws also return true.
bool GRPELEMENT::DrawDirect(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection) {
  if (!IsVisible()) return true;
  // Without a program there is nothing to upload to and nothing to draw with.
  if (!program) return true;
  SetUniforms(view, pass, projection, program);
  ApplyMaterial(program);
  UploadDeformers();
  // Wireframe is honoured here only; DrawForPass always draws with renderMode.
  const uint32_t mode = node->IsWireframe() ? LINE_LOOP : static_cast<uint32_t>(renderMode);
  DrawMesh(mode);
  return true;
}

bool GRPELEMENT::DrawForPass(GRPPASS* pass) {
  if (!IsVisible() || passProgramExcluded || !pass) return true;
  GRPMATRIX* view = pass->GetViewMatrix();
  GRPMATRIX* projection = pass->GetProjectionMatrix();
  if (!view || !projection) return true;
  UpdateMatrices(*view, pass, *projection);
  GRPSHADERPROGRAM* shader = pass->GetProgram();
  if (!shader) {
    shader = program;
    if (!shader) return true;
    // Only the fallback to the element's own program is bound here. A program supplied by the pass
    // is expected to be current already.
    UseProgram(shader);
  }
  SetUniforms(*view, pass, *projection, shader);
  ApplyMaterial(shader);
  UploadDeformers();
  // A bake clears the on-GPU flag, so changed vertices are sent again here. The second test skips
  // the draw when the upload did not succeed.
  if (mesh && !mesh->IsOnGPU()) {
    mesh->UploadToGPU();
    if (!mesh->IsOnGPU()) return true;
  }
  DrawMesh(static_cast<uint32_t>(renderMode));
  return true;
}
