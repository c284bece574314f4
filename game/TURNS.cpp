// Turns and the card piles: what each side's turn start does, the moves
// between draw pile, hand and discard pile, the enemies' intentions (chosen
// at the player's turn start, queued at theirs), the numbering of creatures
// within their side, and winning an encounter.
//
// Sections: shuffles; turn start; piles; intentions; positions; the end of
// an encounter.
#include <algorithm>
#include <utility>

#include "CAMERA.h"
#include "CREATURESTATS.h"
#include "ENTITY.h"
#include "GLOAMWICK.h"
#include "INPCURSOR.h"
#include "INPDEVICE.h"
#include "INPMANAGER.h"
#include "LOG.h"
#include "OBJECT.h"
#include "OVERLAY.h"

namespace {

// ============================================================ shuffles

// Fisher-Yates over the game's draw, which is the shared random engine
// unless a test put its own source in.
template <class T>
void ShuffleWithGameDraw(std::vector<T>& list) {
  for (size_t i = list.size(); i > 1; --i) {
    const int j = GLOAMWICK::Random(0, static_cast<int>(i - 1));
    std::swap(list[i - 1], list[static_cast<size_t>(std::clamp(j, 0, static_cast<int>(i - 1)))]);
  }
}

// Intention icon cells of the "combat_icons" sheet.
constexpr int32_t STUNNED_CELL = 3;

constexpr int32_t INTENTION_DELAY = 1000;  // ms between an enemy's records

// The intention icon, the first item of the enemy's intention overlay.
QUORL::ENTITY* IntentionIcon(const CREATURE& creature) {
  if (!creature.intentionOverlay) return nullptr;
  std::vector<QUORL::ENTITY*>& items = creature.intentionOverlay->GetEntities();
  return items.empty() ? nullptr : items.front();
}

void ShowIntentionCell(const CREATURE& creature, int32_t cell) {
  if (QUORL::ENTITY* icon = IntentionIcon(creature)) icon->time = static_cast<float>(cell);
}

// A poison tick: a melee strike of the poison on the creature, by nobody.
EXECUTION PoisonTick(CREATURE* creature, int32_t poison) {
  EXECUTION tick;
  tick.name = "<poison effect>";
  tick.targets = {creature};
  tick.effect.typeCode = 2;
  tick.effect.value = poison;
  tick.effect.range = 1;
  tick.fxName = "poison";
  tick.delay = 0;
  tick.kind = EXECUTION::EFFECTSTEP;
  return tick;
}

// The side an enemy's effect reaches, seen from the enemy: the heroes for
// harm, its own side for help, nobody for the rest.
int32_t IntentionSide(int32_t typeCode) {
  switch (typeCode) {
    case 2:   // strike
    case 5:   // stun
    case 6:   // pierce
    case 8:   // poison
    case 10:  // slay
    case 17:  // debuff
      return SIDE_PARTY;
    case 4:   // block
    case 7:   // heal
    case 9:   // summon
    case 11:  // power
    case 12:  // resurrect
    case 13:
    case 14:  // flight
    case 16:  // buff
      return SIDE_ENEMIES;
    default:  // steal, exorcism, pick and unknown codes
      return 0;
  }
}

}  // namespace

// ============================================================ turn start

