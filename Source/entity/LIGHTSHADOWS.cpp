// QUORL::LIGHT: the shadow maps (directional, point cube, spot) and the
// depth pass over a scene's entities.
#include <GL/glew.h>

#include <cmath>
#include <string>

#include "CAMERA.h"
#include "ENTITY.h"
#include "GRPGL.h"
#include "LIGHT.h"
#include "MESH.h"
#include "NODE.h"
#include "OBJECT.h"
#include "SCENE.h"
#include "SHADER.h"
#include "SKELETON.h"

namespace QUORL {

namespace {

// Draws the scene's depth as seen from a light and hands the map to the "pointlight" program.
// RenderShadows makes the resources if needed and chooses the path by type. Directional and spot
// lights build one matrix and share RenderDepthMap, while a point light fills the six faces of a
// cube. Both ways draw through DrawShadowCasters. RenderDepthMap pushes a viewport that its caller
// pops after setting up the receiver, so the two must stay paired.
constexpr float PointNear = 0.1f;
// Used for the projection and sent as far_plane to the depth programs and the receiver, so that
// all of them measure depth on one scale.
constexpr float PointFar = 25.0f;

// The registry's entry each time: tests and resets empty the registry, and
// a kept pointer would outlive its entry.
SHADER* Program(const char* name) { return SHADER::Get(name); }

// The program has to be enabled first: the matrix goes by location alone, and GL applies that to
// the program in use.
void SetMatrix(SHADER* program, const std::string& uniform, const GRPMATRIX& matrix) {
  SHADER::SetUniformMatrix(program->GetUniformLocation(uniform), matrix.elements);
}

// Unit length; false for a zero vector.
bool Normalised(const GRPVECTOR& v, GRPVECTOR& out) {
  // (0, 3, 4) has length 5 and gives (0, 0.6, 0.8). When the result is false, out is left as it
  // was.
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length == 0.0f || !std::isfinite(length)) return false;
  out.Set(v.x / length, v.y / length, v.z / length, 0);
  return true;
}

// A view from eye to target with +Y up, or +Z up when the view runs along Y
// (where +Y gives no side axis).
GRPMATRIX LookAt(const GRPVECTOR& eye, const GRPVECTOR& target) {
  GRPVECTOR up(0, 1, 0, 0);
  const float dx = target.x - eye.x, dy = target.y - eye.y, dz = target.z - eye.z;
  // From (0, 1, 0) down to the origin dy is -1, so up is +Z; looking upwards takes -Z instead.
  if (std::fabs(dx) < 1e-6f && std::fabs(dz) < 1e-6f) up.Set(0, 0, dy > 0 ? -1.0f : 1.0f, 0);
  GRPMATRIX view;
  view.LookAtUp(eye, target, up);
  return view;
}

void DrawDepth(ENTITY* entity, SHADER* program, const GRPMATRIX& model) {
  program->Enable();
  SetMatrix(program, "model", model);
  entity->GetMesh()->Draw();
}

}  // namespace

// ============================================================ entry

void LIGHT::RenderShadows(SCENE* scene) {
  if (!shadows || !scene) return;
  if (type != TYPE_DIRECTIONAL && type != TYPE_POINT && type != TYPE_SPOT) return;
  // Shadows switched on after the first update, or a new context: the
  // resources are made now.
  if (framebuffer == -1 || resourceGeneration != GRPGL::GetContextGeneration()) CreateShadowMap();
  // Index 0 to 3 matches the four units AssignShadowUnits hands out for each of the two kinds.
  if (type != TYPE_DIRECTIONAL && (index < 0 || index > 3)) return;  // no units, no record
  switch (type) {
    case TYPE_DIRECTIONAL: RenderDirectionalShadow(scene); break;
    case TYPE_POINT: RenderPointShadow(scene); break;
    case TYPE_SPOT: RenderSpotShadow(scene); break;
    default: break;
  }
}

// Fills every shadow sampler, even those no light uses: GL refuses a draw when samplers of
// different types, such as 2D and cube, point at the same unit. pointDepthMap[2] reads unit
// PointUnit + 2.
void LIGHT::AssignShadowUnits(SHADER* program) {
  program->SetInt("dirDepthMap", DirectionalUnit);
  for (int i = 0; i < 4; i++) {
    program->SetInt("pointDepthMap[" + std::to_string(i) + "]", PointUnit + i);
    program->SetInt("spotDepthMap[" + std::to_string(i) + "]", SpotUnit + i);
  }
}

// ============================================================ directional and spot

