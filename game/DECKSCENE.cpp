// The deck browser's scene: its orthographic camera (made once), a grey
// panel over most of the screen and the browsed cards laid out on it, five
// to a row from the top left. Which cards, in which order and with which grey
// marks is the deck browser's choice (DeckBrowserCards).
#include <algorithm>
#include <vector>

#include "GLOAMWICK.h"
#include "INTERFACESCENE.h"
#include "NODE.h"
#include "OBJECT.h"
#include "OVERLAY.h"
#include "TEXTPLATE.h"

namespace {

// The cards' depth in the browser's orthographic view; the panel is at 0.
constexpr float CardDepth = 1.0f;

// The deck scene's camera exists once the browser has been opened.
bool HasDeckCamera(QUORL::SCENE& scene) {
  for (QUORL::CAMERA* camera : scene.GetCameras())
    if (camera && camera->GetName() == "DECK CAM") return true;
  return false;
}

// What an empty browser says: over a fight, that the draw pile is empty;
// at the shelves, that the player owns no card.
constexpr const char* kNoCardsToDraw = "No quedan cartas en el mazo";
constexpr const char* kNoCardsOwned = "No tienes cartas";
// Its text size, a share of the screen's width with a floor that keeps the
// glyphs 10 pixels tall on the narrowest window; in front of the panel (0),
// its plate just behind it.
constexpr float kNoticeTextShare = 0.025f;
constexpr float kNoticeTextFloor = 20.0f;
constexpr float kNoticeDepth = 0.5f;
constexpr float kNoticePlateBehind = 0.25f;

// The notice, black on its light plate, centred in the panel's rectangle.
void AddEmptyNotice(QUORL::OVERLAY* panel, const char* notice, float left, float bottom, float width, float height,
                    float screenWidth) {
  QUORL::OVERLAY::TextSize = std::max(screenWidth * kNoticeTextShare, kNoticeTextFloor);
  QUORL::BOUNDINGBOXFLAG line;
  line.width = 4.0f * screenWidth;  // one line; Centre fits it to the panel
  QUORL::OVERLAY::TEXT* text = panel->AddText(notice, &line);
  text->name = "empty";
  text->color = QUORL::COLOR::BLACK;
  text->outlineColor = QUORL::COLOR::BLACK;
  TEXTPLATE::Centre(text, left, bottom, width, height, kNoticeDepth);
  TEXTPLATE::Fit(TEXTPLATE::Add(panel), text, kNoticePlateBehind);
}

}  // namespace

bool GLOAMWICK::BuildDeckScene(int32_t mode) {
  const GAMESCENES::SCREENSIZE size = GAMESCENES::ScreenSize(*this);
  const float w = size.width, h = size.height;
  if (!HasDeckCamera(deckScene)) {
    GAMESCENES::SetUpInterfaceScene(deckScene, size, "Deck scene", "DECK CAM", "DECK SCENE");
    // Over the still shelves the browser's panel and cards are kept with
    // them as one picture while the cards neither move nor change; over a
    // fight, which moves, it is drawn every frame.
    deckScene.KeepStillImage(true, true);
  } else {
    // The cards belong to their owners; the previous panel is the scene's
    // own and nobody else holds it.
    for (QUORL::OBJECT* object : deckScene.GetObjects()) delete dynamic_cast<QUORL::OVERLAY*>(object);
    deckScene.GetObjects().clear();
  }

  const float areaWidth = 0.75f * w, areaHeight = 0.9f * h;
  // The first row's cards stand 0.045 H below the window's top (a card's
  // face is 1.1 of its scale tall): three whole rows fit the window.
  const float left = 0.1f * w;
  const float cellWidth = DeckCellWidthShare * w, cellHeight = 1.2f * cellWidth;

  QUORL::SCENE& anchorScene = phase == PHASE::EXPLORATION ? shelvesScene : GetScene();
  QUORL::OVERLAY* panel = QUORL::OVERLAY::Create(&deckScene, anchorScene.GetSceneCamera());
  QUORL::OVERLAY::ICON* backdrop = panel->AddColorQuad(0.5f, 0.5f, 0.5f, 0.8f);
  backdrop->GetNode()->SetPosition(left, h - areaHeight, 0);
  backdrop->GetNode()->SetScale(areaWidth, areaHeight, 1.0f);
  deckScene.Add(panel);

  int32_t index = 0;
  for (CARD* card : DeckBrowserCards(mode)) {
    QUORL::OBJECT* visual = card ? card->visual : nullptr;
    const float column = static_cast<float>(index % DeckColumns) * cellWidth;
    const float row = h - 0.045f * h - 0.55f * cellWidth - static_cast<float>(index / DeckColumns) * cellHeight;
    if (visual) {
      QUORL::NODE* root = visual->GetRootNode();
      // In front of the panel: at its depth the blended panel, drawn after
      // the cards, would cover the parts of their faces that lie a rounding
      // error behind it.
      root->SetPosition(left + column + cellWidth / 2, row, CardDepth);
      root->SetUniformScale(cellWidth);
      root->SetRotation(-90.0f, 0, 0);
      visual->visible = true;
      deckScene.Add(visual);
    }
    index++;
  }
  // An empty grid says so: a blank panel reads as a fault.
  if (index == 0)
    AddEmptyNotice(panel, mode == 0 ? kNoCardsToDraw : kNoCardsOwned, left, h - areaHeight, areaWidth, areaHeight, w);
  return true;
}
