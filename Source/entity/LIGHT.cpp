// QUORL::LIGHT: life cycle, the light block and the shadow resources.
#include "LIGHT.h"

#include <GL/glew.h>

#include <cmath>
#include <vector>

#include "ENTITY.h"
#include "GRPGL.h"
#include "LOG.h"
#include "NODE.h"
#include "SHADER.h"

namespace QUORL {

namespace {

// One block buffer for the process, made again on a new context.
struct LIGHTBLOCK {
  // -1 until MakeBlock has run. Lights share this one buffer, each writing its own record.
  int32_t buffer = -1;
  uint32_t generation = 0;
  // The slots written since the block was last cleared: point, spot,
  // directional.
  int32_t slotsInUse[3] = {0, 0, 0};
};
LIGHTBLOCK lightBlock;

constexpr double DegreesToRadians = 3.14159265358979323846 / 180.0;

}  // namespace

// ============================================================ life cycle

LIGHT::LIGHT() {
  node = NODE::Create();
  node->SetName(node->GetName() + " Light");
}

LIGHT::LIGHT(int32_t lightType) : LIGHT() { type = lightType; }

// ============================================================ setters

void LIGHT::SetAttenuation(float constant, float linear, float quadratic) {
  // The fourth element is left alone; a spot record sends it, a point record sends 1 in its place.
  attenuation[0] = constant;
  attenuation[1] = linear;
  attenuation[2] = quadratic;
}

// Takes degrees and keeps cosines, which can be compared with a dot product without an inverse
// cosine: 60 becomes 0.5. The smaller angle has the larger cosine, so the inner value is the
// greater of the two.
void LIGHT::SetCut(float inner, float outer) {
  cut[0] = static_cast<float>(std::cos(inner * DegreesToRadians));
  cut[1] = static_cast<float>(std::cos(outer * DegreesToRadians));
}

void LIGHT::MakeBlock() {
  if (GetUniformBuffer() != -1) return;
  lightBlock.buffer =
      static_cast<int32_t>(GRPGL::UNIFORMBUFFER::Create(GRPGL::UNIFORMBUFFER::Generate(), BlockSize, BindingPoint));
  // Must be set before ClearBlock, which calls MakeBlock again: with an old generation
  // GetUniformBuffer would still answer -1 and the two would call each other without end.
  lightBlock.generation = GRPGL::GetContextGeneration();
  ClearBlock();
}

// A buffer from an earlier context counts as none, so its name is not used on the new one and
// MakeBlock creates another.
int32_t LIGHT::GetUniformBuffer() {
  if (lightBlock.generation != GRPGL::GetContextGeneration()) return -1;
  return lightBlock.buffer;
}

// ============================================================ the block

void LIGHT::ClearBlock() {
  MakeBlock();
  static const std::vector<unsigned char> zeroes(BlockSize, 0);
  GRPGL::UNIFORMBUFFER::Bind(static_cast<unsigned int>(lightBlock.buffer));
  GRPGL::UNIFORMBUFFER::SetData(0, zeroes.size(), zeroes.data());
  // MarkSlotInUse can only raise these counts, so clearing the block is what brings them down.
  for (int32_t& count : lightBlock.slotsInUse) count = 0;
  SHADER::SetLightSlotsInUse(0, 0, 0);
}

// Keeps the highest slot written, plus one, for each kind. Index 2 raises the count to 3; index 0
// afterwards asks for 1 and changes nothing. Slots below the count that no light has written hold
// the zeroes from ClearBlock.
void LIGHT::MarkSlotInUse() const {
  const int32_t kind = type == TYPE_POINT ? 0 : type == TYPE_SPOT ? 1 : 2;
  // The block holds one directional record, whatever the light's index.
  const int32_t inUse = type == TYPE_DIRECTIONAL ? 1 : index + 1;
  if (lightBlock.slotsInUse[kind] >= inUse) return;
  lightBlock.slotsInUse[kind] = inUse;
  SHADER::SetLightSlotsInUse(lightBlock.slotsInUse[0], lightBlock.slotsInUse[1], lightBlock.slotsInUse[2]);
}

// Runs once for a light, on its first Update, so the name keeps the index held then: a point light
// with index 2 becomes "pointLight[2]".
void LIGHT::BuildUniformLayout() {
  MakeBlock();
  CreateShadowMap();
  switch (type) {
    case TYPE_DIRECTIONAL: name = "dirLight"; break;
    case TYPE_POINT: name = "pointLight[" + std::to_string(index) + "]"; break;
    case TYPE_SPOT: name = "spotLight[" + std::to_string(index) + "]"; break;
    default: break;
  }
  // Entities that keep the default shader draw lit from now on; the shared
  // value is filled in place, so every such entity sees it.
  // Built first, so the copy shares the registry entry's GL program rather
  // than building one of its own.
  SHADER* lit = SHADER::Get("light");
  lit->GetProgram();
  ENTITY::DefaultShader = *lit;
  layoutBuilt = true;
}

void LIGHT::Update() {
  if (!layoutBuilt) BuildUniformLayout();
  MakeBlock();  // again on a new context
  // Both matrices are refreshed before the position is read, so a node moved since the last update
  // is written where it is now.
  node->UpdateLocalMatrix();
  node->UpdateWorldMatrix();
  const GRPVECTOR position = node->GetWorldPosition();

  // Its record would lie past the end of the block.
  const int32_t slots = type == TYPE_POINT ? pointCount : spotCount;
  // A directional light passes whatever its index, as it does not use one to find its record.
  if ((type == TYPE_POINT || type == TYPE_SPOT) && (index < 0 || index >= slots)) {
    // Logged once for a light, since Update may run every frame.
    if (!outsideBlockLogged)
      DEBUG::Print(3, "QUORL::LIGHT::Update", "Light %s has index %d: the block holds slots 0 to %d, nothing written",
                   name.c_str(), static_cast<int>(index), static_cast<int>(slots - 1));
    outsideBlockLogged = true;
    return;
  }

  using UB = GRPGL::UNIFORMBUFFER;
  UB::Bind(static_cast<unsigned int>(lightBlock.buffer));
  switch (type) {
    case TYPE_DIRECTIONAL:
      UB::SetVector4At(direction.x, direction.y, direction.z, 0);
      UB::SetVector4At(ambient.r, ambient.g, ambient.b, 1);
      UB::SetVector4At(diffuse.r, diffuse.g, diffuse.b, 1);
      UB::SetVector4At(specular.r, specular.g, specular.b, 1);
      MarkSlotInUse();
      break;
    case TYPE_POINT:
      // Slot 2 starts two record sizes after PointOffset. The writes below carry no offset of
      // their own, so their order is the record's layout and has to match the shader's block.
      UB::WritePosition = static_cast<size_t>(PointOffset + index * pointSize);
      UB::SetVector4At(position.x, position.y, position.z, 1);
      UB::SetVector4At(attenuation[0], attenuation[1], attenuation[2], 1);
      UB::SetVector4At(ambient.r, ambient.g, ambient.b, 1);
      UB::SetVector4At(diffuse.r, diffuse.g, diffuse.b, 1);
      UB::SetVector4At(specular.r, specular.g, specular.b, 1);
      MarkSlotInUse();
      break;
    case TYPE_SPOT:
      UB::WritePosition = static_cast<size_t>(SpotOffset + index * spotSize);
      UB::SetVector4At(position.x, position.y, position.z, 0);
      UB::SetVector4At(direction.x, direction.y, direction.z, 0);
      UB::SetVector4At(attenuation[0], attenuation[1], attenuation[2], attenuation[3]);
      // The two cosines from SetCut, filled up to a whole vector.
      UB::SetVector4At(cut[0], cut[1], 1, 1);
      UB::SetVector4At(ambient.r, ambient.g, ambient.b, 1);
      UB::SetVector4At(diffuse.r, diffuse.g, diffuse.b, 1);
      UB::SetVector4At(specular.r, specular.g, specular.b, 1);
      MarkSlotInUse();
      break;
    default: break;
  }
}

// ============================================================ shadow resources

void LIGHT::CreateShadowMap() {
  // A light without shadows gets no resources here; RenderShadows makes them if shadows are
  // switched on later.
  if (!shadows) return;
  if (type != TYPE_DIRECTIONAL && type != TYPE_POINT && type != TYPE_SPOT) return;
  const unsigned int object = GRPGL::RENDERBUFFER::CreateFramebuffer();
  framebuffer = static_cast<int32_t>(object);
  GRPGL::RENDERBUFFER::BindFramebuffer(object);
  // One of the two stays 0, and the render methods test for that before using a map made for
  // another type.
  depthCubeMap = depthTexture = 0;
  if (type == TYPE_POINT)
    depthCubeMap = static_cast<int32_t>(GRPGL::TEXTURE::CreateDepthCubemap(shadowWidth, shadowHeight));
  else
    depthTexture = static_cast<int32_t>(GRPGL::TEXTURE::CreateDepth(shadowWidth, shadowHeight));
  // Depth is the only attachment, so colour drawing and reading are switched off; GL may otherwise
  // call the framebuffer incomplete.
  GRPGL::SetDrawBuffer(GL_NONE);
  GRPGL::SetReadBuffer(GL_NONE);
  GRPGL::RENDERBUFFER::BindFramebuffer(0);
  // RenderShadows compares this with the current generation to see that the resources belong to an
  // earlier context.
  resourceGeneration = GRPGL::GetContextGeneration();
}

}  // namespace QUORL
