// QUORL::MODEL: name resolution, extension dispatch and the prototype cache.
// The FBX loaders are in MODELFBXLOAD.cpp.
#include "MODEL.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "ENTITY.h"
#include "GRPSTRING.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "MODELBUDGET.h"
#include "OBJECT.h"
#include "TEXTURE.h"

namespace QUORL {

std::string MODEL::LowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = path.substr(dot);
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

std::map<std::string, OBJECT*>& MODEL::Cache() {
  static std::map<std::string, OBJECT*> cache;
  return cache;
}

std::string MODEL::ResolvePath(const std::string& name) {
  MATERIAL::LIBRARY::Instance();  // sets the texture root
  const bool absolute = (!name.empty() && name[0] == '/') || (name.size() > 1 && name[1] == ':');
  return absolute ? name : TEXTURE::GetRoot() + name;
}

namespace {

// The model files this thread is loading, outermost first: a ".quorl"
// description loads the model it names inside its own load.
thread_local std::vector<std::string> loadingChain;

std::string ChainText(const std::vector<std::string>& chain, const std::string& next) {
  std::string text;
  for (const std::string& path : chain) text += path + " -> ";
  return text + next;
}

// Marks a file as being loaded for as long as the entry lives.
class LOADINGFILE {
 public:
  explicit LOADINGFILE(const std::string& path) { loadingChain.push_back(path); }
  ~LOADINGFILE() { loadingChain.pop_back(); }
  LOADINGFILE(const LOADINGFILE&) = delete;
  LOADINGFILE& operator=(const LOADINGFILE&) = delete;
};

}  // namespace

bool MODEL::MayLoad(const std::string& path) {
  const char* source = "QUORL::MODEL::Load";
  if (std::find(loadingChain.begin(), loadingChain.end(), path) != loadingChain.end()) {
    DEBUG::Print(4, source, "Model %s refused: it is already being loaded (%s)", path.c_str(),
                 ChainText(loadingChain, path).c_str());
    return false;
  }
  if (loadingChain.size() >= MaxNesting) {
    DEBUG::Print(4, source, "Model %s refused: models nest deeper than %zu files (%s)", path.c_str(), MaxNesting,
                 ChainText(loadingChain, path).c_str());
    return false;
  }
  return true;
}

OBJECT* MODEL::Load(const char* name, int32_t clip, int32_t) {
  const std::string path = ResolvePath(name ? name : "");
  if (!MayLoad(path)) return nullptr;
  const LOADINGFILE loading(path);
  const MODELBUDGET::SCOPE budget(path);
  const std::string extension = LowerExtension(path);
  OBJECT* prototype = nullptr;
  if (extension == ".fbx") {
    prototype = LoadFBX(path.c_str(), clip, 3);
  } else if (extension == ".gltf") {
    prototype = LoadGLTF(path.c_str(), 0);
  } else if (extension == ".glb") {
    prototype = LoadGLB(path.c_str(), 0);
  } else if (extension == ".quorl") {
    prototype = LoadFromJSON(path.c_str());
  } else {
    DEBUG::Print(1, "QUORL::MODEL::Load", "Unknown format %s", path.c_str());
  }
  if (MODELBUDGET::Refused()) {
    // Whatever the readers made before the refusal goes; nothing is cached.
    delete prototype;
    return nullptr;
  }
  if (!prototype) return nullptr;
  prototype->sourcePath = path;
  AddToCache(prototype, path);
  return prototype->clone();
}

OBJECT* MODEL::Load(const char16_t* name, int32_t clip, int32_t unused) {
  const std::string narrow = name ? GRPSTRING(name).ConvertToStdString() : std::string();
  return Load(narrow.c_str(), clip, unused);
}

OBJECT* MODEL::Get(const std::string& name) {
  if (OBJECT* prototype = FindInCache(ResolvePath(name))) return prototype->clone();
  return Load(name.c_str(), 0, 0);
}

OBJECT* MODEL::Get(const std::string& name, float x, float y, float z) {
  OBJECT* clone = Get(name);
  if (clone) clone->GetRootNode()->SetPosition(x, y, z);
  return clone;
}

ENTITY* MODEL::GetEntity(const std::string& name) {
  const std::string path = ResolvePath(name);
  OBJECT* prototype = FindInCache(path);
  if (!prototype) {
    // Loading caches the prototype; the object clone it hands out is not wanted.
    delete Load(name.c_str(), 0, 0);
    prototype = FindInCache(path);
  }
  if (!prototype || prototype->GetEntities().empty()) return nullptr;
  return ENTITY::Clone(prototype->GetEntities()[0]);
}

bool MODEL::AddToCache(OBJECT* prototype) { return prototype ? AddToCache(prototype, prototype->sourcePath) : true; }

std::vector<OBJECT*>& MODEL::Replaced() {
  static std::vector<OBJECT*> replaced;
  return replaced;
}

bool MODEL::AddToCache(OBJECT* prototype, const std::string& key) {
  if (!prototype) return true;
  OBJECT*& entry = Cache()[key];
  // Clones of the replaced prototype still draw with its meshes: it stays
  // alive until the cache is cleared.
  if (entry && entry != prototype) Replaced().push_back(entry);
  entry = prototype;
  return true;
}

OBJECT* MODEL::FindInCache(const std::string& key) {
  const auto found = Cache().find(key);
  return found != Cache().end() ? found->second : nullptr;
}

bool MODEL::ClearCache() {
  std::vector<OBJECT*> prototypes;
  // One prototype stored under two keys (or replaced, then stored again) is
  // deleted once; with it go the parts its reader made (OBJECT::Adopt).
  auto add = [&prototypes](OBJECT* prototype) {
    if (std::find(prototypes.begin(), prototypes.end(), prototype) == prototypes.end()) prototypes.push_back(prototype);
  };
  for (const auto& [key, prototype] : Cache()) add(prototype);
  for (OBJECT* prototype : Replaced()) add(prototype);
  Cache().clear();
  Replaced().clear();
  for (OBJECT* prototype : prototypes) delete prototype;
  return true;
}

}  // namespace QUORL
