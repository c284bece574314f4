// QUORL::MATERIAL::LIBRARY: materials from JSON objects, material files,
// texture folders and layered-material files.
#include <map>
#include <memory>

#include "FACTORY.h"
#include "GRPFACTORY.h"
#include "GRPFILE.h"
#include "FILELIMITS.h"
#include "MODELBUDGET.h"
#include "JSON.h"
#include "MATERIAL.h"
#include "TEXTURE.h"
#include "ZMUTEX.h"

namespace QUORL {

namespace {

// Texture keys of a material object and their slots.
const std::map<std::string, int32_t>& TextureKeys() {
  // "albedo" and "diffuse" both lead to slot 0. If an object has both, the one visited last is set
  // last.
  static const std::map<std::string, int32_t> keys = {
      {"albedo", 0},       {"diffuse", 0},  {"normal", 1},  {"metallic", 2},         {"roughness", 3},
      {"displacement", 4}, {"emissive", 5}, {"opacity", 6}, {"ambientocclusion", 7},
  };
  return keys;
}

// The seven slots of folders and layered files, in the order they fill.
struct NAMEDSLOT {
  int32_t slot;
  const char* layer;  // key inside "layers"
  const char* file;   // fixed file name after the folder
};
// All seven are handed on by both users of this table, whether or not a picture exists for them.
// Opacity, slot 6, has a JSON key above but no entry here.
constexpr NAMEDSLOT SevenSlots[] = {
    {0, "albedo", "/albedo.png"},       {1, "normal", "/normal.png"}, {2, "metallic", "/metallic.png"},
    {3, "roughness", "/roughness.png"}, {7, "ao", "/ao.png"},         {4, "displacement", "/displacement.png"},
    {5, "emissive", "/emissive.png"},
};

struct SUFFIX {
  const char* text;
  int32_t slot;
};
// Matched anywhere in the file name, with case. The closing dot ties the word to the extension:
// "brick_ao.png" gives slot 7, while "brick_ao2.png" gives none.
constexpr SUFFIX FolderSuffixes[] = {{"_albedo.", 0},   {"_ao.", 7},     {"_height.", 4},
                                     {"_metallic.", 2}, {"_normal.", 1}, {"_roughness.", 3}};

}  // namespace

MATERIAL* MATERIAL::LIBRARY::CreateFromJSON(const std::string& text, const std::string& from) {
  const std::json::node root =
      MODELBUDGET::ParseJSON(text.data(), text.size(), from, "QUORL::MATERIAL::LIBRARY::CreateFromJSON");
  // A text refused for what it decodes to (its line names the file) makes
  // no material, not one named by the whole text.
  if (root.name == "invalid json") return nullptr;
  const auto named = root.children.find("name");
  // Without a usable name the whole text becomes the key, so the same unnamed text parsed twice
  // leads to the same material, and different texts stay apart.
  const std::string name =
      named != root.children.end() && !named->second.value.empty() ? named->second.value.str() : text;

  // The pictures are decoded before the library's lock is taken.
  std::vector<std::pair<int32_t, TEXTURE*>> slots;
  for (const auto& [key, child] : root) {
    const auto texture = TextureKeys().find(key);
    if (texture == TextureKeys().end()) continue;
    const std::string description = child.value;
    // A refused description leaves its slot untouched. An empty one skips the check and still gets
    // a texture from the library.
    if (!description.empty() && !TEXTURE::DescriptionAccepted("QUORL::MATERIAL::LIBRARY::CreateFromJSON",
                                                              from.empty() ? "material " + name : from, description))
      continue;
    slots.emplace_back(texture->second, GetTexture(description));
  }
  // Create takes the same lock again, which is allowed because the mutex is re-entrant. Holding it
  // here keeps the lookup and the changes below in one step.
  ZMUTEXLOCK lock(Lock());
  MATERIAL* material = Create(name);
  // Create may return a material that already exists. Keys present in the text then overwrite its
  // values, and absent keys leave the old ones.
  for (const auto& [key, child] : root) {
    if (key == "cutoff") {
      material->cutoff = float(child);
    } else if (key == "dissolve") {
      material->factors[4] = float(child);
    } else if (key == "blending") {
      material->blending = bool(child);
    }
  }
  for (const auto& [slot, texture] : slots) material->SetTexture(slot, texture);
  return material;
}

// Get comes here on each request for a material file, so the file is read and parsed every time,
// while textures already in the library are reused.
MATERIAL* MATERIAL::LIBRARY::LoadFile(const std::string& name) {
  // A file that cannot be read gives empty text (the reader logs it), and
  // with it the one material named "".
  const std::string path = TEXTURE::GetRoot() + name;
  const std::string text = std::json::file(path, FILE_MODEL);
  return CreateFromJSON(text, path);
}

MATERIAL* MATERIAL::LIBRARY::CreateFromFolder(const std::string& folder) {
  std::vector<std::string> files;
  FACTORY* factory = FACTORY::Instance();
  GRPFACTORY* graphics = factory ? factory->GetGraphicsFactory() : nullptr;
  // Without a factory there is no directory and the list stays empty, which leads to the fixed
  // file names below.
  std::unique_ptr<GRPDIR> directory(graphics ? graphics->CreateDirectory() : nullptr);
  if (directory) directory->List(TEXTURE::GetRoot() + folder, files, GRPDIR::FLAG_FILES);
  directory.reset();

  // Keyed by slot, so of two files with the same suffix the one listed last wins, and only that
  // one is decoded.
  std::map<int32_t, std::string> candidates;
  for (const std::string& file : files)
    for (const SUFFIX& suffix : FolderSuffixes)
      if (file.find(suffix.text) != std::string::npos) candidates[suffix.slot] = file;

  // A single match settles the naming scheme: the fixed names are then not tried for the slots
  // that remain.
  if (!candidates.empty()) {
    MATERIAL* material = Create(folder);
    // The description leaves out the texture root, which was needed only to list the directory.
    for (const auto& [slot, file] : candidates) material->SetTextureFromFile(slot, folder + '/' + file);
    return material;
  }
  std::vector<std::pair<int32_t, std::string>> fixed;
  // No check that the files exist: folder "brick" yields "brick/albedo.png" and six more, and each
  // slot receives a texture entry even if its decoding fails.
  for (const NAMEDSLOT& named : SevenSlots) fixed.emplace_back(named.slot, folder + named.file);
  return CreateFromTextures(folder, fixed);
}

// The path is opened as given, whereas LoadFile puts the texture root in front of its name.
MATERIAL* MATERIAL::LIBRARY::CreateLayered(const std::string& path) {
  const std::string text = std::json::file(path, FILE_MODEL);
  std::json::node document =
      MODELBUDGET::ParseJSON(text.data(), text.size(), path, "QUORL::MATERIAL::LIBRARY::CreateLayered");
  if (!bool(document)) return nullptr;
  std::vector<std::pair<int32_t, std::string>> layers;
  const auto layerObject = document.children.find("layers");
  // Every slot gets an entry. A layer that is missing or refused passes an empty description, so
  // those slots share the library's one texture for the empty key.
  for (const NAMEDSLOT& named : SevenSlots) {
    std::string description;
    if (layerObject != document.children.end()) {
      const auto layer = layerObject->second.children.find(named.layer);
      if (layer != layerObject->second.children.end()) description = layer->second.value;
    }
    if (!description.empty() &&
        !TEXTURE::DescriptionAccepted("QUORL::MATERIAL::LIBRARY::CreateLayered", path, description))
      description.clear();
    layers.emplace_back(named.slot, description);
  }
  const auto named = document.children.find("name");
  // A document without a name uses the empty name, so all such documents fill the same material,
  // the later one replacing the slots of the earlier.
  return CreateFromTextures(named != document.children.end() ? named->second.value.str() : std::string(), layers);
}

}  // namespace QUORL
