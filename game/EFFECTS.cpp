// The effects a queued record runs on each of its targets: strike, steal,
// block, the stat changes, slay and exorcism. Each skips a creature that is
// dying or off the board; each leaves the creature's figure refreshed.
#include <string>

#include "CREATURESTATS.h"
#include "GLOAMWICK.h"
#include "OBJECT.h"

namespace {

// The figure's flinch after a blow, by the damage taken.
int32_t ReactionClip(int32_t damage) {
  if (damage >= 10) return 3;
  if (damage >= 6) return 2;
  if (damage >= 1) return 1;
  return 0;
}

constexpr int32_t DEATH_CLIP = 8;       // 8 or 9, drawn at random
constexpr int32_t REPRISE_DELAY = 100;  // ms

}  // namespace

void GLOAMWICK::Strike(CREATURE* target, int32_t value, const std::string& fxName, const EFFECT& effect,
                       CREATURE* originator) {
  (void)fxName;
  if (!target || IsOutOfPlay(*target)) return;
  int32_t damage = value;
  if (originator) {
    damage = SaturateStat(static_cast<int64_t>(damage) + ReadStat(*originator, "buff_strength") -
                          ReadStat(*originator, "debuff_strength"));
  }
  if (damage < 0) damage = 0;

  // A flier takes half of a melee blow only.
  if (ReadStat(*target, "flight") != 0 && effect.range == 1) damage /= 2;

  // Every strike uses up one chance to dodge, dodged or not.
  const int32_t hide = ReadStat(*target, "hide");
  if (hide > 0) {
    if (Random(1, 100) < 20) {
      damage = 0;
      ShowFloatingText(target, "oculto");
    }
    WriteStat(*target, "hide", hide - 1);
  }

  int32_t block = ReadStat(*target, "block");
  if (block != 0) {
    if (block >= damage) {
      block -= damage;
      damage = 0;
    } else {
      damage = SaturateStat(static_cast<int64_t>(damage) - block);
      block = 0;
    }
    WriteStat(*target, "block", block);
  }

  // A counter-attack has no originator of its own, so it provokes none.
  const int32_t reprise = ReadStat(*target, "reprise");
  if (reprise > 0 && originator) {
    EXECUTION counter;
    counter.kind = EXECUTION::EFFECTSTEP;
    counter.effect.typeCode = 2;
    counter.effect.value = reprise;
    counter.delay = REPRISE_DELAY;
    counter.pickMask = SIDE_ALL;
    counter.fxName = "slash1";
    counter.targets = {originator};
    executions.push_back(counter);
  }

  const int32_t life = SaturateStat(static_cast<int64_t>(ReadStat(*target, "life")) - damage);
  WriteStat(*target, "life", life);
  if (damage > 0) ShowFloatingText(target, std::to_string(damage));

  int32_t clip = ReactionClip(damage);
  if (life <= 0) {
    WriteStat(*target, "flight", 0);
    target->state = CREATURE_DYING;
    clip = DEATH_CLIP + Random(0, 1);
  } else {
    target->state = CREATURE_STRUCK;
  }
  if (target->figure) target->figure->GetPlayer().Play(clip);
  RefreshFigure(target);
}

void GLOAMWICK::Steal(CREATURE* target, int32_t value, const std::string& fxName, const EFFECT& effect,
                      CREATURE* originator) {
  Strike(target, value, fxName, effect, originator);
  // The thief heals the nominal value, not the damage dealt; without a
  // thief there is nobody to heal.
  if (originator) ChangeStat("life", originator, value, fxName);
}

void GLOAMWICK::Block(CREATURE* target, int32_t value, const std::string& fxName) {
  (void)fxName;
  if (!target || IsOutOfPlay(*target)) return;
  AddToStat(*target, "block", value);
  RefreshFigure(target);
}

void GLOAMWICK::ChangeStat(const std::string& stat, CREATURE* target, int32_t value, const std::string& fxName) {
  (void)fxName;
  if (!target || IsOutOfPlay(*target)) return;
  int32_t changed = SaturateStat(static_cast<int64_t>(ReadStat(*target, stat)) + value);
  if (stat == "life") {
    // Healing stops at the maximum; nothing clamps it from below.
    const int32_t maximum = ReadStat(*target, "maxhp");
    if (changed > maximum) changed = maximum;
  }
  if (stat == "buff_strength") ShowFloatingText(target, "Fuerza " + std::to_string(value));
  if (stat == "debuff_strength") ShowFloatingText(target, "Fuerza -" + std::to_string(value));
  WriteStat(*target, stat, changed);
  RefreshFigure(target);
}

void GLOAMWICK::Slay(CREATURE* target, int32_t value, const std::string& fxName) {
  (void)fxName;
  if (!target || IsOutOfPlay(*target)) return;
  // The bar shows empty; the creature is not put into its dying state here.
  if (ReadStat(*target, "life") <= value) WriteStat(*target, "life", 0);
  RefreshFigure(target);
}

void GLOAMWICK::Exorcise(CREATURE* target, int32_t value, const std::string& fxName, const EFFECT& effect) {
  if (!target || ReadStat(*target, "mirkle") <= 0) return;
  // Without an originator: no buff, debuff or counter-attack applies.
  Strike(target, value, fxName, effect, nullptr);
}
