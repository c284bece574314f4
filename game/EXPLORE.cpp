// The shelves between fights: the encounters generated at load, the shelves
// stage's figures and captions, the exploration's set-up and frame, and the
// choice of the book to fight.
//
// Sections: encounter generation; the shelves stage's content; exploration.
#include <algorithm>
#include <string>

#include "CAMERA.h"
#include "FACTORY.h"
#include "GLOAMWICK.h"
#include "INTERFACESCENE.h"
#include "GRPGL.h"
#include "INPBUTTON.h"
#include "INPCURSOR.h"
#include "INPDEVICE.h"
#include "INPMANAGER.h"
#include "LOG.h"
#include "NODE.h"
#include "OBJECT.h"
#include "OVERLAY.h"
#include "RANDOM.h"
#include "SNDFACTORY.h"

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

// ================================================================ the shelves stage's content

namespace {

// Each shelf's book spots are named by this prefix and the spot's place, 1 to 6.
const char* const spotPrefixes[3] = {"Model::Shelf_A_00", "Model::Shelf_B_00", "Model::Shelf_C_00"};

// The shelf entities of the shelves model, their captions and shelf numbers.
struct SHELFCAPTION {
  const char* entity;
  const char* caption;
  int32_t shelf;
};
const SHELFCAPTION shelfCaptions[3] = {
    {"C003", "Estante de los Valientes", 1},
    {"C002", "Estante de los Heroes", 2},
    {"C1", "Estante de la Muerte", 3},
};

// A locked class waiting on top of a shelf's first books, and where it comes from.
struct SHELFREWARD {
  int32_t rewardClass;
  const char* book;
  const char* startNode;
};
// The cleric is taken from the mage's start spot: the spot only anchors the
// figure before it moves onto its shelf.
const SHELFREWARD shelfRewards[3] = {
    {CLASS_RANGER, "ranger_book", "Model::RangerStart"},
    {CLASS_MAGE, "mage_book", "Model::MageStart"},
    {CLASS_CLERIC, "cleric_book", "Model::MageStart"},
};

// A pile on a book spot, in the spot's units: each book 0.2 above the one
// before and, as a book stands taller than that, a step further back (more
// than a book's thickness, 0.1), so that every book shows its top over the
// one before it and none cuts through another. A pile of five stays below
// the next shelf board.
constexpr float PileRise = 0.2f;
constexpr float PileStepBack = 0.15f;

// Figures placed at the hero spots face the camera upside down with the
// turn the books on the shelves take; this turn stands them upright.
constexpr float UprightHeroTurn = -90.0f;

struct SHELFHERO {
  int32_t classCode;
  const char* book;
  const char* startNode;
};
const SHELFHERO shelfHeroes[4] = {
    {CLASS_WARRIOR, "warrior_book", "Model::WarriorStart"},
    {CLASS_RANGER, "ranger_book", "Model::RangerStart"},
    {CLASS_MAGE, "mage_book", "Model::MageStart"},
    {CLASS_CLERIC, "cleric_book", "Model::ClericStart"},
};

const char* const shelvesSource = "GLOAMWICK::PopulateShelvesStage";

// The shelves model: the first object of the shelves scene.
QUORL::OBJECT* ShelvesModel(QUORL::SCENE& scene) {
  std::vector<QUORL::OBJECT*>& objects = scene.GetObjects();
  return objects.empty() ? nullptr : objects.front();
}

// A named node of the shelves model; a missing one is logged.
QUORL::NODE* FindSpot(QUORL::SCENE& scene, const std::string& name) {
  QUORL::OBJECT* model = ShelvesModel(scene);
  QUORL::NODE* node = model ? model->FindNode(name) : nullptr;
  if (!node) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, shelvesSource, "the shelves model has no node \"%s\"",
                        name.c_str());
  }
  return node;
}

// A new node of the scene under the spot for the pile's k-th book, scaled 0.8.
QUORL::NODE* StackNode(QUORL::SCENE& scene, QUORL::NODE* parent, size_t k) {
  QUORL::NODE* node = scene.CreateNode();
  node->SetPosition(PileStepBack * static_cast<float>(k), PileRise * static_cast<float>(k), 0.0f);
  node->SetParent(parent);
  node->SetUniformScale(0.8f);
  return node;
}

}  // namespace

