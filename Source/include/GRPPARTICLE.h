// The retained layer's billboard particles.
//
//   GRPPARTICLE::PARTICLE   one slot's record: position, velocity, colour,
//                           size, life, decay, depth and grid frame
//   GRPPARTICLE::GENERATOR  a drawable that follows a node, emits particles
//                           at a rate, ages, moves and sorts them, and draws
//                           the live ones as camera-facing quads in one
//                           dynamic mesh with alpha blending
//   GRPPARTICLE::AFFECTOR   changes a particle once per step: the base adds
//                           its vector to the velocity; AirPressure,
//                           Attractor and Fire are its kinds
//
// Emission runs on one millisecond clock and one accumulator shared by every
// generator: elapsed time is measured from the previous update of ANY
// generator, and each update spawns at most one particle. Particles age once
// per draw of their generator, so they move per frame while emission follows
// the clock. Main thread only; nothing is locked.
//
// The factories append what they make to two global lists that only refer
// to the objects; an object leaves its list when it is destroyed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CODES.h"
#include "GRPCOLOR.h"
#include "GRPDRAWABLE.h"
#include "GRPMATRIX.h"
#include "GRPNODE.h"
#include "GRPVECTOR.h"
#include "ZVECTOR.h"

class GRPMESH;
class GRPTEXTURE;

namespace GRPPARTICLE {

struct PARTICLE {
  GRPVECTOR position;
  GRPVECTOR velocity;
  GRPCOLOR color{1.0f, 1.0f, 1.0f, 1.0f};
  float size = 0.0f;   // half-extent of the quad in world units
  float life = 0.0f;   // 1 at spawn; a slot at 0 or below is free
  float decay = 0.0f;  // taken from life per step
  float depth = 0.0f;  // squared distance to the camera of the last draw
  int32_t frame = 0;   // index into the generator's frame grid
};

// A texture sub-rectangle in texture coordinates.
struct FRAMERECT {
  float u = 0.0f;
  float v = 0.0f;
  float width = 1.0f;
  float height = 1.0f;
};

// ---------------------------------------------------------------- emission clock

// Milliseconds on a steady clock. Tests install a settable one; null puts
// the steady clock back. Either way the shared reading and accumulator
// start again, so the next update measures no elapsed time.
typedef int64_t (*CLOCK)();
void SetClock(CLOCK clock);
double GetAccumulator();

class AFFECTOR;

// ---------------------------------------------------------------- GENERATOR

class GENERATOR : public GRPDRAWABLE, public GRPATTACHEABLE {
 public:
  // Texture "particle.png"; the draw order stays the drawable's default.
  GENERATOR();
  // Draw order 2000000, after the scene's elements.
  explicit GENERATOR(const char* textureName);
  ~GENERATOR() override;

  int GetSubjectType() override { return GRPKIND::PARTICLE_GENERATOR; }

  // ---------------------------------------------------------- drawable
  GRPSHADERPROGRAM* GetProgram() override { return program; }
  void SetProgram(GRPSHADERPROGRAM* value) override { program = value; }
  // Makes the program current and uploads projection × view to the
  // matrices it has.
  void UpdateMatrices(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection) override;
  bool DrawDirect(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection) override;
  bool DrawForPass(GRPPASS*) override { return true; }
  bool IsVisible() override { return true; }

  // Updates, then rebuilds the mesh from the live particles and draws it.
  // Nothing reaches GL while no particle is alive. True in every case.
  virtual bool BuildQuads(GRPMATRIX& view);

  // ---------------------------------------------------------- settings
  // Particles per 100 ms, and the vector added to every spawn velocity.
  virtual void SetEmission(float rate, const GRPVECTOR& direction);
  // Kept for the readers that give it; nothing reads it. The scenario
  // reader calls it SetJitter and hands it its "jitterx/y/z" values.
  virtual void SetSecondVector(const GRPVECTOR& vector) { secondVector = vector; }
  void SetJitter(const GRPVECTOR& vector) { SetSecondVector(vector); }
  const GRPVECTOR& GetJitter() const { return secondVector; }
  // Appends columns × rows rectangles, row by row.
  void SetFrameGrid(int32_t columns, int32_t rows);
  // Takes effect at Init; a generator already initialised makes its slots
  // again, all free.
  void SetParticleCount(int32_t count);
  void SetMaximumSize(float size) { maximumSize = size; }
  void SetTextureName(const char* name) { textureName = name ? name : ""; }
  void SetEnabled(bool on) { enabled = on; }
  virtual void AddAffector(AFFECTOR* affector);

