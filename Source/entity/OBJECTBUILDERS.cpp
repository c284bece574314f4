// QUORL::OBJECT: primitive builders. Each makes one entity named like the
// object:
//
//   builder            name           mesh         shader    listed  under root
//   CreateBox          "cube"         Box          default   yes     yes
//   CreateStrip        "strip"        Strip        default   yes     yes
//   CreateBoundingBox  "boundingbox"  BoxLines     "basic"   no      no
//   CreateLine         "line"         Line         "basic"   no      yes
//   CreateScreenPlane  "screenplane"  ScreenPlane  default   no      no
//   CreateScreenQuad   "screenplane"  ScreenQuad   "basic"   no      yes
//   CreatePlane        "plane"        Plane        default   no      no
//   CreateSphere       "sphere"       Sphere       default   no      no
//   CreateCylinder     "cylinder"     Cylinder     default   no      yes
//   CreateText         "text"         Text/Empty   text      no      yes
//
// An entity not under the root has a node of its own that does not follow
// the object. Line meshes are handed to the mesh library, which then owns
// them (the builders' meshes have no other owner).
#include "ENTITY.h"
#include "FONT.h"
#include "MATERIAL.h"
#include "OBJECT.h"
#include "SHADER.h"
#include "TEXT.h"
#include "TTF.h"

namespace QUORL {

namespace {

constexpr int32_t AtlasPixelHeight = 64;
constexpr float TextOutlineWidth = 0.03f;

// One entity named like the object, with the mesh, material and shader
// given; under the root or on a node of its own.
OBJECT* Build(const char* name, bool listed, bool underRoot, MESH* mesh, MATERIAL* material, SHADER* shader) {
  OBJECT* object = listed ? OBJECT::Create() : new OBJECT;
  object->name = name;
  ENTITY* entity = ENTITY::Create();
  entity->name = name;
  entity->SetMesh(mesh);
  entity->SetMaterial(material);
  entity->SetShader(shader);
  if (!underRoot) entity->CreateNode();
  object->AddEntity(entity);  // gives a node under the root when it has none
  return object;
}

SHADER* Default() { return &ENTITY::DefaultShader; }

MESH* Owned(MESH* mesh) {
  MESH::LIBRARY::Instance()->Add(mesh);
  return mesh;
}

}  // namespace

OBJECT* OBJECT::CreateBox(MATERIAL* material) {
  return Build("cube", true, true, MESH::Box(false), material, Default());
}

OBJECT* OBJECT::CreateStrip(const GRPPOINT& start, const GRPPOINT& end, float height, int32_t segments, float width) {
  return Build("strip", true, true, MESH::Strip(start, end, height, segments, width), nullptr, Default());
}

OBJECT* OBJECT::CreateBoundingBox(const BOUNDINGBOX& box) {
  return Build("boundingbox", false, false, Owned(MESH::BoxLines(box)), nullptr, SHADER::Get("basic"));
}

OBJECT* OBJECT::CreateLine(float x, float y, float z) {
  return Build("line", false, true, Owned(MESH::Line(x, y, z)), nullptr, SHADER::Get("basic"));
}

OBJECT* OBJECT::CreateScreenPlane(MATERIAL* material) {
  return Build("screenplane", false, false, MESH::ScreenPlane(), material, Default());
}

OBJECT* OBJECT::CreateScreenQuad() {
  return Build("screenplane", false, true, MESH::ScreenQuad(), nullptr, SHADER::Get("basic"));
}

OBJECT* OBJECT::CreatePlane(float width, float height, MATERIAL* material, int32_t vertical) {
  return Build("plane", false, false, MESH::Plane(width, height, vertical), material, Default());
}

OBJECT* OBJECT::CreateSphere(uint32_t sectors, uint32_t stacks, float radius, MATERIAL* material) {
  return Build("sphere", false, false, MESH::Sphere(sectors, stacks, radius), material, Default());
}

OBJECT* OBJECT::CreateCylinder(uint32_t sectors, uint32_t stacks, MATERIAL* material) {
  return Build("cylinder", false, true, MESH::Cylinder(sectors, stacks, 0.0f), material, Default());
}

OBJECT* OBJECT::CreateText(const char* text) { return CreateText(std::string(text ? text : "")); }

OBJECT* OBJECT::CreateText(const std::string& text) { return CreateText(text, nullptr, 0); }

OBJECT* OBJECT::CreateText(const char* text, BOUNDINGBOXFLAG box, int32_t flags) {
  return CreateText(std::string(text ? text : ""), &box, flags);
}

OBJECT* OBJECT::CreateText(const std::string& text, const BOUNDINGBOXFLAG* box, int32_t flags) {
  FONT::LIBRARY::Instance();  // the first use lists the fonts and picks the current one
  FONT* font = FONT::GetCurrent();
  MESH* mesh = nullptr;
  if (flags & 1) {
    mesh = Owned(MESH::Empty(text));
  } else {
    const int32_t size = font && font->GetPixelHeight() > 0 ? font->GetPixelHeight() : AtlasPixelHeight;
    mesh = MESH::Text(text, size, box);
  }
  MATERIAL* material = font ? font->GetMaterial() : nullptr;
  OBJECT* object =
      Build("text", false, true, mesh, material, SHADER::Get(TTF::IsSignedDistanceField() ? "textsdf" : "text"));

  ENTITY* entity = object->GetEntities().front();
  if (font) entity->GetNode()->SetUniformScale(font->GetAtlasScale());
  // The font's material is shared: every text of the font turns white.
  if (material) material->colour1 = COLOR::WHITE;
  entity->outlineWidth = TextOutlineWidth;
  return object;
}

}  // namespace QUORL
