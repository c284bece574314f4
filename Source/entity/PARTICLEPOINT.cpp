// The point generator: records in main memory, one draw per live particle
// with the record's values as uniforms.
#include <algorithm>

#include "GRPGL.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "PARTICLE.h"
#include "SHADER.h"

namespace QUORL::PARTICLE {

bool POINTGENERATOR::Init() {
  if (initialised) return true;
  InitMaterial();
  CreateDefaultShader();
  // Init overwrites the colour with opaque white, so a different one has to be set after it.
  color = COLOR(1, 1, 1, 1);
  const float origin[3] = {0, 0, 0};
  // A single point at the origin serves every particle; SetUniforms supplies what differs between
  // them before each draw.
  mesh = MESH::Points(1, origin);
  const uint32_t handle = GetHandle();
  particles.assign(size_t(maxParticles > 0 ? maxParticles : 0), PARTICLEDATA());
  for (PARTICLEDATA& record : particles) {
    record.life = 0.0f;
    record.owner = handle;
  }
  initialised = true;
  lastTime = ReadClock();
  return true;
}

void POINTGENERATOR::Draw() {
  if (!initialised || !shader || !mesh || !GRPGL::HasContext()) return;
  GRPGL::SetBlending(true, 6);
  GRPGL::SetBlendMode(6);
  GRPGL::EnablePointSprites();

  SHADER::Bind(shader);
  if (material) {
    material->SetFrame(time);
    material->Bind(0);
  }
  shader->SetVector4("color", color.r, color.g, color.b, color.a);
  // These uniforms hold for the whole generator, so they are set once, outside the particle loop.
  SetModelUniforms();

  mesh->SetMode(0);  // GL_POINTS
  for (size_t i = 0; i < particles.size(); i++) {
    // Dead records keep their slot in the array and cost no draw call.
    if (particles[i].life <= 0.0f) continue;
    SetUniforms(particles[i]);
    mesh->Draw();
  }

  GRPGL::SetBlending(false, 6);
  GRPGL::DisablePointSprites();
}

}  // namespace QUORL::PARTICLE
