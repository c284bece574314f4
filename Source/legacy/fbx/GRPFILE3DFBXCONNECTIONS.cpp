// The object-connection pass of the text FBX reader: every "OO" link of the
// file, in file order, puts the record its objects pass made for the source
// under the record of the destination (models in their hierarchy, geometry
// on its node, materials, attributes, deformers, skins and animation).
//
// Sections: helpers; pass; models; geometry; deformers and skins; animation.
#include <string>

#include "FACTORY.h"
#include "GRPANIMATION.h"
#include "GRPCAMERA.h"
#include "GRPDEFORMER.h"
#include "GRPELEMENT.h"
#include "GRPFACTORY.h"
#include "GRPFILE3DFBX.h"
#include "GRPLIGHT.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "LOG.h"

namespace {

// Walks the object links in file order and attaches each source record to its destination,
// choosing the routine by the kind of the source. A record starts in one of the reader's own maps;
// when an owner accepts it, Take moves it to the matching placed map, where Look still finds it
// for later links. This lets links arrive in different orders, and keeps a record from being given
// to two owners. The link routines return true for a link made or skipped, and false to stop the
// whole pass.
const char* const kSource = "GRPFILE3DFBX::LoadDictionary";

// Log lines print ids with "%u": the low 32 bits.
unsigned Low(int64_t id) { return static_cast<unsigned>(static_cast<uint64_t>(id) & 0xFFFFFFFFu); }

// The record under the id, whether the reader still owns it or has handed it on.
template <class T>
T* Look(const ZMAP<int64_t, T*>& owned, const ZMAP<int64_t, T*>& placed, int64_t id) {
  // The result is for reading or linking only. It does not tell which map held the record, so code
  // that passes on ownership must also call Take.
  T* record = owned.Get(id);
  return record ? record : placed.Get(id);
}

// Moves the reader's record to the placed map: its new owner deletes it.
// Null when the reader does not hold it (missing, or handed on before).
template <class T>
T* Take(ZMAP<int64_t, T*>& owned, ZMAP<int64_t, T*>& placed, int64_t id) {
  // Find gives a position that holds only until the map changes, so the pointer is fetched before
  // the entry is deleted.
  const int at = owned.Find(id);
  if (at < 0) return nullptr;
  T* record = owned.FastGetElement(static_cast<uint32_t>(at));
  owned.Delete(id);
  // Filed again at once, so a later link that names this id as its destination still finds the
  // record through Look.
  AddOnce(placed, id, record);
  return record;
}

GRPELEMENT* NewElement() {
  // Elements come from the graphics factory when there is one, and are plain GRPELEMENT objects
  // otherwise. The result can be null, which LinkGeometry checks.
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  GRPFACTORY* graphics = factory ? factory->GetGraphicsFactory() : nullptr;
  return graphics ? graphics->CreateElement() : new (std::nothrow) GRPELEMENT();
}

}  // namespace

// ---------------------------------------------------------------- helpers

void GRPFILE3DFBX::ForgetPlacedRecords() {
  // Only the entries go, without DeleteElementContents: these records belong to the owners they
  // were handed to, and deleting them here would free them twice.
  placedElements.DeleteAll();
  placedSkins.DeleteAll();
  placedClusters.DeleteAll();
  placedDeformers.DeleteAll();
  placedSubDeformers.DeleteAll();
  placedLayers.DeleteAll();
  placedNodes.DeleteAll();
  placedCurves.DeleteAll();
}

bool GRPFILE3DFBX::ConnectionError(const char* format, int64_t first, int64_t second) {
  // Returns false even when error logging is off, so "return ConnectionError(...)" stops the pass
  // either way. A format with a single "%u" prints the first id and ignores the second.
  if (logFlags & LOG_ERRORS) QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, kSource, format, Low(first), Low(second));
  return false;
}

// ---------------------------------------------------------------- pass

