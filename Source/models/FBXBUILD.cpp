// QUORL::MODELFBX: the build passes that turn the connected records into the
// entity layer's objects: a node per model, cameras, lights, textures and
// materials (meshes in FBXMESH.cpp, clips in FBXANIMATION.cpp).
//
// Every pass walks its registry in ascending id, so a file builds the same
// object on every load.
//
// Sections: the build; nodes; cameras and lights; textures and materials.
#include <algorithm>
#include <map>

#include "CAMERA.h"
#include "ENTITY.h"
#include "LIGHT.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "MODELFBX.h"
#include "NODE.h"
#include "OBJECT.h"
#include "RESOURCEFOLDERS.h"
#include "TEXTURE.h"

namespace QUORL {

// ============================================================ the build

bool MODELFBX::Build() {
  if (!object) return true;
  if (loadFlags == 3) {
    BuildNodes();
    LinkNodes();
    BuildCameras();
    BuildLights();
    BuildTextures();
    CopyMaterial();
    BuildMeshes();
    object->name = fileName;
  }
  if (loadFlags & 2) BuildAnimations();
  for (ENTITY* entity : object->GetEntities())
    if (entity) entity->SelectShader();
  return true;
}

// ============================================================ nodes

NODE* MODELFBX::NodeOf(const FBX::MODEL* model) const {
  const auto found = nodeOfModel.find(model);
  return found != nodeOfModel.end() ? found->second : nullptr;
}

bool MODELFBX::BuildNodes() {
  // A node the object had before this file (a model merged into it) is the
  // Model's of its name, the first of the name as OBJECT::FindNode answers
  // (kept in a map: files with thousands of models would make the lists'
  // linear look-ups quadratic). Models of this file are told apart by id,
  // so two of one name get a node each.
  nodeOfModel.clear();
  std::unordered_map<std::string, NODE*> earlier;
  for (NODE* node : object->GetNodes())
    if (node) earlier.emplace(node->GetName(), node);
  for (const auto& [id, model] : models) {
    if (const auto found = earlier.find(model->name); found != earlier.end()) {
      nodeOfModel[model] = found->second;
      continue;
    }
    NODE* node = NODE::Create();
    object->Adopt(node);  // leaves the registry: goes with the object
    node->SetName(model->name);
    node->SetPositionV(GRPVECTOR(model->translation[0], model->translation[1], model->translation[2]));
    node->SetRotationV(GRPVECTOR(model->rotation[0], model->rotation[1], model->rotation[2]));
    node->SetScaleV(GRPVECTOR(model->scaling[0], model->scaling[1], model->scaling[2]));
    node->UpdateLocalMatrix();

    GRPMATRIX translation, rotation, scaling, turned;
    translation.Translate(model->geometricTranslation[0], model->geometricTranslation[1],
                          model->geometricTranslation[2]);
    rotation.RotateXYZ(model->geometricRotation[0], model->geometricRotation[1], model->geometricRotation[2]);
    scaling.Scale(model->geometricScaling[0], model->geometricScaling[1], model->geometricScaling[2]);
    turned.SetProduct(translation, rotation);
    node->GetWorldMatrix()->SetProduct(turned, scaling);

    switch (model->kind) {
      case FBX::KIND_MESHMODEL: node->SetUserId(0); break;
      case FBX::KIND_LIMBMODEL: node->SetUserId(1); break;
      case FBX::KIND_NULLMODEL: node->SetUserId(2); break;
      default: break;
    }
    object->AddNode(node);
    nodeOfModel[model] = node;
  }
  return true;
}

bool MODELFBX::LinkNodes() {
  for (const auto& [id, model] : models) {
    NODE* node = NodeOf(model);
    if (!node) continue;
    NODE* parent = model->parent ? NodeOf(model->parent) : object->GetRootNode();
    node->SetParent(parent ? parent : object->GetRootNode());
  }
  return true;
}

// ============================================================ cameras and lights

bool MODELFBX::BuildCameras() {
  for (const auto& [id, record] : cameras) {
    NODE* node = record->model ? NodeOf(record->model) : nullptr;
    if (!node) continue;
    CAMERA* camera = new CAMERA();
    camera->SetFieldOfView(record->fieldOfView);
    // Height over width, as the files' readers have always taken it; a
    // camera without a width keeps the default rather than a division by 0.
    if (record->aspectWidth != 0.0f) camera->SetAspect(record->aspectHeight / record->aspectWidth);
    camera->SetParent(node);
    camera->SetPosition(0.0f, 0.0f, 0.0f);
    camera->SetName(node->GetName());
    camera->MarkChanged();
    object->GetCameras().push_back(camera);
    object->Adopt(camera);  // until a scene adopts it
  }
  return true;
}

bool MODELFBX::BuildLights() {
  for (const auto& [id, record] : lights) {
    NODE* node = record->model ? NodeOf(record->model) : nullptr;
    if (!node) continue;
    const float factor = record->multiplier * settings.unitScaleFactor * 25.0f;
    LIGHT* light = new LIGHT();
    // The node the light made for itself is replaced by the model's: free
    // it now, or the node registry keeps it to the process's end.
    NODE* own = light->GetNode();
    light->SetNode(node);
    if (own && own != node && NODE::Unregister(own)) delete own;
    light->SetName(node->GetName());
    light->SetAmbient(0.0f, 0.0f, 0.0f, 1.0f);
    light->SetDiffuse(record->color[0] * factor, record->color[1] * factor, record->color[2] * factor, 1.0f);
    object->GetLights().push_back(light);
    object->Adopt(light);  // until a scene adopts it
  }
  return true;
}

// ============================================================ textures and materials

namespace {

// Files written on Windows name their textures with backslashes.
std::string FileName(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

const std::map<std::string, int32_t>& MaterialSlots() {
  static const std::map<std::string, int32_t> slots = {
      {"DiffuseColor", 0},     {"base_color_map", 0},     {"Bump", 1},
      {"bump_map", 1},         {"norm_map", 1},           {"NormalMap", 1},
      {"metalness_map", 2},    {"roughness_map", 3},      {"Roughness_Map", 3},
      {"displacement_map", 4}, {"Emissive", 5},           {"EmissiveColor", 5},
      {"emission_map", 5},     {"emit_color_map", 5},     {"transparency_map", 6},
      {"opacity_map", 6},      {"diff_rough_map", 7},     {"scattering_map", 7},
      {"ao_map", 7},           {"ShininessExponent", 13}, {"SpecularColor", 15},
      {"SpecularFactor", 16},  {"reflectivity_map", 18},  {"normalCamera", 22},
  };
  return slots;
}

}  // namespace

bool MODELFBX::BuildTextures() {
  MATERIAL::LIBRARY* library = MATERIAL::LIBRARY::Instance();
  for (const auto& [id, texture] : textures) {
    FBX::VIDEO* video = texture->video;
    if (!video) continue;
    const std::string file = FileName(video->relativeFilename);
    // A name that leads out of the texture root makes no texture, embedded
    // or not: its name is also where the picture would be looked for.
    if (!file.empty() && !TEXTURE::DescriptionAccepted("QUORL::MODELFBX::BuildTextures", fileName, file)) {
      video->content.clear();
      continue;
    }
    if (!video->content.empty()) {
      library->GetTextureFromFile(file, video->content);
      video->content.clear();
    } else {
      library->GetTexture(file);
    }
  }
  return true;
}

bool MODELFBX::CopyMaterial() {
  MATERIAL::LIBRARY* library = MATERIAL::LIBRARY::Instance();
  const std::map<std::string, int32_t>& slots = MaterialSlots();
  for (const auto& [id, record] : materials) {
    MATERIAL* material = library->Create(record->name);
    if (!material) continue;
    for (const auto& [property, byLayer] : record->textures) {
      const auto layer = byLayer.find(0);
      if (layer == byLayer.end() || !layer->second) continue;
      const FBX::TEXTURE* texture = layer->second;
      std::string file = texture->video ? FileName(texture->video->relativeFilename) : std::string();
      if (file.empty()) file = texture->description;
      if (file.empty()) continue;
      // Refused (and logged) by BuildTextures.
      if (const std::string named = TEXTURE::FileOf(file);
          !named.empty() && !NameFault(TEXTURE::GetRoot(), named).empty())
        continue;
      const size_t bar = property.find_last_of('|');
      const std::string key = bar == std::string::npos ? property : property.substr(bar + 1);
      const auto slot = slots.find(key);
      if (slot != slots.end())
        material->SetTextureFromFile(slot->second, file);
      else
        DEBUG::Print(1, "QUORL::MODELFBX::CopyMaterial", "Unknown type of material layer: %s", key.c_str());
    }
    library->Register(material);
  }
  return true;
}

}  // namespace QUORL
