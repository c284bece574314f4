// The game's content as the game will read it: the committed files under
// resources/ go through the engine's own JSON and XML readers, and every id,
// key and value the game relies on is checked against its rules. A broken
// file here means a soft-locked or silently wrong game, not a crash: a missing
// starting card leaves the deck empty, a wrong class word makes a class's
// cards unplayable, a monster whose attack cannot reach never acts.
//
// Sections: reading; data files (cards, books, fx); figures; stage; menu page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "JSON.h"
#include "XML.h"

namespace {

using std::json::node;

// --- reading ------------------------------------------------------------------

std::string ResourcePath(const std::string& name) {
  return std::string(QUORL_TEST_DATA_DIR) + "/../../resources/" + name;
}

std::string ReadText(const std::string& name) {
  std::ifstream stream(ResourcePath(name), std::ios::binary);
  std::stringstream text;
  text << stream.rdbuf();
  return text.str();
}

node ReadJson(const std::string& name) { return std::json::file(ResourcePath(name)); }

// Whole numbers written as plain digits: what the game reads as a count.
bool IsPositiveInteger(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }) &&
         std::stoi(text) > 0;
}

const std::vector<std::string> kClassWords = {"ranger", "warrior", "mage", "cleric"};

// The ten books of the book table and the final enemy.
const std::vector<std::string> kForestBooks = {"goblin_book", "kobold_book", "orc_book", "ogre_book"};
const std::vector<std::string> kUndeadBooks = {"ghost_book",   "skeleton_book",   "zombie_book", "mummy_book",
                                               "vampire_book", "fleshgolem_book", "lich_book"};

// The starting deck and the class rewards: the card ids the game creates.
const std::vector<std::string> kRequiredCards = {"warrior_sword", "warrior_buckler",      "warrior_axe",
                                                 "ranger_arrow",  "ranger_poison",        "ranger_arrow_rain",
                                                 "ranger_potion", "mage_fireball",        "mage_arcane_missile",
                                                 "mage_shield",   "mage_meteor",          "mage_mana",
                                                 "cleric_heal",   "cleric_greater_heal",  "cleric_ray",
                                                 "cleric_hammer", "cleric_turning_undead"};

// Effect words by the side the game sends them to when a hero plays them.
const std::set<std::string> kEnemySide = {"strike", "steal", "stun", "pierce", "poison", "slay", "exorcism"};
const std::set<std::string> kHeroSide = {"block", "heal", "summon", "power", "resurrect", "flight"};
const std::set<std::string> kNoSide = {"pick", "buff", "debuff"};

bool IsEffectWord(const std::string& word) {
  return kEnemySide.count(word) || kHeroSide.count(word) || kNoSide.count(word);
}

struct Library {
  node cards = ReadJson("cards.json");
  node books = ReadJson("library.json");
  node fx = ReadJson("fx.json");

  node* Book(const std::string& id) {
    for (node& book : books["library"].elements)
      if (book["id"].value == id) return &book;
    return nullptr;
  }

  // A book's stats, later objects of the "stats" array winning as in the game.
  std::map<std::string, float> Stats(node& book) {
    std::map<std::string, float> stats;
    for (node& part : book["stats"].elements)
      for (auto& [key, value] : part.children) stats[key] = static_cast<float>(value);
    return stats;
  }

  std::set<std::string> FxIds() {
    std::set<std::string> ids;
    for (node& entry : fx["fx"].elements) ids.insert(entry["id"].value);
    return ids;
  }
};

// --- data files ---------------------------------------------------------------

TEST(Content, EveryCardTheGameCreatesIsThereOnceWithItsClass) {
  Library library;
  std::map<std::string, int> seen;
  for (node& card : library.cards["cards"].elements) ++seen[card["id"].value];
  for (const std::string& id : kRequiredCards) {
    EXPECT_EQ(seen[id], 1) << id;
  }
  for (node& card : library.cards["cards"].elements) {
    const std::string id = card["id"];
    const std::string prefix = id.substr(0, id.find('_'));
    EXPECT_EQ(card["type"].value, prefix) << id << ": the class word decides who pays for the card";
  }
}

