// The combat queue: its clock and random draw, running and removing records,
// the targeting queries, the log text of a record and the player's target
// pick. The effects themselves are in EFFECTS.cpp.
//
// Sections: clock and random draw; the queue; targeting; target pick.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <optional>

#include "CREATURESTATS.h"
#include "ENTITY.h"
#include "FACTORY.h"
#include "GLOAMWICK.h"
#include "LOG.h"
#include "OBJECT.h"
#include "OVERLAY.h"
#include "RANDOM.h"
#include "SNDFACTORY.h"

namespace {

// ============================================================ clock and random draw

int64_t SteadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

GLOAMWICK::EXECUTIONCLOCK& ClockSource() {
  static GLOAMWICK::EXECUTIONCLOCK clock;
  return clock;
}

GLOAMWICK::RANDOMSOURCE& RandomSource() {
  static GLOAMWICK::RANDOMSOURCE source;
  return source;
}

// The queue's one next due time, shared by the whole program; set at the
// first ProcessExecutions.
std::optional<int64_t>& NextDue() {
  static std::optional<int64_t> due;
  return due;
}

int64_t Now() {
  const GLOAMWICK::EXECUTIONCLOCK& clock = ClockSource();
  return clock ? clock() : SteadyMilliseconds();
}

// The in-range colour of the targeting strip.
constexpr float IN_RANGE[4] = {0.905f, 0.874f, 0.431f, 1.0f};

}  // namespace

void GLOAMWICK::SetExecutionClock(EXECUTIONCLOCK clock) {
  ClockSource() = std::move(clock);
  NextDue().reset();
}

void GLOAMWICK::SetRandomSource(RANDOMSOURCE source) { RandomSource() = std::move(source); }

int GLOAMWICK::Random(int a, int b) {
  const RANDOMSOURCE& source = RandomSource();
  return source ? source(a, b) : RandomInt(a, b);
}

// ============================================================ the queue

void GLOAMWICK::ProcessExecutions() {
  std::optional<int64_t>& due = NextDue();
  if (!due) due = Now();
  if (executions.empty()) return;
  const int64_t now = Now();
  if (now < *due) return;
  // A deque keeps references to its elements while records are appended at
  // the back, as a strike's counter-attack does.
  if (!RunExecution(executions.front())) return;
  const int32_t removedDelay = executions.front().delay;
  PopExecution();
  due = now + (executions.empty() ? removedDelay : executions.front().delay);
}

namespace {

// The effect's icon over the target and its sound, once per target. A name
// missing from the fx tables shows no picture and plays nothing; the tables
// are only looked in, never grown.
void ShowEffectFx(GLOAMWICK& game, CREATURE& target, const std::string& fxName) {
  if (!target.fxOverlay || fxName.empty()) return;
  const auto material = game.fxMaterials.find(fxName);
  std::vector<QUORL::ENTITY*>& items = target.fxOverlay->GetEntities();
  if (!items.empty() && items.front()) {
    items.front()->SetMaterial(material == game.fxMaterials.end() ? nullptr : material->second);
  }
  target.fxOverlay->PlayAll();
  const auto sound = game.fxSounds.find(fxName);
  if (sound == game.fxSounds.end() || !sound->second) return;
  if (SNDFACTORY* factory = QUORL::FACTORY::Instance()->GetSoundFactory()) factory->PlaySound(sound->second);
}

}  // namespace

bool GLOAMWICK::RunExecution(EXECUTION& record) {
  if (record.started) return false;
  const EFFECT effect = record.effect;
  record.started = 1;

  CREATURE* originator = record.originator;
  // An enemy announces its intention over its figure.
  if (originator && originator->enemy && originator->floatingText) ShowFloatingText(originator, record.name);
  switch (record.kind) {
    case EXECUTION::INTENTIONEND: return true;
    case EXECUTION::PICK: StartTargetPick(); return false;
    case EXECUTION::DISCARD: FinishPlayedCard(); return true;
    default: break;
  }

  if (originator && originator->figure) originator->figure->GetPlayer().Play(record.animation);
  // Copies: an effect may append to the queue, and the record is not
  // touched again once its effects begin.
  const std::vector<CREATURE*> targets = record.targets;
  const std::string fxName = record.fxName;
  const bool touchesAll = effect.target == "all";
  int32_t budget = record.wanted;
  for (CREATURE* target : targets) {
    if (!target) continue;
    switch (effect.typeCode) {
      case 2: Strike(target, effect.value, fxName, effect, originator); break;
      case 3: Steal(target, effect.value, fxName, effect, originator); break;
      case 4: Block(target, effect.value, fxName); break;
      case 7: ChangeStat("life", target, effect.value, fxName); break;
      case 8: ChangeStat("poison", target, effect.value, fxName); break;
      case 10: Slay(target, effect.value, fxName); break;
      case 11: ChangeStat("power", target, effect.value, fxName); break;
      case 15: Exorcise(target, effect.value, fxName, effect); break;
      case 16: ChangeStat("buff_" + effect.stat, target, effect.value, fxName); break;
      case 17: ChangeStat("debuff_" + effect.stat, target, effect.value, fxName); break;
      default:  // stun, pierce, summon, resurrect, flight and the rest do nothing
        break;
    }
    ShowEffectFx(*this, *target, fxName);
    if (!touchesAll && --budget <= 0) break;
  }
  return true;
}

