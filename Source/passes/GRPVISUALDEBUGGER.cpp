// GRPVISUALDEBUGGER: the debug objects. Each hangs its line elements on the
// nodes they show, so the scene moves them every frame, and is added to the
// scene and appended to its object list.
//
// Sections: Build; the common tail; object builders.
#include <new>

#include "GRPANIMATION.h"
#include "GRPCAMERA.h"
#include "GRPDEBUGGER.h"
#include "GRPELEMENT.h"
#include "GRPLIGHT.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "GRPSCENE.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPSKIN.h"

namespace {
constexpr float BoneLength = 15.0f;
// The up line ends at the up vector times this value.
constexpr float UpLineEnd = 5.0f;
}  // namespace

// ============================================================ Build

bool GRPVISUALDEBUGGER::Build(int32_t flags) {
  if (!scene) return false;
  // What the scene holds now; the debug objects and nodes made below are
  // not visited.
  const uint32_t objectCount = scene->GetAnimatedObjects().GetSize();
  // The counts are taken first because Finish makes a node and an object for each debug object.
  // Looping over the live node list would give every new root a locator of its own, which makes
  // another root, without end. The second test in each loop guards against a list that has shrunk.
  const uint32_t nodeCount = scene->GetNodes().GetSize();
  const uint32_t cameraCount = scene->GetCameras().GetSize();
  const uint32_t lightCount = scene->GetLights().GetSize();

  // The builders' results are ignored: one that fails returns null and leaves nothing behind, and
  // Build goes on with the rest and still returns true.
  for (uint32_t i = 0; i < objectCount && i < scene->GetAnimatedObjects().GetSize(); ++i) {
    GRPOBJECT* object = scene->GetAnimatedObjects().Get(i);
    if (!object) continue;
    if (flags & GRPDEBUGFLAG::BOXES) CreateBoundingBox(object);
    if (flags & GRPDEBUGFLAG::SKINS) {
      ZVECTOR<GRPELEMENT*>& elements = object->GetElements();
      for (uint32_t e = 0; e < elements.GetSize(); ++e)
        if (GRPELEMENT* element = elements.Get(e); element && element->GetSkin()) CreateSkin(element);
    }
    if (flags & GRPDEBUGFLAG::NORMALS) CreateNormalViewer(object);
  }
  if (flags & GRPDEBUGFLAG::LIGHTS)
    for (uint32_t i = 0; i < lightCount && i < scene->GetLights().GetSize(); ++i)
      CreateLightLocator(scene->GetLights().Get(i));
  if (flags & GRPDEBUGFLAG::CAMERAS)
    for (uint32_t i = 0; i < cameraCount && i < scene->GetCameras().GetSize(); ++i)
      CreateCamera(scene->GetCameras().Get(i));
  if (flags & GRPDEBUGFLAG::NODES)
    for (uint32_t i = 0; i < nodeCount && i < scene->GetNodes().GetSize(); ++i) CreateLocator(scene->GetNodes().Get(i));

  // Shows the animated objects and hides the listed ones: the debug objects
  // are both and start hidden, until the object flags show bit 2.
  scene->SetObjectFlags(1);
  return true;
}

// ============================================================ the common tail

void GRPVISUALDEBUGGER::DeleteParts(std::vector<PART>& parts) {
  // For elements that no object has taken yet. Clearing the list keeps a later call from deleting
  // them again.
  for (PART& part : parts) delete part.element;
  parts.clear();
}

// Takes over the parts whatever the outcome: the list is empty on return, so callers must not
// delete the elements after this call. Each element hangs on its own part's node, while the
// object's root is a new node linked under the source. Returns null when there is no scene or when
// the object or its root cannot be made.
GRPOBJECT* GRPVISUALDEBUGGER::Finish(std::vector<PART>& parts, GRPNODE* source, const std::string& rootName,
                                     const char* programName) {
  GRPOBJECT* object = scene ? new (std::nothrow) GRPOBJECT() : nullptr;
  if (!object) {
    DeleteParts(parts);
    return nullptr;
  }
  for (PART& part : parts) {
    part.element->SetNode(part.node);
    if (part.node) part.node->SetModified(true);
    object->AddElement(part.element);
  }
  // The object holds the elements from here on, so the failure path below deletes the object and
  // not the parts.
  parts.clear();

  GRPNODE* root = scene->CreateNode();
  if (!root) {
    delete object;
    return nullptr;
  }
  object->SetRootNode(root);
  // Without a source the root stays unnamed and unlinked and the program is not set, though the
  // elements still follow their own nodes.
  if (source) {
    root->SetName(rootName.c_str());
    root->LinkTo(source);
    if (programName) object->SetProgram(GRPSHADERLIBRARY::Instance()->FindByName(programName));
    root->SetModified(true);
  }
  scene->Add(object);
  scene->GetObjects().Add(object);
  return object;
}

