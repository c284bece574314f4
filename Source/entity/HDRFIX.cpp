// QUORL::HDRFIX: exposure tone mapping and gamma, and the post-process
// programs built from their own sources.
#include <map>

#include "FRAMEBUFFER.h"
#include "GRPGL.h"
#include "SHADER.h"

namespace QUORL {

namespace {

// What a program was sent last. Kept per program: "hdr" and "compose" are
// separate programs, and a value one has does not reach the other.
struct SENT {
  int32_t program = -1;
  uint32_t generation = 0;
  float exposure = 0.0f;
  float gamma = 0.0f;
};
std::map<const SHADER*, SENT>& Sent() {
  static std::map<const SHADER*, SENT> sent;
  return sent;
}

}  // namespace

// The post-process programs over the shared full-screen stage, registered
// from their sources when the registry has none for the name.
SHADER* FRAMEBUFFER::GetPostProcessProgram(const std::string& name) {
  SHADER* program = SHADER::Get(name);
  if (program->sources.empty())
    program = SHADER::CreateFromSources(name, SHADER::ReadBuiltInSource("postprocess.vert"),
                                        SHADER::ReadBuiltInSource(name + ".frag"));
  return program;
}

HDRFIX::HDRFIX() { SetName("hdr"); }

void HDRFIX::ForgetSentValues() { Sent().clear(); }

void HDRFIX::Create(int32_t newWidth, int32_t newHeight) {
  ResolveSize(newWidth, newHeight);
  CreateFloatRGBA(newWidth, newHeight);
  SHADER* program = GetPostProcessProgram("hdr");
  SetUpEntity("quorl::framebuffer::hdrfix::material", "hdr", program);
  if (!GRPGL::HasContext()) return;
  program->Enable();
  program->SetFloat("exposure", 0.25f);
  program->SetFloat("gamma", 2.2f);
  // Recorded as sent, so the first draw sends this fix's own pair.
  Sent()[program] = SENT{program->program, GRPGL::GetContextGeneration(), 0.25f, 2.2f};
}

void HDRFIX::SendExposureAndGamma(SHADER* program) {
  SENT& sent = Sent()[program];
  // A program built again (or on a new context) has lost what it was sent.
  if (sent.program != program->program || sent.generation != GRPGL::GetContextGeneration())
    sent = SENT{program->program, GRPGL::GetContextGeneration()};
  if (exposure != sent.exposure) {
    program->SetFloat("exposure", exposure);
    sent.exposure = exposure;
  }
  if (gamma != sent.gamma) {
    program->SetFloat("gamma", gamma);
    sent.gamma = gamma;
  }
}

void HDRFIX::DrawToScreen() {
  if (!entity) return;
  SHADER* program = entity->GetShader();
  if (!program) return;
  ShowImage();
  program->Enable();
  if (program->program == -1) return;
  SendExposureAndGamma(program);
  entity->Draw();
}

}  // namespace QUORL
