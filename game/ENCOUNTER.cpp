// The life of an encounter around the combat phase: the stage set-up with the
// party and the enemies, the reward screen with its four new cards, and the
// class that a won encounter unlocks with that class's reward cards.
//
// Sections: shared helpers; the set-up (SetupEncounter); the reward screen
// (RewardScene, EndOfCombat); class rewards (AddClassRewards).
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BANNERSCREEN.h"
#include "CAMERA.h"
#include "FACTORY.h"
#include "GLOAMWICK.h"
#include "GRPGL.h"
#include "INPDEVICE.h"
#include "INPMANAGER.h"
#include "INTERFACESCENE.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "NODE.h"
#include "OBJECT.h"
#include "OVERLAY.h"
#include "RANDOM.h"
#include "REWARDLAYOUT.h"
#include "SCENE.h"
#include "SNDFACTORY.h"
#include "STOPREQUEST.h"

namespace {

// ================================================================ shared helpers

constexpr const char* kStageFile = "gloamwick/stage.quorlscene";
constexpr const char* kShelvesMusic = "Oppressive Gloom.mp3";
constexpr const char* kCombatMusic = "Strength of the Titans.mp3";
constexpr const char* kFinalMusic = "Final Battle of the Dark Wizards.mp3";

// The heroes take the spots from the end of this list, in the order of
// kHeroOrder, whatever their class.
const std::vector<std::string> kStartSpots = {"cleric_start", "mage_start", "ranger_start", "warrior_start"};
constexpr int32_t kHeroOrder[] = {CLASS_WARRIOR, CLASS_RANGER, CLASS_MAGE, CLASS_CLERIC};

const char* HeroBook(int32_t classCode) {
  switch (classCode) {
    case CLASS_RANGER: return "ranger_book";
    case CLASS_WARRIOR: return "warrior_book";
    case CLASS_MAGE: return "mage_book";
    case CLASS_CLERIC: return "cleric_book";
    default: return "";
  }
}

// The plank material of an area; null for an area that keeps the stage's own.
const char* PlankMaterial(const std::string& area) {
  if (area == "forest") return "plank_verde";
  if (area == "mirkle") return "plank_morado";
  if (area.empty()) return "plank_amarillo";
  return nullptr;
}

// The cards a class brings when it is unlocked, with their counts.
const std::vector<std::pair<const char*, int>>& ClassRewardCards(int32_t classCode) {
  static const std::vector<std::pair<const char*, int>> none;
  static const std::vector<std::pair<const char*, int>> ranger = {
      {"ranger_arrow", 6}, {"ranger_poison", 4}, {"ranger_arrow_rain", 2}, {"ranger_potion", 2}};
  static const std::vector<std::pair<const char*, int>> mage = {
      {"mage_fireball", 4}, {"mage_arcane_missile", 4}, {"mage_shield", 2}, {"mage_meteor", 1}, {"mage_mana", 2}};
  static const std::vector<std::pair<const char*, int>> cleric = {{"cleric_heal", 4},
                                                                  {"cleric_greater_heal", 4},
                                                                  {"cleric_ray", 2},
                                                                  {"cleric_hammer", 1},
                                                                  {"cleric_turning_undead", 2}};
  switch (classCode) {
    case CLASS_RANGER: return ranger;
    case CLASS_MAGE: return mage;
    case CLASS_CLERIC: return cleric;
    default: return none;
  }
}

// Stops or plays a music file the load task registered; a name it lacks is
// logged and skipped.
SNDELEMENT* Music(const std::map<std::string, SNDELEMENT*>& music, const char* name) {
  const auto found = music.find(name);
  if (found == music.end() || !found->second) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GLOAMWICK::SetupEncounter", "no music %s", name);
    return nullptr;
  }
  return found->second;
}

void StopMusic(const std::map<std::string, SNDELEMENT*>& music, const char* name) {
  SNDFACTORY* sound = QUORL::FACTORY::Instance()->GetSoundFactory();
  if (SNDELEMENT* element = Music(music, name); element && sound) sound->StopSound(element);
}

void PlayMusic(const std::map<std::string, SNDELEMENT*>& music, const char* name) {
  SNDFACTORY* sound = QUORL::FACTORY::Instance()->GetSoundFactory();
  if (SNDELEMENT* element = Music(music, name); element && sound) sound->PlaySound(element);
}

// Takes the visuals of the player's cards out of the scene's list: their cards
// own them, so clearing the scene must not delete them.
void ForgetCardVisuals(QUORL::SCENE& scene, const std::vector<CARD*>& cards) {
  std::set<const QUORL::OBJECT*> visuals;
  for (const CARD* card : cards)
    if (card && card->visual) visuals.insert(card->visual);
  std::vector<QUORL::OBJECT*>& objects = scene.GetObjects();
  objects.erase(std::remove_if(objects.begin(), objects.end(),
                               [&](const QUORL::OBJECT* object) { return visuals.count(object) > 0; }),
                objects.end());
}

}  // namespace

