// The creature figures' rules without a window: where the panels stand, the
// bar's colour, the status icons' row, the floating text's rise, the hero's
// stats flowing back, deaths and the failures that are logged and skipped.
// Templates are hand-made objects of one entity; the screen is 1280 by 720.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CREATURESTATS.h"
#include "GLOAMWICK.h"
#include "LogCapture.h"
#include "MATERIAL.h"
#include "NODE.h"
#include "OBJECT.h"
#include "TEXT.h"

namespace {

constexpr float W = 1280.0f;
constexpr float H = 720.0f;

// Fixture that holds one game with three books and five named stage spots. The screen size, the
// game pointer and the book library are globals, so they are set for each test and put back after
// it. Creatures are built through Enemy and Hero, which note them in made, and that list is what
// TearDown deletes.
class Figures : public ::testing::Test {
 protected:
  // The screen size is saved before it is overwritten, because the expected places in the tests
  // are fractions of 1280 by 720. The spots are bare nodes whose names are the ones the build
  // calls look up, so a test that needs another spot has to create it.
  void SetUp() override {
    savedWidth = QUORL::ScreenWidth;
    savedHeight = QUORL::ScreenHeight;
    QUORL::ScreenWidth = static_cast<int>(W);
    QUORL::ScreenHeight = static_cast<int>(H);
    game = std::make_unique<GLOAMWICK>();
    GLOAMWICK::SetGame(game.get());
    AddBook("goblin_book", "Trasgo", CLASS_NEUTRAL, {{"maxhp", 6}});
    AddBook("warrior_book", "Guerrera", CLASS_WARRIOR, {{"maxhp", 60}, {"power", 3}});
    AddBook("mage_book", "Maga", CLASS_MAGE, {{"maxhp", 35}, {"power", 4}});
    for (const char* spot : {"enemy1", "enemy2", "enemy3", "warrior_start", "mage_start"})
      game->GetScene().CreateNode()->SetName(spot);
  }

  // The creatures go first, while the game still exists, then the game, and only then the template
  // figures that the books point to. Clearing the library afterwards keeps the next test from
  // finding entries whose figures are deleted.
  void TearDown() override {
    for (CREATURE* creature : made) delete creature;
    game.reset();
    for (auto& [book, creature] : bookLibrary) delete creature.figure;
    bookLibrary.clear();
    GLOAMWICK::SetGame(nullptr);
    QUORL::ScreenWidth = savedWidth;
    QUORL::ScreenHeight = savedHeight;
  }

  // Writes a library entry by hand in place of a loaded model. One entity is enough, because the
  // tests look at the figure's first entity only. An entry stored here is shared by name, so a
  // second call with the same book would replace its figure pointer without deleting the old one.
  void AddBook(const std::string& book, const std::string& name, int32_t classCode,
               std::map<std::string, float> stats) {
    auto* figure = new QUORL::OBJECT;
    figure->name = name;
    figure->AddEntity(QUORL::ENTITY::Create());
    CREATURE& entry = bookLibrary[book];
    entry.figure = figure;
    entry.classCode = classCode;
    entry.stats = std::move(stats);
  }

  // The build call adds the enemy to game->enemies itself, so this helper only records it for
  // deletion. A null result, as for a book without a figure, is passed on and not recorded.
  CREATURE* Enemy(const std::string& spot) {
    CREATURE* enemy = game->BuildEnemyFigure("goblin_book", spot);
    if (enemy) made.push_back(enemy);
    return enemy;
  }
  // As the encounter set-up does: the caller appends the hero.
  CREATURE* Hero(const std::string& book, const std::string& spot) {
    CREATURE* hero = game->BuildHeroFigure(book, spot);
    if (!hero) return nullptr;
    made.push_back(hero);
    // Appending after the build matters: the panel's row comes from the heroes already in the
    // list, so the first hero counts none and the second counts one.
    game->heroes.push_back(hero);
    return hero;
  }

