// The transform node of the retained scene graph and the small bases under it.
//
//   GRPANIMATABLE          takes animated values by property type code
//   GRPATTACHEABLE         follows a node (elements, cameras, lights, nodes)
//   GRPUSERDATACONTAINER   the key/value texts a model file attaches to a node
//   GRPNODE                position, rotation (degrees) and scale, the local
//                          matrix L = T × [Pre] × Rz × Ry × Rx × [Post] × S
//                          and the world matrix W = parent W × L
//
// Property type codes (SetAnimatedProperty): 1 position, 2 rotation, 3 scale,
// 4 visibility, 6 diffuse factor (into the node's attribute block), 14 field of view, 15/16 horizontal and
// vertical field of view, 22 user value. Channel codes: 2 x, 3 y, 4 z.
//
// Lifetime: a node keeps a private list of what follows it. When it dies every
// follower is detached first, so no child or element is left holding the
// address of a node that is gone; a follower that dies takes itself out of
// its parent's list.
#pragma once

#include <cstdint>

#include "GRPMATERIALATTRIBUTES.h"
#include "GRPMATRIX.h"
#include "GRPVECTOR.h"
#include "OBSERVER.h"
#include "ZMAP.h"
#include "ZVECTOR.h"

class GRPNODE;
class GRPMATERIAL;

// ---------------------------------------------------------------- property codes

namespace GRPPROPERTY {
inline constexpr int POSITION = 1;
inline constexpr int ROTATION = 2;
inline constexpr int SCALE = 3;
inline constexpr int VISIBILITY = 4;
inline constexpr int COLOR = 5;
inline constexpr int DIFFUSE_FACTOR = 6;
inline constexpr int FIELD_OF_VIEW = 14;
inline constexpr int FIELD_OF_VIEW_X = 15;
inline constexpr int FIELD_OF_VIEW_Y = 16;
inline constexpr int INTENSITY = 17;
inline constexpr int ROLL = 18;
inline constexpr int MORPH_WEIGHT = 21;
inline constexpr int USER_VALUE = 22;

inline constexpr int CHANNEL_X = 2;
inline constexpr int CHANNEL_Y = 3;
inline constexpr int CHANNEL_Z = 4;
}  // namespace GRPPROPERTY

// ---------------------------------------------------------------- GRPANIMATABLE

class GRPANIMATABLE : public virtual GRPNAMED {
 public:
  // False tells the animation that this object does not take the property,
  // so it stops sending that curve. `base` is the channel's default value.
  virtual bool SetAnimatedProperty(GRPSUBJECT* source, int32_t type, int32_t channel, double value, double base) = 0;
};

// ---------------------------------------------------------------- GRPATTACHEABLE

class GRPATTACHEABLE : public GRPSUBJECT, public GRPOBSERVER {
 public:
  GRPATTACHEABLE() = default;
  ~GRPATTACHEABLE() override;
  GRPATTACHEABLE(const GRPATTACHEABLE&) = delete;
  GRPATTACHEABLE& operator=(const GRPATTACHEABLE&) = delete;

  // Follows the node (leaving any earlier one first); null leaves the object
  // detached.
  virtual void AttachTo(GRPNODE* node);
  virtual void Detach();

  GRPNODE* GetParent() const { return parent; }
  bool IsDetached() const { return detached; }
  // How many attachables follow this object.
  int32_t GetAttachmentCount() const { return attachmentCount; }

  bool Notify(int message, GRPSUBJECT* subject) override;
  using GRPSUBJECT::Notify;

 protected:
  // Detaches every follower without telling this object's observers; called
  // by the dying node before anything else of it is torn down.
  void ReleaseFollowers();

  GRPNODE* parent = nullptr;
  bool detached = true;
  int32_t attachmentCount = 0;

 private:
  ZVECTOR<GRPATTACHEABLE*> followers;
};

