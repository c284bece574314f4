// The deck browser: the deck scene laid over the current screen with the
// player's cards. From the shelves it shows every card and a click greys a
// card out of the draw pile or brings it back; from a fight it shows the
// draw pile only, to look at.
//
// A fight's browser belongs to the fight it was opened over. While it is
// open the fight serves no press under it (the hand, the creatures and a
// waiting pick are out of reach; the wheel scrolls it, DECK closes it), and
// the table behind it is drawn as it changes. A turn's end and the fight's
// end, won or lost, close it: the draw pile it shows changes there, and the
// shelves open with no browser of the fight over them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "CAMERA.h"
#include "DECKCOVER.h"
#include "GLOAMWICK.h"
#include "GRPSCREEN.h"
#include "INTERFACESCENE.h"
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

// The browser's scroll, both taken afresh at every opening: the last wheel
// value seen, and how far the cards stand above their laid-out places, in
// pixels (0 shows the first row at the top).
float lastWheel = 0.0f;
float scrolled = 0.0f;

INPCURSOR* MouseCursor() {
  INPMANAGER* input = INPMANAGER::Instance();
  INPDEVICE* mouse = input ? input->GetDevice(INPDEVICE::TYPE_MOUSE) : nullptr;
  return mouse ? mouse->GetCursor(0) : nullptr;
}

}  // namespace

bool GLOAMWICK::ShowDeck(int32_t mode) {
  if (!deckScene.visible) {
    // The grid is laid out from the top again: the scroll starts there too,
    // and only turns of the wheel made while the browser is open move it
    // (a fight's camera, for one, takes the wheel back to 0).
    scrolled = 0.0f;
    if (INPCURSOR* cursor = MouseCursor()) lastWheel = cursor->GetZ();
    deckScene.visible = true;
    deckBrowserMode = mode;
    BuildDeckScene(mode);
    // Over a fight the browser is drawn whole on its first frame, then kept.
    DECKCOVER::Forget();
    std::vector<QUORL::CAMERA*>& cameras = deckScene.GetCameras();
    if (!cameras.empty()) deckScene.SetActiveCamera(cameras.front());
    return true;
  }

  deckScene.visible = false;
  // The turns of the wheel were the browser's: none reaches a fight's
  // camera once it closes.
  if (INPCURSOR* cursor = MouseCursor()) cursor->SetZ(0.0f);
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

void GLOAMWICK::CloseFightBrowser() {
  if (deckScene.visible && deckBrowserMode == 0) ShowDeck(0);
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

void GLOAMWICK::ScrollDeckBrowser() {
  INPCURSOR* cursor = MouseCursor();
  if (!cursor) return;
  const float wheel = cursor->GetZ();
  if (wheel == lastWheel) return;
  const GAMESCENES::SCREENSIZE screen = GAMESCENES::ScreenSize(*this);
  const float cellHeight = cellWidthShare * screen.width * cellHeightRatio;
  // The wheel counts one per notch: a notch back moves the cards up a
  // third of a row, a notch forward down again.
  const float wanted = scrolled + (lastWheel - wheel) * cellHeight * notchShareOfRow;
  lastWheel = wheel;
  // From the first row at the top (no empty band above it) to the last row
  // where the first one stands.
  int32_t cards = 0;
  for (QUORL::OBJECT* object : deckScene.GetObjects())
    cards += object && object->name.find("Overlay") == std::string::npos;
  const int32_t rowsBelow = cards > 0 ? (cards - 1) / cardsPerRow : 0;
  const float next = std::clamp(wanted, 0.0f, static_cast<float>(rowsBelow) * cellHeight);
  // The panel stays; only the cards move.
  for (QUORL::OBJECT* object : deckScene.GetObjects()) {
    if (object && object->name.find("Overlay") == std::string::npos)
      object->GetRootNode()->Translate(0.0f, next - scrolled, 0.0f);
  }
  if (next != scrolled) DECKCOVER::Forget();
  scrolled = next;
}

void GLOAMWICK::DECK::Pick() {
  GLOAMWICK* game = GLOAMWICK::GetGame();
  INPMANAGER* input = INPMANAGER::Instance();
  INPDEVICE* mouse = input ? input->GetDevice(INPDEVICE::TYPE_MOUSE) : nullptr;
  INPCURSOR* cursor = mouse ? mouse->GetCursor(0) : nullptr;
  if (!game || !cursor) return;
  QUORL::SCENE& scene = game->deckScene;
  game->ScrollDeckBrowser();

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
