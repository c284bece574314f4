// Particle generators: construction, the shared emission clock, spawning,
// ageing and the depth sort.
#include <chrono>
#include <utility>

#include "GRPMATERIAL.h"
#include "GRPMESH.h"
#include "GRPPARTICLE.h"
#include "GRPSHADERLIBRARY.h"
#include "LOG.h"
#include "RANDOM.h"

namespace GRPPARTICLE {

// ================================================================ emission clock

namespace {
// A steady clock, so changing the system time cannot produce a negative or huge interval.
int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One reading and one accumulator for every generator, so that emission
// follows wall time however many generators draw in a frame.
struct EMISSION {
  CLOCK clock = SteadyMilliseconds;
  bool started = false;
  int64_t lastReading = 0;
  double accumulator = 0.0;
};

EMISSION& Emission() {
  static EMISSION emission;
  return emission;
}

// Whole milliseconds since the previous call; 0 for the first.
int64_t TakeElapsed() {
  // Each interval is handed out once: if the clock goes from 1000 to 1016, the first generator to
  // ask gets 16 and another asking in the same millisecond gets 0.
  EMISSION& emission = Emission();
  const int64_t now = emission.clock();
  const int64_t elapsed = emission.started ? now - emission.lastReading : 0;
  emission.lastReading = now;
  emission.started = true;
  return elapsed;
}
}  // namespace

void SetClock(CLOCK clock) {
  EMISSION& emission = Emission();
  emission.clock = clock ? clock : SteadyMilliseconds;
  // Makes the next reading count as the first, so the new clock is never subtracted from a reading
  // of the old one.
  emission.started = false;
  emission.accumulator = 0.0;
}

double GetAccumulator() { return Emission().accumulator; }

// ================================================================ life cycle

GENERATOR::GENERATOR() : textureName("particle.png") {}

GENERATOR::GENERATOR(const char* name) : textureName(name ? name : "") { drawOrder = 2000000; }

GENERATOR::~GENERATOR() {
  Generators().Delete(this);
  delete mesh;
}

void GENERATOR::SetEmission(float rate, const GRPVECTOR& value) {
  emissionRate = rate;
  direction = value;
}

// Cells are stored row by row: with 4 columns and 2 rows, cell 5 is row 1, column 1, so u is 0.25,
// v is 0.5 and the size 0.25 by 0.5. Age picks a cell by its index in this order.
void GENERATOR::SetFrameGrid(int32_t columns, int32_t rows) {
  if (columns <= 0 || rows <= 0) return;
  for (int32_t row = 0; row < rows; row++)
    for (int32_t column = 0; column < columns; column++)
      frameGrid.push_back(FRAMERECT{float(column) / float(columns), float(row) / float(rows), 1.0f / float(columns),
                                    1.0f / float(rows)});
}

void GENERATOR::SetParticleCount(int32_t count) {
  particleCount = count < 0 ? 0 : count;
  // Before Init only the count is kept, as Init sizes the pool from it. Afterwards the pool is
  // rebuilt at once and all live particles are lost.
  if (!initialised) return;
  particles.assign(size_t(particleCount), PARTICLE{});
  nextFree = 0;
}

void GENERATOR::AddAffector(AFFECTOR* affector) {
  if (affector) affectors.Add(affector);
}

void GENERATOR::Init() {
  if (initialised) return;
  texture = GRPMATERIALLIBRARY::GetInstance()->LoadTexture(textureName.c_str(), textureName.c_str());
  ChooseProgram();
  particles.assign(size_t(particleCount), PARTICLE{});
  nextFree = 0;
  initialised = true;
}

void GENERATOR::ChooseProgram() {
  program = GRPSHADERLIBRARY::Find("Particle");
  // A missing program is only reported; Init still completes, and UpdateMatrices returns early
  // while program is null.
  if (!program)
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GRPPARTICLE::GENERATOR::ChooseProgram", "%s",
                        "No \"Particle\" program in the shader library");
}

// ================================================================ steps

