// GRPSHADOWPASS: the casters into a light's depth texture.
#include <GL/glew.h>

#include "CODES.h"
#include "GRPGL.h"
#include "GRPLIGHT.h"
#include "GRPMATERIAL.h"
#include "GRPPASSELEMENTS.h"
#include "GRPRENDERTARGET.h"
#include "GRPRENDERTEXTURESTORAGE.h"
#include "GRPSCENE.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPSHADOWPASS.h"
#include "GRPTEXTURE.h"

GRPSHADOWPASS::GRPSHADOWPASS(const char* name) : GRPPASS(name) {
  using namespace GRPRENDERFLAG;
  renderFlags = CULLING | COLOR_WRITE | DEPTH_WRITE | DEPTH_TEST;
  culling = true;
  depthWrite = true;
  depthTest = true;
  useOwnProgram = true;
  uploadLights = true;
  program = GRPSHADERLIBRARY::Find("LightSpace");
  skinProgram = GRPSHADERLIBRARY::Find("LightSpaceSkin");
  priority = 1;
  clearMask = GL_DEPTH_BUFFER_BIT;
}

// A light already set wins, then the one found by name, then the last in the scene's list: with
// three lights and no match, index 2. The result is only returned; Setup stores it through
// SetLight, which also handles the subscription.
GRPLIGHT* GRPSHADOWPASS::FindLight() {
  if (light || !scene) return light;
  GRPLIGHT* found = lightName.empty() ? nullptr : scene->FindLight(lightName);
  ZVECTOR<GRPLIGHT*>& lights = scene->GetLights();
  // An empty light list leaves the pass without light.
  if (!found && lights.GetSize() > 0) found = lights.Get(lights.GetSize() - 1);
  return found;
}

// Keeps the pass subscribed to the light it holds and to no earlier one. Setting the same light
// again returns early, so a repeated Setup does not subscribe twice.
void GRPSHADOWPASS::SetLight(GRPLIGHT* value) {
  if (light == value) return;
  if (light) Unsubscribe(light);
  light = value;
  if (light) Subscribe(light);
}

// Setup points camera and viewport at the light and its viewport, so when the light is destroyed
// all three pointers must go. The light is cleared last because both comparisons still read it.
// Other messages, such as those of the casters subscribed in CollectCasters, go to the base class.
bool GRPSHADOWPASS::Notify(int message, GRPSUBJECT* subject) {
  if (message == GRPMESSAGE::DESTROYED && subject && light && subject == static_cast<GRPSUBJECT*>(light)) {
    if (camera == light) camera = nullptr;
    if (viewport == light->GetViewport()) viewport = nullptr;
    light = nullptr;
    return true;
  }
  return GRPPASS::Notify(message, subject);
}

bool GRPSHADOWPASS::Setup() {
  SetLight(FindLight());
  // Having no light is not an error: Begin, EndIteration and End each return early without one.
  if (!light) return true;
  light->SetViewport(scene ? scene->GetCurrentViewport() : nullptr);
  light->SetShadowBias(0.000003f);
  viewport = light->GetViewport();
  viewport->SetSize(shadowSize, shadowSize);
  viewport->SetPosition(0.0f, 0.0f);
  viewport->SetExtent(1.0f, 1.0f);
  // Once: a repeated set-up keeps the depth texture made the first time.
  const uint32_t size = static_cast<uint32_t>(shadowSize);
  GRPRENDERTARGET* target = light->GetRenderTarget();
  // The map is square, so comparing the width is enough: after shadowSize goes from 1024 to 2048,
  // the old width of 1024 no longer matches and a new texture is made.
  if (!target || !light->GetDepthTexture() || target->GetWidth() != static_cast<int32_t>(size))
    light->CreateDepthRenderTexture(size, size);
  GRPRENDERTEXTURESTORAGE::Provide(light->GetRenderTarget(), true);
  camera = light;
  // A point light has no single direction, so it gets a fixed one along +Z. The updates come after
  // the changes so that they take them in.
  if (light->GetType() == GRPLIGHT::POINT) {
    light->SetRotation(0.0f, 0.0f, 0.0f);
    light->SetLookDirection(0.0f, 0.0f, 1.0f);
    light->Update();
    light->UpdateWorldMatrix();
    light->UpdateMatrices();
  }
  CollectCasters();
  SelectCasterProgram();
  return true;
}

// Fills the pass's own list from the main pass's list and returns its size. A shared list belongs
// to others as well, so it is left untouched and only counted.
uint32_t GRPSHADOWPASS::CollectCasters() {
  if (!scene || !scene->GetMainPass() || drawListShared) return drawList ? drawList->GetSize() : 0;
  if (!drawList) CreateDrawList();
  // Afresh: a second set-up must not list a caster twice.
  ClearDrawList();
  for (GRPELEMENT* element : GRPPASSELEMENTS::Of(scene->GetMainPass()->GetDrawList())) {
    if (!element->GetMesh() || !element->GetShadowList()) continue;
    AddDrawable(element);
    Subscribe(element);
  }
  return drawList->GetSize();
}

