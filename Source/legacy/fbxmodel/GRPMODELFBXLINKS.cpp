// GRPMODELFBX: the connections block, which alone decides what is read.
// Object links come first, all of them, then property links, so a property
// link always finds the objects the object links made. Among the object
// links those of layers to their stacks go first, so that a curve node's
// link to its layer finds the stack whatever the order of the file.
#include "GRPANIMATION.h"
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
  // The walk starts at the new parent itself, so attaching a node to itself is caught on the first
  // step. A null parent gives false.
  for (GRPNODE* step = under; step; step = step->GetParent())
    if (step == node) return true;
  return false;
}

}  // namespace

// Fails only when the connections block or the object is missing. A single link that cannot be
// resolved is passed over and the rest are still read.
bool GRPMODELFBX::ReadConnections() {
  FBXNODE* connections = GetTopBlock(6);
  if (!connections || !object) return false;
  ParseBody(connections);
  // Pass 0 takes object links from layers to stacks, pass 1 the other object links, pass 2 the
  // property links. An "OO" line that ties a model to a model is thus looked at in each pass but
  // acted on only in pass 1.
  for (int pass = 0; pass < 3; pass++) {
    const char wanted = pass < 2 ? 'O' : 'P';
    for (FBXNODE* line : connections->children) {
      const std::string& kind = line->GetProperty(0);
      // The second letter tells the sort of parent end: "OO" is an object link, "OP" a property
      // link. The length test comes first so that a short or empty entry is not indexed past its
      // text.
      if (kind.size() < 2 || kind[1] != wanted) continue;
      const int64_t child = FBX::ToInt64(line->GetProperty(1));
      const int64_t parent = FBX::ToInt64(line->GetProperty(2));
      const FBX::CONNECTION childType = GetObjectType(child);
      const FBX::CONNECTION parentType = GetObjectType(parent);
      const bool layerToStack = childType == FBX::ANIMATION_LAYER && parentType == FBX::ANIMATION_STACK;
      if (pass == 0) {
        if (layerToStack) ConnectObject(child, childType, parent, parentType);
      } else if (pass == 1) {
        if (!layerToStack) ConnectObject(child, childType, parent, parentType);
      } else if (childType != FBX::NONE && parentType != FBX::NONE) {
        // The fourth entry names the property of the parent that the child drives; object links do
        // not use it.
        ConnectProperty(child, childType, parent, parentType, line->GetProperty(3));
      }
    }
  }
  return ReadPoses();
}

