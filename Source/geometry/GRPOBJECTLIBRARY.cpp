// The object library and its items.
#include "GRPOBJECTLIBRARY.h"

#include <new>

#include "BUILDERFACTORY.h"
#include "GRPELEMENT.h"
#include "GRPLOADER.h"
#include "GRPNODE.h"

// Keeps named meshes and named items behind one shared library object. AddItem records the mesh,
// program and material of an existing element, and Instantiate later builds a new element from
// that record. One recursive mutex guards both maps. The library deletes its items, while meshes
// are only dropped from the map.
ZLAZY<GRPOBJECTLIBRARY> GRPOBJECTLIBRARY::instance;

// ================================================================ items

GRPELEMENT* GRPOBJECTLIBRARYITEM::Instantiate() {
  GRPELEMENT* element = BUILDERFACTORY::NewElement();
  if (!element) return nullptr;
  GRPNODE* node = new (std::nothrow) GRPNODE;
  if (!node) {
    delete element;
    return nullptr;
  }
  element->SetNode(node);
  element->SetSharedMesh(mesh);
  element->SetProgram(program);
  // The material sits on the node, so the node has to be attached first.
  if (element->GetNode()) element->GetNode()->SetMaterial(material);
  return element;
}

// ================================================================ lifecycle

GRPOBJECTLIBRARY* GRPOBJECTLIBRARY::GetInstance() {
  return instance.Get([] { return new (std::nothrow) GRPOBJECTLIBRARY; });
}

void GRPOBJECTLIBRARY::DestroyInstance() { delete instance.Take(); }

// Passes no factory, so unlike GetInstance it does not ask for a library to be made.
GRPOBJECTLIBRARY* GRPOBJECTLIBRARY::FindInstance() { return instance.Peek(); }

GRPOBJECTLIBRARY::GRPOBJECTLIBRARY() { loader = new (std::nothrow) GRPLOADER; }

GRPOBJECTLIBRARY::~GRPOBJECTLIBRARY() {
  // Announced while the library is whole; the base destructor then has
  // nobody left to tell.
  GRPSUBJECT::Notify(GRPMESSAGE::DESTROYED);
  // Locked only after the notice, so observers are not called under this guard.
  std::lock_guard<std::recursive_mutex> guard(lock);
  meshes.clear();
  for (auto& [name, item] : items) delete item;
  items.clear();
  delete loader;
  loader = nullptr;
}

// ================================================================ meshes and items

bool GRPOBJECTLIBRARY::AddMesh(const std::string& name, GRPMESH* mesh) {
  std::lock_guard<std::recursive_mutex> guard(lock);
  meshes[name] = mesh;
  return true;
}

GRPMESH* GRPOBJECTLIBRARY::FindMesh(const std::string& name) {
  std::lock_guard<std::recursive_mutex> guard(lock);
  // A lookup with [] would insert a null entry for an unknown name.
  auto found = meshes.find(name);
  return found != meshes.end() ? found->second : nullptr;
}

bool GRPOBJECTLIBRARY::AddItem(const std::string& name, GRPELEMENT* element) {
  if (!element) return false;
  GRPOBJECTLIBRARYITEM* item = new (std::nothrow) GRPOBJECTLIBRARYITEM;
  if (!item) return false;
  item->SetName(name.c_str());
  item->SetMesh(element->GetMesh());
  item->SetProgram(element->GetProgram());
  item->SetMaterial(element->GetNode() ? element->GetNode()->GetMaterial() : nullptr);

  std::lock_guard<std::recursive_mutex> guard(lock);
  GRPOBJECTLIBRARYITEM*& slot = items[name];
  // A new name starts with a null slot, and deleting that does nothing. Reusing a name deletes the
  // old item, so pointers FindItem gave out for it become invalid.
  if (slot != item) delete slot;
  slot = item;
  return true;
}

GRPOBJECTLIBRARYITEM* GRPOBJECTLIBRARY::FindItem(const std::string& name) {
  std::lock_guard<std::recursive_mutex> guard(lock);
  auto found = items.find(name);
  return found != items.end() ? found->second : nullptr;
}

GRPELEMENT* GRPOBJECTLIBRARY::Instantiate(const std::string& name) {
  // Held until the element is built, so AddItem on another thread cannot delete the item
  // meanwhile; FindItem locks again, which needs the recursive mutex.
  std::lock_guard<std::recursive_mutex> guard(lock);
  GRPOBJECTLIBRARYITEM* item = FindItem(name);
  return item ? item->Instantiate() : nullptr;
}
