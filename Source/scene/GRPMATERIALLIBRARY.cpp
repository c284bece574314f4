// GRPMATERIALLIBRARY: the registry of the retained layer's materials and
// textures.
//
//   1. instance and destruction
//   2. textures (LoadTexture and the sprite descriptions)
//   3. materials
//   4. images
#include <cstdlib>
#include <cstring>
#include <set>

#include "GRPIMAGE.h"
#include "GRPMATERIAL.h"
#include "GRPTEXTURE.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"

namespace {
GRPMATERIALLIBRARY* instance = nullptr;
// Guards only the instance pointer; the contents of the library have their own recursive lock.
std::mutex instanceLock;

constexpr char SpritePrefix[] = "sprite(";

// What a "sprite(file,cols,rows[,colOff,rowOff,e,f])" name describes.
struct SPRITEDESCRIPTION {
  std::string file;
  // The zeros matter: LoadTexture builds sprite frames only when columns and rows are both
  // nonzero, so a plain picture name gets none.
  int32_t values[6] = {0, 0, 0, 0, 0, 0};  // columns, rows, offsets, e, f
};

// A field that is not a number counts 0 (as a missing one does).
int32_t ReadField(const std::string& field) { return static_cast<int32_t>(std::strtol(field.c_str(), nullptr, 10)); }

// False when the parentheses are missing or out of order.
bool ParseSprite(const std::string& name, SPRITEDESCRIPTION& out) {
  const size_t open = name.find('(');
  const size_t close = name.find(')');
  if (open == std::string::npos || close == std::string::npos || open >= close) return false;
  const std::string inside = name.substr(open + 1, close - open - 1);
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t comma = inside.find(',', start);
    fields.push_back(inside.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    // The last field has no comma after it, so it is stored before the loop ends. That also means
    // there is at least one field, and fields[0] below exists even for empty parentheses.
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  out.file = fields[0];
  for (size_t i = 1; i < fields.size() && i <= 6; i++) out.values[i - 1] = ReadField(fields[i]);
  return true;
}
}  // namespace

// ================================================================ 1. instance and destruction

GRPMATERIALLIBRARY* GRPMATERIALLIBRARY::GetInstance() {
  // Held over both the test and the creation, so two threads asking at once get the same library.
  std::lock_guard<std::mutex> hold(instanceLock);
  if (!instance) instance = new GRPMATERIALLIBRARY();
  return instance;
}

// Unlike GetInstance this never creates the library, so callers must expect null before the first
// use and after DestroyInstance.
GRPMATERIALLIBRARY* GRPMATERIALLIBRARY::FindInstance() {
  std::lock_guard<std::mutex> hold(instanceLock);
  return instance;
}

void GRPMATERIALLIBRARY::DestroyInstance() {
  GRPMATERIALLIBRARY* dying = nullptr;
  {
    std::lock_guard<std::mutex> hold(instanceLock);
    dying = instance;
    instance = nullptr;
  }
  // Deleted after instanceLock is released: the mutex is not recursive, so a destructor that asked
  // for the instance while it was held would block on itself.
  delete dying;
}

// The library owns its materials and textures and deletes them here. For images it only drops the
// pointers.
GRPMATERIALLIBRARY::~GRPMATERIALLIBRARY() {
  std::lock_guard<std::recursive_mutex> hold(lock);
  for (auto& [name, material] : materials) delete material;
  materials.clear();
  DeleteTextures();
  images.clear();
}

// Takes no lock itself, so the caller must hold it. The set reduces repeated pointers to one,
// which keeps a texture from being deleted twice.
void GRPMATERIALLIBRARY::DeleteTextures() {
  // One texture may sit under two keys or also in the retired list.
  std::set<GRPTEXTURE*> owned;
  for (auto& [name, texture] : textures) owned.insert(texture);
  owned.insert(retired.begin(), retired.end());
  for (GRPTEXTURE* texture : owned) delete texture;
  textures.clear();
  retired.clear();
}

void GRPMATERIALLIBRARY::Clear() {
  std::lock_guard<std::recursive_mutex> hold(lock);
  // Textures may go before the materials that point to them, because the material's destructor
  // clears its layer map without touching the textures. Pointers that callers kept to either are
  // dangling after this.
  DeleteTextures();
  for (auto& [name, material] : materials) delete material;
  materials.clear();
  images.clear();
}

// ================================================================ 2. textures

void GRPMATERIALLIBRARY::RegisterTexture(const std::string& name, GRPTEXTURE* texture) {
  std::lock_guard<std::recursive_mutex> hold(lock);
  auto found = textures.find(name);
  if (found != textures.end()) {
    if (found->second && found->second != texture) retired.push_back(found->second);
    found->second = texture;
  } else {
    textures.emplace(name, texture);
  }
}

// Gives the picture file behind a texture name: "sprite(a.png,4,2)" yields a.png, while a plain or
// malformed name comes back unchanged.
std::string GRPMATERIALLIBRARY::FileOfTexture(const std::string& name) {
  SPRITEDESCRIPTION sprite;
  if (name.compare(0, std::strlen(SpritePrefix), SpritePrefix) == 0 && ParseSprite(name, sprite)) return sprite.file;
  return name;
}

// Returns the texture registered under the name, or makes it from the file. The whole name is the
// key, so one picture cut in two ways, such as "sprite(a.png,4,2)" and "sprite(a.png,2,2)",
// becomes two textures. Null comes back only for a null name or a malformed sprite name.
GRPTEXTURE* GRPMATERIALLIBRARY::LoadTexture(const char* nameText, const char* fileText) {
  if (!nameText) return nullptr;
  const std::string name = nameText;
  const std::string& folder = RESOURCEFOLDERS::Instance()->GetFolder("graphics");
  std::string path = folder + (fileText ? fileText : "");

  // A known name wins whatever file is passed with it.
  if (GRPTEXTURE* known = FindTexture(nameText)) return known;

  SPRITEDESCRIPTION sprite;
  if (name.compare(0, std::strlen(SpritePrefix), SpritePrefix) == 0) {
    if (!ParseSprite(name, sprite)) {
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GRPMATERIALLIBRARY::LoadTexture",
                          "Invalid texture string format %s", name.c_str());
      return nullptr;
    }
    // For a sprite the file inside the parentheses replaces the one passed in.
    path = folder + sprite.file;
  }