// ================================================================ the set-up

bool GLOAMWICK::SetupEncounter(ENCOUNTER* encounter) {
  if (!encounter) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GLOAMWICK::SetupEncounter", "%s", "no encounter");
    return true;
  }
  currentEncounter = encounter;

  // The last encounter's leftovers go first: a dying enemy and its queued
  // poison tick would otherwise outlive the figures and overlays the stage
  // and the interface are about to delete.
  executions.clear();
  pickWaiting = 0;
  if (targetingStrip) targetingStrip->visible = false;
  if (draggedCard) {
    draggedCard->dragging = 0;
    draggedCard->selected = 0;
    draggedCard = nullptr;
  }
  ClearPlayedCard(playedCard);
  // The hand starts every fight in its place, whatever the arrows did.
  ResetHandSlide();
  // A hero who fell in the last fight stays out of this one and the rest.
  NoteFallenHeroes();
  std::set<CREATURE*> leftovers(encounterCreatures.begin(), encounterCreatures.end());
  leftovers.insert(heroes.begin(), heroes.end());
  leftovers.insert(enemies.begin(), enemies.end());
  leftovers.erase(nullptr);
  for (CREATURE* creature : leftovers) delete creature;
  encounterCreatures.clear();
  heroes.clear();
  enemies.clear();

  // 1-3: the stage, its plank and its orbit camera.
  QUORL::SCENE& stage = GetScene();
  stage.Clear();
  targetingStrip = nullptr;  // it was an object of the stage
  stage.Init();
  stage.DeleteLights();
  stage.Load(kStageFile);
  if (const char* plank = PlankMaterial(encounter->area)) {
    QUORL::OBJECT* table = stage.GetObjects().empty() ? nullptr : stage.GetObjects().front();
    QUORL::MATERIAL* material = QUORL::MATERIAL::LIBRARY::Instance()->Find(plank);
    if (!table || table->GetEntities().empty()) {
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GLOAMWICK::SetupEncounter", "%s", "the stage has no plank");
    } else if (!material) {
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GLOAMWICK::SetupEncounter", "no material %s", plank);
    } else {
      table->GetEntities().front()->SetMaterial(material);
    }
  }
  if (QUORL::CAMERA* camera = stage.GetSceneCamera()) {
    camera->SetMode(4);
    camera->SetPosition(5.0f, 2.0f, 0.0f);
    camera->SetAngles(180.0f, -20.0f, 0.0f);
    camera->SetDistance(StageCameraDistance());
    camera->UploadUniforms();
    camera->Update();
  }

  // 4: the interface and its overlays.
  uiScene.Clear();
  BuildUIScene();

  // 5-6: the party, on the spots from the end of the list. A hero brings the
  // stats it ended its last encounter with: its build starts it whole. A
  // hero who fell takes no spot.
  std::vector<std::string> spots = kStartSpots;
  for (int32_t classCode : kHeroOrder) {
    const auto unlocked = unlockedClasses.find(classCode);
    if (unlocked == unlockedClasses.end() || !unlocked->second || spots.empty()) continue;
    if (HasFallen(classCode)) continue;
    const auto carried = classStats.find(classCode);
    const bool carries = carried != classStats.end();
    const std::map<std::string, float> stats = carries ? carried->second : std::map<std::string, float>();
    CREATURE* hero = BuildHeroFigure(HeroBook(classCode), spots.back());
    spots.pop_back();
    if (!hero) continue;
    heroes.push_back(hero);
    encounterCreatures.push_back(hero);
    if (carries) {
      hero->stats = stats;
      RefreshFigure(hero);
    }
  }

  // 7: the enemies, enemy1, enemy2 ... as their builder lists them.
  for (const std::string& book : encounter->books) {
    CREATURE* enemy = BuildEnemyFigure(book, "enemy" + std::to_string(enemies.size() + 1));
    if (enemy) encounterCreatures.push_back(enemy);
  }

  // 8: the player's first turn.
  gameWon = false;
  activeSide = 0;
  endTurnWaiting = false;
  Reshuffle();
  // The cards of a fallen hero's class are his: none is dealt. They stay
  // the player's (allCards) but out of the draw pile.
  std::vector<CARD*>& pile = deck.drawPile;
  pile.erase(
      std::remove_if(pile.begin(), pile.end(), [this](const CARD* card) { return card && HasFallen(card->cardClass); }),
      pile.end());
  // The last fight's blows felled the whole party, though it was won: the
  // game is over as when the last hero falls in a fight.
  if (heroes.empty() && !fallenClasses.empty()) {
    phase = PHASE::COMBAT;
    GameOver();
    return true;
  }
  StartTurn();
  phase = PHASE::COMBAT;

  // 9: the music of the fight.
  StopMusic(music, kShelvesMusic);
  StopMusic(music, kCombatMusic);
  const bool final = encounter->kind == ENCOUNTER::FINAL_KIND;
  StopMusic(music, kShelvesMusic);
  PlayMusic(music, final ? kFinalMusic : kCombatMusic);
  return true;
}

