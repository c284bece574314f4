// The static tables, the class words, the record orders and the libraries.
#include "RECORDS.h"

#include <algorithm>

#include "OBJECT.h"

// Turns words into numeric codes and tiers through constant tables and fixed comparisons, and
// holds the two global libraries. A word that is not found yields a fallback value, not an error.
// The card order reads the class code stored in each card, while the book order looks up both
// tiers again at every comparison.
const std::map<std::string, int32_t> effectCodes = {
    {"", 0},           {"pick", 1},    {"strike", 2},    {"steal", 3},  {"block", 4},   {"stun", 5},
    {"pierce", 6},     {"heal", 7},    {"poison", 8},    {"summon", 9}, {"slay", 10},   {"power", 11},
    {"resurrect", 12}, {"flight", 14}, {"exorcism", 15}, {"buff", 16},  {"debuff", 17},
};

const std::vector<BOOKENTRY> bookTable = {
    {"mirkle", "ghost_book", 1},  {"mirkle", "skeleton_book", 1}, {"mirkle", "zombie_book", 1},
    {"mirkle", "mummy_book", 2},  {"mirkle", "vampire_book", 3},  {"mirkle", "fleshgolem_book", 3},
    {"forest", "goblin_book", 1}, {"forest", "kobold_book", 1},   {"forest", "orc_book", 2},
    {"forest", "ogre_book", 3},
};

std::map<std::string, CARD> cardLibrary;
std::map<std::string, CREATURE> bookLibrary;

namespace {

// The four class words, compared exactly (case and all).
int32_t ClassFromWord(const std::string& word, int32_t otherwise) {
  if (word == "ranger") return CLASS_RANGER;
  if (word == "warrior") return CLASS_WARRIOR;
  if (word == "mage") return CLASS_MAGE;
  if (word == "cleric") return CLASS_CLERIC;
  return otherwise;
}

}  // namespace

int32_t CardClassFromWord(const std::string& word) { return ClassFromWord(word, CLASS_NO_CARD_CLASS); }

// "neutral" needs no case of its own: it is also the fallback.
int32_t CreatureClassFromWord(const std::string& word) { return ClassFromWord(word, CLASS_NEUTRAL); }

int32_t EffectCode(const std::string& word) {
  const auto found = effectCodes.find(word);
  // An unknown word and the empty word both give 0, so callers cannot tell them apart.
  return found == effectCodes.end() ? 0 : found->second;
}

int32_t BookTier(const std::string& book) {
  const auto found = std::find_if(bookTable.begin(), bookTable.end(), BOOKNAMEPREDICATE{book});
  return found == bookTable.end() ? 0 : found->tier;
}

bool CardOrder(const CARD& a, const CARD& b) {
  if (a.cardClass != b.cardClass) return a.cardClass < b.cardClass;
  return a.id < b.id;  // std::string compares as unsigned bytes
}

// vampire_book (3) precedes mummy_book (2), and unknown books (0) come last. Equal tiers compare
// false both ways, so only a stable sort keeps their given order.
bool BookOrder(const std::string& a, const std::string& b) { return BookTier(a) > BookTier(b); }

CREATURE* CREATURE::Clone() const {
  // The copy still shares the panel, overlays and status items with its source; only the figure is
  // replaced below.
  auto* copy = new CREATURE(*this);
  copy->figure = figure ? figure->clone() : nullptr;
  return copy;
}
