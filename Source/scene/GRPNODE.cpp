// Sections: attachables, user data, node lifetime, hierarchy, transform,
// visibility, animated properties, copying.
#include "GRPNODE.h"

#include <cstring>

#include "CODES.h"
#include "GRPMATERIAL.h"
#include "LOG.h"
#include "PROFILER.h"

// ================================================================ attachables

GRPATTACHEABLE::~GRPATTACHEABLE() {
  ReleaseFollowers();
  // A dying follower leaves its parent's list (the parent's count keeps
  // counting it, as owners expect followers to go together with their node).
  if (parent) {
    GRPATTACHEABLE* parentPart = parent;
    parentPart->followers.Delete(this);
    parent = nullptr;
  }
}

// Cuts the links from the parent's side: each follower loses its parent pointer and counts as
// detached, but stays alive and gets no DETACHED message.
void GRPATTACHEABLE::ReleaseFollowers() {
  for (uint32_t i = 0; i < followers.GetSize(); i++) {
    GRPATTACHEABLE* follower = followers.Get(i);
    if (!follower) continue;
    follower->parent = nullptr;
    follower->detached = true;
  }
  followers.DeleteAll();
  // Set to zero outright, not counted down: it may still include followers that died, which leave
  // the list without lowering it.
  attachmentCount = 0;
}

// Leaves the old parent first, so the object stands in one followers list at a time; a null node
// thus only detaches. Loops are not checked here but in GRPNODE::LinkTo.
void GRPATTACHEABLE::AttachTo(GRPNODE* node) {
  if (!detached || parent) Detach();
  if (!node) return;
  detached = false;
  parent = node;
  GRPATTACHEABLE* parentPart = node;
  parentPart->attachmentCount++;
  parentPart->followers.Add(this);
  // The object watches its own subject only, never the node it follows.
  if (GetSubjects().Find(this) < 0) Subscribe(this);
  node->SetModified(true);
}

// The list and count are updated before the parent hears DETACHED, while the parent pointer is
// cleared only afterwards, so the link can still be read during the message. Without a parent no
// message goes out.
void GRPATTACHEABLE::Detach() {
  if (!parent) return;
  GRPATTACHEABLE* parentPart = parent;
  parentPart->attachmentCount--;
  parentPart->followers.Delete(this);
  detached = true;
  parentPart->Notify(GRPMESSAGE::DETACHED, this);
  parent = nullptr;
}

bool GRPATTACHEABLE::Notify(int message, GRPSUBJECT* subject) {
  if (message != GRPMESSAGE::DESTROYED) return true;
  // The parent goes through GRPATTACHEABLE to reach its subject base, so that addresses of the
  // same base part are compared. Only this side of the link is cut; the dying parent's list and
  // count are left alone.
  if (subject && parent && subject->GetSubjectType() == GRPKIND::NODE &&
      subject == static_cast<GRPSUBJECT*>(static_cast<GRPATTACHEABLE*>(parent))) {
    parent = nullptr;
    detached = true;
  }
  return true;
}

// ================================================================ user data

GRPUSERDATACONTAINER::~GRPUSERDATACONTAINER() { Clear(); }

namespace {
// Gives a heap copy that the container owns and frees with delete[] in Clear. The text must not be
// null; the extra byte holds the terminator, so "abc" takes 4 bytes.
char* CopyText(const char* text) {
  const size_t length = std::strlen(text);
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  return copy;
}
}  // namespace

bool GRPUSERDATACONTAINER::Add(const char* key, const char* value) {
  if (!key || !value) return false;
  return pairs.Add(CopyText(key), CopyText(value));
}

// Takes the first equal key from the front. The result tells a missing key (false) from a stored
// empty text (true), as out is empty in both cases.
bool GRPUSERDATACONTAINER::Get(std::string& out, const char* key) const {
  out.clear();
  if (!key) return false;
  for (uint32_t i = 0; i < pairs.GetSize(); i++) {
    if (std::strcmp(pairs.FastGetKey(i), key) == 0) {
      out = pairs.FastGetElement(i);
      return true;
    }
  }
  return false;
}

void GRPUSERDATACONTAINER::CopyFrom(const GRPUSERDATACONTAINER& other) {
  // Clear below would free the very strings about to be copied.
  if (&other == this) return;
  Clear();
  for (uint32_t i = 0; i < other.pairs.GetSize(); i++) Add(other.pairs.FastGetKey(i), other.pairs.FastGetElement(i));
}

