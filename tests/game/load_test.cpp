// The data files' reading rules and the load task's readers on hand-written
// fixtures (tests/game/data/): effects, actions, cards, books, fx entries,
// the seed, the materials and the music, without a window. A recording sound
// factory stands in for the sound service, so what the readers add is seen.
//
// Sections: helpers; reading rules; books; fx, materials and music; seed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DATAFILELIMITS.h"
#include "DATAFILES.h"
#include "FACTORY.h"
#include "FONT.h"
#include "GLOAMWICK.h"
#include "JSON.h"
#include "LogCapture.h"
#include "MATERIAL.h"
#include "OBJECT.h"
#include "RANDOM.h"
#include "RESOURCEFOLDERS.h"
#include "SNDELEMENT.h"
#include "SNDFACTORY.h"
#include "TEXTURE.h"
#include "TempDirectory.h"
#include "../platform/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using std::json::node;

// --- helpers ------------------------------------------------------------------

std::string Fixture(const std::string& name) { return std::string(QUORL_TEST_DATA_DIR) + "/../game/data/" + name; }

// The sound service as the readers see it: every file added is recorded and
// answered with an element of its own.
class RecordingSound : public SNDFACTORY {
 public:
  using SNDFACTORY::AddFile;
  SNDELEMENT* AddFile(const char* name, bool stream) override {
    added.emplace_back(name, stream);
    elements.push_back(std::make_unique<SNDELEMENT>());
    elements.back()->SetName(name);
    return elements.back().get();
  }
  std::vector<std::pair<std::string, bool>> added;
  std::vector<std::unique_ptr<SNDELEMENT>> elements;
};

// A recording sound factory in the platform factory's slot for the test's
// length; the material library starts afresh with the fixtures' graphics.
class LoadReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    sound = new RecordingSound;
    QUORL::FACTORY::Instance()->SetSoundFactory(sound);
    QUORL::MATERIAL::LIBRARY::Instance()->SetRoot(Fixture("graphics"));
  }
  void TearDown() override {
    for (auto& [id, book] : bookLibrary) delete book.figure;
    bookLibrary.clear();
    QUORL::FACTORY::Instance()->SetSoundFactory(nullptr);
    QUORL::MATERIAL::LIBRARY::Destroy();
  }

  RecordingSound* sound = nullptr;  // the platform factory's
  GLOAMWICK game;
};

// The material library's texture of a description; null when none was made.
QUORL::TEXTURE* TextureOf(const std::string& description) {
  QUORL::TEXTURE* texture = QUORL::MATERIAL::LIBRARY::Instance()->FindTexture(description);
  EXPECT_NE(texture, nullptr) << description;
  return texture;
}

std::vector<CARD> ReadCards(const std::string& file) {
  node root = std::json::file(Fixture(file));
  std::vector<CARD> cards;
  for (node& element : root["cards"].elements) cards.push_back(DATAFILES::ReadCard(element));
  return cards;
}

// --- reading rules --------------------------------------------------------------

TEST(LoadRules, EffectRangeFlagAndTypeCode) {
  const std::vector<CARD> cards = ReadCards("cards_rules.json");
  ASSERT_EQ(cards.size(), 5u);
  const std::vector<EFFECT>& effects = cards[0].effects;
  ASSERT_EQ(effects.size(), 9u);
  struct Expected {
    const char* type;
    int32_t code, value, range, flag;
  };
  const Expected table[] = {
      {"strike", 2, 6, 1, 0},    // no "range": 1
      {"block", 4, 3, 1, 0},     // "range" empty: 1
      {"heal", 7, 2, 0, 0},      // "range" 0 stays 0
      {"block", 4, 4, 0, 0},     // "self" whatever "range" says
      {"poison", 8, 1, 3, 4},    // "party"
      {"summon", 9, 0, 2, 2},    // "enemies"; no rule acts on it, the code stands
      {"stike", 0, 0, 7, 6},     // misspelt word: 0; "all" keeps its range
      {"debuff", 17, -2, 1, 0},  // flag words are exact
      {"pierce", 6, 0, -1, 0},   // "x7" is no number: 0; a text starting with "-" converts
  };
  for (size_t i = 0; i < effects.size(); ++i) {
    SCOPED_TRACE(table[i].type);
    EXPECT_EQ(effects[i].type, table[i].type);
    EXPECT_EQ(effects[i].typeCode, table[i].code);
    EXPECT_EQ(effects[i].value, table[i].value);
    EXPECT_EQ(effects[i].range, table[i].range);
    EXPECT_EQ(effects[i].flag, table[i].flag);
  }
  EXPECT_EQ(effects[6].target, "all");
  EXPECT_EQ(effects[7].stat, "power");
}

