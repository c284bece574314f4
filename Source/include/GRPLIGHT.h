// A light source: a camera (so it has a position, a look-at target and a
// viewport a shadow map can be drawn from) with colours, intensity,
// attenuation and spot angles. Its parameters travel to the programs as two
// column-major matrices, "lightDataMatrix" and "lightColorMatrix":
//   data   column 0  position (x, y, z, 1)
//          column 1  (constant + 1, linear, quadratic, effective intensity)
//          column 2  (spot inner, spot outer, 1, 1), or the view-space target
//          column 3  (0, 0, 0, 1)
//   colour columns   ambient, diffuse, specular, (0, 0, 0, 1); alpha is 1.
#pragma once

#include "GRPCAMERA.h"
#include "GRPCOLOR.h"

class GRPLIGHT : public GRPCAMERA {
 public:
  enum TYPE { POINT = 0, DIRECTIONAL = 1, SPOT = 2 };

  GRPLIGHT();
  ~GRPLIGHT() override;

  // Colour (type 5) and intensity (17) are the light's; every other type is
  // the node's, so a light refuses the camera's field of view (14).
  bool SetAnimatedProperty(GRPSUBJECT* source, int32_t type, int32_t channel, double value, double base) override;
  // Copies the viewport, scales its size by the shadow size factor and sets
  // the field of view to 45; true.
  bool SetViewport(GRPVIEWPORT* viewport) override;
  int GetSubjectType() override { return 24; }

  void SetType(int value) { lightType = value; }
  int GetType() const { return lightType; }
  void SetAttenuationKind(int value) { attenuationKind = value; }
  int GetAttenuationKind() const { return attenuationKind; }

  // Each writes the effective intensity (intensity / 100 x factor x
  // multiplier) into the data matrix at once.
  void SetIntensity(float value);
  void SetMultiplier(float value);
  void SetIntensityFactor(float value);
  float GetIntensity() const { return intensity; }
  float GetMultiplier() const { return multiplier; }
  float GetIntensityFactor() const { return intensityFactor; }
  float GetEffectiveIntensity() const { return intensity / 100.0f * intensityFactor * multiplier; }

  void SetAmbient(GRPCOLOR color) { ambient = color; }
  void SetDiffuse(GRPCOLOR color) { diffuse = color; }
  void SetSpecular(GRPCOLOR color) { specular = color; }
  GRPCOLOR GetAmbient() const { return ambient; }
  GRPCOLOR GetDiffuse() const { return diffuse; }
  GRPCOLOR GetSpecular() const { return specular; }

  void SetAttenuation(float constant, float linear, float quadratic, float cubic);
  void SetConstantAttenuation(float value) { constantAttenuation = value; }
  void SetLinearAttenuation(float value) { linearAttenuation = value; }
  void SetQuadraticAttenuation(float value) { quadraticAttenuation = value; }
  void SetCubicAttenuation(float value) { cubicAttenuation = value; }
  float GetConstantAttenuation() const { return constantAttenuation; }
  float GetLinearAttenuation() const { return linearAttenuation; }
  float GetQuadraticAttenuation() const { return quadraticAttenuation; }
  float GetCubicAttenuation() const { return cubicAttenuation; }

  void SetSpotInnerAngle(float degrees) { spotInnerAngle = degrees; }
  void SetSpotOuterAngle(float degrees) { spotOuterAngle = degrees; }
  float GetSpotInnerAngle() const { return spotInnerAngle; }
  float GetSpotOuterAngle() const { return spotOuterAngle; }
  void SetDirection(const GRPVECTOR& value) { direction.Set(value.x, value.y, value.z, value.w); }
  GRPVECTOR& GetDirection() { return direction; }
  void SetShadowBias(float value) { shadowBias = value; }
  float GetShadowBias() const { return shadowBias; }
  void SetShadowSizeFactor(float value) { shadowSizeFactor = value; }
  float GetShadowSizeFactor() const { return shadowSizeFactor; }

  GRPMATRIX& GetDataMatrix() { return dataMatrix; }
  GRPMATRIX& GetColorMatrix() { return colorMatrix; }

  // Rebuilds both matrices; a spot light without a render target gets its
  // shadow target.
  void BuildMatrices();
  // Moves the position (and the target's, when there is a target node) into
  // the space of the view matrix.
  void UpdateView(const GRPMATRIX& view);
  // Replaces the render target with a 512 x 512 depth target when the
  // viewport has a projection; true.
  bool CreateShadowTarget();
  // False for null.
  bool CopyFrom(GRPLIGHT* other);

 private:
  void WriteIntensity() { dataMatrix.elements[7] = GetEffectiveIntensity(); }

  int attenuationKind = 0;
  int lightType = POINT;
  GRPVECTOR direction{-1.0f, -1.0f, -1.0f};
  float intensity = 100.0f;
  float multiplier = 1.0f;
  float constantAttenuation = 1.0f, linearAttenuation = 0.0f, quadraticAttenuation = 0.0f, cubicAttenuation = 0.0f;
  GRPCOLOR diffuse{1.0f, 1.0f, 1.0f, 1.0f};
  GRPCOLOR ambient{0.1f, 0.1f, 0.1f, 1.0f};
  GRPCOLOR specular{1.0f, 1.0f, 1.0f, 1.0f};
  float spotInnerAngle = 45.0f, spotOuterAngle = 48.0f;
  GRPMATRIX dataMatrix;
  GRPMATRIX colorMatrix;
  float intensityFactor = 1.0f;
  float shadowSizeFactor = 1.0f;
  float shadowBias = 0.006f;
};
