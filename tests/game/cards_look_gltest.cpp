// Every card of the game as the player reads it, at the sizes the game
// draws cards (the hand, in play, the deck browser, the reward screen), checked by
// the pixels of the frames: the cost's number and the class's name stand
// 10 pixels tall and out from what they are drawn on, on a card in colour
// and on a greyed one, and so does the reward screen's "continuar".
#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "CAMERA.h"
#include "GLOAMWICK.h"
#include "GRPGL.h"
#include "OBJECT.h"
#include "SCENE.h"
#include "LookChecks.h"
#include "ScreenRun.h"

namespace {

using namespace screenrun;
using namespace lookchecks;

// A card's parts: the cost's number is the last, on its diamond before it.
constexpr size_t kBodyPart = 0;
constexpr size_t kCostPart = 5;
constexpr size_t kDiamondPart = 4;

// What a player reads on each card: its cost's number (the scene drawn with
// and without the numbers) and its class's name on the band across its top.
struct CARDREAD {
  GLYPHSEEN cost, className;
};

std::vector<CARDREAD> ReadCards(QUORL::SCENE& scene, const std::vector<CARD*>& cards) {
  QUORL::CAMERA* camera = scene.GetCameras().front();
  auto draw = [&](bool numbers) {
    for (CARD* card : cards) card->visual->GetEntities()[kCostPart]->visible = numbers;
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    GRPGL::Clear(GRPGL::ClearAllBits);
    gameharness::DrawScene(scene);
    return PixelsOf({0, 0, kWidth, kHeight});
  };
  const PIXELS without = draw(false);
  const PIXELS with = draw(true);
  std::vector<CARDREAD> read;
  for (CARD* card : cards) {
    const std::vector<QUORL::ENTITY*>& parts = card->visual->GetEntities();
    if (parts.size() != 6) return {};
    const std::string name = card->id + (card->unaffordable ? " (grey)" : "");
    read.push_back({GlyphByDifference(name + ": cost", with, without, OnScreen(camera, parts[kDiamondPart])),
                    GlyphOnGround(name + ": class", with, ClassBand(OnScreen(camera, parts[kBodyPart])))});
  }
  return read;
}

void ExpectLegible(const std::vector<CARDREAD>& cards, const std::string& where, size_t count) {
  SCOPED_TRACE(where);
  ASSERT_EQ(cards.size(), count);
  for (const CARDREAD& card : cards) {
    ExpectLegible(card.cost);
    ExpectLegible(card.className);
  }
}

// The reward screen's button: its label inside the button's rim.
GLYPHSEEN ReadButtonLabel(const QUORL::OVERLAY::ITEM* button) {
  const GRPVECTOR& at = button->GetNode()->GetPosition();
  const GRPVECTOR& size = button->GetNode()->GetScale();
  const RECT2 inside{at.x + 0.08f * size.x, at.y + 0.18f * size.y, at.x + 0.92f * size.x, at.y + 0.82f * size.y};
  return GlyphOnGround("the reward button's label", PixelsOf({0, 0, kWidth, kHeight}), inside);
}

// Every card of the library, one instance each.
std::vector<CARD*> DealEveryCard(ScriptedGame& game) {
  std::vector<std::string> ids;
  for (const auto& [id, card] : cardLibrary) ids.push_back(id);
  std::vector<CARD*> cards;
  for (const std::string& id : ids) cards.push_back(game.CreateCardInstance(game.deck.allCards, id));
  return cards;
}

TEST_F(ScreenRun, CostsClassNamesAndTheRewardButtonReadInTheHandInPlayTheDeckBrowserAndTheRewardScreen) {
  std::vector<CARDREAD> hand, inPlay, browser, reward;
  GLYPHSEEN rewardButton;
  size_t every = 0;
  std::vector<STEP> steps = Wait(3);
  // The deck browser with every card of the game, most of them greyed.
  steps.push_back(Do([&](ScriptedGame& game) {
    every = DealEveryCard(game).size();
    game.ShowDeck(1);
  }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("deck-every-card");
    // The rows in the window: the cards below them are scrolled to, not
    // read here.
    std::vector<CARD*> shown;
    const RECT2 window{0, 0, float(kWidth), float(kHeight)};
    for (CARD* card : game.deck.allCards)
      if (OnScreen(game.deckScene.GetCameras().front(), card->visual->GetEntities()[kBodyPart]).Inside(window))
        shown.push_back(card);
    browser = ReadCards(game.deckScene, shown);
    game.ShowDeck(1);
  }));
  Append(steps, Wait(3));
  // The first hand of a fight.
  steps.push_back(Do([](ScriptedGame& game) { game.ChooseBook(1); }));
  Append(steps, Wait(4));
  steps.push_back(Do([&](ScriptedGame& game) {
    hand = ReadCards(game.cardScene, game.deck.hand);
    // The first card as the hand shows a card in play: twice the size, apart.
    game.deck.hand.front()->inPlay = 1;
  }));
  Append(steps, Wait(2));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("card-in-play");
    inPlay = ReadCards(game.cardScene, {game.deck.hand.front()});
    game.deck.hand.front()->inPlay = 0;
  }));
  // The reward screen's four cards and its button.
  Append(steps, WinToTheReward());
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("reward-cards");
    rewardButton = ReadButtonLabel(game.rewardButton);
    const std::vector<CARD*>& all = game.deck.allCards;
    reward = ReadCards(game.rewardScene, std::vector<CARD*>(all.end() - 4, all.end()));
  }));
  Play(steps, 900);

  ASSERT_GE(every, 17u);
  ASSERT_GE(browser.size(), 10u) << "two rows of the browser at least";
  ExpectLegible(browser, "the deck browser", browser.size());
  ExpectLegible(hand, "the hand", 5);
  ExpectLegible(inPlay, "a card in play", 1);
  ExpectLegible(reward, "the reward screen", 4);
  ExpectLegible(rewardButton);
}

}  // namespace
