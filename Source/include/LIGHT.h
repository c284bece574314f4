// QUORL::LIGHT: a light of the entity layer (0 directional, 1 point, 2 spot).
//
// Every frame each light of a scene writes its record into the light block
// "lightning" (std140, binding point 1, 832 bytes: the directional record at
// 0, four point records of 80 bytes from 64, four spot records of 112 bytes
// from 384), one GL buffer for the process, made again on a new context.
// The light code counts the slots it wrote (point, spot, directional) and
// hands the count to the lit programs beside the block
// (SHADER::SetLightSlotsInUse); they skip the slots not in use: each cost as
// much per pixel as a light, and a scene of one light paid for nine.
// With the process-wide shadows switch on, each light then renders a depth
// map of the scene from its own point of view and hands it, with its
// light-space matrices, to the shadow-receiving program "pointlight"
// (texture units 20 directional, 21 + index point, 25 + index spot).
//
// A light's index is its slot within its kind's array of the block; slots
// run 0 to 3, and a light past them writes nothing (its record would lie
// outside the block). Lights keeping index 0 share slot 0: the last one
// updated wins.
//
// The node a light makes is entered into the node registry, which releases
// it; the light owns no node and releases none of its GL objects (they live
// as long as the context).
//
// Sections: life cycle; setters and getters; per frame; shadow steps; fields.
#pragma once

#include <cstdint>
#include <string>

#include "COLOR.h"
#include "GRPMATRIX.h"
#include "GRPVECTOR.h"

namespace QUORL {

class NODE;
class SCENE;
class SHADER;
class TEXTURE;

class LIGHT {
 public:
  enum TYPE { TYPE_DIRECTIONAL = 0, TYPE_POINT = 1, TYPE_SPOT = 2 };

  // Block layout.
  static constexpr int32_t BlockSize = 832;
  static constexpr uint32_t BindingPoint = 1;
  static constexpr int32_t PointOffset = 64;
  static constexpr int32_t SpotOffset = 64 + 4 * 80;
  // Texture units of the shadow maps on "pointlight".
  static constexpr int32_t DirectionalUnit = 20;
  static constexpr int32_t PointUnit = 21;
  static constexpr int32_t SpotUnit = 25;

  // ============================================================ life cycle

  // A new registered node named "Node N Light".
  LIGHT();
  explicit LIGHT(int32_t type);
  LIGHT(const LIGHT&) = delete;
  LIGHT& operator=(const LIGHT&) = delete;

  // ============================================================ setters and getters

  void SetType(int32_t value) { type = value; }
  int32_t GetType() const { return type; }
  void SetDirection(float x, float y, float z) { direction.Set(x, y, z); }
  void SetDirection(const GRPVECTOR& v) { direction.Set(v.x, v.y, v.z); }
  void AddDirection(float x, float y, float z) { direction.Set(direction.x + x, direction.y + y, direction.z + z); }
  const GRPVECTOR& GetDirection() const { return direction; }
  void SetAmbient(float r, float g, float b, float a) { ambient = COLOR(r, g, b, a); }
  void SetDiffuse(float r, float g, float b, float a) { diffuse = COLOR(r, g, b, a); }
  void SetSpecular(float r, float g, float b, float a) { specular = COLOR(r, g, b, a); }
  const COLOR& GetAmbient() const { return ambient; }
  const COLOR& GetDiffuse() const { return diffuse; }
  const COLOR& GetSpecular() const { return specular; }
  void SetAttenuation(float constant, float linear, float quadratic);
  // Constant, linear and quadratic factors.
  const float* GetAttenuation() const { return attenuation; }
  // Inner and outer cone angles in degrees, kept as their cosines.
  void SetCut(float inner, float outer);
  const float* GetCut() const { return cut; }
  void SetName(const std::string& text) { name = text; }
  const std::string& GetName() const { return name; }
  void SetNode(NODE* value) { node = value; }
  NODE* GetNode() const { return node; }
  bool SetTexture(TEXTURE* value) {
    texture = value;
    return true;
  }
  TEXTURE* GetTexture() const { return texture; }
  void SetIndex(int32_t value) { index = value; }
  int32_t GetIndex() const { return index; }
  void SetShadowSize(int32_t width, int32_t height) {
    shadowWidth = width;
    shadowHeight = height;
  }
  bool IsLayoutBuilt() const { return layoutBuilt; }
  // GL names of the shadow resources; -1 before they exist, 0 for a map
  // the type does not use.
  int32_t GetFramebuffer() const { return framebuffer; }
  int32_t GetDepthTexture() const { return depthTexture; }
  int32_t GetDepthCubeMap() const { return depthCubeMap; }
  // The light-space matrix of the last directional or spot map.
  const GRPMATRIX& GetLightSpaceMatrix() const { return lightSpace; }

