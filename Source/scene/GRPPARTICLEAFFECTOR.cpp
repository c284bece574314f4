// Particle affectors and the two factories with their global lists.
#include <cstring>

#include "GRPPARTICLE.h"

namespace GRPPARTICLE {

// Leaves the global list that CreateAffector filled, so it keeps no pointer to a dead affector.
AFFECTOR::~AFFECTOR() { Affectors().Delete(this); }

bool AFFECTOR::Notify(int message, GRPSUBJECT* subject) {
  GRPATTACHEABLE::Notify(message, subject);
  return true;
}

// The vector is added once per update, not scaled by time: a y of 0.1 adds 1.0 to the velocity
// over ten steps.
void AFFECTOR::Apply(PARTICLE& particle) {
  particle.velocity.x += vector.x;
  particle.velocity.y += vector.y;
  particle.velocity.z += vector.z;
}

void Attractor::Apply(PARTICLE& particle) {
  // Without a node there is nothing to pull towards.
  if (!parent) return;
  GRPVECTOR centre;
  parent->GetWorldPosition(centre);
  const float dx = centre.x - particle.position.x;
  const float dy = centre.y - particle.position.y;
  const float dz = centre.z - particle.position.z;
  // The small term keeps the division finite for a particle sitting on the centre. The pull fades
  // with distance: 2 units away along x, the velocity gains about vector.x / 4 * 2, half of
  // vector.x.
  const float k = dx * dx + dy * dy + dz * dz + 0.000001f;
  particle.velocity.x += vector.x / k * dx;
  particle.velocity.y += vector.y / k * dy;
  particle.velocity.z += vector.z / k * dz;
}

// Blends from orange at life 1 (0.7, 0.3, 0.2) to transparent white at life 0; at 0.5 it gives
// 0.85, 0.65, 0.6 with alpha 0.5.
void Fire::Apply(PARTICLE& particle) {
  const float life = particle.life;
  particle.color.r = life * 0.7f + (1.0f - life);
  particle.color.g = life * 0.3f + (1.0f - life);
  particle.color.b = life * 0.2f + (1.0f - life);
  particle.color.a = life;
}

ZVECTOR<GENERATOR*>& Generators() {
  static ZVECTOR<GENERATOR*> list;
  return list;
}

ZVECTOR<AFFECTOR*>& Affectors() {
  static ZVECTOR<AFFECTOR*> list;
  return list;
}

GENERATOR* CreateGenerator(const char* textureName) {
  GENERATOR* generator = new GENERATOR(textureName);
  Generators().Add(generator);
  return generator;
}

AFFECTOR* CreateAffector(const char* typeName) {
  if (!typeName) return nullptr;
  AFFECTOR* affector = nullptr;
  if (std::strcmp(typeName, "fire") == 0)
    affector = new Fire;
  else if (std::strcmp(typeName, "attractor") == 0)
    affector = new Attractor;
  else if (std::strcmp(typeName, "airpressure") == 0)
    affector = new AirPressure;
  // An unknown name returns null and lists nothing.
  if (affector) Affectors().Add(affector);
  return affector;
}

}  // namespace GRPPARTICLE