// ---------------------------------------------------------------- GRPUSERDATACONTAINER

class GRPUSERDATACONTAINER : public GRPNAMED {
 public:
  typedef ZMAP<char*, char*> PAIRS;

  GRPUSERDATACONTAINER() = default;
  ~GRPUSERDATACONTAINER() override;
  GRPUSERDATACONTAINER(const GRPUSERDATACONTAINER&) = delete;
  GRPUSERDATACONTAINER& operator=(const GRPUSERDATACONTAINER&) = delete;

  // Appends a copy of both texts; a repeated key makes a second pair. Null
  // texts add nothing.
  bool Add(const char* key, const char* value);
  bool Add(const std::string& key, const std::string& value) { return Add(key.c_str(), value.c_str()); }
  // The value of the first pair with the key; empty text when there is none.
  bool Get(std::string& out, const char* key) const;
  PAIRS& GetPairs() { return pairs; }
  uint32_t GetCount() const { return pairs.GetSize(); }
  void CopyFrom(const GRPUSERDATACONTAINER& other);
  void Clear();

 private:
  PAIRS pairs;
};

// ---------------------------------------------------------------- GRPNODE

class GRPNODE : public GRPANIMATABLE, public GRPATTACHEABLE {
 public:
  enum MATRIXMODE { PLAIN = 0, PIVOT = 1, EXTERNAL = 2 };

  // The last frame's duration in milliseconds, written once per frame by the
  // application frame and read by Update.
  static inline uint32_t FrameMilliseconds = 0;

  GRPNODE();
  ~GRPNODE() override;

  // ---- virtual interface
  bool SetAnimatedProperty(GRPSUBJECT* source, int32_t type, int32_t channel, double value, double base) override;
  virtual bool IsLinkable() { return true; }
  // False when the child is this node itself (logged).
  virtual bool OnLinkedTo(GRPNODE* child);
  int GetSubjectType() override { return 19; }

  // ---- hierarchy
  // True when the node now follows the parent. Refuses null, non-linkable
  // parents, itself and any parent that already descends from this node.
  bool LinkTo(GRPNODE* newParent);

  // ---- transform
  void SetPosition(float x, float y, float z);
  void SetRotation(float x, float y, float z);
  void SetScale(float x, float y, float z);
  void SetScale(float s) { SetScale(s, s, s); }
  void SetGeometricTranslation(float x, float y, float z);
  void SetGeometricRotation(float x, float y, float z);
  void SetGeometricScaling(float x, float y, float z);
  void SetGeometricScaling(float s) { SetGeometricScaling(s, s, s); }
  void SetPreRotation(float x, float y, float z);
  void SetPostRotation(float x, float y, float z);

  GRPVECTOR& GetPosition() { return position; }
  GRPVECTOR& GetRotation() { return rotation; }
  GRPVECTOR& GetScale() { return scale; }
  GRPVECTOR& GetPreRotation() { return preRotationAngles; }
  GRPVECTOR& GetPostRotation() { return postRotationAngles; }
  GRPVECTOR& GetGeometricTranslation() { return geometricTranslation; }
  GRPVECTOR& GetGeometricRotation() { return geometricRotation; }
  GRPVECTOR& GetGeometricScaling() { return geometricScaling; }
  GRPVECTOR GetEmissionVector() const { return emissionVector; }