  static GRPVECTOR PanelPlace(const CREATURE* creature) { return creature->panel->GetRootNode()->GetPosition(); }
  // The bar is the panel's first entity. The tests rely on this fixed order: bar 0, name 1 and,
  // for a hero, diamond 2 and power number 3. The cast gives null if another kind of entity stands
  // there.
  static QUORL::OVERLAY::BAR* Bar(const CREATURE* creature) {
    return dynamic_cast<QUORL::OVERLAY::BAR*>(creature->panel->GetEntities()[0]);
  }

  std::unique_ptr<GLOAMWICK> game;
  // In build order, which lets a test compare it with the game's own list.
  std::vector<CREATURE*> made;
  int savedWidth = 0;
  int savedHeight = 0;
};

// The column starts at the foot, as the heroes' does, so that the fourth
// panel stays under END TURN (0.5 H).
TEST_F(Figures, EnemyPanelsFormAColumnAtTheRightFromTheFoot) {
  CREATURE* first = Enemy("enemy1");
  Enemy("enemy2");
  CREATURE* third = Enemy("enemy3");
  ASSERT_NE(third, nullptr);

  // The game's list must hold the same creatures in the order they were built.
  EXPECT_EQ(game->enemies, (std::vector<CREATURE*>{made[0], made[1], made[2]}));
  EXPECT_FLOAT_EQ(PanelPlace(first).x, W * 0.75f);
  EXPECT_FLOAT_EQ(PanelPlace(first).y, H * 0.01f);
  // Rows are 0.12 H apart, so the third stands two steps up: 7.2 + 2 * 86.4 = 180.
  EXPECT_NEAR(PanelPlace(third).y, H * 0.01f + H * 0.24f, 1e-3);
  // Enemies count their positions from 1, whereas heroes count theirs from 0.
  EXPECT_EQ(third->position, 3);
  EXPECT_EQ(third->enemy, 1);
  EXPECT_EQ(third->name, "enemy3");
  // Enemies carry pick mask 2 and heroes 4, so a pick can tell the two sides apart.
  EXPECT_EQ(third->figure->pickMask, 2);
  EXPECT_EQ(third->figure->GetEntities()[0]->mode, 1);
  EXPECT_EQ(third->figure->GetRootNode()->GetParent(), game->GetScene().FindNode("enemy3"));
  EXPECT_NE(third->figure, bookLibrary["goblin_book"].figure) << "each enemy stands on a figure of its own";
  EXPECT_FLOAT_EQ(third->stats["life"], 6.0f) << "the creature starts whole";

  // The intention icon floats above the figure and shows the intention
  // chosen at once: with no action at all, the stunned cell.
  ASSERT_NE(third->intentionOverlay, nullptr);
  EXPECT_EQ(third->intentionOverlay->GetAnchor(), third->figure->GetRootNode());
  EXPECT_FLOAT_EQ(third->intentionOverlay->anchorOffset.y, 95.0f);
  EXPECT_FLOAT_EQ(third->intentionOverlay->GetEntities()[0]->time, 3.0f);

  // The name on the panel is the one shown to the player.
  auto* name = dynamic_cast<QUORL::OVERLAY::TEXT*>(third->panel->GetEntities()[1]);
  ASSERT_NE(name, nullptr);
  // Measured from the panel's root, not from the screen's edge: 64 units in, where the bar starts
  // too.
  EXPECT_FLOAT_EQ(name->GetNode()->GetPosition().x, W * 0.05f);

  // The game must be registered with the figure's animation player as an observer. It is looked
  // for among the others, so its place in the list does not matter.
  const auto& observers = third->figure->GetPlayer().GetObservers();
  EXPECT_NE(std::find(observers.begin(), observers.end(), game.get()), observers.end());
}

TEST_F(Figures, HeroPanelsFormAColumnAtTheLeftCountingOnlyEarlierHeroes) {
  CREATURE* warrior = Hero("warrior_book", "warrior_start");
  CREATURE* mage = Hero("mage_book", "mage_start");
  ASSERT_NE(mage, nullptr);

  EXPECT_FLOAT_EQ(PanelPlace(warrior).x, W * 0.01f);
  EXPECT_FLOAT_EQ(PanelPlace(warrior).y, H * 0.01f);
  // One earlier hero puts the mage one step up: 7.2 + 86.4 = 93.6.
  EXPECT_FLOAT_EQ(PanelPlace(mage).y, H * 0.01f + H * 0.12f);
  EXPECT_EQ(warrior->position, 0);
  EXPECT_EQ(mage->position, 1);
  EXPECT_EQ(mage->enemy, 0);
  EXPECT_EQ(mage->figure->pickMask, 4);
  EXPECT_EQ(mage->figure->GetEntities()[0]->mode, 0);
  // Heroes have no intention overlay, so code that walks a creature's overlays must expect null
  // here.
  EXPECT_EQ(mage->intentionOverlay, nullptr);
  EXPECT_TRUE(game->enemies.empty());

  // Bar, name, power diamond showing the class's cell, power number, the
  // six status icons with their numbers, then the name's plate.
  const std::vector<QUORL::ENTITY*>& items = mage->panel->GetEntities();
  // Six status icons with a number each make the 12. Adding an item to the panel changes this sum
  // and may shift the indexes used below.
  ASSERT_EQ(items.size(), 4u + 12u + 1u);
  EXPECT_EQ(items.back()->name, "plate");
  EXPECT_FLOAT_EQ(items[2]->time, static_cast<float>(CLASS_MAGE));
  // The icon's time selects its cell, so a speed of 0 keeps the diamond on the class's cell.
  EXPECT_FLOAT_EQ(items[2]->speed, 0.0f);
  auto* power = dynamic_cast<QUORL::OVERLAY::TEXT*>(items[3]);
  ASSERT_NE(power, nullptr);
  ASSERT_NE(dynamic_cast<QUORL::TEXT*>(power->GetMesh()), nullptr);
  EXPECT_EQ(dynamic_cast<QUORL::TEXT*>(power->GetMesh())->GetText(), "4") << "refresh shows the power";
}

TEST_F(Figures, BarIsRedBlueGreyWithBlockAndGreenWithPoisonWhichWins) {
  struct CASE {
    float poison, block;
    QUORL::COLOR fill;
  };
  // The third case has both stats set and decides the precedence; the others show each colour
  // alone and the plain red.
  const CASE cases[] = {
      {0, 0, {1, 0, 0, 1}},
      {0, 5, {0.4f, 0.6f, 0.6f, 1}},
      {2, 5, {0.2f, 1, 0.2f, 1}},
      {2, 0, {0.2f, 1, 0.2f, 1}},
  };
  CREATURE* enemy = Enemy("enemy1");
  ASSERT_NE(enemy, nullptr);
  for (const CASE& c : cases) {
    enemy->stats["poison"] = c.poison;
    enemy->stats["block"] = c.block;
    // Life is set below the maximum of 6 so that the bar's value and its maximum cannot be
    // mistaken for each other.
    enemy->stats["life"] = 4;
    game->RefreshFigure(enemy);
    const QUORL::OVERLAY::BAR* bar = Bar(enemy);
    const QUORL::COLOR fill = bar->colours.at(QUORL::OVERLAY::BAR::Fill);
    EXPECT_FLOAT_EQ(fill.r, c.fill.r) << "poison " << c.poison << " block " << c.block;
    EXPECT_FLOAT_EQ(fill.g, c.fill.g) << "poison " << c.poison << " block " << c.block;
    EXPECT_FLOAT_EQ(fill.b, c.fill.b) << "poison " << c.poison << " block " << c.block;
    EXPECT_FLOAT_EQ(bar->value, 4.0f);
    EXPECT_FLOAT_EQ(bar->maximum, 6.0f);
  }
}

TEST_F(Figures, StatusIconsFollowTheKeyOrderAndNumbersStayHidden) {
  CREATURE* enemy = Enemy("enemy1");
  ASSERT_NE(enemy, nullptr);
  ASSERT_EQ(enemy->statusIcons.size(), 6u);
  enemy->stats["stun"] = 1;
  enemy->stats["flight"] = 1.7f;  // truncated: shown
  enemy->stats["magic"] = 0.5f;   // truncated to 0: hidden
  game->RefreshFigure(enemy);

  // One step apart in key order, in a row above the name that starts at the
  // bar's start (0.05 W), clear of the bar and the name.
  const float s = std::trunc(W * 0.02f);
  const float row = W * 0.05f - s;
  for (const auto& [stat, items] : enemy->statusIcons) {
    EXPECT_FALSE(items.second->visible) << stat << ": no number is ever shown";
    const bool shown = stat == "flight" || stat == "stun";
    EXPECT_EQ(items.first->visible, shown) << stat;
  }
  EXPECT_FLOAT_EQ(enemy->statusIcons["flight"].first->GetNode()->GetPosition().x, row + s);
  EXPECT_FLOAT_EQ(enemy->statusIcons["stun"].first->GetNode()->GetPosition().x, row + 2 * s);
  EXPECT_FLOAT_EQ(enemy->statusIcons["stun"].first->GetNode()->GetPosition().y, W * 0.03f);
  // The icon keeps the uncut size of 25.6; only the step between icons is truncated.
  EXPECT_FLOAT_EQ(enemy->statusIcons["stun"].first->GetNode()->GetScale().x, W * 0.02f);
  EXPECT_EQ(enemy->figure->GetPlayer().GetCurrentClip(), 7) << "a flying creature";

  enemy->stats["flight"] = 0;
  // A hidden icon takes no step in the row, so once flight is gone the stun icon moves from 89 to
  // 64, and the figure goes from clip 7 back to clip 0.
  game->RefreshFigure(enemy);
  EXPECT_FALSE(enemy->statusIcons["flight"].first->visible);
  EXPECT_FLOAT_EQ(enemy->statusIcons["stun"].first->GetNode()->GetPosition().x, row + s);
  EXPECT_EQ(enemy->figure->GetPlayer().GetCurrentClip(), 0);
}

TEST_F(Figures, FloatingTextRisesFor125FramesThenHidesAndANewTextRestartsIt) {
  CREATURE* enemy = Enemy("enemy1");
  ASSERT_NE(enemy, nullptr);
  QUORL::OVERLAY* toast = enemy->floatingText;
  ASSERT_NE(toast, nullptr);
  EXPECT_FALSE(toast->visible);
  EXPECT_EQ(toast->GetAnchor(), enemy->figure->GetRootNode());

  game->ShowFloatingText(enemy, "-6");
  EXPECT_TRUE(toast->visible);
  auto* text = dynamic_cast<QUORL::TEXT*>(toast->GetEntities()[0]->GetMesh());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetText(), "-6");