TEST(Content, HeroBooksCarryTheClassWordAndEnoughPowerForEveryCard) {
  Library library;
  for (const std::string& word : kClassWords) {
    node* book = library.Book(word + "_book");
    ASSERT_NE(book, nullptr) << word;
    EXPECT_EQ((*book)["type"].value, word);
    std::map<std::string, float> stats = library.Stats(*book);
    EXPECT_GT(stats["maxhp"], 0.0f) << word;
    EXPECT_EQ(stats["life"], stats["maxhp"]) << word;
    EXPECT_GT(stats["maxpower"], 0.0f) << word;
    EXPECT_EQ(stats["power"], stats["maxpower"]) << word;

    std::set<int> icons;
    for (node& card : library.cards["cards"].elements) {
      if (card["type"].value != word) continue;
      const std::string id = card["id"];
      const int cost = card["cost"];
      EXPECT_GE(cost, 0) << id;
      EXPECT_LE(cost, static_cast<int>(stats["maxpower"])) << id << " can never be paid";
      const int icon = card["iconindex"];
      EXPECT_TRUE(icon >= 0 && icon <= 15) << id << " names a cell outside the 4 by 4 atlas";
      EXPECT_TRUE(icons.insert(icon).second) << id << " shares its picture with another card";
    }
  }
}

// A card's later effects act on the targets of its earlier one, so a card
// either starts with a pick or keeps all its effects on one side; buffs and
// debuffs have no side of their own and touch only picked targets.
TEST(Content, CardEffectsAreKnownAndKeepToOneSide) {
  Library library;
  const std::set<std::string> fxIds = library.FxIds();
  for (node& card : library.cards["cards"].elements) {
    const std::string id = card["id"];
    EXPECT_FALSE(card["title"].value.empty()) << id;
    EXPECT_FALSE(card["description"].value.empty()) << id;
    EXPECT_TRUE(fxIds.count(card["fx"].value)) << id << " plays fx '" << card["fx"].value << "'";

    ASSERT_FALSE(card["effects"].elements.empty()) << id;
    const bool picks = card["effects"].elements.front()["type"].value == "pick";
    std::set<std::string> sides;
    for (node& effect : card["effects"].elements) {
      const std::string type = effect["type"];
      EXPECT_TRUE(IsEffectWord(type)) << id << ": '" << type << "'";
      if (type == "pick") {
        const std::string flag = effect["flag"];
        EXPECT_TRUE(flag == "party" || flag == "enemies" || flag == "all") << id << " picks nobody";
      }
      if (type == "buff" || type == "debuff") {
        EXPECT_TRUE(picks) << id << ": a " << type << " without a pick touches nobody";
        EXPECT_FALSE(effect["stat"].value.empty()) << id;
      }
      if (effect["flag"].value == "self") {
        EXPECT_TRUE(kHeroSide.count(type)) << id << ": 'self' on an effect that does not reach heroes";
      }
      if (kEnemySide.count(type)) sides.insert("enemies");
      if (kHeroSide.count(type)) sides.insert("heroes");
    }
    EXPECT_TRUE(picks || sides.size() <= 1) << id << " mixes sides without a pick";
  }
}

