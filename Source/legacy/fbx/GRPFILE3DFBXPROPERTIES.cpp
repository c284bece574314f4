// The property-connection pass of the text FBX reader: every "OP" link of
// the file ties a source record to a named property of its destination
// (look-at targets, texture layers of materials, curves under the channels
// of their curve nodes, curve nodes onto the objects they animate).
//
// Sections: tables; pass; textures and locators; curves; curve nodes.
#include <string>
#include <vector>

#include "GRPANIMATION.h"
#include "GRPCAMERA.h"
#include "GRPDEFORMER.h"
#include "GRPELEMENT.h"
#include "GRPFILE3DFBX.h"
#include "GRPLIGHT.h"
#include "GRPMATERIAL.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "GRPTEXTURE.h"
#include "LOG.h"

namespace {

// Walks the recorded property links in file order of their index and acts on each by the kind of
// its source record; curves and curve nodes go on to functions of their own. The records must
// already be in the reader's maps, since nothing is created here but the links. Several kinds have
// two maps, one for records the reader still owns and one for records handed to an owner. A
// hand-over moves the id from the first to the second, so that later links still find the record
// while the clean-up no longer counts it as the reader's. Most links that cannot be made are
// passed over with true; a false result ends the pass.
const char* const kSource = "GRPFILE3DFBX::LoadDictionary";

// Keeps the low 32 bits of an id so that it fits the %u of the log texts: 4294967301 prints as 5,
// and -1 as 4294967295. Two ids can therefore print alike, so the result is no key for a map.
unsigned Low(int64_t id) { return static_cast<unsigned>(static_cast<uint64_t>(id) & 0xFFFFFFFFu); }
// Replaces a null buffer by an empty literal, as %ls must not be given a null pointer. The result
// points into the string and lasts no longer than its buffer.
const char16_t* Wide(const GRPSTRING& text) { return text.Get() ? text.Get() : u""; }

// Several names may share one code: "DiffuseColor" and "Color" both give 5 in the first table,
// "Bump" and "NormalMap" both give 2 in the second.
struct NamedCode {
  const char16_t* name;
  int code;
};

// ---------------------------------------------------------------- tables

// The animated property of a curve node, by the property its link names.
constexpr NamedCode kAnimatedProperties[] = {
    {u"Visibility", 4},    {u"Lcl Translation", 1}, {u"Lcl Rotation", 2},        {u"Lcl Scaling", 3},
    {u"DiffuseColor", 5},  {u"Color", 5},           {u"DiffuseFactor", 6},       {u"Intensity", 17},
    {u"EmissiveColor", 8}, {u"AmbientColor", 9},    {u"TransparencyFactor", 12}, {u"ShininessExponent", 10},
    {u"SpecularColor", 7}, {u"SpecularFactor", 11}, {u"FieldOfView", 14},        {u"FieldOfViewX", 15},
    {u"FieldOfViewY", 16}, {u"DeformPercent", 21},  {u"UserValue", 22},          {u"value", 22},
};

// The texture kind and material layer of a texture, by its property.
constexpr NamedCode kTextureLayers[] = {
    {u"DiffuseColor", 0}, {u"TransparentColor", 4}, {u"SpecularFactor", 1},  {u"Bump", 2},
    {u"NormalMap", 2},    {u"EmissiveColor", 10},   {u"ReflectionColor", 6},
};

// Returns the code of the first entry whose name equals the given one. A miss is -1 and not 0,
// because 0 is a valid code: "DiffuseColor" has it among the texture layers. Callers must test for
// a negative result.
template <size_t N>
int Code(const NamedCode (&table)[N], const GRPSTRING& name) {
  for (const NamedCode& entry : table)
    if (name == entry.name) return entry.code;
  return -1;
}

// Finds a record whichever side owns it now, so links may come before or after the hand-over. The
// result does not tell which map held it; code about to delete or hand over a record has to ask
// the owning map itself, as LinkCurve does.
template <class T>
T* Look(const ZMAP<int64_t, T*>& owned, const ZMAP<int64_t, T*>& placed, int64_t id) {
  T* record = owned.Get(id);
  return record ? record : placed.Get(id);
}

}  // namespace