// ============================================================ object builders

GRPOBJECT* GRPVISUALDEBUGGER::CreateBoundingBox(GRPOBJECT* object) {
  if (!scene || !object) return nullptr;
  std::vector<PART> parts;
  ZVECTOR<GRPELEMENT*>& elements = object->GetElements();
  for (uint32_t i = 0; i < elements.GetSize(); ++i) {
    GRPELEMENT* element = elements.Get(i);
    GRPELEMENT* box = ConstructBoundingBox(element);
    if (!box) {
      DeleteParts(parts);
      return nullptr;
    }
    // Instances show apart from the elements that own their meshes.
    box->SetProgram(GRPSHADERLIBRARY::Instance()->FindByName(element->IsInstance() ? "Yellow" : "Basic"));
    parts.push_back({box, element->GetNode()});
  }
  GRPNODE* root = object->GetRootNode();
  return Finish(parts, root, "Debug Object::BoundingBox::" + (root ? root->GetName() : std::string()), nullptr);
}

// Works like CreateBoundingBox but skips null elements and instances. An object made up only of
// instances still yields a debug object, one without elements.
GRPOBJECT* GRPVISUALDEBUGGER::CreateNormalViewer(GRPOBJECT* object) {
  if (!scene || !object) return nullptr;
  std::vector<PART> parts;
  ZVECTOR<GRPELEMENT*>& elements = object->GetElements();
  for (uint32_t i = 0; i < elements.GetSize(); ++i) {
    GRPELEMENT* element = elements.Get(i);
    // An instance's normals are its owner's.
    if (!element || element->IsInstance()) continue;
    GRPELEMENT* normals = CreateNormalViewerElement(element);
    if (!normals) {
      DeleteParts(parts);
      return nullptr;
    }
    parts.push_back({normals, element->GetNode()});
  }
  GRPNODE* root = object->GetRootNode();
  return Finish(parts, root, "Debug Object::NormalViewer:: " + (root ? root->GetName() : std::string()), "Basic");
}

GRPOBJECT* GRPVISUALDEBUGGER::CreateLocator(GRPNODE* node) {
  if (!scene || !node) return nullptr;
  GRPELEMENT* cross = ConstructLocator();
  if (!cross) return nullptr;
  std::vector<PART> parts{{cross, node}};
  return Finish(parts, node, "DebugObject::Locator::" + node->GetName(), "Green");
}

GRPOBJECT* GRPVISUALDEBUGGER::CreateLightLocator(GRPLIGHT* light) {
  if (!scene || !light) return nullptr;
  GRPELEMENT* marker = ConstructLightLocator();
  if (!marker) return nullptr;
  std::vector<PART> parts{{marker, light}};
  return Finish(parts, light, "DebugObject::LightLocator::" + light->GetName(), "Yellow");
}

// Collects a cube at the camera, a line to the target with a cube on it, and a line for the up
// direction, then hands them to Finish. The flag built carries the first failure forward, so later
// steps are skipped and a single exit deletes what was made.
GRPOBJECT* GRPVISUALDEBUGGER::CreateCamera(GRPCAMERA* camera) {
  if (!scene || !camera) return nullptr;
  std::vector<PART> parts;
  // A null element is not stored but reported as false, so the && chains below stop constructing
  // at the first failure.
  auto add = [&parts](GRPELEMENT* element, GRPNODE* node) {
    if (element) parts.push_back({element, node});
    return element != nullptr;
  };
  bool built = add(ConstructCube(), camera);
  if (GRPNODE* target = camera->GetTarget(); built && target) {
    // Placed as they are now, whether or not a frame has run since they moved.
    for (GRPNODE* node : {static_cast<GRPNODE*>(camera), target}) {
      node->Update();
      node->UpdateWorldMatrix();
    }
    GRPVECTOR eye, aim;
    camera->GetWorldPosition(eye);
    target->GetWorldPosition(aim);
    const float distance = GRPVECTOR::Distance(eye, aim);
    // The line is in the camera's own space, where the view runs along -Z: with the eye at (0, 0,
    // 10) and the aim at the origin it ends at (0, 0, -10), which reaches the target when the
    // camera faces it.
    built = add(ConstructLine(GRPPOINT(0, 0, 0), GRPPOINT(0, 0, -distance)), camera) && add(ConstructCube(), target);
    target->SetModified(true);
  }
  // The up node is the node whose position the camera's up direction follows.
  if (GRPNODE* positionNode = camera->GetUpNode(); built && positionNode) {
    // Only the up node's height is used: at y = 50 the line runs from the camera's origin to (0,
    // 50, 0).
    built = add(ConstructCube(), camera) &&
            add(ConstructLine(GRPPOINT(0, 0, 0), GRPPOINT(0, positionNode->GetPosition().y, 0)), camera);
  } else if (built) {
    const GRPVECTOR& up = camera->GetUpVector();
    const float from = static_cast<float>(scale);
    // With up (0, 1, 0) and a scale of 1 the line runs from (0, 1, 0) to (0, 5, 0); the start
    // moves with the scale, the end does not.
    built = add(ConstructLine(GRPPOINT(up.x * from, up.y * from, up.z * from),
                              GRPPOINT(up.x * UpLineEnd, up.y * UpLineEnd, up.z * UpLineEnd)),
                camera);
  }
  if (!built) {
    DeleteParts(parts);
    return nullptr;
  }
  // This colours the camera's own material attributes, not the debug object's, and is done only
  // once all parts exist.
  camera->GetMaterialAttributes().SetDiffuse(GRPCOLOR(0.0f, 0.0f, 1.0f, 0.0f));
  return Finish(parts, camera, "Debug Object::Camera::" + camera->GetName(), "Blue");
}

