// QUORL::BLOOM: bright pass, separable blur and composition.
#include "FRAMEBUFFER.h"
#include "GRPCONFIG.h"
#include "GRPGL.h"
#include "MATERIAL.h"
#include "SHADER.h"

namespace QUORL {

// Adds a glow to the scene image that this buffer holds. Create builds the passes and must run
// before DrawToScreen, which otherwise returns at once. When drawing, the bright parts go from
// split into horizontal, are blurred back and forth with vertical, and are composed with the
// scene. GRPCONFIG::Bloom sets both the size divisor of the blur buffers and the number of blur
// rounds.
BLOOM::BLOOM() { SetName("bloom"); }

BLOOM::~BLOOM() { ReleaseBuffers(); }

void BLOOM::ReleaseBuffers() {
  for (FRAMEBUFFER** buffer : {&split, &horizontal, &vertical, &singlePass}) {
    // Nulling the pointers lets Create and the destructor both call this.
    delete *buffer;
    *buffer = nullptr;
  }
}

// A negative value would give negative buffer sizes: it counts as 1, like 0.
float BLOOM::Divisor() { return GRPCONFIG::Bloom <= 0 ? 1.0f : static_cast<float>(GRPCONFIG::Bloom); }

void BLOOM::Create(int32_t newWidth, int32_t newHeight) {
  ResolveSize(newWidth, newHeight);
  for (const char* name : {"bloomsplit", "hblur", "vblur", "compose", "spb"}) {
    SHADER* program = GetPostProcessProgram(name);
    if (GRPGL::HasContext()) program->Enable();
  }

  // With a setting of 4, a 1920 by 1080 image is blurred at 480 by 270.
  const float divisor = Divisor();
  const auto reducedWidth = static_cast<int32_t>(static_cast<float>(newWidth) / divisor);
  const auto reducedHeight = static_cast<int32_t>(static_cast<float>(newHeight) / divisor);
  ReleaseBuffers();
  split = CreatePostProcess("bloom_splitluminance", reducedWidth, reducedHeight, SHADER::Get("bloomsplit"));
  horizontal = CreatePostProcess("bloom_hblur", reducedWidth, reducedHeight, SHADER::Get("hblur"));
  vertical = CreatePostProcess("bloom_vblur", reducedWidth, reducedHeight, SHADER::Get("vblur"));
  singlePass = CreatePostProcess("bloom_sblur", newWidth, newHeight, SHADER::Get("spb"));

  CreateFloatRGBA(newWidth, newHeight);
  SHADER* compose = SHADER::Get("compose");
  SetUpEntity("quorl::framebuffer::bloom::material", "bloom", compose);
  entity->GetMaterial()->SetTexture(14, horizontal);
  // The bright pass reads the scene image this bloom holds.
  split->SetImage(this);
  split->ShowImage();
}

void BLOOM::DrawToScreen() {
  if (!split || !entity) return;
  horizontal->RenderFrom(split);
  // Each round ends in horizontal, so the newest image is always there; at 0 only the first pass
  // runs.
  for (int step = 0; static_cast<float>(step) < static_cast<float>(GRPCONFIG::Bloom); step++) {
    vertical->RenderFrom(horizontal);
    horizontal->RenderFrom(vertical);
  }
  entity->GetMaterial()->SetTexture(14, horizontal);
  // The composition needs the full size again, and the pop below must match this push.
  GRPGL::PushViewport(0, 0, static_cast<unsigned int>(width), static_cast<unsigned int>(height));
  HDRFIX::DrawToScreen();
  GRPGL::PopViewport();
}

}  // namespace QUORL
