// Sections: lifetime, intensity, matrices, viewport and shadow target,
// animated properties, copying.
#include "GRPLIGHT.h"

#include "CODES.h"
#include "GRPRENDERTARGET.h"

// ================================================================ lifetime

GRPLIGHT::GRPLIGHT() {
  SetTarget(nullptr);
  SetName("Default Light Name");
  type = GRPKIND::LIGHT;
}

GRPLIGHT::~GRPLIGHT() {
  // Announced while the light is whole, so observers hear kind 24; the
  // camera part then stays silent.
  AnnounceDestruction();
  DeleteRenderTarget();
}

// ================================================================ intensity

void GRPLIGHT::SetIntensity(float value) {
  // Intensity, multiplier and factor are stored separately, and each of their setters ends in
  // WriteIntensity. CopyFrom assigns all three directly and calls it once.
  intensity = value;
  WriteIntensity();
}

void GRPLIGHT::SetMultiplier(float value) {
  multiplier = value;
  WriteIntensity();
}

void GRPLIGHT::SetIntensityFactor(float value) {
  intensityFactor = value;
  WriteIntensity();
}

void GRPLIGHT::SetAttenuation(float constant, float linear, float quadratic, float cubic) {
  // These values reach dataMatrix only at the next BuildMatrices.
  constantAttenuation = constant;
  linearAttenuation = linear;
  quadraticAttenuation = quadratic;
  cubicAttenuation = cubic;
}

// ================================================================ matrices

namespace {

void SetColumn(GRPMATRIX& matrix, int column, float x, float y, float z, float w) {
  // The elements are stored column by column, four floats each, so column 2 starts at element 8.
  float* e = matrix.elements + column * 4;
  e[0] = x;
  e[1] = y;
  e[2] = z;
  e[3] = w;
}

}  // namespace

// Packs the light into two matrices. dataMatrix holds the position, then the attenuation with the
// effective intensity in w, then the spot angles; colorMatrix holds ambient, diffuse and specular,
// one per column. Cubic attenuation is not packed.
void GRPLIGHT::BuildMatrices() {
  const GRPVECTOR& position = GetPosition();
  SetColumn(dataMatrix, 0, position.x, position.y, position.z, 1.0f);
  // The constant term is stored one higher, so a setting of 0 is written as 1.
  SetColumn(dataMatrix, 1, constantAttenuation + 1.0f, linearAttenuation, quadraticAttenuation,
            GetEffectiveIntensity());
  SetColumn(dataMatrix, 2, spotInnerAngle, spotOuterAngle, 1.0f, 1.0f);
  SetColumn(dataMatrix, 3, 0.0f, 0.0f, 0.0f, 1.0f);

  SetColumn(colorMatrix, 0, ambient.r, ambient.g, ambient.b, 1.0f);
  SetColumn(colorMatrix, 1, diffuse.r, diffuse.g, diffuse.b, 1.0f);
  SetColumn(colorMatrix, 2, specular.r, specular.g, specular.b, 1.0f);
  SetColumn(colorMatrix, 3, 0.0f, 0.0f, 0.0f, 1.0f);

  // Made on first need: a spot light that already has a render target keeps it.
  if (lightType == SPOT && !GetRenderTarget()) CreateShadowTarget();
}

// Rewrites parts of dataMatrix in view space, so it has to follow BuildMatrices, which would put
// the untransformed position back. It does nothing while the light's world placement is unchanged.
void GRPLIGHT::UpdateView(const GRPMATRIX& view) {
  if (!IsWorldChanged()) return;
  const GRPVECTOR& position = GetPosition();
  const GRPVECTOR viewPosition = view.TransformPoint(position.x, position.y, position.z);
  SetColumn(dataMatrix, 0, viewPosition.x, viewPosition.y, viewPosition.z, 1.0f);

  GRPNODE* targetNode = GetTarget();
  if (!targetNode) return;
  Update();
  BuildViewMatrix();
  const GRPVECTOR& targetPosition = targetNode->GetPosition();
  const GRPVECTOR viewTarget = view.TransformPoint(targetPosition.x, targetPosition.y, targetPosition.z);
  // For a light with a target, this replaces the spot angles that BuildMatrices put in column 2.
  SetColumn(dataMatrix, 2, viewTarget.x, viewTarget.y, viewTarget.z, 1.0f);

  GRPVECTOR world;
  targetNode->GetWorldPosition(world);
  direction = world - position;
  direction.Normalize();
}

