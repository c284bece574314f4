// QUORL::OUTLINE: a coloured outline around the entities whose outline is
// switched on, drawn over the scene image.
#include "FRAMEBUFFER.h"
#include "GRPGL.h"
#include "MATERIAL.h"
#include "SCENE.h"
#include "SHADER.h"

namespace QUORL {

// Renders the scene into one image, renders entities into a second target with the select program,
// then draws to the screen from both. Create must run first, since it makes the targets, the
// program and the entity used for the final draw. RenderScene fills the two targets and
// DrawToScreen reads them, so they run in that order.
OUTLINE::OUTLINE() { SetName("outline"); }

OUTLINE::~OUTLINE() { ReleaseBuffers(); }

void OUTLINE::ReleaseBuffers() {
  for (FRAMEBUFFER** buffer : {&sceneImage, &selection, &compose}) {
    delete *buffer;
    *buffer = nullptr;
  }
}

void OUTLINE::Create(int32_t newWidth, int32_t newHeight) {
  ResolveSize(newWidth, newHeight);
  divisor = 1.0f;
  // The cast drops the fraction: a width of 801 stays 801 at divisor 1, while a divisor of 2 would
  // give 400.
  const auto reducedWidth = static_cast<int32_t>(static_cast<float>(newWidth) / divisor);
  const auto reducedHeight = static_cast<int32_t>(static_cast<float>(newHeight) / divisor);
  // Frees the earlier targets, so that Create can run again for a new size without leaking them.
  ReleaseBuffers();
  SHADER* offscreen = SHADER::Get("offscreen");
  sceneImage = CreatePostProcess("outline_buffer", newWidth, newHeight, offscreen);
  selection = CreatePostProcess("outline_color", reducedWidth, reducedHeight, offscreen);
  compose = CreatePostProcess("outline_compose", reducedWidth, reducedHeight, offscreen);

  program = SHADER::Get("outline");
  if (GRPGL::HasContext()) {
    program->Enable();
    program->SetInt2("iResolution", newWidth, newHeight);
    program->SetVector4("color", 1, 0, 0, 1);
  }

  CreateFloatRGB(newWidth, newHeight);
  SetUpEntity("quorl::framebuffer::outline::material", "outline", program);
  // The draw shows the scene image, not this target.
  SetImage(sceneImage);
}

void OUTLINE::RenderScene() {
  if (!sceneImage) return;
  sceneImage->Begin(GRPGL::ClearAllBits);
  if (scene) scene->Draw();
  sceneImage->End();

  selection->Begin(GRPGL::ClearAllBits);
  if (scene) scene->DrawEntitiesWith(SHADER::Get("select"), true);
  selection->End();
}

void OUTLINE::DrawToScreen() {
  if (!entity || !program || !selection) return;
  ShowImage();
  // Set on each draw, so that a target rebuilt by Create replaces the deleted one in the material.
  entity->GetMaterial()->SetTexture(21, selection);
  GRPGL::PushViewport(0, 0, static_cast<unsigned int>(width), static_cast<unsigned int>(height));
  program->Enable();
  program->SetVector2("iResolution", static_cast<float>(width), static_cast<float>(height));
  program->SetFloat("outlinewidth", outlineWidth);
  entity->Draw();
  GRPGL::PopViewport();
}

}  // namespace QUORL