// Gives the casters in the main list the programs that sample the shadow map. End later loads the
// light matrix, bias and map size into these same three programs, so the names in both places must
// agree.
void GRPSHADOWPASS::SelectCasterProgram() {
  if (!scene || !scene->GetMainPass()) return;
  GRPSHADERPROGRAM* diffuse = GRPSHADERLIBRARY::Find("ShadowCastingDiffuse");
  GRPSHADERPROGRAM* textured = GRPSHADERLIBRARY::Find("ShadowCasting");
  GRPSHADERPROGRAM* skinned = GRPSHADERLIBRARY::Find("ShadowCastingSkin");
  for (GRPELEMENT* element : GRPPASSELEMENTS::Of(scene->GetMainPass()->GetDrawList())) {
    if (!element->GetShadowCaster()) continue;
    GRPNODE* node = element->GetNode();
    GRPMATERIAL* material = node ? node->GetMaterial() : nullptr;
    if (material && material->GetTexture(0))
      element->SetProgram(element->GetSkin() ? skinned : textured);
    else
      element->SetProgram(diffuse);
  }
}

void GRPSHADOWPASS::Begin() {
  if (!light) return;
  // A light can arrive without a target after Setup, so one is made here and given its GL storage
  // before a face is selected.
  if (!light->GetRenderTarget()) {
    light->CreateShadowTarget();
    GRPRENDERTEXTURESTORAGE::Provide(light->GetRenderTarget(), true);
  }
  if (GRPRENDERTARGET* target = light->GetRenderTarget()) target->SelectCubeFace(currentIteration);
  GRPPASS::Begin();
}

// Chooses the depth program for each drawable, as skinned and rigid elements can follow one
// another in the list. The program must be in use before the matrix is set, because GL writes
// uniforms to the current program.
void GRPSHADOWPASS::PrepareDrawable(GRPDRAWABLE* drawable) {
  GRPELEMENT* element = GRPDRAWLISTCOMPARATOR::IsElement(drawable) ? dynamic_cast<GRPELEMENT*>(drawable) : nullptr;
  GRPSHADERPROGRAM* chosen =
      element && element->GetSkin() ? GRPSHADERLIBRARY::Find("LightSpaceSkin") : GRPSHADERLIBRARY::Find("LightSpace");
  program = chosen;
  if (!chosen) return;
  UseProgram(chosen);
  chosen->SetUniformMatrixIfPresent(chosen->GetLocation(GRPSHADERPROGRAM::LIGHTSPACEMATRIX), viewProjection);
}

void GRPSHADOWPASS::EndIteration() {
  if (!light) return;
  GRPGL::SetCulling(true, GL_BACK, GL_CCW);
  if (GRPRENDERTARGET* target = light->GetRenderTarget()) target->Unbind();
}

// Hands the finished map to the receivers. The texture stays bound to its unit and the uniforms
// stay in their programs, so passes drawn afterwards can use both.
void GRPSHADOWPASS::End() {
  if (!light) return;
  GRPTEXTURE* map = light->GetDepthTexture();
  GRPRENDERTARGET* target = light->GetRenderTarget();
  // A cube map cannot feed the receivers' 2-D shadow sampler.
  if (!map || !target || target->GetTexture() != map || map->IsCubeMap()) return;
  const int32_t name = map->GetGLName();
  if (name <= 0) return;
  constexpr unsigned int ShadowUnit = 8;  // textureChannel5
  GRPGL::TEXTURE::Bind(ShadowUnit, GL_TEXTURE_2D, static_cast<unsigned int>(name));
  for (const char* receiver : {"ShadowCastingDiffuse", "ShadowCasting", "ShadowCastingSkin"}) {
    GRPSHADERPROGRAM* shader = GRPSHADERLIBRARY::Find(receiver);
    if (!shader || UseProgram(shader) <= 0) continue;
    shader->SetUniformMatrixIfPresent(shader->GetLocation(GRPSHADERPROGRAM::LIGHTSPACEMATRIX), viewProjection);
    shader->SetFloat("bias", light->GetShadowBias());
    // Index 5 matches the texture channel of the shadow unit; -1 is GL's answer for a uniform the
    // program lacks.
    const int32_t size = shader->GetLocation(GRPSHADERPROGRAM::TEXTURESIZE0 + 5);
    if (size != -1)
      shader->SetUniformVector2(size, static_cast<float>(target->GetWidth()), static_cast<float>(target->GetHeight()));
  }
}
