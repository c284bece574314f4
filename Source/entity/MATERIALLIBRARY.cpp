// QUORL::MATERIAL::LIBRARY: materials by name, textures by description and
// the images it owns, until Destroy.
#include <memory>

#include "FACTORY.h"
#include "GRPFILE.h"
#include "IMAGE.h"
#include "MATERIAL.h"
#include "SHADER.h"
#include "TEXTURE.h"
#include "ZMUTEX.h"

namespace QUORL {

namespace {

MATERIAL::LIBRARY* instance = nullptr;

// Guards the maps, only while they are read or changed: no picture is
// decoded under it, as the main thread takes it every frame (the intro's
// steps) while the load thread decodes the game's pictures. Two threads
// that make the same texture or material at once both decode it; the first
// to enter it wins and the other's is dropped. Re-entrant (a ZMUTEX may be
// locked again by its holder). Made once for the process (thread-safe static
// initialisation).
ZMUTEX* LibraryMutex() {
  static ZMUTEX* mutex = FACTORY::Instance() ? FACTORY::Instance()->CreateMutex() : nullptr;
  return mutex;
}

template <class T>
T* FindIn(const std::map<std::string, T*>& map, const std::string& key) {
  const auto entry = map.find(key);
  return entry == map.end() ? nullptr : entry->second;
}

// Enters value under key; a different object it displaces stays owned.
template <class T>
void Enter(std::map<std::string, T*>& map, std::vector<T*>& retired, const std::string& key, T* value) {
  T*& slot = map[key];
  if (slot && slot != value) retired.push_back(slot);
  slot = value;
}

// Looked for where LoadFile reads it, under the texture root. The pictures
// Get is mostly asked for live there too, so a file counts as a material
// file only when its text opens a JSON object (or a comment before one).
bool IsMaterialFile(const std::string& path) {
  FACTORY* factory = FACTORY::Instance();
  std::unique_ptr<GRPFILE> file(factory ? factory->CreateFile() : nullptr);
  if (!file || !file->Exist(path) || file->Open(path, GRPFILE::MODE_READ) != 0) return false;
  char head[256];
  const uint32_t count = file->Read(head, sizeof(head));
  file->Close();
  for (uint32_t i = 0; i < count; i++) {
    const unsigned char c = static_cast<unsigned char>(head[i]);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == 0xEF && i + 2 < count && static_cast<unsigned char>(head[i + 1]) == 0xBB) {  // UTF-8 mark
      i += 2;
      continue;
    }
    return c == '{' || c == '/';
  }
  return false;
}

}  // namespace

ZMUTEX* MATERIAL::LIBRARY::Lock() { return LibraryMutex(); }

MATERIAL::LIBRARY* MATERIAL::LIBRARY::Instance() {
  ZMUTEXLOCK lock(LibraryMutex());
  if (!instance) {
    instance = new LIBRARY;
    instance->SetRoot("resources/graphics");
  }
  return instance;
}

void MATERIAL::LIBRARY::Destroy() {
  LIBRARY* library;
  {
    ZMUTEXLOCK lock(LibraryMutex());
    library = instance;
    instance = nullptr;
  }
  delete library;
}

MATERIAL::LIBRARY::~LIBRARY() {
  for (auto& entry : materials) delete entry.second;
  for (MATERIAL* material : retiredMaterials) delete material;
  for (auto& entry : textures) delete entry.second;
  for (TEXTURE* texture : retiredTextures) delete texture;
  for (auto& entry : images) delete entry.second;
  for (IMAGE* image : retiredImages) delete image;
}

void MATERIAL::LIBRARY::SetRoot(const std::string& folder) {
  ZMUTEXLOCK lock(LibraryMutex());
  TEXTURE::SetRoot(folder + '/');
  SHADER::SetGraphicsRoot(folder + '/');
}

MATERIAL* MATERIAL::LIBRARY::Find(const std::string& name) {
  ZMUTEXLOCK lock(LibraryMutex());
  return FindIn(materials, name);
}

MATERIAL* MATERIAL::LIBRARY::Create(const std::string& name) {
  ZMUTEXLOCK lock(LibraryMutex());
  if (MATERIAL* found = FindIn(materials, name)) return found;
  MATERIAL* material = new MATERIAL;
  material->SetName(name);
  materials[name] = material;
  return material;
}

MATERIAL* MATERIAL::LIBRARY::Get(const std::string& name) {
  if (IsMaterialFile(TEXTURE::GetRoot() + name)) return LoadFile(name);

  // Only a material made here gets the name as its texture: one found again
  // keeps its slots, so repeated calls do not fill slot after slot.
  if (MATERIAL* found = Find(name)) return found;
  TEXTURE* texture = GetTexture(name);
  ZMUTEXLOCK lock(LibraryMutex());
  if (MATERIAL* found = FindIn(materials, name)) return found;
  MATERIAL* material = Create(name);
  texture->SetName(name);
  material->AddTexture(texture);
  return material;
}

void MATERIAL::LIBRARY::Register(MATERIAL* material) {
  if (!material) return;
  ZMUTEXLOCK lock(LibraryMutex());
  Enter(materials, retiredMaterials, material->GetName(), material);
}

