// The reward screen at the window shapes a player may have, from 4:3 to
// 21:9, checked by where its parts are laid out and by the pixels of the
// frames the game draws: "Victoria!" (inside the background's frame), the
// four cards and "continuar" stand whole in the window and apart from each
// other, no card pixel lies on the button, and every card reads as it does
// in the hand (no smaller, its title on its strip and clear of the cost,
// its cost legible), the longest title of the game among them.
#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CAMERA.h"
#include "GLOAMWICK.h"
#include "GRPSCREEN.h"
#include "OBJECT.h"
#include "OVERLAY.h"
#include "RANDOM.h"
#include "SCENE.h"
#include "LookChecks.h"
#include "ScreenRun.h"

namespace {

using namespace screenrun;
using namespace lookchecks;

// The shapes of kShapes, 4:3 at 1024 x 768.
const SHAPE kRewardShapes[] = {{"4to3", 1024, 768}, {"16to10", 1152, 720}, {"16to9", 1280, 720}, {"21to9", 1260, 540}};

// The inner edge of the gold frame the background picture draws, 24 of its
// 512 pixels in from each side; the picture fills the window.
constexpr float kFrameInner = 24.0f / 512.0f;

// The card with the game's longest title, which must come up among the four.
constexpr const char* kLongTitle = "cleric_hammer";

// A card's parts: body, picture, title, description, the cost's diamond and
// its number.
constexpr size_t kBodyPart = 0, kTitlePart = 2, kDiamondPart = 4, kCostPart = 5;

// A seed under which the reward screen's four draws from the library take
// the card: the draws are made as the screen makes them.
uint32_t SeedDealing(const std::string& id) {
  const auto found = cardLibrary.find(id);
  if (found == cardLibrary.end()) return 0;
  const int wanted = static_cast<int>(std::distance(cardLibrary.begin(), found));
  const int last = static_cast<int>(cardLibrary.size()) - 1;
  for (uint32_t seed = 1; seed < 1000; seed++) {
    RandomSetSeed(seed);
    bool dealt = false;
    for (int i = 0; i < 4; i++) dealt = RandomInt(0, last) == wanted || dealt;
    if (dealt) return seed;
  }
  return 0;
}

RECT2 RectOfItem(const QUORL::ENTITY* item) {
  const GRPVECTOR at = item->GetNode()->GetPosition();
  const GRPVECTOR size = item->GetNode()->GetScale();
  return {at.x, at.y, at.x + size.x, at.y + size.y};
}

QUORL::ENTITY* Title(ScriptedGame& game) {
  for (QUORL::OBJECT* object : game.rewardScene.GetObjects())
    if (auto* overlay = dynamic_cast<QUORL::OVERLAY*>(object))
      if (QUORL::OVERLAY::ITEM* title = overlay->Find("victory")) return title;
  return nullptr;
}

// The reward cards: the four last made.
std::vector<CARD*> RewardCards(ScriptedGame& game) {
  const std::vector<CARD*>& all = game.deck.allCards;
  return all.size() < 4 ? std::vector<CARD*>() : std::vector<CARD*>(all.end() - 4, all.end());
}

void ShowParts(ScriptedGame& game, size_t part, bool shown) {
  for (CARD* card : RewardCards(game)) card->visual->GetEntities().at(part)->visible = shown;
}

class RewardShapes : public ShapedScreenRun {};

TEST_P(RewardShapes, TitleCardsAndButtonStandWholeAndApartAndEveryCardReads) {
  const int W = GetParam().width, H = GetParam().height;
  const std::string shape = GetParam().name;
  const REGION all{0, 0, W, H};
  // The frames: all shown, then without the cards' costs, without their
  // titles, without the cards, without "Victoria!", without the button.
  PIXELS shown, noCosts, noCardTitles, noCards, noTitle, noButton;
  RECT2 title, button;
  std::vector<CARDSEEN> cards;
  std::vector<std::string> ids;

  std::vector<STEP> steps = Wait(3);
  steps.push_back(Do([](ScriptedGame& game) {
    game.explore.shelves[0][0].books = {"kobold_book"};
    game.ChooseBook(1);
  }));
  Append(steps, Wait(3));
  // The hand's cards as the fight shows them.
  float handCardHeight = 0;
  steps.push_back(Do([&](ScriptedGame& game) {
    for (const CARDSEEN& card : SeeHand(game))
      handCardHeight = std::max(handCardHeight, card.body.top - card.body.bottom);
  }));
  steps.push_back([](ScriptedGame& game) {
    StrikeDownEnemies(game);
    return game.enemies.empty();
  });
  // The turn that finds nobody to fight wins; the screen is built in the
  // next frame, with the seed that deals the long title.
  steps.push_back([](ScriptedGame& game) {
    if (game.executions.empty() && game.phase == GLOAMWICK::PHASE::COMBAT) {
      game.EndTurn();
      if (game.phase == GLOAMWICK::PHASE::REWARD_SETUP) RandomSetSeed(SeedDealing(kLongTitle));
    }
    return game.phase == GLOAMWICK::PHASE::REWARD_SCREEN;
  });
  // The pointer off the button.
  steps.push_back(Do([&](ScriptedGame& game) { winapi::test::InjectMouseMotion(game.Window(), 2, 2); }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("reward-" + shape);
    shown = PixelsOf(all);
    QUORL::CAMERA* camera = game.rewardScene.GetCameras().front();
    QUORL::ENTITY* victory = Title(game);
    ASSERT_NE(victory, nullptr);
    title = OnScreen(camera, victory);
    button = RectOfItem(game.rewardButton);
    for (CARD* card : RewardCards(game)) {
      const std::vector<QUORL::ENTITY*>& parts = card->visual->GetEntities();
      ASSERT_EQ(parts.size(), 6u);
      ids.push_back(card->id);
      cards.push_back({card->id, OnScreen(camera, parts[kBodyPart]), OnScreen(camera, parts[kTitlePart]),
                       OnScreen(camera, parts[3]), OnScreen(camera, parts[kCostPart]),
                       OnScreen(camera, parts[kDiamondPart])});
    }
    ShowParts(game, kCostPart, false);
  }));
  steps.push_back(Do([&](ScriptedGame& game) {
    noCosts = PixelsOf(all);
    ShowParts(game, kCostPart, true);
    ShowParts(game, kTitlePart, false);
  }));
  steps.push_back(Do([&](ScriptedGame& game) {
    noCardTitles = PixelsOf(all);
    ShowParts(game, kTitlePart, true);
    for (CARD* card : RewardCards(game)) card->visual->visible = false;
  }));
  steps.push_back(Do([&](ScriptedGame& game) {
    noCards = PixelsOf(all);
    for (CARD* card : RewardCards(game)) card->visual->visible = true;
    Title(game)->visible = false;
  }));
  steps.push_back(Do([&](ScriptedGame& game) {
    noTitle = PixelsOf(all);
    Title(game)->visible = true;
    game.rewardButton->visible = false;
  }));
  steps.push_back(Do([&](ScriptedGame& game) {
    noButton = PixelsOf(all);
    game.rewardButton->visible = true;
  }));
  Play(steps, 900);

