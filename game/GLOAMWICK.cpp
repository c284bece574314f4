#include "GLOAMWICK.h"

#include <algorithm>

#include "LOG.h"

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
  std::iter_swap(a, b);
}
