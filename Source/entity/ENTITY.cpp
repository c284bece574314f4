// QUORL::ENTITY: the registry, clones, shader choice and per-frame update.
#include "ENTITY.h"

#include <algorithm>
#include <vector>

#include "FACTORY.h"
#include "GRPAPPLICATION.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "NODE.h"
#include "SKELETON.h"
#include "PROCESSLIST.h"
#include "ZMUTEX.h"

namespace QUORL {

SHADER ENTITY::DefaultShader;

// ============================================================ registry

namespace {

// The entity registry (owned).
using REGISTRY = PROCESSLIST<std::vector<ENTITY*>>;
REGISTRY& Registry() { return REGISTRY::Instance(); }

}  // namespace

// The registry owns the result. Leave its deletion to DeleteAll, because the destructor does not
// take the entity off the list.
ENTITY* ENTITY::Create() {
  ENTITY* entity = new ENTITY;
  Register(entity);
  return entity;
}

void ENTITY::Register(ENTITY* entity) {
  if (!entity) return;
  REGISTRY& registry = Registry();
  ZMUTEXLOCK lock(registry.mutex);
  registry.items.push_back(entity);
}

void ENTITY::DeleteAll() {
  REGISTRY& registry = Registry();
  std::vector<ENTITY*> entities;
  {
    ZMUTEXLOCK lock(registry.mutex);
    // The list is emptied under the lock but the entities are deleted after it is released, so a
    // destructor that reaches the registry does not meet a held mutex. An entity registered
    // meanwhile stays in the new list.
    entities.swap(registry.items);
  }
  for (ENTITY* entity : entities) delete entity;
}

int ENTITY::GetRegistryCount() {
  REGISTRY& registry = Registry();
  ZMUTEXLOCK lock(registry.mutex);
  return static_cast<int>(registry.items.size());
}

// The entity only borrows the skeleton given here, and deletes the one it had if it owned that.
// Passing the skeleton it already owns keeps it alive but hands its deletion to the caller.
void ENTITY::SetSkeleton(SKELETON* value) {
  if (ownsSkeleton && skeleton != value) delete skeleton;
  skeleton = value;
  ownsSkeleton = false;
}

ENTITY::~ENTITY() {
  DEBUG::Print(DEBUG::LEVEL_VERBOSE, "QUORL::ENTITY::~ENTITY", "Deleting Entity %p %s", static_cast<void*>(this),
               name.c_str());
  // The skeleton is the only thing an entity can own; the node, mesh, materials, morph and shader
  // are borrowed and merely let go.
  if (ownsSkeleton) delete skeleton;
  skeleton = nullptr;
  node = nullptr;
  mesh = nullptr;
  material = nullptr;
  extraMaterial = nullptr;
  morph = nullptr;
  shader = nullptr;
  subMaterials.clear();
}

// ============================================================ clones

void ENTITY::CopyFieldsFrom(const ENTITY& source) {
  name = source.name;
  time = source.time;
  speed = source.speed;
  color = source.color;
  outlineColor = source.outlineColor;
  outlineWidth = source.outlineWidth;
  outlineOn = source.outlineOn;
  depthFunction = source.depthFunction;
  depthWrite = source.depthWrite;
  wireframe = source.wireframe;
  doubleSided = source.doubleSided;
  visible = source.visible;
  castsShadows = source.castsShadows;
  tag = source.tag;
  mode = source.mode;
  // Copied as a pointer like the mesh, materials, shader and morph below. Clone then replaces the
  // node, while the others stay shared, so a change to a shared material shows on both entities.
  node = source.node;
  mesh = source.mesh;
  material = source.material;
  subMaterials = source.subMaterials;
  extraMaterial = source.extraMaterial;
  shader = source.shader;
  morph = source.morph;
  bounds = source.bounds;
}

// The clone gets its own node and skeleton, so it can be moved and posed apart from its source. It
// is registered like any other entity.
ENTITY* ENTITY::Clone(const ENTITY* source) {
  if (!source) return nullptr;
  ENTITY* clone = Create();
  clone->CopyFieldsFrom(*source);
  if (source->node) {
    clone->node = NODE::Create();
    clone->node->CopyFrom(*source->node);
  }
  if (source->skeleton) {
    clone->skeleton = new SKELETON;
    clone->skeleton->CloneBones(*source->skeleton);
    // The bones come from the source, but the skeleton has to refer to the entity it now belongs
    // to.
    clone->skeleton->entity = clone;
    // Set by hand because SetSkeleton would mark the skeleton as borrowed, and nothing here would
    // then delete it.
    clone->ownsSkeleton = true;
  }
  return clone;
}

// ============================================================ set-up

void ENTITY::CreateNode() { node = NODE::Create(); }

// Resets the colour to green and the width to 1 on each call, even when switching off, so set
// other values afterwards.
bool ENTITY::SetOutline(bool on) {
  outlineColor = COLOR(0, 1, 0, 1);
  outlineWidth = 1.0f;
  outlineOn = on;
  return true;
}

std::string ENTITY::ChooseShaderName() const {
  // False for each slot when there is no material, so the tests below need no check of their own.
  const auto holds = [this](int32_t slot) { return material && material->GetTexture(slot) != nullptr; };
  const bool albedo = holds(0), metallic = holds(2), specular = holds(14);
  const bool multiMaterial = mesh && mesh->HasAttribute(MESH::ATTRIBUTE_MATERIALIDS);

  // A skeleton, else a morph, decides alone; the first matching row wins.
  if (skeleton) {
    if (!material) return "skindiffuse";
    if (multiMaterial) return "skin_mm";
    // The order is the priority: a skinned entity with textures in slots 0 and 2 gets "skin_pbr",
    // not "skintexture".
    if (specular) return "skin_specular_glossiness";
    if (metallic) return "skin_pbr";
    if (albedo) return "skintexture";
    return "skindiffuse";
  }
  if (morph) {
    if (!material) return "morph_diffuse";
    // Here slot 0 is tested before slot 2, the reverse of the skinned rows: with both filled the
    // result is "morph_texture".
    if (albedo) return "morph_texture";
    if (metallic) return "morph_pbr";
    return "morph_diffuse";
  }

  // Otherwise every matching row replaces the name before it.
  if (!mesh) return "basic";
  // A mesh with vertex colours and textures in slots 0 and 2 goes from "diffuse" through
  // "vertexcolor" and "light" to "pbr". Moving a row changes which one wins.
  std::string chosen = "diffuse";
  if (mesh->HasAttribute(MESH::ATTRIBUTE_COLORS)) chosen = "vertexcolor";
  if (albedo) chosen = "light";
  if (multiMaterial && material) chosen = "multimaterial";
  if (metallic) chosen = "pbr";
  if (specular) chosen = "specular_glossiness";
  return chosen;
}

// The choice is made from the present state and not kept up to date: call this again after
// changing the mesh, material, skeleton or morph.
void ENTITY::SelectShader() { shader = SHADER::Get(ChooseShaderName()); }

// Takes over the mesh's box without the node's transform, so the bounds stay in the mesh's own
// space. Without a mesh the old bounds remain.
void ENTITY::UpdateBounds() {
  if (!mesh) return;
  const BOUNDINGBOX& box = mesh->GetBounds();
  bounds.minX = box.minX;
  bounds.maxX = box.maxX;
  bounds.minY = box.minY;
  bounds.maxY = box.maxY;
  bounds.minZ = box.minZ;
  bounds.maxZ = box.maxZ;
  bounds.width = box.maxX - box.minX;
  bounds.height = box.maxY - box.minY;
  bounds.depth = box.maxZ - box.minZ;
}

void ENTITY::ShowTree(int32_t depth) const {
  // A negative depth cast to size_t would become a huge length, so it is raised to 0 first.
  const std::string tabs(static_cast<size_t>(std::max(depth, 0)), '\t');
  DEBUG::Print(1, "QUORL::ENTITY::ShowTree", "%sName: %s", tabs.c_str(), name.c_str());
}

// ============================================================ per frame

void ENTITY::Update() {
  if (node) {
    node->UpdateLocalMatrix();
    node->UpdateWorldMatrix();
  }
  // The application's last frame, not the scene's own clock.
  time += static_cast<float>(FrameMilliseconds) * speed;
}

}  // namespace QUORL