// ---------------------------------------------------------------- pass

bool GRPFILE3DFBX::LoadPropertyConnections() {
  if (logFlags & LOG_PROGRESS)
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_VERBOSE, kSource, "processing Dictionary : Properties");
  const uint32_t count = PropertyConnections.GetSize();
  for (uint32_t i = 0; i < count; ++i) {
    UpdateProgress();
    const int64_t source = PropertyConnections.FastGetKey(i);
    const int64_t destination = PropertyConnections.FastGetElement(i);
    // The names lie in a list parallel to the links, matched by index. A link past the end of that
    // list is handled with an empty name instead of reading beyond it.
    const GRPSTRING* name = i < PropertyConnectionNames.GetSize() ? PropertyConnectionNames.FastGetElement(i) : nullptr;
    const GRPSTRING empty;
    if (logFlags & LOG_PROPERTY_CONNECTIONS)
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_VERBOSE, kSource, "Property %15u -> %15u", Low(source), Low(destination));
    // Both branches of the choice are const strings, so the reference binds to one of them without
    // a copy. Links made before a false result are not undone here.
    if (!LinkProperty(source, destination, name ? *name : empty)) return false;
  }
  if (logFlags & LOG_PROGRESS) QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_VERBOSE, kSource, u"...Connections Finished!");
  return true;
}

// ---------------------------------------------------------------- textures and locators

