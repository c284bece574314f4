// GRPSHADOWPOINTLIGHTPASS: the casters into a depth cube around a point light.
#include <GL/glew.h>

#include "GRPCAMERA.h"
#include "GRPGL.h"
#include "GRPLIGHT.h"
#include "GRPSCENE.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPSHADOWPASS.h"
#include "GRPVIEWPORT.h"

namespace {
// The camera's rotation (degrees about x, y, z) for each cube face, as the
// environment pass turns its camera: face i looks along GL's axis of face i
// (+X, -X, +Y, -Y, +Z, -Z), so a lookup by direction finds the depth seen
// that way.
constexpr float FaceRotations[6][3] = {{0, 90, 180}, {0, -90, 180}, {90, 0, 0},
                                       {-90, 0, 0},  {0, 180, 180}, {0, 0, 180}};
}  // namespace

GRPSHADOWPOINTLIGHTPASS::GRPSHADOWPOINTLIGHTPASS(const char* name) : GRPSHADOWPASS(name) {
  shadowSize = 512.0f;
  iterations = 6;
  uploadLights = false;
  priority = 1;
  clearMask = GL_DEPTH_BUFFER_BIT;
}

GRPSHADOWPOINTLIGHTPASS::~GRPSHADOWPOINTLIGHTPASS() {
  if (!GRPGL::HasContext()) return;
  if (framebuffer != 0) GRPGL::RENDERBUFFER::DeleteFramebuffer(framebuffer);
  if (cubeDepthTexture != 0) GRPGL::TEXTURE::Delete(cubeDepthTexture);
}

bool GRPSHADOWPOINTLIGHTPASS::Setup() {
  if (!scene) return true;
  if (!viewport || scene->GetViewports().Find(viewport) < 0) {
    if (!CreateViewport(GRPVIEWPORT::CENTERED_ORTHOGRAPHIC)) return true;
    viewport->SetName("OmniView");
  }
  viewport->SetSize(shadowSize, shadowSize);
  viewport->SetPosition(0.0f, 0.0f);
  viewport->SetExtent(1.0f, 1.0f);
  viewport->SetProjectionType(GRPVIEWPORT::PERSPECTIVE);
  // The near plane is kept as it always was, however close.
  viewport->SetNearFar(0.000001f, 100000.0f);
  viewport->SetFieldOfView(90.0f);
  viewport->UpdateProjection();
  viewport->PopViewport();

  GRPCAMERA* own = GetOwnCamera();
  if (!own) own = CreateCamera(false);
  SetLight(FindLight());
  if (!own || !light) return true;
  own->LinkTo(light);
  own->SetFieldOfView(90.0f);
  own->SetViewport(viewport);
  CollectCasters();
  CreateCubeDepthTexture();
  return true;
}

void GRPSHADOWPOINTLIGHTPASS::CreateCubeDepthTexture() {
  if (cubeDepthTexture != 0) return;
  const GLsizei size = static_cast<GLsizei>(shadowSize);
  framebuffer = GRPGL::RENDERBUFFER::CreateFramebuffer();
  glGenTextures(1, &cubeDepthTexture);
  // Bound through the wrapper, so its record of unit 0 stays true.
  GRPGL::TEXTURE::Bind(0, GL_TEXTURE_CUBE_MAP, cubeDepthTexture);
  // Each face as big as the viewport that renders into it.
  for (int face = 0; face < 6; ++face)
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_DEPTH_COMPONENT, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  GRPGL::RENDERBUFFER::BindFramebuffer(framebuffer);
  GRPGL::RENDERBUFFER::AttachDepthLayered(cubeDepthTexture);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  GRPGL::RENDERBUFFER::BindFramebuffer(0);
}

void GRPSHADOWPOINTLIGHTPASS::BeginIteration() {
  GRPCAMERA* own = GetOwnCamera();
  if (!light || !own || !viewport) return;
  // Linked under the light, the camera sits at the light's world position
  // with no offset of its own, wherever the light went since the last face.
  own->SetPosition(0.0f, 0.0f, 0.0f);
  viewport->UpdateProjection();
  viewport->PopViewport();
  const float* rotation = FaceRotations[currentIteration % 6];
  own->SetRotation(rotation[0], rotation[1], rotation[2]);
  own->Update();
  own->UpdateWorldMatrix();
  own->UpdateMatrices();
  GRPGL::RENDERBUFFER::BindFramebuffer(framebuffer);
  GRPGL::RENDERBUFFER::AttachDepthFace(cubeDepthTexture, currentIteration % 6);
}

void GRPSHADOWPOINTLIGHTPASS::Begin() {
  if (!light) return;
  GRPPASS::Begin();
}

void GRPSHADOWPOINTLIGHTPASS::EndIteration() {
  if (!light) return;
  GRPGL::SetCulling(true, GL_BACK, GL_CCW);
  GRPGL::RENDERBUFFER::BindFramebuffer(0);
}