// Frees the strings before the list forgets them. Emptying the list makes a second call harmless,
// which ~GRPNODE needs: it clears userData, whose own destructor then clears again.
void GRPUSERDATACONTAINER::Clear() {
  for (uint32_t i = 0; i < pairs.GetSize(); i++) {
    delete[] pairs.FastGetKey(i);
    delete[] pairs.FastGetElement(i);
  }
  pairs.DeleteAll();
}

// ================================================================ node lifetime

GRPNODE::GRPNODE() {
  type = GRPKIND::NODE;
  geometricScalingMatrix.LoadIdentity();
  geometricRotationMatrix.LoadIdentity();
  geometricMatrix.LoadIdentity();
  preRotationMatrix.LoadIdentity();
  postRotationMatrix.LoadIdentity();
  localMatrix.LoadIdentity();
  worldMatrix.LoadIdentity();
  rotationX.LoadIdentity();
  rotationY.LoadIdentity();
  rotationZ.LoadIdentity();
  GRPPROFILER::Nodes++;
}

GRPNODE::~GRPNODE() {
  // Followers first, so none of them keeps the address of this node.
  ReleaseFollowers();
  // Drops the node's watch on itself, set up by AttachTo, so it does not receive its own DESTROYED
  // message below while being torn down.
  Unsubscribe(this);
  GRPSUBJECT::Notify(GRPMESSAGE::DESTROYED);
  userData.Clear();
  forwardList.DeleteAll();
  GRPPROFILER::Nodes--;
}

// ================================================================ hierarchy

bool GRPNODE::HasAncestor(const GRPNODE* candidate) const {
  // Bounded by the number of links walked: the chain is kept free of cycles,
  // but a broken one must not hang the caller either.
  const GRPNODE* node = this;
  for (int steps = 0; node && steps < 1000000; steps++) {
    // The walk starts at the node itself, so a node counts as its own ancestor. A null candidate
    // never matches and gives false.
    if (node == candidate) return true;
    node = node->parent;
  }
  return false;
}

bool GRPNODE::OnLinkedTo(GRPNODE* child) {
  if (child != this) return true;
  QUORL::DEBUG::Print(4, "GRPNODE::OnLinkedTo", "Error: recursive linking detected on node: %s",
                      name.empty() ? " unknown " : name.c_str());
  return false;
}

// The checked way to attach. With C under B under A, A.LinkTo(C) walks C, B, A, finds A and is
// refused. These refusals come before AttachTo, so the current parent stays in place.
bool GRPNODE::LinkTo(GRPNODE* newParent) {
  if (!newParent || !newParent->IsLinkable()) return false;
  if (newParent == this) return OnLinkedTo(this);
  // A parent below this node would close a loop that the world-matrix and
  // visibility walks would follow for ever.
  if (newParent->HasAncestor(this)) {
    QUORL::DEBUG::Print(4, "GRPNODE::LinkTo", "Error: recursive linking detected on node: %s",
                        name.empty() ? " unknown " : name.c_str());
    return false;
  }
  AttachTo(newParent);
  return newParent->OnLinkedTo(this);
}

// ================================================================ transform

void GRPNODE::SetPosition(float x, float y, float z) {
  // The setters only store values and raise flags; unless the mode is EXTERNAL, the next Update
  // rebuilds the flagged factors.
  position.Set(x, y, z);
  positionChanged = true;
  modified = true;
}

void GRPNODE::SetRotation(float x, float y, float z) {
  rotation.Set(x, y, z);
  rotationChanged = true;
  modified = true;
}

void GRPNODE::SetScale(float x, float y, float z) {
  scale.Set(x, y, z);
  scaleChanged = true;
  modified = true;
}

void GRPNODE::SetGeometricTranslation(float x, float y, float z) {
  geometricTranslation.Set(x, y, z);
  positionChanged = true;
  modified = true;
}

// These four raise no flag. Their values reach the matrices only through ResetMatrices, and pre-
// and post-rotation enter the local matrix only when BuildLocalMatrix next runs with
// rotationChanged set.
void GRPNODE::SetGeometricRotation(float x, float y, float z) { geometricRotation.Set(x, y, z); }
void GRPNODE::SetGeometricScaling(float x, float y, float z) { geometricScaling.Set(x, y, z); }
void GRPNODE::SetPreRotation(float x, float y, float z) { preRotationAngles.Set(x, y, z); }
void GRPNODE::SetPostRotation(float x, float y, float z) { postRotationAngles.Set(x, y, z); }