  // Each update raises the text by 0.002 H, or 1.44 units, so 125 updates reach 180, which is 0.25
  // H. The text is still visible at that height, and the next update hides it.
  for (int frame = 1; frame <= 125; ++frame) {
    game->UpdateFigures();
    ASSERT_TRUE(toast->visible) << "frame " << frame;
  }
  // The height is a sum of 125 float steps, hence the wider tolerance.
  EXPECT_NEAR(toast->anchorOffset.y, H * 0.25f, 1e-2);
  game->UpdateFigures();
  EXPECT_FALSE(toast->visible);
  // Hiding also resets the offset, so the next text starts from the figure again and not from the
  // top of the last rise.
  EXPECT_FLOAT_EQ(toast->anchorOffset.y, 0.0f);

  game->ShowFloatingText(enemy, "+3");
  game->UpdateFigures();
  EXPECT_TRUE(toast->visible);
  EXPECT_FLOAT_EQ(toast->anchorOffset.y, H * 0.002f);
}

TEST_F(Figures, AHeroRefreshWritesItsStatsBackToItsClass) {
  CREATURE* warrior = Hero("warrior_book", "warrior_start");
  ASSERT_NE(warrior, nullptr);
  // Nothing has called for a refresh yet: building the hero already writes its full life to the
  // class's stats.
  EXPECT_FLOAT_EQ(game->classStats[CLASS_WARRIOR]["life"], 60.0f);
  warrior->stats["life"] = 12;
  game->RefreshFigure(warrior);
  EXPECT_FLOAT_EQ(game->classStats[CLASS_WARRIOR]["life"], 12.0f);

  CREATURE* enemy = Enemy("enemy1");
  enemy->stats["life"] = 1;
  game->RefreshFigure(enemy);
  // count is used because indexing the map would create the very entry whose absence is checked.
  EXPECT_EQ(game->classStats.count(CLASS_NEUTRAL), 0u) << "enemies write nothing back";
}

