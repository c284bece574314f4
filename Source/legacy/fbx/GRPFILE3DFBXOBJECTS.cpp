// The objects pass of the text FBX reader: every child of the Objects block
// handed to its loader by Name and SubType, its kind recorded under its id;
// the scene nodes of Model objects and their transform properties.
//
// Sections: helpers; records; dispatch; model objects; model properties.
#include <cstdlib>
#include <string>

#include "GRPCAMERA.h"
#include "GRPELEMENT.h"
#include "GRPFILE3DFBX.h"
#include "GRPLIGHT.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "LOG.h"

namespace {

// Processed and ObjectError print under this name as well, so the lines they write for
// LoadModelObject carry it too. LoadModelNode names itself in its own lines instead.
const char* const kSource = "GRPFILE3DFBX::LoadObjects";

// Log lines print ids with "%u": the low 32 bits.
unsigned Low(int64_t id) { return static_cast<unsigned>(static_cast<uint64_t>(id) & 0xFFFFFFFFu); }

// A string without a buffer becomes an empty literal, so the "%ls" arguments of the log lines are
// never null.
const char16_t* Wide(const GRPSTRING& text) { return text.Get() ? text.Get() : u""; }

// A Value as text: quotes dropped, a trailing carriage return and blanks cut.
std::string ValueText(const FBXNode* node) {
  // Quotes go wherever they stand, while blanks go only at the two ends, so the text `"left side"
  // ` followed by a carriage return becomes `left side`. A missing node or missing data gives an
  // empty string, the same result as an empty Value.
  std::string text;
  if (node == nullptr || node->Data == nullptr) return text;
  for (char c : node->Data->Value.ConvertToStdString())
    if (c != '"') text += c;
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
  // Text of nothing but blanks is already empty after the loop above, so first stays 0. It can at
  // most reach the size, where substr returns an empty string instead of throwing.
  size_t first = 0;
  while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) ++first;
  return text.substr(first);
}

// Takes every entry of the node out of the object's node list.
void Unlist(GRPOBJECT* object, GRPNODE* node) {
  // The reference matters: the entries have to leave the object's own list, not a copy of it.
  ZVECTOR<GRPNODE*>& nodes = object->GetNodes();
  // Counting down means that a removal can only move entries already checked. Counting up, a node
  // listed at 1 and 2 would lose entry 1, have its second entry slide into that place and step
  // past it. The test before the decrement also ends the unsigned loop cleanly for an empty list.
  for (uint32_t i = nodes.GetSize(); i-- > 0;)
    if (nodes.FastGet(i) == node) nodes.DeleteIndex(i);
}

}  // namespace

// ---------------------------------------------------------------- records

void GRPFILE3DFBX::ReleaseObjectRecords() {
  // The elements of these three maps are deleted here, and this has to happen before the maps are
  // emptied, since the maps are what leads to them. For the other maps below this method only
  // drops the entries; the nodes recorded in them are also listed in the object and are not
  // deleted here.
  for (uint32_t i = 0; i < GeometryElements.GetSize(); ++i) delete GeometryElements.FastGetElement(i);
  for (uint32_t i = 0; i < CameraAttributes.GetSize(); ++i) delete CameraAttributes.FastGetElement(i);
  for (uint32_t i = 0; i < LightAttributes.GetSize(); ++i) delete LightAttributes.FastGetElement(i);
  GeometryElements.DeleteAll();
  CameraAttributes.DeleteAll();
  LightAttributes.DeleteAll();
  GeometryMeshes.DeleteAll();
  MeshNodes.DeleteAll();
  LocatorNodes.DeleteAll();
  RootNodes.DeleteAll();
  CameraModels.DeleteAll();
  LightModels.DeleteAll();
  LimbModels.DeleteAll();
  Textures.DeleteAll();
  AttributeOwners.DeleteAll();
  ReleaseDeformerRecords();
  ReleaseAnimationRecords();
  ForgetPlacedRecords();
}

