// QUORL::ANIMATION: clips and the channels that route curve values to
// targets.
#include <cmath>
#include <map>

#include "ANIMATION.h"
#include "ENTITY.h"
#include "MATERIAL.h"
#include "MORPH.h"
#include "OBJECT.h"

namespace QUORL {

// ============================================================ CHANNEL

void ANIMATION::CHANNEL::Apply(OBJECT* object) {
  value[0] = value[1] = value[2] = 0.0f;
  // Constants come first so that a curve on the same index overrides them.
  for (const auto& [index, constant] : constants)
    if (index >= 0 && index < 4) value[index] = static_cast<float>(constant);
  for (const auto& [index, curve] : curves) {
    if (!curve) continue;
    if (curve->components == 1) {
      if (index >= 0 && index < 4) value[index] = curve->value[0];
    } else {
      // A curve with several components fills all four values, whatever index it is stored under.
      for (int c = 0; c < 4; c++) value[c] = curve->value[c];
    }
  }

  // Materials are found by name and need no object, so this comes before the null check.
  if (targetKind == "material") {
    // Find adds no entry for a name the library does not know.
    if (MATERIAL* material = MATERIAL::LIBRARY::Instance()->Find(targetName)) material->Animate(this);
    return;
  }
  if (!object) return;
  if (targetKind == "morpher") {
    std::vector<ENTITY*>& entities = object->GetEntities();
    // The index may be unbound or come from an object with other contents, so it is checked
    // against this list on each call.
    if (boundIndex < 0 || boundIndex >= static_cast<int32_t>(entities.size())) return;
    ENTITY* entity = entities[static_cast<size_t>(boundIndex)];
    if (entity && entity->GetMorph()) entity->GetMorph()->Animate(this);
    return;
  }
  // Each kind other than "material" and "morpher" is taken as a node.
  std::vector<NODE*>& nodes = object->GetNodes();
  if (boundIndex < 0 || boundIndex >= static_cast<int32_t>(nodes.size())) return;
  if (NODE* node = nodes[static_cast<size_t>(boundIndex)]) node->Animate(this);
}

void ANIMATION::CHANNEL::CopyFrom(const CHANNEL& source) {
  if (&source == this) return;
  name = source.name;
  targetName = source.targetName;
  property = source.property;
  constants = source.constants;
  // These pointers still lead to the source's curves; CLIP::Copy redirects them to its own copies.
  curves = source.curves;
}

// ============================================================ CLIP

ANIMATION::CURVE* ANIMATION::CLIP::AddCurve() {
  // The clip owns the curve, and channels only borrow it. The pointer lasts until DeleteContents.
  curves.push_back(new CURVE);
  return curves.back();
}

ANIMATION::CHANNEL* ANIMATION::CLIP::AddChannel() {
  channels.push_back(new CHANNEL);
  return channels.back();
}

void ANIMATION::CLIP::DeleteContents() {
  for (CHANNEL* channel : channels) delete channel;
  channels.clear();
  // Curves are deleted through the clip's own list only, because several channels may point to the
  // same one.
  for (CURVE* curve : curves) delete curve;
  curves.clear();
}

void ANIMATION::CLIP::Copy(const CLIP& source) {
  // Without this check DeleteContents would destroy the very curves that are to be copied.
  if (&source == this) return;
  id = source.id;
  name = source.name;
  secondName = source.secondName;
  end = source.end;
  start = source.start;
  status = source.status;
  active = source.active;
  speed = source.speed;
  loop = source.loop;

  DeleteContents();
  // The copied channels must drive the copied curves, not the source's,
  // which die with the source clip.
  std::map<const CURVE*, CURVE*> copies;
  for (const CURVE* curve : source.curves) {
    CURVE* copy = AddCurve();
    if (curve) copy->CopyFrom(*curve);
    copies[curve] = copy;
  }
  for (const CHANNEL* channel : source.channels) {
    // A null channel in the source becomes an empty one here, so positions in the list stay the
    // same.
    CHANNEL* copy = AddChannel();
    if (!channel) continue;
    copy->CopyFrom(*channel);
    for (auto& [index, curve] : copy->curves) {
      const auto found = copies.find(curve);
      // A pointer to a curve outside the source's list is kept as it is.
      if (found != copies.end()) curve = found->second;
    }
  }
}

// The time is changed for the caller too: it is raised to start, and in a looping clip wrapped by
// one length of end, so with start 0 and end 100 a time of 130 becomes 30. A clip with both limits
// at 0 leaves its targets alone.
void ANIMATION::CLIP::Evaluate(int64_t& t, OBJECT* object) {
  if (start == 0 && end == 0) return;
  if (t < start) t = start;
  if (loop && t > end) {
    t -= end;
    // Wrapped times pass through single precision.
    t = static_cast<int64_t>(static_cast<float>(static_cast<double>(t)));
  }
  // All curves run before the first channel, since Apply reads the values they leave behind; a
  // curve shared by channels is evaluated once.
  for (CURVE* curve : curves)
    if (curve) curve->Evaluate(t);
  for (CHANNEL* channel : channels)
    if (channel) channel->Apply(object);
}

}  // namespace QUORL