TEST_F(Figures, DyingCreaturesWithoutDeathClipsLeaveAtOnceAndTheLastHeroEndsTheGame) {
  // The hero has to be in play before the enemy dies, so that the check on topState shows an
  // enemy's death alone does not end the game.
  CREATURE* warrior = Hero("warrior_book", "warrior_start");
  CREATURE* enemy = Enemy("enemy1");
  ASSERT_NE(enemy, nullptr);
  game->ShowFloatingText(enemy, "-6");
  enemy->state = CREATURE_DYING;
  // Setting the state to dying removes nothing by itself. The update does it, and with no death
  // clip playing it takes the creature off the list, marks it dead and hides its figure and
  // overlays in one pass.
  game->UpdateFigures();
  EXPECT_TRUE(game->enemies.empty());
  EXPECT_EQ(enemy->state, CREATURE_DEAD);
  EXPECT_FALSE(enemy->figure->visible);
  for (QUORL::OVERLAY* overlay : {enemy->panel, enemy->floatingText, enemy->fxOverlay, enemy->intentionOverlay})
    EXPECT_FALSE(overlay->visible);
  EXPECT_EQ(game->topState.load(), 0) << "a hero still stands";

  // A dead creature's refresh only hides its intention.
  enemy->intentionOverlay->visible = true;
  game->RefreshFigure(enemy);
  EXPECT_FALSE(enemy->intentionOverlay->visible);

  warrior->state = CREATURE_DYING;
  game->UpdateFigures();
  EXPECT_EQ(game->topState.load(), 5);
  // A value other than 5 is put in, so that a second ending of the game would show as a change
  // back to 5.
  game->topState = 4;
  game->UpdateFigures();
  // Removal is also called directly, since it must have no effect on the game's state for a
  // creature that has already left, whichever way it is reached.
  game->RemoveDeadCreature(warrior);
  EXPECT_EQ(game->topState.load(), 4) << "a creature already removed ends nothing again";
}

