// QUORL::MODELFBX: the Connections walk. Every "OO" line joins a child
// object to a parent object, every "OP" line a child to a named property of
// its parent; the pair of kinds decides what the connection does, and the
// connect operations read the records they join on the way.
//
// Sections: the walk; object connections; property connections; the
// connect operations.
#include "LOG.h"
#include "MODELFBX.h"

namespace QUORL {

namespace {

// Limb, camera and light models are left out because ConnectObject treats them in branches of
// their own. The file's root passes: CreateObject registers id 0 as KIND_MESHMODEL.
bool IsModelKind(int32_t kind) {
  return kind == FBX::KIND_MESHMODEL || kind == FBX::KIND_NULLMODEL || kind == FBX::KIND_NULLATTRIBUTE;
}

// A block that may carry what a model carries (geometry, materials,
// attributes): any Model block, and the file's root.
bool IsModelBlock(FBX::BLOCK* block) { return block && (block->name == "Model:" || block->id == 0); }

}  // namespace

// ============================================================ the walk

bool MODELFBX::ParseConnections() {
  FBX::BLOCK* connections = FindTopLevel("Connections:", 7);
  if (!connections) return false;
  // The grammar reads one level at a time, so the lines exist as children only after this call; a
  // body that is already parsed is left alone.
  ParseBody(connections);
  // Objects first, so that the property connections find every record
  // their objects make.
  for (FBX::BLOCK* line : connections->children) {
    if (line->Value(0) != "OO") continue;
    // An "OO" line holds the child's id in value 1 and the parent's in value 2. Parent 0 is the
    // root record, so "OO", 52, 0 hangs object 52 on the root.
    const uint64_t child = uint64_t(FBX::ToInt64(line->Value(1), conversion));
    const uint64_t parent = uint64_t(FBX::ToInt64(line->Value(2), conversion));
    ConnectObject(child, FindKind(child), parent, FindKind(parent));
  }
  for (FBX::BLOCK* line : connections->children) {
    if (line->Value(0) != "OP") continue;
    const uint64_t child = uint64_t(FBX::ToInt64(line->Value(1), conversion));
    const int32_t childKind = FindKind(child);
    // FindKind answers 0 for an id that was never indexed, and such a line is dropped without a
    // message. Object lines go on to ConnectObject instead, which logs an unknown parent for some
    // kinds.
    if (!childKind) continue;
    const uint64_t parent = uint64_t(FBX::ToInt64(line->Value(2), conversion));
    const int32_t parentKind = FindKind(parent);
    if (!parentKind) continue;
    // Value 3 is the property's name; a line without one passes the empty string that Value
    // returns past the end.
    ConnectProperty(child, childKind, parent, parentKind, line->Value(3));
  }
  return true;
}

// ============================================================ object connections

bool MODELFBX::ConnectObject(uint64_t child, int32_t childKind, uint64_t parent, int32_t parentKind) {
  FBX::BLOCK* childBlock = FindBlock(child);
  FBX::BLOCK* parentBlock = FindBlock(parent);
  if (!childBlock) return false;
  // With only the animation flag set, Build makes no nodes or meshes, so curve nodes are the one
  // child kind worth joining. The parent is tested here because this path returns before the
  // general check further down.
  if (loadFlags == 2) {
    if (childKind != FBX::KIND_ANIMATIONCURVENODE || !parentBlock) return false;
    return ConnectCurveNodeToLayer(childBlock, parentBlock);
  }

  // No test of parentBlock is needed in this branch or the limb one: kinds and blocks are filled
  // together, so a parent whose kind matches has a block.
  if (IsModelKind(childKind)) {
    if (IsModelKind(parentKind)) return ConnectModelToModel(childBlock, parentBlock);
    if (parentKind == FBX::KIND_LIMBMODEL) return ConnectModelToLimb(childBlock, parentBlock);
    if (parentKind == FBX::KIND_CLUSTER) return ConnectModelToCluster(childBlock, parentBlock);
    return false;
  }
  if (childKind == FBX::KIND_LIMBMODEL) {
    if (parentKind == FBX::KIND_MESHMODEL || parentKind == FBX::KIND_LIMBMODEL)
      return ConnectLimbToModel(childBlock, parentBlock);
    if (parentKind == FBX::KIND_SKIN) return ConnectLimbToSkin(childBlock, parentBlock);
    if (parentKind == FBX::KIND_CLUSTER) return ConnectModelToCluster(childBlock, parentBlock);
    return false;
  }
  // These kinds leave before the two log calls below, so their lines are passed over silently.
  if (childKind == FBX::KIND_NONE || childKind == FBX::KIND_CAMERAMODEL || childKind == FBX::KIND_LIGHTMODEL ||
      childKind == FBX::KIND_ANIMATIONLAYER)
    return false;

  // The rest needs the parent's block, for the operation or for the log.
  if (!parentBlock) {
    DEBUG::Print(1, "QUORL::MODELFBX::ConnectObject", "Connection of %s %lld to the unknown object %lld skipped",
                 childBlock->name.c_str(), static_cast<long long>(child), static_cast<long long>(parent));
    return false;
  }
  // Both blocks are non-null from here on, which the operations rely on: they read the parent's
  // kind or name without testing the pointer.
  switch (childKind) {
    case FBX::KIND_LIGHTATTRIBUTE: return ConnectLightAttribute(childBlock, parentBlock);
    case FBX::KIND_CAMERAATTRIBUTE: return ConnectCameraAttribute(childBlock, parentBlock);
    case FBX::KIND_MESHGEOMETRY: return ConnectGeometryToModel(childBlock, parentBlock);
    case FBX::KIND_MATERIAL: return ConnectMaterialToModel(childBlock, parentBlock);
    case FBX::KIND_ANIMATIONCURVENODE: return ConnectCurveNodeToLayer(childBlock, parentBlock);
    case FBX::KIND_VIDEO: return ConnectVideoToTexture(childBlock, parentBlock);
    case FBX::KIND_SKIN: return ConnectSkinToGeometry(childBlock, parentBlock);
    case FBX::KIND_LIMBNODEATTRIBUTE: return ConnectLimbAttribute(childBlock, parentBlock);
    case FBX::KIND_CLUSTER: return ConnectClusterToSkin(childBlock, parentBlock);
    default: break;
  }
  DEBUG::Print(1, "QUORL::MODELFBX::ConnectObject", "Conexion Desconocida %s %lld to %s %lld", childBlock->name.c_str(),
               static_cast<long long>(child), parentBlock->name.c_str(), static_cast<long long>(parent));
  return false;
}

// ============================================================ property connections

bool MODELFBX::ConnectProperty(uint64_t child, int32_t childKind, uint64_t parent, int32_t parentKind,
                               const std::string& property) {
  FBX::BLOCK* childBlock = FindBlock(child);
  FBX::BLOCK* parentBlock = FindBlock(parent);
  if (!childBlock || !parentBlock) return false;
  switch (childKind) {
    case FBX::KIND_TEXTURE:
      // Textures and materials are built only when loadFlags is 3, so an animation-only load has
      // no use for the link. The curve cases below run in either mode.
      if (loadFlags == 2) return false;
      if (parentKind == FBX::KIND_CAMERAMODEL) {
        DEBUG::PrintW(0, "QUORL::MODELFBX::ConnectProperty", u"Camera Background are not implemented");
        return false;
      }
      if (parentKind == FBX::KIND_MATERIAL) return ConnectTextureToMaterial(childBlock, parentBlock, property);
      return false;
    case FBX::KIND_ANIMATIONCURVENODE:
      if (parentKind == FBX::KIND_MESHMODEL || parentKind == FBX::KIND_NULLMODEL || parentKind == FBX::KIND_LIMBMODEL)
        return ConnectCurveNodeToModel(childBlock, parentBlock, property);
      return false;
    case FBX::KIND_ANIMATIONCURVE: return ConnectCurveToCurveNode(childBlock, parentBlock, property);
    default: return false;
  }
}

// ============================================================ the connect operations
//
// Each checks that the parent is of the kind it joins to: the dispatch
// accepts any parent for most children, and reading, say, a material block
// as a model would make a node out of it.

bool MODELFBX::ConnectVideoToTexture(FBX::BLOCK* video, FBX::BLOCK* texture) {
  if (texture->GetKind() != FBX::KIND_TEXTURE) return false;
  // BuildTextures skips a texture that has no video, and CopyMaterial then falls back on the
  // texture's own description for a file name.
  ParseTexture(texture)->video = ParseVideo(video);
  return true;
}

bool MODELFBX::ConnectModelToModel(FBX::BLOCK* child, FBX::BLOCK* parent) {
  // Only the record is linked here; LinkNodes turns it into a node's parent once all nodes exist.
  // A later line for the same child replaces the parent.
  ParseModel(child)->parent = ParseModel(parent);
  return true;
}

bool MODELFBX::ConnectGeometryToModel(FBX::BLOCK* geometry, FBX::BLOCK* model) {
  if (!IsModelBlock(model)) return false;
  FBX::GEOMETRY* record = ParseGeometry(geometry);
  // The map holds one entry per geometry id, so a second line for the same geometry replaces its
  // model.
  geometryModels[geometry->id] = {record, ParseModel(model)};
  return true;
}

bool MODELFBX::ConnectTextureToMaterial(FBX::BLOCK* texture, FBX::BLOCK* material, const std::string& property) {
  // Layer 0 is the one CopyMaterial looks up. The property keeps its full name here and is cut
  // there at the last bar: "Maps|bump_map" becomes "bump_map", which is slot 1.
  ParseMaterial(material)->textures[property][0] = ParseTexture(texture);
  return true;
}

bool MODELFBX::ConnectMaterialToModel(FBX::BLOCK* material, FBX::BLOCK* model) {
  if (!IsModelBlock(model)) return false;
  // Materials are appended, so their order in the model is the order of the connection lines, and
  // a repeated line adds the material again.
  ParseModel(model)->materials.push_back(ParseMaterial(material));
  return true;
}

bool MODELFBX::ConnectLimbToModel(FBX::BLOCK* limb, FBX::BLOCK* model) {
  FBX::MODEL* record = ParseModel(limb);
  record->parent = ParseModel(model);
  // This entry is what makes the record a bone for ConnectLimbAttribute, which finds its model in
  // boneModels and nowhere else.
  boneModels[record->id] = record;
  return true;
}

// A mesh or null model under a limb is entered as a bone too, with the limb as its parent.
bool MODELFBX::ConnectModelToLimb(FBX::BLOCK* model, FBX::BLOCK* limb) { return ConnectLimbToModel(model, limb); }

bool MODELFBX::ConnectLimbToSkin(FBX::BLOCK* limb, FBX::BLOCK* skin) {
  // No link is stored between the two; the calls only read both records in.
  ParseModel(limb);
  ParseSkin(skin);
  return true;
}

bool MODELFBX::ConnectModelToCluster(FBX::BLOCK* model, FBX::BLOCK* cluster) {
  const FBX::MODEL* record = ParseModel(model);
  FBX::CLUSTER* bone = ParseCluster(cluster);
  // Name and size are copied, not referenced, so the cluster keeps the values the model has at
  // this moment. A limbSize set by a later line does not reach it.
  bone->modelName = record->name;
  bone->boneSize = record->limbSize;
  return true;
}

bool MODELFBX::ConnectLimbAttribute(FBX::BLOCK* attribute, FBX::BLOCK* model) {
  if (model->GetKind() != FBX::KIND_LIMBMODEL) return false;
  // The limb must have been joined to its parent by an earlier line; otherwise it is not in the
  // map and its size stays as it was.
  const auto bone = boneModels.find(model->id);
  if (bone == boneModels.end()) return false;
  ParseBody(attribute);
  if (attribute->children.empty()) return false;
  // The size is found by position, not by name: first sub-block, its first line, fifth value. Each
  // level needs its own ParseBody before its children can be read.
  FBX::BLOCK* properties = attribute->children[0];
  ParseBody(properties);
  if (properties->children.empty()) return false;
  bone->second->limbSize = FBX::ToFloat(properties->children[0]->Value(4), conversion);
  return true;
}

bool MODELFBX::ConnectClusterToSkin(FBX::BLOCK* cluster, FBX::BLOCK* skin) {
  if (skin->GetKind() != FBX::KIND_SKIN) return false;
  ParseSkin(skin)->clusters.push_back(ParseCluster(cluster));
  return true;
}

bool MODELFBX::ConnectSkinToGeometry(FBX::BLOCK* skin, FBX::BLOCK* geometry) {
  if (geometry->GetKind() != FBX::KIND_MESHGEOMETRY) return false;
  // A geometry holds a single skin, so the last line naming one wins.
  ParseGeometry(geometry)->skin = ParseSkin(skin);
  return true;
}

bool MODELFBX::ConnectCameraAttribute(FBX::BLOCK* attribute, FBX::BLOCK* model) {
  if (!IsModelBlock(model)) return false;
  FBX::CAMERA* camera = ParseCamera(attribute);
  // BuildCameras skips a camera whose model is unset or has no node, so this link decides whether
  // the camera is built. The name is taken from the model and must follow the link.
  camera->model = ParseModel(model);
  camera->name = camera->model->name;
  return true;
}

bool MODELFBX::ConnectLightAttribute(FBX::BLOCK* attribute, FBX::BLOCK* model) {
  if (!IsModelBlock(model)) return false;
  FBX::LIGHT* light = ParseLight(attribute);
  // BuildLights depends on this link in the same way, and puts the light on the model's node in
  // place of the light's own.
  light->model = ParseModel(model);
  light->name = light->model->name;
  return true;
}

}  // namespace QUORL