// In PIVOT mode, builds the geometric offset as T × R × S from the parts whose Set flags are on,
// and refreshes the pre- and post-rotation matrices. Call it after changing those settings and
// before the Update that should use them.
void GRPNODE::ResetMatrices() {
  rotationX.LoadIdentity();
  rotationY.LoadIdentity();
  rotationZ.LoadIdentity();
  geometricMatrix.LoadIdentity();
  if (matrixMode != PIVOT) return;

  hasGeometricOffset = false;
  if (geometricTranslationSet) {
    geometricMatrix.Translate(geometricTranslation.x, geometricTranslation.y, geometricTranslation.z);
    hasGeometricOffset = true;
  }
  if (geometricRotationSet) {
    geometricRotationMatrix.RotateXYZ(geometricRotation.x, geometricRotation.y, geometricRotation.z);
    geometricMatrix.SetProduct(geometricMatrix, geometricRotationMatrix);
    hasGeometricOffset = true;
  }
  if (geometricScalingSet) {
    geometricScalingMatrix.Scale(geometricScaling.x, geometricScaling.y, geometricScaling.z);
    geometricMatrix.SetProduct(geometricMatrix, geometricScalingMatrix);
    hasGeometricOffset = true;
  }
  if (preRotationSet) preRotationMatrix.RotateXYZ(preRotationAngles.x, preRotationAngles.y, preRotationAngles.z);
  if (postRotationSet) postRotationMatrix.RotateXYZ(postRotationAngles.x, postRotationAngles.y, postRotationAngles.z);
}

void GRPNODE::BuildLocalMatrix() {
  // Read before the flags are cleared below; the last step still needs to know whether T × R is
  // out of date.
  const bool translationOrRotation = positionChanged || rotationChanged;
  if (scaleChanged) {
    scaleMatrix.Scale(scale.x, scale.y, scale.z);
    scaleChanged = false;
  }
  if (rotationChanged) {
    rotationX.RotateX(rotation.x);
    rotationY.RotateY(rotation.y);
    rotationZ.RotateZ(rotation.z);
    rotationMatrix.SetProduct(rotationZ, rotationY);
    rotationMatrix.SetProduct(rotationMatrix, rotationX);
    // With both set the result is Pre × Z × Y × X × Post. They are folded in only when the
    // rotation itself is rebuilt.
    if (preRotationSet) rotationMatrix.SetProduct(preRotationMatrix, rotationMatrix);
    if (postRotationSet) rotationMatrix.SetProduct(rotationMatrix, postRotationMatrix);
    rotationChanged = false;
  }
  if (positionChanged) {
    translationMatrix.Translate(position.x, position.y, position.z);
    positionChanged = false;
  }
  // Both modes give the same L; the pivot mode merely skips T × R when
  // neither of its factors changed.
  if (matrixMode == PLAIN || translationOrRotation) translationRotation.SetProduct(translationMatrix, rotationMatrix);
  // Scale is the last factor, so in pivot mode a change of scale alone can reuse the stored T × R.
  localMatrix.SetProduct(translationRotation, scaleMatrix);
}

// At speed 2 a 16 ms frame moves the clock on by 16 × 2 / 1000 = 0.032 seconds. An EXTERNAL node
// keeps the local matrix it was given but, when modified, is still marked for a new world matrix.
void GRPNODE::Update() {
  clock = static_cast<float>(clock + static_cast<double>(FrameMilliseconds) * speed / 1000.0);
  if (modified) {
    GRPPROFILER::MatrixUpdates++;
    if (matrixMode != EXTERNAL) BuildLocalMatrix();
    worldChanged = true;
    modified = false;
  }
  previousVisibility = visibility;
}

// With A under the root, B under A and C under B, the chain from C is [C, B, A] and runs
// backwards. If only B is marked, A is kept while B and C are recomputed, because a changed parent
// moves what hangs below it. The root has no parent to multiply with and stays out.
void GRPNODE::UpdateWorldMatrix() {
  if (!parent) return;
  // Collect the chain root first without recursion; LinkTo keeps it free of
  // cycles.
  ZVECTOR<GRPNODE*> chain;
  for (GRPNODE* node = this; node && node->parent; node = node->parent) chain.Add(node);
  bool changed = false;
  for (uint32_t i = chain.GetSize(); i-- > 0;) {
    GRPNODE* node = chain.Get(i);
    if (node->worldChanged) changed = true;
    if (changed) node->worldMatrix.SetProduct(node->parent->GetWorldMatrix(), node->localMatrix);
  }
}

GRPVECTOR& GRPNODE::GetWorldPosition(GRPVECTOR& out) {
  return GetWorldMatrix().TransformPoint(0.0f, 0.0f, 0.0f, 1.0f, out);
}

