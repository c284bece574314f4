// The instanced generator: records live in a GL buffer that is also the
// per-instance vertex data, updated in place through a mapping and drawn
// in one call.
#include <GL/glew.h>

#include <algorithm>
#include <cstddef>

#include "GRPGL.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "NODE.h"
#include "PARTICLE.h"
#include "SHADER.h"

namespace QUORL::PARTICLE {

namespace {

// The one vertex every instance starts from: the size of an entity-layer
// vertex, all zeros (the program reads only the instance attributes).
constexpr size_t DummyVertexBytes = 124;

struct INSTANCEATTRIBUTE {
  unsigned int location;
  int components;
  size_t offset;
};

// Each offset comes from PARTICLEDATA itself, so the attribute layout follows the struct when its
// fields move. The component counts and the GL_FLOAT type used in Init do not, and must be kept in
// step by hand. Locations start at 1 because 0 belongs to the dummy vertex.
constexpr INSTANCEATTRIBUTE InstanceAttributes[] = {
    {1, 3, offsetof(PARTICLEDATA, position)}, {2, 3, offsetof(PARTICLEDATA, color)},
    {3, 1, offsetof(PARTICLEDATA, size)},     {4, 1, offsetof(PARTICLEDATA, life)},
    {5, 3, offsetof(PARTICLEDATA, velocity)}, {6, 1, offsetof(PARTICLEDATA, rotation)},
};

}  // namespace

INSTANCEDGENERATOR::~INSTANCEDGENERATOR() {
  // After teardown the names went with the context; no GL call then.
  if (!GRPGL::HasContext()) return;
  if (particleBuffer) GRPGL::BUFFER::Delete(particleBuffer);
  if (vertexBuffer) GRPGL::BUFFER::Delete(vertexBuffer);
  if (vertexArray) GRPGL::BUFFER::DeleteVertexArray(vertexArray);
}

bool INSTANCEDGENERATOR::Init() {
  // Once: a second set of GL names would leak the first.
  if (initialised) return true;
  InitMaterial();
  const std::string vertex = SHADER::ReadBuiltInSource("instanced_particle.vert");
  const std::string fragment = SHADER::ReadBuiltInSource("instanced_particle.frag");
  SHADER* entry = SHADER::Get("instanced_particle");
  // The registered entry is reused only while both of its stage sources equal the built-in text;
  // if either differs, a new entry is made from that text.
  if (entry->sources[SHADER::STAGE_VERTEX] != vertex || entry->sources[SHADER::STAGE_FRAGMENT] != fragment)
    entry = SHADER::CreateFromSources("instanced_particle", vertex, fragment);
  SetShader(entry);

  const uint32_t handle = GetHandle();
  // A negative limit becomes zero here, since converting it to size_t would ask for an enormous
  // array.
  const int32_t count = maxParticles > 0 ? maxParticles : 0;
  particles.assign(size_t(count), PARTICLEDATA());
  for (int32_t i = 0; i < count; i++) {
    particles[size_t(i)].owner = handle;
    particles[size_t(i)].tag = tag;
    particles[size_t(i)].index = i;
    // Zero life marks the record as not live, so UpdateRecords runs no affector on it.
    particles[size_t(i)].life = 0.0f;
  }

  // Without a context only the records in main memory are made; Update and Draw then return early
  // on the missing buffer and vertex array.
  if (GRPGL::HasContext()) {
    vertexArray = GRPGL::BUFFER::CreateVertexArray();
    GRPGL::BUFFER::BindVertexArray(vertexArray);
    const unsigned char zeros[DummyVertexBytes] = {};
    vertexBuffer = GRPGL::BUFFER::Create();
    GRPGL::BUFFER::Bind(GL_ARRAY_BUFFER, vertexBuffer);
    GRPGL::BUFFER::SetData(GL_ARRAY_BUFFER, sizeof(zeros), zeros, GL_STATIC_DRAW);
    GRPGL::EnableVertexAttrib(0);
    GRPGL::SetVertexAttribPointer(0, 3, GL_FLOAT, false, 0, 0);
    // Divisor 0 advances per vertex, while the record attributes below use 1 and advance once per
    // instance.
    GRPGL::SetVertexAttribDivisor(0, 0);

    particleBuffer = GRPGL::BUFFER::Create();
    GRPGL::BUFFER::Bind(GL_ARRAY_BUFFER, particleBuffer);
    // The buffer starts as a copy of the records. From here on Update changes the buffer alone,
    // and the vector serves for its size.
    GRPGL::BUFFER::SetData(GL_ARRAY_BUFFER, particles.size() * sizeof(PARTICLEDATA),
                           particles.empty() ? nullptr : particles.data(), GL_DYNAMIC_DRAW);
    // Each pointer call captures the buffer bound to GL_ARRAY_BUFFER at that moment, so
    // particleBuffer must stay bound through this loop; unbinding it afterwards leaves the vertex
    // array intact.
    for (const INSTANCEATTRIBUTE& attribute : InstanceAttributes) {
      GRPGL::EnableVertexAttrib(attribute.location);
      GRPGL::SetVertexAttribPointer(attribute.location, attribute.components, GL_FLOAT, false,
                                    int(sizeof(PARTICLEDATA)), attribute.offset);
      GRPGL::SetVertexAttribDivisor(attribute.location, 1);
    }
    GRPGL::BUFFER::Bind(GL_ARRAY_BUFFER, 0);
    GRPGL::BUFFER::UnbindVertexArray();
  }
  initialised = true;
  lastTime = ReadClock();
  return true;
}

// The pointer must reach at least particles.size() records, as the loop takes its bound from the
// vector.
void INSTANCEDGENERATOR::UpdateRecords(PARTICLEDATA* records) {
  if (!records) return;
  // The amount is elapsed thousandths times rate: 20 elapsed at a rate of 50 gives 1.0.
  Emit(records, instancedAccumulator, float(elapsed) / 1000.0f * rate, 1.0f);
  const size_t count = particles.size();
  for (size_t i = 0; i < count; i++) {
    PARTICLEDATA& record = records[i];
    // Affectors see live records only and act before UpdateParticle, which runs on dead ones too.
    if (record.life > 0.0f)
      for (AFFECTOR* affector : affectors) affector->Apply(record);
    UpdateParticle(record, elapsed, ageFactor);
  }
}

void INSTANCEDGENERATOR::Update() {
  if (!initialised) Init();
  if (node) {
    node->UpdateLocalMatrix();
    node->UpdateWorldMatrix();
  }
  AdvanceClock();
  // Called once per update, ahead of the per-record Apply calls, and even when there is no buffer
  // to map.
  for (AFFECTOR* affector : affectors) affector->BeginFrame();
  if (!particleBuffer || !GRPGL::HasContext()) return;

  GRPGL::BUFFER::Bind(GL_ARRAY_BUFFER, particleBuffer);
  // Mapped for reading as well as writing, because the update tests and advances the values left
  // by the previous frame.
  auto* records = static_cast<PARTICLEDATA*>(GRPGL::BUFFER::Map(GL_ARRAY_BUFFER, GL_READ_WRITE));
  if (!records) {
    DEBUG::Print(4, "QUORL::PARTICLE::INSTANCEDGENERATOR::Update", "Unable to map the particle buffer");
    return;
  }
  UpdateRecords(records);
  // GL must have the buffer unmapped before Draw can source vertices from it.
  GRPGL::BUFFER::Unmap(GL_ARRAY_BUFFER);
  GRPGL::BUFFER::Bind(GL_ARRAY_BUFFER, 0);
}

void INSTANCEDGENERATOR::Draw() {
  if (!initialised || !shader || !vertexArray || !GRPGL::HasContext()) return;
  GRPGL::SetBlending(true, 6);
  GRPGL::SetAlphaToCoverage(true);
  GRPGL::EnablePointSprites();

  SHADER::Bind(shader);
  // The offset is kept in degrees and sent in radians, so 90 becomes about 1.5708.
  shader->SetFloat("angleOffset", angleOffset * 3.14159265358979f / 180.0f);
  shader->SetVector3("color", color.r, color.g, color.b);
  // The whole texture unless the material's sprite cell replaces it.
  GRPMATRIX whole;
  whole.LoadIdentity();
  GRPGL::SHADER::SetMatrix4(shader->GetUniformLocation("texturematrix"), whole.elements);
  if (material) {
    material->SetFrame(time);
    material->Bind(0);
  }
  SetModelUniforms();

  GRPGL::BUFFER::BindVertexArray(vertexArray);
  // One vertex repeated per record: 500 records make 500 points in a single call. Dead records are
  // submitted too, with their life as attribute 4.
  GRPGL::DrawArraysInstanced(GL_POINTS, 0, 1, int(particles.size()));
  GRPGL::BUFFER::UnbindVertexArray();

  GRPGL::SetAlphaToCoverage(false);
  GRPGL::SetBlending(false, 6);
  GRPGL::DisablePointSprites();
}

}  // namespace QUORL::PARTICLE
