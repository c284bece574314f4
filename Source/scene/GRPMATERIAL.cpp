/*
 * Describes a drawable surface as a map from layer number to texture plus an attribute block that
 * is packed into a matrix for the shader. Textures added by name come from the shared material
 * library, and the destructor drops the pointers without deleting them. BindTextures binds each
 * texture with its layer number, while SetTexturesFrame and SetAnimatedProperty let an animation
 * change the frames and the attribute values between draws.
 */
#include "GRPMATERIAL.h"

#include "GRPTEXTURE.h"

namespace {
// Colour channel codes of the animation: x/red, y/green, z/blue and their
// second spellings, then alpha.
float* ColorChannel(GRPCOLOR& color, int32_t channel) {
  switch (channel) {
    case 2:
    case 15: return &color.r;
    case 3:
    case 16: return &color.g;
    case 4:
    case 17: return &color.b;
    case 18: return &color.a;
    default: return nullptr;
  }
}
}  // namespace

GRPMATERIAL::GRPMATERIAL(const char* name) : GRPNAMED(name), shadingModel(std::string("lambert")) {
  type = KIND;
  attributes.SetDiffuse(GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
  attributes.SetDiffuseFactor(1.0f);
  // BuildMatrix clears the changed mark, but the setters after it raise it again, so the first
  // upload rebuilds the matrix from all these defaults.
  attributes.BuildMatrix();
  attributes.SetShininess(1.0f);
  attributes.SetShininessExponent(1.0f);
  attributes.SetSpecular(GRPCOLOR(0.0f, 0.0f, 0.0f, 1.0f));
  attributes.SetAmbient(GRPCOLOR(0.0f, 0.0f, 0.0f, 1.0f));
  attributes.SetEmissive(GRPCOLOR(0.0f, 0.0f, 0.0f, 0.0f));
}

GRPMATERIAL::~GRPMATERIAL() { layers.clear(); }

// ================================================================ layers

bool GRPMATERIAL::AddTexture(GRPTEXTURE* texture) {
  layers[GetLayerCount()] = texture;
  return true;
}

bool GRPMATERIAL::AddTexture(const GRPSTRING& name) {
  const std::string text = name.ConvertToStdString();
  return AddTexture(GRPMATERIALLIBRARY::GetInstance()->LoadTexture(text.c_str(), text.c_str()));
}

GRPTEXTURE* GRPMATERIAL::GetTexture(int32_t layer) const {
  auto found = layers.find(layer);
  return found == layers.end() ? nullptr : found->second;
}

bool GRPMATERIAL::BindTextures() {
  bool uploadedNow = false;
  for (auto& [layer, texture] : layers) {
    if (!texture) continue;
    // Read before Bind, since Bind may itself upload the texture; comparing both readings tells a
    // fresh upload from an old one.
    const bool wasUploaded = texture->IsUploaded();
    texture->Bind(layer);
    uploadedNow |= !wasUploaded && texture->IsUploaded();
  }
  // An upload binds its texture on unit 0, over a lower layer bound before
  // it: on the first draw the layers are bound again (the binding cache
  // makes that free for units that kept theirs).
  if (uploadedNow) {
    for (auto& [layer, texture] : layers) {
      if (texture && texture->IsUploaded()) texture->Bind(layer);
    }
  }
  return true;
}

bool GRPMATERIAL::SetTexturesFrame(float frame, uint8_t mode) {
  for (auto& [layer, texture] : layers) {
    if (!texture) continue;
    texture->SetFrameMode(mode);
    texture->SetFrame(frame);
  }
  return true;
}

// True only if every layer has a texture that reports a change. The walk stops at the first one
// that does not, so later layers are not asked. With no layers the answer is true.
bool GRPMATERIAL::TakeTexturesChanged() {
  for (auto& [layer, texture] : layers) {
    if (!texture || !texture->TakeFrameChanged()) return false;
  }
  return true;
}

// ================================================================ animated properties

bool GRPMATERIAL::SetAnimatedProperty(GRPSUBJECT*, int32_t property, int32_t channel, double value, double) {
  const float v = static_cast<float>(value);
  auto setChannel = [&](GRPCOLOR& color) {
    if (float* target = ColorChannel(color, channel)) *target = v;
  };
  switch (property) {
    case 5: setChannel(attributes.GetDiffuse()); break;
    case 6: attributes.SetDiffuseFactor(v); break;
    case 7: setChannel(attributes.GetSpecular()); break;
    case 8: setChannel(attributes.GetEmissive()); break;
    case 9: setChannel(attributes.GetAmbient()); break;
    case 10: attributes.SetShininessExponent(v); break;
    case 11: attributes.SetSpecularFactor(v); break;
    case 12: attributes.SetOpacity(v); break;
    case 13: attributes.SetSpecularLevel(v); break;
    default: return false;
  }
  // The colour cases write through a reference, past the setters that mark, so the mark is raised
  // here; otherwise the next upload would send the old colours.
  attributes.SetChanged(true);
  return true;
}
