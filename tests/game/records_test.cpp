// The game's records and tables: class words, keyword codes, the book table,
// the record orders, and copies that share scene objects without owning them
// (ASan reports a pointee freed twice or a copied text freed with its source).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "RECORDS.h"

namespace {

// Fills in both the word and its code, as the code comes from EffectCode rather than from the
// caller: "strike" gives typeCode 2 and an unknown word gives 0. The fields not set here keep
// their defaults, such as range 1.
EFFECT Effect(const std::string& type, int32_t value) {
  EFFECT effect;
  effect.type = type;
  effect.typeCode = EffectCode(type);
  effect.value = value;
  return effect;
}

// Two code columns, because the lookups agree on 0 to 3 but fall back differently: 4 for a card, 6
// for a creature.
struct WORDCASE {
  std::string word;
  int32_t cardClass;
  int32_t creatureClass;
};

// A wrong capital, a trailing space or an empty word counts as no match and takes the fallback;
// nothing is trimmed or folded.
TEST(RecordWords, ClassWordsAreExact) {
  const std::vector<WORDCASE> cases = {
      {"ranger", 0, 0},  {"warrior", 1, 1}, {"mage", 2, 2},     {"cleric", 3, 3},
      {"neutral", 4, 6}, {"Warrior", 4, 6}, {"warrior ", 4, 6}, {"", 4, 6},
  };
  for (const WORDCASE& c : cases) {
    EXPECT_EQ(CardClassFromWord(c.word), c.cardClass) << "\"" << c.word << "\"";
    EXPECT_EQ(CreatureClassFromWord(c.word), c.creatureClass) << "\"" << c.word << "\"";
  }
}

TEST(RecordWords, EffectCodesHoldSeventeenWordsWithoutThirteen) {
  EXPECT_EQ(effectCodes.size(), 17u);
  // Walks the table itself, so a 13 is caught even under a word that the cases below don't list.
  for (const auto& [word, code] : effectCodes) EXPECT_NE(code, 13) << word;
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {"", 0},        {"pick", 1},    {"strike", 2}, {"summon", 9}, {"resurrect", 12},
      {"flight", 14}, {"debuff", 17}, {"sumon", 0},  {"Strike", 0},
  };
  for (const auto& [word, code] : cases) EXPECT_EQ(EffectCode(word), code) << "\"" << word << "\"";
  // A missing word is looked up, never added: the table is shared with the load thread.
  EXPECT_EQ(effectCodes.size(), 17u);
  // An operator[] lookup would have inserted "sumon" with code 0 and grown the table to 18;
  // count() inserts nothing itself.
  EXPECT_EQ(effectCodes.count("sumon"), 0u);
}

TEST(RecordTables, BookTableRowsInOrder) {
  const std::vector<std::string> books = {"ghost_book",   "skeleton_book",   "zombie_book", "mummy_book",
                                          "vampire_book", "fleshgolem_book", "goblin_book", "kobold_book",
                                          "orc_book",     "ogre_book"};
  const std::vector<int32_t> tiers = {1, 1, 1, 2, 3, 3, 1, 1, 2, 3};
  // Stops the test on a size mismatch, since the loop below indexes bookTable by the length of the
  // expected list.
  ASSERT_EQ(bookTable.size(), books.size());
  for (size_t i = 0; i < books.size(); i++) {
    EXPECT_EQ(bookTable[i].book, books[i]);
    EXPECT_EQ(bookTable[i].tier, tiers[i]);
    EXPECT_EQ(bookTable[i].area, i < 6 ? "mirkle" : "forest");
  }
  EXPECT_EQ(BookTier("mummy_book"), 2);
  // An unknown book gets 0, below the lowest tier in the table, which is 1.
  EXPECT_EQ(BookTier("lich_book"), 0);
  EXPECT_EQ(
      std::find_if(bookTable.begin(), bookTable.end(), BOOKNAMEPREDICATE{std::string("orc_book")}) - bookTable.begin(),
      8);
}

