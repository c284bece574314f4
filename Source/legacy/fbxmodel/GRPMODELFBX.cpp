// GRPMODELFBX: loading a file, the document passes and the finished object.
//
//   1. load and lists of files
//   2. document: target, top-level blocks, global settings, object index
//   3. finishing the object
//   4. clearing
#include "GRPMODELFBX.h"

#include <cmath>
#include <cstring>

#include "FACTORY.h"
#include "FILELIMITS.h"
#include "GRPANIMATION.h"
#include "GRPCAMERA.h"
#include "GRPELEMENT.h"
#include "GRPFACTORY.h"
#include "GRPFILE.h"
#include "GRPMESH.h"
#include "GRPOBJECT.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"

namespace {

// Reads a text model file into an object made of nodes, elements, skins and animation. Load
// fetches the text and ParseDocument runs the passes: ReadDocument prepares the target and indexes
// the records by id, ReadConnections follows, and Finish builds what needs the whole document. The
// object outlives each document, so several files can be read into it one after another. Whatever
// was passed to the object is noted in handedOn, and Clear deletes the rest.
const char ROOT_NAME[] = "Model::RootNode";
const char BINARY_SIGNATURE[] = "Kaydara FBX Binary";

}  // namespace

// A null path is read as an empty one. The object is not returned here but stays in the reader's
// `object` field.
GRPMODELFBX::GRPMODELFBX(const char* path) {
  if (GRPOBJECT* loaded = Load(path ? path : "", -1)) loaded->ResetAnimations();
}

GRPMODELFBX::~GRPMODELFBX() { Clear(); }

// ================================================================ 1. load

GRPOBJECT* GRPMODELFBX::Load(const std::string& path, int32_t stackIndexValue) {
  const std::string given = path;  // the argument may be one of our own fields
  GRPFACTORY* graphics = QUORL::FACTORY::Instance()->GetGraphicsFactory();
  GRPFILE* file = graphics ? graphics->CreateFile() : nullptr;
  if (!file) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GRPMODELFBX::Load", "Unable to open file: %s %s", given.c_str(),
                        "no file object");
    return nullptr;
  }
  // Only the file name counts: the model lies directly in the graphics folder.
  const std::string opened = RESOURCEFOLDERS::Instance()->GetFolder("graphics") + PathFileName(given);
  if (file->Open(opened, GRPFILE::MODE_READ) != 0) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GRPMODELFBX::Load", "Unable to open file: %s %s", given.c_str(),
                        file->GetErrorText().c_str());
    delete file;
    return nullptr;
  }
  if (!QUORL::FileWithinLimit(*file, QUORL::FILE_MODEL, "GRPMODELFBX::Load")) {
    delete file;
    return nullptr;
  }
  // Straight into the text the document keeps: one buffer, one copy.
  std::string text;
  text.resize(file->GetFileSize());
  // The second resize cuts the text to what Read returned, so no zero bytes trail a short read.
  if (!text.empty()) text.resize(file->Read(text.data(), static_cast<uint32_t>(text.size())));
  filePath = file->GetPath();
  file->Close();
  delete file;

  // The - 1 leaves the terminating null out of the comparison. This check comes before
  // PrepareTarget, so a refused binary file does not touch an object loaded earlier.
  if (text.compare(0, sizeof(BINARY_SIGNATURE) - 1, BINARY_SIGNATURE) == 0) {
    QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_ERROR, "GRPMODELFBX::Load",
                         u"The file is binary. Binary files are not supported.");
    return nullptr;
  }

  stackIndex = stackIndexValue;
  return ParseDocument(std::move(text));
}

GRPOBJECT* GRPMODELFBX::LoadFile(const std::string& path) {
  // The local reader goes away on return, but its destructor only runs Clear, which never deletes
  // the object, so the result stays valid for the caller.
  GRPMODELFBX reader;
  GRPOBJECT* loaded = reader.Load(path, -1);
  if (loaded) loaded->ResetAnimations();
  return loaded;
}