// axisMap holds three pairs of source index and sign, and the pairs are read in the order 4, 0, 2
// for x, y and z. With axisMap {2, 1, 1, -1, 0, 1} the vector (1, 2, 3) gives x = 1 from the pair
// at 4, y = 3 from the pair at 0 and z = -2 from the pair at 2. An index outside 0 to 2 makes its
// component zero, and w passes through unmapped.
GRPVECTOR GRPFILE3DFBX::MapVector(const GRPVECTOR& vector) const {
  const float source[3] = {vector.x, vector.y, vector.z};
  auto component = [&](int at) {
    const int32_t index = axisMap[at];
    return (index >= 0 && index < 3 ? source[index] : 0.0f) * static_cast<float>(axisMap[at + 1]);
  };
  return GRPVECTOR(component(4), component(0), component(2), vector.w);
}

// The format needs exactly one "%u", which receives the low half of the id.
void GRPFILE3DFBX::Processed(const char16_t* format, int64_t id) {
  if (logFlags & LOG_OBJECTS) QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_VERBOSE, kSource, format, Low(id));
}

// The result is false whether or not the line is printed, so a caller can log and fail in one
// return statement, and switching off LOG_ERRORS does not change the outcome of the pass.
bool GRPFILE3DFBX::ObjectError(const char16_t* format, int64_t id) {
  if (logFlags & LOG_ERRORS) QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_ERROR, kSource, format, Low(id));
  return false;
}

// ---------------------------------------------------------------- dispatch