TEST(LoadRules, CardFieldsClassWordsAndLineBreaks) {
  const std::vector<CARD> cards = ReadCards("cards_rules.json");
  ASSERT_EQ(cards.size(), 5u);
  const CARD& card = cards[0];
  EXPECT_EQ(card.id, "rules");
  EXPECT_EQ(card.cardClass, CLASS_WARRIOR);
  EXPECT_EQ(card.title, "Rules");
  EXPECT_EQ(card.description, "first\nsecond\\\\third");  // an escaped backslash is not a line break
  EXPECT_EQ(card.cost, 2);
  EXPECT_EQ(card.iconindex, 5);
  EXPECT_EQ(card.animation, 3);
  EXPECT_EQ(card.fx, "slash");
  EXPECT_EQ(card.visual, nullptr);

  EXPECT_EQ(cards[1].cardClass, CLASS_NO_CARD_CLASS);  // "neutral" is no card class
  EXPECT_EQ(cards[1].cost, 0);                         // "two" is no number
  EXPECT_EQ(cards[2].cardClass, CLASS_MAGE);
  EXPECT_TRUE(cards[2].effects.empty());  // cards read "effects", not "effect"

  // The two-character sequence only; a real line feed stays as it is.
  EXPECT_EQ(DATAFILES::UnescapeLineBreaks("a\\nb\nc\\"), "a\nb\nc\\");
  EXPECT_EQ(DATAFILES::UnescapeLineBreaks("\\n\\n"), "\n\n");
  EXPECT_EQ(DATAFILES::UnescapeLineBreaks("\\"), "\\");
}

TEST(LoadRules, ActionKindsAndFlags) {
  node root = std::json::file(Fixture("library_rules.json"));
  node& actions = root["library"].elements[0]["actions"];
  ASSERT_EQ(actions.elements.size(), 4u);
  const int32_t expected[][2] = {{2, 4}, {3, 2}, {4, 4}, {0, 4}};  // attack, block, spell, heal
  for (size_t i = 0; i < 4; ++i) {
    const ACTION action = DATAFILES::ReadAction(actions.elements[i]);
    SCOPED_TRACE(action.name);
    EXPECT_EQ(action.kind, expected[i][0]);
    EXPECT_EQ(action.flags, expected[i][1]);
  }
  const ACTION attack = DATAFILES::ReadAction(actions.elements[0]);
  EXPECT_EQ(attack.name, "Golpe");
  EXPECT_EQ(attack.animation, 1);
  EXPECT_EQ(attack.fx, "smash");
  ASSERT_EQ(attack.effects.size(), 1u);
  EXPECT_EQ(attack.effects[0].range, 7);
  const ACTION block = DATAFILES::ReadAction(actions.elements[1]);
  ASSERT_EQ(block.effects.size(), 1u);
  EXPECT_EQ(block.effects[0].range, 0);  // "self"
  // Library actions read "effect"; the plural key is not theirs.
  EXPECT_TRUE(DATAFILES::ReadAction(actions.elements[3]).effects.empty());
}

// --- books --------------------------------------------------------------------

