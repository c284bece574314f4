// QUORL::MORPH: the morph targets (blend shapes) of one mesh, packed for the
// vertex shader.
//
// Every target holds one delta record per vertex (position, normal and
// tangent deltas, 48 bytes: three RGBA32F texels). All targets go to the GPU
// once, in one texture buffer, at the first Bind; each draw then sends only
// the start texel ("morphOffsets") and weight ("morphWeights") of every
// target and binds the buffer texture ("morphTex") on unit 19. At most 64
// targets: the shader's arrays have 64 entries, and targets past the 64th
// are left out of the buffer (logged once).
#pragma once

#include <cstdint>
#include <vector>

#include "ANIMATION.h"

namespace QUORL {

class MORPH : public ANIMATION::ANIMABLE {
 public:
  static constexpr int MaxTargets = 64;
  static constexpr int TextureUnit = 19;

  struct DELTA {
    float position[4] = {0, 0, 0, 0};
    float normal[4] = {0, 0, 0, 0};
    float tangent[4] = {0, 0, 0, 0};
  };
  static_assert(sizeof(DELTA) == 48, "a delta record is three RGBA32F texels");

  struct TARGET {
    int32_t spare0 = -1;
    DELTA* deltas = nullptr;  // owned by the morph
    int32_t vertexCount = 0;
    int32_t firstVertex = 0;
    int32_t spare1 = -1;
    int32_t spare2 = -1;
  };

  MORPH() = default;
  // Frees the delta records and, with a current context, the GL objects.
  ~MORPH() override;
  MORPH(const MORPH&) = delete;
  MORPH& operator=(const MORPH&) = delete;

  // A new target of vertexCount zeroed delta records, appended; the morph
  // owns the records.
  TARGET& AddTarget(int32_t vertexCount);
  // Lays the targets out one after another (offsets in texels) and uploads
  // them into one texture buffer. GL thread.
  void CreateBuffer();
  // Builds the buffer at the first call, then binds it on unit 19 and sets
  // the three uniforms of the current program. GL thread.
  void Bind();
  // Weight i = the current value of the channel's curve for target i.
  void Animate(const ANIMATION::CHANNEL* channel) override;

  std::vector<TARGET>& GetTargets() { return targets; }
  bool IsBuilt() const { return built; }
  int32_t GetBufferBytes() const { return bufferBytes; }
  int32_t GetTexture() const { return texture; }
  int32_t GetTextureLocation() const { return textureLocation; }

  int32_t offsets[MaxTargets] = {};
  float weights[MaxTargets] = {};

 private:
  std::vector<TARGET> targets;
  int32_t offsetsLocation = -1;
  int32_t weightsLocation = -1;
  int32_t textureLocation = -1;
  int32_t buffer = -1;
  int32_t texture = -1;
  int32_t bufferBytes = 0;
  bool built = false;
  bool warnedTooMany = false;
};

}  // namespace QUORL
