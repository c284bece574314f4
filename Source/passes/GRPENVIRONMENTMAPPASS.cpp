// GRPENVIRONMENTMAPPASS: the surroundings of a node into a cube colour texture.
#include <GL/glew.h>

#include <mutex>

#include "GRPCAMERA.h"
#include "GRPMATERIAL.h"
#include "GRPRENDERTARGET.h"
#include "GRPRENDERTEXTURESTORAGE.h"
#include "GRPSCENE.h"
#include "GRPSHADOWPASS.h"
#include "GRPVIEWPORT.h"
#include "LOG.h"

namespace {
// The camera's rotation (degrees about x, y, z) for each cube face: the
// camera looks down its -z and the node turns z after y after x, so face i
// looks along GL's axis of face i (+X, -X, +Y, -Y, +Z, -Z) with GL's up
// vector for that face.
constexpr float FaceRotations[6][3] = {{0, 90, 180}, {0, -90, 180}, {90, 0, 0},
                                       {-90, 0, 0},  {0, 180, 180}, {0, 0, 180}};
constexpr uint32_t CubeSize = 512;
}  // namespace

GRPENVIRONMENTMAPPASS::GRPENVIRONMENTMAPPASS(const char* name) : GRPPASS(name) {
  using namespace GRPRENDERFLAG;
  renderFlags = CULLING | COLOR_WRITE | DEPTH_WRITE | DEPTH_TEST;
  culling = true;
  depthWrite = true;
  depthTest = true;
  colorWrite = true;
  uploadLights = true;
  priority = 1;
  clearMask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
  iterations = 6;
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  material = library->CreateMaterial(name);
  ownsMaterial = library->FindMaterial(name) != material;
}

GRPENVIRONMENTMAPPASS::~GRPENVIRONMENTMAPPASS() {
  if (ownsMaterial) {
    delete material;
    return;
  }
  // The library's material lives on without the cube, which goes with the
  // camera's render target; a library that ended first took the material.
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::FindInstance();
  if (!library || !material) return;
  std::lock_guard<std::recursive_mutex> hold(library->GetLock());
  if (library->FindMaterial(material->GetName().c_str()) == material && cubeTexture &&
      material->GetTexture(3) == cubeTexture)
    material->GetTextures().erase(3);
}

bool GRPENVIRONMENTMAPPASS::Setup() {
  if (!scene) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GRPENVIRONMENTMAPPASS::Setup", "The pass %s has no scene",
                        GetName().c_str());
    return false;
  }
  if (!viewport || scene->GetViewports().Find(viewport) < 0) {
    if (!CreateViewport(GRPVIEWPORT::CENTERED_ORTHOGRAPHIC)) return false;
    viewport->SetName("EnvView");
  }
  viewport->SetSize(static_cast<float>(CubeSize), static_cast<float>(CubeSize));
  viewport->SetPosition(0.0f, 0.0f);
  viewport->SetExtent(1.0f, 1.0f);
  viewport->SetProjectionType(GRPVIEWPORT::PERSPECTIVE);
  viewport->SetNearFar(0.01f, 100000.0f);
  viewport->SetFieldOfView(90.0f);
  viewport->UpdateProjection();
  viewport->PopViewport();

  GRPCAMERA* own = GetOwnCamera();
  if (!own) {
    own = CreateCamera(false);
    if (!own) return false;
    if (node)
      own->LinkTo(node);
    else
      node = own;
  }
  own->SetPosition(0.0f, 0.0f, 0.0f);
  own->SetFieldOfView(90.0f);
  own->SetViewport(viewport);
  // Once: a repeated set-up keeps the cube.
  if (!cubeTexture || own->GetRenderTexture() != cubeTexture) {
    if (!own->CreateDiffuseRenderTexture(CubeSize, CubeSize)) return false;
    cubeTexture = own->GetRenderTexture();
  }
  if (!GRPRENDERTEXTURESTORAGE::Provide(own->GetRenderTarget(), false)) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GRPENVIRONMENTMAPPASS::Setup", "No GL cube for the pass %s",
                        GetName().c_str());
    return false;
  }
  material->SetTexture(3, cubeTexture);
  return true;
}

void GRPENVIRONMENTMAPPASS::BeginIteration() {
  GRPCAMERA* own = GetOwnCamera();
  if (!own || !viewport) return;
  viewport->UpdateProjection();
  viewport->PopViewport();
  const float* rotation = FaceRotations[currentIteration % 6];
  own->SetRotation(rotation[0], rotation[1], rotation[2]);
  own->Update();
  own->UpdateWorldMatrix();
  own->UpdateMatrices();
}

void GRPENVIRONMENTMAPPASS::Begin() {
  if (GRPCAMERA* own = GetOwnCamera())
    if (GRPRENDERTARGET* target = own->GetRenderTarget()) target->SelectCubeFace(currentIteration % 6);
  GRPPASS::Begin();
}

void GRPENVIRONMENTMAPPASS::EndIteration() {
  if (GRPCAMERA* own = GetOwnCamera())
    if (GRPRENDERTARGET* target = own->GetRenderTarget()) target->Unbind();
}
