// GRPELEMENT: the drawable of the retained scene graph. One mesh (its own, or
// shared with another element) placed by one GRPNODE, drawn with a program of
// the shader library, the node's material, a visibility, blending settings
// and a GL primitive mode. Render passes keep elements in draw lists ordered
// by GRPDRAWLISTCOMPARATOR (GRPDRAWABLE.h) and call the drawable operations
// every frame.
//
// Ownership: the element owns its mesh unless the shared flag is set; the
// node and the program are never owned.
//
// Lifetime: a dying element tells its observers (message 2) while it is still
// whole, before its mesh goes: elements sharing that mesh take a private copy
// and passes drop it from their draw lists.
//
// Sections of GRPELEMENT.cpp: construction and state, mesh sharing and
// appending, observer part. GRPELEMENTMERGE.cpp: merging and baking.
// GRPELEMENTDRAW.cpp: matrices, uniforms, the
// material step and the two draws.
#pragma once

#include <cstdint>

#include "CODES.h"
#include "GRPBB.h"
#include "GRPCOLOR.h"
#include "GRPDRAWABLE.h"
#include "GRPMATRIX.h"
#include "GRPNODE.h"
#include "ZVECTOR.h"

class GRPDEFORMER;
class GRPMESH;
class GRPPASS;
class GRPSHADERPROGRAM;
class GRPSKIN;

class GRPELEMENT : public GRPATTACHEABLE, public GRPDRAWABLE {
 public:
  static constexpr int32_t DEFAULT_DRAW_ORDER = 100;

  GRPELEMENT();
  ~GRPELEMENT() override;

  int GetSubjectType() override { return GRPKIND::ELEMENT; }

  // ---------------------------------------------------------- node
  // Leaves the old node's followers (it does not follow the new one: that is
  // AttachTo's job) and marks a new node modified.
  void SetNode(GRPNODE* value);
  GRPNODE* GetNode() const { return node; }

  // ---------------------------------------------------------- mesh
  // Deletes the current mesh unless it is shared; the shared flag stays.
  virtual void SetMesh(GRPMESH* value);
  virtual GRPMESH* GetMesh() { return mesh; }
  // Deletes an own mesh and uses the given one without owning it.
  void SetSharedMesh(GRPMESH* value);
  // Shares the other element's mesh and listens to it, so that its death
  // leaves this element a private copy.
  void ShareMeshOf(GRPELEMENT* other);
  // Replaces a shared mesh by a private copy of its vertices and indices.
  // False when the mesh is not shared, missing, or memory runs out; true
  // without change for a mesh without vertices or indices.
  bool CopySharedMesh();
  bool IsInstance() const { return shared; }
  void SetInstance(bool flag) { shared = flag; }
  // Appends the other mesh's vertices and indices (raised by this mesh's
  // vertex count) to this element's own mesh. False, nothing changed, when
  // either mesh is missing or memory runs out.
  bool AppendMesh(GRPMESH* other);
  // Appends the other element's geometry to this one's. An element that
  // shares its mesh is first baked into a private copy in its node's full
  // placement (that node then has the identity placement); elements that
  // own their meshes merge in their local coordinates. False, nothing
  // changed, without both meshes or when memory runs out.
  bool Merge(GRPELEMENT* other);
  // Moves the node's placement into the vertices: its position only, or the
  // whole local × geometric matrix (normals by the rotation), after which
  // the node has the identity placement and the box's text metrics are
  // scaled by the node's former y scale. A shared mesh is copied first.
  // False without node or mesh, or when the copy fails.
  bool BakeTransform(bool positionOnly);
  // The mesh's face records, counted (not indices / indices per face).
  int32_t GetFaceCount() const;
  bool SetFaceBuffers();
  bool IsOnGPU() const;

  // ---------------------------------------------------------- deformers
  // Appended to the deformer list, which the element owns (unless its mesh
  // is shared) and uploads in order before each draw. Null is refused.
  void SetMorphDeformer(GRPDEFORMER* deformer);
  GRPDEFORMER* GetMorphDeformer() const { return morphDeformer; }
  ZVECTOR<GRPDEFORMER*>& GetDeformers() { return deformers; }
  // Links the skin to this element, lists it and observes it; a replaced
  // skin stays listed.
  void SetSkin(GRPSKIN* value);
  GRPSKIN* GetSkin() const { return skin; }
  // Unlists a deformer that is being destroyed elsewhere.
  void DropDeformer(GRPDEFORMER* deformer);

  // ---------------------------------------------------------- bounding box
  // From the mesh's vertex positions, unless the box is fixed or the mesh is
  // empty.
  void ComputeBoundingBox();
  GRPBB& GetBoundingBox() { return boundingBox; }