  void SetMatrixMode(int mode) { matrixMode = mode; }
  int GetMatrixMode() const { return matrixMode; }
  // Flags the model readers set together with the vectors above.
  void SetGeometricTranslationSet(bool flag) { geometricTranslationSet = flag; }
  void SetGeometricRotationSet(bool flag) { geometricRotationSet = flag; }
  void SetGeometricScalingSet(bool flag) { geometricScalingSet = flag; }
  void SetPreRotationSet(bool flag) { preRotationSet = flag; }
  void SetPostRotationSet(bool flag) { postRotationSet = flag; }
  bool IsPreRotationSet() const { return preRotationSet; }
  bool IsPostRotationSet() const { return postRotationSet; }
  bool HasGeometricOffset() const { return hasGeometricOffset; }
  // Cleared by an element that baked the offset into its mesh.
  void SetGeometricOffset(bool flag) { hasGeometricOffset = flag; }
  void SetInheritType(int32_t value) { inheritType = value; }
  int32_t GetInheritType() const { return inheritType; }
  // A model file's scaling pivot offset, kept as read (the matrices ignore it).
  void SetScalingOffset(float x, float y, float z) {
    scalingOffset.Set(x, y, z);
    scalingOffsetSet = true;
  }
  GRPVECTOR& GetScalingOffset() { return scalingOffset; }
  bool IsScalingOffsetSet() const { return scalingOffsetSet; }
  // Set by the model readers on the nodes they made from a file.
  void SetLoaded(bool flag) { loaded = flag; }
  bool IsLoaded() const { return loaded; }

  // Rebuilds the geometric, pre- and post-rotation matrices from the offsets;
  // creators call it after setting the mode and offsets.
  void ResetMatrices();
  // Advances the clock and rebuilds what changed of the local matrix.
  void Update();
  // Refreshes the world matrices from the root down to this node.
  void UpdateWorldMatrix();

  GRPMATRIX& GetLocalMatrix() { return localMatrix; }
  // The world matrix, or the local matrix of a node without parent.
  GRPMATRIX& GetWorldMatrix() { return parent ? worldMatrix : localMatrix; }
  GRPMATRIX& GetGeometricMatrix() { return geometricMatrix; }
  GRPMATRIX& GetRotationMatrix() { return rotationMatrix; }
  GRPMATRIX CopyLocalMatrix() const { return localMatrix; }

  GRPVECTOR& GetWorldPosition(GRPVECTOR& out);
  GRPVECTOR& TransformPoint(GRPVECTOR& out, const GRPVECTOR& point);

  // ---- flags
  bool IsModified() const { return modified; }
  void SetModified(bool flag) { modified = flag; }
  void SetPositionChanged(bool flag) { positionChanged = flag; }
  void SetRotationChanged(bool flag) { rotationChanged = flag; }
  void SetScaleChanged(bool flag) { scaleChanged = flag; }
  bool IsPositionChanged() const { return positionChanged; }
  bool IsRotationChanged() const { return rotationChanged; }
  bool IsScaleChanged() const { return scaleChanged; }
  bool IsWorldChanged() const { return worldChanged; }
  void SetWorldChanged(bool flag) { worldChanged = flag; }

  // ---- visibility: visible from 0.5 up
  void SetVisible(bool flag) { visibility = flag ? 1.0 : 0.0; }
  void SetVisibility(double value) { visibility = value; }
  double GetVisibility() const { return visibility; }
  double GetPreviousVisibility() const { return previousVisibility; }
  void SetVisibilityInheritance(bool flag) { visibilityInheritance = flag; }
  bool GetVisibilityInheritance() const { return visibilityInheritance; }
  bool IsVisible();

  // ---- clock
  float GetClock() const { return clock; }
  void SetClock(float seconds) { clock = seconds; }
  float GetSpeed() const { return speed; }
  void SetSpeed(float value) { speed = value; }
  bool GetTextureFrameMode() const { return textureFrameMode; }
  void SetTextureFrameMode(bool flag) { textureFrameMode = flag; }

  // ---- material (not owned) and the node's own attribute block
  GRPMATERIAL* GetMaterial() const { return material; }
  // A material also gives the node a copy of its block (marked changed); null
  // only forgets the material, the block keeps its values.
  void SetMaterial(GRPMATERIAL* value);
  // Scales the material's block when an element draws (diffuse factor and
  // opacity) and stands in for a missing material.
  GRPMATERIALATTRIBUTES& GetMaterialAttributes() { return materialAttributes; }
  void CopyMaterialAttributes(const GRPMATERIALATTRIBUTES& block);