MATERIAL* MATERIAL::LIBRARY::CreateFromTextures(const std::string& name,
                                                const std::vector<std::pair<int32_t, std::string>>& slots) {
  std::vector<std::pair<int32_t, TEXTURE*>> made;
  for (const auto& [slot, description] : slots) made.emplace_back(slot, GetTexture(description));
  ZMUTEXLOCK lock(LibraryMutex());
  MATERIAL* material = Create(name);
  for (const auto& [slot, texture] : made) material->SetTexture(slot, texture);
  Register(material);
  return material;
}

MATERIAL* MATERIAL::LIBRARY::CreateFromFiles(const std::string& name, const std::vector<std::string>& descriptions) {
  std::vector<TEXTURE*> made;
  for (const std::string& description : descriptions) {
    TEXTURE* texture = new TEXTURE;
    texture->Create(description, 0);
    made.push_back(texture);
  }
  ZMUTEXLOCK lock(LibraryMutex());
  MATERIAL* material = Create(name);
  for (TEXTURE* texture : made) {
    RegisterTexture(texture);
    material->AddTexture(texture);
  }
  return material;
}

MATERIAL* MATERIAL::LIBRARY::CreateCubeMapMaterial(const std::string& name, const std::vector<std::string>& faces) {
  TEXTURE* texture = new TEXTURE;
  texture->SetName(name);
  texture->CreateFromFiles(faces, 1);
  ZMUTEXLOCK lock(LibraryMutex());
  MATERIAL* material = Create(name);
  RegisterTexture(texture);
  material->AddTexture(texture);
  return material;
}

TEXTURE* MATERIAL::LIBRARY::GetTexture(const std::string& description) {
  if (TEXTURE* found = FindTexture(description)) return found;
  TEXTURE* texture = new TEXTURE;
  texture->Create(description, 0);  // entered even when it fails: never tried again
  return EnterFirst(description, texture);
}

TEXTURE* MATERIAL::LIBRARY::EnterFirst(const std::string& description, TEXTURE* texture) {
  ZMUTEXLOCK lock(LibraryMutex());
  TEXTURE*& slot = textures[description];
  if (!slot) {
    slot = texture;
  } else if (slot != texture) {
    // Made meanwhile by another thread; this one was never handed out.
    delete texture;
  }
  return slot;
}

TEXTURE* MATERIAL::LIBRARY::FindTexture(const std::string& name) {
  ZMUTEXLOCK lock(LibraryMutex());
  return FindIn(textures, name);
}

TEXTURE* MATERIAL::LIBRARY::GetOrAddTexture(const std::string& name) {
  ZMUTEXLOCK lock(LibraryMutex());
  if (TEXTURE* found = FindIn(textures, name)) return found;
  TEXTURE* texture = new TEXTURE;
  texture->SetName(name);
  textures[name] = texture;
  return texture;
}

TEXTURE* MATERIAL::LIBRARY::GetTextureFromBase64(const std::string& name, const std::vector<std::string>& chunks) {
  if (TEXTURE* found = FindTexture(name)) return found;
  TEXTURE* texture = new TEXTURE;
  texture->CreateFromB64(name, chunks, 0);
  return EnterFirst(name, texture);
}

void MATERIAL::LIBRARY::RegisterTexture(TEXTURE* texture) {
  if (!texture) return;
  ZMUTEXLOCK lock(LibraryMutex());
  Enter(textures, retiredTextures, texture->GetName(), texture);
}

IMAGE* MATERIAL::LIBRARY::GetImage(const std::string& name) {
  IMAGECACHE* cache = IMAGECACHE::GetInstance();
  if (IMAGE* found = cache->Find(name)) return found;
  IMAGE* image = IMAGE::Create(TEXTURE::GetRoot() + name);
  if (!image) return nullptr;
  image->SetName(name);
  // Decoded meanwhile by another thread: its image stays.
  IMAGE* shared = cache->Share(image);
  if (shared != image) delete image;
  return shared;
}

IMAGE* MATERIAL::LIBRARY::FindImage(const std::string& name) {
  ZMUTEXLOCK lock(LibraryMutex());
  return FindIn(images, name);
}

void MATERIAL::LIBRARY::RegisterImage(IMAGE* image) {
  if (!image) return;
  ZMUTEXLOCK lock(LibraryMutex());
  Enter(images, retiredImages, image->GetPath(), image);
}

void MATERIAL::LIBRARY::AdoptImage(IMAGE* image) {
  if (!image) return;
  ZMUTEXLOCK lock(LibraryMutex());
  for (IMAGE* held : retiredImages)
    if (held == image) return;
  retiredImages.push_back(image);
}

size_t MATERIAL::LIBRARY::GetMaterialCount() {
  ZMUTEXLOCK lock(LibraryMutex());
  return materials.size();
}

size_t MATERIAL::LIBRARY::GetTextureCount() {
  ZMUTEXLOCK lock(LibraryMutex());
  return textures.size();
}

}  // namespace QUORL
