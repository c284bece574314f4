// GRPMODELFBX: Model objects into scene nodes, cameras and lights.
#include "GRPCAMERA.h"
#include "GRPLIGHT.h"
#include "GRPMODELFBX.h"
#include "GRPOBJECT.h"
#include "GRPSTRING.h"
#include "LOG.h"

namespace {

// The value of a "P:" line as a float (its fifth property).
float Value(const FBXNODE* line, size_t index = 4) {
  return static_cast<float>(FBX::ToDouble(line->GetProperty(index)));
}

void WarnInheritance(GRPNODE* node) {
  GRPSTRING text;
  text.Format(u"Node %hs (%lld): hierarchy mode not supported, the model could be wrongly rendered.",
              node->GetName().c_str(), static_cast<long long>(node->GetID()));
  QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_WARNING, "GRPMODELFBX::ParseNode", u"%s", text.Get());
}

}  // namespace

GRPNODE* GRPMODELFBX::ParseNode(FBXNODE* record, FBX::CONNECTION type) {
  if (!record || !object) return nullptr;
  const std::string& name = record->GetProperty(1);
  const uint64_t id = FBX::ToUInt64(record->GetProperty(0));
  if (GRPNODE* known = FindNodeById(id)) return known;
  // A node of the name that an earlier file loaded into the target is this
  // Model's; one this read made belongs to another Model of the same name.
  GRPNODE* node = nullptr;
  if (type == FBX::MODEL_CAMERA)
    node = object->FindCamera(name);
  else if (type == FBX::MODEL_LIGHT)
    node = object->FindLight(name);
  else
    node = object->FindNode(name);
  if (node && !madeHere.count(node)) return node;

  // Limb-node Models read through here are plain nodes; ParseLimb makes
  // limbs of them.
  if (type == FBX::MODEL_CAMERA)
    node = object->CreateCamera();
  else if (type == FBX::MODEL_LIGHT)
    node = object->CreateLight();
  else
    node = object->CreateNode();
  if (!node) return nullptr;
  ReadModel(node, record);
  return node;
}

void GRPMODELFBX::ReadModel(GRPNODE* node, FBXNODE* record) {
  const std::string& name = record->GetProperty(1);
  const uint64_t id = FBX::ToUInt64(record->GetProperty(0));
  ParseBody(record);
  // The properties block of a Model is its second line; without it the
  // node keeps its defaults.
  FBXNODE* properties = record->GetChild(1);
  if (properties) ParseBody(properties);

  node->SetLoaded(true);
  node->SetID(static_cast<int64_t>(id));
  node->SetName(name.c_str());

  bool userValues = false;
  const size_t lineCount = properties ? properties->children.size() : 0;
  for (size_t i = 0; i < lineCount; i++) {
    const FBXNODE* line = properties->children[i];
    const std::string& kind = line->GetProperty(0);
    if (kind == "GeometricTranslation" || kind == "GeometricRotation" || kind == "GeometricScaling") {
      const GRPVECTOR v = line->GetVector();
      if (kind == "GeometricTranslation") {
        node->SetGeometricTranslation(v.x, v.y, v.z);
        node->SetGeometricTranslationSet(true);
      } else if (kind == "GeometricRotation") {
        node->SetGeometricRotation(v.x, v.y, v.z);
        node->SetGeometricRotationSet(true);
      } else {
        node->SetGeometricScaling(v.x, v.y, v.z);
        node->SetGeometricScalingSet(true);
      }
    } else if (kind == "ScalingOffset") {
      const GRPVECTOR v = line->GetVector();
      node->SetScalingOffset(v.x, v.y, v.z);
    } else if (kind == "PreRotation") {
      const GRPVECTOR v = line->GetVector();
      node->SetPreRotation(v.x, v.y, v.z);
      node->SetPreRotationSet(true);
    } else if (kind == "PostRotation") {
      const GRPVECTOR v = line->GetVector();
      node->SetPostRotation(v.x, v.y, v.z);
      node->SetPostRotationSet(true);
    } else if (kind == "InheritType") {
      const int64_t inherit = FBX::ToInt64(line->GetProperty(4));
      if (inherit == 1)
        node->SetInheritType(1);
      else if (inherit == 0 || inherit == 2)
        WarnInheritance(node);
    } else if (kind == "Lcl Translation" || kind == "Lcl Rotation" || kind == "Lcl Scaling") {
      if (line->GetPropertyCount() < 7) continue;  // no three values to read
      const float x = Value(line, 4), y = Value(line, 5), z = Value(line, 6);
      if (kind == "Lcl Translation")
        node->SetPosition(x, y, z);
      else if (kind == "Lcl Rotation")
        node->SetRotation(x, y, z);
      else
        node->SetScale(x, y, z);
    } else {
      if (kind == "Visibility") node->SetVisibility(FBX::ToDouble(line->GetProperty(4)));
      if (kind == "UserValue") {
        node->GetUserData().Add(kind, line->GetProperty(4));
        userValues = true;
        locators = true;
      } else if (userValues) {
        // Text settings of a locator count only after its value.
        if (kind == "UserMask" || kind == "Font") {
          node->GetUserData().Add(kind, line->GetProperty(4));
        } else if (kind == "align") {
          node->GetUserData().Add("Align", line->GetProperty(4));
        } else if (kind == "color" && line->GetProperty(1) != "Reference") {
          GRPCOLOR color;
          color.r = Value(line, 4);
          color.g = Value(line, 5);
          color.b = Value(line, 6);
          node->GetMaterialAttributes().SetDiffuse(color);
        }
      }
    }
  }

  nodes[id] = node;
  madeHere.insert(node);
  animatables[static_cast<uint64_t>(node->GetID())] = node;
}