void GLOAMWICK::PopulateShelvesStage() {
  for (const SHELFHERO& hero : shelfHeroes) {
    if (!FindSpot(shelvesScene, hero.startNode)) continue;
    CREATURE* figure = PlaceShelfHero(hero.book, hero.startNode);
    explore.heroFigures[hero.classCode] = figure;
    if (!figure) continue;
    shelfCreatures.push_back(figure);
    if (figure->figure) figure->figure->GetRootNode()->SetRotation(UprightHeroTurn, 0.0f, 0.0f);
  }

  GenerateShelfEncounters();

  // The books of an encounter stand stacked on their spot, 0.2 apart.
  for (int32_t s = 0; s < 3; ++s) {
    for (int32_t j = 1; j <= 6; ++j) {
      const std::string spotName = spotPrefixes[s] + std::to_string(j);
      QUORL::NODE* spot = FindSpot(shelvesScene, spotName);
      if (!spot) continue;
      ENCOUNTER& encounter = explore.shelves[s][j - 1];
      for (size_t k = 0; k < encounter.books.size(); ++k) {
        CREATURE* book = PlaceShelfBook(encounter.books[k], spotName);
        if (!book) continue;
        shelfCreatures.push_back(book);
        if (book->figure) {
          book->figure->GetRootNode()->SetParent(StackNode(shelvesScene, spot, k));
        }
        encounter.shelfFigures.push_back(book);
      }
    }
  }

  for (int32_t s = 0; s < 3; ++s) {
    const SHELFREWARD& reward = shelfRewards[s];
    const int32_t position = RandomInt(1, 1);
    explore.shelves[s][position - 1].rewardClass = reward.rewardClass;
    QUORL::NODE* spot = FindSpot(shelvesScene, spotPrefixes[s] + std::to_string(position));
    if (!spot || !FindSpot(shelvesScene, reward.startNode)) continue;
    // On top of the pile, as its next book: higher up it would stand under
    // the next shelf board, where only a sliver of it shows.
    QUORL::NODE* perch = StackNode(shelvesScene, spot, explore.shelves[s][position - 1].books.size());
    CREATURE* hero = PlaceShelfHero(reward.book, reward.startNode);
    if (!hero) continue;
    shelfCreatures.push_back(hero);
    if (!hero->figure) continue;
    hero->figure->GetRootNode()->SetParent(perch);
    explore.rewardFigures[reward.rewardClass] = hero->figure;
  }

  if (FindSpot(shelvesScene, "Model::Lich")) {
    CREATURE* lich = PlaceShelfBook("lich_book", "Model::Lich");
    if (lich) shelfCreatures.push_back(lich);
    if (lich && lich->figure) lich->figure->GetRootNode()->SetRotation(90.0f, 0.0f, 90.0f);
  }

  QUORL::OBJECT* shelves = shelvesScene.FindObject("shelves");
  if (!shelves) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, shelvesSource, "%s",
                        "the shelves scene has no object \"shelves\"");
    return;
  }
  for (const SHELFCAPTION& caption : shelfCaptions) {
    QUORL::ENTITY* entity = shelves->FindEntity(caption.entity);
    if (!entity) {
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, shelvesSource, "the shelves model has no entity \"%s\"",
                          caption.entity);
      continue;
    }
    entity->name = caption.caption;
    entity->tag = caption.shelf;
  }
}

// ================================================================ exploration

namespace {

// Makes the scene's first camera the active one and runs its frame. The
// camera is only made current, as the fight's layers do: marking it for a
// rebuild would rebuild (and log) its projection at every frame, though
// neither its viewport nor its lens changes.
void DrawLayer(QUORL::SCENE& scene) {
  std::vector<QUORL::CAMERA*>& cameras = scene.GetCameras();
  if (!cameras.empty()) QUORL::SCENE::SetProcessActiveCamera(cameras.front());
  scene.Update();
}

INPDEVICE* Mouse() {
  INPMANAGER* input = INPMANAGER::Instance();
  return input ? input->GetDevice(INPDEVICE::TYPE_MOUSE) : nullptr;
}

QUORL::OVERLAY::ITEM* FindItem(std::map<std::string, QUORL::OVERLAY::ITEM*>& items, const char* name) {
  const auto found = items.find(name);
  return found == items.end() ? nullptr : found->second;
}

// Whether the pointer rests on a shown button of the exploration overlay: a
// press there is the button's, never the bookcase's behind it.
bool OnOverlayButton(const QUORL::SCENE& overlayScene, QUORL::OVERLAY* overlay, float x, float y) {
  if (!overlayScene.visible || !overlay) return false;
  for (QUORL::ENTITY* entity : overlay->GetEntities()) {
    const auto* button = dynamic_cast<const QUORL::OVERLAY::BUTTON*>(entity);
    if (button && button->visible && button->Covers(x, y)) return true;
  }
  return false;
}

SNDELEMENT* FindMusic(std::map<std::string, SNDELEMENT*>& music, const char* name) {
  const auto found = music.find(name);
  return found == music.end() ? nullptr : found->second;
}

}  // namespace