TEST(Content, MonstersCanAlwaysActAndTheUndeadAreMarked) {
  Library library;
  const std::set<std::string> fxIds = library.FxIds();
  std::vector<std::string> monsters = kForestBooks;
  monsters.insert(monsters.end(), kUndeadBooks.begin(), kUndeadBooks.end());
  for (const std::string& id : monsters) {
    node* book = library.Book(id);
    ASSERT_NE(book, nullptr) << id;
    EXPECT_EQ((*book)["type"].value, "neutral") << id;
    std::map<std::string, float> stats = library.Stats(*book);
    EXPECT_GT(stats["maxhp"], 0.0f) << id;
    EXPECT_EQ(stats["life"], stats["maxhp"]) << id;
    const bool undead = std::find(kUndeadBooks.begin(), kUndeadBooks.end(), id) != kUndeadBooks.end();
    EXPECT_EQ(stats["mirkle"], undead ? 1.0f : 0.0f) << id << ": exorcism hurts exactly the undead";

    int attacks = 0;
    for (node& action : (*book)["actions"].elements) {
      const std::string kind = action["type"];
      const std::string name = action["name"];
      EXPECT_FALSE(name.empty()) << id;
      EXPECT_TRUE(kind == "attack" || kind == "block" || kind == "spell") << id << ": " << name;
      EXPECT_TRUE(fxIds.count(action["fx"].value)) << id << ": " << name;
      ASSERT_FALSE(action["effect"].elements.empty()) << id << ": " << name;
      for (node& effect : action["effect"].elements)
        EXPECT_TRUE(IsEffectWord(effect["type"].value)) << id << ": " << name;
      // An action is chosen only when its first effect reaches the side
      // it aims at; across the table the farthest pair is 3 + 3 + 1 apart.
      node& first = action["effect"].elements.front();
      if (kind == "attack") {
        ++attacks;
        EXPECT_EQ(first["type"].value, "strike") << id << ": " << name;
        EXPECT_GE(static_cast<int>(first["range"]), 7) << id << ": " << name;
      }
      if (kind == "spell") {
        EXPECT_GE(static_cast<int>(first["range"]), 7) << id << ": " << name;
      }
    }
    EXPECT_GE(attacks, 1) << id;
  }
}

// Every book stands as its own figure, and no figure is left without a book.
TEST(Content, EveryBookHasAShownNameAndItsOwnFigureFile) {
  Library library;
  std::set<std::string> named;
  for (node& book : library.books["library"].elements) {
    const std::string id = book["id"];
    EXPECT_FALSE(book["name"].value.empty()) << id;
    const std::string file = book["file"];
    EXPECT_EQ(file.rfind("figures/", 0), 0u) << id;
    EXPECT_TRUE(std::filesystem::is_regular_file(ResourcePath("graphics/gloamwick/" + file))) << id << ": " << file;
    EXPECT_TRUE(named.insert(file).second) << id << " shares " << file;
  }
  for (const auto& entry : std::filesystem::directory_iterator(ResourcePath("graphics/gloamwick/figures")))
    EXPECT_TRUE(named.count("figures/" + entry.path().filename().string())) << entry.path().filename();
}

TEST(Content, FxTableNamesEveryEffectTheGamePlays) {
  Library library;
  ASSERT_FALSE(library.fx["fx"].elements.empty()) << "figures take the first entry's icon";
  std::set<std::string> ids;
  for (node& entry : library.fx["fx"].elements) {
    const std::string id = entry["id"];
    EXPECT_TRUE(ids.insert(id).second) << id << " twice";
    EXPECT_TRUE(IsPositiveInteger(entry["x"].value)) << id << ": columns '" << entry["x"].value << "'";
    EXPECT_TRUE(IsPositiveInteger(entry["y"].value)) << id << ": rows '" << entry["y"].value << "'";
    const std::string file = entry["file"];
    const std::string sound = entry["sound"];
    EXPECT_EQ(file.rfind("gloamwick/fx/", 0), 0u) << id;
    EXPECT_EQ(file.find(".."), std::string::npos) << id;
    EXPECT_FALSE(sound.empty()) << id;
    EXPECT_EQ(sound.find('/'), std::string::npos) << id << ": sounds are plain names in the sounds folder";
  }
  // Poison ticks, counter-attacks and the debug heal name these three.
  for (const char* fixed : {"slash1", "poison", "holy_heal"}) EXPECT_TRUE(ids.count(fixed)) << fixed;
}

// The engine's reader is lenient: text that is not JSON (a doubled comma, a
// value without quotes) makes a phantom empty element or an odd key instead
// of failing, and the game would then read a card, book or fx entry with no
// id. Every array element must be a real value and every key a plain word.
void ExpectNoPhantoms(const node& tree, const std::string& file, const std::string& where) {
  for (const auto& [key, child] : tree.children) {
    EXPECT_TRUE(!key.empty() && key.find(' ') == std::string::npos) << file << ": key '" << key << "' in " << where;
    ExpectNoPhantoms(child, file, where + "." + key);
  }
  for (std::size_t i = 0; i < tree.elements.size(); ++i) {
    EXPECT_FALSE(tree.elements[i].value.empty()) << file << ": empty element " << i << " of " << where;
    ExpectNoPhantoms(tree.elements[i], file, where + "[" + std::to_string(i) + "]");
  }
}