void GLOAMWICK::PopExecution() {
  if (executions.empty()) return;
  CREATURE* const originator = executions.front().originator;
  std::vector<CREATURE*> targets = executions.front().targets;
  executions.pop_front();
  // Only a creature's own next record takes its targets over: records that
  // nobody plays (poison ticks, counter-attacks, pauses, discards) each keep
  // the target they were made with.
  if (originator && !executions.empty() && executions.front().originator == originator) {
    executions.front().targets = std::move(targets);
  }
}

void GLOAMWICK::AddToTarget(CREATURE* creature) {
  if (!creature || executions.empty()) return;
  std::vector<CREATURE*>& targets = executions.front().targets;
  if (std::find(targets.begin(), targets.end(), creature) != targets.end()) return;
  targets.push_back(creature);
  QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "GLOAMWICK::AddToTarget", "Added to target in stack %s",
                      creature->figure ? creature->figure->name.c_str() : "");
}

std::string GLOAMWICK::PrintExecution(const EXECUTION& record) {
  std::string text = "Execution: { ";
  text += record.name;
  text += " Originator: ";
  text += record.originator ? record.originator->name : "(null)";
  text += " Targets: ";
  text += std::to_string(record.wanted);
  text += " from [ ";
  for (const CREATURE* target : record.targets) {
    text += " <";
    text += target ? target->name : "(null)";
    text += "> ";
  }
  text += " ] ";
  return text;
}

// ============================================================ targeting

CREATURE* GLOAMWICK::FindCreature(const QUORL::OBJECT* figure) const {
  if (!figure) return nullptr;
  for (const std::vector<CREATURE*>* side : {&heroes, &enemies}) {
    for (CREATURE* creature : *side) {
      if (creature && creature->figure == figure) return creature;
    }
  }
  return nullptr;
}

std::vector<CREATURE*> GLOAMWICK::GetTargets(const CREATURE* actor, int32_t sides, int32_t range) const {
  std::vector<CREATURE*> targets;
  if (!actor) return targets;
  const auto collect = [&](const std::vector<CREATURE*>& side) {
    for (CREATURE* creature : side) {
      if (creature && creature->state != CREATURE_DEAD && GetRange(actor, creature) <= range) {
        targets.push_back(creature);
      }
    }
  };
  if (sides & SIDE_PARTY) collect(heroes);
  if (sides & SIDE_ENEMIES) collect(enemies);
  return targets;
}

std::vector<CREATURE*> GLOAMWICK::GetCreaturesByClass(int32_t classCode, int32_t sides) const {
  std::vector<CREATURE*> found;
  const auto collect = [&](const std::vector<CREATURE*>& side) {
    for (CREATURE* creature : side) {
      if (creature && creature->classCode == classCode) found.push_back(creature);
    }
  };
  if (sides & SIDE_PARTY) collect(heroes);
  if (sides & SIDE_ENEMIES) collect(enemies);
  return found;
}

int32_t GLOAMWICK::GetRange(const CREATURE* a, const CREATURE* b) {
  // A missing creature is out of every range.
  if (!a || !b) return std::numeric_limits<int32_t>::max();
  if (a == b) return 0;
  const int64_t pa = a->position;
  const int64_t pb = b->position;
  const int64_t distance = a->enemy == b->enemy ? std::llabs(pa - pb) : pa + pb + 1;
  return static_cast<int32_t>(std::clamp<int64_t>(distance, 0, std::numeric_limits<int32_t>::max()));
}

int32_t GLOAMWICK::GetBookTier(const std::string& book) { return BookTier(book); }

// ============================================================ target pick

bool GLOAMWICK::StartTargetPick() {
  pickWaiting = 1;
  // The pick ends once it holds its wanted number of targets; asking for
  // more than the creatures that can be chosen (standing, on the picked
  // side, within range) would hold the queue and the turn for ever.
  if (!executions.empty()) {
    EXECUTION& pick = executions.front();
    const std::vector<CREATURE*> choosable = GetTargets(pick.originator, pick.pickMask, pick.effect.range);
    const auto standing = std::count_if(choosable.begin(), choosable.end(),
                                        [](const CREATURE* creature) { return !IsOutOfPlay(*creature); });
    if (pick.wanted > standing) pick.wanted = static_cast<int32_t>(standing);
  }
  if (targetingStrip) {
    targetingStrip->visible = true;
    std::vector<QUORL::ENTITY*>& entities = targetingStrip->GetEntities();
    if (!entities.empty() && entities.front()) {
      entities.front()->color = QUORL::COLOR{IN_RANGE[0], IN_RANGE[1], IN_RANGE[2], IN_RANGE[3]};
    }
  }
  return true;
}

bool GLOAMWICK::EndTargetPick() {
  pickWaiting = 0;
  if (targetingStrip) targetingStrip->visible = false;
  PopExecution();
  return true;
}
