// QUORL::PARTICLE: the entity layer's particle generators and affectors.
//
// A generator is an entity that emits particles from its node at a steady
// rate, moves and ages them and draws them as camera-facing point sprites.
// The point kind keeps its records in main memory and draws each live one
// with a call of its own; the instanced kind keeps them in a GL buffer,
// updates them through a mapping of it and draws them all in one call.
//
// PARTICLEDATA is both the record in memory and the instanced kind's
// per-instance vertex, so its 88-byte layout is a GPU format. The owner and
// the hit object are 32-bit handles (1 + the index in the generator list or
// in the collider's scene object list, 0 for none): pointers do not fit.
//
// The factories enter generators and affectors into two process-wide lists
// that own them until DeleteAll. Generators list their affectors without
// owning them. Main thread only; the emission accumulators are shared by
// all generators of a kind, so a fraction left by one is spent by the next.
//
// Sections: record; GENERATOR; the two kinds; affectors; process-wide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ENTITY.h"
#include "GRPMATRIX.h"
#include "GRPVECTOR.h"

namespace QUORL {

class MATERIAL;
class OBJECT;
class SCENE;

namespace PARTICLE {

class AFFECTOR;

// ================================================================ record

struct PARTICLEDATA {
  float position[3] = {0, 0, 0};
  float velocity[3] = {0, 0, 0};  // units per second
  float life = 0.0f;              // alive while above 0
  float color[3] = {0, 0, 0};
  float reserved = 0.0f;
  float size = 0.0f;
  float rotation = 0.0f;
  float distance = 0.0f;  // squared view-space distance to the active camera
  float previous[3] = {0, 0, 0};
  float decay = 1.0f;  // life lost per second
  uint32_t hitObject = 0;
  uint32_t owner = 0;
  int32_t tag = 0;
  int32_t index = 0;
};

static_assert(sizeof(PARTICLEDATA) == 88, "the particle record is the instanced vertex format");
static_assert(offsetof(PARTICLEDATA, velocity) == 12 && offsetof(PARTICLEDATA, life) == 24 &&
              offsetof(PARTICLEDATA, color) == 28 && offsetof(PARTICLEDATA, reserved) == 40 &&
              offsetof(PARTICLEDATA, size) == 44 && offsetof(PARTICLEDATA, rotation) == 48 &&
              offsetof(PARTICLEDATA, distance) == 52 && offsetof(PARTICLEDATA, previous) == 56 &&
              offsetof(PARTICLEDATA, decay) == 68 && offsetof(PARTICLEDATA, hitObject) == 72 &&
              offsetof(PARTICLEDATA, owner) == 76 && offsetof(PARTICLEDATA, tag) == 80 &&
              offsetof(PARTICLEDATA, index) == 84);

// A unit vector inside the cone of half-angle `angle` (radians) around +Y,
// turned by the upper-left 3 x 3 of the matrix. 2 pi and more give +Y.
GRPVECTOR RandomConeDirection(float angle, const GRPMATRIX& orientation);

// ================================================================ GENERATOR

class GENERATOR : public ENTITY {
 public:
  // Milliseconds of a monotonic clock; tests put their own in (null: the
  // steady clock again).
  using CLOCK = uint64_t (*)();
  static void SetClock(CLOCK clock);
  static uint64_t ReadClock();

  GENERATOR();
  ~GENERATOR() override;

  // ---------------------------------------------------------- per frame
  void Draw() override = 0;
  // The point kind's frame: emission, affectors, ageing, one sort pass.
  void Update() override;
  virtual bool Init() = 0;