bool GRPFILE3DFBX::LinkProperty(int64_t source, int64_t destination, const GRPSTRING& property) {
  switch (GetKind(source)) {
    case KIND_MODEL_NULL: {
      // A locator's other property links are ignored; this one makes it the point a camera or
      // light looks at.
      if (!(property == u"LookAtProperty")) return true;
      GRPNODE* locator = LocatorNodes.Get(source);
      if (locator == nullptr) return true;
      const int kind = GetKind(destination);
      if (kind == KIND_MODEL_CAMERA) {
        if (GRPCAMERA* camera = CameraModels.Get(destination)) {
          camera->SetTarget(locator);
          // A camera has a separate switch for its target, while a light below gets its type set
          // to 2 along with the target.
          camera->SetTargetEnabled(1);
        } else if (logFlags & LOG_ERRORS) {
          QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, kSource,
                              "The camera owner of the locator %lld does not exist!",
                              static_cast<long long>(destination));
        }
      } else if (kind == KIND_MODEL_LIGHT) {
        if (GRPLIGHT* light = LightModels.Get(destination)) {
          light->SetTarget(locator);
          light->SetType(2);
        } else if (logFlags & LOG_ERRORS) {
          QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, kSource, "The light owner of the locator %lld does not exist!",
                              static_cast<long long>(destination));
        }
      }
      return true;
    }

    case KIND_SKELETON_ATTRIBUTE:
      if (loadMask & LOAD_DEFORMERS) {
        GRPSKIN::LIMB* limb = LimbModels.Get(destination);
        GRPSKIN::LIMB* attribute = LimbAttributes.Get(source);
        // Just the size passes to the limb; the attribute record itself stays in its map.
        if (limb && attribute) limb->SetSize(attribute->GetSize());
      }
      return true;

    case KIND_TEXTURE: {
      GRPTEXTURE* texture = Textures.Get(source);
      if (texture == nullptr) return true;
      // The name alone does not decide: without a loaded camera at the destination the link goes
      // on to the layer table, which has no such name, and ends there silently.
      if (property == u"Background Texture" && CameraModels.Get(destination)) {
        if (logFlags & LOG_WARNINGS)
          QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_WARNING, kSource,
                               u"FBX: Warning Image Plane is unsupported: %u %ls - Skipping", Low(source),
                               Wide(property));
        return true;
      }
      // The code found serves both as the texture's kind and as the material's slot, so
      // "NormalMap" sets kind 2 and fills slot 2, the same slot as "Bump".
      const int layer = Code(kTextureLayers, property);
      GRPMATERIAL* material = Materials.Get(destination);
      if (layer < 0 || material == nullptr) return true;
      {
        // Textures and materials are the library's, shared by every reader
        // whose file names them: they are linked under its lock.
        std::lock_guard<std::recursive_mutex> hold(GRPMATERIALLIBRARY::GetInstance()->GetLock());
        texture->SetKind(layer);
        material->SetTexture(layer, texture);
      }
      // The lock's scope has ended here, so the message is printed without holding up other users
      // of the library.
      if (layer == 4)
        QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_VERBOSE, kSource, u"Adding layer as OPACITY %lld : %lld",
                             static_cast<long long>(destination), static_cast<long long>(source));
      return true;
    }

    case KIND_MATERIAL: {
      GRPMATERIAL* material = Materials.Get(source);
      if (material == nullptr) return ConnectionError("FBX: Error, Unknown Material id %u", destination);
      // A destination that is no locator node is passed over without a message.
      if (GRPNODE* node = LocatorNodes.Get(destination)) node->SetMaterial(material);
      return true;
    }

    case KIND_ANIMATION_CURVE: return LinkCurve(source, destination, property);

    case KIND_ANIMATION_CURVE_NODE:
      if ((loadMask & LOAD_ANIMATION) == 0) return true;
      return LinkCurveNode(source, destination, property);

    case KIND_BLEND_SHAPE: {
      if ((loadMask & LOAD_DEFORMERS) == 0) return true;
      GRPDEFORMER* deformer = Deformers.Get(source);
      if (deformer == nullptr) return true;  // already on its element, or unknown
      // The element may have been handed to its object already, hence both maps.
      GRPELEMENT* element = Look(GeometryElements, placedElements, destination);
      if (element == nullptr) {
        if (logFlags & LOG_ERRORS)
          QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_ERROR, kSource, u"FBX: Error! Unreferenced Deformer %u,%u",
                               Low(source), Low(destination));
        // The deformer has not left its map at this point, so it is still the reader's to release.
        return true;
      }
      // Delete on the map drops the entry, not the deformer, which is used on the next lines. The
      // id moves to the placed map so that channels linked later can still find their deformer
      // there.
      Deformers.Delete(source);
      AddOnce(placedDeformers, source, deformer);
      element->SetMorphDeformer(deformer);
      return true;
    }

    case KIND_BLEND_SHAPE_CHANNEL: {
      if ((loadMask & LOAD_DEFORMERS) == 0) return true;
      // Channel links and the link of the deformer to its element may come in either order, so the
      // deformer can be in either map.
      GRPDEFORMER* deformer = Look(Deformers, placedDeformers, destination);
      if (deformer == nullptr) {
        if (logFlags & LOG_ERRORS)
          QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_ERROR, kSource, u"FBX: Error, Invalid Deformer Layer %u",
                               Low(source));
        return true;
      }
      // Handed once: a channel a deformer holds already stays there.
      if (GRPSUBDEFORMER* channel = SubDeformers.Get(source)) {
        SubDeformers.Delete(source);
        AddOnce(placedSubDeformers, source, channel);
        deformer->AddSubDeformer(channel);
      }
      return true;
    }

    case KIND_CLUSTER:
      // Nothing is linked for a cluster here: the two lookups serve the error messages alone, so
      // they are skipped when errors are not logged.
      if ((loadMask & LOAD_DEFORMERS) && (logFlags & LOG_ERRORS)) {
        if (Look(SkinClusters, placedClusters, source) == nullptr)
          QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_ERROR, kSource, u"FBX: Error, Unknown Skin Cluster Connection %u",
                               Low(source));
        if (Look(Skins, placedSkins, destination) == nullptr)
          QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_ERROR, kSource,
                               u"FBX: Error, Unknown Skin Cluster Target Deformer Connection %u", Low(source));
      }
      return true;

    default: return true;
  }
}

// ---------------------------------------------------------------- curves

