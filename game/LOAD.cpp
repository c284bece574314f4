// The load task: everything the game plays with, built on the thread "load"
// while the intro plays (the readers are in LIBRARIES.cpp), and the shelves
// stage it builds last.
//
// Every picture and sound the load decodes is charged to the program's
// budget (LOADBUDGET.h, opened by the start hook): content of many large
// files is refused, each with a log line, once what the program holds
// would pass it. The load's end says how much it held then.
//
// Nothing here takes a lock of its own: the main thread touches none of it
// until the task has ended (the start of the game waits for the thread), and
// the engine's stores written here (materials, fonts, meshes, entities,
// nodes) lock themselves. Meshes and textures make their GL objects at their
// first draw, on the main thread.
//
// Once the program is asked to end (STOPREQUEST.h) the load gives up: between
// its steps here, between the entries of each data file, and inside the
// long decodes and layouts the readers do; the teardown waits for it a
// bounded time.
#include "FONT.h"
#include "GLOAMWICK.h"
#include "LIGHT.h"
#include "LOADBUDGET.h"
#include "LOG.h"
#include "OVERLAY.h"
#include "PROFILER.h"
#include "STOPREQUEST.h"
#include "TTF.h"

namespace {

// The program is ending (Escape, the window's close, an interrupt): the load
// gives up between its steps and between the files inside them, and says
// where once. What it built stays as it is for the teardown to empty.
bool Stopped(const char* next) {
  if (!QUORL::STOPREQUEST::Requested()) return false;
  QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "GLOAMWICK::Load", "the program is ending: the load stops before %s",
                      next);
  return true;
}

// As the load returns, however it returns: what the program holds then.
struct HELDREPORT {
  ~HELDREPORT() {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "QUORL::LOADBUDGET",
                        "Pictures and sounds decoded: %llu of %llu bytes held as the load ends",
                        (unsigned long long)QUORL::LOADBUDGET::Charged(),
                        (unsigned long long)QUORL::LOADBUDGET::Budget());
  }
};

}  // namespace

uint32_t GLOAMWICK::Load(void* argument) {
  auto* game = static_cast<GLOAMWICK*>(argument);
  if (!game) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GLOAMWICK::Load", "%s", "no game to load");
    return 1;
  }
  const HELDREPORT report;
  game->unlockedClasses[CLASS_WARRIOR] = true;
  game->LoadSeed();
  if (Stopped("the font")) return 0;
  QUORL::TTF::SetSignedDistanceField(true);
  {
    MEASURE probe("FONT_LIBRARY");
    QUORL::FONT::LIBRARY::Instance()->Find("arial");
    QUORL::OVERLAY::TextSize = 16.0f;
  }
  game->topState = TOP_NONE;
  QUORL::LIGHT::SetShadows(true);
  if (Stopped("the music")) return 0;
  game->LoadMusic();
  if (Stopped("the card scene")) return 0;
  game->BuildCardScene();
  game->CreateMaterials();
  if (Stopped("the effects")) return 0;
  game->LoadFx("resources/fx.json");
  if (Stopped("the book library")) return 0;
  game->LoadLibrary("resources/library.json");
  game->SetClassStats();
  if (Stopped("the cards")) return 0;
  {
    MEASURE probe("CARD_LIBRARY");
    game->LoadCards("resources/cards.json");
    game->DealStartingDeck();
  }
  if (Stopped("the shelves")) return 0;
  QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "GLOAMWICK::Load", "%s", "Starting------------------");
  game->deckScene.visible = false;
  game->BuildShelvesStage();
  return 0;
}

void GLOAMWICK::BuildShelvesStage() {
  BuildShelvesScene();
  if (QUORL::STOPREQUEST::Requested()) return;
  PopulateShelvesStage();
}