bool GLOAMWICK::SetupExplore() {
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  SNDFACTORY* sound = factory ? factory->GetSoundFactory() : nullptr;
  if (sound) {
    sound->StopSound(FindMusic(music, "Oppressive Gloom.mp3"));
    sound->StopSound(FindMusic(music, "Strength of the Titans.mp3"));
    sound->PlaySound(FindMusic(music, "Oppressive Gloom.mp3"));
  }

  BuildExploreUIScene();

  for (const std::vector<ENCOUNTER>& shelf : explore.shelves) {
    for (const ENCOUNTER& encounter : shelf) {
      if (!encounter.done) continue;
      for (CREATURE* book : encounter.shelfFigures) {
        if (book && book->figure) book->figure->visible = false;
      }
    }
  }

  for (int32_t c = 0; c < 4; ++c) {
    const auto unlocked = unlockedClasses.find(c);
    const bool isUnlocked = unlocked != unlockedClasses.end() && unlocked->second;
    CREATURE* hero = explore.heroFigures[c];
    // A hero who fell no longer stands on the shelves either.
    if (hero && hero->figure) hero->figure->visible = isUnlocked && !HasFallen(c);
    if (explore.rewardFigures[c]) explore.rewardFigures[c]->visible = !isUnlocked;
  }

  phase = PHASE::EXPLORATION;
  return true;
}

bool GLOAMWICK::ExplorePhase() {
  GRPGL::Clear(GRPGL::ClearAllBits);
  DrawLayer(shelvesScene);

  INPDEVICE* mouse = Mouse();
  INPCURSOR* cursor = mouse ? mouse->GetCursor(0) : nullptr;
  QUORL::CAMERA* camera = QUORL::SCENE::GetActiveCamera();
  if (!deckScene.visible && cursor && camera) {
    if (QUORL::OBJECT* model = ShelvesModel(shelvesScene)) {
      for (QUORL::ENTITY* entity : model->GetEntities()) {
        if (entity) entity->outlineOn = false;
      }
    }
    // Under an overlay button no bookcase is outlined, named or chosen.
    std::vector<QUORL::SCENE::HIT> hits;
    if (!OnOverlayButton(explore.exploreUIScene, explore.exploreOverlay, cursor->GetX(), cursor->GetY())) {
      shelvesScene.Pick(camera->ScreenToWorldRay(cursor->GetX(), cursor->GetY()), hits, 255);
    }
    for (const QUORL::SCENE::HIT& hit : hits) {
      if (!hit.entity || hit.entity->tag == 0) continue;
      hit.entity->outlineOn = true;
      hit.entity->outlineColor = QUORL::COLOR{1.0f, 0.0f, 0.0f, 1.0f};
      hit.entity->outlineWidth = 2.0f;
      if (QUORL::OVERLAY::ITEM* caption = FindItem(explore.exploreItems, "mouseover")) {
        caption->SetText(hit.entity->name);
      }
      if (mouse->GetButtonState(INPBUTTON::MOUSE_LEFT_BUTTON) == INPBUTTON::PRESSED) {
        ChooseBook(hit.entity->tag);
        return true;
      }
      break;
    }
  }

  if (explore.exploreUIScene.visible) {
    GAMESCENES::ClearDepthForLayer();
    DrawLayer(explore.exploreUIScene);
  }

  QUORL::OVERLAY::ITEM* deckButton = FindItem(explore.exploreItems, "deck");
  if (deckButton && deckButton->GetState() == 2) ShowDeck(1);

  if (deckScene.visible) {
    GAMESCENES::ClearDepthForLayer();
    DrawLayer(deckScene);
    deck.Pick();
  }
  return true;
}

bool GLOAMWICK::ChooseBook(int32_t shelf) {
  if (shelf < 1 || shelf > 3) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GLOAMWICK::ChooseBook", "no shelf %d", shelf);
    return true;
  }
  for (ENCOUNTER& encounter : explore.shelves[shelf - 1]) {
    if (encounter.done) continue;
    phase = PHASE::COMBAT;
    currentEncounter = &encounter;
    SetupEncounter(&encounter);
    return true;
  }
  // An emptied shelf leads to the last fight.
  currentEncounter = &finalEncounter;
  SetupEncounter(&finalEncounter);
  return true;
}