void GLOAMWICK::StartTurn() {
  if (INPDEVICE* mouse = INPMANAGER::Instance()->GetDevice(INPDEVICE::TYPE_MOUSE)) {
    if (INPCURSOR* cursor = mouse->GetCursor(0)) cursor->SetZ(0.0f);
  }
  if (QUORL::CAMERA* camera = scene.GetSceneCamera()) camera->SetDistance(StageCameraDistance());

  if (activeSide == 0) {
    for (CREATURE* hero : heroes) {
      if (hero) WriteStat(*hero, "block", 0);
    }
    // Only a draw pile that starts the turn empty is refilled.
    if (deck.drawPile.empty()) Reshuffle();
    while (!deck.drawPile.empty() && deck.hand.size() < static_cast<size_t>(std::max(handSize, 0))) DrawCard();

    for (CREATURE* hero : heroes) {
      if (!hero) continue;
      WriteStat(*hero, "power", ReadStat(*hero, "maxpower"));
      const int32_t stun = ReadStat(*hero, "stun");
      if (stun > 0) {
        WriteStat(*hero, "stun", stun - 1);
        WriteStat(*hero, "power", 0);
        RefreshFigure(hero);
      }
      const int32_t poison = ReadStat(*hero, "poison");
      if (poison != 0) executions.push_back(PoisonTick(hero, poison));
      RefreshFigure(hero);
    }

    // A stunned enemy only shows it: its earlier intention stays and acts.
    for (CREATURE* enemy : enemies) {
      if (!enemy) continue;
      const int32_t stun = ReadStat(*enemy, "stun");
      if (stun < 1) {
        enemy->ChooseIntention();
      } else {
        WriteStat(*enemy, "stun", stun - 1);
        RefreshFigure(enemy);
        ShowIntentionCell(*enemy, STUNNED_CELL);
      }
    }
    return;
  }

  if (activeSide == 1) {
    for (CREATURE* enemy : enemies) {
      if (!enemy) continue;
      WriteStat(*enemy, "block", 0);
      const int32_t poison = ReadStat(*enemy, "poison");
      if (poison != 0) executions.push_back(PoisonTick(enemy, poison));
    }
    for (CREATURE* enemy : enemies) {
      if (enemy) RefreshFigure(enemy);
    }
    int32_t pushed = 0;
    for (CREATURE* enemy : std::vector<CREATURE*>(enemies)) {
      if (!enemy) continue;
      if (enemy->state == CREATURE_DEAD || enemy->state == CREATURE_DYING || enemy->state == 4) continue;
      PushIntentions(enemy);
      ++pushed;
    }
    if (pushed == 0) EncounterWon();
  }
}

// ============================================================ piles

void GLOAMWICK::DrawCard() {
  if (deck.drawPile.empty()) return;
  CARD* card = deck.drawPile.back();
  deck.drawPile.pop_back();
  deck.hand.push_back(card);
  if (!card) return;
  LayoutHandCard(card);
  if (card->visual) card->visual->visible = true;
}

void GLOAMWICK::DiscardCard(CARD* card) {
  if (!card) return;
  if (card->visual) card->visual->visible = false;
  deck.discardPile.push_back(card);
  std::vector<CARD*>& hand = deck.hand;
  const auto inHand = std::find(hand.begin(), hand.end(), card);
  if (inHand != hand.end()) hand.erase(inHand);
  // Out of the card scene's list only: the card owns its visual.
  std::vector<QUORL::OBJECT*>& objects = cardScene.GetObjects();
  const auto listed = std::find(objects.begin(), objects.end(), card->visual);
  if (card->visual && listed != objects.end()) objects.erase(listed);
}

void GLOAMWICK::FinishPlayedCard() {
  if (!playedCard) return;
  playedCard->inPlay = 0;
  DiscardCard(playedCard);
  playedCard = nullptr;
}

void GLOAMWICK::DiscardHand() {
  while (!deck.hand.empty()) {
    CARD* first = deck.hand.front();
    if (first) {
      DiscardCard(first);
    } else {
      deck.hand.erase(deck.hand.begin());  // a hole in the hand would never leave it
    }
  }
}

void GLOAMWICK::Reshuffle() {
  deck.drawPile.insert(deck.drawPile.end(), deck.discardPile.begin(), deck.discardPile.end());
  deck.discardPile.clear();
  if (!deck.hand.empty()) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GLOAMWICK::Reshuffle",
                        "%zu hand cards dropped: they stay only in the whole deck", deck.hand.size());
  }
  deck.hand.clear();
  ShuffleWithGameDraw(deck.drawPile);
  for (CARD* card : deck.drawPile) {
    if (card && card->visual) card->visual->visible = true;
  }
}

