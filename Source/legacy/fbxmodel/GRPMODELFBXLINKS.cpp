// GRPMODELFBX: the connections block, which alone decides what is read.
// Object links come first, all of them, then property links, so a property
// link always finds the objects the object links made.
#include "GRPCAMERA.h"
#include "GRPELEMENT.h"
#include "GRPIMAGE.h"
#include "GRPLIGHT.h"
#include "GRPMATERIAL.h"
#include "GRPMODELFBX.h"
#include "GRPOBJECT.h"
#include "GRPSHAPE.h"
#include "GRPTEXTURE.h"
#include "LOG.h"

namespace {

// Whether `node` is `under` or lies above it: following it there would close
// a loop that every matrix walk would run round for ever.
bool WouldLoop(GRPNODE* node, GRPNODE* under) {
  for (GRPNODE* step = under; step; step = step->GetParent())
    if (step == node) return true;
  return false;
}

}  // namespace

bool GRPMODELFBX::ReadConnections() {
  FBXNODE* connections = GetTopBlock(6);
  if (!connections || !object) return false;
  ParseBody(connections);
  for (int pass = 0; pass < 2; pass++) {
    const char wanted = pass == 0 ? 'O' : 'P';
    for (FBXNODE* line : connections->children) {
      const std::string& kind = line->GetProperty(0);
      if (kind.size() < 2 || kind[1] != wanted) continue;
      const int64_t child = FBX::ToInt64(line->GetProperty(1));
      const int64_t parent = FBX::ToInt64(line->GetProperty(2));
      const FBX::CONNECTION childType = GetObjectType(child);
      const FBX::CONNECTION parentType = GetObjectType(parent);
      if (pass == 0)
        ConnectObject(child, childType, parent, parentType);
      else if (childType != FBX::NONE && parentType != FBX::NONE)
        ConnectProperty(child, childType, parent, parentType, line->GetProperty(3));
    }
  }
  return true;
}

bool GRPMODELFBX::ConnectObject(int64_t child, FBX::CONNECTION childType, int64_t parent, FBX::CONNECTION parentType) {
  FBXNODE* childRecord = GetObjectRecord(child);
  FBXNODE* parentRecord = GetObjectRecord(parent);
  if (!childRecord || !parentRecord) return true;
  switch (childType) {
    case FBX::MODEL:
      if (parentType == FBX::MODEL || parentType == FBX::MODEL_CAMERA || parentType == FBX::LIMB_NODE) {
        GRPNODE* node = ParseNode(childRecord, childType);
        GRPNODE* under = ParseNode(parentRecord, parentType);
        if (node && under) node->LinkTo(under);
      }
      break;
    case FBX::MODEL_CAMERA:
    case FBX::MODEL_LIGHT:
      if (parentType == FBX::MODEL) {
        GRPNODE* node = ParseNode(childRecord, childType);
        GRPNODE* under = ParseNode(parentRecord, parentType);
        if (node && under && !WouldLoop(node, under)) node->AttachTo(under);
      }
      break;
    case FBX::LIGHT_ATTRIBUTE:
      if (parentType == FBX::MODEL_LIGHT)
        ParseLight(childRecord, dynamic_cast<GRPLIGHT*>(ParseNode(parentRecord, parentType)));
      break;
    case FBX::CAMERA_ATTRIBUTE:
      if (parentType == FBX::MODEL_CAMERA)
        ParseCamera(childRecord, dynamic_cast<GRPCAMERA*>(ParseNode(parentRecord, parentType)));
      break;
    case FBX::MESH_GEOMETRY:
      if (parentType == FBX::MODEL)
        if (GRPNODE* node = ParseNode(parentRecord, parentType))
          AddGeometryElement(node, ParseGeometryMesh(childRecord));
      break;
    case FBX::MATERIAL:
      // The first material of a model wins.
      if (parentType == FBX::MODEL)
        if (GRPNODE* node = ParseNode(parentRecord, parentType))
          if (!node->GetMaterial()) node->SetMaterial(ParseMaterial(childRecord));
      break;
    case FBX::VIDEO:
      if (parentType == FBX::TEXTURE) {
        GRPIMAGE* image = ParseVideo(childRecord);
        GRPTEXTURE* texture = ParseTexture(parentRecord);
        if (image && texture) texture->CreateFromImage(image, texture->GetKind());
      }
      break;
    case FBX::LINE_GEOMETRY:
      if (parentType == FBX::MODEL)
        if (GRPNODE* node = ParseNode(parentRecord, parentType)) PlaceLineShape(node, ParseGeometryLine(childRecord));
      break;
    default: break;
  }
  return true;
}

