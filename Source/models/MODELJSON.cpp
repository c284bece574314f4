// QUORL::MODEL::LoadFromJSON: the ".quorl" model description, a JSON object
// that loads another model (or makes one procedural mesh) and dresses it:
// name, material, shader, animation clips merged from further files and
// their playback, entity visibility, hit box, root transform, texture
// coordinate flips and named node transforms, applied in that order.
//
// A key counts when its value's truth test passes (not "", "no" or "false";
// objects and arrays always). Arrays of numbers shorter than three give 0
// for the missing components. "uv" flips the meshes themselves: meshes
// shared with other objects (the unit box and plane, a cached prototype's)
// are flipped for every user, so descriptions that flip must not name
// shared primitives.
//
// Every file a description names (model, material file, material pictures,
// shader sources, animation files) is held to the rule for names read from
// files (NameFault, RESOURCEFOLDERS.h) below the texture root: a refused
// name is logged with the description's path and dropped, and a refused
// "model" gives no object.
//
// Loading may run on the loader thread: nothing here makes a GL call. A
// "shader" object naming files compiles at the program's first use; a
// program already built under that name from other files is kept (it could
// only be released on the GL thread).
#include <cstring>
#include <map>
#include <memory>

#include "ANIMATION.h"
#include "ENTITY.h"
#include "FACTORY.h"
#include "FILELIMITS.h"
#include "GRPFILE.h"
#include "JSON.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "MODEL.h"
#include "MODELBUDGET.h"
#include "NODE.h"
#include "OBJECT.h"
#include "RESOURCEFOLDERS.h"
#include "SHADER.h"
#include "STOPREQUEST.h"
#include "TEXTURE.h"

