// GRPMATERIALATTRIBUTES: the colours and factors that say how a surface of
// the retained layer is shaded, and the 4x4 material matrix the layer's
// programs read as "uniform mat4 materialDataMat".
//
// Every material holds one; every node holds one of its own that stands in
// for a missing material and scales the material's factors. Elements upload a
// block each time they draw, so the matrix is rebuilt only when a setter has
// marked the block changed.
//
// The matrix, m0-m15 in memory order, goes to GL untransposed, so the
// programs read it by columns:
//   column 0  m0-m3    diffuse red, green, blue, alpha (each 0 unless > 0);
//                      m3 becomes opacity × the caller's alpha scale at upload
//   column 1  m4-m7    specular red, green, blue × s; m7 = 1
//   column 2  m8-m11   emissive red, green, blue, sent as they are; m11 = 1
//   column 3  m12      shininess exponent n
//             m13      diffuse factor × the caller's scale (set at upload)
//             m14      s = (n + 2) / 2π × specular factor
//             m15      bump factor
//
// No lock; the drawing side runs on the main thread.
#pragma once

#include <cstdint>

#include "GRPCOLOR.h"
#include "GRPMATRIX.h"

class GRPSHADERPROGRAM;
class GRPLIGHT;

class GRPMATERIALATTRIBUTES {
 public:
  // 2π as the programs' single-precision constant.
  static constexpr float TwoPi = 6.2831855f;

  // White specular, ambient and diffuse colours; emissive and transparent
  // colour (0, 0, 0, 0); every factor 1 except shininess, shininess exponent
  // and transparency (0); the identity matrix; not marked changed.
  GRPMATERIALATTRIBUTES();

  // ---------------------------------------------------------- setters
  // Each of these marks the block changed ...
  void SetShininess(float value);
  void SetShininessExponent(float value);
  void SetSpecularLevel(float value);
  void SetSpecularFactor(float value);
  void SetOpacity(float value);
  void SetBumpFactor(float value);
  void SetEmissiveFactor(float value);
  void SetTransparency(float value);
  void SetLighting(bool flag);
  void SetSpecular(GRPCOLOR color);
  void SetAmbient(GRPCOLOR color);
  void SetDiffuse(GRPCOLOR color);
  void SetEmissive(GRPCOLOR color);
  void SetTransparentColor(GRPCOLOR color);
  // Material files' dissolve value and illumination switch: kept in the
  // block (and copied with it), never part of the matrix.
  void SetDissolve(float value);
  void SetIllumination(bool flag);
  // ... these two do not: reflectivity is not in the matrix, and the diffuse
  // factor is written into m13 by every upload anyway.
  void SetReflectivity(float value) { reflectivity = value; }
  void SetDiffuseFactor(float value) { diffuseFactor = value; }

  // ---------------------------------------------------------- getters
  bool GetLighting() const { return lighting; }
  float GetShininess() const { return shininess; }
  float GetShininessExponent() const { return shininessExponent; }
  float GetSpecularLevel() const { return specularLevel; }
  float GetReflectivity() const { return reflectivity; }
  float GetTransparency() const { return transparency; }
  float GetSpecularFactor() const { return specularFactor; }
  float GetEmissiveFactor() const { return emissiveFactor; }
  float GetDiffuseFactor() const { return diffuseFactor; }
  float GetOpacity() const { return opacity; }
  float GetBumpFactor() const { return bumpFactor; }
  float GetDissolve() const { return dissolve; }
  bool GetIllumination() const { return illumination; }
  // The colours themselves: whoever changes channels in place calls
  // SetChanged, or the matrix keeps the old values.
  GRPCOLOR& GetSpecular() { return specular; }
  GRPCOLOR& GetAmbient() { return ambient; }
  GRPCOLOR& GetDiffuse() { return diffuse; }
  GRPCOLOR& GetEmissive() { return emissive; }
  GRPCOLOR& GetTransparentColor() { return transparentColor; }

  bool IsChanged() const { return changed; }
  void SetChanged(bool flag = true) { changed = flag; }
  const GRPMATRIX& GetMatrix() const { return matrix; }

  // ---------------------------------------------------------- matrix and uploads
  // Rebuilds the whole matrix from the members and clears the mark.
  void BuildMatrix();
  // Rebuilds a changed block, writes m3 = opacity × alphaScale and m13 =
  // diffuse factor × diffuseScale, and sends the matrix to the program's
  // "materialDataMat" location. A null program gets nothing sent.
  void Upload(float diffuseScale, float alphaScale, GRPSHADERPROGRAM* program);
  // As Upload with m3 = opacity (unscaled), sent to the location unless it
  // is below 0. The colour is not used.
  void UploadToLocation(float diffuseScale, const GRPCOLOR& unused, int32_t location);
  // The same without the location test.
  void UploadToLocation(float diffuseScale, int32_t location);
  // Rebuilds a changed block, writes m13 = diffuse factor × diffuseScale,
  // multiplies m4–m6 by the light's specular colour and sends the matrix to
  // the location. The product stays until the next rebuild; a null light
  // leaves m4–m6 as they are.
  void UploadLit(float diffuseScale, GRPLIGHT* light, int32_t location);

  // Copies every colour and factor and the lighting flag, not the matrix,
  // and marks the block changed.
  void CopyFrom(const GRPMATERIALATTRIBUTES& other);

 private:
  // m3 and m13 from the unscaled opacity and diffuse factor, so repeated
  // uploads never compound a caller's scales.
  void Prepare(float diffuseScale, float alphaScale);

  bool lighting = false;
  float shininess = 0.0f;
  float shininessExponent = 0.0f;
  float specularLevel = 1.0f;
  float reflectivity = 1.0f;
  float transparency = 0.0f;
  GRPCOLOR specular{1.0f, 1.0f, 1.0f, 1.0f};
  float specularFactor = 1.0f;
  GRPCOLOR ambient{1.0f, 1.0f, 1.0f, 1.0f};
  GRPCOLOR diffuse{1.0f, 1.0f, 1.0f, 1.0f};
  GRPCOLOR emissive{0.0f, 0.0f, 0.0f, 0.0f};
  float emissiveFactor = 1.0f;
  float diffuseFactor = 1.0f;
  float opacity = 1.0f;
  float bumpFactor = 1.0f;
  GRPCOLOR transparentColor{0.0f, 0.0f, 0.0f, 0.0f};
  float dissolve = 1.0f;
  bool illumination = false;
  GRPMATRIX matrix;
  bool changed = false;
};