TEST_F(Figures, ADyingCreatureLeavesWhenItsDeathClipEnds) {
  Hero("warrior_book", "warrior_start");
  CREATURE* enemy = Enemy("enemy1");
  ASSERT_NE(enemy, nullptr);
  QUORL::ANIMATION::PLAYER& player = enemy->figure->GetPlayer();
  QUORL::ANIMATION* modelSet = player.GetAnimation();
  // This set lives on the test's stack while the figure outlives the test body, so the player gets
  // its former set back at the end. Without that, the creature's deletion in TearDown would find a
  // player pointing at a destroyed set.
  QUORL::ANIMATION withDeath;  // the book models have no clips of their own
  withDeath.CreateClip(9);
  player.SetAnimation(&withDeath);
  enemy->state = CREATURE_DYING;
  // The clip's state is set by hand, so the test does not depend on a clock. As long as it says
  // playing, updates leave the dying creature in the list and visible.
  player.SetState(9, QUORL::ANIMATION::STATE_PLAYING);
  for (int frame = 0; frame < 3; ++frame) game->UpdateFigures();
  EXPECT_EQ(game->enemies.size(), 1u) << "still falling";
  EXPECT_EQ(enemy->state, CREATURE_DYING);
  EXPECT_TRUE(enemy->figure->visible);

  player.SetState(9, QUORL::ANIMATION::STATE_FINISHED);
  game->UpdateFigures();
  EXPECT_TRUE(game->enemies.empty());
  EXPECT_EQ(enemy->state, CREATURE_DEAD);
  EXPECT_FALSE(enemy->figure->visible);
  EXPECT_EQ(game->topState.load(), 0) << "the hero still stands";
  player.SetAnimation(modelSet);
}

