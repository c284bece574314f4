/*
 * Keeps one process-wide game pointer and makes small changes to the hand, the sides and the top
 * state. When no hero is left standing, removing a creature leads on to the static game-over call,
 * which reaches the game through that pointer and not through this object. SetGame must have run
 * by then, or the loss is only logged.
 */
#include "GLOAMWICK.h"

#include <algorithm>

#include "LOG.h"
#include "OBJECT.h"

namespace {

std::atomic<GLOAMWICK*> registeredGame{nullptr};

}  // namespace

GLOAMWICK* GLOAMWICK::GetGame() { return registeredGame.load(); }

void GLOAMWICK::SetGame(GLOAMWICK* game) { registeredGame.store(game); }

void GLOAMWICK::GameOver() {
  GLOAMWICK* game = GetGame();
  if (!game) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GLOAMWICK::GameOver", "%s", "no game is running");
    return;
  }
  game->topState = TOP_GAMEOVER;
}

void GLOAMWICK::SwapHandCards(CARD* first, CARD* second) {
  std::vector<CARD*>& hand = deck.hand;
  const auto a = std::find(hand.begin(), hand.end(), first);
  const auto b = std::find(hand.begin(), hand.end(), second);
  if (a == hand.end() || b == hand.end()) return;
  // Swaps pointers in place: A, B, C with A and C given becomes C, B, A; the same card twice
  // changes nothing.
  std::iter_swap(a, b);
}

void GLOAMWICK::RemoveDeadCreature(CREATURE* creature) {
  if (!creature) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GLOAMWICK::RemoveDeadCreature", "%s", "no creature");
    return;
  }
  if (creature->state == CREATURE_DEAD) return;
  std::vector<CREATURE*>& side = creature->enemy ? enemies : heroes;
  // Drops only the pointers; the creature is not deleted here, and its fields are still used
  // below.
  side.erase(std::remove(side.begin(), side.end(), creature), side.end());
  if (creature->figure) creature->figure->visible = false;
  creature->state = CREATURE_DEAD;
  for (QUORL::OVERLAY* overlay : {creature->intentionOverlay, creature->floatingText, creature->panel}) {
    if (overlay) overlay->visible = false;
  }
  // Checked after an enemy's removal too; an empty hero list counts as nobody standing.
  const bool heroStanding = std::any_of(heroes.begin(), heroes.end(),
                                        [](const CREATURE* hero) { return hero && hero->state != CREATURE_DEAD; });
  if (heroStanding) return;
  // The fight is lost: its browser goes with it.
  CloseFightBrowser();
  GameOver();
}
