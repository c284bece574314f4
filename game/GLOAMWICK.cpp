#include "GLOAMWICK.h"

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
