// The deck browser's scene as it is built, without drawing: its camera made
// once, a panel replaced at every opening, and the cards laid out five to a
// row from the top left for the screen of the moment. The cards here carry
// hand-made visuals of two entities (body and picture).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "APPLICATION.h"
#include "CAMERA.h"
#include "GLOAMWICK.h"
#include "NODE.h"
#include "OBJECT.h"
#include "OVERLAY.h"
#include "TEXT.h"

namespace {

// The fixture owns the cards and their visuals, while the scene only borrows the visuals. The
// screen size is a global, so it is saved here and put back for the tests that follow.
class DeckScene : public ::testing::Test {
 protected:
  void SetUp() override {
    savedWidth = QUORL::ScreenWidth;
    savedHeight = QUORL::ScreenHeight;
    // The expected positions and sizes below all follow from this 1000 by 720 screen.
    QUORL::ScreenWidth = 1000;
    QUORL::ScreenHeight = 720;
    game = std::make_unique<GLOAMWICK>();
    GLOAMWICK::SetGame(game.get());
    // Eleven warrior cards whose ids sort in the order they are made.
    for (int i = 0; i < 11; ++i) {
      auto* card = new CARD;
      card->id = "warrior_" + std::string(1, static_cast<char>('a' + i));
      card->cardClass = CLASS_WARRIOR;
      card->visual = new QUORL::OBJECT;
      card->visual->AddEntity(QUORL::ENTITY::Create());
      card->visual->AddEntity(QUORL::ENTITY::Create());
      // TearDown uses this mark to tell the hand-made visuals from the panel that the scene builds
      // for itself.
      card->visual->keep = true;
      // Hidden at first, so that a visible card after BuildDeckScene shows that the build turned
      // it on.
      card->visual->visible = false;
      game->deck.allCards.push_back(card);
    }
    game->deck.drawPile = game->deck.allCards;
  }
  void TearDown() override {
    // The kept visuals leave the scene's list before they are deleted below, so the scene holds no
    // pointer to a deleted object when the game is destroyed. The panel isn't marked and stays in
    // the list.
    game->deckScene.GetObjects().erase(
        std::remove_if(game->deckScene.GetObjects().begin(), game->deckScene.GetObjects().end(),
                       [](QUORL::OBJECT* object) { return object->keep; }),
        game->deckScene.GetObjects().end());
    // This has to run before game.reset(), because the list being walked belongs to the game.
    for (CARD* card : game->deck.allCards) {
      delete card->visual;
      delete card;
    }
    game.reset();
    GLOAMWICK::SetGame(nullptr);
    QUORL::ScreenWidth = savedWidth;
    QUORL::ScreenHeight = savedHeight;
  }

  // Finds panels by their type: the cards' visuals are plain OBJECTs, so the cast gives null for
  // them. The scene's order is kept.
  std::vector<QUORL::OVERLAY*> Panels() {
    std::vector<QUORL::OVERLAY*> panels;
    for (QUORL::OBJECT* object : game->deckScene.GetObjects())
      if (auto* overlay = dynamic_cast<QUORL::OVERLAY*>(object)) panels.push_back(overlay);
    return panels;
  }