// Draws one line for each limb that has a parent, hung on the parent and not on the limb. Limbs
// sharing a parent therefore give lines that lie on top of each other: three children, three equal
// lines. A single failed line discards them all.
GRPOBJECT* GRPVISUALDEBUGGER::CreateSkin(GRPELEMENT* element) {
  GRPSKIN* skin = element ? element->GetSkin() : nullptr;
  if (!scene || !skin) return nullptr;
  std::vector<PART> parts;
  ZVECTOR<GRPSKIN::CLUSTER*>& clusters = skin->GetClusters();
  for (uint32_t c = 0; c < clusters.GetSize(); ++c) {
    GRPSKIN::CLUSTER* cluster = clusters.Get(c);
    if (!cluster) continue;
    ZVECTOR<GRPSKIN::LIMB*>& limbs = cluster->GetLimbs();
    for (uint32_t l = 0; l < limbs.GetSize(); ++l) {
      GRPSKIN::LIMB* limb = limbs.Get(l);
      GRPNODE* parent = limb ? limb->GetParent() : nullptr;
      if (!parent) continue;
      GRPELEMENT* bone = ConstructLine(GRPPOINT(0, 0, 0), GRPPOINT(BoneLength, 0, 0));
      if (!bone) {
        DeleteParts(parts);
        return nullptr;
      }
      parts.push_back({bone, parent});
    }
  }
  return Finish(parts, element->GetNode(), "Debug Object::Skin::" + skin->GetName(), "Pink");
}

// The control only decides whether there is a grid: it must have at least one stack, and nothing
// else is read from it. Unlike the other builders this one needs no scene and does not go through
// Finish, so the caller receives an object that is in no scene list.
GRPOBJECT* GRPVISUALDEBUGGER::CreateGrid(GRPANIMATION::CONTROL* control) {
  if (!control || control->GetStacks().GetSize() == 0) return nullptr;
  GRPDEBUGPOINTS axes, lines;
  axes.AddSegment(GRPPOINT(0, -100, 0), GRPPOINT(0, 100, 0));
  axes.AddSegment(GRPPOINT(0, 0, 0), GRPPOINT(100, 0, 0));
  // Runs from -100 to 90, 20 values. Zero is left to the axes, which gives 19 horizontal lines;
  // the vertical ones start at x = 10 and end at 90, so there are 9.
  for (int v = -100; v < 100; v += 10) {
    const float at = static_cast<float>(v);
    if (v != 0) lines.AddSegment(GRPPOINT(0, at, 0), GRPPOINT(100, at, 0));
    if (v > 0) lines.AddSegment(GRPPOINT(at, -100, 0), GRPPOINT(at, 100, 0));
  }
  // A failed AddSegment is remembered by the point list, so one check after the loop covers every
  // segment.
  if (axes.HasFailed() || lines.HasFailed()) return nullptr;

  // The grid is the caller's: its root node is the object's own.
  GRPOBJECT* grid = new (std::nothrow) GRPOBJECT();
  GRPNODE* root = grid ? grid->CreateNode() : nullptr;
  GRPELEMENT* axisElement = root ? ConstructDummy(axes, 1.0) : nullptr;
  GRPELEMENT* lineElement = axisElement ? ConstructDummy(lines, 1.0) : nullptr;
  // Each step above runs only if the one before it succeeded, so a null lineElement stands for a
  // failure anywhere in the chain. Deleting a null pointer does nothing, and axisElement needs its
  // own delete because the grid has not taken it yet.
  if (!lineElement) {
    delete axisElement;
    delete grid;
    return nullptr;
  }
  grid->SetRootNode(root);
  lineElement->SetProgram(GRPSHADERLIBRARY::Instance()->FindByName("Gray"));
  for (GRPELEMENT* element : {axisElement, lineElement}) {
    element->SetNode(root);
    grid->AddElement(element);
  }
  return grid;
}