// Phase 2: every object of the Objects block, each a step of the first half
// of the progress. An error line ends the pass.
bool GRPFILE3DFBX::LoadObjects() {
  phase = 2;
  // This comes ahead of the count check, so it runs even for a document whose Objects block is
  // missing or empty.
  LoadGlobalSettings();
  const uint32_t count = objectsNode ? objectsNode->GetChildCount() : 0;
  // A missing block and a block without children end alike: one error line and a failed pass.
  if (count == 0) {
    if (logFlags & LOG_ERRORS)
      QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_ERROR, kSource, u"FBX: Error, No Objects Node in File");
    return false;
  }
  const bool objects = (logFlags & LOG_OBJECTS) != 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Progress moves for every child, including those skipped just below for having no data, so
    // the number of steps equals the child count.
    UpdateProgress();
    FBXNode* child = objectsNode->Children->FastGet(i);
    FBXData* data = child ? child->Data : nullptr;
    if (data == nullptr) continue;
    // The full 64-bit id is the key of the records. Only the log lines, and later the node's own
    // ID, cut it to 32 bits.
    const int64_t id = data->Value.ConvertToLongLong();
    const GRPSTRING& subType = data->SubType;

    if (data->HasName(u"AnimationCurve")) {
      if (!LoadAnimationCurve(id, child)) {
        if (logFlags & LOG_ERRORS)
          QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, kSource, "FBX: Error loading Animation Curve %u", Low(id));
        return false;
      }
      AddOnce(ObjectKinds, id, KIND_ANIMATION_CURVE);
      if (objects) QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_VERBOSE, kSource, "Processed AnimationCurve %u", Low(id));
    } else if (data->HasName(u"AnimationCurveNode") && LoadAnimationNode(id, child)) {
      // A curve node that fails falls through to the warning of unknown kinds.
      AddOnce(ObjectKinds, id, KIND_ANIMATION_CURVE_NODE);
      if (objects)
        QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_VERBOSE, kSource, "Processed AnimationCurveNode %u", Low(id));
    } else if (data->HasName(u"Model")) {
      // No kind is recorded here because LoadModelObject does it itself: LoadModelNode, which it
      // calls, chooses the map to search by that kind, so the kind must exist before the load
      // rather than after it as for the other objects.
      if (!LoadModelObject(id, child)) return false;
    } else if (data->HasName(u"Geometry")) {
      if (subType == u"Mesh") {
        if (!LoadGeometryNode(id, child)) return ObjectError(u"FBX: Error loading geometry %u", id);
        AddOnce(ObjectKinds, id, KIND_GEOMETRY_MESH);
        Processed(u"Processed Mesh Geometry %u", id);
      } else if (subType == u"Shape") {
        if (!LoadMorpherShapeNode(id, child)) return ObjectError(u"FBX: Error loading geometry morph shape %u", id);
        AddOnce(ObjectKinds, id, KIND_GEOMETRY_SHAPE);
        Processed(u"Processed Morph Geometry %u", id);
      } else if (subType == u"NurbsSurface") {
        return ObjectError(u"FBX: Error! NurbsSurfaces Not Supported %u", id);
      } else if (logFlags & LOG_WARNINGS) {
        // An unknown subtype is passed over without a recorded kind and the pass goes on, unlike a
        // NurbsSurface, which ends it.
        QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_WARNING, kSource, u"FBX: Warning! Unknown geometry type %u", Low(id));
      }
    } else if (data->HasName(u"Material")) {
      if (!LoadMaterialNode(id, child)) return ObjectError(u"FBX: Error loading Material %u", id);
      AddOnce(ObjectKinds, id, KIND_MATERIAL);  // unless the id has a kind already
      Processed(u"Processed Material %u", id);
    } else if (data->HasName(u"Texture")) {
      if (!LoadTextureNode(id, child)) return ObjectError(u"FBX: Error loading texture %u", id);
      AddOnce(ObjectKinds, id, KIND_TEXTURE);
      Processed(u"Processed Texture %u", id);
    } else if (data->HasName(u"Video")) {
      // Nothing of a Video is read in this pass; only its kind is kept under its id.
      AddOnce(ObjectKinds, id, KIND_VIDEO);
      Processed(u"Processed Video %u", id);
    } else if (data->HasName(u"NodeAttribute")) {
      // This branch records no kind of its own after the loader succeeds, unlike its neighbours.
      if (!LoadNodeAttribute(id, child)) return ObjectError(u"FBX: Error loading Node Attribute %u", id);
      if (objects)
        QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_VERBOSE, kSource, u"Processed NodeAttribute %ls %u ", Wide(subType),
                             Low(id));
    } else if (data->HasName(u"AnimationStack")) {
      if (!LoadAnimationStackNode(id, child)) return ObjectError(u"FBX: Error loading Animation Stack %u", id);
      AddOnce(ObjectKinds, id, KIND_ANIMATION_STACK);
      Processed(u"Processed AnimationStack %u", id);
    } else if (data->HasName(u"AnimationLayer")) {
      if (!LoadAnimationLayerNode(id, child)) return ObjectError(u"FBX: Error loading Animation Layer %u", id);
      AddOnce(ObjectKinds, id, KIND_ANIMATION_LAYER);
      Processed(u"Processed AnimationLayer %u", id);
    } else if (data->HasName(u"Deformer")) {
      // The results of these loaders do not end the pass.
      if (subType == u"BlendShape") {
        LoadDeformer(id, child);
        AddOnce(ObjectKinds, id, KIND_BLEND_SHAPE);
        Processed(u"Processed BlendShape %u", id);
      } else if (subType == u"BlendShapeChannel") {
        LoadSubdeformer(id, child);
        AddOnce(ObjectKinds, id, KIND_BLEND_SHAPE_CHANNEL);
        Processed(u"Processed BlendShapeChannel %u", id);
      } else if (subType == u"Skin") {
        LoadSkinDeformer(id, child);
        AddOnce(ObjectKinds, id, KIND_SKIN);
        Processed(u"Processed Skin %u", id);
      } else if (subType == u"Cluster") {
        LoadSkinCluster(id, child);
        AddOnce(ObjectKinds, id, KIND_CLUSTER);
        Processed(u"Processed Cluster %u", id);
      }
    } else if (data->HasName(u"Pose")) {
      LoadSkinPose(id, child);
      AddOnce(ObjectKinds, id, KIND_POSE);
      Processed(u"Processed Pose %u", id);
    } else if (logFlags & LOG_WARNINGS) {
      QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_WARNING, kSource,
                           u"FBX: x  Warning unrecognized or unsupported type: %lld %ls %ls %ls - Skipping",
                           static_cast<long long>(id), Wide(data->Name), Wide(data->Label), Wide(subType));
    }
  }
  // Success means that no loader ended the pass. Objects skipped with a warning, or without data,
  // still count as success.
  return true;
}

// ---------------------------------------------------------------- model objects