// ================================================================ viewport and shadow target

bool GRPLIGHT::SetViewport(GRPVIEWPORT* other) {
  GRPVIEWPORT* own = GetViewport();
  // The settings are copied into the light's own viewport; no pointer to other is kept. With null,
  // the present size is scaled again: at a factor of 0.5, a width of 1024 becomes 512, and 256 on
  // the next such call.
  if (other) *own = *other;
  float width = 0.0f, height = 0.0f;
  own->GetSize(width, height);
  own->SetSize(width * shadowSizeFactor, height * shadowSizeFactor);
  own->UpdateProjection();
  SetFieldOfView(45.0f);
  return true;
}

bool GRPLIGHT::CreateShadowTarget() {
  DeleteRenderTarget();
  GRPVIEWPORT* own = GetViewport();
  const int projection = own->GetProjectionType();
  // The old target is already gone at this point, so any other projection type leaves the light
  // without one, and the result is still true.
  if (projection >= 1 && projection <= 3) {
    own->SetSize(512.0f, 512.0f);
    own->UpdateProjection();
    CreateDepthRenderTexture(512, 512);
  }
  return true;
}

// ================================================================ animated properties

bool GRPLIGHT::SetAnimatedProperty(GRPSUBJECT* source, int32_t propertyType, int32_t channel, double value,
                                   double base) {
  bool result = true;
  if (propertyType == GRPPROPERTY::COLOR) {
    const float component = static_cast<float>(value);
    float* channelValue = nullptr;
    // Red, green and blue each answer to two channel numbers, alpha to 18 alone. An unknown
    // channel changes nothing but still returns true.
    switch (channel) {
      case 2:
      case 15: channelValue = &diffuse.r; break;
      case 3:
      case 16: channelValue = &diffuse.g; break;
      case 4:
      case 17: channelValue = &diffuse.b; break;
      case 18: channelValue = &diffuse.a; break;
      default: break;  // another channel sets nothing
    }
    if (channelValue) {
      *channelValue = component;
      SetModified(true);
    }
  } else if (propertyType == GRPPROPERTY::INTENSITY) {
    SetIntensity(static_cast<float>(value));
    SetModified(true);
  } else {
    // Other properties go to the node, whose result is passed on. The light is marked modified
    // whatever that result is.
    result = GRPNODE::SetAnimatedProperty(source, propertyType, channel, value, base);
    SetModified(true);
  }
  // The matrices hold copies of color and intensity, so they are rebuilt to match. A flag left set
  // by an earlier change also triggers this, and a spot light may get its shadow target here.
  if (IsModified()) BuildMatrices();
  return result;
}

// ================================================================ copying

bool GRPLIGHT::CopyFrom(GRPLIGHT* other) {
  // Copies the light's values and shares its helper nodes. The matrices are not rebuilt here, so
  // the copied values show in them after the next BuildMatrices.
  if (!other) return false;
  if (other == this) return true;
  diffuse = other->diffuse;
  ambient = other->ambient;
  specular = other->specular;
  attenuationKind = other->attenuationKind;
  SetAttenuation(other->constantAttenuation, other->linearAttenuation, other->quadraticAttenuation,
                 other->cubicAttenuation);
  intensity = other->intensity;
  lightType = other->lightType;
  intensityFactor = other->intensityFactor;
  multiplier = other->multiplier;
  shadowBias = other->shadowBias;
  WriteIntensity();

  // lightType has been copied by now, so this chooses by the new type: a point light has no aim,
  // the others look at a target.
  if (lightType == POINT) {
    SetTargetEnabled(FREE);
  } else {
    SetTargetEnabled(LOOKAT);
    if (lightType == DIRECTIONAL) {
      if (GRPNODE* otherTarget = other->GetTarget()) {
        // The other light's target node itself is taken, not a copy of it, and is then attached to
        // this light. The up node below is treated the same way.
        SetTarget(otherTarget);
        otherTarget->AttachTo(this);
      }
      GetViewport()->SetProjectionType(1);
    }
  }
  SetFieldOfView(other->GetFieldOfView());
  SetFocalLength(other->GetFocalLength(), GetUseFocalLength());
  if (GRPNODE* otherUp = other->GetUpNode()) {
    SetUpNode(otherUp);
    otherUp->AttachTo(this);
  }
  return true;
}
