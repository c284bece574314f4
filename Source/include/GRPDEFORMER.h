// Deformers of a scene element.
//
//   GRPDEFORMER            the base of an element's deformers and, as itself,
//                          the morph-target deformer: up to twelve channel
//                          weights go to the morph programs before every draw
//   GRPSUBDEFORMER         one morph channel: an animatable weight in percent
//                          and its target shape
//   GRPSUBDEFORMER::SHAPE  the vertices a channel moves and their offsets,
//                          kept for the model readers
//   GRPVERTEX              one offset record of a shape
//
// Ownership: a deformer owns its channels, a channel its shape, a shape its
// vertex records. The element owns its deformers. The skin (GRPSKIN.h) is the
// other kind of deformer.
#pragma once

#include <cstdint>

#include "GRPNODE.h"
#include "OBSERVER.h"
#include "ZMAP.h"
#include "ZVECTOR.h"

class GRPELEMENT;
class GRPDEFORMER;

// ---------------------------------------------------------------- GRPVERTEX

// Position offset, normal and texture coordinates, as in a mesh vertex.
struct GRPVERTEX {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float nx = 0.0f, ny = 0.0f, nz = 0.0f;
  float u = 0.0f, v = 0.0f;
};

// ---------------------------------------------------------------- GRPSUBDEFORMER

class GRPSUBDEFORMER : public GRPANIMATABLE {
 public:
  static constexpr int KIND = 7;

  class SHAPE : public GRPNAMED {
   public:
    SHAPE() = default;
    ~SHAPE() override { vertices.DeleteContents(); }
    SHAPE(const SHAPE&) = delete;
    SHAPE& operator=(const SHAPE&) = delete;

    ZVECTOR<int64_t> indices;      // the mesh vertices the shape moves
    ZVECTOR<GRPVERTEX*> vertices;  // owned, one per index
  };

  GRPSUBDEFORMER() { type = KIND; }
  ~GRPSUBDEFORMER() override { delete shape; }
  GRPSUBDEFORMER(const GRPSUBDEFORMER&) = delete;
  GRPSUBDEFORMER& operator=(const GRPSUBDEFORMER&) = delete;

  // Every property the animation sends is the weight.
  bool SetAnimatedProperty(GRPSUBJECT* source, int32_t type, int32_t channel, double value, double base) override;

  float GetWeight() const { return weight; }
  bool IsEnabled() const { return enabled; }
  void SetEnabled(bool flag) { enabled = flag; }
  // Takes the shape, deleting an earlier one.
  void SetShape(SHAPE* value);
  SHAPE* GetShape() const { return shape; }
  void SetDeformer(GRPDEFORMER* value) { deformer = value; }
  GRPDEFORMER* GetDeformer() const { return deformer; }
  // Per-channel binding: nothing to do for morph channels.
  bool Bind(GRPELEMENT*, uint32_t) { return true; }

 private:
  float weight = 0.0f;  // percent: 100 is the whole shape
  bool enabled = true;
  SHAPE* shape = nullptr;
  GRPDEFORMER* deformer = nullptr;
};

// ---------------------------------------------------------------- GRPDEFORMER

class GRPDEFORMER : public virtual GRPNAMED {
 public:
  static constexpr int TYPE = 6;
  // Channels the morph programs take: three vec4 uniforms.
  static constexpr uint32_t MAX_CHANNELS = 12;
  typedef ZMAP<int64_t, GRPSUBDEFORMER*> CHANNELS;

  GRPDEFORMER() = default;
  ~GRPDEFORMER() override;
  GRPDEFORMER(const GRPDEFORMER&) = delete;
  GRPDEFORMER& operator=(const GRPDEFORMER&) = delete;

  virtual int GetDeformerType() { return TYPE; }
  // Gives the target its morph program ("Morph" when the node's material has
  // texture layers, else "MorphDiffuse") and makes it current. False
  // without target.
  virtual bool Bind();
  // The channel weights to the target's program; true.
  virtual bool Upload();

  // Appended under the channel's identifier, also when it is taken.
  void AddSubDeformer(GRPSUBDEFORMER* channel);
  CHANNELS& GetSubDeformers() { return channels; }
  void SetTarget(GRPELEMENT* element) { target = element; }
  GRPELEMENT* GetTarget() const { return target; }
  bool IsBound() const { return bound; }

  // Weight / 100 of channels 1-12 in order, zeros for missing ones.
  void GetChannelWeights(float (&out)[MAX_CHANNELS]) const;

 protected:
  bool bound = false;
  GRPELEMENT* target = nullptr;
  CHANNELS channels;
};
