// The generator's shared work: clock, set-up, emission, ageing, uniforms,
// the point kind's update and the process-wide lists.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "CAMERA.h"
#include "GRPGL.h"
#include "IMAGE.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "NODE.h"
#include "PARTICLE.h"
#include "SCENE.h"
#include "SHADER.h"
#include "TEXTURE.h"

namespace QUORL::PARTICLE {

namespace {

// Runs particle emitters over an array of records that are reused: life at or below 0 marks a free
// slot, and emission looks for one instead of growing the array. Each Update refreshes the node,
// reads the clock, emits what is due, lets the affectors change each live record, ages it and
// moves the array towards back-to-front order. Fractions of a particle still due are carried
// between frames in an accumulator. SetUniforms hands a single record to the shader. Generators
// and affectors are kept in two process-wide lists, which DeleteAll empties.
GENERATOR::CLOCK clockSource = nullptr;

// The steady clock does not jump when the system time is changed. Its starting point is arbitrary,
// so only differences between readings mean anything.
uint64_t SteadyMilliseconds() {
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// glibc's rand() reaches 2^31 - 1; the cone formulas expect 0 to 32767.
float RandomUnit() { return float(std::rand() & 0x7FFF) / 32767.0f; }

}  // namespace

// ================================================================ clock

void GENERATOR::SetClock(CLOCK clock) { clockSource = clock; }

// The source is shared by all generators, and a null one falls back to the steady clock.
uint64_t GENERATOR::ReadClock() { return clockSource ? clockSource() : SteadyMilliseconds(); }

void GENERATOR::ResetAccumulators() {
  pointAccumulator = 0.0f;
  instancedAccumulator = 0.0f;
}

void GENERATOR::AdvanceClock() {
  const uint64_t now = ReadClock();
  // A reading that went backwards, as after a change of clock source, counts as 0; the unsigned
  // subtraction would otherwise wrap to a huge step.
  const uint64_t passed = now > lastTime ? now - lastTime : 0;
  lastTime = now;
  // Whole milliseconds only: 5 ms at speed 0.5 become 2. Speed also scales the launch velocity in
  // EmitParticle, so doubling it makes new particles cover about four times the distance per real
  // second.
  elapsed = uint64_t(double(passed) * double(speed));
  time = frame;
}

// ================================================================ life cycle

GENERATOR::GENERATOR() { shader = nullptr; }

GENERATOR::~GENERATOR() = default;

// ================================================================ setters

GENERATOR* GENERATOR::SetEmitting(bool on) {
  emitting = on;
  return this;
}
GENERATOR* GENERATOR::SetShader(SHADER* value) {
  shader = value;
  return this;
}
GENERATOR* GENERATOR::SetMaterial(MATERIAL* value) {
  material = value;
  return this;
}
GENERATOR* GENERATOR::SetTexture(const std::string& description) {
  texture = description;
  return this;
}
GENERATOR* GENERATOR::SetTag(int32_t value) {
  tag = value;
  return this;
}
GENERATOR* GENERATOR::SetMaxParticles(int32_t value) {
  maxParticles = value;
  return this;
}
GENERATOR* GENERATOR::SetAgeFactor(float value) {
  ageFactor = value;
  return this;
}
GENERATOR* GENERATOR::SetSpeed(float value) {
  speed = value;
  return this;
}
GENERATOR* GENERATOR::SetFrame(float value) {
  frame = value;
  return this;
}
GENERATOR* GENERATOR::SetFrameSpeed(float value) {
  frameSpeed = value;
  return this;
}
GENERATOR* GENERATOR::SetSpread(float degrees) {
  // Measured from the cone's axis to its edge: 30 gives a cone 60 degrees wide.
  spread[0] = degrees;
  return this;
}
GENERATOR* GENERATOR::SetAngleOffset(float degrees) {
  angleOffset = degrees;
  return this;
}
GENERATOR* GENERATOR::SetRotationSpeed(float value) {
  rotationSpeed = value;
  return this;
}
GENERATOR* GENERATOR::SetSize(float value) {
  size = value;
  return this;
}
GENERATOR* GENERATOR::SetGrowth(float value) {
  growth = value;
  return this;
}
GENERATOR* GENERATOR::SetLife(float value) {
  life = value;
  return this;
}
GENERATOR* GENERATOR::SetRate(float value) {
  rate = value;
  return this;
}
GENERATOR* GENERATOR::SetColor(float red, float green, float blue) {
  color.r = red;
  color.g = green;
  color.b = blue;
  return this;
}

void GENERATOR::AddAffector(AFFECTOR* affector) {
  if (!affector) return;
  // An affector knows one generator only, the last it was added to. Adding it twice to the same
  // generator makes it apply twice per frame. Deleting the generator does not delete it.
  affector->generator = this;
  affectors.push_back(affector);
}

uint32_t GENERATOR::GetHandle() const {
  const std::vector<GENERATOR*>& list = Generators();
  const auto found = std::find(list.begin(), list.end(), this);
  // Position plus one, so that 0 can mean not listed.
  return found == list.end() ? 0 : uint32_t(found - list.begin()) + 1;
}

// ================================================================ set-up

void GENERATOR::CreateDefaultShader() {
  const std::string vertex = SHADER::ReadBuiltInSource("particle.vert");
  const std::string fragment = SHADER::ReadBuiltInSource("particle.frag");
  SHADER* entry = SHADER::Get("particle");
  // Registering again would put an unbuilt copy over a linked program.
  if (entry->sources[SHADER::STAGE_VERTEX] != vertex || entry->sources[SHADER::STAGE_FRAGMENT] != fragment)
    entry = SHADER::CreateFromSources("particle", vertex, fragment);
  SetShader(entry);
}

void GENERATOR::InitMaterial() {
  if (texture.empty()) texture = "particle.png";
  if (!material) material = MATERIAL::LIBRARY::Instance()->Get(texture);
  if (material) {
    // Overwrites a value given to SetFrame earlier; to override the texture's frame, call SetFrame
    // after this.
    if (TEXTURE* first = material->GetTexture(0)) frame = first->GetFrame();
  }
}

// ================================================================ emission

int32_t GENERATOR::FindFreeParticle(const PARTICLEDATA* records) {
  // The count built at Init: a later SetMaxParticles changes nothing here.
  const int32_t count = int32_t(particles.size());
  if (count <= 0 || !records) return 0;
  // The search starts at the slot handed out last and wraps round: with 100 records and lastHanded
  // 40 it visits 40 to 99, then 0 to 39. Sorting moves records between slots, so this is only a
  // hint and each life is still tested.
  if (lastHanded < 0 || lastHanded >= count) lastHanded = 0;
  int32_t candidate = 0;
  float candidateLife = records[0].life;
  auto visit = [&](int32_t i) {
    if (records[i].life < candidateLife) {
      candidate = i;
      candidateLife = records[i].life;
    }
    if (records[i].life <= 0.0f) {
      lastHanded = i;
      return true;
    }
    return false;
  };
  for (int32_t i = lastHanded; i < count; i++)
    if (visit(i)) return i;
  for (int32_t i = 0; i < lastHanded; i++)
    if (visit(i)) return i;
  // With no free record, the one with the least life left is given up, so emission still succeeds
  // when the array is full.
  leastLife = candidate;
  lastHanded = candidate;
  return candidate;
}

GRPVECTOR RandomConeDirection(float angle, const GRPMATRIX& m) {
  const float c = std::cos(angle);
  const float r = RandomUnit();
  const float t = RandomUnit();
  // Spreads directions evenly over the cone's cap by picking the cosine, not the angle, at random.
  // For 60 degrees c is 0.5, and r = 0.5 gives u = 0.75. Angle 0 always gives u = 1, straight
  // along the axis.
  const float u = (1.0f - c) * r + c;
  const float s = std::sqrt(std::max(0.0f, 1.0f - u * u));
  const float phi = t * 2.0f * 3.141592f;
  const float dx = std::cos(phi) * s, dy = u, dz = std::sin(phi) * s;
  // The cone's axis is local y. The matrix's translation is left out because this is a direction,
  // and normalising removes any scale.
  GRPVECTOR result(m[0] * dx + m[4] * dy + m[8] * dz, m[1] * dx + m[5] * dy + m[9] * dz,
                   m[2] * dx + m[6] * dy + m[10] * dz, 0.0f);
  result.Normalize();
  return result;
}

void GENERATOR::EmitParticle(PARTICLEDATA& record) {
  record.color[0] = color.r;
  record.color[1] = color.g;
  record.color[2] = color.b;
  record.position[0] = record.position[1] = record.position[2] = 0.0f;
  record.life = life;
  record.decay = 0.1f;
  // Cleared so that a reused record does not report the hit of the particle before it.
  record.hitObject = 0;
  GRPMATRIX orientation;
  orientation.LoadIdentity();
  if (node) {
    const GRPVECTOR at = node->GetWorldPosition();
    record.position[0] = at.x;
    record.position[1] = at.y;
    record.position[2] = at.z;
    if (orientByNode) orientation = node->GetWorldMatrixOrLocal();
  }
  GRPVECTOR direction = RandomConeDirection(spread[0] * 0.017453292519943295f, orientation);
  direction.Normalize();
  record.velocity[0] = direction.x * speed;
  record.velocity[1] = direction.y * speed;
  record.velocity[2] = direction.z * speed;
  record.size = size;
  // Called last, so that changes made there are not overwritten by the defaults above.
  OnEmit(record);
}

void GENERATOR::OnEmit(PARTICLEDATA&) {}

void GENERATOR::Emit(PARTICLEDATA* records, float& accumulator, float due, float threshold) {
  // While emission is off nothing accumulates, so switching it on again causes no burst.
  if (!emitting || particles.empty() || !records) return;
  accumulator += due;
  // At threshold 0 a started fraction already emits, and the accumulator goes below 0 to repay it.
  // With 1.6 due per frame, the first emits 2 and leaves -0.4, the second emits 2 and leaves -0.8,
  // and the third emits 1.
  while (accumulator > threshold) {
    accumulator -= 1.0f;
    EmitParticle(records[FindFreeParticle(records)]);
  }
}

// ================================================================ ageing

void GENERATOR::UpdateParticle(PARTICLEDATA& record, uint64_t milliseconds, float factor) {
  const float dt = float(uint32_t(milliseconds)) / 1000.0f;
  // Life 1 with decay 0.1 and factor 1 lasts 10 seconds.
  record.life -= record.decay * factor * dt;
  if (record.life < 0.0f) {
    record.life = 0.0f;
    record.size = 0.0f;
    return;
  }
  record.rotation += factor * dt * rotationSpeed;
  // Saved before the move, because the collider tests the segment between the two positions.
  for (int axis = 0; axis < 3; axis++) record.previous[axis] = record.position[axis];
  record.size += growth * factor * dt;
  // The factor is left out here: it changes how quickly particles age, spin and grow, not how fast
  // they travel.
  for (int axis = 0; axis < 3; axis++) record.position[axis] += record.velocity[axis] * dt;
}

// ================================================================ the point kind's update

void GENERATOR::Update() {
  // Without a context the frame still runs; only the GL state is skipped.
  const bool gl = GRPGL::HasContext();
  if (gl) GRPGL::SetBlending(true, 6);
  if (!initialised) Init();
  if (node) {
    // Local before world, and both before emission, so that new particles start from the node's
    // present place.
    node->UpdateLocalMatrix();
    node->UpdateWorldMatrix();
  }
  AdvanceClock();

  if (CAMERA* camera = SCENE::GetActiveCamera()) {
    const GRPMATRIX& view = *camera->GetViewMatrix();
    for (PARTICLEDATA& record : particles) {
      const GRPVECTOR v = view.TransformVector4(record.position[0], record.position[1], record.position[2], 1.0f);
      // Squared distance gives the same order without a root. It is taken before emission and
      // movement, so the sort below uses the positions from the start of the frame.
      record.distance = v.x * v.x + v.y * v.y + v.z * v.z;
    }
  }

  // Leaves only after the clock has advanced, so that a shader set later does not meet one large
  // time step.
  if (!shader) return;
  if (gl) SHADER::Bind(shader);

  if (!particles.empty()) Emit(particles.data(), pointAccumulator, float(elapsed) * (rate / 1000.0f), 0.0f);

  for (AFFECTOR* affector : affectors) affector->BeginFrame();
  for (PARTICLEDATA& record : particles) {
    if (record.life <= 0.0f) continue;
    // Affectors run in the order they were added. One that sets life to 0 does not stop those
    // after it.
    for (AFFECTOR* affector : affectors) affector->Apply(record);
    UpdateParticle(record, elapsed, ageFactor);
  }

  // One bubble pass a frame: the back-to-front order converges over frames.
  for (size_t m = 0; m + 1 < particles.size(); m++)
    if (particles[m].distance < particles[m + 1].distance) std::swap(particles[m], particles[m + 1]);
}

// ================================================================ uniforms

int32_t GENERATOR::GetCellCount() const {
  TEXTURE* first = material ? material->GetTexture(0) : nullptr;
  if (!first || !first->GetImage()) return 0;
  return int32_t(first->GetImage()->GetCellTransforms().size());
}

int32_t GENERATOR::CellOf(const PARTICLEDATA& record, int32_t cells) const {
  if (cells <= 0) return -1;
  // Cells run backwards as life falls: with 16 cells, frameSpeed 1 and frame 0, life 1 gives 16,
  // which wraps to cell 0, and life 0.5 gives cell 8.
  const float value = frameSpeed * record.life * float(cells) + frame;
  // Converting a negative float to unsigned is undefined, so such values become 0 first.
  const uint32_t whole = value > 0.0f ? uint32_t(value) : 0u;
  return int32_t(whole % uint32_t(cells));
}

void GENERATOR::SetUniforms(const PARTICLEDATA& record) {
  if (!shader) return;
  shader->SetVector3("offset", record.position[0], record.position[1], record.position[2]);
  shader->SetFloat("angleOffset", angleOffset * 0.017453292f);
  shader->SetVector4("color", record.color[0], record.color[1], record.color[2], 1.0f);
  shader->SetFloat("size", record.size);
  shader->SetFloat("life", record.life);
  GRPMATRIX cell;
  cell.LoadIdentity();
  const int32_t cells = GetCellCount();
  // A count above 0 already proves that the material, texture and image exist. Without cells the
  // identity matrix stays.
  if (cells > 0) cell = material->GetTexture(0)->GetImage()->GetCellTransforms()[size_t(CellOf(record, cells))];
  GRPGL::SHADER::SetMatrix4(shader->GetUniformLocation("texturematrix"), cell.elements);
}

// ================================================================ process-wide lists

std::vector<GENERATOR*>& Generators() {
  // Built on the first call, so it can be used even while other static objects are being
  // initialised.
  static std::vector<GENERATOR*> list;
  return list;
}

std::vector<AFFECTOR*>& Affectors() {
  static std::vector<AFFECTOR*> list;
  return list;
}

POINTGENERATOR* CreatePointGenerator(const std::string& texture) {
  auto* generator = new POINTGENERATOR();
  generator->SetTexture(texture);
  Generators().push_back(generator);
  return generator;
}

INSTANCEDGENERATOR* CreateInstancedGenerator(const std::string& texture) {
  auto* generator = new INSTANCEDGENERATOR();
  generator->SetTexture(texture);
  Generators().push_back(generator);
  return generator;
}

bool DeleteAll() {
  // Taken out first: a destructor never finds itself half listed.
  std::vector<GENERATOR*> generators;
  generators.swap(Generators());
  // Generators go first because they hold pointers to the affectors. The affectors' own generator
  // pointers are stale from here on.
  for (GENERATOR* generator : generators) delete generator;
  std::vector<AFFECTOR*> affectors;
  affectors.swap(Affectors());
  for (AFFECTOR* affector : affectors) delete affector;
  return true;
}

}  // namespace QUORL::PARTICLE