  ASSERT_EQ(cards.size(), 4u);
  ASSERT_NE(std::find(ids.begin(), ids.end(), kLongTitle), ids.end()) << "the long title was not dealt";
  const RECT2 window{0, 0, float(W), float(H)};

  // By the layout: each part whole in the window, none over another.
  SCOPED_TRACE("title " + title.Show() + ", button " + button.Show());
  EXPECT_TRUE(title.Inside(window, 0.0f)) << "the title runs out of the window";
  EXPECT_TRUE(button.Inside(window, 0.0f)) << "the button runs out of the window";
  EXPECT_FALSE(title.Overlaps(button));
  for (size_t a = 0; a < cards.size(); a++) {
    SCOPED_TRACE(cards[a].id + " at " + cards[a].body.Show());
    EXPECT_TRUE(cards[a].body.Inside(window, 0.0f)) << "cut by the window's edge";
    EXPECT_FALSE(cards[a].body.Overlaps(title)) << "over the title";
    EXPECT_FALSE(cards[a].body.Overlaps(button)) << "over the button";
    for (size_t b = a + 1; b < cards.size(); b++) EXPECT_FALSE(cards[a].body.Overlaps(cards[b].body)) << cards[b].id;
  }
  ExpectTextsOnTheirCards(cards);

  // By the pixels: the cards draw nothing on the button, the title draws
  // whole inside the window and on no card, the button is drawn.
  const std::vector<bool> cardPixels = Changed(shown, noCards);
  const std::vector<bool> titlePixels = Changed(shown, noTitle);
  const std::vector<bool> buttonPixels = Changed(shown, noButton);
  EXPECT_GT(std::count(cardPixels.begin(), cardPixels.end(), true), 4 * 2000) << "the cards are not drawn";
  EXPECT_EQ(MaskedIn(cardPixels, W, button), 0) << "card pixels on the button";
  EXPECT_GT(MaskedIn(buttonPixels, W, button), int(button.right - button.left) * int(button.top - button.bottom) / 2)
      << "the button is not drawn";
  const int titleCount = static_cast<int>(std::count(titlePixels.begin(), titlePixels.end(), true));
  EXPECT_GT(titleCount, 2000) << "\"Victoria!\" is not drawn";
  const RECT2 titleDrawn = Extent(titlePixels, W);
  const RECT2 frame{kFrameInner * W, kFrameInner * H, (1 - kFrameInner) * W, (1 - kFrameInner) * H};
  EXPECT_TRUE(titleDrawn.Inside(frame, 0.0f)) << "\"Victoria!\" drawn out of the frame, at " << titleDrawn.Show();
  for (const CARDSEEN& card : cards) EXPECT_EQ(MaskedIn(titlePixels, W, card.body), 0) << "the title on " << card.id;
  EXPECT_EQ(MaskedIn(titlePixels, W, button), 0) << "the title on the button";

  // Each card reads as in the hand: drawn no smaller than a hand's card (a
  // card's texts are fitted to it in its own units), its cost legible, its
  // title standing out of its strip and clear of the cost's diamond.
  ASSERT_GT(handCardHeight, 0.0f);
  const std::vector<bool> cardTitlePixels = Changed(shown, noCardTitles);
  for (const CARDSEEN& card : cards) {
    SCOPED_TRACE(card.id);
    EXPECT_GE(card.body.top - card.body.bottom, handCardHeight) << "smaller than in the hand";
    ExpectLegible(GlyphByDifference(card.id + ": cost", shown, noCosts, card.costDiamond, {W, H}));
    const GLYPHSEEN title = GlyphByDifference(card.id + ": title", shown, noCardTitles, card.title, {W, H});
    EXPECT_GT(title.pixels, 10) << "the title is not drawn";
    EXPECT_GE(title.Contrast(), kLegibleContrast) << "the title's glyphs " << title.glyph << " on " << title.ground;
    EXPECT_EQ(MaskedIn(cardTitlePixels, W, card.costDiamond), 0) << "the title runs under the cost";
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, RewardShapes, ::testing::ValuesIn(kRewardShapes),
                         ShapeName);

}  // namespace
