// QUORL::MATERIAL: slots, binding and animation.
#include "MATERIAL.h"

#include <GL/glew.h>

#include "GRPGL.h"
#include "GRPMATRIX.h"
#include "IMAGE.h"
#include "SHADER.h"
#include "TEXTURE.h"

namespace QUORL {

namespace {

// Every built-in program declares "material.emissive" as a sampler: a
// colour sent there is a GL error at every bind. The uniform's type is
// asked of GL once per program (Bind runs on the GL thread only).
bool EmissiveTakesColour(const SHADER& program) {
  // Keyed by GL program name. An answer is kept until the process ends, and the map has no lock,
  // so it must stay on the GL thread.
  static std::map<int32_t, bool> byProgram;
  // Returns without caching, so a program that has no GL name yet is asked again at a later bind.
  if (program.program <= 0 || program.material.emissive == -1) return false;
  const auto known = byProgram.find(program.program);
  if (known != byProgram.end()) return known->second;

  const GLchar* names[] = {"material.emissive"};
  // GL writes GL_INVALID_INDEX for a name it does not know and writes nothing on an error. Either
  // way the index stays invalid, type stays 0 and the answer is false.
  GLuint index = GL_INVALID_INDEX;
  glGetUniformIndices(GLuint(program.program), 1, names, &index);
  GLint type = 0;
  if (index != GL_INVALID_INDEX) glGetActiveUniformsiv(GLuint(program.program), 1, &index, GL_UNIFORM_TYPE, &type);
  const bool colour = type == GL_FLOAT_VEC4;
  byProgram[program.program] = colour;
  return colour;
}

}  // namespace

// Null means either no entry or an entry holding null. The find keeps a query from adding an empty
// slot, which would shift the numbering in AddTexture.
TEXTURE* MATERIAL::GetTexture(int32_t slot) const {
  const auto entry = textures.find(slot);
  return entry == textures.end() ? nullptr : entry->second;
}

void MATERIAL::SetTextureFromFile(int32_t slot, const std::string& description) {
  TEXTURE* texture = LIBRARY::Instance()->GetTexture(description);
  // The library enters a texture even when its decoding fails, so the pointer is not null here.
  texture->SetName(description);
  SetTexture(slot, texture);
}

// The entry count serves as the next slot: with slots 0 and 1 filled, the texture goes to 2. This
// relies on slots being filled from 0 without gaps.
void MATERIAL::AddTexture(const std::string& description) { SetTextureFromFile(int32_t(textures.size()), description); }

void MATERIAL::AddTexture(TEXTURE* texture) { SetTexture(int32_t(textures.size()), texture); }

// The library hands the same texture object to several materials, so a frame set here can show on
// others too.
void MATERIAL::SetFrame(float frame) {
  for (auto& entry : textures)
    if (entry.second) entry.second->SetFrame(frame);
}

void MATERIAL::Bind(int32_t index) {
  SHADER* program = SHADER::GetCurrent();
  const bool slotted = index >= 0 && index < SHADER::MaterialSlots;
  // Stays null without a current program or when index is outside the sub-material range. The
  // textures are still bound then, but no per-slot uniform is sent.
  const SHADER::MATERIALLOCATIONS* sub = program && slotted ? &program->materials[index] : nullptr;

  if (program) {
    if (EmissiveTakesColour(*program))
      SHADER::SetUniformVector4(program->material.emissive, emissiveColour.r, emissiveColour.g, emissiveColour.b,
                                emissiveColour.a);
    SHADER::SetUniformFloat(program->material.emissivefactor, emissiveFactor);
    SHADER::SetUniformFloat(program->material.cutoff, cutoff);
  }

  for (auto& [slot, texture] : textures) {
    if (!texture) continue;
    if (sub) SHADER::SetUniformFloat(sub->cutoff, cutoff);
    // Each sub-material has its own block of texture units. Index 0 uses the slot number itself as
    // the unit, and index 1 starts one step higher.
    texture->Bind(slot + SubMaterialUnitStep * index);

    IMAGE* image = texture->GetImage();
    if (image && image->GetChannels() >= 4) {
      // One image with an alpha channel is enough to switch both on, and Bind does not switch them
      // off again afterwards.
      GRPGL::SetBlending(true, 6);
      GRPGL::SetAlphaToCoverage(true);
    }

    if (!program) continue;
    GRPMATRIX cell;
    const bool gridded = texture->GetCell(cell);
    if (program->matrices.texturematrix != -1) {
      // texturematrix is shared by all slots, so a texture without a grid must send identity or
      // the cell of an earlier one would remain. The last texture visited decides its final value.
      if (!gridded) cell.LoadIdentity();
      SHADER::SetUniformMatrixv(program->matrices.texturematrix, cell);
    }
    // Sent for gridded textures only, so a plain map bound after a gridded one does not reset the
    // sub-material's cell.
    if (sub && gridded) SHADER::SetUniformMatrixv(sub->matrix, cell);
  }
}

void MATERIAL::Animate(const ANIMATION::CHANNEL* channel) {
  // Channels that drive other properties are ignored. For colour, three values are read and the
  // alpha of baseColour is kept.
  if (!channel || channel->property != ANIMATION::PROPERTY_MATERIALCOLOR) return;
  baseColour.r = channel->value[0];
  baseColour.g = channel->value[1];
  baseColour.b = channel->value[2];
}

std::string MATERIAL::GetMapSlotName(int32_t slot) {
  static const char* const names[] = {"albedo",
                                      "normal",
                                      "metallic",
                                      "roughness",
                                      "displacement",
                                      "emissive",
                                      "opacity",
                                      "ambient occlussion",
                                      "light map",
                                      "environment map",
                                      "irradiance",
                                      "prefilter",
                                      "brdf",
                                      "emissive factor",
                                      "specular",
                                      "specular color",
                                      "specular factor",
                                      "reflexion",
                                      "reflectivity",
                                      "buffer/morph",
                                      "depht",
                                      "select"};
  // The bound comes from the array itself, so a name added at the end is covered at once. There
  // are 22 names, so 21 is the last valid slot and 22 gives "unknown".
  if (slot < 0 || slot >= int32_t(sizeof(names) / sizeof(names[0]))) return "unknown";
  return names[slot];
}

}  // namespace QUORL