TEST_F(LoadReaders, LibraryBooksWithStatsResistanceAndNamedFigures) {
  ASSERT_TRUE(game.LoadLibrary(Fixture("library_rules.json")));
  ASSERT_EQ(bookLibrary.size(), 4u);

  const CREATURE& brute = bookLibrary.at("brute_book");
  EXPECT_EQ(brute.classCode, CLASS_NEUTRAL);
  const std::map<std::string, float> stats = {{"life", 12}, {"maxhp", 20}, {"power", 1.5f}};
  EXPECT_EQ(brute.stats, stats);  // the later "life" wins
  const std::map<std::string, float> resistance = {{"0", 0.5f}, {"1", 2}, {"2", 0}};
  EXPECT_EQ(brute.resistance, resistance);
  EXPECT_EQ(brute.actions.size(), 4u);
  ASSERT_NE(brute.figure, nullptr);
  EXPECT_EQ(brute.figure->name, "Bruto");  // the shown name

  EXPECT_EQ(bookLibrary.at("hero_book").classCode, CLASS_NEUTRAL);  // "Warrior" is no class word
  EXPECT_NE(bookLibrary.at("hero_book").figure, brute.figure);      // each book its own clone
  EXPECT_EQ(bookLibrary.at("mage_book").classCode, CLASS_MAGE);
  EXPECT_EQ(bookLibrary.at("mage_book").figure, nullptr);  // no such model

  // A later book of the same id replaces the earlier one.
  const CREATURE& twice = bookLibrary.at("twice_book");
  ASSERT_NE(twice.figure, nullptr);
  EXPECT_EQ(twice.figure->name, "Segundo");
}

TEST_F(LoadReaders, MissingFilesLeaveEmptyLibrariesAndStartStats) {
  LogCapture log;
  EXPECT_FALSE(game.LoadLibrary(Fixture("no_such_library.json")));
  EXPECT_TRUE(bookLibrary.empty());
  EXPECT_TRUE(game.LoadFx(Fixture("no_such_fx.json")));
  EXPECT_TRUE(game.fxMaterials.empty());
  EXPECT_TRUE(game.fxSounds.empty());
  EXPECT_TRUE(sound->added.empty());

  // Every hero class still gets its (empty) stats, each missing book warned.
  game.SetClassStats();
  for (int32_t classCode : {0, 1, 2, 3}) {
    ASSERT_TRUE(game.classStats.count(classCode));
    EXPECT_TRUE(game.classStats[classCode].empty());
  }
  int warnings = 0;
  for (const LogLine& line : log.From("GLOAMWICK::Load")) warnings += line.level == QUORL::DEBUG::LEVEL_WARNING;
  EXPECT_EQ(warnings, 4);
}

TEST_F(LoadReaders, ClassStatsAreCopiesOfTheHeroBooks) {
  bookLibrary["warrior_book"].stats = {{"life", 60}};
  bookLibrary["ranger_book"].stats = {{"life", 45}};
  bookLibrary["mage_book"].stats = {{"life", 35}};
  bookLibrary["cleric_book"].stats = {{"life", 40}};
  LogCapture log;
  game.SetClassStats();
  EXPECT_EQ(game.classStats[1].at("life"), 60);
  EXPECT_EQ(game.classStats[0].at("life"), 45);
  EXPECT_EQ(game.classStats[2].at("life"), 35);
  EXPECT_EQ(game.classStats[3].at("life"), 40);
  EXPECT_TRUE(log.From("GLOAMWICK::Load").empty());
  game.classStats[1]["life"] = 12;  // a copy: the template keeps its own
  EXPECT_EQ(bookLibrary["warrior_book"].stats.at("life"), 60);
}

// --- cards and the starting deck ------------------------------------------------

