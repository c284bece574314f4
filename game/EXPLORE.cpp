// The shelves between fights: the encounters generated at load, the shelves
// stage's figures and captions, the exploration's set-up and frame, and the
// choice of the book to fight.
//
// Sections: encounter generation.
#include <algorithm>
#include <string>

#include "GLOAMWICK.h"
#include "LOG.h"
#include "RANDOM.h"

namespace {

// Each shelf's area word, in shelf order: an empty word takes books of any area.
const char* const shelfAreas[3] = {"forest", "", "mirkle"};

// A budget always ends because every area has tier-1 books; the cap keeps a
// broken book table from hanging the load.
constexpr int32_t maxDrawsPerEncounter = 100000;

}  // namespace

// ================================================================ encounter generation

ENCOUNTER GLOAMWICK::GenerateEncounter(const std::string& area, int32_t position) {
  ENCOUNTER encounter;
  encounter.area = area;
  int32_t budget = std::min(2 * position + 8, 12);
  const int32_t rows = static_cast<int32_t>(bookTable.size());
  int32_t draws = 0;
  while (budget > 0 && rows > 0) {
    if (++draws > maxDrawsPerEncounter) {
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GLOAMWICK::GenerateEncounter",
                          "stopped after %d draws with budget %d left in area \"%s\"", maxDrawsPerEncounter, budget,
                          area.c_str());
      break;
    }
    const BOOKENTRY& row = bookTable[RandomInt(0, rows - 1)];
    if ((area.empty() || row.area == area) && row.tier <= budget) {
      budget -= row.tier;
      encounter.books.push_back(row.book);
    }
    // Four books that leave budget over would make too long a fight: start
    // again with a budget as small as the book's place on its shelf.
    if (encounter.books.size() == 4 && budget > 0) {
      encounter.books.clear();
      budget = position;
    }
  }
  std::sort(encounter.books.begin(), encounter.books.end(), BookOrder);
  return encounter;
}

void GLOAMWICK::GenerateShelfEncounters() {
  for (int32_t s = 0; s < 3; ++s) {
    explore.shelves[s].clear();
    for (int32_t j = 1; j <= 6; ++j) explore.shelves[s].push_back(GenerateEncounter(shelfAreas[s], j));
  }
  finalEncounter = ENCOUNTER();
  finalEncounter.kind = ENCOUNTER::FINAL_KIND;
  finalEncounter.books = {"zombie_book", "zombie_book", "fleshgolem_book", "lich_book"};
}
