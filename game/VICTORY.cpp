// The end of the game: the final encounter won, the table stops and the
// victory screen, in the reward screen's look (BANNERSCREEN.h), takes its
// place until its button "fin" ends the program as game over does.
//
// Sections: the win (FinalVictory); the screen (VictoryScene, EndOfGame).
#include <string>

#include "BANNERSCREEN.h"
#include "GLOAMWICK.h"
#include "INPDEVICE.h"
#include "INPMANAGER.h"
#include "INTERFACESCENE.h"
#include "LOG.h"
#include "NODE.h"
#include "OVERLAY.h"
#include "STOPREQUEST.h"
#include "TEXTPLATE.h"

namespace {

// The screen's words (UTF-8: \xC3\xAD is "í"). The title follows the
// reward's "Victoria!": the fonts' character set has no opening "¡".
constexpr const char* kTitle = "Victoria final!";
constexpr const char* kLichFallen =
    "El Liche ha ca\xC3\xAD"
    "do";
// The button's picture reads "fin": the game ends there, and the button is
// named for it.
constexpr const char* kButtonName = "fin";
constexpr const char* kButtonMaterial = "theend";
constexpr const char* kButtonPicture = "gloamwick/TheEnd.png";

// The line stands in the band where the reward screen shows its cards, at
// this share of the window's width, on a light plate just behind it (and in
// front of the grey band at 0.1 and the background at 0).
constexpr float kLineTextShare = 0.05f;
constexpr float kLineDepthBehind = 0.05f;

}  // namespace

// ================================================================ the win

bool GLOAMWICK::FinalVictory() {
  // Nothing moves on the table any more: no record runs, no turn starts
  // again, and a browser open over the fight goes with it.
  gameWon = true;
  if (currentEncounter) currentEncounter->done = 1;
  CloseFightBrowser();
  executions.clear();
  endTurnWaiting = false;
  pickWaiting = 0;
  if (targetingStrip) targetingStrip->visible = false;
  QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "GLOAMWICK::FinalVictory", "%s",
                      "The game is won: the lich has fallen");
  phase = PHASE::VICTORY_SETUP;
  return true;
}

// ================================================================ the screen

bool GLOAMWICK::VictoryScene() {
  QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "GLOAMWICK::VictoryScene", "%s", "The victory screen is built");
  const GAMESCENES::SCREENSIZE screen = GAMESCENES::ScreenSize(*this);
  INPDEVICE* mouse = INPMANAGER::Instance()->GetDevice(INPDEVICE::TYPE_MOUSE);
  const BANNERSCREEN::PARTS parts =
      BANNERSCREEN::Build(victoryScene, screen, "Victory UI scene", kTitle,
                          BANNERSCREEN::ButtonMaterial(kButtonMaterial, kButtonPicture), kButtonName, mouse);
  victoryButton = parts.button;
  phase = PHASE::VICTORY_SCREEN;
  // Asked to end meanwhile (Escape found waiting in the window's queue):
  // nothing more is built or drawn for nobody, and the frame is not
  // presented. The table drawn last stays on the display until then.
  if (QUORL::STOPREQUEST::Requested()) return true;

  // The line that the lich has fallen, black on its plate, in the middle of
  // the band above the button.
  const REWARDLAYOUT::LAYOUT& layout = parts.layout;
  QUORL::OVERLAY::TextSize = screen.width * kLineTextShare;
  QUORL::BOUNDINGBOXFLAG lineBox;
  // One line, however wide: PlaceText fits it to the band.
  lineBox.width = 4.0f * screen.width;
  lineBox.height = screen.height;
  QUORL::OVERLAY::TEXT* line = parts.overlay->AddText(kLichFallen, &lineBox);
  line->name = "fallen";
  line->color = QUORL::COLOR::BLACK;
  line->outlineColor = QUORL::COLOR::BLACK;
  const REWARDLAYOUT::RECT cards{layout.title.left, screen.height * REWARDLAYOUT::kCardsBottom, layout.title.width,
                                 screen.height * (REWARDLAYOUT::kCardsTop - REWARDLAYOUT::kCardsBottom)};
  BANNERSCREEN::PlaceText(line, cards);
  TEXTPLATE::Fit(TEXTPLATE::Add(parts.overlay), line, kLineDepthBehind);

  victoryScene.visible = true;
  // Its first draw uploads the screen's pictures and sets its still picture
  // up: not for nobody either.
  if (QUORL::STOPREQUEST::Requested()) return true;
  BANNERSCREEN::Draw(victoryScene);
  return true;
}

bool GLOAMWICK::EndOfGame() {
  BANNERSCREEN::Draw(victoryScene);
  if (!victoryButton || victoryButton->GetState() != 2) return true;
  QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "GLOAMWICK::EndOfGame", "%s", "fin: the won game ends");
  victoryButton = nullptr;
  // As at game over: the next frame ends the program with exit reason 2.
  topState = TOP_GAMEOVER;
  return true;
}