TEST_F(Figures, ADeathClipTheModelLacksDoesNotKeepTheCreatureOnTheBoard) {
  Hero("warrior_book", "warrior_start");
  CREATURE* enemy = Enemy("enemy1");
  ASSERT_NE(enemy, nullptr);
  const QUORL::ANIMATION* clips = enemy->figure->GetPlayer().GetAnimation();
  // Guards the premise: a model with no clip set, or with a set that has no clip 8, are both
  // accepted. If the model gained this clip, the test would no longer show anything.
  ASSERT_TRUE(!clips || !clips->GetClip(8));
  enemy->state = CREATURE_DYING;
  enemy->figure->GetPlayer().Play(8);  // what a killing strike does
  // A creature waiting for the end of a clip it does not have would never leave, so one update has
  // to be enough here.
  game->UpdateFigures();
  EXPECT_TRUE(game->enemies.empty());
  EXPECT_EQ(enemy->state, CREATURE_DEAD);
}

TEST_F(Figures, EffectIconTakesTheFirstFxMaterialOrNoneAndPlaysOnceThenHides) {
  CREATURE* without = Enemy("enemy1");
  ASSERT_NE(without, nullptr);
  auto* icon = dynamic_cast<QUORL::OVERLAY::ICON*>(without->fxOverlay->GetEntities()[0]);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->GetMaterial(), nullptr) << "no effect was read";
  EXPECT_FALSE(icon->visible);
  // Visibility has two levels: the overlay stays visible while the icon in it is hidden, so
  // showing the effect is a matter of the icon alone.
  EXPECT_TRUE(without->fxOverlay->visible);
  EXPECT_FLOAT_EQ(icon->speed, 0.01f);
  EXPECT_EQ(icon->playMode, QUORL::OVERLAY::ICON::ONCE_THEN_HIDE);
  EXPECT_FLOAT_EQ(without->fxOverlay->anchorOffset.y, 30.0f);

  QUORL::MATERIAL* arrow = QUORL::MATERIAL::LIBRARY::Instance()->Create("figures test arrow");
  QUORL::MATERIAL* slash = QUORL::MATERIAL::LIBRARY::Instance()->Create("figures test slash");
  // The entries are listed out of order on purpose of the check: the map sorts by key, so arrow
  // comes before slash1. The material is taken when the enemy is built, so the map has to be
  // filled before the next call.
  game->fxMaterials = {{"slash1", slash}, {"arrow", arrow}};
  CREATURE* with = Enemy("enemy2");
  EXPECT_EQ(with->fxOverlay->GetEntities()[0]->GetMaterial(), arrow) << "the map's first entry";
}

