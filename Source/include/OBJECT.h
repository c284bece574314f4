// QUORL::OBJECT: one model instance of the entity layer: a named group of
// entities hung under an embedded root node, with the model's own nodes,
// cameras and lights, an animation player and boxes for hit tests.
//
// An object owns its embedded nodes (root and auxiliary) and what a model
// reader made for it that no registry or library keeps (Adopt): entities
// outside the entity registry, meshes outside the mesh library, morph
// buffers, shared skeletons, an animation set of its own, and its cameras
// and lights until a scene adopts them. Everything else it lists belongs to
// others: nodes to the node registry, registered entities to the entity
// registry, library meshes to the mesh library, materials to the material
// library. Clones share the meshes, morphs and animation set of their
// source without owning them, so a source must outlive its clones' frames
// (the model cache deletes its prototypes only at teardown). The overlay
// derives from it, so the destructor is virtual.
//
// The object list is one locked process-wide list of objects made by
// Create and the registered builders; it owns nothing and lets the
// application's teardown forget them (an object leaves it when destroyed).
//
// Sections: the object list; life cycle; what a reader made for it; per
// frame; contents and look-ups; clones and bounds; hit tests; primitive
// builders; fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ANIMATION.h"
#include "MESH.h"
#include "NODE.h"

class GRPMATRIX;

namespace QUORL {

class CAMERA;
class ENTITY;
class LIGHT;
class MATERIAL;
class MORPH;
class SHADER;
class SKELETON;

class OBJECT {
 public:
  // An oriented box: centre, three axes (unit length unless the source
  // axis was shorter than 1e-5) and half sizes along them.
  struct BOX {
    float centre[4] = {0, 0, 0, 0};
    float axes[3][4] = {};
    float half[3] = {0, 0, 0};
  };

  // ============================================================ the object list

  static void Register(OBJECT* object);
  // Removes the first entry equal to the object; false when it is absent.
  static bool Unregister(OBJECT* object);
  // Forgets every object, deleting none.
  static void ClearAll();
  static int GetListCount();

  // ============================================================ life cycle

  OBJECT();
  // Logs "Destroying <address> <second name>" (verbose), detaches the
  // animation set, leaves the object list and deletes what it adopted, each
  // once; deletes no node and no entity it did not adopt.
  virtual ~OBJECT();
  OBJECT(const OBJECT&) = delete;
  OBJECT& operator=(const OBJECT&) = delete;

  // A new object, appended to the object list.
  static OBJECT* Create();

  // ============================================================ what a reader made for it
  // The object deletes each adopted part once, when it dies; null and a
  // part adopted already are ignored. An adopted entity is one that no
  // registry holds (a registered one would be deleted twice).

  void Adopt(ENTITY* entity);
  void Adopt(MESH* mesh);
  void Adopt(MORPH* morph);
  void Adopt(SKELETON* skeleton);
  void Adopt(ANIMATION* set);
  void Adopt(CAMERA* camera);
  void Adopt(LIGHT* light);
  // A node of the registry (NODE::Create) leaves it and becomes the
  // object's: a prototype's nodes go with it, not at the process's end.
  void Adopt(NODE* node);
  // A scene that adopts the cameras and lights listed here deletes them
  // itself: the object stops owning them (they stay listed).
  void ReleaseCamerasAndLights();

  // ============================================================ per frame

  // The player, node locals then the root's, cameras, node worlds, the
  // entities (has-blended recomputed), the root's world last.
  virtual void Update();
  // Nothing when invisible or culled; non-blended entities first, then
  // blended ones, each with its default shader, the active camera and its
  // skeleton.
  virtual void Draw();

  // ============================================================ contents and look-ups

  NODE* GetRootNode() { return &root; }
  NODE* GetAuxNode() { return &auxiliary; }
  // Appended; an entity without a node gets a new one under the root.
  ENTITY* AddEntity(ENTITY* entity);
  NODE* AddNode(NODE* node);
  // Makes the shader the default shader of every entity.
  void SetShader(SHADER* shader);
  NODE* FindNode(const std::string& nodeName) const;
  // The node's position in the node list; 0 when no node has the name
  // (logged), as for the first node.
  int32_t FindNodeIndex(const std::string& nodeName) const;
  ENTITY* FindEntity(const std::string& entityName) const;
  // Logs the name, the entities with their trees and the node count.
  void ShowTree() const;

