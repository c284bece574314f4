// Card instances and the hand without a window: instances copy the library
// card with a visual of their own, unknown ids make nothing, hand cards are
// placed by their count in the hand, greyed cards swap their shaders, and a
// deleted instance leaves no scene pointing at its visual. The library card's
// visual here is a hand-made object of two entities (body and picture).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GLOAMWICK.h"
#include "OBJECT.h"
#include "SHADER.h"

namespace {

class Cards : public ::testing::Test {
 protected:
  void SetUp() override {
    game = std::make_unique<GLOAMWICK>();
    GLOAMWICK::SetGame(game.get());
    prototype = new QUORL::OBJECT;
    prototype->AddEntity(QUORL::ENTITY::Create());
    prototype->AddEntity(QUORL::ENTITY::Create());
    prototype->pickMask = 2;
    prototype->keep = true;
    CARD& sword = cardLibrary["warrior_sword"];
    sword.id = "warrior_sword";
    sword.title = "Espada";
    sword.cost = 1;
    sword.cardClass = CLASS_WARRIOR;
    sword.effects.resize(1);
    sword.unaffordable = 1;
    sword.visual = prototype;
  }
  void TearDown() override {
    for (CARD* card : game->deck.allCards) game->DeleteCardInstance(card);
    game.reset();
    delete prototype;
    cardLibrary.clear();
    GLOAMWICK::SetGame(nullptr);
  }

  std::unique_ptr<GLOAMWICK> game;
  QUORL::OBJECT* prototype = nullptr;
};

TEST_F(Cards, AnInstanceCopiesTheLibraryCardWithAVisualOfItsOwn) {
  std::vector<CARD*>& all = game->deck.allCards;
  CARD* card = game->CreateCardInstance(all, "warrior_sword");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(all, (std::vector<CARD*>{card}));
  EXPECT_EQ(card->title, "Espada");
  EXPECT_EQ(card->cost, 1);
  EXPECT_EQ(card->effects.size(), 1u);
  EXPECT_EQ(card->unaffordable, 0) << "an instance starts in colour";
  ASSERT_NE(card->visual, nullptr);
  EXPECT_NE(card->visual, prototype);
  EXPECT_EQ(card->visual->GetEntities().size(), 2u);
  EXPECT_TRUE(card->visual->keep) << "the card owns its visual, not a scene";
  EXPECT_EQ(card->visual->pickMask, 2);

  CARD* second = game->CreateCardInstance(all, "warrior_sword");
  EXPECT_NE(second->visual, card->visual);
  EXPECT_EQ(all.size(), 2u);
}

TEST_F(Cards, AnUnknownIdMakesNothing) {
  std::vector<CARD*>& all = game->deck.allCards;
  game->CreateCardInstance(all, "warrior_sword");
  const std::vector<CARD*> before = all;
  EXPECT_EQ(game->CreateCardInstance(all, "warrior_swrod"), nullptr);
  EXPECT_EQ(game->CreateCardInstance(all, ""), nullptr);
  EXPECT_EQ(all, before);
}

TEST_F(Cards, HandCardsArePlacedByTheirCountInTheHand) {
  std::vector<CARD*>& all = game->deck.allCards;
  for (int draw = 1; draw <= 3; ++draw) {
    CARD* card = game->CreateCardInstance(all, "warrior_sword");
    ASSERT_NE(card, nullptr);
    card->visual->GetRootNode()->SetPosition(9, 9, 9);
    game->deck.hand.push_back(card);
    game->LayoutHandCard(card);
    QUORL::NODE* root = card->visual->GetRootNode();
    EXPECT_FLOAT_EQ(root->GetPosition().x, draw * 0.8f) << "draw " << draw;
    EXPECT_FLOAT_EQ(root->GetPosition().y, draw * 0.01f) << "draw " << draw;
    EXPECT_FLOAT_EQ(root->GetPosition().z, 0.0f) << "draw " << draw;
    EXPECT_FLOAT_EQ(root->GetRotation().x, -180.0f);
    EXPECT_FLOAT_EQ(root->GetScale().y, 1.0f);
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(card->visual->pickMask, 15);
    EXPECT_EQ(card->visual->name, "warrior_sword");
  }
  EXPECT_EQ(game->cardScene.GetObjects().size(), 3u);

  // A deleted instance leaves the scene's list with its visual.
  CARD* last = game->deck.hand.back();
  game->deck.hand.pop_back();
  all.pop_back();
  game->DeleteCardInstance(last);
  EXPECT_EQ(game->cardScene.GetObjects().size(), 2u);
}

TEST_F(Cards, GreyedCardsDrawInBlackAndWhite) {
  CARD* card = game->CreateCardInstance(game->deck.allCards, "warrior_sword");
  ASSERT_NE(card, nullptr);
  const std::vector<QUORL::ENTITY*>& entities = card->visual->GetEntities();
  card->unaffordable = 1;
  game->SetCardPlayable(card);
  EXPECT_EQ(entities[0]->GetShader(), QUORL::SHADER::Get("multimaterial_bn"));
  EXPECT_EQ(entities[1]->GetShader(), QUORL::SHADER::Get("blackandwhite"));
  card->unaffordable = 0;
  game->SetCardPlayable(card);
  EXPECT_EQ(entities[0]->GetShader(), QUORL::SHADER::Get("multimaterial"));
  EXPECT_EQ(entities[1]->GetShader(), QUORL::SHADER::Get("texture"));

  // A visual without entities, or no visual at all, is left alone.
  CARD bare;
  game->SetCardPlayable(&bare);
  game->SetCardPlayable(nullptr);
}

}  // namespace
