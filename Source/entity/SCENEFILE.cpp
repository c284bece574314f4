// QUORL::SCENE::Load: a ".quorlscene" JSON file read into the scene.
//
// Sections, in the order Load reads the file's keys: nodes, cameras,
// environment, materials, entities, lights, post-processes.
//
// A file that cannot be read parses to a node without members (the reader
// logs why), so no key is present and the scene stays as it was. A text
// the JSON reader refused (a tree past what a file may decode to) leaves
// the scene as it was too, and Load answers false so the caller knows the
// scene was not read. Values are added to what the scene holds, except
// cameras and lights, which a file that brings its own replaces.
#include <string>

#include "APPLICATION.h"
#include "CAMERA.h"
#include "ENTITY.h"
#include "FRAMEBUFFER.h"
#include "FILELIMITS.h"
#include "MODELBUDGET.h"
#include "JSON.h"
#include "LIGHT.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "MODEL.h"
#include "NODE.h"
#include "OBJECT.h"
#include "RESOURCEFOLDERS.h"
#include "SCENE.h"
#include "SHADER.h"
#include "TEXTURE.h"

namespace QUORL {

namespace {

const char* const LoadSource = "QUORL::SCENE::Load";

using JSONNODE = std::json::node;

// The member of the key, or an empty node that every presence test refuses.
const JSONNODE& Member(const JSONNODE& object, const char* key) {
  static const JSONNODE missing;
  const auto found = object.children.find(key);
  return found != object.children.end() ? found->second : missing;
}

std::string Text(const JSONNODE& value) { return value.value.str(); }

bool Present(const JSONNODE& value) { return bool(value); }
bool HasElements(const JSONNODE& value) { return !value.elements.empty(); }

// The reader turns a blank between an array's last object and its ']' into
// one more, empty, element; sections of objects take only object elements,
// so such a blank makes no camera, light or node, and "[ ]" counts as empty.
bool IsObject(const JSONNODE& element) { return !element.value.empty() && element.value[0] == '{'; }
bool HasObjects(const JSONNODE& list) {
  for (const JSONNODE& element : list.elements)
    if (IsObject(element)) return true;
  return false;
}

// Element i of an array as a number; a missing element reads as 0.
float Element(const JSONNODE& array, size_t i) { return i < array.elements.size() ? float(array.elements[i]) : 0.0f; }

struct TRIPLE {
  float x, y, z;
};
TRIPLE Vector(const JSONNODE& array) { return {Element(array, 0), Element(array, 1), Element(array, 2)}; }

// A "scale" of exactly three numbers, else one number for all three axes.
TRIPLE Scale(const JSONNODE& value) {
  if (value.elements.size() == 3) return Vector(value);
  const float s = float(value);
  return {s, s, s};
}

void Transform(NODE* node, const JSONNODE& entry) {
  if (const JSONNODE& position = Member(entry, "position"); Present(position)) {
    const TRIPLE v = Vector(position);
    node->Translate(v.x, v.y, v.z);
  }
  if (const JSONNODE& rotation = Member(entry, "rotation"); Present(rotation)) {
    const TRIPLE v = Vector(rotation);
    node->Rotate(v.x, v.y, v.z);
  }
  if (const JSONNODE& scale = Member(entry, "scale"); Present(scale)) {
    const TRIPLE v = Scale(scale);
    node->ScaleBy(v.x, v.y, v.z);
  }
}

// The primitive of a "mesh" word; null (an entity never drawn) for others.
MESH* Primitive(const std::string& word) {
  if (word == "cube") return MESH::Box(false);
  if (word == "plane") return MESH::UnitPlane();
  if (word == "cylinder") return MESH::Cylinder(64, 64, 0.0f);
  if (word == "sphere") return MESH::Sphere(64, 64, 1.0f);
  return nullptr;
}

int32_t LightType(const std::string& word) {
  if (word == "spot") return 2;
  if (word == "sun" || word == "directional") return 0;
  return 1;  // "omni", "point" and anything else
}

}  // namespace

// ================================================================ nodes

void SCENE::LoadNodes(const std::json::node& list) {
  for (const JSONNODE& entry : list.elements) {
    if (!IsObject(entry)) continue;
    const std::string nodeName = Text(Member(entry, "name"));
    NODE* node = FindNode(nodeName);
    if (!node) {
      node = CreateNode();
      node->SetName(nodeName);
    }
    Transform(node, entry);
  }
}

// ================================================================ cameras

void SCENE::LoadCameras(const std::json::node& list) {
  DeleteCameras();
  for (const JSONNODE& entry : list.elements) {
    if (!IsObject(entry)) continue;
    CAMERA* camera = new CAMERA;
    camera->SetViewportRect(0, 0, ScreenWidth, ScreenHeight);
    if (const JSONNODE& text = Member(entry, "name"); Present(text)) camera->SetName(Text(text));
    if (const JSONNODE& position = Member(entry, "position"); Present(position)) {
      const TRIPLE v = Vector(position);
      camera->SetPosition(v.x, v.y, v.z);
    }
    if (const JSONNODE& angles = Member(entry, "set"); Present(angles)) {
      const TRIPLE v = Vector(angles);
      camera->SetAngles(v.x, v.y, v.z);
    }
    AddCamera(camera);
  }
  if (!cameras.empty()) {
    SetActiveCamera(cameras.front());
    defaultCamera = cameras.front();
  }
}

// ================================================================ entities

void SCENE::LoadEntity(const std::json::node& entry, const std::string& path) {
  OBJECT* object = nullptr;
  if (const JSONNODE& model = Member(entry, "model"); Present(model)) {
    const std::string name = Text(model);
    object = NameAccepted(LoadSource, path, name, TEXTURE::GetRoot()) ? MODEL::Get(name) : nullptr;
    if (object) Add(object);
  }
  // The shader names a program for the model's object only.
  if (const JSONNODE& shader = Member(entry, "shader"); Present(shader) && object)
    object->SetShader(SHADER::Get(Text(shader)));
  if (const JSONNODE& mesh = Member(entry, "mesh"); Present(mesh)) {
    object = OBJECT::Create();
    ENTITY* entity = ENTITY::Create();
    entity->SetMesh(Primitive(Text(mesh)));
    entity->SetShader(SHADER::Get("texture"));
    object->AddEntity(entity);  // gives the entity a node under the root
    Add(object);
  }
  if (!object) return;

  if (const JSONNODE& material = Member(entry, "material"); Present(material) && !object->GetEntities().empty())
    object->GetEntities().front()->SetMaterial(MATERIAL::LIBRARY::Instance()->Find(Text(material)));
  if (const JSONNODE& text = Member(entry, "name"); Present(text)) object->name = Text(text);
  Transform(object->GetRootNode(), entry);
}

// ================================================================ lights

void SCENE::LoadLights(const std::json::node& list, const std::string& path) {
  DeleteLights();
  int32_t index = -1;
  for (const JSONNODE& entry : list.elements) {
    index++;  // the position in the array, whatever the element
    if (!IsObject(entry)) continue;
    LIGHT* light = new LIGHT(LightType(Text(Member(entry, "type"))));
    light->SetDiffuse(1, 1, 1, 1);
    light->SetAttenuation(1, 0, 0);
    if (const JSONNODE& texture = Member(entry, "texture");
        Present(texture) && TEXTURE::DescriptionAccepted(LoadSource, path, Text(texture))) {
      MATERIAL* material = MATERIAL::LIBRARY::Instance()->Get(Text(texture));
      light->SetTexture(material ? material->GetTexture(0) : nullptr);
    }
    if (const JSONNODE& attach = Member(entry, "attach"); Present(attach)) {
      const std::string cameraName = Text(attach);
      for (CAMERA* camera : cameras)
        if (camera->GetName() == cameraName) light->SetNode(camera->GetNode());
    }
    if (const JSONNODE& position = Member(entry, "position"); Present(position) && light->GetNode()) {
      const TRIPLE v = Vector(position);
      light->GetNode()->SetPosition(v.x, v.y, v.z);
    }
    if (const JSONNODE& direction = Member(entry, "direction"); Present(direction)) {
      const TRIPLE v = Vector(direction);
      light->SetDirection(v.x, v.y, v.z);
    }
    if (const JSONNODE& cut = Member(entry, "cut"); Present(cut)) light->SetCut(Element(cut, 0), Element(cut, 1));
    if (const JSONNODE& diffuse = Member(entry, "diffuse"); Present(diffuse)) {
      const TRIPLE v = Vector(diffuse);
      light->SetDiffuse(v.x, v.y, v.z, 1);
    }
    if (const JSONNODE& attenuation = Member(entry, "attenuation"); Present(attenuation)) {
      if (HasElements(attenuation)) {
        const TRIPLE v = Vector(attenuation);
        light->SetAttenuation(v.x, v.y, v.z);
      } else {
        light->SetAttenuation(float(attenuation), 0, 0);
      }
    }
    light->SetIndex(index);
    AddLight(light);
  }
}

// ================================================================ post-processes

void SCENE::LoadPostProcesses(const std::json::node& list) {
  for (const JSONNODE& entry : list.elements) {
    if (!IsObject(entry)) continue;
    const std::string type = Text(Member(entry, "type"));
    FRAMEBUFFER* postProcess = nullptr;
    if (type == "bloom") {
      postProcess = FRAMEBUFFER::CreateBloom(ScreenWidth, ScreenHeight);
    } else if (type == "hdr") {
      float gamma = float(Member(entry, "gamma"));
      float exposure = float(Member(entry, "exposure"));
      if (gamma == 0.0f) gamma = 2.2f;
      if (exposure == 0.0f) exposure = 0.22f;
      postProcess = FRAMEBUFFER::CreateHDRFix(ScreenWidth, ScreenHeight, gamma, exposure);
    }
    if (postProcess) AddPostProcess(postProcess);
  }
}

// ================================================================ Load

bool SCENE::Load(std::string fileName) {
  MATERIAL::LIBRARY* library = MATERIAL::LIBRARY::Instance();
  const std::string path = TEXTURE::GetRoot() + fileName;
  const std::string text = std::json::file(path, FILE_MODEL);
  const JSONNODE root = MODELBUDGET::ParseJSON(text.data(), text.size(), path, LoadSource);
  // Refused with a line naming the file under this loader's source.
  if (root.name == "invalid json") return false;

  if (const JSONNODE& list = Member(root, "nodes"); Present(list)) LoadNodes(list);
  (void)Present(Member(root, "physics"));  // described by files, not simulated
  if (const JSONNODE& list = Member(root, "cameras"); HasObjects(list)) LoadCameras(list);
  if (const JSONNODE& environment = Member(root, "environment"); !environment.children.empty()) {
    const std::string sky = Text(Member(environment, "texture"));
    if (sky.empty() || NameAccepted(LoadSource, path, sky, TEXTURE::GetRoot()))
      SetSkyMaterial(library->GetEnvironment(sky));
  }
  if (const JSONNODE& list = Member(root, "materials"); HasObjects(list))
    for (const JSONNODE& entry : list.elements)
      if (IsObject(entry)) library->CreateFromJSON(Text(entry), path);
  if (const JSONNODE& list = Member(root, "entities"); HasObjects(list))
    for (const JSONNODE& entry : list.elements)
      if (IsObject(entry)) LoadEntity(entry, path);
  if (const JSONNODE& list = Member(root, "lights"); Present(list)) LoadLights(list, path);
  if (const JSONNODE& list = Member(root, "postproduction"); Present(list)) LoadPostProcesses(list);
  return true;
}

}  // namespace QUORL
