// The game's plain records (cards, effects, enemy actions, creatures,
// encounters, book-table rows), the class codes, the two static tables the
// program carries (effect keywords, books) and the two global libraries the
// load task fills.
//
// Records are value types: copying copies texts, maps and lists in full and
// every pointer field as a pointer, so a copy shares the scene objects of its
// source until the caller gives it objects of its own. Destruction never
// deletes a pointee: the entity layer's registries own those objects.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "OVERLAY.h"

namespace QUORL {
class OBJECT;
}

// Class codes shared by cards, creatures, encounters and the class maps.
enum CLASSCODE : int32_t {
  CLASS_NONE_REWARD = -1,  // an encounter that unlocks nothing
  CLASS_RANGER = 0,
  CLASS_WARRIOR = 1,
  CLASS_MAGE = 2,
  CLASS_CLERIC = 3,
  CLASS_NO_CARD_CLASS = 4,  // a card of no class
  CLASS_NEUTRAL = 6,        // a creature of no class
};

// Side flags of an effect's or action's targets.
enum SIDEFLAG : int32_t {
  SIDE_ENEMIES = 2,
  SIDE_PARTY = 4,
  SIDE_ALL = 6,
};

struct EFFECT {
  std::string type;
  int32_t typeCode = 0;
  int32_t value = 0;
  int32_t range = 1;
  std::string unusedText1;
  std::string unusedText2;
  std::string target;
  std::string stat;
  int32_t flag = 0;
};

struct CARD {
  uint8_t unaffordable = 0;
  std::vector<EFFECT> effects;
  std::string title;
  int32_t cost = 0;
  std::string description;
  std::string id;
  int32_t iconindex = 0;
  int32_t animation = 0;
  std::string fx;
  int32_t cardClass = CLASS_NO_CARD_CLASS;
  std::vector<int32_t> unusedList;
  std::map<std::string, int32_t> unusedMap;
  uint8_t selected = 0;
  uint8_t unusedByte = 0;
  uint8_t inPlay = 0;
  uint8_t dragging = 0;
  int32_t unusedWord = 0;
  QUORL::OBJECT* visual = nullptr;
};

// An enemy action; once chosen it is the enemy's intention.
struct ACTION {
  int32_t flags = SIDE_PARTY;
  int32_t kind = 0;  // 2 attack, 3 block, 4 spell, 0 unknown
  std::string name;
  std::string fx;
  int32_t animation = 0;
  std::vector<EFFECT> effects;
};

enum CREATURESTATE : int32_t {
  CREATURE_ALIVE = 0,
  CREATURE_DEAD = 1,
  CREATURE_DYING = 2,
  CREATURE_STRUCK = 3,
};

// A hero or an enemy: templates live in the book library, instances on the sides.
struct CREATURE {
  // The icon item and the number item of one status on the creature's panel.
  using STATUSITEMS = std::pair<QUORL::OVERLAY::ITEM*, QUORL::OVERLAY::ITEM*>;

  // A new creature copied from this one with a figure of its own: a clone of
  // this figure (unregistered, the caller places and keeps it), or none.
  CREATURE* Clone() const;

  QUORL::OBJECT* figure = nullptr;
  int32_t position = 0;
  uint8_t enemy = 0;
  int32_t classCode = CLASS_NEUTRAL;
  std::map<std::string, float> stats;
  std::map<std::string, float> resistance;
  std::map<std::string, STATUSITEMS> statusIcons;
  int32_t state = CREATURE_ALIVE;
  QUORL::OVERLAY* panel = nullptr;
  QUORL::OVERLAY* floatingText = nullptr;
  QUORL::OVERLAY* fxOverlay = nullptr;
  QUORL::OVERLAY* intentionOverlay = nullptr;
  int32_t unusedWord = 0;
  std::vector<ACTION> actions;
  ACTION intention;
  std::string name;  // the stage spot the figure stands on

  // Enemy intentions: picks one of the actions that has someone in range.
  void ChooseIntention();
};

// One book on a shelf: a fight.
struct ENCOUNTER {
  static constexpr int32_t FINAL_KIND = 7;

  std::string area;
  uint8_t done = 0;
  int32_t unusedWord = 0;
  int32_t kind = 0;
  std::vector<std::string> books;
  std::vector<CREATURE*> shelfFigures;
  int32_t rewardClass = CLASS_NONE_REWARD;
};

struct BOOKENTRY {
  std::string area;
  std::string book;
  int32_t tier = 0;
};

// --- class and keyword words -------------------------------------------------

// A card's "type" word: one of the four class words exactly, else no class (4).
int32_t CardClassFromWord(const std::string& word);
// A creature's "type" word: a class word or "neutral" exactly, else neutral (6).
int32_t CreatureClassFromWord(const std::string& word);

// The effect keyword table: 17 words, no code 13. The load thread reads it
// while the main thread may read it too, so it is never written after static
// initialisation: a missing word is looked up, not inserted.
extern const std::map<std::string, int32_t> effectCodes;
// A word's code in the effect keyword table; 0 for a word it does not hold.
int32_t EffectCode(const std::string& word);

// --- book table ----------------------------------------------------------------

// The ten books the shelves draw from, in their fixed order.
extern const std::vector<BOOKENTRY> bookTable;
// A book's tier in the book table; 0 for a book it does not hold.
int32_t BookTier(const std::string& book);

// True for the book-table row of the given book id.
struct BOOKNAMEPREDICATE {
  const std::string& book;
  bool operator()(const BOOKENTRY& entry) const { return entry.book == book; }
};

// --- orders --------------------------------------------------------------------

// Class first, then id in byte-wise order: the deck browser's order.
bool CardOrder(const CARD& a, const CARD& b);
// Strongest first by book-table tier: the order of an encounter's books.
bool BookOrder(const std::string& a, const std::string& b);

// --- libraries -----------------------------------------------------------------

// Card prototypes by id, and creature templates by book id. Filled by the load
// task, emptied at teardown.
extern std::map<std::string, CARD> cardLibrary;
extern std::map<std::string, CREATURE> bookLibrary;
