// QUORL::CAMERA: the "camera" uniform block, the viewport and the sky.
#include <GL/glew.h>

#include "CAMERA.h"
#include "GRPGL.h"

namespace QUORL {

namespace {

constexpr unsigned int CameraBindingPoint = 0;
// Two matrices of 16 floats take 64 bytes each, and the eye position takes a 16-byte slot although
// only three floats are written. The offsets 0, 64 and 128 in UploadUniforms follow from this.
constexpr size_t CameraBlockSize = 2 * 64 + 16;

// One buffer for the process, made again on a new context.
struct CAMERABLOCK {
  int32_t buffer = -1;
  uint32_t generation = 0;
};
CAMERABLOCK cameraBlock;

}  // namespace

int32_t CAMERA::GetUniformBuffer() {
  // A buffer made in an earlier context means nothing in the present one, so it counts as missing
  // and UploadUniforms makes another.
  if (cameraBlock.generation != GRPGL::GetContextGeneration()) return -1;
  return cameraBlock.buffer;
}

void CAMERA::RegisterSkyPrograms() {
  // Each program is created only while its entry has no sources, so later cameras do not build it
  // again.
  if (SHADER::Get("skybox")->sources.empty())
    SHADER::CreateFromSources("skybox", SHADER::ReadBuiltInSource("skybox.vert"),
                              SHADER::ReadBuiltInSource("skybox.frag"));
  if (SHADER::Get("skyplane")->sources.empty())
    SHADER::CreateFromSources("skyplane", SHADER::ReadBuiltInSource("skyplane.vert"),
                              SHADER::ReadBuiltInSource("skyplane.frag"));
}

void CAMERA::ApplyViewport() {
  GRPGL::SetViewportEx(viewport.x, viewport.y, static_cast<unsigned int>(viewport.width),
                       static_cast<unsigned int>(viewport.height), static_cast<unsigned int>(viewport.width),
                       static_cast<unsigned int>(viewport.height));
}

void CAMERA::UploadUniforms() {
  ApplyViewport();
  // Taken from the node rather than from position, so that a parent node's transform counts. It is
  // as recent as the node's last matrix update.
  const GRPVECTOR eye = node.GetWorldMatrixOrLocal().GetTranslation();
  if (GetUniformBuffer() == -1) {
    cameraBlock.buffer = static_cast<int32_t>(
        GRPGL::UNIFORMBUFFER::Create(GRPGL::UNIFORMBUFFER::Generate(), CameraBlockSize, CameraBindingPoint));
    // Without this, GetUniformBuffer would go on answering -1 and each upload would create another
    // buffer.
    cameraBlock.generation = GRPGL::GetContextGeneration();
  }
  GRPGL::UNIFORMBUFFER::Bind(static_cast<unsigned int>(cameraBlock.buffer));
  GRPGL::UNIFORMBUFFER::SetMatrix4(0, projection);
  GRPGL::UNIFORMBUFFER::SetMatrix4(64, view);
  GRPGL::UNIFORMBUFFER::SetVector3(128, eye.x, eye.y, eye.z);
}

void CAMERA::DrawSky() {
  SHADER* program = sky.GetShader();
  // Leaves before the upload, so a camera without a sky material changes neither the viewport nor
  // the uniform block.
  if (!sky.GetMaterial() || !program) return;
  UploadUniforms();
  program->Enable();
  SHADER::SetCameraValues(view, projection, position.x, position.y, position.z);
  sky.Draw();
}

}  // namespace QUORL