bool GRPFILE3DFBX::LoadModelObject(int64_t id, FBXNode* node) {
  const GRPSTRING& subType = node->Data->SubType;
  const std::string label = node->Data->Label.ConvertToStdString();

  // Mesh, Root and Null Models are plain nodes of the target object.
  const bool mesh = subType == u"Mesh", root = subType == u"Root", locator = subType == u"Null";
  if (mesh || root || locator) {
    const int kind = mesh ? KIND_MODEL_MESH : root ? KIND_MODEL_ROOT : KIND_MODEL_NULL;
    const char16_t* error = mesh ? u"FBX: Error loading model %u" : u"FBX: Error loading Null Node %u";
    // Root and Null share LocatorNodes. A Root is entered in RootNodes as well, so it can be found
    // through either map.
    ZMAP<int64_t, GRPNODE*>& map = mesh ? MeshNodes : LocatorNodes;
    if (object == nullptr) return ObjectError(error, id);
    // A node of the same name already in the object is used again: it is recorded under this id
    // and marked as not loaded. LoadModelNode is not called for it, so its transform and user data
    // stay as they were.
    if (GRPNODE* found = object->FindNode(label)) {
      found->SetLoaded(false);
      AddOnce(map, id, found);
      if (root) AddOnce(RootNodes, id, found);
      AddOnce(ObjectKinds, id, kind);
      return true;
    }
    GRPNODE* made = object->CreateNode();
    if (made == nullptr) return ObjectError(error, id);
    made->SetName(label.c_str());
    made->SetLoaded(true);
    // Recorded before LoadModelNode runs, which finds the node through the kind and then the map.
    AddOnce(ObjectKinds, id, kind);
    if (!AddOnce(map, id, made)) {
      // A repeated id. The node made for it goes again, out of the object
      // first; a Null's stays in the object unrecorded.
      if (mesh || root) {
        Unlist(object, made);
        delete made;
      }
      // A repeated Mesh id ends here and leaves the first node untouched. A repeated Root or Null
      // goes on to LoadModelNode, which looks the node up by id and not through the pointer made
      // here.
      if (mesh) return true;
    } else if (root) {
      AddOnce(RootNodes, id, made);
    }
    if (!LoadModelNode(id, node)) return ObjectError(error, id);
    Processed(mesh ? u"Processed Model %u" : u"Processed Locator %u", id);
    return true;
  }

  if (subType == u"Camera") {
    const char16_t* error = u"FBX: Error loading Camera node %u";
    // Without an object the search is skipped, and the check after the allocation then reports the
    // failure.
    GRPCAMERA* found = object ? object->FindCamera(label) : nullptr;
    if (found) {
      found->SetLoaded(false);
      AddOnce(CameraModels, id, found);
      AddOnce(ObjectKinds, id, KIND_MODEL_CAMERA);
      return true;
    }
    auto* camera = new (std::nothrow) GRPCAMERA();
    // Both failures share one exit; deleting a null camera does nothing, so it does not matter
    // which of them occurred.
    if (camera == nullptr || object == nullptr) {
      delete camera;
      return ObjectError(error, id);
    }
    camera->SetUpVector(object->GetUpVector());
    camera->SetName(label.c_str());
    camera->SetLoaded(true);
    AddOnce(ObjectKinds, id, KIND_MODEL_CAMERA);
    // Until LoadModelNode adds it, the camera is not in the object's list, so a rejected one can
    // simply be deleted, without the Unlist that a node from CreateNode needs.
    if (!AddOnce(CameraModels, id, camera)) {
      delete camera;  // a repeated id: the first camera stands
      return true;
    }
    if (!LoadModelNode(id, node)) return ObjectError(error, id);
    Processed(u"Processed Camera %u", id);
    return true;
  }

  if (subType == u"Light") {
    const char16_t* error = u"FBX: Error loading light node %u";
    // Lights follow the same path as cameras: use the one with this name, or make one, record it
    // and let LoadModelNode fill it and hand it to the object.
    GRPLIGHT* found = object ? object->FindLight(label) : nullptr;
    if (found) {
      found->SetLoaded(false);
      AddOnce(LightModels, id, found);
      AddOnce(ObjectKinds, id, KIND_MODEL_LIGHT);
      return true;
    }
    auto* light = new (std::nothrow) GRPLIGHT();
    if (light == nullptr || object == nullptr) {
      delete light;
      return ObjectError(error, id);
    }
    light->SetName(label.c_str());
    light->SetLoaded(true);
    AddOnce(ObjectKinds, id, KIND_MODEL_LIGHT);
    if (!AddOnce(LightModels, id, light)) {
      delete light;
      return true;
    }
    if (!LoadModelNode(id, node)) return ObjectError(error, id);
    Processed(u"Processed Light %u", id);
    return true;
  }

  if (subType == u"LimbNode") {
    const char16_t* error = u"FBX: Error loading limb node %u";
    // Limbs are not looked up by name first, so two LimbNodes with the same label and different
    // ids become two limbs.
    auto* limb = new (std::nothrow) GRPSKIN::LIMB();
    if (limb == nullptr || object == nullptr) {
      delete limb;
      return ObjectError(error, id);
    }
    limb->SetName(label.c_str());
    limb->SetLoaded(true);
    AddOnce(ObjectKinds, id, KIND_MODEL_LIMB);
    if (!AddOnce(LimbModels, id, limb)) {
      delete limb;
      return true;
    }
    if (!LoadModelNode(id, node)) return ObjectError(error, id);
    Processed(u"Processed Limbnode %u", id);
    return true;
  }
  return true;  // other Models are not scene objects of this reader
}