// The tiers here are 1, 0, 3 and 2, so strongest first gives 3, 2, 1, 0.
TEST(RecordOrders, BooksSortStrongestFirstAndUnknownLast) {
  std::vector<std::string> books = {"goblin_book", "unknown_book", "fleshgolem_book", "mummy_book"};
  std::stable_sort(books.begin(), books.end(), BookOrder);
  EXPECT_EQ(books, (std::vector<std::string>{"fleshgolem_book", "mummy_book", "goblin_book", "unknown_book"}));
  // Both books are tier 1. The sort algorithms need a strict order: a comparison that said true
  // both ways would make the sort undefined.
  EXPECT_FALSE(BookOrder("ghost_book", "goblin_book"));  // equal tiers: neither first
  EXPECT_FALSE(BookOrder("goblin_book", "ghost_book"));
}

TEST(RecordOrders, CardsSortByClassThenIdByteWise) {
  auto card = [](int32_t cardClass, const std::string& id) {
    CARD c;
    c.cardClass = cardClass;
    c.id = id;
    return c;
  };
  // "\xc3\xb1" (ñ) sorts after every ASCII byte; capitals before lower case.
  std::vector<CARD> cards = {card(4, "any"),         card(1, "warrior_sword"), card(0, "ranger_\xc3\xb1"),
                             card(1, "Warrior_axe"), card(0, "ranger_z"),      card(1, "warrior_axe")};
  // Class decides first, so "any" (class 4) comes last although its id starts with "a". Within
  // class 1, 'W' (0x57) precedes 'w' (0x77), then "axe" precedes "sword". No two cards tie, so an
  // unstable sort still has one possible result.
  std::sort(cards.begin(), cards.end(), CardOrder);
  std::vector<std::string> ids;
  for (const CARD& c : cards) ids.push_back(c.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"ranger_z", "ranger_\xc3\xb1", "Warrior_axe", "warrior_axe", "warrior_sword",
                                           "any"}));
}

TEST(RecordDefaults, FreshRecordsHoldTheirStartingValues) {
  // A const record without an initialiser compiles only if its type has a constructor of its own
  // or a default for each plain field.
  const CARD card;
  // The same code CardClassFromWord gives an unknown word; a fresh creature's 6 below matches its
  // fallback likewise.
  EXPECT_EQ(card.cardClass, 4);
  EXPECT_EQ(card.visual, nullptr);
  const EFFECT effect;
  EXPECT_EQ(effect.range, 1);
  EXPECT_EQ(effect.flag, 0);
  const ACTION action;
  EXPECT_EQ(action.flags, 4);
  EXPECT_EQ(action.kind, 0);
  const CREATURE creature;
  EXPECT_EQ(creature.classCode, 6);
  EXPECT_EQ(creature.state, 0);
  EXPECT_EQ(creature.intention.flags, 4);
  const ENCOUNTER encounter;
  EXPECT_EQ(encounter.rewardClass, -1);
  EXPECT_EQ(encounter.kind, 0);
}

// Stand-ins for scene objects: the records only hold their addresses.
struct FakeScene {
  // The scene owns these blocks, so a record that deleted its pointer would cause a second free
  // when the scene is destroyed.
  std::unique_ptr<char[]> figure{new char[8]};
  std::unique_ptr<char[]> panel{new char[8]};
  std::unique_ptr<char[]> icon{new char[8]};
  // The cast yields an address to store and compare; no such object lives there, so it must not be
  // dereferenced.
  QUORL::OBJECT* Figure() const { return reinterpret_cast<QUORL::OBJECT*>(figure.get()); }
  QUORL::OVERLAY* Panel() const { return reinterpret_cast<QUORL::OVERLAY*>(panel.get()); }
  QUORL::OVERLAY::ITEM* Icon() const { return reinterpret_cast<QUORL::OVERLAY::ITEM*>(icon.get()); }
};

