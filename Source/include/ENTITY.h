// QUORL::DRAWABLE and QUORL::ENTITY: the drawable leaf of the entity layer.
//
// An entity is one mesh drawn with one shader, placed by one node and
// coloured by its materials. It owns none of them: nodes belong to the node
// registry, meshes to the mesh library, materials to the material library,
// shaders to the shader registry. The only thing an entity deletes is a
// skeleton it made itself (a clone's copy of its source's bones).
//
// Entities made by Create live in a locked process-wide registry until
// DeleteAll at application teardown; the load thread and the main thread
// make entities at once. Entities that are part of something else (a
// camera's sky, the scene, overlay items) live and die with their owner, so
// the destructor is virtual.
//
// Every new entity draws with DefaultShader, one process-wide shader value
// shared by reference: replacing its content (a light's first update copies
// the "light" program into it) reaches every entity that kept it.
//
// Sections: DRAWABLE; ENTITY (registry, set-up, drawing, fields).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "COLOR.h"
#include "GRPMATRIX.h"
#include "MESH.h"
#include "SHADER.h"

namespace QUORL {

class MATERIAL;
class NODE;
class SKELETON;
class MORPH;

// ================================================================ DRAWABLE

class DRAWABLE {
 public:
  virtual ~DRAWABLE() = default;
  virtual void Draw() = 0;
};

// ================================================================ ENTITY

class ENTITY : public DRAWABLE {
 public:
  // GL enums the entity keeps as plain numbers.
  static constexpr uint32_t DepthLess = 0x0201;       // GL_LESS
  static constexpr uint32_t DepthLessEqual = 0x0203;  // GL_LEQUAL

  ENTITY() = default;
  // Prints "Deleting Entity <address> <name>" (verbose); releases nothing
  // it points to but a skeleton it made itself.
  ~ENTITY() override;
  ENTITY(const ENTITY&) = delete;
  ENTITY& operator=(const ENTITY&) = delete;

  // ---------------------------------------------------------- registry
  // A new entity entered into the registry.
  static ENTITY* Create();
  static void Register(ENTITY* entity);
  // Deletes every registered entity in order and empties the registry.
  static void DeleteAll();
  static int GetRegistryCount();
  // Create, then a copy of every field of the source: same mesh, materials,
  // shader and morph; a new registered node copied from the source's node
  // (its parent included); a new skeleton with copies of the source's bones
  // that deforms the clone. Null for a null source.
  static ENTITY* Clone(const ENTITY* source);
  // A new registered entity named "text": a text mesh of the current font
  // at the font's pixel height in the layout box (an empty mesh when bit 0
  // of flags is set), the "textsdf" or "text" program by the distance-field
  // switch, a new node at scale 1, the font's material (made white) and an
  // outline width of 0.03. The game scales the node to size the text.
  static ENTITY* CreateText(const std::string& text, BOUNDINGBOXFLAG box, int32_t flags);
  // The shader every new entity refers to (empty until a light fills it).
  static SHADER DefaultShader;

  // ---------------------------------------------------------- per frame
  void Draw() override { DrawWith(shader); }
  // Rebuilds the node's matrices and advances the time by the application's
  // last frame time x speed.
  virtual void Update();
  // Nothing when invisible, on a node below visibility 0.5, without a mesh
  // or without a program that builds; see ENTITYDRAW.cpp for the order of
  // the uploads.
  virtual void DrawWith(SHADER* program);
  // Lines over the mesh in the outline colour; leaves its GL state behind.
  virtual void DrawOutline();

  // ---------------------------------------------------------- set-up
  // The built-in program that fits the mesh, materials, skeleton and morph.
  void SelectShader();
  // The registry's program of the name that SelectShader would choose.
  std::string ChooseShaderName() const;
  void CreateNode();
  void SetNode(NODE* value) { node = value; }
  void SetMesh(MESH* value) { mesh = value; }
  void SetMaterial(MATERIAL* value) { material = value; }
  void SetExtraMaterial(MATERIAL* value) { extraMaterial = value; }
  void SetShader(SHADER* value) { shader = value; }
  void SetSpeed(float value) { speed = value; }
  // A skeleton the entity does not own; one it owned is deleted.
  void SetSkeleton(SKELETON* value);
  // Sets the skeleton and makes the entity its owner: model readers hand
  // the skeletons they build over this way, so they die with the entity.
  void AdoptSkeleton(SKELETON* value) {
    SetSkeleton(value);
    ownsSkeleton = value != nullptr;
  }
  void SetMorph(MORPH* value) { morph = value; }
  void AddSubMaterial(MATERIAL* value) { subMaterials.push_back(value); }
  // Outline colour (0, 1, 0, 1), width 1 and the flag; true.
  bool SetOutline(bool on);
  // True for filter 0, else the outline flag.
  bool IsOutlined(int32_t filter) const { return filter == 0 || outlineOn; }
  // Identity without a node; else the node's world matrix (its local one
  // without a parent) x its geometry matrix.
  GRPMATRIX GetModelMatrix() const;
  // "model" (and "transposeinversemodel") of the current program.
  void SetModelUniforms() const;
  // The mesh's extent; needs a mesh.
  void UpdateBounds();
  const BOUNDINGBOX& GetBounds() const { return bounds; }
  // "Name: <name>" after one TAB per depth level.
  void ShowTree(int32_t depth) const;

  NODE* GetNode() const { return node; }
  MESH* GetMesh() const { return mesh; }
  MATERIAL* GetMaterial() const { return material; }
  MATERIAL* GetExtraMaterial() const { return extraMaterial; }
  SHADER* GetShader() const { return shader; }
  SKELETON* GetSkeleton() const { return skeleton; }
  MORPH* GetMorph() const { return morph; }
  float GetSpeed() const { return speed; }
  std::vector<MATERIAL*>& GetSubMaterials() { return subMaterials; }

  // ---------------------------------------------------------- fields
  std::string name;
  float time = 0.0f;  // texture animation time, ms x speed
  float speed = 1.0f;
  COLOR color{1, 1, 1, 1};
  COLOR outlineColor{0, 1, 0, 1};
  float outlineWidth = 1.0f;
  bool outlineOn = false;
  uint32_t depthFunction = DepthLess;
  int32_t depthWrite = 1;
  bool wireframe = false;
  bool doubleSided = false;
  bool visible = true;
  bool castsShadows = true;
  // Inert words for the game's own use; nothing in the engine reads them.
  int32_t tag = 0;
  int32_t mode = 0;

 protected:
  NODE* node = nullptr;
  MESH* mesh = nullptr;
  MATERIAL* material = nullptr;
  std::vector<MATERIAL*> subMaterials;
  MATERIAL* extraMaterial = nullptr;
  SHADER* shader = &DefaultShader;
  SKELETON* skeleton = nullptr;
  MORPH* morph = nullptr;
  bool ownsSkeleton = false;
  BOUNDINGBOX bounds;

 private:
  void CopyFieldsFrom(const ENTITY& source);
  // Culling by the entity's and its material's sides and the node's mirror.
  void ApplyCulling() const;
  bool IsMirrored() const;
};

}  // namespace QUORL
