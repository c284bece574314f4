// The retained layer's registry of reusable geometry.
//
//   GRPOBJECTLIBRARY      the process-wide library: meshes by name (not
//                         owned), items by name (owned) and the layer's
//                         loader (GRPLOADER.h, owned).
//   GRPOBJECTLIBRARYITEM  a mesh with the program and material of the element
//                         it came from; new elements sharing the mesh are
//                         made from it.
//
// Names are compared as exact byte strings. Meshes registered by name must
// outlive their registration and every element made from an item.
//
// Threads: model-reading threads and the main thread may both register and
// look up; every map access holds the library's lock. GetInstance and
// DestroyInstance are for the main thread (the geometry builder's
// destructor destroys the library).
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "CODES.h"
#include "OBSERVER.h"
#include "ZLAZY.h"

class GRPELEMENT;
class GRPLOADER;
class GRPMATERIAL;
class GRPMESH;
class GRPSHADERPROGRAM;

// ============================================================ GRPOBJECTLIBRARYITEM

class GRPOBJECTLIBRARYITEM : public virtual GRPNAMED {
 public:
  GRPOBJECTLIBRARYITEM() = default;
  GRPOBJECTLIBRARYITEM(const GRPOBJECTLIBRARYITEM&) = delete;
  GRPOBJECTLIBRARYITEM& operator=(const GRPOBJECTLIBRARYITEM&) = delete;
  ~GRPOBJECTLIBRARYITEM() override = default;

  // A new element on a new node (the caller owns both; the element does not
  // delete its node) drawing the item's mesh without owning it, with the
  // item's program and, on the node, its material. Null when no element
  // or node can be made.
  GRPELEMENT* Instantiate();

  GRPMESH* GetMesh() const { return mesh; }
  GRPMATERIAL* GetMaterial() const { return material; }
  GRPSHADERPROGRAM* GetProgram() const { return program; }
  void SetMesh(GRPMESH* value) { mesh = value; }
  void SetMaterial(GRPMATERIAL* value) { material = value; }
  void SetProgram(GRPSHADERPROGRAM* value) { program = value; }

 private:
  GRPMATERIAL* material = nullptr;
  GRPMESH* mesh = nullptr;
  GRPSHADERPROGRAM* program = nullptr;
};

// ============================================================ GRPOBJECTLIBRARY

class GRPOBJECTLIBRARY : public GRPSUBJECT {
 public:
  // The library, made with a new loader by the first call.
  static GRPOBJECTLIBRARY* GetInstance();
  // Deletes the library when there is one; the next GetInstance makes a new,
  // empty one.
  static void DestroyInstance();
  // The library when one exists, else null (never makes one).
  static GRPOBJECTLIBRARY* FindInstance();

  GRPOBJECTLIBRARY(const GRPOBJECTLIBRARY&) = delete;
  GRPOBJECTLIBRARY& operator=(const GRPOBJECTLIBRARY&) = delete;
  // Announces its destruction, deletes its items and its loader and leaves
  // the meshes to their owners.
  ~GRPOBJECTLIBRARY() override;

  int GetSubjectType() override { return GRPKIND::OBJECTLIBRARY; }

  GRPLOADER* GetLoader() const { return loader; }

  // Stores the mesh under the name; a mesh stored there before is forgotten,
  // not deleted. True.
  bool AddMesh(const std::string& name, GRPMESH* mesh);
  GRPMESH* FindMesh(const std::string& name);
  // Stores an item with the element's mesh, program and (when it has a
  // node) its node's material; an item stored there before is deleted. True,
  // or false for a null element or when memory runs out.
  bool AddItem(const std::string& name, GRPELEMENT* element);
  GRPOBJECTLIBRARYITEM* FindItem(const std::string& name);
  // GRPOBJECTLIBRARYITEM::Instantiate of the item stored under the name;
  // null when there is none.
  GRPELEMENT* Instantiate(const std::string& name);

 private:
  GRPOBJECTLIBRARY();

  GRPLOADER* loader = nullptr;
  std::map<std::string, GRPMESH*> meshes;
  std::map<std::string, GRPOBJECTLIBRARYITEM*> items;
  std::recursive_mutex lock;

  static ZLAZY<GRPOBJECTLIBRARY> instance;
};