void LIGHT::RenderDepthMap(SCENE* scene, const GRPMATRIX& matrix) {
  SHADER* depth = Program("dir_shadows_depth");
  SHADER* skin = Program("skin_dir_shadows_depth");
  depth->Enable();
  // Not popped in this method; the directional and spot methods do that once the receiver is set
  // up.
  GRPGL::PushViewport(0, 0, static_cast<unsigned int>(shadowWidth), static_cast<unsigned int>(shadowHeight));
  GRPGL::RENDERBUFFER::BindFramebuffer(static_cast<unsigned int>(framebuffer));
  GRPGL::RENDERBUFFER::AttachTexture(GL_DEPTH_ATTACHMENT, static_cast<unsigned int>(depthTexture), GL_TEXTURE_2D, 0);
  // A clear leaves depth alone while depth writes are off.
  GRPGL::SetDepthTest(true);
  GRPGL::SetDepthMask(true);
  GRPGL::Clear(GRPGL::ClearDepthBit);
  SetMatrix(depth, "dirlightSpaceMatrix", matrix);
  skin->Enable();
  SetMatrix(skin, "dirlightSpaceMatrix", matrix);

  // Front faces are dropped, so the map holds the far sides of closed meshes and lit surfaces are
  // less apt to shadow themselves.
  GRPGL::SetCulling(true, GL_FRONT, GL_CCW);
  DrawShadowCasters(scene, depth, skin);
  GRPGL::SetPolygonOffset(false, 0, 0);
  GRPGL::RENDERBUFFER::BindFramebuffer(0);
  // Set to back-face culling outright, whatever was in force before the pass.
  GRPGL::SetCulling(true, GL_BACK, GL_CCW);
}

void LIGHT::RenderDirectionalShadow(SCENE* scene) {
  if (depthTexture <= 0) return;  // made for another type
  GRPVECTOR d;
  // A direction without a length gives no view. Returning here, before the viewport is pushed,
  // keeps push and pop even.
  if (!Normalised(direction, d)) return;
  GRPMATRIX projection;
  // The eye sits one unit from the origin and looks at it, so the box reaches 10 units to each
  // side and about 4 units past the origin. Casters outside it leave no shadow.
  projection.Ortho(-10, 10, -10, 10, 0.00001f, 5);
  const GRPMATRIX view = LookAt(d, GRPVECTOR(0, 0, 0, 0));
  lightSpace.SetProduct(projection, view);

  RenderDepthMap(scene, lightSpace);

  SHADER* receiver = Program("pointlight");
  receiver->Enable();
  AssignShadowUnits(receiver);
  SetMatrix(receiver, "dirlightSpaceMatrix", lightSpace);
  receiver->SetInt("dirDepthMap", DirectionalUnit);
  GRPGL::TEXTURE::Bind(DirectionalUnit, GL_TEXTURE_2D, static_cast<unsigned int>(depthTexture));
  GRPGL::PopViewport();
}

void LIGHT::RenderSpotShadow(SCENE* scene) {
  if (depthTexture <= 0) return;
  GRPVECTOR d;
  if (!Normalised(direction, d)) return;
  GRPMATRIX projection;
  // The field of view is fixed at 90 degrees and does not follow the light's cut. Casters nearer
  // than 1 unit are clipped away.
  projection.Perspective(90.0f, float(shadowWidth) / float(shadowHeight), 1.0f, 100.5f);
  const GRPVECTOR p = node->GetWorldPosition();
  // Here the direction leads away from the light, whereas the directional view looks from the
  // direction vector back to the origin.
  const GRPMATRIX view = LookAt(p, GRPVECTOR(p.x + d.x, p.y + d.y, p.z + d.z, 0));
  lightSpace.SetProduct(projection, view);

  RenderDepthMap(scene, lightSpace);

  SHADER* receiver = Program("pointlight");
  receiver->Enable();
  AssignShadowUnits(receiver);
  const std::string slot = std::string("[").append(std::to_string(index)).append("]");  // not "[" + (g++ 12 -Wrestrict)
  // Each spot light has its own matrix, sampler and unit, so a light with index 2 fills "[2]" and
  // leaves the others' entries alone.
  SetMatrix(receiver, "spotLightSpaceMatrix" + slot, lightSpace);
  receiver->SetInt("spotDepthMap" + slot, SpotUnit + index);
  GRPGL::TEXTURE::Bind(static_cast<unsigned int>(SpotUnit + index), GL_TEXTURE_2D,
                       static_cast<unsigned int>(depthTexture));
  GRPGL::PopViewport();
}

// ============================================================ point