// Phase 3: every "OO" link, each a step of the second half of the progress.
bool GRPFILE3DFBX::LoadObjectConnections() {
  if (logFlags & LOG_PROGRESS)
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, kSource, "processing Dictionary : Connections");
  phase = 3;
  const uint32_t count = ObjectConnections.GetSize();
  for (uint32_t i = 0; i < count; ++i) {
    UpdateProgress();
    // The key is the child side of the link and the element is the parent side. Walking by
    // position keeps the file order, on which the choice between first mesh and instance in
    // LinkGeometry depends.
    const int64_t source = ObjectConnections.FastGetKey(i);
    const int64_t destination = ObjectConnections.FastGetElement(i);
    if (logFlags & LOG_OBJECT_CONNECTIONS)
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_VERBOSE, kSource, "Attaching %15u -> %15u", Low(source),
                          Low(destination));
    // One false ends the pass and leaves the remaining links undone. A link that may merely be
    // skipped must return true.
    if (!LinkObject(source, destination)) return false;
  }
  return true;
}

bool GRPFILE3DFBX::LinkObject(int64_t source, int64_t destination) {
  // Only the source's kind is looked at here; where the destination's kind matters, the link
  // routines ask for it themselves.
  const int kind = GetKind(source);
  switch (kind) {
    case 1:
    case KIND_MODEL_NULL:
    case KIND_MODEL_MESH:
    case KIND_MODEL_CAMERA:
    case KIND_MODEL_LIGHT:
    case KIND_MODEL_ROOT: return LinkModel(source, destination);

    case KIND_LIGHT_ATTRIBUTE: {
      GRPLIGHT* owner = LightModels.Get(destination);
      // Both lights are looked up before giving up, so a link with both ends missing logs both
      // ids.
      if (owner == nullptr)
        QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, kSource, "Light %u not found", Low(destination));
      GRPLIGHT* attribute = LightAttributes.Get(source);
      if (attribute == nullptr)
        QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, kSource, "Light %u not found", Low(source));
      if (owner == nullptr || attribute == nullptr) return true;
      // The attribute's state is copied into the model's light. The attribute record stays in
      // LightAttributes and does not change hands.
      if (!owner->CopyFrom(attribute)) {
        QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, kSource, "Error copying light state %lld",
                            static_cast<long long>(source));
        return true;
      }
      // Records which model the attribute went to. Both ids then get the light's name as label, so
      // a lookup by either id leads to the same name.
      AddOnce(AttributeOwners, source, destination);
      SetObjectLabel(source, owner->GetName());
      SetObjectLabel(destination, owner->GetName());
      return true;
    }

    case KIND_CAMERA_ATTRIBUTE: {
      // Either camera missing: nothing to copy.
      GRPCAMERA* owner = CameraModels.Get(destination);
      GRPCAMERA* attribute = CameraAttributes.Get(source);
      if (owner && attribute) {
        owner->CopyFrom(*attribute);
        AddOnce(AttributeOwners, source, destination);
      }
      return true;
    }

    case KIND_GEOMETRY_MESH:
      // With no geometry bit set in the mask, the link is skipped before a missing element could
      // count as an error.
      if ((loadMask & LOAD_ANY_GEOMETRY) == 0) return true;
      return LinkGeometry(source, destination);

    case KIND_MATERIAL: {
      GRPMATERIAL* material = Materials.Get(source);
      if (material == nullptr) return ConnectionError("FBX: Error, Unknown Material id %u", destination);
      GRPNODE* node = nullptr;
      // The object's node of that label is preferred, and the reader's own mesh node is the
      // fallback. If neither exists the link is dropped without stopping the pass.
      if (HasObjectLabel(destination) && object) node = object->FindNode(GetObjectLabel(destination));
      if (node == nullptr) node = MeshNodes.Get(destination);
      // The material is not taken out of Materials, so several models can be linked to the same
      // one.
      if (node) node->SetMaterial(material);
      return true;
    }

    case KIND_ANIMATION_LAYER:
    case KIND_ANIMATION_CURVE_NODE: return LinkAnimationRecord(kind, source, destination);

    case KIND_BLEND_SHAPE:
    case KIND_BLEND_SHAPE_CHANNEL:
    case KIND_GEOMETRY_SHAPE:
    case KIND_MODEL_LIMB:
    case KIND_CLUSTER:
    case KIND_SKIN: return LinkDeformerRecord(kind, source, destination);

    default: return true;  // attributes, textures, stacks, curves, videos, poses: nothing to link
  }
}

// ---------------------------------------------------------------- models