// Chooses by the child's type, then by the parent's; a pair not listed is ignored. Objects are
// made on demand by the Parse methods, so nothing is created for a record no link needs. The
// result is true on every path, as one bad link must not stop the load.
bool GRPMODELFBX::ConnectObject(int64_t child, FBX::CONNECTION childType, int64_t parent, FBX::CONNECTION parentType) {
  FBXNODE* childRecord = GetObjectRecord(child);
  FBXNODE* parentRecord = GetObjectRecord(parent);
  if (!childRecord || !parentRecord) return true;
  switch (childType) {
    case FBX::MODEL:
      if (parentType == FBX::MODEL || parentType == FBX::MODEL_CAMERA || parentType == FBX::LIMB_NODE) {
        GRPNODE* node = ParseNode(childRecord, childType);
        // Limbs are kept in a map of their own, so a limb parent has to come from ParseLimb;
        // ParseNode serves the other model types. The same choice recurs wherever a parent may be
        // either.
        GRPNODE* under = parentType == FBX::LIMB_NODE ? ParseLimb(parentRecord) : ParseNode(parentRecord, parentType);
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
      // If the node is not a light, the cast gives null and ParseLight returns without reading the
      // record. The camera case below relies on ParseCamera in the same way.
      if (parentType == FBX::MODEL_LIGHT)
        ParseLight(childRecord, dynamic_cast<GRPLIGHT*>(ParseNode(parentRecord, parentType)));
      break;
    case FBX::CAMERA_ATTRIBUTE:
      if (parentType == FBX::MODEL_CAMERA)
        ParseCamera(childRecord, dynamic_cast<GRPCAMERA*>(ParseNode(parentRecord, parentType)));
      break;
    case FBX::MESH_GEOMETRY:
      // The model comes first: without a node for it the geometry is not even parsed.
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
    case FBX::ANIMATION_LAYER:
      if (parentType == FBX::ANIMATION_STACK) ConnectLayerToStack(child, parent);
      break;
    case FBX::ANIMATION_CURVE_NODE:
      if (parentType == FBX::ANIMATION_LAYER) {
        GRPANIMATION::LAYER* layer = ParseLayer(parentRecord);
        GRPANIMATION::NODE* node = ParseCurveNode(childRecord);
        // A node is in one layer, which owns it.
        if (layer && node && !node->GetLayer()) {
          layer->AddNode(node);
          // The set handedOn lists what another object now owns, so that this reader does not
          // delete it too. Adding an owner without the matching entry would free the object twice.
          handedOn.insert(node);
        }
      }
      break;
    case FBX::BLEND_SHAPE:
      // The id is passed, not a parsed geometry: AddMorphDeformer only looks it up, so a blend
      // shape does not cause a mesh record to be read.
      if (parentType == FBX::MESH_GEOMETRY) AddMorphDeformer(childRecord, static_cast<uint64_t>(parent));
      break;
    case FBX::SKIN:
      // A geometry holds one skin; a later link replaces it.
      if (parentType == FBX::MESH_GEOMETRY)
        if (FBXGEOMETRY* geometry = ParseGeometryMesh(parentRecord)) geometry->skin = ParseSkin(childRecord);
      break;
    case FBX::BLEND_SHAPE_CHANNEL:
      if (parentType == FBX::BLEND_SHAPE) {
        // Only AddMorphDeformer fills this map, so a blend shape that found no mesh is missing
        // here. The channel is still parsed and registered, but stays with the reader.
        auto found = deformers.find(static_cast<uint64_t>(parent));
        GRPSUBDEFORMER* channel = ParseChannel(childRecord);
        // A channel has one deformer, which owns it.
        if (found != deformers.end() && channel && !handedOn.count(channel)) {
          found->second->AddSubDeformer(channel);
          // The link back to the deformer is what lets ConnectChannelShape find its way from a
          // channel to the mesh.
          channel->SetDeformer(found->second);
          handedOn.insert(channel);
        }
      }
      break;
    case FBX::CLUSTER:
      if (parentType == FBX::MESH_GEOMETRY) {
        // A cluster tied straight to a mesh is read and registered but joins no skin. A link to a
        // skin, before or after, uses the same cluster.
        ParseCluster(childRecord);
      } else if (parentType == FBX::SKIN) {
        GRPSKIN* skin = ParseSkin(parentRecord);
        GRPSKIN::CLUSTER* cluster = ParseCluster(childRecord);
        // A cluster has one skin, which owns it.
        if (skin && cluster && !handedOn.count(cluster)) {
          skin->AddCluster(cluster);
          handedOn.insert(cluster);
        }
      }
      break;
    case FBX::SHAPE_GEOMETRY:
      if (parentType == FBX::BLEND_SHAPE_CHANNEL) ConnectChannelShape(childRecord, parentRecord);
      break;
    case FBX::LIMB_NODE:
      if (parentType == FBX::MODEL || parentType == FBX::LIMB_NODE) {
        GRPSKIN::LIMB* limb = ParseLimb(childRecord);
        GRPNODE* under = parentType == FBX::LIMB_NODE ? ParseLimb(parentRecord) : ParseNode(parentRecord, parentType);
        if (limb && under && !WouldLoop(limb, under)) limb->AttachTo(under);
      } else if (parentType == FBX::CLUSTER) {
        GRPSKIN::CLUSTER* cluster = ParseCluster(parentRecord);
        GRPSKIN::LIMB* limb = ParseLimb(childRecord);
        // Limbs belong to the object's nodes, not to a cluster, so one limb may serve several
        // clusters and no handedOn check is needed.
        if (cluster && limb) cluster->AddLimb(limb);
      }
      break;
    default: break;
  }
  return true;
}

// Runs in the last pass. Only textures, curve nodes and curves look at the property name; a model
// linked to a camera or light is taken as its target whatever the name says.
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
      // A light with a target becomes a spot light, whatever type it had before.
      light->SetType(GRPLIGHT::SPOT);
    }
  } else if (childType == FBX::TEXTURE && parentType == FBX::MODEL_CAMERA) {
    QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_WARNING, "GRPMODELFBX::ConnectProperty",
                         u"Camera Background are not implemented");
  } else if (childType == FBX::TEXTURE && parentType == FBX::MATERIAL) {
    // Maps the material's property name to a texture layer; three names share layer 0. "NormalMap"
    // puts the texture in layer 2, and a name not listed here leaves the texture unassigned.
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
      // Parsed only once the name has matched, so a property that is not supported does not cause
      // its material or texture to be read here.
      GRPMATERIAL* material = ParseMaterial(parentRecord);
      GRPTEXTURE* texture = ParseTexture(childRecord);
      if (material && texture) {
        material->SetTexture(entry.layer, texture);
        // The layer number is also the texture's kind. A texture used in two layers keeps the kind
        // of the link read last.
        texture->SetKind(entry.layer);
      }
      break;
    }
  } else if (childType == FBX::MATERIAL && parentType == FBX::MODEL) {
    // Replaces a material the model already has, whereas the object link above sets one only if
    // there is none.
    if (GRPNODE* node = ParseNode(parentRecord, parentType)) node->SetMaterial(ParseMaterial(childRecord));
  } else if (childType == FBX::ANIMATION_CURVE_NODE) {
    ConnectCurveNode(childRecord, parentRecord, parentType, property);
  } else if (childType == FBX::ANIMATION_CURVE && parentType == FBX::ANIMATION_CURVE_NODE) {
    GRPANIMATION::NODE* node = ParseCurveNode(parentRecord);
    GRPANIMATION::CURVE* curve = ParseCurve(childRecord);
    if (node && curve) {
      // The property name tells which channel of the node the curve drives. Object links are
      // finished by now, so the node already has its layer if it is to get one.
      node->AddCurve(GetChannelCode(property), curve);
      // The node's layer now owns the curve; a node in no layer leaves it
      // to this reader.
      if (node->GetLayer()) handedOn.insert(curve);
    }
  }
  return true;
}

