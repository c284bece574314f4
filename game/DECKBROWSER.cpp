// The deck browser: the deck scene laid over the current screen with the
// player's cards. From the shelves it shows every card and a click greys a
// card out of the draw pile or brings it back; from a fight it shows the
// draw pile only, to look at.
#include <algorithm>
#include <cmath>
#include <vector>

#include "CAMERA.h"
#include "GLOAMWICK.h"
#include "GRPSCREEN.h"
#include "INPCURSOR.h"
#include "INPDEVICE.h"
#include "INPMANAGER.h"
#include "LOG.h"
#include "NODE.h"
#include "OBJECT.h"

namespace {

// Cards per row of the browser's grid, and the share of the screen's width
// a cell takes: five cards to a row, as large as the cards in the hand or
// larger, so that what they say can be read (ten to a row showed costs
// and class names a few pixels tall).
constexpr int32_t cardsPerRow = GLOAMWICK::DeckColumns;
constexpr float cellWidthShare = GLOAMWICK::DeckCellWidthShare;
constexpr float cellHeightRatio = 1.2f;
// How far one notch of the wheel scrolls the grid, as a share of a row.
constexpr float notchShareOfRow = 1.0f / 3.0f;

// The browser's scroll: the last wheel value seen and the accumulated
// scroll, both taken afresh at every opening.
float lastWheel = 0.0f;
int32_t scroll = 0;

}  // namespace

bool GLOAMWICK::ShowDeck(int32_t mode) {
  if (!deckScene.visible) {
    // The grid is laid out from the top again: the scroll starts there too,
    // and only turns of the wheel made while the browser is open move it
    // (a fight's camera, for one, takes the wheel back to 0).
    scroll = 0;
    INPDEVICE* mouse = INPMANAGER::Instance() ? INPMANAGER::Instance()->GetDevice(INPDEVICE::TYPE_MOUSE) : nullptr;
    if (INPCURSOR* cursor = mouse ? mouse->GetCursor(0) : nullptr) lastWheel = cursor->GetZ();
    deckScene.visible = true;
    deckBrowserMode = mode;
    BuildDeckScene(mode);
    std::vector<QUORL::CAMERA*>& cameras = deckScene.GetCameras();
    if (!cameras.empty()) deckScene.SetActiveCamera(cameras.front());
    return true;
  }

  deckScene.visible = false;
  // A browser opened in a fight closes without touching the piles, wherever
  // it is closed: the grey marks it showed are the fight's, not the player's
  // choice.
  if (deckBrowserMode == 1) {
    deck.drawPile.clear();
    for (CARD* card : deck.allCards) {
      if (!card) continue;
      if (card->visual) card->visual->GetRootNode()->SetParent(nullptr);
      if (card->unaffordable == 0) deck.drawPile.push_back(card);
    }
  }
  return true;
}

std::vector<CARD*> GLOAMWICK::DeckBrowserCards(int32_t mode) {
  std::vector<CARD*> cards;
  if (mode == 1) {
    for (CARD* card : deck.allCards) {
      if (!card) continue;
      const bool drawn = std::find(deck.drawPile.begin(), deck.drawPile.end(), card) != deck.drawPile.end();
      card->unaffordable = drawn ? 0 : 1;
      SetCardPlayable(card);
      cards.push_back(card);
    }
  } else {
    for (CARD* card : deck.drawPile) {
      if (!card) continue;
      card->unaffordable = 0;
      SetCardPlayable(card);
      cards.push_back(card);
    }
  }
  std::stable_sort(cards.begin(), cards.end(), [](const CARD* a, const CARD* b) { return CardOrder(*a, *b); });
  return cards;
}

void GLOAMWICK::DECK::Pick() {
  GLOAMWICK* game = GLOAMWICK::GetGame();
  INPMANAGER* input = INPMANAGER::Instance();
  INPDEVICE* mouse = input ? input->GetDevice(INPDEVICE::TYPE_MOUSE) : nullptr;
  INPCURSOR* cursor = mouse ? mouse->GetCursor(0) : nullptr;
  if (!game || !cursor) return;
  QUORL::SCENE& scene = game->deckScene;

  const float wheel = cursor->GetZ();
  if (wheel != lastWheel) {
    const GRPSCREEN* screen = game->GetScreen();
    const int width = screen ? screen->GetWidth() : QUORL::ScreenWidth;
    const float cellHeight = cellWidthShare * static_cast<float>(width) * cellHeightRatio;
    // The wheel counts one per notch; the cards move twice the delta, so a
    // notch is a sixth of a row here and a third of a row on screen.
    float delta = (lastWheel - wheel) * cellHeight * notchShareOfRow / 2.0f;
    lastWheel = wheel;
    scroll += static_cast<int32_t>(delta);
    const int32_t rows = static_cast<int32_t>(scene.GetObjects().size()) / cardsPerRow;
    const int32_t limit = static_cast<int32_t>(-(static_cast<float>(rows) * cellHeight));
    if (scroll < limit) {
      scroll = limit;
      delta = 0.0f;
    }
    // The panel stays; only the cards move.
    for (QUORL::OBJECT* object : scene.GetObjects()) {
      if (object && object->name.find("Overlay") == std::string::npos) {
        object->GetRootNode()->Translate(0.0f, 2.0f * delta, 0.0f);
      }
    }
  }

  if (mouse->GetButtonState(INPBUTTON::MOUSE_LEFT_BUTTON) != INPBUTTON::PRESSED) return;
  QUORL::CAMERA* camera = QUORL::SCENE::GetActiveCamera();
  if (!camera) return;
  std::vector<QUORL::SCENE::HIT> hits;
  scene.Pick(camera->ScreenToWorldRay(cursor->GetX(), cursor->GetY()), hits, 15);
  if (hits.empty()) return;
  QUORL::OBJECT* hitObject = hits.front().object;
  if (!hitObject) return;
  const std::vector<QUORL::ENTITY*>& entities = hitObject->GetEntities();
  QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "GLOAMWICK::DECK::Pick", "Card: %s",
                      entities.empty() || !entities.front() ? "" : entities.front()->name.c_str());
  // The panel and anything else that is no card's visual toggles nothing.
  for (CARD* card : allCards) {
    if (!card || card->visual != hitObject) continue;
    card->unaffordable = card->unaffordable == 0 ? 1 : 0;
    game->SetCardPlayable(card);
  }
}