  // ---------------------------------------------------------- program and order
  GRPSHADERPROGRAM* GetProgram() override { return program; }
  // The library program for the node's material, the configuration's
  // lighting and detail level, and the deformers; null without node or when
  // the lit detail level is outside 0-5 and nothing textured overrides it.
  virtual GRPSHADERPROGRAM* ChooseShaderProgram();
  // A real change tells the observers (message 9) so draw lists re-sort.
  void SetProgram(GRPSHADERPROGRAM* value) override;
  // Always tells the observers (message 9), changed or not.
  void SetRenderOrder(int32_t order);
  int32_t GetRenderOrder() const { return drawOrder; }
  void SetRenderMode(int32_t mode) { renderMode = mode; }
  int32_t GetRenderMode() const { return renderMode; }

  // ---------------------------------------------------------- visibility and blending
  // The node is visible (from 0.5 up) and the element's visibility is above
  // 0.5; false without node.
  bool IsVisible() override;
  void SetVisible(bool flag) { visibility = flag ? 1.0f : 0.0f; }
  void SetVisibility(float value) { visibility = value; }
  float GetVisibility() const { return visibility; }
  void SetBlending(bool flag) { blending = flag; }
  bool GetBlending() const { return blending; }
  // Mode 1 also switches blending off.
  void SetBlendMode(int32_t mode);
  int32_t GetBlendMode() const { return blendMode; }
  // Blending is on, or the node's material is less than opaque.
  bool IsTransparent() const;

  void SetColor(GRPCOLOR value) { color = value; }
  GRPCOLOR& GetColor() { return color; }
  void SetSpareValue(float value) { spareValue = value; }

  // ---------------------------------------------------------- pass flags
  void SetReflectionPass(bool flag) { reflectionPass = flag; }
  bool GetReflectionPass() const { return reflectionPass; }
  void SetShadowList(bool flag) { shadowList = flag; }
  bool GetShadowList() const { return shadowList; }
  void SetShadowCaster(bool flag) { shadowCaster = flag; }
  bool GetShadowCaster() const { return shadowCaster; }
  void SetSpareFlag(bool flag) { spareFlag = flag; }
  bool GetSpareFlag() const { return spareFlag; }
  bool IsLit() const { return lit; }
  void SetPassProgramExcluded(bool flag) { passProgramExcluded = flag; }
  bool IsPassProgramExcluded() const { return passProgramExcluded; }

  // ---------------------------------------------------------- drawing (main thread)
  GRPMATRIX& GetModelMatrix() { return modelMatrix; }
  GRPMATRIX& GetModelViewMatrix() { return modelViewMatrix; }
  GRPMATRIX& GetModelViewProjectionMatrix() { return modelViewProjectionMatrix; }
  GRPMATRIX& GetTextureMatrix() { return textureMatrix; }

  // Model = node world (× geometric with an offset), then model-view and
  // model-view-projection.
  void UpdateMatrices(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection) override;
  // The matrices the program has uniforms for; nothing without a program.
  virtual void SetUniforms(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection, GRPSHADERPROGRAM* shader);
  // Uniforms with the element's program, material, then the mesh; a node
  // with the wireframe flag draws a line loop.
  bool DrawDirect(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection) override;
  // The pass's own program when it has one, else the element's, made
  // current; the element's primitive mode always.
  bool DrawForPass(GRPPASS* pass) override;

  // ---------------------------------------------------------- observer part
  // 2 from the skin or the element whose mesh this one shares; 6 from an
  // element stops observing it. Always true.
  bool Notify(int message, GRPSUBJECT* subject) override;
  using GRPSUBJECT::Notify;

 protected:
  // The node's material (or its own block) to the program before a draw.
  void ApplyMaterial(GRPSHADERPROGRAM* shader);
  // Every deformer's upload, in list order.
  void UploadDeformers();
  // Draws the mesh with the program current in the GL layer.
  bool DrawMesh(uint32_t mode);

  GRPBB boundingBox{-1.0f, -1.0f, 1.0f, 1.0f, 0, 0, 0, 0, 0, 0, 0, 0};
  GRPMESH* mesh = nullptr;
  float spareValue = 0.0f;
  GRPMATRIX modelMatrix;
  GRPMATRIX modelViewMatrix;
  GRPMATRIX modelViewProjectionMatrix;
  GRPMATRIX textureMatrix;
  GRPNODE* node = nullptr;
  float visibility = 1.0f;
  bool blending = false;
  int32_t blendMode = 2;
  bool reflectionPass = false;
  bool shadowList = true;
  bool shadowCaster = true;
  bool spareFlag = false;
  bool lit = true;
  bool shared = false;
  GRPDEFORMER* morphDeformer = nullptr;
  GRPSKIN* skin = nullptr;
  ZVECTOR<GRPDEFORMER*> deformers;
  int32_t renderMode = 4;  // GL_TRIANGLES
  GRPCOLOR color;
  GRPSHADERPROGRAM* program = nullptr;
  bool passProgramExcluded = false;
};
