// QUORL::MESH::LIBRARY: meshes by name, owned until Destroy.
#include <algorithm>

#include "FACTORY.h"
#include "MESH.h"
#include "ZMUTEX.h"

namespace QUORL {

namespace {

// Keeps one process-wide table of meshes behind a single lock. Lookups go through byName, while
// owned lists each added mesh once and decides what gets deleted, so a mesh whose name a later one
// takes over is still freed. FindOrBuild calls Find and Add with the lock already held, so the
// mutex must let the same thread lock it again.
MESH::LIBRARY* instance = nullptr;

// One lock for the instance pointer and the maps; made once for the
// process (thread-safe static initialisation).
ZMUTEX* LibraryMutex() {
  static ZMUTEX* mutex = FACTORY::Instance() ? FACTORY::Instance()->CreateMutex() : nullptr;
  return mutex;
}

}  // namespace

MESH::LIBRARY* MESH::LIBRARY::Instance() {
  ZMUTEXLOCK lock(LibraryMutex());
  if (!instance) instance = new LIBRARY;
  return instance;
}

void MESH::LIBRARY::Destroy() {
  LIBRARY* library;
  {
    ZMUTEXLOCK lock(LibraryMutex());
    library = instance;
    instance = nullptr;
  }
  if (!library) return;
  library->DeleteAll();
  delete library;
}

MESH* MESH::LIBRARY::Find(const std::string& name) {
  ZMUTEXLOCK lock(LibraryMutex());
  const auto entry = byName.find(name);
  return entry == byName.end() ? nullptr : entry->second;
}

void MESH::LIBRARY::Add(MESH* mesh) {
  if (!mesh) return;
  ZMUTEXLOCK lock(LibraryMutex());
  byName[mesh->GetName()] = mesh;
  if (std::find(owned.begin(), owned.end(), mesh) == owned.end()) owned.push_back(mesh);
}

MESH* MESH::LIBRARY::Create(const std::string& name) {
  return FindOrBuild(name, [](MESH&) {});
}

MESH* MESH::LIBRARY::FindOrBuild(const std::string& name, const std::function<void(MESH&)>& build) {
  // Held from the lookup to Add, so two threads asking for one name cannot both build it.
  ZMUTEXLOCK lock(LibraryMutex());
  if (MESH* found = Find(name)) return found;
  MESH* mesh = new MESH;
  mesh->SetName(name);
  build(*mesh);
  Add(mesh);
  return mesh;
}

void MESH::LIBRARY::DeleteAll() {
  std::vector<MESH*> meshes;
  {
    ZMUTEXLOCK lock(LibraryMutex());
    // Emptied under the lock, deleted after it: no lookup can find a mesh being destroyed.
    meshes.swap(owned);
    byName.clear();
  }
  for (MESH* mesh : meshes) delete mesh;
}

int MESH::LIBRARY::GetCount() {
  ZMUTEXLOCK lock(LibraryMutex());
  // Counts names, so two meshes added under one name count once.
  return static_cast<int>(byName.size());
}

}  // namespace QUORL