bool GRPFILE3DFBX::LinkModel(int64_t source, int64_t destination) {
  // The maps are tried in the order mesh, locator, light, camera, and the first hit is used. A
  // source in none of them is skipped.
  GRPNODE* node = MeshNodes.Get(source);
  if (node == nullptr) node = LocatorNodes.Get(source);
  if (node == nullptr) {
    if (GRPLIGHT* light = LightModels.Get(source)) {
      node = light;
      // Lights and cameras are also listed in the object, whatever parent they get below. The
      // check by name keeps a second link of the same light from listing it again.
      if (object && object->FindLight(light->GetName()) == nullptr) object->AddLight(light);
    } else if (GRPCAMERA* camera = CameraModels.Get(source)) {
      node = camera;
      if (object && object->FindCamera(camera->GetName()) == nullptr) object->AddCamera(camera);
    } else {
      return true;
    }
  }

  // Id 0 stands for the top of the scene and has no record of its own, so it is handled apart
  // below.
  if (destination != 0) {
    GRPNODE* parent = nullptr;
    // The destination's kind picks the one map its record can be in; limbs are included, so a mesh
    // or light can hang from a bone.
    switch (GetKind(destination)) {
      case 1:
      case KIND_MODEL_MESH: parent = MeshNodes.Get(destination); break;
      case KIND_MODEL_NULL: parent = LocatorNodes.Get(destination); break;
      case KIND_MODEL_CAMERA: parent = CameraModels.Get(destination); break;
      case KIND_MODEL_LIGHT: parent = LightModels.Get(destination); break;
      case KIND_MODEL_LIMB: parent = LimbModels.Get(destination); break;
      default: break;  // a Root model among them
    }
    // A node is never linked to itself. With no parent found it stays where it is, though it is
    // still marked as not loaded.
    if (parent && parent != node) node->LinkTo(parent);
    node->SetLoaded(false);
    return true;
  }

  if (object == nullptr) return true;
  // Handles a model whose label already names a node in the object: that node is used, and nothing
  // is added a second time.
  if (HasObjectLabel(source) && GetKind(source) != KIND_MODEL_ROOT) {
    if (GRPNODE* named = object->FindNode(GetObjectLabel(source))) {
      // Linked to the root once: a second root link leaves it where it is.
      if (named->GetParent() == nullptr && object->GetRootNode() && named != object->GetRootNode())
        named->LinkTo(object->GetRootNode());
      return true;
    }
  }
  // Reached when the object has no node of that label, or the source is a Root model. The node
  // goes under the root, unless it is the root, and is then added to the object.
  if (GRPNODE* root = object->GetRootNode()) {
    if (node != root) node->LinkTo(root);
    root->SetLoaded(false);
  }
  object->AddNode(node);
  return true;
}

// ---------------------------------------------------------------- geometry

bool GRPFILE3DFBX::LinkGeometry(int64_t source, int64_t destination) {
  // Searches the placed map as well, because a geometry given to one model must still be found
  // when a second model links to it.
  GRPELEMENT* element = Look(GeometryElements, placedElements, source);
  if (element == nullptr) {
    if (loadMask & LOAD_GEOMETRY) return true;
    return ConnectionError("FBX: Error, Invalid Geometry node %u", destination);
  }

  GRPNODE* node = nullptr;
  // Uses the same order as the material link: the object's node by label first, then MeshNodes.
  if (HasObjectLabel(destination) && object) node = object->FindNode(GetObjectLabel(destination));
  if (node == nullptr) node = MeshNodes.Get(destination);
  if (node == nullptr) return ConnectionError("FBX: Error, Invalid Geometry node target %u", destination);

  // A geometry used by a second model: an instance sharing the first mesh.
  const bool used = GeometryElements.Find(source) < 0 || (object && object->GetElements().Find(element) >= 0);
  // If geometry 10 is linked to models 20 and 30, the first link finds it in GeometryElements and
  // moves it on. At the second link Find is negative, so model 30 gets a new element sharing that
  // mesh.
  if (used) {
    GRPELEMENT* instance = NewElement();
    if (instance == nullptr) {
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, kSource, "GRPFILE3DFBX::LoadDictionary : Not enought memory");
      return false;
    }
    instance->ShareMeshOf(element);
    element = instance;
  } else {
    // The first use hands over the loaded element itself. Taking it is what makes the next link to
    // this geometry count as an instance.
    Take(GeometryElements, placedElements, source);
  }
  element->SetNode(node);
  node->SetLoaded(false);
  if (object) {
    object->AddElement(element);
  } else if (used) {
    // Only an instance is deleted, since it was made in this call. The loaded element remains
    // listed in placedElements.
    delete element;  // nobody to own the instance
  }
  return true;
}