  std::vector<NODE*>& GetNodes() { return nodes; }
  std::vector<ENTITY*>& GetEntities() { return entities; }
  std::vector<CAMERA*>& GetCameras() { return cameras; }
  std::vector<LIGHT*>& GetLights() { return lights; }
  ANIMATION::PLAYER& GetPlayer() { return player; }
  bool HasBlended() const { return hasBlended; }

  // ============================================================ clones and bounds

  // A new unregistered object that the caller owns: copies of the nodes and
  // entities with the same hierarchy, skeletons bound to the copies, the
  // player copied member by member (so the set and observers are shared),
  // the hit box and the name. Cameras, lights, bounds, second name and
  // flags are not copied.
  OBJECT* clone();
  // The union of the entities' mesh boxes, with sizes and half sizes.
  void ComputeBounds();

  // ============================================================ hit tests
  // Points and segments are taken into the root node's space; a root whose
  // matrix cannot be inverted hits nothing.

  // Strictly inside the bounds.
  bool ContainsPoint(const GRPVECTOR& point);
  // Strictly inside the hit box.
  bool HitBoxContainsPoint(const GRPVECTOR& point);
  // The segment from a to b meets the bounds.
  bool IntersectsSegment(const GRPVECTOR& a, const GRPVECTOR& b);
  // 2 when the bounds under the root's world matrix overlap the other box
  // under its matrix, else 0.
  int32_t Intersects(const BOUNDINGBOX& other, const GRPMATRIX& otherMatrix);
  static BOX MakeOrientedBox(const BOUNDINGBOX& box, const GRPMATRIX& matrix);
  // Separating-axis test in single precision; touching boxes overlap.
  static bool BoxesOverlap(const BOX& a, const BOX& b);

  // ============================================================ primitive builders
  // One entity each, named like the object. "Registered" ones join the
  // object list; see OBJECTBUILDERS.cpp for the table.

  static OBJECT* CreateBox(MATERIAL* material);
  static OBJECT* CreateStrip(const GRPPOINT& start, const GRPPOINT& end, float height, int32_t segments, float width);
  static OBJECT* CreateBoundingBox(const BOUNDINGBOX& box);
  static OBJECT* CreateLine(float x, float y, float z);
  static OBJECT* CreateScreenPlane(MATERIAL* material);
  static OBJECT* CreateScreenQuad();
  static OBJECT* CreatePlane(float width, float height, MATERIAL* material, int32_t vertical);
  static OBJECT* CreateSphere(uint32_t sectors, uint32_t stacks, float radius, MATERIAL* material);
  static OBJECT* CreateCylinder(uint32_t sectors, uint32_t stacks, MATERIAL* material);
  // A text of the current font: the node scaled by the font's scale, the
  // shared font material made white (unlike ENTITY::CreateText).
  static OBJECT* CreateText(const char* text);
  static OBJECT* CreateText(const std::string& text);
  // Flag bit 0: an empty mesh in place of the text.
  static OBJECT* CreateText(const char* text, BOUNDINGBOXFLAG box, int32_t flags);

  // ============================================================ fields

  int32_t pickMask = 1;
  bool keep = false;  // a scene that holds the object does not delete it
  bool visible = true;
  bool culled = false;
  BOUNDINGBOX bounds;
  std::string name;
  std::string secondName;
  // The resolved path a model was read from (the model cache's key); clones
  // leave it empty.
  std::string sourcePath;
  BOUNDINGBOX hitBox;

 private:
  static OBJECT* CreateText(const std::string& text, const BOUNDINGBOXFLAG* box, int32_t flags);

  // Parts a model reader handed over (Adopt), deleted with the object.
  struct ADOPTED {
    std::vector<ENTITY*> entities;
    std::vector<MESH*> meshes;
    std::vector<MORPH*> morphs;
    std::vector<SKELETON*> skeletons;
    std::vector<ANIMATION*> sets;
    std::vector<CAMERA*> cameras;
    std::vector<LIGHT*> lights;
    std::vector<NODE*> nodes;
  };
  void DeleteAdopted();

  ANIMATION::PLAYER player;
  ADOPTED adopted;
  std::vector<NODE*> nodes;       // not owned
  std::vector<ENTITY*> entities;  // not owned
  std::vector<CAMERA*> cameras;   // owned only when adopted
  std::vector<LIGHT*> lights;     // owned only when adopted
  bool hasBlended = false;
  NODE auxiliary;
  NODE root;
};

}  // namespace QUORL
