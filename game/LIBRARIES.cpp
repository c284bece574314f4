// What the load task reads: the seed, the book library with the heroes'
// start stats, the card library with the starting deck, the effect icons
// and sounds, the game's materials and the music. Runs on the thread "load"
// (see LOAD.cpp).
//
// Sections: seed; libraries; cards and the starting deck; fx; materials and
// music.
#include <string>
#include <utility>
#include <vector>

#include "DATAFILES.h"
#include "FACTORY.h"
#include "GLOAMWICK.h"
#include "JSON.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "MODEL.h"
#include "OBJECT.h"
#include "PROFILER.h"
#include "RANDOM.h"
#include "RESOURCEFOLDERS.h"
#include "SNDELEMENT.h"
#include "SNDFACTORY.h"

namespace {

using std::json::node;

// The music, in the order the task adds it.
const char* const kMusicFiles[] = {"Strength of the Titans.mp3", "Oppressive Gloom.mp3",
                                   "Final Battle of the Dark Wizards.mp3"};
constexpr float kMusicVolume = 0.5f;

// The game's materials, each one texture in slot 0 (albedo), in the order the
// task makes them; the interface ones are also kept under their code. A
// class's card atlas has the code class + 5.
struct MATERIALROW {
  const char* name;
  const char* texture;
  int32_t code;  // -1: not an interface material
};
const MATERIALROW kMaterials[] = {
    {"plank_verde", "gloamwick/GreenWood.png", -1},
    {"plank_amarillo", "gloamwick/YellowWood.png.png", -1},
    {"plank_morado", "gloamwick/PurpleWood.png", -1},
    {"combat_icons", "sprite(gloamwick/Combat_icons.png,2,2)", 0},
    {"status_icons", "sprite(gloamwick/status_icons.png,4,4)", 1},
    {"power_bg", "sprite(gloamwick/power_bg.png,2,2)", 2},
    {"backcard", "gloamwick/backcard.png", 3},
    {"card_background", "sprite(gloamwick/CardsBackground.png,2,2)", 4},
    {"card_atlas_w", "sprite(gloamwick/WarriorAtlas.png,4,4)", CLASS_WARRIOR + 5},
    {"card_atlas_r", "sprite(gloamwick/RangerAtlas.png,4,4)", CLASS_RANGER + 5},
    {"card_atlas_m", "sprite(gloamwick/MageAtlas.png,4,4)", CLASS_MAGE + 5},
    {"card_atlas_c", "sprite(gloamwick/ClericAtlas.png,4,4)", CLASS_CLERIC + 5},
    {"reward_bg", "gloamwick/RewardBackground.png", -1},
};

// The hero books whose stats each class brings into its first encounter.
const std::pair<int32_t, const char*> kHeroBooks[] = {
    {CLASS_WARRIOR, "warrior_book"},
    {CLASS_RANGER, "ranger_book"},
    {CLASS_MAGE, "mage_book"},
    {CLASS_CLERIC, "cleric_book"},
};

// The starting deck: how many instances of which card, in order.
const std::pair<int, const char*> kStartingDeck[] = {
    {4, "warrior_sword"},
    {6, "warrior_buckler"},
    {2, "warrior_axe"},
};

SNDFACTORY* SoundFactory() { return QUORL::FACTORY::Instance()->GetSoundFactory(); }

}  // namespace

// ============================================================ seed

bool GLOAMWICK::LoadSeed() {
  const node root = std::json::file(RESOURCEFOLDERS::Instance()->GetBase() + "/seed.json");
  const auto seed = root.children.find("seed");
  if (!root.children.empty() && seed != root.children.end() && !seed->second.value.empty()) {
    RandomSetSeedFromText(seed->second.value.str());
  }
  return true;
}

// ============================================================ libraries

bool GLOAMWICK::LoadLibrary(const std::string& path) {
  MEASURE probe("BOOK_LIBRARY");
  node root = std::json::file(path);
  if (root.value.empty()) return false;
  for (node& element : root["library"].elements) {
    QUORL::OBJECT* figure = QUORL::MODEL::Get("gloamwick/" + element["file"].value.str());
    std::string id, shownName;
    CREATURE creature = DATAFILES::ReadBook(element, id, shownName);
    creature.figure = figure;
    if (figure) figure->name = shownName;
    // A later book of the same id replaces the earlier one; nothing else
    // holds the earlier figure yet, so it goes with it.
    const auto earlier = bookLibrary.find(id);
    if (earlier != bookLibrary.end() && earlier->second.figure != figure) delete earlier->second.figure;
    bookLibrary[id] = creature;
  }
  return true;
}

void GLOAMWICK::SetClassStats() {
  for (const auto& [classCode, book] : kHeroBooks) {
    if (!bookLibrary.count(book)) {
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GLOAMWICK::Load",
                          "the book library has no \"%s\": that hero starts without stats", book);
    }
    classStats[classCode] = bookLibrary[book].stats;
  }
}

// ============================================================ cards and the starting deck

bool GLOAMWICK::LoadCards(const std::string& path) {
  node root = std::json::file(path);
  for (node& element : root["cards"].elements) {
    CARD card = BuildCardVisual(DATAFILES::ReadCard(element));
    // A later card of the same id replaces the earlier one, whose visual
    // nothing else holds yet.
    const auto earlier = cardLibrary.find(card.id);
    if (earlier != cardLibrary.end() && earlier->second.visual != card.visual) delete earlier->second.visual;
    cardLibrary[card.id] = card;
  }
  return true;
}

void GLOAMWICK::DealStartingDeck() {
  for (const auto& [count, id] : kStartingDeck) {
    if (!cardLibrary.count(id)) {
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GLOAMWICK::Load",
                          "the card library has no \"%s\": the starting deck goes without it", id);
    }
    for (int i = 0; i < count; ++i) CreateCardInstance(deck.allCards, id);
  }
  deck.drawPile = deck.allCards;
}

// ============================================================ fx

bool GLOAMWICK::LoadFx(const std::string& path) {
  node root = std::json::file(path);
  QUORL::MATERIAL::LIBRARY* materials = QUORL::MATERIAL::LIBRARY::Instance();
  for (node& element : root["fx"].elements) {
    DATAFILES::FXENTRY entry;
    if (!DATAFILES::ReadFxEntry(element, entry)) continue;
    fxSounds[entry.id] = SoundFactory()->AddFile(entry.sound, false);
    fxMaterials[entry.id] = materials->CreateFromTextures(entry.file, {{0, entry.description}});
  }
  return true;
}

// ============================================================ materials and music

void GLOAMWICK::CreateMaterials() {
  QUORL::MATERIAL::LIBRARY* materials = QUORL::MATERIAL::LIBRARY::Instance();
  for (const MATERIALROW& row : kMaterials) {
    QUORL::MATERIAL* material = materials->CreateFromTextures(row.name, {{0, row.texture}});
    if (row.code >= 0) uiMaterials[row.code] = material;
  }
}

void GLOAMWICK::LoadMusic() {
  for (const char* file : kMusicFiles) {
    SNDELEMENT* element = SoundFactory()->AddFile(file, false);
    music[file] = element;
    if (element) element->SetVolume(kMusicVolume);
  }
}
