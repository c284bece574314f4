// The camera's render target and the depth or colour texture drawn into it.
#include <GL/glew.h>

#include "GRPCAMERA.h"
#include "GRPMATERIAL.h"
#include "GRPRENDERTARGET.h"
#include "GRPTEXTURE.h"
#include "LOG.h"

#include <mutex>

bool GRPCAMERA::CreateDepthRenderTexture(uint32_t width, uint32_t height) {
  return CreateRenderTexture(width, height, true);
}

bool GRPCAMERA::CreateDiffuseRenderTexture(uint32_t width, uint32_t height) {
  return CreateRenderTexture(width, height, false);
}

bool GRPCAMERA::CreateRenderTexture(uint32_t width, uint32_t height, bool depth) {
  const char* source = depth ? "GRPCAMERA::CreateDepthRenderTexture" : "GRPCAMERA::CreateDiffuseRenderTexture";
  if (width == 0 || height == 0) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, source, "No render texture of size %ux%u", width, height);
    return false;
  }
  const uint8_t bytesPerPixel = depth ? 1 : 4;
  const int32_t kind = depth ? GRPTEXTURE::KIND_DEPTH : 0;
  GRPTEXTURE* texture = new GRPTEXTURE();
  bool made;
  if (targetMode == LOOKAT) {
    // Depth: 16 bits in 2 bytes a pixel. Colour: full RGBA, as the colour
    // cube map is, with the bytes its upload reads.
    const int64_t byteSize = static_cast<int64_t>(width) * height * (depth ? 2 : 4);
    made = texture->Create(nullptr, byteSize, width, height, bytesPerPixel, depth ? 16 : 32, kind);
  } else {
    made = texture->CreateCubeMapEmpty(static_cast<float>(width), static_cast<float>(height), bytesPerPixel,
                                       depth ? 16 : 8, kind);
  }
  if (!made) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, source, "Unable to make the render texture of %s",
                        GetName().c_str());
    delete texture;
    return false;
  }
  texture->GetGLName();
  const std::string name = GetName() + (depth ? "::DepthRenderTexture" : "::DiffuseRenderTexture");
  texture->SetName(name.c_str());

  // The old texture's material goes first, so that the new one takes its
  // name in the library.
  DropTargetMaterial();
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  GRPMATERIAL* material = library->CreateMaterialForTexture(texture);
  if (!material) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, source, "No material for %s", name.c_str());
    delete texture;
    return false;
  }
  if (library->FindMaterial(name.c_str()) != material) {
    // Another material holds the name; the library did not keep this one.
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, source, "The material name %s is taken", name.c_str());
    delete material;
  }

  DeleteRenderTarget();
  if (depth)
    depthTexture = texture;
  else
    colourTexture = texture;
  renderTarget = new GRPRENDERTARGET(static_cast<int32_t>(width), static_cast<int32_t>(height));
  renderTarget->AttachTexture(texture, depth ? GL_DEPTH_ATTACHMENT : GL_COLOR_ATTACHMENT0);
  renderTarget->Unbind();
  return true;
}

void GRPCAMERA::DropTargetMaterial() {
  GRPTEXTURE* texture = renderTarget ? renderTarget->GetTexture() : nullptr;
  if (!texture) return;
  // The library's material for the texture would show it after it is gone.
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::FindInstance();
  if (!library) return;
  std::lock_guard<std::recursive_mutex> hold(library->GetLock());
  GRPMATERIAL* material = library->FindMaterial(texture->GetName().c_str());
  if (material && material->GetLayerCount() == 1 && material->GetTexture(0) == texture) {
    library->RemoveMaterial(texture->GetName().c_str());
    delete material;
  }
}

void GRPCAMERA::DeleteRenderTarget() {
  if (!renderTarget) return;
  DropTargetMaterial();
  GRPTEXTURE* texture = renderTarget->GetTexture();
  if (texture == depthTexture) depthTexture = nullptr;
  if (texture == colourTexture) colourTexture = nullptr;
  delete renderTarget;
  renderTarget = nullptr;
}