// Tells a curve node what it moves. Its layer was settled by the object links; here it gets the
// target and, except for materials, the kind of property that is animated.
void GRPMODELFBX::ConnectCurveNode(FBXNODE* nodeRecord, FBXNODE* parentRecord, FBX::CONNECTION parentType,
                                   const std::string& property) {
  GRPANIMATION::NODE* node = ParseCurveNode(nodeRecord);
  if (!node) return;
  switch (parentType) {
    case FBX::MODEL:
    case FBX::MODEL_CAMERA:
    case FBX::MODEL_LIGHT:
    case FBX::LIMB_NODE: {
      GRPNODE* target = parentType == FBX::LIMB_NODE ? ParseLimb(parentRecord) : ParseNode(parentRecord, parentType);
      if (!target) return;
      // The id comes from the record and the name from the built node, so the curve node can also
      // be matched to its target without the pointer.
      node->SetTargetId(FBX::ToInt64(parentRecord->GetProperty(0)));
      node->SetTargetName(target->GetName());
      node->SetTarget(target);
      node->SetPropertyType(GetPropertyKind(property));
      break;
    }
    case FBX::MATERIAL:
      // A material is set as target without id, name or property kind; only the model types get
      // all of these.
      if (GRPMATERIAL* material = ParseMaterial(parentRecord)) node->SetTarget(material);
      break;
    case FBX::BLEND_SHAPE_CHANNEL: {
      // Only a channel a deformer owns lives on; one that found no mesh is
      // deleted with the reader.
      GRPSUBDEFORMER* channel = ParseChannel(parentRecord);
      if (!channel || !handedOn.count(channel)) return;
      node->SetTarget(channel);
      node->SetPropertyType(GetPropertyKind(property));
      break;
    }
    default: break;
  }
}

// Gives a model an element that stands in for its geometry until a mesh exists. No mesh is built
// or set here.
void GRPMODELFBX::AddGeometryElement(GRPNODE* node, FBXGEOMETRY* geometry) {
  if (!geometry) return;
  ZVECTOR<GRPELEMENT*>& existing = object->GetElements();
  // One element per node: if a model links to two geometries, the first gets the element and the
  // second is dropped.
  for (uint32_t i = 0; i < existing.GetSize(); i++)
    if (existing.FastGet(i) && existing.FastGet(i)->GetNode() == node) return;
  GRPELEMENT* element = object->CreateElement();
  if (!element) return;
  element->SetName(node->GetName().c_str());
  element->SetNode(node);
  element->SetColor(geometry->color);
  // The pair is kept because the element has no link to the geometry of its own; whoever builds
  // the mesh later needs both.
  elements.emplace_back(geometry, element);
}

// Writes the node's scale and position into the points themselves, because the shape is added to
// the object with no tie to the node. It must run once per shape, as a second run would scale and
// move the points again.
void GRPMODELFBX::PlaceLineShape(GRPNODE* node, GRPSHAPE* shape) {
  if (!shape) return;
  const GRPVECTOR& scale = node->GetScale();
  const GRPVECTOR& position = node->GetPosition();
  // Guards the division below: a unit scale of 0 counts as 1.
  const float unit = object->GetUnitScale() != 0.0f ? object->GetUnitScale() : 1.0f;
  for (GRPSPLINE* contour : shape->contours) {
    if (!contour) continue;
    for (GRPSPLINE::POINT* record : contour->points) {
      GRPPOINT& point = record->point;
      // Scaled first, then moved, then divided by the unit: x = 2 with scale 3, position 4 and
      // unit 2 gives (6 + 4) / 2 = 5.
      point.x = (point.x * scale.x + position.x) / unit;
      point.y = (point.y * scale.y + position.y) / unit;
      point.z = (point.z * scale.z + position.z) / unit;
    }
  }
  // From here the shape is the object's; this reader keeps no pointer to it.
  object->AddShape(shape);
}
