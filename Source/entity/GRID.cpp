// QUORL::GRID: the reference ground grid.
#include "GRID.h"

#include "CAMERA.h"
#include "ENTITY.h"
#include "GRPGL.h"
#include "MATERIAL.h"
#include "OBJECT.h"
#include "SCENE.h"
#include "SHADER.h"

namespace QUORL {

// Draws the ground as a single screen-plane quad whose shader decides between a plain grid and a
// textured or default plane. SetTexture and SetDefaultPlane make the plane through Init when
// needed and then switch its shader; Draw makes nothing and returns without a plane. After Free,
// the next Init starts again with the plain grid.
void GRID::Init() {
  if (plane) return;
  plane = OBJECT::CreateScreenPlane(nullptr);
  plane->name = "grid";
  plane->visible = visible;
  plane->SetShader(SHADER::Get("grid"));
}

void GRID::Free() {
  delete plane;
  plane = nullptr;
}

void GRID::Draw() {
  if (!visible || !plane || plane->GetEntities().empty()) return;
  ENTITY* quad = plane->GetEntities().front();
  SHADER* program = quad->GetShader();
  if (!program) return;

  // Remembered so that drawing the grid does not leave blending on for what follows.
  const bool blending = GRPGL::GetBlending();
  GRPGL::SetBlending(true, 6);
  program->Enable();
  // The second value is a tenth of the first: a scale of 10 sends 10 and 1.
  program->SetVector3("grid_config", float(scale), float(scale) / 10.0f, 0.0f);
  if (CAMERA* camera = SCENE::GetActiveCamera()) {
    const GRPVECTOR& eye = camera->GetEye();
    SHADER::SetCameraValues(*camera->GetViewMatrix(), *camera->GetProjectionMatrix(), eye.x, eye.y, eye.z);
  }
  quad->Draw();
  GRPGL::SetBlending(blending, 6);
}

void GRID::SetDefaultPlane() {
  Init();
  plane->SetShader(SHADER::Get("defaultinfiniteplane"));
}

void GRID::SetTexture(const char* description) {
  Init();
  if (plane->GetEntities().empty()) return;
  ENTITY* quad = plane->GetEntities().front();
  // Null goes back to the plain grid and drops the material.
  if (!description) {
    quad->SetMaterial(nullptr);
    plane->SetShader(SHADER::Get("grid"));
    return;
  }
  MATERIAL* material = MATERIAL::LIBRARY::Instance()->Create("infinite_texture");
  material->SetTextureFromFile(0, description);
  quad->SetMaterial(material);
  plane->SetShader(SHADER::Get("infiniteplane"));
}

}  // namespace QUORL