// ============================================================ intentions

void GLOAMWICK::PushIntentions(CREATURE* enemy) {
  if (!enemy) return;
  const ACTION intention = enemy->intention;
  if (intention.effects.empty()) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "GLOAMWICK::PushIntentions", "%s", "Unable to act");
  }
  for (const EFFECT& effect : intention.effects) {
    const int32_t side = IntentionSide(effect.typeCode);
    EXECUTION record;
    record.name = intention.name;
    record.animation = intention.animation;
    record.originator = enemy;
    record.kind = EXECUTION::EFFECTSTEP;
    record.effect = effect;
    // Shuffled per effect: the one target an effect touches is a random
    // creature in range.
    record.targets = GetTargets(enemy, side, effect.range);
    ShuffleWithGameDraw(record.targets);
    record.fxName = intention.fx;
    record.delay = INTENTION_DELAY;
    record.wanted = 1;
    record.pickMask = side;
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "GLOAMWICK::PushIntentions", "Pushing intention : %s",
                        PrintExecution(record).c_str());
    executions.push_back(record);
  }
  EXECUTION pause;
  pause.kind = EXECUTION::INTENTIONEND;
  pause.delay = INTENTION_DELAY;
  executions.push_back(pause);
}

void CREATURE::ChooseIntention() {
  if (state == CREATURE_DEAD) return;
  GLOAMWICK* game = GLOAMWICK::GetGame();
  if (!game) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "CREATURE::ChooseIntention", "%s", "no game is running");
    return;
  }
  // A still cell, not a running sprite.
  if (QUORL::ENTITY* icon = IntentionIcon(*this)) icon->SetSpeed(0.0f);

  std::vector<size_t> candidates;
  for (size_t i = 0; i < actions.size(); ++i) {
    const ACTION& action = actions[i];
    const int32_t range = action.effects.empty() ? EFFECT{}.range : action.effects.front().range;
    if (!game->GetTargets(this, action.flags, range).empty()) candidates.push_back(i);
  }
  if (candidates.empty()) {
    ShowIntentionCell(*this, STUNNED_CELL);
    return;
  }
  const int drawn = GLOAMWICK::Random(0, static_cast<int>(candidates.size()) - 1);
  intention = actions[candidates[static_cast<size_t>(std::clamp(drawn, 0, static_cast<int>(candidates.size()) - 1))]];
  // Cell kind - 2; an action of no known kind shows the stunned cell.
  game->ShowIntention(this);
}

// ============================================================ positions

void GLOAMWICK::RenumberCreatures() {
  for (std::vector<CREATURE*>* side : {&heroes, &enemies}) {
    int32_t next = 0;
    for (CREATURE* creature : *side) {
      if (creature && creature->state != CREATURE_DEAD) creature->position = next++;
    }
  }
}

// ============================================================ the end of an encounter

void GLOAMWICK::NoteFallenHeroes() {
  std::vector<CREATURE*> fought = encounterCreatures;
  fought.insert(fought.end(), heroes.begin(), heroes.end());
  for (CREATURE* creature : fought) {
    if (!creature || creature->enemy) continue;
    if (IsOutOfPlay(*creature) || ReadStat(*creature, "life") <= 0) fallenClasses.insert(creature->classCode);
  }
}

bool GLOAMWICK::EncounterWon() {
  if (!currentEncounter) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GLOAMWICK::EncounterWon", "%s", "no encounter is being fought");
    return true;
  }
  // The last fight ends the game: its own screen follows, not a reward.
  if (currentEncounter->kind == ENCOUNTER::FINAL_KIND) {
    FinalVictory();
    return true;
  }
  currentEncounter->done = 1;
  NoteFallenHeroes();
  CloseFightBrowser();
  phase = PHASE::REWARD_SETUP;
  for (CARD* card : deck.drawPile) {
    if (card) card->unaffordable = 0;
  }
  return true;
}

