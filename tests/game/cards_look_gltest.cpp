// Every card of the game as the player reads it, at the sizes the game
// draws cards (the hand, in play, the deck browser, the reward screen), checked by
// the pixels of the frames: the cost is a number that stands out from the
// field it is drawn on, on a card in colour and on a greyed one.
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
constexpr size_t kCostPart = 5;
constexpr size_t kDiamondPart = 4;
// The contrast a number needs against its field to be read at a glance
// (the ratio of the lighter to the darker relative luminance, each + 0.05).
constexpr double kReadableContrast = 4.5;

double Luminance(const std::array<uint8_t, 3>& pixel) {
  auto linear = [](uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(pixel[0]) + 0.7152 * linear(pixel[1]) + 0.0722 * linear(pixel[2]);
}

// What a card's cost looks like on screen: the pixels its number changes
// (the number's colour: the lightest tenth of them, for the outline and the
// smoothed edges are part of the number) against the pixels of the diamond
// round it that it leaves (its field: their median).
struct COSTSEEN {
  std::string id;
  bool grey = false;
  int height = 0;  // of the number, in pixels
  int numberPixels = 0;
  double number = 0, field = 0;
  double Contrast() const { return (std::max(number, field) + 0.05) / (std::min(number, field) + 0.05); }
};

// The cards' costs in the scene as its first camera shows them: the scene
// drawn alone with and without the numbers.
std::vector<COSTSEEN> SeeCosts(QUORL::SCENE& scene, const std::vector<CARD*>& cards) {
  QUORL::CAMERA* camera = scene.GetCameras().front();
  auto draw = [&](bool numbers) {
    for (CARD* card : cards) card->visual->GetEntities()[kCostPart]->visible = numbers;
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    GRPGL::Clear(GRPGL::ClearAllBits);
    gameharness::DrawScene(scene);
    return PixelsOf({0, 0, kWidth, kHeight});
  };
  const std::vector<std::array<uint8_t, 3>> without = draw(false);
  const std::vector<std::array<uint8_t, 3>> with = draw(true);
  std::vector<COSTSEEN> seen;
  for (CARD* card : cards) {
    const std::vector<QUORL::ENTITY*>& parts = card->visual->GetEntities();
    if (parts.size() != 6) return {};
    // The diamond's box on screen holds the number and its field.
    const RECT2 box = OnScreen(camera, parts[kDiamondPart]);
    const RECT2 number = OnScreen(camera, parts[kCostPart]);
    COSTSEEN cost{card->id, card->unaffordable != 0, static_cast<int>(number.top - number.bottom)};
    std::vector<double> changed, kept;
    const float cx = (box.left + box.right) / 2, cy = (box.bottom + box.top) / 2;
    const float hw = (box.right - box.left) / 2, hh = (box.top - box.bottom) / 2;
    for (int y = std::max(0, int(box.bottom)); y <= std::min(kHeight - 1, int(box.top)); y++)
      for (int x = std::max(0, int(box.left)); x <= std::min(kWidth - 1, int(box.right)); x++) {
        const size_t i = static_cast<size_t>(y * kWidth + x);
        if (with[i] != without[i]) {
          changed.push_back(Luminance(with[i]));
        } else if (std::abs(x + 0.5f - cx) / hw + std::abs(y + 0.5f - cy) / hh < 0.85f) {
          kept.push_back(Luminance(with[i]));  // inside the diamond, clear of its edge
        }
      }
    cost.numberPixels = static_cast<int>(changed.size());
    if (!changed.empty() && !kept.empty()) {
      std::sort(changed.begin(), changed.end());
      std::sort(kept.begin(), kept.end());
      cost.number = changed[changed.size() * 9 / 10];
      cost.field = kept[kept.size() / 2];
    }
    seen.push_back(cost);
  }
  return seen;
}

void ExpectReadable(const std::vector<COSTSEEN>& costs, const std::string& where, size_t count) {
  SCOPED_TRACE(where);
  ASSERT_EQ(costs.size(), count);
  for (const COSTSEEN& cost : costs) {
    EXPECT_GE(cost.height, 6) << cost.id << ": the number is too small to read";
    EXPECT_GT(cost.numberPixels, 10) << cost.id << ": no number drawn";
    EXPECT_GE(cost.Contrast(), kReadableContrast)
        << cost.id << (cost.grey ? " (grey)" : "") << ": number " << cost.number << " on field " << cost.field;
  }
}

// Every card of the library, one instance each.
std::vector<CARD*> DealEveryCard(ScriptedGame& game) {
  std::vector<std::string> ids;
  for (const auto& [id, card] : cardLibrary) ids.push_back(id);
  std::vector<CARD*> cards;
  for (const std::string& id : ids) cards.push_back(game.CreateCardInstance(game.deck.allCards, id));
  return cards;
}

TEST_F(ScreenRun, EveryCostStandsOutInTheHandInPlayTheDeckBrowserAndTheRewardScreen) {
  std::vector<COSTSEEN> hand, inPlay, browser, reward;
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
    browser = SeeCosts(game.deckScene, game.deck.allCards);
    game.ShowDeck(1);
  }));
  Append(steps, Wait(3));
  // The first hand of a fight.
  steps.push_back(Do([](ScriptedGame& game) { game.ChooseBook(1); }));
  Append(steps, Wait(4));
  steps.push_back(Do([&](ScriptedGame& game) {
    hand = SeeCosts(game.cardScene, game.deck.hand);
    // The first card as the hand shows a card in play: twice the size, apart.
    game.deck.hand.front()->inPlay = 1;
  }));
  Append(steps, Wait(2));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("card-in-play");
    inPlay = SeeCosts(game.cardScene, {game.deck.hand.front()});
    game.deck.hand.front()->inPlay = 0;
  }));
  // The reward screen's four cards.
  Append(steps, WinToTheReward());
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("reward-cards");
    const std::vector<CARD*>& all = game.deck.allCards;
    reward = SeeCosts(game.rewardScene, std::vector<CARD*>(all.end() - 4, all.end()));
  }));
  Play(steps, 900);

  ASSERT_GE(every, 17u);
  ExpectReadable(browser, "the deck browser", every + 12);
  ExpectReadable(hand, "the hand", 5);
  ExpectReadable(inPlay, "a card in play", 1);
  ExpectReadable(reward, "the reward screen", 4);
}

}  // namespace
