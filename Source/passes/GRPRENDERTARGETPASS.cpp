// GRPRENDERTARGETPASS: the main list drawn into a texture.
#include <GL/glew.h>

#include <mutex>
#include <string>

#include "GRPMATERIAL.h"
#include "GRPRENDERTARGET.h"
#include "GRPRENDERTARGETPASS.h"
#include "GRPSCENE.h"
#include "GRPTEXTURE.h"
#include "GRPVIEWPORT.h"
#include "LOG.h"

GRPRENDERTARGETPASS::GRPRENDERTARGETPASS(const char* name) : GRPPASS(name) {
  clearMask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
  shareSceneDrawList = true;
}

GRPRENDERTARGETPASS::~GRPRENDERTARGETPASS() {
  DropTextureAndMaterial();
  if (renderTarget) {
    // The scene lists the target; it deletes none of its targets.
    if (scene) {
      ZVECTOR<GRPRENDERTARGET*>& targets = scene->GetRenderTargets();
      for (int index = targets.Find(renderTarget); index >= 0; index = targets.Find(renderTarget))
        targets.DeleteIndex(static_cast<uint32_t>(index));
    }
    delete renderTarget;  // and the texture it holds
    renderTarget = nullptr;
  }
}

void GRPRENDERTARGETPASS::DropTextureAndMaterial() {
  if (material) {
    if (ownsMaterial) {
      delete material;
    } else if (GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::FindInstance()) {
      // A library that ended before the pass took the material with it.
      std::lock_guard<std::recursive_mutex> hold(library->GetLock());
      const std::string name = material->GetName();
      if (library->FindMaterial(name.c_str()) == material) {
        library->RemoveMaterial(name.c_str());
        delete material;
      }
    }
    material = nullptr;
    ownsMaterial = false;
  }
  if (texture && !(renderTarget && renderTarget->GetTexture() == texture)) delete texture;
  texture = nullptr;
}

void GRPRENDERTARGETPASS::MakeMaterial() {
  texture->SetName("RenderTarget");
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  material = library->CreateMaterialForTexture(texture);
  // Another pass's material may hold the name: this one is then the pass's.
  ownsMaterial = material && library->FindMaterial(texture->GetName().c_str()) != material;
}

GRPPASS* GRPRENDERTARGETPASS::SetViewport(GRPVIEWPORT* value) {
  GRPPASS::SetViewport(value);
  if (!value) return this;
  float width = 0.0f, height = 0.0f;
  value->GetSize(width, height);
  DropTextureAndMaterial();
  texture = new GRPTEXTURE();
  // Four bytes a pixel at 8 bits a channel: Create takes the bits of the
  // whole pixel, and 8 there would make a red-only texture.
  texture->Create(nullptr, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 4, 32, 0);
  MakeMaterial();
  return this;
}

bool GRPRENDERTARGETPASS::Setup() {
  if (!texture) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GRPRENDERTARGETPASS::Setup",
                        "The pass %s has no texture to draw into: give it a viewport first", GetName().c_str());
    return false;
  }
  if (!scene) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GRPRENDERTARGETPASS::Setup", "The pass %s has no scene",
                        GetName().c_str());
    return false;
  }
  GRPPASS::SetViewport(scene->GetCurrentViewport());
  // Once: a target holds the texture until the pass ends. A texture made
  // after it (a new viewport) goes to a new target.
  if (!renderTarget || renderTarget->GetTexture() != texture) {
    GRPRENDERTARGET* previous = renderTarget;
    if (!CreateRenderTarget()) return false;
    if (previous) {
      ZVECTOR<GRPRENDERTARGET*>& targets = scene->GetRenderTargets();
      int index = targets.Find(previous);
      if (index >= 0) targets.DeleteIndex(static_cast<uint32_t>(index));
      delete previous;
    }
  }
  return true;
}

void GRPRENDERTARGETPASS::Begin() {
  DisableStencil();
  if (renderTarget) renderTarget->SelectCubeFace(0);
  Clear();
  GRPPASS::Begin();
}

void GRPRENDERTARGETPASS::EndIteration() {
  if (renderTarget) renderTarget->Unbind();
}