void LIGHT::RenderPointShadow(SCENE* scene) {
  if (depthCubeMap <= 0) return;
  SHADER* depth = Program("point_shadows_depth");
  SHADER* skin = Program("skin_pointlight_depth");
  GRPGL::PushViewport(0, 0, static_cast<unsigned int>(shadowWidth), static_cast<unsigned int>(shadowHeight));
  GRPGL::RENDERBUFFER::BindFramebuffer(static_cast<unsigned int>(framebuffer));
  // No clear here: the framebuffer has no attachment yet, so GL would refuse
  // it; each face is cleared once attached.
  GRPGL::SetDepthTest(true);
  GRPGL::SetDepthMask(true);
  GRPGL::SetCulling(false, GL_BACK, GL_CCW);
  depth->Enable();

  GRPMATRIX projection;
  // Six views of 90 degrees meet edge to edge around the light, provided the map is square, as
  // cube faces have to be.
  projection.Perspective(90.0f, float(shadowWidth) / float(shadowHeight), PointNear, PointFar);
  const GRPVECTOR p = node->GetWorldPosition();
  // One row for each face, in GL's order +X, -X, +Y, -Y, +Z, -Z: three numbers for the view
  // direction, then three for up. The row number is also the face attached below, so rows cannot
  // be reordered.
  static const float faces[6][6] = {{1, 0, 0, 0, -1, 0},  {-1, 0, 0, 0, -1, 0}, {0, 1, 0, 0, 0, 1},
                                    {0, -1, 0, 0, 0, -1}, {0, 0, 1, 0, -1, 0},  {0, 0, -1, 0, -1, 0}};
  GRPMATRIX matrices[6];
  for (int i = 0; i < 6; i++) {
    GRPMATRIX view;
    view.LookAtUp(p, GRPVECTOR(p.x + faces[i][0], p.y + faces[i][1], p.z + faces[i][2], 0),
                  GRPVECTOR(faces[i][3], faces[i][4], faces[i][5], 0));
    matrices[i].SetProduct(projection, view);
    // Goes to the depth program enabled before the loop; enabling another one in between would
    // misdirect it.
    SetMatrix(depth, "shadowMatrices[" + std::to_string(i) + "]", matrices[i]);
  }

  // The eye of the scene's default camera, or of the active one when the
  // scene has deleted its default camera.
  CAMERA* eye = scene->GetDefaultCamera() ? scene->GetDefaultCamera() : SCENE::GetActiveCamera();
  for (SHADER* program : {depth, skin}) {
    program->Enable();
    program->SetFloat("far_plane", PointFar);
    // Without a camera viewPos is not sent and the rest goes on.
    if (eye) {
      const GRPVECTOR e = eye->GetNode()->GetWorldPosition();
      program->SetVector3("viewPos", e.x, e.y, e.z);
    }
    program->SetVector3("lightPos", p.x, p.y, p.z);
  }

  GRPGL::SetCulling(true, GL_FRONT, GL_CCW);
  for (int i = 0; i < 6; i++) {
    GRPGL::RENDERBUFFER::BindFramebuffer(static_cast<unsigned int>(framebuffer));
    GRPGL::RENDERBUFFER::AttachDepthFace(static_cast<unsigned int>(depthCubeMap), i);
    GRPGL::Clear(GRPGL::ClearDepthBit);
    // Each program is enabled just before its matrix is sent, and this is repeated because drawing
    // the previous face may have left either one in use.
    depth->Enable();
    SetMatrix(depth, "shadowMat", matrices[i]);
    skin->Enable();
    SetMatrix(skin, "shadowMat", matrices[i]);
    // The casters are drawn again for each face, so a point light costs six depth passes.
    DrawShadowCasters(scene, depth, skin);
  }
  GRPGL::RENDERBUFFER::BindFramebuffer(0);
  GRPGL::SetCulling(true, GL_BACK, GL_CCW);

  SHADER* receiver = Program("pointlight");
  receiver->Enable();
  AssignShadowUnits(receiver);
  receiver->SetFloat("far_plane", PointFar);
  const std::string slot = std::string("[").append(std::to_string(index)).append("]");  // not "[" + (g++ 12 -Wrestrict)
  receiver->SetInt("pointLight" + slot + ".depthMap", PointUnit + index);
  receiver->SetInt("pointDepthMap" + slot, PointUnit + index);
  // Each point light has its own unit, so binding this cube map does not displace another's.
  GRPGL::TEXTURE::Bind(static_cast<unsigned int>(PointUnit + index), GL_TEXTURE_CUBE_MAP,
                       static_cast<unsigned int>(depthCubeMap));
  GRPGL::PopViewport();
}

// ============================================================ casters

void LIGHT::DrawShadowCasters(SCENE* scene, SHADER* depthProgram, SHADER* skinProgram) {
  if (!scene || !depthProgram) return;
  // A skinning program that is neither loaded nor has sources cannot be used; casters with a
  // skeleton then fall back to the plain depth program.
  const bool skinnable = skinProgram && (skinProgram->loaded || !skinProgram->sources.empty());
  for (ENTITY* entity : scene->GetEntities()) {
    // Entities listed directly in the scene cast only without a skeleton; those with one are drawn
    // just through their object below.
    if (!entity || entity->GetSkeleton() || !entity->visible || !entity->castsShadows || !entity->GetMesh()) continue;
    GRPMATRIX model;
    if (entity->GetNode())
      model = entity->GetNode()->GetWorldMatrixOrLocal();
    else
      model.LoadIdentity();
    DrawDepth(entity, depthProgram, model);
  }
  for (OBJECT* object : scene->GetObjects()) {
    if (!object) continue;
    for (ENTITY* entity : object->GetEntities()) {
      if (!entity || !entity->visible || !entity->castsShadows || !entity->GetMesh()) continue;
      if (entity->GetSkeleton() && skinnable) {
        // Enabled before Apply, so that uniforms the skeleton sends reach the skinning program. No
        // model matrix is sent on this path.
        skinProgram->Enable();
        entity->GetSkeleton()->Apply();
        entity->GetMesh()->Draw();
      } else {
        DrawDepth(entity, depthProgram, entity->GetModelMatrix());
      }
    }
  }
}

}  // namespace QUORL