// ---------------------------------------------------------------- deformers and skins

bool GRPFILE3DFBX::LinkDeformerRecord(int kind, int64_t source, int64_t destination) {
  switch (kind) {
    case KIND_BLEND_SHAPE: {
      GRPDEFORMER* deformer = Look(Deformers, placedDeformers, source);
      if (deformer == nullptr) return ConnectionError("FBX: Unknown Deformer %u ", source);
      // The geometry may already have been placed by an earlier link to its model, so both maps
      // are searched.
      GRPELEMENT* element = Look(GeometryElements, placedElements, destination);
      if (element == nullptr) {
        if (loadMask & LOAD_DEFORMERS) return true;
        return ConnectionError("FBX: Unknown Geometry target %u ", source);
      }
      // The element owns its deformers: handed once.
      if (Take(Deformers, placedDeformers, source) == nullptr) return true;
      // The pointer from Look is still good after Take, which moves the map entry and not the
      // record. The link is set both ways: the element gets the deformer, and the deformer gets
      // its target.
      element->SetMorphDeformer(deformer);
      deformer->SetTarget(element);
      return true;
    }

    case KIND_BLEND_SHAPE_CHANNEL: {
      GRPSUBDEFORMER* channel = Look(SubDeformers, placedSubDeformers, source);
      // A missing channel stops the pass, while a missing deformer further down only skips the
      // link.
      if (channel == nullptr) {
        if (logFlags & LOG_ERRORS)
          QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, kSource,
                              "FBX: Attaching Subdeformer %u to Deformer layer: %u ", Low(source), Low(destination));
        return false;
      }
      GRPDEFORMER* deformer = Look(Deformers, placedDeformers, destination);
      if (deformer == nullptr) return true;
      if (logFlags & LOG_WARNINGS)
        QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, kSource,
                            "FBX: Attaching Subdeformer %u to Deformer layer: %u ", Low(source), Low(destination));
      // The channel is added only by the link that takes it, so a repeated link cannot add it
      // twice.
      if (Take(SubDeformers, placedSubDeformers, source)) deformer->AddSubDeformer(channel);
      return true;
    }

    case KIND_GEOMETRY_SHAPE: {
      // Tested with Find, so an id that is not filed is told apart before the pointer is read.
      if (Shapes.Find(source) < 0)
        return ConnectionError("FBX: Error Attaching Unknown Subdeformer Shape %u to SubDeformer layer: %u ", source,
                               destination);
      GRPSUBDEFORMER* channel = Look(SubDeformers, placedSubDeformers, destination);
      if (channel == nullptr)
        return ConnectionError("FBX: Attaching Subdeformer %u to Deformer layer: %u ", source, destination);
      // The channel owns its shape.
      GRPSUBDEFORMER::SHAPE* shape = Shapes.Get(source);
      // Shapes have no placed map: once handed over, the id is gone, and a second link for it ends
      // in the error above. The channel is looked up first, so a failed link leaves the shape with
      // the reader.
      Shapes.Delete(source);
      channel->SetShape(shape);
      if (logFlags & LOG_WARNINGS)
        QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, kSource,
                            "FBX: Attaching Subdeformer Shape %u to SubDeformer: %u ", Low(source), Low(destination));
      return true;
    }

    case KIND_MODEL_LIMB: {
      // A missing limb, cluster or parent skips the link.
      GRPSKIN::LIMB* limb = LimbModels.Get(source);
      if (limb == nullptr) return true;
      if (destination == 0) {
        if (object) {
          // A limb with no parent goes under the object's root, if there is one, and is added to
          // the object's nodes in both cases.
          if (GRPNODE* root = object->GetRootNode()) limb->LinkTo(root);
          object->AddNode(limb);
        }
        return true;
      }
      switch (GetKind(destination)) {
        case KIND_CLUSTER:
          // The limb stays in LimbModels, so one link can give it to a cluster and another can set
          // its parent limb. The cluster is found even if it already belongs to a skin.
          if (GRPSKIN::CLUSTER* cluster = Look(SkinClusters, placedClusters, destination)) cluster->AddLimb(limb);
          break;
        case KIND_MODEL_LIMB:
          if (GRPSKIN::LIMB* parent = LimbModels.Get(destination); parent && parent != limb) limb->LinkTo(parent);
          break;
        case KIND_MODEL_ROOT:
          // A Root model's node is looked up among the locators, not the limbs.
          if (GRPNODE* parent = LocatorNodes.Get(destination)) limb->LinkTo(parent);
          break;
        default: break;
      }
      return true;
    }

    case KIND_CLUSTER: {
      GRPSKIN* skin = Look(Skins, placedSkins, destination);
      // The Find test comes before Take, so AddCluster does not get null when the cluster was
      // handed on earlier. Without a skin the cluster stays in the reader's map.
      if (skin && SkinClusters.Find(source) >= 0) skin->AddCluster(Take(SkinClusters, placedClusters, source));
      return true;
    }

    case KIND_SKIN: {
      // Skins are skipped when deformers were not asked for; otherwise their absence would stop
      // the pass as an error.
      if ((loadMask & LOAD_DEFORMERS) == 0) return true;
      GRPSKIN* skin = Look(Skins, placedSkins, source);
      if (skin == nullptr) return ConnectionError("FBX: Error, Unknown Skin Deformer Connection %u", source);
      GRPELEMENT* element = Look(GeometryElements, placedElements, destination);
      if (element == nullptr)
        return ConnectionError("FBX: Error, Unknown Skin Deformer Target Geometry Connection %u", source);
      // The element is looked up before the skin is taken, so a link with an unknown geometry
      // leaves the skin with the reader.
      if (Take(Skins, placedSkins, source)) element->SetSkin(skin);
      return true;
    }

    default: return true;
  }
}