// Reads every file of a null-terminated list into the same object, each into the animation stack
// of its position. It stops at the first file that fails and returns null then, as it does for an
// empty list.
GRPOBJECT* GRPMODELFBX::LoadList(const char* const* paths) {
  GRPOBJECT* result = nullptr;
  if (!paths) return nullptr;
  for (int32_t position = 0; paths[position]; position++) {
    result = Load(paths[position], position);
    if (!result) break;
  }
  return result;
}

// ================================================================ 2. document

void GRPMODELFBX::PrepareTarget() {
  if (!object) {
    object = new GRPOBJECT();
    ownsTarget = true;
    GRPNODE* root = object->CreateNode();
    root->SetName(ROOT_NAME);
    object->SetRootNode(root);
  } else {
    // Ids are only unique within one file, so entries of the file before must not be found by this
    // one.
    nodes.clear();
    madeHere.clear();
    objectRecords.clear();
    objectTypes.clear();
  }
  GRPNODE* root = object->FindNode(ROOT_NAME);
  if (!root) {
    root = object->GetRootNode();
    if (!root) {
      root = object->CreateNode();
      object->SetRootNode(root);
    }
    // Renamed so that the next file finds this root by name.
    root->SetName(ROOT_NAME);
  }
  // Id 0 stands for the root here and, further down, in objectRecords and objectTypes, so it is
  // looked up like any other object.
  nodes[0] = root;

  // Zero and -1 both mean the next free stack: an object with two stacks gives index 2. Larger
  // values, from a list, are kept.
  if (stackIndex <= 0) {
    GRPANIMATION::CONTROL* control = object->GetAnimationControl();
    stackIndex = control ? static_cast<int32_t>(control->GetStacks().GetSize()) : 0;
  }

  delete documentRoot;
  documentRoot = new FBXNODE;
  documentRoot->name = ROOT_NAME;
  documentRoot->properties = {"0", ROOT_NAME, "Null"};
  documentRoot->type = FBX::MODEL;
  objectRecords[0] = documentRoot;
  objectTypes[0] = FBX::MODEL;
}

GRPOBJECT* GRPMODELFBX::ParseDocument(std::string text) {
  // The order matters: connections need the index of objects, and Finish needs the connections.
  // The first step to fail skips the others.
  if (ReadDocument(std::move(text)) && ReadConnections() && Finish()) {
    Clear();
    return object;
  }
  // A failed document takes the object it made with it; one handed over is
  // its giver's to delete. Either way this reader is done with it.
  if (ownsTarget) delete object;
  object = nullptr;
  ownsTarget = false;
  Clear();
  return nullptr;
}

bool GRPMODELFBX::ReadDocument(std::string text) {
  PrepareTarget();
  // The text has to be in its final place before parsing, because ParseBlock is given pointers
  // into it.
  document = std::move(text);
  if (document.empty()) return false;
  char* start = document.data();
  ParseBlock(start, start + document.size(), documentRoot);
  // The result is ignored on purpose of the flow here: a document without settings still loads,
  // while one without an objects block fails in IndexObjects.
  ReadGlobalSettings();
  return IndexObjects();
}

bool GRPMODELFBX::ReadGlobalSettings() {
  FBXNODE* settings = GetTopBlock(1);
  if (!settings) return false;
  ParseBody(settings);
  GRPANIMATION::CONTROL* control = object->GetAnimationControl();
  for (FBXNODE* block : settings->children) {
    if (block->name != "Properties70:") continue;
    ParseBody(block);
    for (FBXNODE* line : block->children) {
      // In a property line the name is property 0 and the value property 4, after two type names
      // and the flags. A missing value reads as 0.
      const std::string& name = line->GetProperty(0);
      const std::string& value = line->GetProperty(4);
      if (name == "UpAxis") {
        object->SetUpAxis(static_cast<int>(FBX::ToInt64(value)));
      } else if (name == "OriginalUpAxis") {
        object->SetOriginalUpAxis(static_cast<int>(FBX::ToInt64(value)));
      } else if (name == "UnitScaleFactor") {
        float scale = static_cast<float>(FBX::ToDouble(value));
        // The root is scaled by the inverse and lights multiplied by it.
        if (!std::isfinite(scale) || scale == 0.0f) {
          QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GRPMODELFBX::ReadGlobalSettings",
                              "UnitScaleFactor %s unusable, 1 taken", value.c_str());
          scale = 1.0f;
        }
        object->SetUnitScale(scale);
      } else if (name == "OriginalUnitScaleFactor") {
        object->SetOriginalUnitScale(static_cast<float>(FBX::ToDouble(value)));
      } else if (name == "TimeMode") {
        if (control) control->SetTimeMode(static_cast<int32_t>(FBX::ToInt64(value)));
      } else if (name == "TimeProtocol") {
        if (control) control->SetTimeProtocol(static_cast<int32_t>(FBX::ToInt64(value)));
      }
    }
  }
  return true;
}