  // ---------------------------------------------------------- set-up
  virtual GENERATOR* SetEmitting(bool on);
  virtual GENERATOR* SetShader(SHADER* value);
  virtual SHADER* GetShader() const { return shader; }
  // Registers "particle" (when not yet registered) and uses it.
  virtual void CreateDefaultShader();
  virtual GENERATOR* SetMaterial(MATERIAL* value);
  virtual MATERIAL* GetMaterial() const { return material; }
  virtual GENERATOR* SetTexture(const std::string& description);
  virtual GENERATOR* SetTag(int32_t value);
  // Acts at Init only: the array (and GL buffer) are sized once.
  virtual GENERATOR* SetMaxParticles(int32_t value);
  virtual GENERATOR* SetAgeFactor(float value);
  virtual float GetAgeFactor() const { return ageFactor; }
  virtual GENERATOR* SetSpeed(float value);
  virtual float GetSpeed() const { return speed; }
  virtual GENERATOR* SetFrame(float value);
  virtual GENERATOR* SetFrameSpeed(float value);
  virtual float GetFrameSpeed() const { return frameSpeed; }
  // The cone half-angle in degrees (the spread's x).
  virtual GENERATOR* SetSpread(float degrees);
  virtual GENERATOR* SetAngleOffset(float degrees);
  virtual GENERATOR* SetRotationSpeed(float value);
  virtual GENERATOR* SetSize(float value);
  virtual GENERATOR* SetGrowth(float value);
  virtual GENERATOR* SetLife(float value);
  virtual GENERATOR* SetRate(float value);
  virtual GENERATOR* SetColor(float red, float green, float blue);
  // Records the generator in the affector and lists the affector.
  virtual void AddAffector(AFFECTOR* affector);
  const std::vector<AFFECTOR*>& GetAffectors() const { return affectors; }

  // ---------------------------------------------------------- particles
  // "offset", "angleOffset", "color", "size", "life" and "texturematrix"
  // of the record on the generator's shader.
  virtual void SetUniforms(const PARTICLEDATA& record);
  virtual void OnEmit(PARTICLEDATA& record);
  // A dead record from the index last handed out on, else the one with the
  // least life.
  virtual int32_t FindFreeParticle(const PARTICLEDATA* records);
  virtual void EmitParticle(PARTICLEDATA& record);
  // Ages and moves one record by `elapsed` ms at the age factor.
  virtual void UpdateParticle(PARTICLEDATA& record, uint64_t elapsed, float factor);

  // Elapsed := whole ms since the last time x speed; the entity's time
  // becomes the frame.
  void AdvanceClock();
  // The texture cell the record shows: trunc(frame speed x life x n +
  // frame) mod n; -1 without sprite cells.
  int32_t CellOf(const PARTICLEDATA& record, int32_t cells) const;
  // The sprite cell count of the material's texture in slot 0 (0 for none).
  int32_t GetCellCount() const;

  std::vector<PARTICLEDATA>& GetParticles() { return particles; }
  uint64_t GetElapsed() const { return elapsed; }
  bool IsInitialised() const { return initialised; }
  bool IsEmitting() const { return emitting; }
  int32_t GetMaxParticles() const { return maxParticles; }
  const std::string& GetTexture() const { return texture; }
  // 1 + this generator's index in the generator list; 0 when not listed.
  uint32_t GetHandle() const;

  // Both kinds' shared accumulators back to 0 (tests).
  static void ResetAccumulators();

  bool orientByNode = true;
  BOUNDINGBOX particleBounds;
  float spread[4] = {360, 360, 360, 0};

 protected:
  // The texture ("particle.png" when empty), the material from the
  // library when none was set, and the texture's frame as the generator's.
  void InitMaterial();
  // Emission while the shared accumulator is above `threshold`.
  void Emit(PARTICLEDATA* records, float& accumulator, float due, float threshold);

  std::vector<PARTICLEDATA> particles;
  std::vector<AFFECTOR*> affectors;
  uint64_t elapsed = 0;
  int32_t maxParticles = 50;
  bool initialised = false;
  std::string texture;
  uint64_t lastTime = 0;
  float ageFactor = 1.0f;
  float frameSpeed = 1.0f;
  float frame = 0.0f;
  float rate = 1.0f;
  float growth = 1.0f;
  float life = 1.0f;
  float angleOffset = 0.0f;
  float rotationSpeed = 0.0f;
  float size = 1.0f;
  bool emitting = true;
  int32_t lastHanded = 0;
  int32_t leastLife = 0;