TEST_F(Figures, IntentionCellsByKindWithUnknownKindsShowingTheStunnedCell) {
  CREATURE* enemy = Enemy("enemy1");
  ASSERT_NE(enemy, nullptr);
  // Kinds 2 to 4 map to cells 0 to 2. Kinds on either side of that range, 0 and 7, both fall back
  // to cell 3.
  const struct {
    int32_t kind;
    float cell;
  } cases[] = {{2, 0}, {3, 1}, {4, 2}, {0, 3}, {7, 3}};
  for (const auto& c : cases) {
    enemy->intention.kind = c.kind;
    game->ShowIntention(enemy);
    EXPECT_FLOAT_EQ(enemy->intentionOverlay->GetEntities()[0]->time, c.cell) << "kind " << c.kind;
  }
}

TEST_F(Figures, MissingSpotsAndFiguresAreLoggedAndSkipped) {
  LogCapture log;
  // SetUp makes no spot with this name. A missing spot is not fatal: the enemy is built and
  // listed, but its figure hangs under no node.
  CREATURE* lost = Enemy("enemy9");
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->figure->GetRootNode()->GetParent(), nullptr);
  EXPECT_EQ(log.TextsFrom("GLOAMWICK::BuildEnemyFigure"), (std::vector<std::string>{"No stage spot enemy9"}));

  // These calls bypass the helpers because they must return null. The list still holds one enemy,
  // the one built without a spot.
  EXPECT_EQ(game->BuildEnemyFigure("unknown_book", "enemy1"), nullptr);
  EXPECT_EQ(game->BuildHeroFigure("unknown_book", "warrior_start"), nullptr);
  EXPECT_EQ(game->enemies.size(), 1u) << "a book without a figure adds no enemy";
  EXPECT_EQ(log.From("GLOAMWICK::BuildHeroFigure").size(), 1u);
}

TEST_F(Figures, ShelfFiguresStandOnTheShelvesNodeAndJoinNoList) {
  auto* shelves = new QUORL::OBJECT;
  QUORL::NODE* spot = QUORL::NODE::Create();
  spot->SetName("Model::Shelf_A_001");
  shelves->AddNode(spot);
  game->shelvesScene.Add(shelves);

  CREATURE* book = game->PlaceShelfBook("goblin_book", "Model::Shelf_A_001");
  // PlaceShelfBook is called directly, so the test records the creature itself for TearDown to
  // delete.
  made.push_back(book);
  EXPECT_EQ(book->figure->GetRootNode()->GetParent(), spot);
  // The scale is set on the shelf's node and the rotation on the figure's own root, so the figure
  // inherits the first and turns by the second.
  EXPECT_FLOAT_EQ(spot->GetScale().x, 10.0f);
  EXPECT_FLOAT_EQ(book->figure->GetRootNode()->GetRotation().x, 90.0f);
  // The shelves object and the placed figure make two; the figure is added to the scene as an
  // object besides hanging under the spot.
  EXPECT_EQ(game->shelvesScene.GetObjects().size(), 2u);
  EXPECT_TRUE(game->enemies.empty());
  EXPECT_EQ(book->panel, nullptr);
}