// The card model and the font come from the game's generated resources; the
// card instances and library visuals made are freed after each test.
class LoadCardLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    savedBase = RESOURCEFOLDERS::Instance()->GetBase();
    RESOURCEFOLDERS::Instance()->SetBase(Resources());
    QUORL::MATERIAL::LIBRARY::Instance()->SetRoot(Resources() + "/graphics");
    game.CreateMaterials();
  }
  void TearDown() override {
    for (CARD* card : game.deck.allCards) game.DeleteCardInstance(card);
    game.deck = {};
    for (auto& [id, card] : cardLibrary) delete card.visual;
    cardLibrary.clear();
    QUORL::FONT::LIBRARY::Destroy();
    QUORL::MATERIAL::LIBRARY::Destroy();
    RESOURCEFOLDERS::Instance()->SetBase(savedBase);
  }
  static std::string Resources() { return std::string(QUORL_TEST_DATA_DIR) + "/../../resources"; }

  std::string savedBase;
  GLOAMWICK game;
};

TEST_F(LoadCardLibrary, CardsGetVisualsAndALaterIdReplacesTheEarlier) {
  ASSERT_TRUE(game.LoadCards(Fixture("cards_rules.json")));
  ASSERT_EQ(cardLibrary.size(), 4u);
  for (const auto& [id, card] : cardLibrary) {
    EXPECT_EQ(card.id, id);
    ASSERT_NE(card.visual, nullptr) << id;
    EXPECT_TRUE(card.visual->keep) << id;
  }
  const CARD& rules = cardLibrary.at("rules");
  EXPECT_EQ(rules.effects.size(), 9u);
  EXPECT_EQ(rules.description, "first\nsecond\\\\third");
  const CARD& twice = cardLibrary.at("twice");
  EXPECT_EQ(twice.title, "Second");
  EXPECT_EQ(twice.cardClass, CLASS_CLERIC);

  EXPECT_TRUE(game.LoadCards(Fixture("no_such_cards.json")));
  EXPECT_EQ(cardLibrary.size(), 4u);
}

// A card whose text would keep the load laying it out for minutes is refused
// before its visual is built; the cards beside it load. A file cut short
// loads nothing and says so.
TEST_F(LoadCardLibrary, OverlongCardsAndBrokenFilesAreRefusedAndSaid) {
  TempFolder folder;
  const std::string longText(DATAFILES::kMaxTextBytes + 1, 'x');
  const std::string text = "{\"cards\": [{\"id\": \"short\", \"title\": \"Short\", \"description\": \"d\"}, "
                           "{\"id\": \"long\", \"title\": \"Long\", \"description\": \"" + longText + "\"}]}";
  std::string manyEffects = "{\"cards\": [{\"id\": \"many\", \"effects\": [{}";
  for (int i = 0; i < 32; ++i) manyEffects += ",{}";
  manyEffects += "]}]}";
  LogCapture log;
  ASSERT_TRUE(game.LoadCards(folder.Write("cards.json", text)));
  EXPECT_EQ(cardLibrary.size(), 1u);
  EXPECT_TRUE(cardLibrary.count("short"));
  ASSERT_TRUE(game.LoadCards(folder.Write("many.json", manyEffects)));
  EXPECT_EQ(cardLibrary.size(), 1u);
  const std::vector<std::string> warnings = log.TextsFrom("GLOAMWICK::LoadData");
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("\"long\" refused: its description has 2001 bytes, more than 2000"), std::string::npos)
      << warnings[0];
  EXPECT_NE(warnings[1].find("\"many\" refused: 33 effects, more than 32"), std::string::npos) << warnings[1];

  const std::string shipped = folder.Write("halved.json", [] {
    std::ifstream stream(Resources() + "/cards.json", std::ios::binary);
    std::string whole((std::istreambuf_iterator<char>(stream)), {});
    return whole.substr(0, whole.size() / 2);
  }());
  ASSERT_TRUE(game.LoadCards(shipped));
  EXPECT_EQ(cardLibrary.size(), 1u);
  const std::vector<std::string> refused = log.TextsFrom("DATAFILES::ReadDataFile");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find("halved.json refused: cut short"), std::string::npos) << refused[0];
}

