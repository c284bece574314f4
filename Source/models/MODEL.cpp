// QUORL::MODEL: name resolution, extension dispatch and the prototype cache.
#include "MODEL.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "LOG.h"
#include "MATERIAL.h"
#include "OBJECT.h"
#include "TEXTURE.h"

namespace QUORL {

namespace {

// The extension of the last path component, from its last '.', in lower
// case; empty when that component has none.
std::string LowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = path.substr(dot);
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

bool IsKnownFormat(const std::string& extension) {
  return extension == ".fbx" || extension == ".quorl" || extension == ".gltf" || extension == ".glb";
}

}  // namespace

std::map<std::string, OBJECT*>& MODEL::Cache() {
  static std::map<std::string, OBJECT*> cache;
  return cache;
}

std::string MODEL::ResolvePath(const std::string& name) {
  MATERIAL::LIBRARY::Instance();  // sets the texture root
  const bool absolute = (!name.empty() && name[0] == '/') || (name.size() > 1 && name[1] == ':');
  return absolute ? name : TEXTURE::GetRoot() + name;
}

OBJECT* MODEL::Load(const char* name, int32_t clip, int32_t) {
  (void)clip;
  const std::string path = ResolvePath(name ? name : "");
  const std::string extension = LowerExtension(path);
  if (!IsKnownFormat(extension)) {
    DEBUG::Print(1, "QUORL::MODEL::Load", "Unknown format %s", path.c_str());
    return nullptr;
  }
  // The readers of these formats come with the model loaders; until then a
  // file of them loads nothing and the cache stays as it was.
  DEBUG::Print(4, "QUORL::MODEL::Load", "No reader for %s", path.c_str());
  return nullptr;
}

OBJECT* MODEL::Get(const std::string& name) {
  if (OBJECT* prototype = FindInCache(ResolvePath(name))) return prototype->clone();
  return Load(name.c_str(), 0, 0);
}

bool MODEL::AddToCache(OBJECT* prototype) { return prototype ? AddToCache(prototype, prototype->sourcePath) : true; }

bool MODEL::AddToCache(OBJECT* prototype, const std::string& key) {
  if (prototype) Cache()[key] = prototype;
  return true;
}

OBJECT* MODEL::FindInCache(const std::string& key) {
  const auto found = Cache().find(key);
  return found != Cache().end() ? found->second : nullptr;
}

bool MODEL::ClearCache() {
  std::vector<OBJECT*> prototypes;
  // One prototype stored under two keys is deleted once.
  for (const auto& [key, prototype] : Cache())
    if (std::find(prototypes.begin(), prototypes.end(), prototype) == prototypes.end()) prototypes.push_back(prototype);
  Cache().clear();
  for (OBJECT* prototype : prototypes) delete prototype;
  return true;
}

}  // namespace QUORL
