// QUORL::MATERIAL::LIBRARY: the maps of split-sum image-based lighting,
// rendered once from an equirectangular float image.
//
// Sections: capture set-up; the environment; irradiance; prefilter; BRDF.
#include <GL/glew.h>

#include "GRPGL.h"
#include "GRPMATRIX.h"
#include "IMAGE.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "SHADER.h"
#include "TEXTURE.h"

namespace QUORL {

namespace {

constexpr int EnvironmentSize = 512;
constexpr int IrradianceSize = 32;
// Halving 32 five times ends at 1, so six levels are the full chain. Another size needs another
// count.
constexpr int IrradianceLevels = 6;
constexpr int PrefilterSize = 128;
// The sizes are 128, 64, 32, 16 and 8. The count also sets the roughness steps, and must stay
// above 1 because the step divides by the count less one.
constexpr int PrefilterLevels = 5;
constexpr int BRDFSize = 512;

// ============================================================ capture set-up

// 90 degrees, square, near 0.1, far 10: one cube face per view.
GRPMATRIX CaptureProjection() {
  // The projection is the same for all six faces, so each pass sends it once and changes only the
  // view from face to face.
  GRPMATRIX projection;
  projection.Perspective(90.0f, 1.0f, 0.1f, 10.0f);
  return projection;
}

// A capture program over the shared capture stage, registered from its
// sources while the registry's entry has none.
SHADER* CaptureProgram(const std::string& name, const std::string& fragmentFile) {
  SHADER* program = SHADER::Get(name);
  // Sources are read and the program is built on the first request. Later builds of an environment
  // reuse the registered program.
  if (!program->sources.empty()) return program;
  const std::string vertex = SHADER::ReadBuiltInSource("capture.vert");
  const std::string fragment = SHADER::ReadBuiltInSource(fragmentFile);
  if (name != "prefilter") return SHADER::CreateFromSources(name, vertex, fragment);
  SHADER made;
  made.SetSources(vertex, fragment);
  SHADER::Rename("prefilter", &made);
  // Fetched again by name because made ends with this function: the caller must get the registry's
  // object, not the local one.
  return SHADER::Get("prefilter");
}

// A rendered map as a texture record: uploaded, no image, one frame
// holding the GL name.
TEXTURE* MapTexture(const std::string& name, uint32_t glName, int size, uint32_t target) {
  // The record is new and belongs to the caller until it is passed to RegisterTexture, after which
  // the library deletes it.
  auto* texture = new TEXTURE();
  texture->SetName(name);
  TEXTURE::FRAME frame;
  frame.width = frame.height = static_cast<float>(size);
  frame.channels = 3;
  frame.bitsPerPixel = 48;
  frame.pixels = nullptr;
  frame.glName = glName;
  texture->AddFrame(frame);
  // The frame has no pixels to upload, as the map exists only in GL under glName.
  texture->SetUploaded(true);
  texture->SetTarget(target);
  return texture;
}

// The matrix call takes a location but no program, so this program must already be enabled. The
// face index must equal the offset of the attached cube face, 0 for +X up to 5 for -Z.
void SetCaptureView(SHADER* program, int face) {
  program->SetUniformMatrixv(program->GetUniformLocation("view"), GRPGL::CubeFaceViews[face]);
}

}  // namespace

// ============================================================ the environment

MATERIAL* MATERIAL::LIBRARY::GetEnvironment(const std::string& name) {
  // Only success is remembered. A name whose image is missing or unsuitable returns null and is
  // tried again on the next call.
  if (MATERIAL* found = Find(name)) return found;
  MATERIAL* material = CreateEnvironment(GetImage(name));
  if (material) Register(material);
  return material;
}

// Renders anew even if the material exists. The material is then reused with new maps, and the
// displaced environment, irradiance and prefilter textures stay owned by the library, so old
// pointers to them remain valid until Destroy.
MATERIAL* MATERIAL::LIBRARY::CreateEnvironment(const std::string& name) { return CreateEnvironment(GetImage(name)); }

MATERIAL* MATERIAL::LIBRARY::CreateEnvironment(IMAGE* image) {
  if (!image || image->GetFrameCount() == 0 || !image->GetFrame(0)) return nullptr;
  // Tested before the first GL call, so a refusal here or at the format check below leaves nothing
  // to release.
  if (!GRPGL::HasContext()) {
    DEBUG::Print(3, "QUORL::MATERIAL::LIBRARY::CreateEnvironment", "No GL context to render %s",
                 image->GetName().c_str());
    return nullptr;
  }
  const std::string name = image->GetName().empty() ? image->GetPath() : image->GetName();
  // GL reads width x height x channels floats from the frame: an 8-bit
  // image holds a quarter of that.
  if (!image->IsFloat() || (image->GetChannels() != 3 && image->GetChannels() != 4)) {
    DEBUG::Print(3, "QUORL::MATERIAL::LIBRARY::CreateEnvironment", "%s is not a float RGB image", name.c_str());
    return nullptr;
  }

  // One framebuffer serves all the passes. The helpers bind it themselves and leave 0 bound, so
  // each user must bind it again before drawing.
  const uint32_t framebuffer = GRPGL::RENDERBUFFER::CreateFramebuffer();
  GRPGL::RENDERBUFFER::BindFramebuffer(framebuffer);
  const auto* pixels = reinterpret_cast<const float*>(image->GetFrame(0));
  const uint32_t equirectangular =
      image->GetChannels() == 3 ? GRPGL::TEXTURE::CreateFloatRGB(0, image->GetWidth(), image->GetHeight(), pixels)
                                : GRPGL::TEXTURE::CreateFloatRGBA(0, image->GetWidth(), image->GetHeight(), pixels);
  // This cube is rendered at level 0 only, hence false. The irradiance and prefilter cubes pass
  // true and are rendered at several levels.
  const uint32_t cube = GRPGL::TEXTURE::CreateCubemapFloat(EnvironmentSize, EnvironmentSize, false);

  SHADER* program = CaptureProgram("equirectangulartocubemap", "equirectangular.frag");
  program->Enable();
  program->SetInt("equirectangularMap", 0);
  GRPGL::TEXTURE::Bind(0, GL_TEXTURE_2D, equirectangular);

  GRPGL::PushViewport(0, 0, EnvironmentSize, EnvironmentSize);
  GRPGL::RENDERBUFFER::BindFramebuffer(framebuffer);
  program->SetUniformMatrixv(program->GetUniformLocation("projection"), CaptureProjection());
  // The irradiance and prefilter passes rely on these two settings and do not repeat them. With
  // culling off, the cube's faces are drawn whichever way they wind as seen from inside.
  GRPGL::SetDepthTest(false);
  GRPGL::SetCulling(false, GL_BACK, GL_CCW);
  for (int face = 0; face < 6; face++) {
    GRPGL::RENDERBUFFER::BindFramebuffer(framebuffer);
    // Attaching a face replaces the one before it, so the attachment has to come before the draw
    // that fills it.
    GRPGL::RENDERBUFFER::AttachColor(cube, GL_TEXTURE_CUBE_MAP_POSITIVE_X + uint32_t(face), 0);
    SetCaptureView(program, face);
    DrawUnitCube();
  }
  GRPGL::RENDERBUFFER::BindFramebuffer(0);
  // The equirectangular texture served the capture only.
  GRPGL::TEXTURE::Delete(equirectangular);

  TEXTURE* environment = MapTexture(name, cube, EnvironmentSize, GL_TEXTURE_CUBE_MAP);
  RegisterTexture(environment);
  // Both passes sample the finished cube through the environment record, so they must follow the
  // six draws above. The BRDF table does not depend on the environment.
  TEXTURE* irradiance = ConvoluteIrradiance(environment, framebuffer);
  TEXTURE* prefilter = PrefilterEnvironment(environment, framebuffer);
  TEXTURE* brdf = CreateBRDFTable(framebuffer);

  MATERIAL* material = Create(name);
  // Slots 9 to 12 agree with the names GetMapSlotName gives for them, so the two must change
  // together.
  material->SetTexture(9, environment);
  material->SetTexture(10, irradiance);
  material->SetTexture(11, prefilter);
  material->SetTexture(12, brdf);

  // The table is made once per process: blending goes off here too, so
  // every build leaves the same state.
  GRPGL::SetBlending(false, 0);
  // Matches the push made before the environment pass. The helpers pop what they push, so the
  // caller's viewport returns here.
  GRPGL::PopViewport();
  GRPGL::RENDERBUFFER::DeleteFramebuffer(framebuffer);
  GRPGL::RENDERBUFFER::BindFramebuffer(0);
  return material;
}

// ============================================================ irradiance

TEXTURE* MATERIAL::LIBRARY::ConvoluteIrradiance(TEXTURE* environment, uint32_t framebuffer) {
  SHADER* program = CaptureProgram("irradiance_convolution", "irradiance_convolution.frag");
  program->Enable();
  const uint32_t cube = GRPGL::TEXTURE::CreateCubemapFloat(IrradianceSize, IrradianceSize, true);
  GRPGL::RENDERBUFFER::BindFramebuffer(framebuffer);
  program->SetUniformMatrixv(program->GetUniformLocation("projection"), CaptureProjection());
  program->SetInt("environmentMap", 0);
  // Bound to unit 0, the value given to the sampler on the line before.
  GRPGL::TEXTURE::Bind(0, GL_TEXTURE_CUBE_MAP, environment->GetGLTexture());

  // No uniform changes with the level, so the levels hold the same convolution at sizes 32, 16, 8,
  // 4, 2 and 1.
  for (int level = 0; level < IrradianceLevels; level++) {
    const unsigned int size = unsigned(IrradianceSize) >> level;
    GRPGL::PushViewport(0, 0, size, size);
    GRPGL::RENDERBUFFER::BindFramebuffer(framebuffer);
    for (int face = 0; face < 6; face++) {
      GRPGL::RENDERBUFFER::AttachColor(cube, GL_TEXTURE_CUBE_MAP_POSITIVE_X + uint32_t(face), level);
      // Comes after the attachment, since a clear acts on whatever is attached at that moment.
      GRPGL::Clear(GRPGL::ClearColorBit);
      SetCaptureView(program, face);
      DrawUnitCube();
    }
  }
  GRPGL::RENDERBUFFER::BindFramebuffer(0);
  // The name derives from the environment's, so building the same environment again displaces this
  // entry instead of adding another.
  TEXTURE* irradiance = MapTexture(environment->GetName() + "_irradiance", cube, IrradianceSize, GL_TEXTURE_CUBE_MAP);
  RegisterTexture(irradiance);
  // The loop above pushed one viewport per level, so the same number must be popped.
  for (int level = 0; level < IrradianceLevels; level++) GRPGL::PopViewport();
  return irradiance;
}

// ============================================================ prefilter

TEXTURE* MATERIAL::LIBRARY::PrefilterEnvironment(TEXTURE* environment, uint32_t framebuffer) {
  SHADER* program = CaptureProgram("prefilter", "prefilter.frag");
  program->Enable();
  const uint32_t cube = GRPGL::TEXTURE::CreateCubemapFloat(PrefilterSize, PrefilterSize, true);
  program->SetInt("environmentMap", 0);
  program->SetUniformMatrixv(program->GetUniformLocation("projection"), CaptureProjection());
  GRPGL::TEXTURE::Bind(0, GL_TEXTURE_CUBE_MAP, environment->GetGLTexture());
  GRPGL::RENDERBUFFER::BindFramebuffer(framebuffer);

  for (int level = 0; level < PrefilterLevels; level++) {
    const unsigned int size = unsigned(PrefilterSize) >> level;
    GRPGL::PushViewport(0, 0, size, size);
    // Level over 4 gives roughness 0, 0.25, 0.5, 0.75 and 1: the sharpest map is the largest, and
    // the last level is fully rough.
    program->SetFloat("roughness", static_cast<float>(level) / static_cast<float>(PrefilterLevels - 1));
    for (int face = 0; face < 6; face++) {
      SetCaptureView(program, face);
      // The level attached must be the one that size was computed from, or the viewport would not
      // fit the face.
      GRPGL::RENDERBUFFER::AttachColor(cube, GL_TEXTURE_CUBE_MAP_POSITIVE_X + uint32_t(face), level);
      GRPGL::Clear(GRPGL::ClearColorBit);
      DrawUnitCube();
    }
  }
  GRPGL::RENDERBUFFER::BindFramebuffer(0);
  TEXTURE* prefilter = MapTexture(environment->GetName() + "_prefilter", cube, PrefilterSize, GL_TEXTURE_CUBE_MAP);
  RegisterTexture(prefilter);
  // One pop per level, five in all, to undo the pushes in the loop.
  for (int level = 0; level < PrefilterLevels; level++) GRPGL::PopViewport();
  return prefilter;
}

// ============================================================ BRDF

namespace {

SHADER* BRDFProgram() {
  SHADER* program = SHADER::Get("brdf");
  // Tested by the loaded flag, not by its sources as in CaptureProgram, and built over the quad's
  // vertex stage because no cube is drawn.
  if (!program->loaded)
    program = SHADER::CreateFromSources("brdf", SHADER::ReadBuiltInSource("brdfquad.vert"),
                                        SHADER::ReadBuiltInSource("brdf.frag"));
  return program;
}

}  // namespace

TEXTURE* MATERIAL::LIBRARY::CreateBRDFTable(uint32_t framebuffer) {
  // The table is the same for all environments, so whatever is registered as "brdf" is reused and
  // nothing is rendered.
  if (TEXTURE* found = FindTexture("brdf")) return found;
  BRDFProgram()->Enable();
  const uint32_t table = GRPGL::TEXTURE::CreateFloatRGBA2(BRDFSize, BRDFSize, nullptr);
  // The table's values must be written as computed, not mixed with what the target holds. The
  // caller's blending state is not restored.
  GRPGL::SetBlending(false, 0);
  GRPGL::RENDERBUFFER::BindFramebuffer(framebuffer);
  GRPGL::RENDERBUFFER::AttachColor(table, GL_TEXTURE_2D, 0);
  GRPGL::SetCulling(false, GL_BACK, GL_CCW);
  GRPGL::SetDepthTest(false);
  GRPGL::Clear(GRPGL::ClearAllBits);
  GRPGL::PushViewport(0, 0, BRDFSize, BRDFSize);
  DrawScreenQuad();
  GRPGL::RENDERBUFFER::BindFramebuffer(0);

  TEXTURE* brdf = MapTexture("brdf", table, BRDFSize, GL_TEXTURE_2D);
  RegisterTexture(brdf);
  GRPGL::PopViewport();
  return brdf;
}

// Renders with the caller's own program and size on every call. The result is not registered, so
// it neither replaces the shared "brdf" entry nor gets deleted by the library: the caller owns it.
TEXTURE* MATERIAL::LIBRARY::CreateBRDFTable(int32_t width, int32_t height, SHADER* program) {
  // Refused before any GL object is created, so there is nothing to release.
  if (!program || width <= 0 || height <= 0) return nullptr;
  const uint32_t framebuffer = GRPGL::RENDERBUFFER::CreateFramebuffer();
  GRPGL::RENDERBUFFER::BindFramebuffer(framebuffer);
  const uint32_t renderbuffer = GRPGL::RENDERBUFFER::Create(width, height);
  program->Enable();
  const uint32_t table = GRPGL::TEXTURE::CreateFloatRGB(0, width, height, nullptr);
  GRPGL::RENDERBUFFER::BindFramebuffer(framebuffer);
  GRPGL::RENDERBUFFER::Bind(renderbuffer);
  GRPGL::RENDERBUFFER::SetStorage(width, height);
  GRPGL::RENDERBUFFER::AttachColor(table, GL_TEXTURE_2D, 0);
  GRPGL::PushViewport(0, 0, static_cast<unsigned int>(width), static_cast<unsigned int>(height));
  GRPGL::Clear(GRPGL::ClearColorBit | GRPGL::ClearDepthBit);
  DrawScreenQuad();
  GRPGL::RENDERBUFFER::BindFramebuffer(0);
  TEXTURE* brdf = MapTexture("brdf", table, width, GL_TEXTURE_2D);
  // Deleting the framebuffer does not delete the texture attached to it, so the table lives on in
  // the returned record. The renderbuffer served this one draw.
  GRPGL::RENDERBUFFER::DeleteFramebuffer(framebuffer);
  GRPGL::RENDERBUFFER::Delete(renderbuffer);
  GRPGL::PopViewport();
  return brdf;
}

}  // namespace QUORL