TEST_F(LoadCardLibrary, StartingDeckIsTwelveWarriorCardsInOrder) {
  ASSERT_TRUE(game.LoadCards(Resources() + "/cards.json"));
  LogCapture log;
  game.DealStartingDeck();
  std::vector<std::string> ids;
  for (CARD* card : game.deck.allCards) ids.push_back(card->id);
  std::vector<std::string> expected(4, "warrior_sword");
  expected.insert(expected.end(), 6, "warrior_buckler");
  expected.insert(expected.end(), 2, "warrior_axe");
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(game.deck.drawPile, game.deck.allCards);  // the same cards, not copies
  for (CARD* card : game.deck.allCards) {
    EXPECT_NE(card->visual, cardLibrary.at(card->id).visual);  // each instance its own
  }
  EXPECT_TRUE(log.From("GLOAMWICK::Load").empty());
}

TEST_F(LoadCardLibrary, StartingDeckWarnsOncePerMissingCard) {
  CARD sword;
  sword.id = "warrior_sword";
  cardLibrary["warrior_sword"] = game.BuildCardVisual(sword);
  LogCapture log;
  game.DealStartingDeck();
  EXPECT_EQ(game.deck.allCards.size(), 4u);
  EXPECT_EQ(game.deck.drawPile, game.deck.allCards);
  const std::vector<LogLine> warnings = log.From("GLOAMWICK::Load");
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].text.find("warrior_buckler"), std::string::npos);
  EXPECT_NE(warnings[1].text.find("warrior_axe"), std::string::npos);
}

// --- fx, materials and music ----------------------------------------------------

TEST_F(LoadReaders, FxEntriesMakeSpriteMaterialsAndSoundsAndBadGridsAreSkipped) {
  LogCapture log;
  ASSERT_TRUE(game.LoadFx(Fixture("fx_rules.json")));
  ASSERT_EQ(game.fxMaterials.size(), 2u);
  ASSERT_EQ(game.fxSounds.size(), 2u);

  QUORL::MATERIAL* grid = game.fxMaterials.at("grid");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetName(), "gloamwick/fx/grid.png");  // named by the file
  EXPECT_EQ(QUORL::MATERIAL::LIBRARY::Instance()->Find("gloamwick/fx/grid.png"), grid);
  ASSERT_NE(grid->GetTexture(0), nullptr);
  EXPECT_EQ(grid->GetTexture(0), TextureOf("sprite(gloamwick/fx/grid.png,2,2)"));
  EXPECT_EQ(game.fxMaterials.at("strip")->GetTexture(0), TextureOf("sprite(gloamwick/fx/strip.png,4,1)"));

  const std::vector<std::pair<std::string, bool>> added = {{"grid.wav", false}, {"strip.wav", false}};
  EXPECT_EQ(sound->added, added);
  EXPECT_EQ(game.fxSounds.at("grid")->GetName(), "grid.wav");

  // "x" 0, 2.5, "y" -1 and an absent "y": logged and skipped.
  EXPECT_EQ(log.From("DATAFILES::ReadFxEntry").size(), 4u);
  for (const char* file : {"zero", "half", "negative", "absent"}) {
    EXPECT_EQ(QUORL::MATERIAL::LIBRARY::Instance()->Find(std::string("gloamwick/fx/") + file + ".png"), nullptr);
  }
}