  float GetEmissionRate() const { return emissionRate; }
  const GRPVECTOR& GetDirection() const { return direction; }
  float GetMaximumSize() const { return maximumSize; }
  int32_t GetParticleCount() const { return particleCount; }
  const std::string& GetTextureName() const { return textureName; }
  bool IsEnabled() const { return enabled; }
  bool IsInitialised() const { return initialised; }
  GRPTEXTURE* GetTexture() const { return texture; }
  GRPMESH* GetMesh() const { return mesh; }
  const std::vector<FRAMERECT>& GetFrameGrid() const { return frameGrid; }
  std::vector<PARTICLE>& GetParticles() { return particles; }
  const GRPMATRIX& GetModelViewProjection() const { return modelViewProjection; }

  // ---------------------------------------------------------- steps
  // Loads the texture, picks the program and makes the slots; once.
  virtual void Init();
  virtual void ChooseProgram();
  // One step: emission by the shared clock, ageing and affectors of every
  // live particle, one bubble pass by depth.
  virtual void Update();
  // The first free slot from the next-free one on, wrapping to 0; with none
  // free, slot 0 (its particle is replaced).
  virtual int32_t FindFreeParticle();
  virtual void Spawn(PARTICLE& particle);
  virtual void Age(PARTICLE& particle);
  // Called after every spawn, for kinds of generator; empty here.
  virtual void OnSpawn(PARTICLE&) {}

 protected:
  std::vector<FRAMERECT> frameGrid;
  GRPMESH* mesh = nullptr;
  float emissionRate = 1.0f;
  std::vector<PARTICLE> particles;
  GRPVECTOR direction{0.0f, 1.0f, 0.0f};
  GRPVECTOR secondVector;
  ZVECTOR<AFFECTOR*> affectors;
  float maximumSize = 32.0f;
  int32_t particleCount = 50;
  GRPSHADERPROGRAM* program = nullptr;
  GRPTEXTURE* texture = nullptr;
  int32_t nextFree = 0;
  bool initialised = false;
  GRPMATRIX viewMatrix;
  GRPMATRIX modelViewProjection;
  std::string textureName;
  bool enabled = true;
};

// ---------------------------------------------------------------- affectors

class AFFECTOR : public GRPATTACHEABLE {
 public:
  explicit AFFECTOR(const GRPVECTOR& vector) : vector(vector) {}
  ~AFFECTOR() override;

  int GetSubjectType() override { return GRPKIND::PARTICLE_AFFECTOR; }
  bool Notify(int message, GRPSUBJECT* subject) override;
  using GRPATTACHEABLE::Notify;

  // Adds the vector to the particle's velocity.
  virtual void Apply(PARTICLE& particle);

  const GRPVECTOR& GetVector() const { return vector; }

 protected:
  GRPVECTOR vector;
};

// A steady push along z.
class AirPressure : public AFFECTOR {
 public:
  AirPressure() : AFFECTOR(GRPVECTOR(0.0f, 0.0f, 0.01f)) {}
};

// Pulls towards the node it follows, harder when near: strength per axis /
// (squared distance + 0.000001). Without a node it pulls nowhere.
class Attractor : public AFFECTOR {
 public:
  Attractor() : AFFECTOR(GRPVECTOR(1.0f, 1.0f, 1.0f)) {}
  explicit Attractor(GRPNODE* node) : Attractor() { AttachTo(node); }
  void Apply(PARTICLE& particle) override;
};

// Colours by life, from (0.7, 0.3, 0.2) when young to white, fading out;
// the velocity is left alone.
class Fire : public AirPressure {
 public:
  void Apply(PARTICLE& particle) override;
};

// ---------------------------------------------------------------- factories

// A new generator with that texture name, appended to Generators().
GENERATOR* CreateGenerator(const char* textureName);
// "fire", "attractor" or "airpressure", exactly; the new affector is
// appended to Affectors(). Any other name gives null and adds nothing.
AFFECTOR* CreateAffector(const char* typeName);

ZVECTOR<GENERATOR*>& Generators();
ZVECTOR<AFFECTOR*>& Affectors();

}  // namespace GRPPARTICLE