bool GRPMODELFBX::ConnectProperty(int64_t child, FBX::CONNECTION childType, int64_t parent, FBX::CONNECTION parentType,
                                  const std::string& property) {
  FBXNODE* childRecord = GetObjectRecord(child);
  FBXNODE* parentRecord = GetObjectRecord(parent);
  if (!childRecord || !parentRecord) return true;
  if (childType == FBX::MODEL && parentType == FBX::MODEL_CAMERA) {
    GRPNODE* node = ParseNode(childRecord, childType);
    if (auto* camera = dynamic_cast<GRPCAMERA*>(ParseNode(parentRecord, parentType)); camera && node) {
      camera->SetTarget(node);
      camera->SetTargetEnabled(1);
    }
  } else if (childType == FBX::MODEL && parentType == FBX::MODEL_LIGHT) {
    GRPNODE* node = ParseNode(childRecord, childType);
    if (auto* light = dynamic_cast<GRPLIGHT*>(ParseNode(parentRecord, parentType)); light && node) {
      light->SetTarget(node);
      light->SetType(GRPLIGHT::SPOT);
    }
  } else if (childType == FBX::TEXTURE && parentType == FBX::MODEL_CAMERA) {
    QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_WARNING, "GRPMODELFBX::ConnectProperty",
                         u"Camera Background are not implemented");
  } else if (childType == FBX::TEXTURE && parentType == FBX::MATERIAL) {
    static const struct {
      const char* name;
      int32_t layer;
    } LAYERS[] = {{"DiffuseColor", 0},
                  {"3dsMax|main|base_color_map", 0},
                  {"3dsMax|Parameters|base_color_map", 0},
                  {"SpecularFactor", 1},
                  {"NormalMap", 2},
                  {"TransparentColor", 4},
                  {"Bump", 5},
                  {"ReflectionColor", 6},
                  {"EmissiveColor", 10}};
    for (const auto& entry : LAYERS) {
      if (property != entry.name) continue;
      GRPMATERIAL* material = ParseMaterial(parentRecord);
      GRPTEXTURE* texture = ParseTexture(childRecord);
      if (material && texture) {
        material->SetTexture(entry.layer, texture);
        texture->SetKind(entry.layer);
      }
      break;
    }
  } else if (childType == FBX::MATERIAL && parentType == FBX::MODEL) {
    if (GRPNODE* node = ParseNode(parentRecord, parentType)) node->SetMaterial(ParseMaterial(childRecord));
  }
  return true;
}

void GRPMODELFBX::AddGeometryElement(GRPNODE* node, FBXGEOMETRY* geometry) {
  if (!geometry || object->FindElement(node->GetName())) return;
  GRPELEMENT* element = object->CreateElement();
  if (!element) return;
  element->SetName(node->GetName().c_str());
  element->SetNode(node);
  element->SetColor(geometry->color);
  elements.emplace_back(geometry, element);
}

void GRPMODELFBX::PlaceLineShape(GRPNODE* node, GRPSHAPE* shape) {
  if (!shape) return;
  const GRPVECTOR& scale = node->GetScale();
  const GRPVECTOR& position = node->GetPosition();
  const float unit = object->GetUnitScale() != 0.0f ? object->GetUnitScale() : 1.0f;
  for (GRPSPLINE* contour : shape->contours) {
    if (!contour) continue;
    for (GRPSPLINE::POINT* record : contour->points) {
      GRPPOINT& point = record->point;
      point.x = (point.x * scale.x + position.x) / unit;
      point.y = (point.y * scale.y + position.y) / unit;
      point.z = (point.z * scale.z + position.z) / unit;
    }
  }
  object->AddShape(shape);
}