// Names from the data files stay inside the resource folders; an empty or
// listless fx file is said, not silently left without icons.
TEST_F(LoadReaders, NamesLeavingTheResourceFoldersAndEmptyFilesAreRefused) {
  TempFolder folder;
  LogCapture log;
  const std::string fx =
      "{\"fx\": [{\"id\": \"up\", \"file\": \"../../secret.png\", \"sound\": \"a.wav\", \"x\": 1, \"y\": 1},"
      " {\"id\": \"root\", \"file\": \"gloamwick/fx/grid.png\", \"sound\": \"/etc/passwd\", \"x\": 1, \"y\": 1},"
      " {\"id\": \"sprite\", \"file\": \"a.png,9,9)\", \"sound\": \"a.wav\", \"x\": 1, \"y\": 1},"
      " {\"id\": \"grid\", \"file\": \"gloamwick/fx/grid.png\", \"sound\": \"grid.wav\", \"x\": 2, \"y\": 2}]}";
  ASSERT_TRUE(game.LoadFx(folder.Write("fx.json", fx)));
  EXPECT_EQ(game.fxMaterials.size(), 1u);
  EXPECT_TRUE(game.fxMaterials.count("grid"));
  const std::vector<std::pair<std::string, bool>> added = {{"grid.wav", false}};
  EXPECT_EQ(sound->added, added);

  const std::string library = "{\"library\": [{\"id\": \"warrior_book\", \"file\": \"../../../x.quorl\"}]}";
  EXPECT_TRUE(game.LoadLibrary(folder.Write("library.json", library)));
  EXPECT_TRUE(bookLibrary.empty());

  std::vector<std::string> warnings = log.TextsFrom("GLOAMWICK::LoadData");
  ASSERT_EQ(warnings.size(), 4u);
  EXPECT_NE(warnings[0].find("\"up\" refused: \"../../secret.png\" has a \"..\" step"), std::string::npos);
  EXPECT_NE(warnings[1].find("\"root\" refused: \"/etc/passwd\" has an absolute name"), std::string::npos);
  EXPECT_NE(warnings[2].find("\"sprite\" refused: its file name holds a comma"), std::string::npos);
  EXPECT_NE(warnings[3].find("\"warrior_book\" refused: \"gloamwick/../../../x.quorl\" has a \"..\" step"),
            std::string::npos)
      << warnings[3];

  // An empty file, and one whose list is empty: each one line.
  EXPECT_TRUE(game.LoadFx(folder.Write("empty.json", "")));
  EXPECT_TRUE(game.LoadFx(folder.Write("none.json", "{\"fx\": []}")));
  EXPECT_EQ(log.TextsFrom("DATAFILES::ReadDataFile").size(), 1u);
  warnings = log.TextsFrom("GLOAMWICK::LoadData");
  ASSERT_EQ(warnings.size(), 5u);
  EXPECT_NE(warnings[4].find("none.json: the \"fx\" list is empty"), std::string::npos) << warnings[4];
}

TEST_F(LoadReaders, MaterialsAndTheirInterfaceCodes) {
  game.CreateMaterials();
  QUORL::MATERIAL::LIBRARY* library = QUORL::MATERIAL::LIBRARY::Instance();
  const std::pair<const char*, const char*> planks[] = {{"plank_verde", "gloamwick/GreenWood.png"},
                                                        {"plank_amarillo", "gloamwick/YellowWood.png.png"},
                                                        {"plank_morado", "gloamwick/PurpleWood.png"},
                                                        {"reward_bg", "gloamwick/RewardBackground.png"}};
  for (const auto& [name, texture] : planks) {
    QUORL::MATERIAL* material = library->Find(name);
    ASSERT_NE(material, nullptr) << name;
    ASSERT_NE(material->GetTexture(0), nullptr) << name;
    EXPECT_EQ(material->GetTexture(0), TextureOf(texture)) << name;
  }
  const std::pair<int32_t, const char*> codes[] = {
      {0, "combat_icons"}, {1, "status_icons"}, {2, "power_bg"},     {3, "backcard"},     {4, "card_background"},
      {5, "card_atlas_r"}, {6, "card_atlas_w"}, {7, "card_atlas_m"}, {8, "card_atlas_c"},
  };
  ASSERT_EQ(game.uiMaterials.size(), 9u);
  for (const auto& [code, name] : codes) {
    ASSERT_NE(game.uiMaterials.at(code), nullptr) << name;
    EXPECT_EQ(game.uiMaterials.at(code), library->Find(name)) << code;
  }
  EXPECT_EQ(game.uiMaterials.at(6)->GetTexture(0), TextureOf("sprite(gloamwick/WarriorAtlas.png,4,4)"));
  EXPECT_EQ(game.uiMaterials.at(0)->GetTexture(0), TextureOf("sprite(gloamwick/Combat_icons.png,2,2)"));
}