bool GRPMODELFBX::IndexObjects() {
  FBXNODE* objects = GetTopBlock(5);
  if (!objects) return false;
  ParseBody(objects);
  for (FBXNODE* child : objects->children) {
    // Without properties there is no id to file the record under. If an id occurs twice, the later
    // record replaces the earlier one in both maps.
    if (child->properties.empty()) continue;
    const int64_t id = FBX::ToInt64(child->properties[0]);
    objectRecords[id] = child;
    objectTypes[id] = ClassifyNode(child);
  }
  return true;
}

FBXNODE* GRPMODELFBX::GetObjectRecord(int64_t id) const {
  // find instead of [] keeps a lookup of an unknown id from adding an empty entry.
  auto found = objectRecords.find(id);
  return found == objectRecords.end() ? nullptr : found->second;
}

FBX::CONNECTION GRPMODELFBX::GetObjectType(int64_t id) const {
  auto found = objectTypes.find(id);
  return found == objectTypes.end() ? FBX::NONE : found->second;
}

GRPNODE* GRPMODELFBX::FindNodeById(uint64_t id) const {
  auto found = nodes.find(id);
  return found == nodes.end() ? nullptr : found->second;
}

// ================================================================ 3. finishing

bool GRPMODELFBX::Finish() {
  if (!object) return false;
  // 1. The first element of a geometry owns its mesh; later ones share it
  // and keep a copy should the owner go first. A skin has one element.
  std::unordered_map<FBXGEOMETRY*, GRPELEMENT*> owners;
  for (auto& [geometry, element] : elements) {
    // The [] adds a null owner on first sight. It stays null if no mesh could be made, so the next
    // element of that geometry tries again.
    if (GRPELEMENT* owner = owners[geometry]) {
      element->ShareMeshOf(owner);
    } else {
      GRPMESH* mesh = geometry->BuildMesh();
      if (!mesh) continue;
      // Without this the geometry would still own the mesh, and Clear would delete it under the
      // element.
      geometry->TakeMesh();
      element->SetInstance(false);
      element->SetMesh(mesh);
      owners[geometry] = element;
    }
    // Only the first element to get here receives the skin. Noting it in handedOn keeps
    // DropUnclaimed from deleting it.
    if (geometry->skin && !handedOn.count(geometry->skin)) {
      element->SetSkin(geometry->skin);
      handedOn.insert(geometry->skin);
    }
  }

  // 2. Matrices.
  ZVECTOR<GRPNODE*>& nodeList = object->GetNodes();
  for (uint32_t i = 0; i < nodeList.GetSize(); i++)
    if (GRPNODE* node = nodeList.Get(i)) node->ResetMatrices();
  ZVECTOR<GRPCAMERA*>& cameras = object->GetCameras();
  for (uint32_t i = 0; i < cameras.GetSize(); i++) {
    if (GRPCAMERA* camera = cameras.Get(i)) {
      camera->ResetMatrices();
      camera->UpdateMatrices();
    }
  }

  // 3. Morph deformers.
  for (auto& [id, deformer] : deformers) deformer->Bind();

  // 4. The bind pose, which the target owns, and the skins on it.
  ZVECTOR<GRPELEMENT*>& elementList = object->GetElements();
  auto* pose = new GRPSKIN::POSE();
  object->AddPose(pose);
  if (!poseEntries.empty()) {
    for (GRPSKIN::POSE::NODE* entry : poseEntries) pose->AddNode(entry);
    // The pose has the entries now; left in the list, they would be deleted by DropUnclaimed as
    // well.
    poseEntries.clear();
    for (uint32_t i = 0; i < elementList.GetSize(); i++) {
      GRPELEMENT* element = elementList.Get(i);
      GRPSKIN* skin = element ? element->GetSkin() : nullptr;
      if (!skin) continue;
      skin->SetPose(pose);
      skin->AllocateMatrices();
      skin->ChooseProgram();
    }
  }

  // 5. Programs.
  for (uint32_t i = 0; i < elementList.GetSize(); i++)
    if (GRPELEMENT* element = elementList.Get(i)) element->SetProgram(element->ChooseShaderProgram());

  // 6. Curves.
  GRPANIMATION::CONTROL* control = object->GetAnimationControl();
  // Only the stack of this file has its curves initialised; stacks from files read earlier had
  // their turn in their own Finish. The frame ranges are computed after that.
  if (control && control->GetStacks().GetSize() > 0) {
    if (GRPANIMATION::STACK* stack = control->GetStack(stackIndex))
      for (GRPANIMATION::LAYER* layer : stack->GetLayers())
        if (layer)
          for (GRPANIMATION::CURVE* curve : layer->GetCurves())
            if (curve) curve->Init();
    control->ComputeFrameRanges();
  }

  // 7. Locator texts.
  if (locators) object->CreateTextsFromLocators();

  // 8. The root by the unit scale.
  if (GRPNODE* root = object->GetRootNode()) {
    const float scale = object->GetUnitScale();
    // A unit scale of 100 gives the root a scale of 0.01. Zero is tested again because a document
    // without settings never passes the check in ReadGlobalSettings.
    root->SetScale(scale != 0.0f ? 1.0f / scale : 1.0f);
  }
  return true;
}