// A stat a data file sets beyond the 32-bit integers, or to no number at
// all, reads the same through every conversion the game makes of it: the
// power the hand's marks and a play compare with a cost, the power paid and
// given back, the power a turn restores, the number on the diamond, the
// flight clip and the status icons. Out of range it pins at the limit, NaN
// reads 0, and sums pin rather than wrap (the sanitizer build stops at any
// plain cast of these).
TEST_F(Figures, StatsBeyondTheIntegersSaturateThroughEveryConversion) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  // Each stat is paired with the integer it must read as. The last row is an ordinary value, which
  // loses its fraction: 2.9 reads 2.
  const struct {
    float stat;
    int32_t read;
  } cases[] = {
      {3e9f, kMax},
      {-3e9f, kMin},
      {1e30f, kMax},
      {-1e30f, kMin},
      {std::numeric_limits<float>::infinity(), kMax},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {2.9f, 2},
  };
  CREATURE* warrior = Hero("warrior_book", "warrior_start");
  ASSERT_NE(warrior, nullptr);
  auto* power = dynamic_cast<QUORL::TEXT*>(warrior->panel->GetEntities()[3]->GetMesh());
  ASSERT_NE(power, nullptr);
  CARD card;
  card.id = "warrior_test";
  card.cardClass = CLASS_WARRIOR;
  // A pick with nobody within its reach: the card comes straight back.
  EFFECT pick;
  pick.typeCode = 1;
  pick.range = 0;
  pick.flag = SIDE_ENEMIES;
  card.effects = {pick};
  // The hand holds a pointer to a card on this test's stack, so it is emptied before the test
  // ends, while the game is still alive.
  game->deck.hand = {&card};

  for (const auto& c : cases) {
    SCOPED_TRACE("stat " + std::to_string(c.stat));
    EXPECT_EQ(TruncateStat(c.stat), c.read);

    // The figure: the diamond's number, the flight clip, a status icon.
    warrior->stats = {{"maxhp", 60}, {"life", 60}, {"power", c.stat}, {"flight", c.stat}, {"stun", c.stat}};
    game->RefreshFigure(warrior);
    EXPECT_EQ(power->GetText(), std::to_string(c.read));
    EXPECT_EQ(warrior->figure->GetPlayer().GetCurrentClip(), c.read != 0 ? 7 : 0);
    EXPECT_EQ(warrior->statusIcons["stun"].first->visible, c.read != 0);

    // A card paid and given back, at a price and at a gain of power.
    for (const int32_t cost : {2, -5}) {
      SCOPED_TRACE("cost " + std::to_string(cost));
      warrior->stats["power"] = c.stat;
      // The executions, the played card and the card's own mark are reset, so that a play from the
      // previous round cannot block or stand in for this one.
      game->executions.clear();
      game->playedCard = nullptr;
      card.inPlay = 0;
      card.cost = cost;
      // The whole number is compared, not the float. At the lower limit even a cost of -5 is
      // refused, since the power read is less than -5; NaN reads 0, which fails a cost of 2 but
      // meets -5.
      const bool pays = c.read >= cost;
      EXPECT_EQ(CanPay(*warrior, cost), pays);
      game->OnCardExecute(&card);
      EXPECT_EQ(game->playedCard, pays ? &card : nullptr);
      if (!pays) continue;
      // The sum is made in 64 bits and pinned afterwards. With the power at 2147483647 and a cost
      // of -5, a 32-bit sum would overflow.
      const int32_t paid = SaturateStat(int64_t{c.read} - cost);
      EXPECT_EQ(warrior->stats["power"], static_cast<float>(paid));
      EXPECT_EQ(power->GetText(), std::to_string(ReadStat(*warrior, "power")));
      ASSERT_TRUE(game->GiveBackPlayedCard());
      // The paid power goes through a float before it is read back. From 2147483647, a cost of 2
      // leaves 2147483645, which a float rounds to 2147483648; that reads as 2147483647, and
      // adding 2 pins there again. With 2.9 the result is 2, as the fraction went when the card
      // was paid.
      EXPECT_EQ(warrior->stats["power"],
                static_cast<float>(SaturateStat(int64_t{TruncateStat(static_cast<float>(paid))} + cost)));
    }

    // A turn's start restores the power from the maximum.
    game->deck.hand.clear();
    // The stats are replaced without a power entry, so the value found after the turn starts can
    // only come from maxpower.
    warrior->stats = {{"maxhp", 60}, {"life", 60}, {"maxpower", c.stat}};
    game->StartTurn();
    EXPECT_EQ(warrior->stats["power"], static_cast<float>(c.read));
    EXPECT_EQ(power->GetText(), std::to_string(c.read));
    // The card returns to the hand for the next case, which plays it again.
    game->deck.hand = {&card};
  }
  game->deck.hand.clear();
  game->executions.clear();
}

}  // namespace
