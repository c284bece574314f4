// Particle affectors: the base push, fire colours, the attractor's pull and
// the collider's kill, and the factory that makes them by name.
#include <cmath>

#include "NODE.h"
#include "OBJECT.h"
#include "PARTICLE.h"
#include "SCENE.h"

namespace QUORL::PARTICLE {

// Changes particle records in place, one Apply call per record: the base class adds a constant
// push to the velocity, while derived kinds recolour by remaining life, pull towards a node or end
// a particle on contact. The generator's Update applies them just before ageing, so a changed
// velocity or life counts in the same step. CreateAffector puts what it makes in the shared
// Affectors list, but an affector acts only once AddAffector has attached it to a generator.
AFFECTOR::AFFECTOR(float x, float y, float z, float w) : force{x, y, z, w} {}

AFFECTOR::~AFFECTOR() = default;

void AFFECTOR::Apply(PARTICLEDATA& record) {
  for (int axis = 0; axis < 3; axis++) record.velocity[axis] += force[axis];
}

// ---------------------------------------------------------------- fire

namespace {

struct RGB {
  float r, g, b;
};

constexpr RGB PaleYellow{1.0f, 220.0f / 255.0f, 100.0f / 255.0f};
constexpr RGB Yellow{1.0f, 220.0f / 255.0f, 0.0f};
constexpr RGB Red{1.0f, 40.0f / 255.0f, 0.0f};
constexpr RGB LightGrey{180.0f / 255.0f, 180.0f / 255.0f, 180.0f / 255.0f};
constexpr RGB DarkGrey{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f};

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

void Fire::Apply(PARTICLEDATA& record) {
  // Life above 1 runs on past the first colour: no clamping.
  const float life = record.life;
  RGB from, to;
  float t;
  // In each band t rises from 0 to 1 as life falls, and neighbouring bands share a colour, so
  // there is no jump. Life 0.6 gives t = 0.6 between yellow and red, a green of 112/255.
  if (life > 0.75f) {
    from = PaleYellow, to = Yellow, t = 1.0f - (life - 0.75f) / 0.25f;
  } else if (life > 0.5f) {
    from = Yellow, to = Red, t = 1.0f - (life - 0.5f) / 0.25f;
  } else if (life > 0.25f) {
    from = Red, to = LightGrey, t = 1.0f - (life - 0.25f) / 0.25f;
  } else {
    from = LightGrey, to = DarkGrey, t = 1.0f - life / 0.25f;
  }
  record.color[0] = Lerp(from.r, to.r, t);
  record.color[1] = Lerp(from.g, to.g, t);
  record.color[2] = Lerp(from.b, to.b, t);
}

// ---------------------------------------------------------------- attractor

void Attractor::Apply(PARTICLEDATA& record) {
  if (!node) return;
  const GRPVECTOR target = node->GetWorldPosition();
  const float d[3] = {target.x - record.position[0], target.y - record.position[1], target.z - record.position[2]};
  const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // Dividing by the squared length and multiplying by d makes the pull fall with distance: force 8
  // adds 4 at distance 2 and 2 at distance 4. The small term prevents a division by zero on the
  // node itself.
  const float b = length * length + 1e-6f;
  for (int axis = 0; axis < 3; axis++) record.velocity[axis] += force[axis] / b * d[axis];
}

// ---------------------------------------------------------------- collider

void Collider::Apply(PARTICLEDATA& record) {
  if (!scene) return;
  const GRPVECTOR from(record.position[0], record.position[1], record.position[2], 1.0f);
  const GRPVECTOR to(record.previous[0], record.previous[1], record.previous[2], 1.0f);
  const std::vector<OBJECT*>& objects = scene->GetObjects();
  for (size_t i = 0; i < objects.size(); i++) {
    OBJECT* object = objects[i];
    if (!object || !(object->pickMask & mask)) continue;
    if (!object->IntersectsSegment(from, to)) continue;
    record.life = 0.0f;
    // Stored as index plus one, so that 0 means no hit. The loop runs on after a hit, so the last
    // match is kept: hits at 2 and 5 leave 6.
    record.hitObject = uint32_t(i) + 1;
    collided = true;
  }
}

OBJECT* Collider::GetHitObject(const PARTICLEDATA& record) const {
  if (!scene || record.hitObject == 0) return nullptr;
  const std::vector<OBJECT*>& objects = scene->GetObjects();
  // The number is a position in the scene's list, so it must be resolved before that list is
  // reordered. A list that has become too short gives null.
  return record.hitObject <= objects.size() ? objects[record.hitObject - 1] : nullptr;
}

// ---------------------------------------------------------------- factory

AFFECTOR* CreateAffector(const std::string& name) {
  AFFECTOR* affector = nullptr;
  if (name == "fire")
    affector = new Fire();
  else if (name == "attractor")
    affector = new Attractor();
  else if (name == "airpressure")
    affector = new AirPressure();
  else if (name == "collider")
    affector = new Collider();
  if (affector) Affectors().push_back(affector);
  return affector;
}

}  // namespace QUORL::PARTICLE