  // The process-wide shadows switch, off at start.
  static void SetShadows(bool on) { shadows = on; }
  static bool GetShadows() { return shadows; }
  // The block's GL buffer; -1 before the first update on this context.
  static int32_t GetUniformBuffer();
  // Zeroes every record of the block and the slots in use, so the next
  // lights written are the only ones that shine.
  static void ClearBlock();

  // ============================================================ per frame

  // Writes this light's record into the block (the first call names the
  // light and builds its layout).
  void Update();
  // With the shadows switch on: the shadow map of this light's type, drawn
  // from the scene's entities, handed to "pointlight".
  void RenderShadows(SCENE* scene);

  // ============================================================ shadow steps

  void BuildUniformLayout();
  // Framebuffer and depth map of the type; only with the shadows switch on.
  void CreateShadowMap();
  void RenderDirectionalShadow(SCENE* scene);
  void RenderPointShadow(SCENE* scene);
  void RenderSpotShadow(SCENE* scene);
  // Every visible entity of the scene into the bound depth target: with
  // the depth program, or the skin program for entities with a skeleton.
  static void DrawShadowCasters(SCENE* scene, SHADER* depthProgram, SHADER* skinProgram);

 private:
  // The directional and spot depth pass: framebuffer, depth texture,
  // "dirlightSpaceMatrix" on both programs, front faces culled.
  void RenderDepthMap(SCENE* scene, const GRPMATRIX& matrix);
  // Every shadow sampler of "pointlight" on its own unit, so that samplers
  // of different kinds never share unit 0 (GL refuses such a draw).
  static void AssignShadowUnits(SHADER* program);
  // The block buffer, when this context has none yet.
  static void MakeBlock();
  // Counts this light's slot in use and hands the count to the programs.
  void MarkSlotInUse() const;

  int32_t directionalSize = 64;
  int32_t pointSize = 80;
  int32_t spotSize = 112;
  int32_t pointCount = 4;
  int32_t spotCount = 4;
  GRPVECTOR direction{0, 0, 0, 0};
  bool layoutBuilt = false;
  int32_t framebuffer = -1;
  int32_t depthCubeMap = -1;
  int32_t depthTexture = -1;
  uint32_t resourceGeneration = 0;  // the context the shadow resources live in
  int32_t index = 0;
  int32_t type = 1;
  int32_t shadowWidth = 1024;
  int32_t shadowHeight = 1024;
  COLOR ambient{0.2f, 0.2f, 0.2f, 1};
  COLOR diffuse{1, 1, 1, 1};
  COLOR specular{1, 1, 1, 1};
  float attenuation[4] = {1.0f, 0.2f, 0.1f, 0.0f};
  float cut[2] = {0, 0};
  std::string name;
  TEXTURE* texture = nullptr;  // not owned
  NODE* node = nullptr;        // the node registry's
  GRPMATRIX lightSpace;
  bool outsideBlockLogged = false;

  static inline bool shadows = false;
};

}  // namespace QUORL
