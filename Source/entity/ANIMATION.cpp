// QUORL::ANIMATION: the animation set, its registry and the per-frame update.
#include "ANIMATION.h"

#include <algorithm>
#include <cmath>

#include "FACTORY.h"
#include "LOG.h"
#include "NODE.h"
#include "OBJECT.h"
#include "SCENE.h"
#include "PROCESSLIST.h"
#include "ZMUTEX.h"

namespace QUORL {

// ============================================================ registry

namespace {

// The animation sets by name, and the sets the registry deletes: the named
// ones it was given and those a later set of their name displaced.
struct SETS {
  std::map<std::string, ANIMATION*> byName;
  // Can hold sets that byName no longer reaches, so the two must not be expected to match.
  std::vector<ANIMATION*> owned;
};
using REGISTRY = PROCESSLIST<SETS>;
// The one registry shared by all sets; callers lock its mutex before touching the items.
REGISTRY& Registry() { return REGISTRY::Instance(); }

}  // namespace

// The name is the key here and again in the destructor, so it must not change while the set is
// registered. A set displaced from its name stays alive, and passing false later does not take
// back ownership given earlier.
void ANIMATION::Register(ANIMATION* set, bool registryOwns) {
  if (!set) return;
  REGISTRY& registry = Registry();
  ZMUTEXLOCK lock(registry.mutex);
  registry.items.byName[set->name] = set;
  std::vector<ANIMATION*>& owned = registry.items.owned;
  // A set listed twice would be deleted twice by ClearRegistry.
  if (registryOwns && std::find(owned.begin(), owned.end(), set) == owned.end()) owned.push_back(set);
}

// The lock covers the lookup only; the pointer is good for as long as its owner keeps the set.
ANIMATION* ANIMATION::Find(const std::string& setName) {
  REGISTRY& registry = Registry();
  ZMUTEXLOCK lock(registry.mutex);
  const auto found = registry.items.byName.find(setName);
  return found == registry.items.byName.end() ? nullptr : found->second;
}

void ANIMATION::ClearRegistry() {
  std::vector<ANIMATION*> owned;
  {
    REGISTRY& registry = Registry();
    ZMUTEXLOCK lock(registry.mutex);
    // Sets the registry does not own only lose their name here; they are not deleted.
    registry.items.byName.clear();
    owned.swap(registry.items.owned);
  }
  // Outside the lock: a dying set takes it to leave the registry.
  for (ANIMATION* set : owned) delete set;
}

// Counts names, so an owned set that was displaced by a later one is not included.
int ANIMATION::GetRegistryCount() {
  REGISTRY& registry = Registry();
  ZMUTEXLOCK lock(registry.mutex);
  return static_cast<int>(registry.items.byName.size());
}

// ============================================================ the set

ANIMATION::~ANIMATION() {
  {
    REGISTRY& registry = Registry();
    ZMUTEXLOCK lock(registry.mutex);
    const auto found = registry.items.byName.find(name);
    // The name may by now belong to a later set, whose entry must survive this one's death.
    if (found != registry.items.byName.end() && found->second == this) registry.items.byName.erase(found);
    std::vector<ANIMATION*>& owned = registry.items.owned;
    // Leaves the owned list as well, or ClearRegistry would delete this set a second time.
    owned.erase(std::remove(owned.begin(), owned.end(), this), owned.end());
  }
  DeleteClips();
}

// A clip already stored under the id is deleted, so pointers to it end here. For a new id the slot
// starts as null, and deleting that does nothing.
ANIMATION::CLIP* ANIMATION::CreateClip(int32_t id) {
  CLIP*& slot = clips[id];
  delete slot;
  slot = new CLIP;
  slot->id = id;
  return slot;
}

ANIMATION::CLIP* ANIMATION::GetClip(int32_t id) const {
  const auto found = clips.find(id);
  return found == clips.end() ? nullptr : found->second;
}

void ANIMATION::DeleteClips() {
  for (auto& [id, clip] : clips) delete clip;
  clips.clear();
}

// Merges deep copies: a clip with the same id is replaced, and clips whose id the source lacks
// stay.
void ANIMATION::Copy(const ANIMATION& source) {
  if (&source == this) return;
  for (const auto& [id, clip] : source.clips) {
    if (!clip) continue;
    CreateClip(id)->Copy(*clip);
  }
}

void ANIMATION::Bind(OBJECT* object) {
  if (!object) return;
  const std::vector<NODE*>& nodes = object->GetNodes();
  for (auto& [id, clip] : clips) {
    if (!clip) continue;
    for (CHANNEL* channel : clip->channels) {
      if (!channel) continue;
      for (size_t i = 0; i < nodes.size(); i++) {
        // The first node of that name wins, and its position is stored so that Apply needs no name
        // search each frame. A channel without a match keeps the index it had. The index must be
        // bound again if the node order changes.
        if (nodes[i] && nodes[i]->GetName() == channel->targetName) {
          channel->boundIndex = static_cast<int32_t>(i);
          break;
        }
      }
    }
  }
}

int64_t ANIMATION::Ticks(double ticks) {
  if (std::isnan(ticks)) return 0;
  // Casting a double beyond the int64_t range is undefined, hence the clamp. The limit also leaves
  // headroom: two such values add up to 8.0e18, which still fits.
  return static_cast<int64_t>(std::clamp(ticks, -4.0e18, 4.0e18));
}

// An id that no clip has makes all of them inactive.
void ANIMATION::SetActiveClip(int32_t clip) {
  for (auto& [id, entry] : clips)
    if (entry) entry->active = entry->id == clip;
}

void ANIMATION::Update(OBJECT* object) {
  if (!object) return;
  PLAYER& player = object->GetPlayer();
  // Multiplied in double, because a float holds only 24 bits exactly: a FrameDelta of 16 gives
  // 738978528.
  const int64_t delta = static_cast<int64_t>(static_cast<double>(SCENE::FrameDelta) * 46186158.0);

  for (auto& [id, clip] : clips) {
    if (!clip) continue;
    // Observers may add or drop states, so the entry is not used after
    // they were told.
    STATE& state = player.GetStates()[id];
    switch (state.code) {
      // Evaluated every frame without advancing, so a time set through SetTime shows while the
      // clip is paused.
      case STATE_PAUSED: clip->Evaluate(state.time, object); break;
      case STATE_PLAYING:
        state.time += delta;
        clip->Evaluate(state.time, object);
        if (state.time >= clip->end) {
          if (clip->loop) {
            player.NotifyLooped(object);
          } else {
            // The code changes before the observers are told, so a Play called by one of them is
            // not overwritten.
            state.code = STATE_FINISHED;
            player.NotifyFinished(object);
          }
        }
        break;
      case STATE_RESET: {
        // Evaluate may write to its time argument, so a local keeps the stored time out of it. The
        // state stays STATE_RESET and is evaluated again each frame until something changes it.
        int64_t zero = 0;
        clip->Evaluate(zero, object);
        break;
      }
      case STATE_FINISHED:
        // A finished clip keeps that code until the next update, which gives callers one frame to
        // see it.
        state.code = STATE_STOPPED;
        DEBUG::Print(1, "QUORL::ANIMATION::Update", "%s Finished!", clip->name.c_str());
        break;
      default: break;
    }
  }
}

// ============================================================ PLAYER

const ANIMATION::CLIP* ANIMATION::PLAYER::FindClip(int32_t clip) const {
  return animation ? animation->GetClip(clip) : nullptr;
}

// Drops the states of the previous set and gives each clip of the new one a default state; null
// leaves the player without set or states.
void ANIMATION::PLAYER::SetAnimation(ANIMATION* set) {
  states.clear();
  if (set)
    for (const auto& [id, clip] : set->clips) states[id] = STATE();
  animation = set;
}

void ANIMATION::PLAYER::Update(OBJECT* object) {
  if (animation) animation->Update(object);
}

// Starts from 0 even if the clip is already playing, and leaves the other clips' states alone.
void ANIMATION::PLAYER::Play(int32_t clip) { states[clip] = STATE{STATE_PLAYING, 0}; }

void ANIMATION::PLAYER::SwitchTo(int32_t clip) {
  // Relies on the order of the state codes: at STATE_PLAYING or above the clip is not restarted,
  // so this can be called every frame.
  if (GetState(clip) >= STATE_PLAYING) return;
  states.clear();
  states[clip] = STATE{STATE_PLAYING, 0};
}

void ANIMATION::PLAYER::SetState(int32_t clip, int32_t code) { states[clip] = STATE{code, 0}; }

// Asking for an unknown clip adds a default state for it.
int32_t ANIMATION::PLAYER::GetState(int32_t clip) { return states[clip].code; }

void ANIMATION::PLAYER::StopAll() {
  // STATE_RESET rather than STATE_STOPPED, so the next update puts the targets back to the
  // beginning instead of leaving them in mid-motion.
  for (auto& [id, state] : states) state = STATE{STATE_RESET, 0};
}

void ANIMATION::PLAYER::SetTime(int32_t clip, float fraction) {
  const CLIP* entry = FindClip(clip);
  if (!entry) return;
  // With start 100 and end 300, a fraction of 0.5 gives a span of 100 and a time of 200. The
  // state's code is not changed.
  const float span = fraction * static_cast<float>(entry->end - entry->start);
  states[clip].time = Ticks(static_cast<double>(entry->start) + static_cast<double>(span));
}

bool ANIMATION::PLAYER::GetTime(int32_t clip, float& fraction) {
  const CLIP* entry = FindClip(clip);
  fraction = 0.0f;
  if (!entry) return false;
  const int64_t length = entry->end - entry->start;
  if (length != 0) fraction = static_cast<float>(static_cast<double>(states[clip].time) / static_cast<double>(length));
  return true;
}

void ANIMATION::PLAYER::ApplyClipStatus() {
  if (!animation) return;
  // Such a clip shows its beginning and does not advance until its state is changed, for example
  // by Play.
  for (const auto& [id, clip] : animation->clips)
    if (clip && clip->status == STATE_PLAYING) states[id] = STATE{STATE_PAUSED, 0};
}

void ANIMATION::PLAYER::NotifyFinished(OBJECT* object) {
  // A copy: an observer may add observers while it is told.
  const std::vector<OBSERVER*> told = observers;
  // The animation member is read anew for each call, so if an observer sets another set, those
  // after it are given the new one.
  for (OBSERVER* observer : told)
    if (observer) observer->OnFinished(object, animation);
}

void ANIMATION::PLAYER::NotifyLooped(OBJECT* object) {
  const std::vector<OBSERVER*> told = observers;
  for (OBSERVER* observer : told)
    if (observer) observer->OnLooped(object, animation);
}

void ANIMATION::PLAYER::NotifyEvent(OBJECT* object) {
  const std::vector<OBSERVER*> told = observers;
  for (OBSERVER* observer : told)
    if (observer) observer->OnEvent(object, animation);
}

}  // namespace QUORL
