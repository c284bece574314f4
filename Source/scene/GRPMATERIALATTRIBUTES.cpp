/*
 * Packs a material's colours and factors into one 4x4 matrix and sends it to a shader uniform. The
 * setters here store a value and raise the changed mark, so several changes in a row cost a single
 * BuildMatrix at the next upload. Values scaled per draw are written after that step, on top of
 * the cached matrix. Code that writes a field by another way must raise the mark itself.
 */
#include "GRPMATERIALATTRIBUTES.h"

#include "GRPLIGHT.h"

#include "GRPGL.h"
#include "GRPSHADER.h"

namespace {

// NaN fails the comparison too, so it is sent as 0.
float PositiveOrZero(float value) { return value > 0.0f ? value : 0.0f; }

}  // namespace

GRPMATERIALATTRIBUTES::GRPMATERIALATTRIBUTES() { matrix.LoadIdentity(); }

// ============================================================ setters that mark

void GRPMATERIALATTRIBUTES::SetShininess(float value) {
  shininess = value;
  changed = true;
}

void GRPMATERIALATTRIBUTES::SetShininessExponent(float value) {
  shininessExponent = value;
  changed = true;
}

void GRPMATERIALATTRIBUTES::SetSpecularLevel(float value) {
  specularLevel = value;
  changed = true;
}

void GRPMATERIALATTRIBUTES::SetSpecularFactor(float value) {
  specularFactor = value;
  changed = true;
}

// Opacity is not read by BuildMatrix: it reaches the matrix in Prepare, which writes it on every
// call.
void GRPMATERIALATTRIBUTES::SetOpacity(float value) {
  opacity = value;
  changed = true;
}

void GRPMATERIALATTRIBUTES::SetBumpFactor(float value) {
  bumpFactor = value;
  changed = true;
}

void GRPMATERIALATTRIBUTES::SetEmissiveFactor(float value) {
  emissiveFactor = value;
  changed = true;
}

void GRPMATERIALATTRIBUTES::SetTransparency(float value) {
  transparency = value;
  changed = true;
}

void GRPMATERIALATTRIBUTES::SetDissolve(float value) {
  dissolve = value;
  changed = true;
}

void GRPMATERIALATTRIBUTES::SetIllumination(bool flag) {
  illumination = flag;
  changed = true;
}

void GRPMATERIALATTRIBUTES::SetLighting(bool flag) {
  lighting = flag;
  changed = true;
}

void GRPMATERIALATTRIBUTES::SetSpecular(GRPCOLOR color) {
  specular = color;
  changed = true;
}

void GRPMATERIALATTRIBUTES::SetAmbient(GRPCOLOR color) {
  ambient = color;
  changed = true;
}

void GRPMATERIALATTRIBUTES::SetDiffuse(GRPCOLOR color) {
  diffuse = color;
  changed = true;
}

void GRPMATERIALATTRIBUTES::SetEmissive(GRPCOLOR color) {
  emissive = color;
  changed = true;
}

void GRPMATERIALATTRIBUTES::SetTransparentColor(GRPCOLOR color) {
  transparentColor = color;
  changed = true;
}

// ============================================================ matrix and uploads

void GRPMATERIALATTRIBUTES::BuildMatrix() {
  const float n = shininessExponent;
  // The specular colour is scaled up as the exponent grows. With exponent 4 and factor 1, s is 6 /
  // TwoPi, about 0.955, so a specular red of 0.5 is stored as about 0.477.
  const float s = (n + 2.0f) / TwoPi * specularFactor;
  float* m = matrix.elements;
  m[0] = PositiveOrZero(diffuse.r);
  m[1] = PositiveOrZero(diffuse.g);
  m[2] = PositiveOrZero(diffuse.b);
  m[3] = PositiveOrZero(diffuse.a);
  m[4] = specular.r * s;
  m[5] = specular.g * s;
  m[6] = specular.b * s;
  m[7] = 1.0f;
  m[8] = emissive.r;
  m[9] = emissive.g;
  m[10] = emissive.b;
  m[11] = 1.0f;
  m[12] = n;
  m[13] = diffuseFactor;
  m[14] = s;
  m[15] = bumpFactor;
  changed = false;
}

// Both elements are computed from the fields and not from their last matrix value, so the scales
// of successive draws do not multiply up.
void GRPMATERIALATTRIBUTES::Prepare(float diffuseScale, float alphaScale) {
  if (changed) BuildMatrix();
  // Replaces the diffuse alpha that BuildMatrix put here. Opacity 0.5 with an alpha scale of 0.5
  // gives 0.25.
  matrix.elements[3] = opacity * alphaScale;
  matrix.elements[13] = diffuseFactor * diffuseScale;
}

void GRPMATERIALATTRIBUTES::Upload(float diffuseScale, float alphaScale, GRPSHADERPROGRAM* program) {
  Prepare(diffuseScale, alphaScale);
  // Without a program nothing is sent, but the matrix is already up to date.
  if (program == nullptr) return;
  GRPGL::SHADER::SetMatrix4(program->GetLocation(GRPSHADERPROGRAM::MATERIALDATAMAT), matrix.elements);
}

void GRPMATERIALATTRIBUTES::UploadToLocation(float diffuseScale, const GRPCOLOR&, int32_t location) {
  Prepare(diffuseScale, 1.0f);
  // OpenGL gives -1 as the location of a uniform the program does not have.
  if (location < 0) return;
  GRPGL::SHADER::SetMatrix4(location, matrix.elements);
}

void GRPMATERIALATTRIBUTES::UploadToLocation(float diffuseScale, int32_t location) {
  Prepare(diffuseScale, 1.0f);
  GRPGL::SHADER::SetMatrix4(location, matrix.elements);
}

void GRPMATERIALATTRIBUTES::UploadLit(float diffuseScale, GRPLIGHT* light, int32_t location) {
  if (changed) BuildMatrix();
  matrix.elements[13] = diffuseFactor * diffuseScale;
  if (light) {
    const GRPCOLOR lightSpecular = light->GetSpecular();
    matrix.elements[4] *= lightSpecular.r;
    matrix.elements[5] *= lightSpecular.g;
    matrix.elements[6] *= lightSpecular.b;
  }
  GRPGL::SHADER::SetMatrix4(location, matrix.elements);
}

// ============================================================ copying

void GRPMATERIALATTRIBUTES::CopyFrom(const GRPMATERIALATTRIBUTES& other) {
  lighting = other.lighting;
  shininess = other.shininess;
  shininessExponent = other.shininessExponent;
  specularLevel = other.specularLevel;
  reflectivity = other.reflectivity;
  transparency = other.transparency;
  specular = other.specular;
  specularFactor = other.specularFactor;
  ambient = other.ambient;
  diffuse = other.diffuse;
  emissive = other.emissive;
  emissiveFactor = other.emissiveFactor;
  diffuseFactor = other.diffuseFactor;
  opacity = other.opacity;
  bumpFactor = other.bumpFactor;
  transparentColor = other.transparentColor;
  dissolve = other.dissolve;
  illumination = other.illumination;
  // The matrix is not copied; the mark makes this object build its own from the copied fields
  // before its next upload.
  changed = true;
}