TEST(Content, EveryJsonFileReadsWithoutPhantomElements) {
  std::vector<std::string> files = {"cards.json", "library.json", "fx.json", "graphics/gloamwick/stage.quorlscene"};
  for (const auto& entry : std::filesystem::directory_iterator(ResourcePath("graphics/gloamwick/figures")))
    files.push_back("graphics/gloamwick/figures/" + entry.path().filename().string());
  for (const std::string& file : files) {
    node tree = ReadJson(file);
    ASSERT_FALSE(tree.children.empty()) << file;
    ExpectNoPhantoms(tree, file, "root");
  }
}

// The reader keeps escapes as written: the only one the game decodes is the
// line break of card descriptions, so accents must be plain UTF-8.
TEST(Content, TextsAreUtf8WithLineBreaksAsTheOnlyEscape) {
  for (const char* name : {"cards.json", "library.json", "fx.json", "graphics/gloamwick/stage.quorlscene"}) {
    const std::string text = ReadText(name);
    ASSERT_FALSE(text.empty()) << name;
    for (std::size_t at = text.find('\\'); at != std::string::npos; at = text.find('\\', at + 2))
      EXPECT_EQ(text.compare(at, 2, "\\n"), 0) << name << " holds '" << text.substr(at, 6) << "'";
  }
  Library library;
  std::size_t breaks = 0;
  for (node& card : library.cards["cards"].elements)
    breaks += card["description"].value.find("\\n") != std::string::npos;
  EXPECT_GT(breaks, 0u) << "descriptions keep their escaped breaks for the game to turn into line feeds";
}

// --- figures ------------------------------------------------------------------

TEST(Content, FiguresAreUnlitBooksWithACoverAndNoClips) {
  const std::string folder = ResourcePath("graphics/gloamwick/figures");
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = "graphics/gloamwick/figures/" + entry.path().filename().string();
    node figure = ReadJson(name);
    // Each its own generated book model: a model read twice would replace
    // its cached prototype.
    const std::string creature = entry.path().stem().string();
    EXPECT_EQ(figure["model"].value, "gloamwick/books/" + creature + ".fbx") << name;
    EXPECT_EQ(figure["shader"].value, "texture") << name;
    node& material = figure["material"];
    EXPECT_FALSE(material.children.empty()) << name << ": the material is written inline";
    EXPECT_EQ(material["albedo"].value.rfind("gloamwick/covers/", 0), 0u) << name;
    // A uniform 0.01: the overlays pinned to the figure are offset in the
    // figure root's units.
    node& scale = figure["transform"]["scale"];
    ASSERT_EQ(scale.elements.size(), 3u) << name;
    for (node& factor : scale.elements) EXPECT_FLOAT_EQ(static_cast<float>(factor), 0.01f) << name;
    EXPECT_TRUE(figure["animations"].elements.empty()) << name << ": a figure with clips waits for its death clip";
    EXPECT_TRUE(figure["transform"]["uv"].value.empty()) << name << ": flipping would flip the shared box";
  }
}

// --- stage --------------------------------------------------------------------