  std::unique_ptr<GLOAMWICK> game;
  int savedWidth = 0, savedHeight = 0;
};

TEST_F(DeckScene, CardsFiveToARowFromTheTopLeft) {
  ASSERT_TRUE(game->BuildDeckScene(1));
  EXPECT_EQ(game->deckScene.name, "DECK SCENE");
  ASSERT_EQ(game->deckScene.GetCameras().size(), 1u);
  QUORL::CAMERA* camera = game->deckScene.GetCameras().front();
  EXPECT_EQ(camera->GetName(), "DECK CAM");
  EXPECT_EQ(camera->GetProjection(), 0);
  EXPECT_EQ(camera->GetViewport().width, 1000);
  EXPECT_EQ(camera->GetViewport().height, 720);
  EXPECT_TRUE(game->deckScene.GetLights().empty());

  // 150 by 180 cells from x 100; the first row's cards (1.1 of their scale
  // tall) 0.045 H below the top: centres at 720 - 32.4 - 82.5 = 605.1, then
  // 180 lower a row.
  const std::vector<CARD*>& cards = game->deck.allCards;
  // A cell is 150 wide, 0.15 of the screen's width, and 180 high, 1.2 times that. The first centre
  // is at 100 + 75 = 175 and the fifth at 175 + 4 x 150 = 775. The sixth card starts a new row, at
  // x 175 and y 605.1 - 180 = 425.1.
  const float expected[][2] = {{175, 605.1f}, {325, 605.1f}, {475, 605.1f}, {625, 605.1f}, {775, 605.1f}, {175, 425.1f},
                               {325, 425.1f}, {475, 425.1f}, {625, 425.1f}, {775, 425.1f}, {175, 245.1f}};
  for (size_t i = 0; i < cards.size(); ++i) {
    SCOPED_TRACE(cards[i]->id);
    QUORL::NODE* root = cards[i]->visual->GetRootNode();
    EXPECT_NEAR(root->GetPosition().x, expected[i][0], 1e-3f);
    EXPECT_NEAR(root->GetPosition().y, expected[i][1], 1e-3f);
    EXPECT_FLOAT_EQ(root->GetPosition().z, 1) << "in front of the panel";
    EXPECT_FLOAT_EQ(root->GetScale().x, 150);
    EXPECT_FLOAT_EQ(root->GetScale().y, 150);
    EXPECT_FLOAT_EQ(root->GetRotation().x, -90);
    EXPECT_TRUE(cards[i]->visual->visible);
  }

  // The grey panel first, then the cards in their order.
  const std::vector<QUORL::OBJECT*>& objects = game->deckScene.GetObjects();
  // Eleven cards and one panel.
  ASSERT_EQ(objects.size(), 12u);
  const std::vector<QUORL::OVERLAY*> panels = Panels();
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(objects.front(), panels.front());
  // The offset of one skips the panel at the front.
  for (size_t i = 0; i < cards.size(); ++i) EXPECT_EQ(objects[i + 1], cards[i]->visual);
  ASSERT_EQ(panels.front()->GetEntities().size(), 1u);
  QUORL::ENTITY* quad = panels.front()->GetEntities().front();
  // The panel's corner is at 100, 72. Its width of 750 is five cells of 150, and its height of 648
  // brings its upper edge to 720, the top of the screen.
  EXPECT_FLOAT_EQ(quad->GetNode()->GetPosition().x, 100);
  EXPECT_FLOAT_EQ(quad->GetNode()->GetPosition().y, 72);
  EXPECT_FLOAT_EQ(quad->GetNode()->GetScale().x, 750);
  EXPECT_FLOAT_EQ(quad->GetNode()->GetScale().y, 648);
  EXPECT_FLOAT_EQ(quad->color.r, 0.5f);
  EXPECT_FLOAT_EQ(quad->color.a, 0.8f);
  EXPECT_EQ(panels.front()->GetScene(), &game->deckScene);
}

TEST_F(DeckScene, ASecondOpeningKeepsTheCameraAndReplacesThePanel) {
  ASSERT_TRUE(game->BuildDeckScene(1));
  QUORL::CAMERA* camera = game->deckScene.GetCameras().front();
  // Only the pile shrinks. allCards still lists all eleven cards, so TearDown can free those no
  // longer shown.
  game->deck.drawPile.resize(3);
  ASSERT_TRUE(game->BuildDeckScene(0));  // the draw pile only
  ASSERT_EQ(game->deckScene.GetCameras().size(), 1u);
  EXPECT_EQ(game->deckScene.GetCameras().front(), camera);
  // Three cards and one panel: the second build also took out the eleven cards and the panel of
  // the first.
  EXPECT_EQ(game->deckScene.GetObjects().size(), 4u);
  EXPECT_EQ(Panels().size(), 1u);
  EXPECT_EQ(game->deckScene.name, "DECK SCENE");
}

// An empty grid says why on the panel, black on its light plate; a grid
// with cards shows the panel alone.
TEST_F(DeckScene, AnEmptyBrowserSaysSoOnItsPanel) {
  struct CASE {
    int32_t mode;
    bool emptyPiles;
    const char* notice;  // null: none
  };
  // The mode chooses the wording: 0 speaks of the draw pile, 1 of the cards owned. The last row
  // fills the piles again and checks that the notice of the row before has gone.
  const CASE cases[] = {
      {0, true, "No quedan cartas en el mazo"},
      {1, true, "No tienes cartas"},
      {0, false, nullptr},
  };
  // The cases empty allCards, which holds the only other pointers to the cards, so this copy keeps
  // them until they are put back at the end for TearDown to delete.
  const std::vector<CARD*> owned = game->deck.allCards;
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.mode);
    // Both piles are emptied or filled together, so either mode finds the same state.
    game->deck.drawPile = c.emptyPiles ? std::vector<CARD*>() : owned;
    game->deck.allCards = c.emptyPiles ? std::vector<CARD*>() : owned;
    ASSERT_TRUE(game->BuildDeckScene(c.mode));
    ASSERT_EQ(Panels().size(), 1u);
    const std::vector<QUORL::ENTITY*>& items = Panels().front()->GetEntities();
    if (!c.notice) {
      EXPECT_EQ(items.size(), 1u);
      continue;
    }
    ASSERT_EQ(items.size(), 3u) << "the panel, the notice and its plate";
    // The cast gives null if the second item isn't a text, and the assertion then stops the test
    // before the pointer is used.
    auto* text = dynamic_cast<QUORL::TEXT*>(items[1]->GetMesh());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), c.notice);
    EXPECT_EQ(items[1]->color.r, 0.0f) << "black";
    EXPECT_EQ(items[2]->name, "plate");
    // A greater z is nearer the viewer, so the order from back to front is panel, plate, notice.
    EXPECT_GT(items[1]->GetNode()->GetPosition().z, items[2]->GetNode()->GetPosition().z) << "the plate behind it";
    EXPECT_GT(items[2]->GetNode()->GetPosition().z, items[0]->GetNode()->GetPosition().z) << "the panel behind both";
  }
  game->deck.allCards = owned;
}

TEST_F(DeckScene, ThePanelFollowsTheShelvesCameraWhileExploring) {
  // Both scenes are initialised because each phase takes the panel's camera from a different one:
  // the shelves' scene while exploring, the game's own scene in combat.
  game->shelvesScene.Init();
  game->GetScene().Init();
  game->phase = GLOAMWICK::PHASE::EXPLORATION;
  ASSERT_TRUE(game->BuildDeckScene(1));
  ASSERT_EQ(Panels().size(), 1u);
  EXPECT_EQ(Panels().front()->GetCamera(), game->shelvesScene.GetSceneCamera());
  // The scene is built again after the change of phase, and it is the new panel that is checked
  // for the other camera.
  game->phase = GLOAMWICK::PHASE::COMBAT;
  ASSERT_TRUE(game->BuildDeckScene(0));
  ASSERT_EQ(Panels().size(), 1u);
  EXPECT_EQ(Panels().front()->GetCamera(), game->GetScene().GetSceneCamera());
}

}  // namespace
