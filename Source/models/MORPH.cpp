// QUORL::MORPH: packing the targets into a texture buffer and binding it.
#include "MORPH.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "GRPGL.h"
#include "LOG.h"
#include "SHADER.h"

namespace QUORL {

// The deltas belong to this object and are freed in every case. The GL names exist only once
// CreateBuffer has run, and can be deleted only while there is a context.
MORPH::~MORPH() {
  for (TARGET& target : targets) delete[] target.deltas;
  if (!built || !GRPGL::HasContext()) return;
  GRPGL::TEXTURE::Delete(static_cast<unsigned int>(texture));
  GRPGL::BUFFER::Delete(static_cast<unsigned int>(buffer));
}

// A negative count is taken as 0. The deltas are not filled here: they must be written before the
// first Bind, which packs them once, so later changes or targets do not reach the GPU.
MORPH::TARGET& MORPH::AddTarget(int32_t vertexCount) {
  TARGET target;
  target.vertexCount = std::max(vertexCount, 0);
  target.deltas = new DELTA[target.vertexCount];
  targets.push_back(target);
  return targets.back();
}

void MORPH::CreateBuffer() {
  if (targets.size() > static_cast<size_t>(MaxTargets) && !warnedTooMany) {
    DEBUG::Print(3, "QUORL::MORPH::CreateBuffer", "%d morph targets: only the first %d are used",
                 static_cast<int>(targets.size()), MaxTargets);
    warnedTooMany = true;
  }
  const size_t used = std::min(targets.size(), static_cast<size_t>(MaxTargets));
  int32_t total = 0;
  for (size_t i = 0; i < used; i++) {
    targets[i].firstVertex = total;
    // Counted as three entries per vertex: targets of 100 and 50 vertices get firstVertex 0 and
    // 100, but offsets 0 and 300.
    offsets[i] = 3 * total;
    total += targets[i].vertexCount;
  }

  std::vector<DELTA> packed(static_cast<size_t>(total));
  // Empty targets are skipped, as packed.data() may be null when there are no vertices at all.
  for (size_t i = 0; i < used; i++)
    if (targets[i].vertexCount > 0)
      std::memcpy(packed.data() + targets[i].firstVertex, targets[i].deltas, targets[i].vertexCount * sizeof(DELTA));
  bufferBytes = total * static_cast<int32_t>(sizeof(DELTA));

  buffer = static_cast<int32_t>(GRPGL::BUFFER::Create());
  GRPGL::BUFFER::Bind(GL_TEXTURE_BUFFER, static_cast<unsigned int>(buffer));
  GRPGL::BUFFER::SetData(GL_TEXTURE_BUFFER, packed.size() * sizeof(DELTA), packed.data(), GL_STATIC_DRAW);

  texture = static_cast<int32_t>(GRPGL::TEXTURE::Generate());
  // Must come before the next call, which names only the buffer and so works on the bound texture.
  GRPGL::TEXTURE::Bind(TextureUnit, GL_TEXTURE_BUFFER, static_cast<unsigned int>(texture));
  GRPGL::TEXTURE::SetAsTextureBuffer(GL_RGBA32F, static_cast<unsigned int>(buffer));
  built = true;
}

// The first call uploads the targets, so it needs a current GL context; the shader program must
// already be in use.
void MORPH::Bind() {
  if (!built) CreateBuffer();
  SHADER* program = SHADER::GetCurrent();
  // The sampler's location is taken from the first program only.
  if (textureLocation == -1 && program) textureLocation = program->GetUniformLocation("morphTex");
  SHADER::SetUniformInt(textureLocation, TextureUnit);
  GRPGL::TEXTURE::Bind(TextureUnit, GL_TEXTURE_BUFFER, static_cast<unsigned int>(texture));
  // Looked up on each call, since locations differ between programs.
  offsetsLocation = program ? program->GetUniformLocation("morphOffsets") : -1;
  weightsLocation = program ? program->GetUniformLocation("morphWeights") : -1;
  if (offsetsLocation != -1) GRPGL::SHADER::SetIntv(offsetsLocation, MaxTargets, offsets);
  if (weightsLocation != -1) GRPGL::SHADER::SetFloatv(weightsLocation, MaxTargets, weights);
}

// Curve i drives weight i; a weight without a curve keeps its last value. The shader sees the
// change at the next Bind.
void MORPH::Animate(const ANIMATION::CHANNEL* channel) {
  if (!channel) return;
  const int count = std::min(static_cast<int>(channel->curves.size()), MaxTargets);
  for (int i = 0; i < count; i++) {
    const auto curve = channel->curves.find(i);
    if (curve != channel->curves.end() && curve->second) weights[i] = curve->second->value[0];
  }
}

}  // namespace QUORL
