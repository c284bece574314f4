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

#include "DATAFILELIMITS.h"
#include "DATAFILES.h"
#include "FACTORY.h"
#include "FILELIMITS.h"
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
#include "STOPREQUEST.h"
#include "TEXTURE.h"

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

// The ids and names quoted come from the file: a line is cut to a readable length.
void Warn(const std::string& path, const std::string& text) {
  QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GLOAMWICK::LoadData", "%s: %s", path.c_str(),
                      text.substr(0, 600).c_str());
}

// The entries of a file's list up to DATAFILES::kMaxEntries, the rest
// refused with one warning.
std::size_t EntriesToRead(const std::string& path, const node& list) {
  const std::size_t count = list.elements.size();
  if (count <= DATAFILES::kMaxEntries) return count;
  Warn(path, std::to_string(count) + " entries; those after the first " + std::to_string(DATAFILES::kMaxEntries) +
                 " are refused");
  return DATAFILES::kMaxEntries;
}

// True when the name stays inside the folder; else warns, naming the entry.
bool NameAccepted(const std::string& path, const std::string& entry, const std::string& folder,
                  const std::string& name) {
  const std::string fault = DATAFILES::NameFault(folder, name);
  if (fault.empty()) return true;
  Warn(path, "\"" + entry + "\" refused: \"" + name.substr(0, DATAFILES::kMaxNameBytes) + "\" has " + fault);
  return false;
}

// True when the text is within DATAFILES::kMaxTextBytes; else warns.
bool TextAccepted(const std::string& path, const std::string& entry, const char* field, const std::string& text) {
  if (text.size() <= DATAFILES::kMaxTextBytes) return true;
  Warn(path, "\"" + entry + "\" refused: its " + field + " has " +
                 std::to_string(text.size()) + " bytes, more than " + std::to_string(DATAFILES::kMaxTextBytes));
  return false;
}

bool CountAccepted(const std::string& path, const std::string& entry, const char* field, std::size_t count) {
  if (count <= DATAFILES::kMaxEffects) return true;
  Warn(path, "\"" + entry + "\" refused: " + std::to_string(count) + " " + field +
                 ", more than " + std::to_string(DATAFILES::kMaxEffects));
  return false;
}

std::string SoundsFolder() {
  const std::string& base = RESOURCEFOLDERS::Instance()->GetBase();
  return base.empty() ? std::string() : base + "/sounds/";
}

}  // namespace

// ============================================================ seed

bool GLOAMWICK::LoadSeed() {
  // Held to the data files' limit: a larger file is refused unread.
  const node root = std::json::file(RESOURCEFOLDERS::Instance()->GetBase() + "/seed.json", QUORL::FILE_DATA);
  const auto seed = root.children.find("seed");
  if (!root.children.empty() && seed != root.children.end() && !seed->second.value.empty()) {
    RandomSetSeedFromText(seed->second.value.str());
  }
  return true;
}

// ============================================================ libraries

bool GLOAMWICK::LoadLibrary(const std::string& path) {
  MEASURE probe("BOOK_LIBRARY");
  node root;
  if (!DATAFILES::ReadDataFile(path, "library", root)) return false;
  node& list = root["library"];
  const std::size_t count = EntriesToRead(path, list);
  for (std::size_t i = 0; i < count && !QUORL::STOPREQUEST::Requested(); ++i) {
    node& element = list.elements[i];
    const std::string id = element["id"].value.str();
    const std::string figureName = "gloamwick/" + element["file"].value.str();
    if (!NameAccepted(path, id, QUORL::TEXTURE::GetRoot(), figureName) ||
        !TextAccepted(path, id, "name", element["name"].value.str()) ||
        !CountAccepted(path, id, "actions", element["actions"].elements.size()) ||
        !CountAccepted(path, id, "stats", element["stats"].elements.size()))
      continue;
    QUORL::OBJECT* figure = QUORL::MODEL::Get(figureName);
    std::string shownName, readId;
    CREATURE creature = DATAFILES::ReadBook(element, readId, shownName);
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
  node root;
  if (!DATAFILES::ReadDataFile(path, "cards", root)) return true;
  node& list = root["cards"];
  const std::size_t count = EntriesToRead(path, list);
  for (std::size_t i = 0; i < count && !QUORL::STOPREQUEST::Requested(); ++i) {
    const CARD read = DATAFILES::ReadCard(list.elements[i]);
    // Laying a long text out on the card is what takes the time: refused
    // before the visual is built.
    if (!TextAccepted(path, read.id, "title", read.title) ||
        !TextAccepted(path, read.id, "description", read.description) ||
        !CountAccepted(path, read.id, "effects", read.effects.size()))
      continue;
    CARD card = BuildCardVisual(read);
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
  node root;
  if (!DATAFILES::ReadDataFile(path, "fx", root)) return true;
  node& list = root["fx"];
  if (list.elements.empty()) Warn(path, "the \"fx\" list is empty: no effect icons or sounds");
  QUORL::MATERIAL::LIBRARY* materials = QUORL::MATERIAL::LIBRARY::Instance();
  const std::size_t count = EntriesToRead(path, list);
  for (std::size_t i = 0; i < count && !QUORL::STOPREQUEST::Requested(); ++i) {
    DATAFILES::FXENTRY entry;
    if (!DATAFILES::ReadFxEntry(list.elements[i], entry)) continue;
    // The file goes into a sprite description, where a comma or a
    // parenthesis would change what is read.
    if (entry.file.find_first_of(",()") != std::string::npos) {
      Warn(path, "\"" + entry.id + "\" refused: its file name holds a comma or a parenthesis");
      continue;
    }
    if (!NameAccepted(path, entry.id, QUORL::TEXTURE::GetRoot(), entry.file) ||
        !NameAccepted(path, entry.id, SoundsFolder(), entry.sound))
      continue;
    fxSounds[entry.id] = SoundFactory()->AddFile(entry.sound, false);
    fxMaterials[entry.id] = materials->CreateFromTextures(entry.file, {{0, entry.description}});
  }
  return true;
}

// ============================================================ materials and music

void GLOAMWICK::CreateMaterials() {
  QUORL::MATERIAL::LIBRARY* materials = QUORL::MATERIAL::LIBRARY::Instance();
  for (const MATERIALROW& row : kMaterials) {
    if (QUORL::STOPREQUEST::Requested()) return;
    QUORL::MATERIAL* material = materials->CreateFromTextures(row.name, {{0, row.texture}});
    if (row.code >= 0) uiMaterials[row.code] = material;
  }
}

void GLOAMWICK::LoadMusic() {
  for (const char* file : kMusicFiles) {
    if (QUORL::STOPREQUEST::Requested()) return;
    SNDELEMENT* element = SoundFactory()->AddFile(file, false);
    music[file] = element;
    if (element) element->SetVolume(kMusicVolume);
  }
}