void GRPMODELFBX::DropUnclaimed() {
  // Only pointers are looked up here: the target may be gone already, and
  // with it everything that was handed on.
  for (auto& [id, curve] : curves)
    if (!handedOn.count(curve)) delete curve;
  curves.clear();
  for (auto& [id, node] : curveNodes)
    if (!handedOn.count(node)) delete node;
  curveNodes.clear();
  // Still set only if no stack took the layer, since ConnectLayerToStack nulls it on handing it
  // over.
  delete pendingLayer;  // with the nodes and curves it took
  pendingLayer = nullptr;

  for (auto& [id, channel] : channels)
    if (!handedOn.count(channel)) delete channel;
  channels.clear();
  // A skin nobody took deletes the clusters it took.
  for (auto& [id, skin] : skins)
    if (!handedOn.count(skin)) delete skin;
  skins.clear();
  for (auto& [id, cluster] : clusters)
    if (!handedOn.count(cluster)) delete cluster;
  clusters.clear();
  // Entries are left only when the document failed before Finish gave them to the pose.
  for (GRPSKIN::POSE::NODE* entry : poseEntries) delete entry;
  poseEntries.clear();
  // Emptied after the loops that test it. Old addresses must not stay, as a new allocation for the
  // next file could get the same one and then never be deleted.
  handedOn.clear();
  deformers.clear();
  limbs.clear();
}

// ================================================================ 4. clearing

void GRPMODELFBX::Clear() {
  delete documentRoot;
  documentRoot = nullptr;
  document.clear();
  // clear alone would keep the capacity, and a reader that lives on would hold memory the size of
  // the whole file.
  document.shrink_to_fit();
  objectRecords.clear();
  objectTypes.clear();
  nodes.clear();
  madeHere.clear();
  // Takes along any mesh that was not taken from its geometry.
  for (auto& [id, geometry] : geometries) delete geometry;
  geometries.clear();
  animatables.clear();
  elements.clear();
  DropUnclaimed();
}