// ---------------------------------------------------------------- model properties

bool GRPFILE3DFBX::LoadModelNode(int64_t id, FBXNode* node) {
  if (node == nullptr || node->Data == nullptr || object == nullptr) return false;
  GRPNODE* target = nullptr;
  // The first kind recorded for an id decides. If a Material took the id earlier, a Mesh Model
  // with the same id keeps the Material kind, lands in the default case, and the false returned
  // here ends the whole pass through ObjectError.
  switch (ObjectKinds.Get(id)) {
    case 1:
    case KIND_MODEL_MESH: target = MeshNodes.Get(id); break;
    case KIND_MODEL_NULL:
    case KIND_MODEL_ROOT: target = LocatorNodes.Get(id); break;
    case KIND_MODEL_CAMERA: target = CameraModels.Get(id); break;
    case KIND_MODEL_LIGHT: target = LightModels.Get(id); break;
    case KIND_MODEL_LIMB: target = LimbModels.Get(id); break;
    default: return false;
  }
  if (target == nullptr) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GRPFILE3DFBX::LoadModelNode",
                        "GRPFILE3DFBX::LoadModelNode : Not Enought Memory");
    return false;
  }

  target->SetName(node->Data->Label.ConvertToStdString().c_str());
  // The matrix and rotation are cleared first, so a block without "Lcl Rotation" leaves the node
  // unrotated.
  target->GetLocalMatrix().LoadIdentity();
  target->SetRotation(0.0f, 0.0f, 0.0f);
  // Cleared before the FindNode calls below, so that no position left from earlier use of this
  // block carries over into them.
  node->SearchCursor = 0;
  target->SetMatrixMode(documentMode == MODE_MAYA ? 2 : documentMode == MODE_3DSMAX ? 1 : 0);

  // Every transform property below is read through this, so translations, rotations and scalings
  // all get the same axis order.
  auto vector = [&](const FBXNode* property) { return MapVector(property->GetVectorValue()); };
  if (FBXNode* property = FindNode(u"InheritType", node)) {
    const uint32_t inherit = property->GetDWordValue();
    target->SetInheritType(static_cast<int32_t>(inherit));
    // The two values are only warned about; the inherit type has already been set and loading
    // continues.
    if ((inherit == 0 || inherit == 2) && (logFlags & LOG_WARNINGS))
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GRPFILE3DFBX::LoadModelNode",
                          "FBX: Warning! Unsupported Hierarchy mode on node %d, the model could be wrongly rendered. ",
                          static_cast<int>(Low(id)));
  }
  if (FBXNode* property = FindNode(u"GeometricTranslation", node)) {
    const GRPVECTOR v = vector(property);
    target->SetGeometricTranslation(v.x, v.y, v.z);
    // The flag tells a property given in the file from one that is absent: a translation of (0, 0,
    // 0) still sets it. The Lcl properties have no such flag.
    target->SetGeometricTranslationSet(true);
  }
  if (FBXNode* property = FindNode(u"GeometricRotation", node)) {
    const GRPVECTOR v = vector(property);
    target->SetGeometricRotation(v.x, v.y, v.z);
    target->SetGeometricRotationSet(true);
  }
  if (FBXNode* property = FindNode(u"GeometricScaling", node)) {
    const GRPVECTOR v = vector(property);
    target->SetGeometricScaling(v.x, v.y, v.z);
    target->SetGeometricScalingSet(true);
  }
  if (FBXNode* property = FindNode(u"Lcl Translation", node)) {
    const GRPVECTOR v = vector(property);
    target->SetPosition(v.x, v.y, v.z);
  }
  if (FBXNode* property = FindNode(u"Lcl Rotation", node)) {
    const GRPVECTOR v = vector(property);
    target->SetRotation(v.x, v.y, v.z);
  }
  if (FBXNode* property = FindNode(u"Lcl Scaling", node)) {
    const GRPVECTOR v = vector(property);
    target->SetScale(v.x, v.y, v.z);
  }
  if (FBXNode* property = FindNode(u"PreRotation", node)) {
    const GRPVECTOR v = vector(property);
    target->SetPreRotation(v.x, v.y, v.z);
    target->SetPreRotationSet(true);
  }
  if (FBXNode* property = FindNode(u"PostRotation", node)) {
    const GRPVECTOR v = vector(property);
    target->SetPostRotation(v.x, v.y, v.z);
    target->SetPostRotationSet(true);
  }
  FBXNode* visibility = FindNode(u"Visibility", node);
  // A node without the property is fully visible.
  target->SetVisibility(visibility ? visibility->Data->Value.ConvertToDouble() : 1.0);
  FBXNode* inheritance = FindNode(u"Visibility Inheritance", node);
  // Only the value 1 turns inheritance on when the property is present; when it is absent,
  // inheritance is on.
  target->SetVisibilityInheritance(inheritance ? inheritance->Data->Value.ConvertToInt() == 1 : true);

  GRPUSERDATACONTAINER& user = target->GetUserData();
  if (FBXNode* property = FindNode(u"UserValue", node)) {
    const std::string value = ValueText(property);
    // A string is kept whole, commas included, and its animated property starts at 0.
    if (property->Data->Type == u"KString") {
      user.Add("UserValue", value);
      target->SetAnimatedProperty(nullptr, GRPPROPERTY::USER_VALUE, 0, 0.0, 0.0);
    } else if (const size_t comma = value.find(','); comma != std::string::npos) {
      user.Add("UserValue", value.substr(0, comma));
      // The number is read from the start of the text and the conversion stops at the comma:
      // "12.5,3" stores the text "12.5" and passes 12.5.
      target->SetAnimatedProperty(nullptr, GRPPROPERTY::USER_VALUE, 0, std::strtod(value.c_str(), nullptr), 0.0);
    } else {
      user.Add("UserValue", "");
    }
  }
  if (FBXNode* property = FindNode(u"UserMask", node)) user.Add("UserMask", ValueText(property));
  FBXNode* font = FindNode(u"Font", node);
  // Both spellings are accepted, the capitalised one first, and either is stored under "Font".
  if (font == nullptr) font = FindNode(u"font", node);
  if (font) user.Add("Font", ValueText(font));
  if (FBXNode* property = FindNode(u"align", node)) {
    const std::string value = ValueText(property);
    // Without a comma, find returns npos and substr keeps the whole text; "center,0" gives
    // "center".
    user.Add("Align", value.substr(0, value.find(',')));
  }

  // The node's ID is the low 32 bits, the same number the log prints: an id of 4294967301 becomes
  // 5. Ids that differ only in the upper half therefore share a node ID, while the maps, keyed by
  // the full id, keep them apart.
  target->SetID(static_cast<int64_t>(Low(id)));
  // Cameras, lights and limbs enter the object here. The earlier returns of false leave them only
  // in their maps.
  object->AddNode(target);
  return true;
}