float GLOAMWICK::StageCameraDistance() {
  // A window narrower than 16:9 sees less of the table's width at the same
  // distance, and four enemies (or heroes) would reach the window's edge
  // and END TURN (or DECK) at its sides: the camera stands back so that it
  // shows the table as wide as at 16:9.
  constexpr float usual = 5.0f;
  constexpr float widestFramed = 16.0f / 9.0f;
  const GAMESCENES::SCREENSIZE screen = GAMESCENES::ScreenSize(*this);
  if (screen.width <= 0.0f || screen.height <= 0.0f) return usual;
  return usual * std::max(1.0f, widestFramed / (screen.width / screen.height));
}

// ================================================================ the reward screen

bool GLOAMWICK::RewardScene() {
  const GAMESCENES::SCREENSIZE screen = GAMESCENES::ScreenSize(*this);

  // 1-7: a fresh scene with its own orthographic camera; "Victoria!", the
  // button, the background and the grey band in bands of their own
  // (BANNERSCREEN.h). The cards of the last screen are their owners': only
  // the rest of it goes. The button reads "continuar": the fight's END TURN
  // picture would name the wrong action here.
  ForgetCardVisuals(rewardScene, deck.allCards);
  INPDEVICE* mouse = INPMANAGER::Instance()->GetDevice(INPDEVICE::TYPE_MOUSE);
  const BANNERSCREEN::PARTS parts =
      BANNERSCREEN::Build(rewardScene, screen, "Reward UI scene", "Victoria!",
                          BANNERSCREEN::ButtonMaterial("continue", "gloamwick/Continue.png"), "endturn", mouse);
  const REWARDLAYOUT::LAYOUT& layout = parts.layout;
  rewardButton = parts.button;

  // 8: four cards drawn from the whole library; the same card may come twice.
  if (cardLibrary.empty()) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GLOAMWICK::RewardScene", "%s",
                        "the card library is empty: no reward cards");
  } else {
    for (int i = 0; i < REWARDLAYOUT::kCards; i++) {
      const int drawn = RandomInt(0, static_cast<int>(cardLibrary.size()) - 1);
      const std::string& id = std::next(cardLibrary.begin(), drawn)->first;
      CARD* card = CreateCardInstance(deck.allCards, id);
      if (card && card->visual) {
        QUORL::NODE* root = card->visual->GetRootNode();
        root->SetPosition(layout.cardX[size_t(i)], layout.cardY, 0.2f);
        root->SetUniformScale(layout.cardScale);
        root->SetRotation(-90.0f, 0.0f, 0.0f);
        card->visual->visible = true;
        rewardScene.Add(card->visual);
      }
    }
  }

  // 9. Drawn in the frame that builds it, as the table was in the frame
  // before: no frame of the cleared window alone shows between them. Asked
  // to end meanwhile, the frame is not presented: nothing is drawn for it.
  rewardScene.visible = true;
  phase = PHASE::REWARD_SCREEN;
  if (!QUORL::STOPREQUEST::Requested()) BANNERSCREEN::Draw(rewardScene);
  return true;
}

bool GLOAMWICK::EndOfCombat() {
  BANNERSCREEN::Draw(rewardScene);
  if (!rewardButton || rewardButton->GetState() != 2) return true;

  if (currentEncounter && currentEncounter->rewardClass != CLASS_NONE_REWARD) {
    const int32_t rewardClass = currentEncounter->rewardClass;
    const auto unlocked = unlockedClasses.find(rewardClass);
    if (unlocked == unlockedClasses.end() || !unlocked->second) {
      AddClassRewards(rewardClass);
      unlockedClasses[rewardClass] = true;
    }
  }
  Reshuffle();
  // The cards leave the screen; they stay their owners'. The rest of the
  // screen goes with the next one.
  ForgetCardVisuals(rewardScene, deck.allCards);
  rewardButton = nullptr;
  phase = PHASE::EXPLORATION_SETUP;
  return true;
}

// ================================================================ class rewards

void GLOAMWICK::AddClassRewards(int32_t classCode) {
  for (const auto& [id, count] : ClassRewardCards(classCode))
    for (int i = 0; i < count; i++) CreateCardInstance(deck.allCards, id);
}