TEST_F(LoadReaders, MusicIsAddedWholeAtHalfVolume) {
  game.LoadMusic();
  const std::vector<std::pair<std::string, bool>> added = {{"Strength of the Titans.mp3", false},
                                                           {"Oppressive Gloom.mp3", false},
                                                           {"Final Battle of the Dark Wizards.mp3", false}};
  EXPECT_EQ(sound->added, added);
  ASSERT_EQ(game.music.size(), 3u);
  for (const auto& [file, element] : game.music) {
    ASSERT_NE(element, nullptr) << file;
    EXPECT_EQ(element->GetName(), file);
    EXPECT_FLOAT_EQ(element->GetVolume(), 0.5f);
  }
}

TEST(LoadSilentSound, MusicWithoutSoundKeepsNullElements) {
  QUORL::FACTORY::Instance()->SetSoundFactory(new SNDFACTORY);  // the silent service answers null
  GLOAMWICK game;
  game.LoadMusic();
  EXPECT_EQ(game.music.size(), 3u);
  for (const auto& [file, element] : game.music) EXPECT_EQ(element, nullptr) << file;
  QUORL::FACTORY::Instance()->SetSoundFactory(nullptr);
}

// --- seed -----------------------------------------------------------------------

// A resource root of its own holding the given seed.json (none for null).
class LoadSeedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTempFolder("gloamwick_seed_");
    ASSERT_FALSE(root.empty());
    savedBase = RESOURCEFOLDERS::Instance()->GetBase();
    RESOURCEFOLDERS::Instance()->SetBase(root.string());
  }
  void TearDown() override {
    RESOURCEFOLDERS::Instance()->SetBase(savedBase);
    fs::remove_all(root);
  }
  void WriteSeed(const std::string& text) { std::ofstream(root / "seed.json", std::ios::binary) << text; }
  static std::vector<int> Draws() {
    std::vector<int> draws;
    for (int i = 0; i < 8; ++i) draws.push_back(RandomInt(0, 1000000));
    return draws;
  }

  fs::path root;
  std::string savedBase;
  GLOAMWICK game;
};

TEST_F(LoadSeedFile, OneSeedTextGivesOneSequence) {
  WriteSeed("{ \"seed\": \"gloamwick\" }");
  ASSERT_TRUE(game.LoadSeed());
  EXPECT_EQ(RandomGetSeed(), HashFNV1a("gloamwick"));
  const std::vector<int> first = Draws();
  ASSERT_TRUE(game.LoadSeed());
  EXPECT_EQ(Draws(), first);

  // A number seeds as the text it is written as.
  WriteSeed("{ \"seed\": 12345 }");
  game.LoadSeed();
  const std::vector<int> number = Draws();
  RandomSetSeedFromText("12345");
  EXPECT_EQ(Draws(), number);
  EXPECT_NE(number, first);
}

TEST_F(LoadSeedFile, AbsentEmptyOrMissingSeedKeepsTheGenerator) {
  const char* texts[] = {"{ \"seed\": \"\" }", "{ \"other\": 5 }", "{}", "[ 1, 2 ]", "", "{ \"seed\": "};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    RandomSetSeed(77);
    WriteSeed(text);
    EXPECT_TRUE(game.LoadSeed());
    EXPECT_EQ(RandomGetSeed(), 77u);
  }
  fs::remove(root / "seed.json");
  RandomSetSeed(78);
  LogCapture log;
  EXPECT_TRUE(game.LoadSeed());
  EXPECT_EQ(RandomGetSeed(), 78u);
}

}  // namespace