  // Decoding happens outside the lock, so threads load different pictures
  // side by side.
  GRPIMAGE* image = GRPIMAGEFACTORY::GetInstance()->CreateImage(path);
  if (!image) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GRPMATERIALLIBRARY::LoadTexture",
                        "GRPMATERIALLIBRARY::Create : Unable to open file %s", path.c_str());
    // A picture that cannot be read is replaced by a blank one, so the caller still gets a
    // texture. It is registered like any other, and later loads of the name return it without
    // trying the file again.
    image = new GRPIMAGE();
    image->CreateBlank(32, 32, 32);
  }
  GRPTEXTURE* texture = new GRPTEXTURE();
  if (image->IsCubeMap()) {
    texture->CreateCubeMapFromImage(image, 0);
  } else {
    texture->CreateFromImage(image, 0);
  }
  texture->SetCubeMap(image->IsCubeMap());
  texture->SetName(nameText);
  texture->SetNameText(name);
  delete image;
  const int32_t columns = sprite.values[0];
  const int32_t rows = sprite.values[1];
  if (columns != 0 && rows != 0) {
    texture->BuildSpriteFrames(columns, rows, sprite.values[2], sprite.values[3], sprite.values[4], sprite.values[5]);
  }

  std::lock_guard<std::recursive_mutex> hold(lock);
  // Another thread may have loaded the same name meanwhile: every caller
  // gets the one registered.
  auto found = textures.find(name);
  // An entry holding null does not count as loaded; RegisterTexture then fills it in.
  if (found != textures.end() && found->second) {
    delete texture;
    return found->second;
  }
  // Takes the same lock a second time, which works because it is recursive. Holding it since the
  // lookup keeps another thread from registering the name in between.
  RegisterTexture(name, texture);
  return texture;
}