// The encounter camera orbits the origin from +x, so the screen's horizontal
// is the z axis: heroes stand on one side of z = 0, enemies on the other, the
// first of each side nearest the middle.
TEST(Content, StageHoldsThePlankFirstAndTheEightSpots) {
  node stage = ReadJson("graphics/gloamwick/stage.quorlscene");
  ASSERT_FALSE(stage["entities"].elements.empty());
  const std::string mesh = stage["entities"].elements.front()["mesh"];
  EXPECT_TRUE(mesh == "cube" || mesh == "plane" || mesh == "cylinder" || mesh == "sphere") << mesh;
  EXPECT_TRUE(stage["cameras"].elements.empty()) << "the game places the encounter camera itself";

  std::map<std::string, float> z;
  for (node& spot : stage["nodes"].elements) {
    ASSERT_EQ(spot["position"].elements.size(), 3u) << spot["name"].value;
    z[spot["name"].value] = static_cast<float>(spot["position"].elements[2]);
  }
  const std::vector<std::string> heroes = {"warrior_start", "ranger_start", "mage_start", "cleric_start"};
  const std::vector<std::string> enemies = {"enemy1", "enemy2", "enemy3", "enemy4"};
  for (std::size_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(z.count(heroes[i])) << heroes[i];
    ASSERT_TRUE(z.count(enemies[i])) << enemies[i];
    EXPECT_GT(z[heroes[i]], 0.0f) << heroes[i];
    EXPECT_LT(z[enemies[i]], 0.0f) << enemies[i];
    if (i > 0) {
      EXPECT_GT(z[heroes[i]], z[heroes[i - 1]]) << heroes[i];
      EXPECT_LT(z[enemies[i]], z[enemies[i - 1]]) << enemies[i];
    }
  }
}

// --- menu page ----------------------------------------------------------------

void CollectIds(XML::ELEMENT* element, std::map<std::string, XML::ELEMENT*>& ids, std::string& styles) {
  if (element->GetType() != 0) return;
  if (element->GetName() == "style") styles += element->GetValue();
  std::string id;
  if (element->GetAttributeValue("id", id)) ids[id] = element;
  for (int i = 0; i < element->GetNumberOfElements(); ++i) CollectIds(element->GetElement(i), ids, styles);
}

TEST(Content, MenuPageParsesLowerCasedWithBothButtonsAndTheirPressedRules) {
  std::string page = ReadText("graphics/gloamwick.html");
  ASSERT_FALSE(page.empty());
  // Accents are written as references the page loader resolves; raw bytes
  // outside ASCII would go through the lower-casing untouched but unchecked.
  const std::set<std::string> references = {"aacute", "eacute", "iacute", "oacute",
                                            "uacute", "ntilde", "iquest", "iexcl"};
  for (std::size_t at = page.find('&'); at != std::string::npos; at = page.find('&', at + 1)) {
    const std::size_t end = page.find(';', at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_TRUE(references.count(page.substr(at + 1, end - at - 1))) << page.substr(at, end - at + 1);
  }
  EXPECT_TRUE(std::all_of(page.begin(), page.end(), [](unsigned char c) { return c < 0x80; }));

  std::string lower = page;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  EXPECT_EQ(lower, page) << "the page is lower-cased before parsing: write it so";

  RAPIDXML document;
  XML::ELEMENT* root = nullptr;
  try {
    root = document.Load(lower);
  } catch (rapidxml::parse_error& error) {
    FAIL() << error.what();
  }
  ASSERT_NE(root, nullptr);
  std::map<std::string, XML::ELEMENT*> ids;
  std::string styles;
  CollectIds(root, ids, styles);
  ASSERT_TRUE(ids.count("start"));
  ASSERT_TRUE(ids.count("exit"));
  EXPECT_EQ(ids["start"]->GetValue(), "empezar");
  EXPECT_EQ(ids["exit"]->GetValue(), "salir");
  ASSERT_TRUE(ids.count("title"));
  EXPECT_FALSE(ids["title"]->GetValue().empty());
  // A widget publishes its click only while an ":active" rule matches it.
  for (const char* rule : {"#start {", "#start:active {", "#exit {", "#exit:active {"})
    EXPECT_NE(styles.find(rule), std::string::npos) << rule;
  EXPECT_NE(styles.find("font-family:dejavu sans;"), std::string::npos);
  // A declaration's value keeps its trailing blanks ("red " is no colour), so
  // every value ends right at its ";" and every block with one.
  EXPECT_EQ(styles.find(" ;"), std::string::npos);
  for (std::size_t close = styles.find('}'); close != std::string::npos; close = styles.find('}', close + 1)) {
    const std::size_t last = styles.find_last_not_of(" \t\n", close - 1);
    EXPECT_TRUE(styles[last] == ';' || styles[last] == '{') << styles.substr(last > 20 ? last - 20 : 0, 24);
  }
}

}  // namespace
