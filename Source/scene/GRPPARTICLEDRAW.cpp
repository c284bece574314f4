// Particle generators as drawables: matrices and the billboard quads.
#include <GL/glew.h>

#include <new>

#include "FACTORY.h"
#include "GRPFACTORY.h"
#include "GRPGL.h"
#include "GRPMESH.h"
#include "GRPPARTICLE.h"
#include "GRPSHADER.h"
#include "GRPTEXTURE.h"

namespace GRPPARTICLE {

namespace {
GRPMESH* NewMesh() {
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  GRPFACTORY* graphics = factory ? factory->GetGraphicsFactory() : nullptr;
  return graphics ? graphics->CreateMesh() : new (std::nothrow) GRPMESH;
}

// Quads whose life has run down to this are left out of the mesh.
constexpr float VisibleLife = 0.001f;
}  // namespace

void GENERATOR::UpdateMatrices(GRPMATRIX& view, GRPPASS*, GRPMATRIX& projection) {
  if (!initialised) Init();
  if (!program) return;
  UseProgram(program);
  // The quads are built in world space, so the model-view matrix is the
  // view of this draw.
  viewMatrix = view;
  const int32_t viewProjectionLocation = program->GetLocation(GRPSHADERPROGRAM::VIEWPROJECTIONMAT);
  if (viewProjectionLocation >= 0) program->SetUniformMatrix(viewProjectionLocation, projection * view);
  const int32_t modelViewLocation = program->GetLocation(GRPSHADERPROGRAM::MODELVIEWMAT);
  if (modelViewLocation >= 0) program->SetUniformMatrix(modelViewLocation, viewMatrix);
  const int32_t mvpLocation = program->GetLocation(GRPSHADERPROGRAM::MODELVIEWPROJECTIONMAT);
  if (mvpLocation >= 0) {
    modelViewProjection = projection * viewMatrix;
    program->SetUniformMatrix(mvpLocation, modelViewProjection);
  }
}

bool GENERATOR::DrawDirect(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection) {
  // A pass sends matrices only to a drawable that already has a program; a
  // generator picks its own at Init, so its first draw sends them itself.
  if (!initialised) {
    Init();
    UpdateMatrices(view, pass, projection);
  }
  return BuildQuads(view);
}

bool GENERATOR::BuildQuads(GRPMATRIX& view) {
  Update();

  int32_t liveCount = 0;
  for (PARTICLE& particle : particles) {
    if (particle.life <= 0.0f) continue;
    const GRPVECTOR seen = view.TransformPoint(particle.position.x, particle.position.y, particle.position.z);
    particle.depth = seen.x * seen.x + seen.y * seen.y + seen.z * seen.z;
    if (particle.life > VisibleLife) liveCount++;
  }
  if (!mesh) mesh = NewMesh();
  if (!mesh || liveCount == 0) return true;

  GRPMESH::VERTEX* vertices = GRPMESH::AllocateVertices(liveCount * 4);
  uint32_t* indices = GRPMESH::AllocateIndices(liveCount * 6);
  if (!vertices || !indices) {
    delete[] vertices;
    delete[] indices;
    return true;
  }

  // The view's first two rows are the camera's right and up in world space.
  const float right[3] = {view[0], view[4], view[8]};
  const float up[3] = {view[1], view[5], view[9]};
  static constexpr float Corners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
  static constexpr float TexCoords[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
  const bool useGrid = frameGrid.size() > 1;

  int32_t vertex = 0;
  int32_t index = 0;
  for (const PARTICLE& particle : particles) {
    if (particle.life <= VisibleLife) continue;
    FRAMERECT rect;
    if (useGrid) {
      // A life above 1 (a generator with no decay) would point past the grid.
      int32_t frame = particle.frame < 0 ? 0 : particle.frame;
      if (frame >= int32_t(frameGrid.size())) frame = int32_t(frameGrid.size()) - 1;
      rect = frameGrid[size_t(frame)];
    }
    const uint32_t base = uint32_t(vertex);
    for (int corner = 0; corner < 4; corner++) {
      GRPMESH::VERTEX& out = vertices[vertex++];
      const float cx = Corners[corner][0] * particle.size;
      const float cy = Corners[corner][1] * particle.size;
      out.position[0] = particle.position.x + right[0] * cx + up[0] * cy;
      out.position[1] = particle.position.y + right[1] * cx + up[1] * cy;
      out.position[2] = particle.position.z + right[2] * cx + up[2] * cy;
      out.normal[0] = particle.size;
      out.normal[1] = particle.life;
      out.normal[2] = float(particle.frame);
      const float s = TexCoords[corner][0];
      const float t = TexCoords[corner][1];
      out.texCoord[0] = useGrid ? rect.u + rect.width * s : s;
      out.texCoord[1] = useGrid ? rect.v + rect.height * t : t;
    }
    for (uint32_t offset : {0u, 1u, 2u, 0u, 2u, 3u}) indices[index++] = base + offset;
  }

  mesh->SetVertices(vertices);
  mesh->SetVertexCount(vertex);
  mesh->SetIndices(indices);
  mesh->SetIndexCount(index);
  mesh->SetStatic(false);
  mesh->SetOnGPU(false);

  if (texture) texture->Bind(0);
  GRPGL::SetBlending(true, 6);
  GRPGL::SetDepthMask(false);
  GRPGL::SetDepthTest(false);
  GRPGL::SetCulling(false, GL_BACK, GL_CCW);
  UseProgram(program);
  mesh->Draw(GL_TRIANGLES, program);
  GRPGL::SetCulling(true, GL_BACK, GL_CCW);
  GRPGL::SetDepthTest(true);
  GRPGL::SetDepthMask(true);
  GRPGL::SetBlending(false, 6);
  return true;
}

}  // namespace GRPPARTICLE