// Makes an empty texture for the caller to fill. Unlike LoadTexture it does not return an existing
// one: a texture already under the name is retired and the new one takes its place.
GRPTEXTURE* GRPMATERIALLIBRARY::CreateTexture(const char* name) {
  const char* key = name ? name : "";
  GRPTEXTURE* texture = new GRPTEXTURE();
  texture->SetName(key);
  texture->SetNameText(key);
  RegisterTexture(key, texture);
  QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "GRPMATERIALLIBRARY::CreateTexture", "Creating texture %s %s", key,
                      key);
  return texture;
}

// From here on the library owns the texture and deletes it, so the caller must not.
bool GRPMATERIALLIBRARY::AddTexture(GRPTEXTURE* texture) {
  if (!texture) return false;
  RegisterTexture(texture->GetName(), texture);
  return true;
}

GRPTEXTURE* GRPMATERIALLIBRARY::FindTexture(const char* name) {
  if (!name) return nullptr;
  std::lock_guard<std::recursive_mutex> hold(lock);
  auto found = textures.find(name);
  return found == textures.end() ? nullptr : found->second;
}

// Walks all textures and compares their source, since the map is keyed by name; several names can
// share a file, and the first match is returned.
GRPTEXTURE* GRPMATERIALLIBRARY::FindTextureByFile(const char* file) {
  if (!file) return nullptr;
  std::lock_guard<std::recursive_mutex> hold(lock);
  for (auto& [name, texture] : textures) {
    if (texture && texture->GetSource() == file) return texture;
  }
  return nullptr;
}

int GRPMATERIALLIBRARY::CreateCubeMapTexture(const char* file0, const char* file1, const char* file2, const char* file3,
                                             const char* file4, const char* file5, const char* name) {
  const std::string& folder = RESOURCEFOLDERS::Instance()->GetFolder("graphics");
  std::vector<std::string> paths;
  // A null file name adds the folder alone, so the list has six entries in argument order.
  for (const char* file : {file0, file1, file2, file3, file4, file5}) paths.push_back(folder + (file ? file : ""));
  GRPTEXTURE* texture = new GRPTEXTURE();
  texture->CreateCubeMapFromFiles(paths);
  texture->SetName(name ? name : "");
  texture->SetNameText(name ? name : "");
  RegisterTexture(name ? name : "", texture);
  return 1;
}

// ================================================================ 3. materials

GRPMATERIAL* GRPMATERIALLIBRARY::CreateMaterial(const char* name) {
  GRPMATERIAL* material = new GRPMATERIAL(name);
  AddMaterial(material);
  return material;
}

// The result only says that the pointer was not null. If the name is taken, the map keeps its
// first material and does not take over the new one.
bool GRPMATERIALLIBRARY::AddMaterial(GRPMATERIAL* material) {
  if (!material) return false;
  std::lock_guard<std::recursive_mutex> hold(lock);
  materials.emplace(material->GetName(), material);  // keeps the first of a name
  return true;
}

GRPMATERIAL* GRPMATERIALLIBRARY::FindMaterial(const char* name) {
  if (!name) return nullptr;
  std::lock_guard<std::recursive_mutex> hold(lock);
  auto found = materials.find(name);
  return found == materials.end() ? nullptr : found->second;
}

GRPMATERIAL* GRPMATERIALLIBRARY::Select(const char* name) {
  GRPMATERIAL* material = FindMaterial(name);
  if (!material) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GRPMATERIALLIBRARY::Select", "Material Not found : %s",
                        name ? name : "");
  }
  return material;
}

// Forgets the name without deleting the material, so pointers to it stay valid but the library
// will no longer free it.
bool GRPMATERIALLIBRARY::RemoveMaterial(const char* name) {
  if (!name) return false;
  std::lock_guard<std::recursive_mutex> hold(lock);
  return materials.erase(name) != 0;
}