namespace QUORL {

namespace {

using JSONNODE = std::json::node;

const char* const Source = "QUORL::MODEL::LoadFromJSON";

// The member of the key, or null; never adds one.
JSONNODE* Member(JSONNODE& node, const char* key) {
  const auto found = node.children.find(key);
  return found == node.children.end() ? nullptr : &found->second;
}

// The member when its value passes the truth test.
JSONNODE* Present(JSONNODE& node, const char* key) {
  JSONNODE* member = Member(node, key);
  return member && static_cast<bool>(*member) ? member : nullptr;
}

// The member when its value text is not empty (numbers and flags that may
// be 0 or false).
JSONNODE* Given(JSONNODE& node, const char* key) {
  JSONNODE* member = Member(node, key);
  return member && !member->value.empty() ? member : nullptr;
}

std::string Text(const JSONNODE& node) { return static_cast<std::string>(node); }

// Three numbers of an array; 0 for the missing ones.
void Three(const JSONNODE& array, float out[3]) {
  for (size_t i = 0; i < 3; i++) out[i] = i < array.elements.size() ? static_cast<float>(array.elements[i]) : 0.0f;
}

void Scale(NODE* node, const JSONNODE& scale) {
  if (!scale.elements.empty()) {
    float v[3];
    Three(scale, v);
    node->SetScale(v[0], v[1], v[2]);
  } else {
    node->SetUniformScale(static_cast<float>(scale));
  }
}

std::string ReadText(const std::string& path) {
  GRPFILE* file = FACTORY::Instance()->CreateFile();
  if (!file || file->Open(path, GRPFILE::MODE_READ) != 0) {
    DEBUG::Print(3, Source, "Unable to open file %s", path.c_str());
    if (file) file->Close();
    delete file;
    return std::string(1, '\0');  // no text at all: told apart from an empty one
  }
  if (!FileWithinLimit(*file, FILE_MODEL, Source)) {
    delete file;
    return std::string(1, '\0');
  }
  std::string text;
  const uint32_t size = file->ReadAll();
  if (size && file->GetData()) {
    const char* bytes = reinterpret_cast<const char*>(file->GetData());
    text.assign(bytes, strnlen(bytes, size));  // up to the first zero byte
  }
  file->Close();
  delete file;
  return text;
}

OBJECT* MakeMeshObject(const std::string& kind) {
  ENTITY* entity = ENTITY::Create();
  NODE* node = NODE::Create();
  entity->SetNode(node);
  if (kind == "box")
    entity->SetMesh(MESH::Box(false));
  else if (kind == "cylinder")
    entity->SetMesh(MESH::Cylinder(64, 64, 0));
  else if (kind == "plane")
    entity->SetMesh(MESH::UnitPlane());
  else if (kind == "sphere")
    entity->SetMesh(MESH::Sphere(64, 64, 1));
  OBJECT* object = OBJECT::Create();
  object->AddEntity(entity);
  node->SetParent(object->GetRootNode());
  return object;
}

// True when the name, read from the description at `path`, stays below the
// texture root; else logged.
bool Accepted(const std::string& path, const std::string& name) {
  return NameAccepted(Source, path, name, TEXTURE::GetRoot());
}

SHADER* ShaderOf(JSONNODE& value, const std::string& path) {
  if (value.children.empty()) return SHADER::Get(Text(value));
  JSONNODE* vertexNode = Member(value, "vertex");
  JSONNODE* fragmentNode = Member(value, "fragment");
  JSONNODE* nameNode = Member(value, "name");
  const std::string vertex = vertexNode ? Text(*vertexNode) : std::string();
  const std::string fragment = fragmentNode ? Text(*fragmentNode) : std::string();
  const std::string name = nameNode ? Text(*nameNode) : std::string();
  if (vertex.empty()) return SHADER::Get(name);
  if (!Accepted(path, vertex) || (!fragment.empty() && !Accepted(path, fragment))) return nullptr;
  SHADER* entry = SHADER::Get(name);
  const bool built =
      entry->program != -1 || entry->vertexShader != -1 || entry->fragmentShader != -1 || entry->geometryShader != -1;
  if (!built) return SHADER::CreateFromFiles(name, vertex, fragment);
  if (entry->sourceFiles[SHADER::STAGE_VERTEX] != vertex || entry->sourceFiles[SHADER::STAGE_FRAGMENT] != fragment)
    DEBUG::Print(3, Source, "Program %s is built already: %s and %s not read", name.c_str(), vertex.c_str(),
                 fragment.c_str());
  return entry;
}

int32_t StatusCode(const std::string& status) {
  if (status == "playing") return 2;
  if (status == "stopped") return 3;
  if (status == "paused") return 1;
  return 0;
}

// The clip each animation file gave when it was first merged, kept as the
// file made it (before the entry's own settings); null for a file that was
// refused, could not be merged or gave no clip under the entry's id.
using FILECLIPS = std::map<std::string, std::unique_ptr<ANIMATION::CLIP>>;

// The whole clip: its curves and channels, and the names the reader gave
// the channels as well.
void CopyClip(ANIMATION::CLIP& copy, const ANIMATION::CLIP& source) {
  copy.Copy(source);
  for (size_t i = 0; i < copy.channels.size() && i < source.channels.size(); i++)
    if (copy.channels[i] && source.channels[i]) {
      copy.channels[i]->secondName = source.channels[i]->secondName;
      copy.channels[i]->targetKind = source.channels[i]->targetKind;
    }
}

// Puts the clip of an animation file under the id: the file is read and
// parsed at its first entry only; a later entry naming it gets a copy of
// the clip it gave then. True when the clip is there.
bool MergeClip(OBJECT* object, const std::string& file, int32_t id, const std::string& path, FILECLIPS& read) {
  ANIMATION::PLAYER& player = object->GetPlayer();
  const auto known = read.find(file);
  if (known == read.end()) {
    std::unique_ptr<ANIMATION::CLIP>& kept = read[file];
    // A refused file leaves the object, its clip names included, as it was.
    if (!Accepted(path, file) || !MODEL::Add(object, file.c_str(), id, 2)) return false;
    ANIMATION* set = player.GetAnimation();
    ANIMATION::CLIP* clip = set ? set->GetClip(id) : nullptr;
    if (!clip) return false;
    kept = std::make_unique<ANIMATION::CLIP>();
    CopyClip(*kept, *clip);
    return true;
  }
  ANIMATION* set = player.GetAnimation();
  if (!known->second || !set) return false;
  ANIMATION::CLIP* clip = set->CreateClip(id);
  CopyClip(*clip, *known->second);
  clip->id = id;
  // As the reader does after a merge: the copied channels find their nodes.
  set->Bind(object);
  return true;
}

// False, with a line naming the description, for a list longer than a
// figure may hold, or once the program is asked to end part way.
bool ApplyAnimations(OBJECT* object, JSONNODE& list, const std::string& path) {
  if (list.elements.size() > MODEL::MaxAnimationEntries) {
    DEBUG::Print(4, Source, "%s refused: %zu animation entries, more than the %zu a figure may hold", path.c_str(),
                 list.elements.size(), MODEL::MaxAnimationEntries);
    return false;
  }
  ANIMATION::PLAYER& player = object->GetPlayer();
  FILECLIPS read;
  int32_t index = 0;
  int32_t defaultClip = 0;
  for (JSONNODE& entry : list.elements) {
    if (STOPREQUEST::Requested()) {
      DEBUG::Print(1, Source, "the program is ending: %s stops at its animation entry %d", path.c_str(), index);
      return false;
    }
    JSONNODE* idNode = Given(entry, "id");
    const int32_t id = idNode ? static_cast<int>(*idNode) : index;
    if (index == 0) defaultClip = id;
    index++;

    JSONNODE* fileNode = Given(entry, "file");
    if (fileNode) {
      const std::string file = Text(*fileNode);
      if (MergeClip(object, file, id, path, read)) {
        ANIMATION::CLIP* clip = player.GetAnimation()->GetClip(id);
        JSONNODE* nameNode = Member(entry, "name");
        clip->name = nameNode ? Text(*nameNode) : std::string();
        clip->secondName = file;
      }
    }

    ANIMATION* set = player.GetAnimation();
    ANIMATION::CLIP* clip = set ? set->GetClip(id) : nullptr;
    if (!clip) continue;
    if (JSONNODE* speed = Given(entry, "speed")) clip->speed = static_cast<float>(*speed);
    if (JSONNODE* loop = Given(entry, "loop")) clip->loop = static_cast<bool>(*loop);
    JSONNODE* status = Member(entry, "status");
    clip->status = StatusCode(status ? Text(*status) : std::string());
    if (JSONNODE* frame = Given(entry, "frame")) player.SetTime(id, static_cast<float>(static_cast<int>(*frame)));
    const int64_t end = clip->end;
    if (JSONNODE* min = Given(entry, "min"))
      clip->start = ANIMATION::Ticks(static_cast<double>(end) * static_cast<float>(*min));
    if (JSONNODE* max = Given(entry, "max"))
      clip->end = ANIMATION::Ticks(static_cast<double>(end) * static_cast<float>(*max));
  }
  player.SwitchTo(defaultClip);
  return true;
}

void ApplyTransform(OBJECT* object, JSONNODE& transform) {
  NODE* root = object->GetRootNode();
  float v[3];
  if (JSONNODE* translation = Present(transform, "translation")) {
    Three(*translation, v);
    root->SetPosition(v[0], v[1], v[2]);
  }
  if (JSONNODE* rotation = Present(transform, "rotation")) {
    Three(*rotation, v);
    root->SetRotation(v[0], v[1], v[2]);
  }
  if (JSONNODE* uv = Present(transform, "uv")) {
    const std::string flip = Text(*uv);
    for (ENTITY* entity : object->GetEntities()) {
      MESH* mesh = entity ? entity->GetMesh() : nullptr;
      if (!mesh) continue;
      if (flip == "-y") {
        mesh->FlipTexCoord(1);
      } else if (flip == "-x") {
        mesh->FlipTexCoord(0);
      } else if (flip == "-xy") {
        mesh->FlipTexCoord(0);
        mesh->FlipTexCoord(1);
      }
    }
  }
  if (JSONNODE* scale = Present(transform, "scale")) Scale(root, *scale);
}

void ApplyNodes(OBJECT* object, JSONNODE& list) {
  for (JSONNODE& entry : list.elements) {
    JSONNODE* nameNode = Member(entry, "name");
    const std::string name = nameNode ? Text(*nameNode) : std::string();
    NODE* node = object->FindNode(name);
    if (!node && name == "root") node = object->GetRootNode();
    if (!node) continue;
    float v[3];
    if (JSONNODE* position = Present(entry, "position")) {
      Three(*position, v);
      node->SetPosition(v[0], v[1], v[2]);
    }
    if (JSONNODE* rotation = Present(entry, "rotation")) {
      Three(*rotation, v);
      node->SetRotation(v[0], v[1], v[2]);
    }
    if (JSONNODE* scale = Present(entry, "scale")) Scale(node, *scale);
  }
}

}  // namespace

OBJECT* MODEL::LoadFromJSON(const char* path) {
  const std::string resolved = path ? path : "";
  const std::string text = ReadText(resolved);
  if (text.size() == 1 && text[0] == '\0') return nullptr;
  if (text.empty()) return nullptr;
  JSONNODE root = MODELBUDGET::ParseJSON(text.data(), text.size(), resolved, Source);

  OBJECT* object = nullptr;
  if (JSONNODE* model = Present(root, "model")) {
    const std::string name = Text(*model);
    object = Accepted(resolved, name) ? Load(name.c_str(), 0, 0) : nullptr;
    if (object)
      if (ANIMATION* set = object->GetPlayer().GetAnimation())
        if (ANIMATION::CLIP* first = set->GetClip(0)) first->secondName = name;
  } else if (JSONNODE* mesh = Present(root, "mesh")) {
    object = MakeMeshObject(Text(*mesh));
  }
  if (!object) return nullptr;

  if (JSONNODE* name = Present(root, "name")) object->name = Text(*name);
  if (JSONNODE* value = Present(root, "material")) {
    MATERIAL::LIBRARY* library = MATERIAL::LIBRARY::Instance();
    MATERIAL* material = !value->children.empty()           ? library->CreateFromJSON(Text(*value), resolved)
                         : Accepted(resolved, Text(*value)) ? library->LoadFile(Text(*value))
                                                            : nullptr;
    if (material)
      for (ENTITY* entity : object->GetEntities())
        if (entity) entity->SetMaterial(material);
  }
  if (JSONNODE* value = Present(root, "shader"))
    if (SHADER* shader = ShaderOf(*value, resolved))
      for (ENTITY* entity : object->GetEntities())
        if (entity) entity->SetShader(shader);
  if (JSONNODE* animations = Present(root, "animations"))
    if (!ApplyAnimations(object, *animations, resolved)) {
      delete object;
      return nullptr;
    }
  if (JSONNODE* entities = Present(root, "entities")) {
    for (JSONNODE& entry : entities->elements) {
      JSONNODE* nameNode = Member(entry, "name");
      ENTITY* entity = object->FindEntity(nameNode ? Text(*nameNode) : std::string());
      JSONNODE* visibility = Given(entry, "visibility");
      if (entity && visibility) entity->visible = static_cast<bool>(*visibility);
    }
  }
  if (JSONNODE* hitbox = Present(root, "hitbox")) {
    const float factor = static_cast<float>(*hitbox);
    BOUNDINGBOX& box = object->hitBox;
    for (float* extent : {&box.minX, &box.maxX, &box.minY, &box.maxY, &box.minZ, &box.maxZ}) *extent *= factor;
  }
  if (JSONNODE* state = Present(root, "state"))
    if (Text(*state) == "stopped") object->GetPlayer().StopAll();
  if (JSONNODE* transform = Present(root, "transform")) ApplyTransform(object, *transform);
  if (JSONNODE* nodes = Present(root, "node")) ApplyNodes(object, *nodes);
  return object;
}

}  // namespace QUORL