GRPVECTOR& GRPNODE::TransformPoint(GRPVECTOR& out, const GRPVECTOR& point) {
  return GetWorldMatrix().TransformPoint(point.x, point.y, point.z, 1.0f, out);
}

// ================================================================ visibility

bool GRPNODE::IsVisible() {
  // A node at 1.0 that inherits, under a root at 0.3, is hidden. A node below 0.5, or one that
  // does not inherit, answers for itself whatever its ancestors say. Exactly 0.5 ends the walk and
  // counts as visible.
  const GRPNODE* node = this;
  // A visible node that inherits takes its parent's answer; walk up instead
  // of recursing.
  while (node->parent && node->visibility > 0.5 && node->visibilityInheritance) node = node->parent;
  return node->visibility >= 0.5;
}

// ================================================================ animated properties

bool GRPNODE::SetAnimatedProperty(GRPSUBJECT* source, int32_t type, int32_t channel, double value, double base) {
  auto setComponent = [channel, value](GRPVECTOR& vector) {
    switch (channel) {
      case GRPPROPERTY::CHANNEL_X: vector.x = static_cast<float>(value); return true;
      case GRPPROPERTY::CHANNEL_Y: vector.y = static_cast<float>(value); return true;
      case GRPPROPERTY::CHANNEL_Z: vector.z = static_cast<float>(value); return true;
      default: return false;
    }
  };
  // Passes the same call on to the listed targets and reports success whatever they answer; null
  // entries are skipped.
  auto forward = [&]() {
    for (uint32_t i = 0; i < forwardList.GetSize(); i++) {
      GRPANIMATABLE* target = forwardList.Get(i);
      if (target) target->SetAnimatedProperty(source, type, channel, value, base);
    }
    return true;
  };

  // Position, rotation, scale and visibility stop at this node; diffuse factor and user value also
  // go to the forward list.
  switch (type) {
    case GRPPROPERTY::POSITION:
      positionChanged = true;
      modified = true;
      return setComponent(position);
    case GRPPROPERTY::ROTATION:
      rotationChanged = true;
      modified = true;
      return setComponent(rotation);
    case GRPPROPERTY::SCALE:
      scaleChanged = true;
      modified = true;
      // A vanishing scale would collapse the node for good.
      if (value <= static_cast<double>(0.0001f)) return true;
      return setComponent(scale);
    case GRPPROPERTY::VISIBILITY:
      visibility = value;
      modified = true;
      return true;
    case GRPPROPERTY::DIFFUSE_FACTOR: materialAttributes.SetDiffuseFactor(static_cast<float>(value)); return forward();
    case GRPPROPERTY::USER_VALUE: userValue = value; return forward();
    default: return false;
  }
}

// ================================================================ material

void GRPNODE::SetMaterial(GRPMATERIAL* value) {
  material = value;
  if (material) CopyMaterialAttributes(material->GetAttributes());
}

void GRPNODE::CopyMaterialAttributes(const GRPMATERIALATTRIBUTES& block) {
  materialAttributes.CopyFrom(block);
  materialAttributes.SetChanged(true);
}

// ================================================================ copying

// Takes the transform settings of the other node: neither parent, material,
// user data, clock, speed, visibility inheritance, forward list nor name.
void GRPNODE::CopyFrom(GRPNODE& other) {
  if (&other == this) return;
  SetPosition(other.position.x, other.position.y, other.position.z);
  SetRotation(other.rotation.x, other.rotation.y, other.rotation.z);
  SetScale(other.scale.x, other.scale.y, other.scale.z);
  preRotationAngles.Set(other.preRotationAngles.x, other.preRotationAngles.y, other.preRotationAngles.z,
                        other.preRotationAngles.w);
  postRotationAngles.Set(other.postRotationAngles.x, other.postRotationAngles.y, other.postRotationAngles.z,
                         other.postRotationAngles.w);
  preRotationSet = other.preRotationSet;
  postRotationSet = other.postRotationSet;
  geometricTranslationSet = other.geometricTranslationSet;
  geometricRotationSet = other.geometricRotationSet;
  geometricScalingSet = other.geometricScalingSet;
  visibility = other.visibility;
  geometricMatrix = other.geometricMatrix;
  geometricTranslation = other.geometricTranslation;
  geometricRotation = other.geometricRotation;
  geometricScaling = other.geometricScaling;
  inheritType = other.inheritType;
  matrixMode = other.matrixMode;
  modified = true;
  // Comes last because it reads the mode, the Set flags and the angles copied above. The setters
  // have raised the position, rotation and scale flags, so a following BuildLocalMatrix takes in
  // the new pre- and post-rotation.
  ResetMatrices();
}