// ---------------------------------------------------------------- animation

bool GRPFILE3DFBX::LinkAnimationRecord(int kind, int64_t source, int64_t destination) {
  if (kind == KIND_ANIMATION_LAYER) {
    if ((loadMask & LOAD_ANIMATION) == 0) return true;
    GRPANIMATION::LAYER* layer = Look(AnimationLayers, placedLayers, source);
    if (layer == nullptr) return ConnectionError("FBX: Error, Invalid Animation Layer %u", source);
    // Stacks are looked up in one map only, since no link hands them on; several layers can be
    // added to the same stack.
    GRPANIMATION::STACK* stack = AnimationStacks.Get(destination);
    if (stack == nullptr) return ConnectionError("FBX: Error, Invalid Animation Stack %u", destination);
    // The stack owns its layers: handed once.
    if (Take(AnimationLayers, placedLayers, source) == nullptr) return true;
    stack->AddLayer(layer);
    // The layer takes its time span from the stack, as read from LocalStart and LocalStop, so the
    // stack must have been loaded before this pass.
    layer->SetEnd(stack->GetLocalStop());
    layer->SetStart(stack->GetLocalStart());
    return true;
  }

  // A curve node.
  if (destination == 0) return true;
  GRPANIMATION::NODE* node = Look(AnimationNodes, placedNodes, source);
  if (node == nullptr) return ConnectionError("FBX: Error, Invalid Animation Node %u", destination);
  const int target = GetKind(destination);
  // An id with no known kind stops the pass. A known kind other than a layer is logged and
  // skipped.
  if (target == KIND_NONE) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, kSource, "FBX: Error, Unknown Animation Target Type %u ",
                        Low(destination));
    return false;
  }
  if (target != KIND_ANIMATION_LAYER) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, kSource,
                        "FBX: Warning, Unexpected Object-to-Object Animation Target Type %u ", Low(destination));
    return true;
  }
  // If the layer is not found, the && keeps Take from running: the node stays in AnimationNodes,
  // where ReleaseAnimationRecords deletes it.
  GRPANIMATION::LAYER* layer = Look(AnimationLayers, placedLayers, destination);
  // The layer owns its nodes: handed once.
  if (layer && Take(AnimationNodes, placedNodes, source)) layer->AddNode(node);
  return true;
}