// Returns 0 when no texture could be had, 1 when the material was made by way of LoadTexture, and
// 2 when the material already existed or a texture whose name text equals the file was reused.
int GRPMATERIALLIBRARY::CreateMaterialFromFile(const char* file, const char* materialName) {
  {
    std::lock_guard<std::recursive_mutex> hold(lock);
    if (FindMaterial(materialName)) return 2;
    for (auto& [key, texture] : textures) {
      if (texture && file && texture->GetNameText() == file) {
        GRPMATERIAL* material = new GRPMATERIAL(materialName);
        material->AddTexture(texture);
        AddMaterial(material);
        return 2;
      }
    }
  }
  // The lock is released before this call so that decoding does not hold up other threads. The
  // texture is registered under the material's name, not the file's.
  GRPTEXTURE* texture = LoadTexture(materialName, file);
  if (!texture) return 0;
  std::lock_guard<std::recursive_mutex> hold(lock);
  // Another thread may have made the material while the picture loaded.
  if (FindMaterial(materialName)) return 2;
  GRPMATERIAL* material = new GRPMATERIAL(materialName);
  material->AddTexture(texture);
  AddMaterial(material);
  return 1;
}

GRPMATERIAL* GRPMATERIALLIBRARY::CreateMaterialWithTexture(const char* file, const char* name) {
  GRPTEXTURE* texture = LoadTexture(name, file);
  if (!texture) return nullptr;
  GRPMATERIAL* material = new GRPMATERIAL(name);
  material->SetTexture(0, texture);
  AddMaterial(material);
  return material;
}

// Texture and material can share a name because they are kept in separate maps. The texture is not
// registered here, so its ownership does not change.
GRPMATERIAL* GRPMATERIALLIBRARY::CreateMaterialForTexture(GRPTEXTURE* texture) {
  if (!texture) return nullptr;
  GRPMATERIAL* material = new GRPMATERIAL(texture->GetName().c_str());
  material->AddTexture(texture);
  AddMaterial(material);
  return material;
}

int GRPMATERIALLIBRARY::CreateCubeMapMaterial(const std::vector<std::string>& files, const char* materialName) {
  GRPTEXTURE* texture = new GRPTEXTURE();
  texture->CreateCubeMap(files, 0);
  GRPMATERIAL* material = new GRPMATERIAL(materialName);
  material->AddTexture(texture);
  AddMaterial(material);
  // The texture is under no name, yet the library made it: it goes with
  // the library rather than nowhere.
  std::lock_guard<std::recursive_mutex> hold(lock);
  retired.push_back(texture);
  return 1;
}

// Returns the material of this name if there is one, without looking at the layer list. Otherwise
// it is filled while still private to this call and registered last, so no other thread finds it
// with layers missing.
GRPMATERIAL* GRPMATERIALLIBRARY::Load(const char* name,
                                      const std::vector<std::pair<int32_t, std::string>>& layerTextures) {
  if (GRPMATERIAL* known = FindMaterial(name)) return known;
  GRPMATERIAL* material = new GRPMATERIAL(name);
  for (const auto& [layer, textureName] : layerTextures) {
    GRPTEXTURE* texture = FindTexture(textureName.c_str());
    if (!texture) texture = LoadTexture(textureName.c_str(), textureName.c_str());
    if (!texture) {
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GRPMATERIALLIBRARY::Load", "Unable to load %s",
                          textureName.c_str());
      // One failed layer gives up the whole material. Textures loaded for earlier layers stay
      // registered and serve later loads.
      delete material;
      return nullptr;
    }
    material->SetTexture(layer, texture);
  }
  std::lock_guard<std::recursive_mutex> hold(lock);
  auto found = materials.find(material->GetName());
  if (found != materials.end()) {
    // Made meanwhile by another thread: the first one stays.
    delete material;
    return found->second;
  }
  materials.emplace(material->GetName(), material);
  return material;
}

// ================================================================ 4. images

bool GRPMATERIALLIBRARY::AddImage(GRPIMAGE* image) {
  if (!image) return false;
  std::lock_guard<std::recursive_mutex> hold(lock);
  // A second image with the same path replaces the first in the map, and the replaced one is not
  // deleted.
  images[image->GetPath()] = image;
  return true;
}

GRPIMAGE* GRPMATERIALLIBRARY::FindImage(const char* name) {
  if (!name) return nullptr;
  std::lock_guard<std::recursive_mutex> hold(lock);
  auto found = images.find(name);
  return found == images.end() ? nullptr : found->second;
}