bool GRPFILE3DFBX::LinkCurve(int64_t source, int64_t destination, const GRPSTRING& property) {
  GRPANIMATION::CURVE* curve = Look(AnimationCurves, placedCurves, source);
  if (curve == nullptr) return ConnectionError("FBX: Error, Unknown Animation Curve %u", source);
  // A curve an earlier link handed to a node stays with it; only one the
  // reader still holds is deleted when refused.
  const bool held = AnimationCurves.Find(source) >= 0;
  // Takes the curve out of the map before deleting it, so that no entry is left pointing at freed
  // memory. After a call the curve may be gone; the caller has to return without touching it
  // again.
  auto refuse = [&]() {
    if (!held) return;
    AnimationCurves.Delete(source);
    delete curve;
  };

  GRPANIMATION::NODE* node = Look(AnimationNodes, placedNodes, destination);
  if (node == nullptr) {
    if (logFlags & LOG_ERRORS)
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, kSource,
                          "FBX: Error, Unknown Animation Node %lld for %s -- Skiping",
                          static_cast<long long>(destination), curve->GetName().c_str());
    // The message above reads the curve's name, so the refusal must come after it.
    refuse();
    return true;
  }
  // Zero stands for a property that names no channel; such a curve is refused just as one without
  // a node is.
  const int channel = GetAnimationChannel(property);
  if (channel == 0) {
    if (logFlags & LOG_WARNINGS)
      QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_WARNING, kSource,
                           u" FBX: Warning! Unsupported Curve Axis %lld Type: %ls", static_cast<long long>(source),
                           Wide(property));
    refuse();
    return true;
  }
  // Tested before the renaming and AddCurve, so a repeated link leaves a placed curve as it was.
  if (!held) return true;  // connected twice: the first node keeps it

  const GRPSTRING* label = ObjectNames.Get(destination);
  // The node's label follows the curve's name directly, and a blank precedes the property: curve
  // "A", label "B" and property "d|X" give "AB d|X". A node without a label adds nothing.
  const std::string name =
      curve->GetName() + (label ? label->ConvertToStdString() : std::string()) + " " + property.ConvertToStdString();
  curve->SetName(name.c_str());
  // front and back need at least one key. The range is taken from the first and last key as
  // stored; nothing is sorted here.
  if (!curve->keyTimes.empty()) {
    curve->firstKeyTime = curve->keyTimes.front();
    curve->lastKeyTime = curve->keyTimes.back();
  }
  // A node in a layer hands the curve to the layer, which deletes it.
  if (node->GetLayer()) {
    // Without a layer the entry stays in AnimationCurves, where Setup finds the curve to
    // initialise it and the reader goes on owning it.
    AnimationCurves.Delete(source);
    AddOnce(placedCurves, source, curve);
  }
  node->AddCurve(channel, curve);
  return true;
}

// ---------------------------------------------------------------- curve nodes

void GRPFILE3DFBX::DropCurveNode(int64_t id) {
  GRPANIMATION::NODE* node = Look(AnimationNodes, placedNodes, id);
  if (node == nullptr) return;
  if (GRPANIMATION::LAYER* layer = node->GetLayer()) {
    // This is the layer's own list, not a copy; the node has to leave it before it is deleted, or
    // the layer would keep a dangling pointer.
    std::vector<GRPANIMATION::NODE*>& nodes = layer->GetNodes();
    std::erase(nodes, node);
  }
  // Curves the node received either went to its layer (which keeps them) or
  // are still the reader's: only the node goes.
  AnimationNodes.Delete(id);
  // The id may be in either map, so it is removed from both.
  placedNodes.Delete(id);
  delete node;
}

