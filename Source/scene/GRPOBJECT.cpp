// Scene objects. Sections: construction and destruction, observer part,
// building, look-ups, applied to every element, animation, report and box,
// element setups.
#include "GRPOBJECT.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <unordered_set>

#include "AI.h"
#include "CODES.h"
#include "FACTORY.h"
#include "GRPANIMATION.h"
#include "GRPCAMERA.h"
#include "GRPELEMENT.h"
#include "GRPFACTORY.h"
#include "GRPLIGHT.h"
#include "GRPMATERIAL.h"
#include "GRPNODE.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPSHAPE.h"
#include "GRPTEXTCONTAINER.h"
#include "LOG.h"

namespace {

// Index of the first entry that is the subject, or -1. Compared as
// subjects: a member may be half destroyed, so it is never asked anything.
template <typename T>
int FindSubject(ZVECTOR<T*>& list, GRPSUBJECT* subject) {
  for (uint32_t i = 0; i < list.GetSize(); i++) {
    // The null test comes first because a null entry would otherwise match a null subject.
    if (list.FastGet(i) && static_cast<GRPSUBJECT*>(list.FastGet(i)) == subject) return static_cast<int>(i);
  }
  return -1;
}

// Takes out the first match only, so a member listed twice keeps its second entry. False means it
// was not listed.
template <typename T>
bool UnlistSubject(ZVECTOR<T*>& list, GRPSUBJECT* subject) {
  int index = FindSubject(list, subject);
  if (index < 0) return false;
  list.DeleteIndex(static_cast<uint32_t>(index));
  return true;
}

// Last entry whose name matches, searching from the end.
template <typename T>
T* FindLastByName(ZVECTOR<T*>& list, const std::string& name) {
  // Among equal names the one nearest the end wins. The test i-- > 0 lets the unsigned index run
  // down to 0 and stops at once on an empty list.
  for (uint32_t i = list.GetSize(); i-- > 0;) {
    T* item = list.FastGet(i);
    if (item && item->GetName() == name) return item;
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- construction and destruction

GRPOBJECT::GRPOBJECT() {
  // The object owns its control. It may be null after a failed allocation, so the methods here
  // test it before use.
  control = new (std::nothrow) GRPANIMATION::CONTROL();
  if (control) control->SetOwner(this);
}

// Deletes the listed elements, cameras, lights, nodes, poses and shapes, then control and logic.
// Generators and passes are held by pointer and not deleted here.
GRPOBJECT::~GRPOBJECT() {
  // Whoever lists the object (a scene) hears of its end while it is whole;
  // then the observers go, so that they do not hear each dying member.
  GRPSUBJECT::Notify(GRPMESSAGE::DESTROYED);
  RemoveAllObservers();

  // Members may stand twice in a list or in two lists (a camera is also a
  // node), and a dying member's message takes it out of the lists while this
  // runs: delete from snapshots and remember what has gone.
  std::unordered_set<const void*> deleted;
  // True once per address: insert reports false the second time, and null never passes.
  auto firstTime = [&deleted](const void* address) { return address && deleted.insert(address).second; };

  ZVECTOR<GRPELEMENT*> elementSnapshot(elements);
  ZVECTOR<GRPCAMERA*> cameraSnapshot(cameras);
  ZVECTOR<GRPLIGHT*> lightSnapshot(lights);
  ZVECTOR<GRPNODE*> nodeSnapshot(nodes);
  ZVECTOR<GRPSKIN::POSE*> poseSnapshot(poses);
  ZVECTOR<GRPSHAPE*> shapeSnapshot(shapes);
  // Emptied before the first delete, so a dying member's message finds no entry to remove and
  // these lists hold no dangling pointer. The snapshots copy pointers, not members.
  elements.DeleteAll();
  textElements.DeleteAll();
  cameras.DeleteAll();
  lights.DeleteAll();
  nodes.DeleteAll();
  poses.DeleteAll();
  shapes.DeleteAll();

  // Elements go before the listed nodes, so those nodes are not yet deleted by the loops below
  // when an element's destructor runs.
  for (uint32_t i = 0; i < elementSnapshot.GetSize(); i++) {
    GRPELEMENT* element = elementSnapshot.FastGet(i);
    if (firstTime(element)) delete element;
  }
  // Cameras, lights and nodes share one identity: the node part's address.
  for (uint32_t i = 0; i < cameraSnapshot.GetSize(); i++) {
    GRPCAMERA* camera = cameraSnapshot.FastGet(i);
    // The cast matters: the camera and its node part may start at different addresses, and without
    // it a camera also listed in nodes could be deleted twice.
    if (firstTime(static_cast<GRPNODE*>(camera))) delete camera;
  }
  for (uint32_t i = 0; i < lightSnapshot.GetSize(); i++) {
    GRPLIGHT* light = lightSnapshot.FastGet(i);
    if (firstTime(static_cast<GRPNODE*>(light))) delete light;
  }
  for (uint32_t i = 0; i < nodeSnapshot.GetSize(); i++) {
    GRPNODE* node = nodeSnapshot.FastGet(i);
    if (firstTime(node)) delete node;
  }
  for (uint32_t i = 0; i < poseSnapshot.GetSize(); i++) {
    GRPSKIN::POSE* pose = poseSnapshot.FastGet(i);
    if (firstTime(pose)) delete pose;
  }
  for (uint32_t i = 0; i < shapeSnapshot.GetSize(); i++) {
    GRPSHAPE* shape = shapeSnapshot.FastGet(i);
    if (firstTime(shape)) delete shape;
  }

  delete control;
  control = nullptr;
  delete logic;
  logic = nullptr;
}

// ---------------------------------------------------------------- observer part

int GRPOBJECT::GetSubjectType() { return GRPKIND::OBJECT; }

// Keeps the lists free of members that die or leave. A camera or light is looked for in three
// lists because it can also stand in nodes. Every message then goes on to NotifyFrom, whether
// handled here or not.
bool GRPOBJECT::Notify(int message, GRPSUBJECT* subject) {
  if (subject) {
    int kind = subject->GetSubjectType();
    if (message == GRPMESSAGE::DESTROYED) {
      if (kind == GRPKIND::CAMERA || kind == GRPKIND::LIGHT) {
        UnlistSubject(lights, subject);
        UnlistSubject(cameras, subject);
        UnlistSubject(nodes, subject);
      } else if (kind == GRPKIND::NODE) {
        UnlistSubject(nodes, subject);
      }
    } else if (message == GRPMESSAGE::DETACHED && kind == GRPKIND::ELEMENT) {
      int index = FindSubject(elements, subject);
      if (index >= 0) {
        // Fetched before the entry is deleted, as the index no longer names it afterwards. The
        // element is not destroyed: it leaves both lists and loses this observer, so deleting it
        // no longer falls to this object.
        GRPELEMENT* element = elements.FastGet(static_cast<uint32_t>(index));
        elements.DeleteIndex(static_cast<uint32_t>(index));
        UnlistSubject(textElements, subject);
        element->RemoveObserver(this);
      }
    }
  }
  return NotifyFrom(message, subject);
}

void GRPOBJECT::SetID(int64_t identifier) {
  for (uint32_t i = 0; i < elements.GetSize(); i++) {
    if (elements.FastGet(i)) elements.FastGet(i)->SetID(identifier);
  }
}

// ---------------------------------------------------------------- building

bool GRPOBJECT::AddNode(GRPNODE* node) { return nodes.Add(node); }
// Nodes, shapes and poses added this way belong to the object, whose destructor deletes them. A
// double entry does no harm there, since each address is deleted once.
bool GRPOBJECT::AddShape(GRPSHAPE* shape) { return shapes.Add(shape); }
bool GRPOBJECT::AddPose(GRPSKIN::POSE* pose) { return poses.Add(pose); }

bool GRPOBJECT::AddParticleGenerator(GRPPARTICLE::GENERATOR* generator) {
  generators.push_back(generator);
  return true;
}

bool GRPOBJECT::AddTextElement(GRPTEXTELEMENT* element) { return textElements.Add(element); }

bool GRPOBJECT::AddPass(GRPPASS* pass) {
  passes.push_back(pass);
  return true;
}

// An element without a node gets a new one, listed in nodes and hung under the root node if there
// is one. A node it brings along is used as it is, neither listed nor attached here. Observing the
// element lets its DETACHED message reach Notify.
bool GRPOBJECT::AddElement(GRPELEMENT* element) {
  if (!element) return false;
  if (!element->GetNode()) {
    GRPNODE* node = CreateNode();
    if (!node) return false;
    element->SetNode(node);
    if (rootNode) node->AttachTo(rootNode);
  }
  element->AddObserver(this);
  return elements.Add(element);
}

// The subscriptions let Notify drop the camera or its up node from the lists when either is
// destroyed. They cover the up node set at this moment, so set it before adding.
bool GRPOBJECT::AddCamera(GRPCAMERA* camera) {
  if (!camera) return false;
  if (camera->GetUpNode()) Subscribe(camera->GetUpNode());
  Subscribe(camera);
  return cameras.Add(camera);
}

bool GRPOBJECT::AddLight(GRPLIGHT* light) {
  if (!light) return false;
  if (light->GetUpNode()) Subscribe(light->GetUpNode());
  if (light->GetTarget()) Subscribe(light->GetTarget());
  Subscribe(light);
  return lights.Add(light);
}

// The new node has no parent yet; the caller attaches it, as AddElement does. The nodes list owns
// it from here on.
GRPNODE* GRPOBJECT::CreateNode() {
  GRPNODE* node = new (std::nothrow) GRPNODE();
  if (!node) return nullptr;
  nodes.Add(node);
  node->ResetMatrices();
  return node;
}

GRPCAMERA* GRPOBJECT::CreateCamera() {
  GRPCAMERA* camera = new (std::nothrow) GRPCAMERA();
  if (!camera) return nullptr;
  Subscribe(camera);
  cameras.Add(camera);
  QUORL::DEBUG::Print(1, "GRPOBJECT::CreateCamera", "OBJ:Create Camera %p", static_cast<void*>(camera));
  return camera;
}

GRPLIGHT* GRPOBJECT::CreateLight() {
  GRPLIGHT* light = new (std::nothrow) GRPLIGHT();
  if (!light) return nullptr;
  Subscribe(light);
  lights.Add(light);
  QUORL::DEBUG::Print(1, "GRPOBJECT::CreateLight", "OBJ:Create Light %p", static_cast<void*>(light));
  return light;
}

GRPELEMENT* GRPOBJECT::CreateElement() {
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  // The graphics factory, when present, decides the concrete type. If it returns null the call
  // fails; the plain GRPELEMENT serves only when there is no such factory.
  GRPFACTORY* graphics = factory ? factory->GetGraphicsFactory() : nullptr;
  GRPELEMENT* element = graphics ? graphics->CreateElement() : new (std::nothrow) GRPELEMENT();
  if (!element) return nullptr;
  Subscribe(element);
  AddElement(element);
  return element;
}

GRPCAMERA* GRPOBJECT::GetDefaultCamera() {
  // The sign is tested before the cast to unsigned, and the range on each call, because Notify can
  // shorten the list.
  if (defaultCamera < 0 || static_cast<uint32_t>(defaultCamera) >= cameras.GetSize()) return nullptr;
  return cameras.FastGet(static_cast<uint32_t>(defaultCamera));
}

// ---------------------------------------------------------------- look-ups

GRPNODE* GRPOBJECT::FindNode(const std::string& name) { return FindLastByName(nodes, name); }
GRPCAMERA* GRPOBJECT::FindCamera(const std::string& name) { return FindLastByName(cameras, name); }
GRPLIGHT* GRPOBJECT::FindLight(const std::string& name) { return FindLastByName(lights, name); }
// Matches the element's own name. With two elements named alike, this finds the later one and
// FindFirstElement the earlier.
GRPELEMENT* GRPOBJECT::FindElementByName(const std::string& name) { return FindLastByName(elements, name); }
GRPTEXTELEMENT* GRPOBJECT::FindTextElement(const std::string& name) { return FindLastByName(textElements, name); }

// Matches the name of the element's node, not of the element itself; elements without a node are
// passed over. ApplyElementSetup relies on this one.
GRPELEMENT* GRPOBJECT::FindElement(const std::string& name) {
  for (uint32_t i = elements.GetSize(); i-- > 0;) {
    GRPELEMENT* element = elements.FastGet(i);
    if (element && element->GetNode() && element->GetNode()->GetName() == name) return element;
  }
  return nullptr;
}

GRPELEMENT* GRPOBJECT::FindFirstElement(const std::string& name) {
  for (uint32_t i = 0; i < elements.GetSize(); i++) {
    GRPELEMENT* element = elements.FastGet(i);
    if (element && element->GetName() == name) return element;
  }
  return nullptr;
}

// ---------------------------------------------------------------- applied to every element

void GRPOBJECT::SetMaterial(GRPMATERIAL* value) {
  // Null is passed on too: the nodes then have no material but keep the attributes last copied,
  // since GRPNODE::SetMaterial copies only from a real one.
  material = value;
  if (rootNode) rootNode->SetMaterial(value);
  for (uint32_t i = 0; i < elements.GetSize(); i++) {
    GRPELEMENT* element = elements.FastGet(i);
    if (element && element->GetNode()) element->GetNode()->SetMaterial(value);
  }
}

void GRPOBJECT::SetProgram(GRPSHADERPROGRAM* value) {
  program = value;
  // A null program clears the object's own field but leaves the elements with the programs they
  // have.
  if (!value) return;
  for (uint32_t i = 0; i < elements.GetSize(); i++) {
    if (elements.FastGet(i)) elements.FastGet(i)->SetProgram(value);
  }
}

// Acts on the elements listed now; the object stores no flag, so one added later keeps its own
// setting.
void GRPOBJECT::SetVisible(bool flag) {
  for (uint32_t i = 0; i < elements.GetSize(); i++) {
    if (elements.FastGet(i)) elements.FastGet(i)->SetVisible(flag);
  }
}

void GRPOBJECT::SetRenderMode(int32_t mode) {
  for (uint32_t i = 0; i < elements.GetSize(); i++) {
    if (elements.FastGet(i)) elements.FastGet(i)->SetRenderMode(mode);
  }
}

// ---------------------------------------------------------------- animation

void GRPOBJECT::Update() {
  if (control) control->Update();
}

// Takes ownership and deletes the old control. The test for the same pointer keeps it from
// deleting the very control it is about to store. Null leaves the object without one.
void GRPOBJECT::SetAnimationControl(GRPANIMATION::CONTROL* value) {
  if (value == control) return;
  delete control;
  control = value;
  if (control) control->SetOwner(this);
}

// Links animation nodes to their targets by name. Nodes already linked are skipped, so it can run
// again after more targets have been added. The result is true even when a target was not found;
// that is only logged.
bool GRPOBJECT::MergeAnimations() {
  if (!control) return true;
  static const char* const SOURCE = "GRPOBJECT::MergeAnimations";
  int32_t count = static_cast<int32_t>(control->GetStacks().GetSize());
  for (int32_t i = 0; i < count; i++) {
    GRPANIMATION::STACK* stack = control->GetStackAt(i);
    if (!stack) continue;
    QUORL::DEBUG::Print(3, SOURCE, "Linking [%d] stack ---- %d %s", static_cast<int>(stack->GetID()),
                        static_cast<int>(i), stack->GetName().c_str());
    for (GRPANIMATION::LAYER* layer : stack->GetLayers()) {
      if (!layer) continue;
      for (GRPANIMATION::NODE* node : layer->GetNodes()) {
        if (!node || node->GetTarget()) continue;
        const std::string& name = node->GetTargetName();
        if (name.empty()) {
          QUORL::DEBUG::Print(3, SOURCE, "Animation target NULL!  %s", name.c_str());
          continue;
        }
        if (node->GetTargetId() == 0 || node->GetCurves().GetSize() == 0) continue;
        GRPANIMATABLE* target = FindAnimationTarget(name);
        if (target) {
          node->SetTarget(target);
        } else {
          QUORL::DEBUG::Print(3, SOURCE, "Animation target not found!  %s", name.c_str());
        }
      }
    }
  }
  return true;
}

// The order decides between equal names: nodes, then materials, lights and cameras. Among nodes
// the first match wins, unlike FindNode, which takes the last.
GRPANIMATABLE* GRPOBJECT::FindAnimationTarget(const std::string& name) {
  for (uint32_t i = 0; i < nodes.GetSize(); i++) {
    if (nodes.FastGet(i) && nodes.FastGet(i)->GetName() == name) return nodes.FastGet(i);
  }
  if (GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::FindInstance()) {
    std::lock_guard<std::recursive_mutex> lock(library->GetLock());
    for (auto& [key, material] : library->GetMaterials()) {
      if (material && material->GetName() == name) return material;
    }
  }
  for (uint32_t i = 0; i < lights.GetSize(); i++) {
    if (lights.FastGet(i) && lights.FastGet(i)->GetName() == name) return lights.FastGet(i);
  }
  for (uint32_t i = 0; i < cameras.GetSize(); i++) {
    if (cameras.FastGet(i) && cameras.FastGet(i)->GetName() == name) return cameras.FastGet(i);
  }
  return nullptr;
}

// Activates the layers and rewinds the stacks before the control is started, so that play begins
// from their reset state.
void GRPOBJECT::ResetAnimations() {
  if (!control) return;
  int32_t count = static_cast<int32_t>(control->GetStacks().GetSize());
  for (int32_t i = 0; i < count; i++) {
    GRPANIMATION::STACK* stack = control->GetStackAt(i);
    if (!stack) continue;
    for (GRPANIMATION::LAYER* layer : stack->GetLayers()) {
      if (!layer) continue;
      layer->SetActive(true);
      layer->SetLoopMode(1);
    }
    stack->Rewind();
    stack->Reset();
  }
  control->SetPlayFlag(1);
  control->Play();
  control->RestartTimer();
}

// ---------------------------------------------------------------- report and box

int GRPOBJECT::Report() {
  static const char* const SOURCE = "GRPOBJECT::Report";
  QUORL::DEBUG::Print(1, SOURCE, "Name: %s", GetName().c_str());
  // Without a root node the line still comes, with an empty name.
  QUORL::DEBUG::Print(1, SOURCE, "Node: %s", rootNode ? rootNode->GetName().c_str() : "");
  int textures = 0;
  int images = 0;
  if (GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::FindInstance()) {
    // Only the two counts are taken under the lock, so it is released before the printing. Without
    // a library both stay 0.
    std::lock_guard<std::recursive_mutex> lock(library->GetLock());
    textures = static_cast<int>(library->GetTextures().size());
    images = static_cast<int>(library->GetImages().size());
  }
  int stacks = control ? static_cast<int>(control->GetStacks().GetSize()) : 0;
  QUORL::DEBUG::Print(1, SOURCE, "Nodes: %d  Elements: %d  Textures: %d Images: %d Stacks: %d",
                      static_cast<int>(nodes.GetSize()), static_cast<int>(elements.GetSize()), textures, images,
                      stacks);
  for (uint32_t i = 0; i < nodes.GetSize(); i++) {
    GRPNODE* node = nodes.FastGet(i);
    QUORL::DEBUG::Print(1, SOURCE, "Node %d %s", static_cast<int>(i), node ? node->GetName().c_str() : "");
  }
  return static_cast<int>(nodes.GetSize());
}

// Joins the x and y extents of the elements that have a mesh. A fixed box is left untouched; an
// object without elements gives null and also keeps its box.
GRPOBJECT* GRPOBJECT::ComputeBoundingBox() {
  if (boundingBox.fixed) return this;
  if (elements.IsEmpty()) return nullptr;
  bool first = true;
  for (uint32_t i = 0; i < elements.GetSize(); i++) {
    GRPELEMENT* element = elements.FastGet(i);
    if (!element || !element->GetMesh()) continue;
    element->ComputeBoundingBox();
    GRPBB& box = element->GetBoundingBox();
    float minX = box.minimum.x, minY = box.minimum.y, maxX = box.maximum.x, maxY = box.maximum.y;
    if (GRPNODE* node = element->GetNode()) {
      GRPVECTOR& scale = node->GetScale();
      GRPVECTOR& position = node->GetPosition();
      // Only the node's own scale and position count here, not its rotation or parents. With
      // minimum -1, maximum 1, scale 2 and position 5 the range becomes 3 to 7. The sums use local
      // copies, so the element's own box keeps its values.
      minX = minX * scale.x + position.x;
      maxX = maxX * scale.x + position.x;
      minY = minY * scale.y + position.y;
      maxY = maxY * scale.y + position.y;
    }
    // The first box replaces the old limits; joining it with them would keep the object's box from
    // ever shrinking. A second range of 0 to 4 then turns 3 to 7 into 0 to 7, a width of 7.
    if (first) {
      boundingBox.minimum.x = minX;
      boundingBox.minimum.y = minY;
      boundingBox.maximum.x = maxX;
      boundingBox.maximum.y = maxY;
      first = false;
    } else {
      boundingBox.minimum.x = std::min(boundingBox.minimum.x, minX);
      boundingBox.minimum.y = std::min(boundingBox.minimum.y, minY);
      boundingBox.maximum.x = std::max(boundingBox.maximum.x, maxX);
      boundingBox.maximum.y = std::max(boundingBox.maximum.y, maxY);
    }
  }
  // No element had a mesh: the sizes become 0 while the corners keep their last values.
  if (first) {
    boundingBox.width = boundingBox.height = boundingBox.depth = 0.0f;
  } else {
    boundingBox.width = boundingBox.maximum.x - boundingBox.minimum.x;
    boundingBox.height = boundingBox.maximum.y - boundingBox.minimum.y;
    boundingBox.depth = boundingBox.maximum.z - boundingBox.minimum.z;
  }
  return this;
}

// ---------------------------------------------------------------- element setups

void GRPOBJECT::SetElementSetup(int key, const std::vector<ELEMENTSETUP>& records) { elementSetups[key] = records; }

// Applies the records stored under the key in order, so a later record for the same element
// overrides an earlier one. An unknown key changes nothing, and an empty program or material name
// leaves that part as it is.
void GRPOBJECT::ApplyElementSetup(int key) {
  auto found = elementSetups.find(key);
  if (found == elementSetups.end()) return;
  for (const ELEMENTSETUP& record : found->second) {
    GRPELEMENT* element = FindElement(record.element);
    if (!element) continue;
    if (!record.program.empty()) {
      if (GRPSHADERPROGRAM* shader = GRPSHADERLIBRARY::Find(record.program)) element->SetProgram(shader);
    }
    if (!record.material.empty() && element->GetNode()) {
      GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::FindInstance();
      if (!library) continue;
      // Held until the end of this block, so it covers both the look-up and the hand-over to the
      // node. The look-up goes by map key, whereas FindAnimationTarget compares the material's own
      // name.
      std::lock_guard<std::recursive_mutex> lock(library->GetLock());
      auto material = library->GetMaterials().find(record.material);
      if (material != library->GetMaterials().end() && material->second)
        element->GetNode()->SetMaterial(material->second);
    }
  }
}