  static inline float pointAccumulator = 0.0f;
  static inline float instancedAccumulator = 0.0f;
};

// ================================================================ the two kinds

class POINTGENERATOR : public GENERATOR {
 public:
  // One draw per live particle from a one-point mesh.
  void Draw() override;
  bool Init() override;
};

class INSTANCEDGENERATOR : public GENERATOR {
 public:
  // Releases the buffers and the vertex array while a context is current.
  ~INSTANCEDGENERATOR() override;
  // Maps the particle buffer and works on it in place; no sorting.
  void Update() override;
  // All records in one instanced draw of points.
  void Draw() override;
  bool Init() override;
  // The emission, affectors and ageing of one update on the records (the
  // mapped buffer), after AdvanceClock.
  void UpdateRecords(PARTICLEDATA* records);

  uint32_t GetParticleBuffer() const { return particleBuffer; }
  uint32_t GetVertexArray() const { return vertexArray; }

 private:
  uint32_t particleBuffer = 0;
  uint32_t vertexArray = 0;
  uint32_t vertexBuffer = 0;
};

// ================================================================ affectors

class AFFECTOR : public ENTITY {
 public:
  AFFECTOR(float x, float y, float z, float w);
  ~AFFECTOR() override;
  // Velocity += force (once per update, not scaled by the frame time).
  virtual void Apply(PARTICLEDATA& record);
  virtual void BeginFrame() {}

  GENERATOR* generator = nullptr;  // the generator last added to
  float force[4];
};

class AirPressure : public AFFECTOR {
 public:
  AirPressure() : AFFECTOR(0.0f, 0.01f, 0.0f, 0.0f) {}
};

// Colours by life through pale yellow, yellow, red, light and dark grey.
class Fire : public AirPressure {
 public:
  void Apply(PARTICLEDATA& record) override;
};

// Pulls towards its node by force / (|d|^2 + 1e-6) x d.
class Attractor : public AFFECTOR {
 public:
  Attractor() : AFFECTOR(1.0f, 1.0f, 1.0f, 0.0f) {}
  explicit Attractor(NODE* target) : Attractor() { node = target; }
  void SetTarget(NODE* target) { node = target; }
  void Apply(PARTICLEDATA& record) override;
};

// Kills a particle whose last step crosses an object of its scene that
// shares a bit of its mask.
class Collider : public AFFECTOR {
 public:
  Collider() : AFFECTOR(0.0f, 0.0f, 0.0f, 0.0f) {}
  void Apply(PARTICLEDATA& record) override;
  void BeginFrame() override { collided = false; }
  void SetScene(SCENE* value) { scene = value; }
  void SetMask(int32_t value) { mask = value; }
  SCENE* GetScene() const { return scene; }
  bool HasCollided() const { return collided; }
  // The object a record's handle names in the scene's list; null for none.
  OBJECT* GetHitObject(const PARTICLEDATA& record) const;

  int32_t mask = 0;
  bool collided = false;

 private:
  SCENE* scene = nullptr;
  std::vector<OBJECT*> list;  // kept; nothing uses it
};

// ================================================================ process-wide

POINTGENERATOR* CreatePointGenerator(const std::string& texture);
INSTANCEDGENERATOR* CreateInstancedGenerator(const std::string& texture);
// "fire", "attractor", "airpressure" or "collider" exactly; else null and
// nothing listed.
AFFECTOR* CreateAffector(const std::string& name);
// Every generator, then every affector, through their virtual destructors.
bool DeleteAll();
std::vector<GENERATOR*>& Generators();
std::vector<AFFECTOR*>& Affectors();

}  // namespace PARTICLE
}  // namespace QUORL