void GENERATOR::Update() {
  // A disabled generator freezes: its particles neither age nor move, and it takes no time from
  // the shared clock.
  if (!enabled) return;
  if (!initialised) Init();

  EMISSION& emission = Emission();
  // One particle falls due every 100 / emissionRate milliseconds. At rate 10, 16 ms add 1.6: one
  // particle spawns and 0.6 is carried over.
  emission.accumulator += double(TakeElapsed()) * emissionRate / 100.0;
  // At most one spawn per update; any further surplus waits in the accumulator for later updates,
  // by whichever generator makes them.
  if (emission.accumulator > 1.0) {
    emission.accumulator -= 1.0;
    if (!particles.empty()) Spawn(particles[size_t(FindFreeParticle())]);
  }

  for (PARTICLE& particle : particles) {
    if (particle.life <= 0.0f) continue;
    // Affectors run after ageing, so a velocity they change moves the particle from the next step
    // on, and a colour they set replaces the alpha written by Age.
    Age(particle);
    for (uint32_t i = 0; i < affectors.GetSize(); i++)
      if (AFFECTOR* affector = affectors.Get(i)) affector->Apply(particle);
  }

  // One bubble pass a step: the order converges over frames, which is all
  // blending needs, at a cost linear in the slots.
  for (size_t k = 0; k + 1 < particles.size(); k++)
    if (particles[k].life > 0.0f && particles[k].depth > particles[k + 1].depth)
      std::swap(particles[k], particles[k + 1]);
}

// Searches from the last slot handed out, then wraps to the start. With every slot alive it
// returns 0, so that particle is overwritten. The pool must not be empty, since 0 would then be no
// valid index; Update checks this first.
int32_t GENERATOR::FindFreeParticle() {
  const int32_t count = int32_t(particles.size());
  if (nextFree < 0 || nextFree >= count) nextFree = 0;
  for (int32_t i = nextFree; i < count; i++)
    if (particles[size_t(i)].life <= 0.0f) return nextFree = i;
  for (int32_t i = 0; i < nextFree; i++)
    if (particles[size_t(i)].life <= 0.0f) return nextFree = i;
  return nextFree = 0;
}

void GENERATOR::Spawn(PARTICLE& particle) {
  particle.color = GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
  GRPVECTOR origin;
  if (parent) parent->GetWorldPosition(origin);
  particle.position = GRPVECTOR(origin.x, origin.y, origin.z);
  particle.life = 1.0f;
  // Life falls from 1 by this much per update, so a particle lasts about 200 updates unless
  // OnSpawn changes it.
  particle.decay = 0.005f;

  // The engine's generator, not rand(): the formula wants 0..32767, which
  // glibc's rand() overshoots by far.
  float* velocity[3] = {&particle.velocity.x, &particle.velocity.y, &particle.velocity.z};
  const float base[3] = {direction.x, direction.y, direction.z};
  for (int axis = 0; axis < 3; axis++) {
    // Each axis lands within 1 of the direction: for a direction of 0.5, a draw of 0 gives -0.5
    // and a draw of 32767 gives 1.5.
    const float spread = float(RandomInt(0, 32767)) / 32767.0f * 2.0f + base[axis];
    *velocity[axis] = float(double(spread) - 1.0);
  }
  particle.velocity.w = 0.0f;
  if (parent) {
    const GRPVECTOR push = parent->GetEmissionVector();
    particle.velocity.x += push.x;
    particle.velocity.y += push.y;
    particle.velocity.z += push.z;
  }
  // Called last, when the values set above are in place and can still be adjusted.
  OnSpawn(particle);
}

// Advances one step per update, whatever time has passed. The size grows as life runs out: at life
// 0.75 and a maximumSize of 4 it is 1. Life may end at or below zero, which marks the slot as
// free.
void GENERATOR::Age(PARTICLE& particle) {
  particle.life -= particle.decay;
  particle.size = (1.0f - particle.life) * maximumSize;
  particle.position.x += particle.velocity.x;
  particle.position.y += particle.velocity.y;
  particle.position.z += particle.velocity.z;
  particle.color.a = particle.life;
  // Frames run backwards through the grid as life falls: with 16 cells, life 0.75 gives frame 12
  // and life 0.25 gives frame 4.
  particle.frame = frameGrid.empty() ? 0 : int32_t(float(frameGrid.size()) * particle.life);
}

}  // namespace GRPPARTICLE