  // ---- texture transform and drawing options read by elements
  void SetTextureTranslation(float x, float y, float z) { textureTranslation.Set(x, y, z); }
  void SetTextureRotation(float x, float y, float z) { textureRotation.Set(x, y, z); }
  void SetTextureScale(float x, float y, float z) { textureScale.Set(x, y, z); }
  void SetTextureScale(float s) { textureScale.Set(s, s, s); }
  GRPVECTOR& GetTextureTranslation() { return textureTranslation; }
  GRPVECTOR& GetTextureRotation() { return textureRotation; }
  GRPVECTOR& GetTextureScale() { return textureScale; }
  bool HasTextureTransform() const { return textureTransform; }
  bool IsWireframe() const { return wireframe; }
  void SetWireframe(bool flag) { wireframe = flag; }

  // ---- user data and forwarding
  double GetUserValue() const { return userValue; }
  GRPUSERDATACONTAINER& GetUserData() { return userData; }
  // Objects that receive properties 6 and 22 after the node (not owned).
  ZVECTOR<GRPANIMATABLE*>& GetForwardList() { return forwardList; }
  float GetDiffuseFactor() const { return materialAttributes.GetDiffuseFactor(); }

  // Transform settings of another node; see the source for what is left out.
  void CopyFrom(GRPNODE& other);

 protected:
  void BuildLocalMatrix();
  // True when `candidate` is this node or lies above it.
  bool HasAncestor(const GRPNODE* candidate) const;

  bool modified = true;
  float clock = 0.0f;
  float speed = 1.0f;
  bool textureFrameMode = true;
  int matrixMode = PLAIN;
  double userValue = 0.0;
  bool hasGeometricOffset = false;
  bool geometricTranslationSet = false;
  bool geometricScalingSet = false;
  bool geometricRotationSet = false;
  bool preRotationSet = false;
  bool postRotationSet = false;
  bool textureTransform = false;
  bool worldChanged = true;
  double visibility = 1.0;
  double previousVisibility = 1.0;
  bool visibilityInheritance = true;
  GRPMATERIAL* material = nullptr;
  // Property 6 lands here, so nodes that share one material fade apart.
  GRPMATERIALATTRIBUTES materialAttributes;

  GRPMATRIX translationMatrix;
  GRPMATRIX scaleMatrix;
  GRPMATRIX rotationMatrix;
  GRPMATRIX geometricScalingMatrix;
  GRPMATRIX geometricRotationMatrix;
  GRPMATRIX geometricMatrix;
  GRPMATRIX preRotationMatrix;
  GRPMATRIX postRotationMatrix;
  GRPMATRIX localMatrix;
  GRPMATRIX worldMatrix;
  GRPVECTOR preRotationAngles;
  GRPVECTOR postRotationAngles;
  int32_t inheritType = 1;
  GRPMATRIX rotationX, rotationY, rotationZ;
  GRPMATRIX translationRotation;  // T × R

  bool positionChanged = true;
  bool rotationChanged = true;
  bool scaleChanged = true;

  ZVECTOR<GRPANIMATABLE*> forwardList;
  GRPVECTOR textureTranslation;
  GRPVECTOR textureRotation;
  GRPVECTOR textureScale{1.0f, 1.0f, 1.0f};
  bool wireframe = false;
  GRPUSERDATACONTAINER userData;
  GRPVECTOR position;
  GRPVECTOR rotation;
  GRPVECTOR scale{1.0f, 1.0f, 1.0f};
  GRPVECTOR emissionVector;
  GRPVECTOR geometricTranslation;
  GRPVECTOR geometricRotation;
  GRPVECTOR geometricScaling;
  GRPVECTOR scalingOffset;
  bool scalingOffsetSet = false;
  bool loaded = false;
};