// Fills the node in stages: target id, property type, target name, then the target object. A stage
// that ends early leaves the earlier ones in place, so a node with an unknown property still has
// its target id.
bool GRPFILE3DFBX::LinkCurveNode(int64_t source, int64_t destination, const GRPSTRING& property) {
  GRPANIMATION::NODE* node = Look(AnimationNodes, placedNodes, source);
  if (node == nullptr) return ConnectionError(" FBX: Error, Invalid Animation Node %u", destination);
  node->SetTargetId(destination);
  // A destination of 0 is recorded as the id, and no property, name or object is looked up for it.
  if (destination == 0) return true;

  // A link without a name leaves the property type as it was and still goes on to the target.
  if (property.GetSize() > 0) {
    const int code = Code(kAnimatedProperties, property);
    // For example "Lcl Rotation" gives 2 and goes on, while a name not in the table gives -1 and
    // ends the link here.
    if (code < 0) {
      if (logFlags & LOG_WARNINGS)
        QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_WARNING, kSource, u"FBX: Warning!, Unknown Curve Type %ls  - Skipping",
                             Wide(property));
      return true;
    }
    node->SetPropertyType(code);
  }
  if (HasObjectLabel(destination)) {
    node->SetTargetName(GetObjectLabel(destination));
  } else if (logFlags & LOG_WARNINGS) {
    const std::string name = property.ConvertToStdString();
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, kSource, "FBX: Error, Unnamed target node %lld %s",
                        static_cast<long long>(destination), name.c_str());
  }

  // A file loaded for its animation alone keeps target ids and names only.
  const bool resolve = (loadMask & ~static_cast<uint32_t>(LOAD_ANIMATION)) != 0;
  const int kind = GetKind(destination);
  switch (kind) {
    // A target of unknown kind is reported, but the node is kept with its id and name, unlike in
    // the default case, which can drop it.
    case KIND_NONE:
      QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_WARNING, kSource, u"FBX: Error, Unknown Animation Node Target Type %u",
                           Low(destination));
      return true;
    case 1:
    case KIND_MODEL_MESH:
      if (resolve) node->SetTarget(MeshNodes.Get(destination));
      return true;
    case KIND_MODEL_NULL:
    case KIND_MODEL_ROOT:
      if (resolve) node->SetTarget(LocatorNodes.Get(destination));
      return true;
    case KIND_MODEL_CAMERA:
      if (resolve) node->SetTarget(CameraModels.Get(destination));
      return true;
    case KIND_MODEL_LIGHT:
      if (resolve) node->SetTarget(LightModels.Get(destination));
      return true;
    case KIND_LIGHT_ATTRIBUTE: {
      // The attribute's settings live in its owner's light: animate that.
      if (AttributeOwners.Find(destination) < 0) return true;
      const int64_t owner = AttributeOwners.Get(destination);
      GRPLIGHT* light = LightModels.Get(owner);
      if (light == nullptr) return true;
      if (resolve) node->SetTarget(light);
      // Replaces the attribute's id set at the start, so that id, name and object all speak of the
      // owning light. This is done even when no object is resolved, since id and name are then
      // what the node keeps.
      node->SetTargetId(owner);
      node->SetTargetName(light->GetName());
      SetObjectLabel(owner, light->GetName());
      return true;
    }
    case KIND_CAMERA_ATTRIBUTE:
      // The target becomes the owner's camera, while the target id and name stay those of the
      // attribute.
      if (resolve && AttributeOwners.Find(destination) >= 0)
        node->SetTarget(CameraModels.Get(AttributeOwners.Get(destination)));
      return true;
    case KIND_MATERIAL:
      if (resolve) node->SetTarget(Materials.Get(destination));
      return true;
    case KIND_BLEND_SHAPE_CHANNEL:
      // Channels change maps during this same pass, so where this one is depends on the order of
      // the links.
      if (resolve) node->SetTarget(Look(SubDeformers, placedSubDeformers, destination));
      return true;
    case KIND_MODEL_LIMB:
      if (resolve) node->SetTarget(LimbModels.Get(destination));
      return true;
    default:
      // With LOAD_ANIMATION as the one load bit, resolve is false and the node stays with its id
      // and name; any further bit makes it true, and a node without a usable target is dropped.
      if (resolve) {
        QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_WARNING, kSource,
                             u"FBX: Warning, Unsupported Animation Node Target Type %u", Low(destination));
        // Frees the node, so it must be its last use here. A later curve link to this id finds no
        // node and is refused.
        DropCurveNode(source);
      }
      return true;
  }
}