TEST(RecordCopies, CreatureCopiesShareObjectsAndOwnTheirValues) {
  FakeScene scene;
  // Held by pointer so that the test can destroy the copies at a chosen moment, while the scene,
  // declared earlier, is still alive.
  auto copies = std::make_unique<std::vector<CREATURE>>();
  {
    CREATURE templ;
    templ.figure = scene.Figure();
    templ.panel = scene.Panel();
    templ.statusIcons["poison"] = {scene.Icon(), nullptr};
    templ.stats["life"] = 12.0f;
    templ.name = std::string(64, 'n');  // past the short-string buffer: a heap text
    ACTION bite;
    bite.name = "Mordisco";
    bite.effects.push_back(Effect("strike", 3));
    // The action is copied twice, into the list and into the intention, so the two can be changed
    // separately below.
    templ.actions.push_back(bite);
    templ.intention = bite;
    copies->push_back(templ);
    copies->push_back(templ);
  }  // the template dies first: its copies must not depend on its storage
  // References are taken after both push_backs, because a growing vector may move its elements and
  // leave earlier references dangling.
  CREATURE& first = (*copies)[0];
  CREATURE& second = (*copies)[1];
  EXPECT_EQ(first.figure, second.figure);
  EXPECT_EQ(first.figure, scene.Figure());
  EXPECT_EQ(second.statusIcons["poison"].first, scene.Icon());
  // Writes through the first copy at three depths: a map value, an effect nested in an action, and
  // a text. The second must still read 12, 3 and "Mordisco".
  first.stats["life"] = 1.0f;
  first.actions[0].effects[0].value = 99;
  first.intention.name = "Zarpazo";
  EXPECT_EQ(second.stats["life"], 12.0f);
  EXPECT_EQ(second.actions[0].effects[0].value, 3);
  EXPECT_EQ(second.intention.name, "Mordisco");
  EXPECT_EQ(second.name, std::string(64, 'n'));
  copies.reset();  // destroying the copies leaves the scene objects alone
  EXPECT_NE(scene.figure, nullptr);
}

TEST(RecordCopies, CardsAndEncountersShareTheirPointees) {
  FakeScene scene;
  CARD prototype;
  prototype.id = "warrior_sword";
  prototype.title = "Espada";
  prototype.effects.push_back(Effect("strike", 6));
  prototype.visual = scene.Figure();
  CARD instance = prototype;
  instance.effects[0].value = 1;
  instance.title += " añeja";
  EXPECT_EQ(instance.visual, prototype.visual);
  EXPECT_EQ(prototype.effects[0].value, 6);
  EXPECT_EQ(prototype.title, "Espada");

  // Lives on the stack and is declared before the encounters, so it outlives them; an encounter
  // that deleted its shelf figures would free memory that never came from the heap.
  CREATURE shelfFigure;
  ENCOUNTER encounter;
  encounter.books = {"goblin_book"};
  encounter.shelfFigures.push_back(&shelfFigure);
  ENCOUNTER copy;
  // Assigns to an existing record, so copy assignment is exercised here, where the card above used
  // copy construction.
  copy = encounter;
  copy.books.push_back("orc_book");
  EXPECT_EQ(copy.shelfFigures[0], &shelfFigure);
  EXPECT_EQ(encounter.books.size(), 1u);
}

TEST(RecordLibraries, LibrariesHoldTemplatesByValue) {
  CARD sword;
  sword.id = "warrior_sword";
  // Stores a copy under the card's own id; sword stays a separate object.
  cardLibrary[sword.id] = sword;
  bookLibrary["goblin_book"].classCode = CreatureClassFromWord("neutral");
  // at() throws on a missing key instead of adding one. The 4 is the default class, since sword
  // never had one set.
  EXPECT_EQ(cardLibrary.at("warrior_sword").cardClass, 4);
  EXPECT_EQ(bookLibrary.at("goblin_book").classCode, 6);
  // The libraries outlive this test, so they are emptied to keep its entries from other tests in
  // the same process.
  cardLibrary.clear();
  bookLibrary.clear();
}

}  // namespace
