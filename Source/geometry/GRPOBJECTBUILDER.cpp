// The builder singleton: its lifecycle and its members.
#include "GRPOBJECTBUILDER.h"

#include <new>

#include "FACTORY.h"
#include "GRPFONTMANAGER.h"
#include "GRPOBJECTLIBRARY.h"
#include "ZMUTEX.h"

// Holds the one shared builder and ties its helpers to its life. GetInstance makes it on demand,
// and construction runs Init, which fills in the mutex, font manager and two algorithm objects;
// DestroyInstance takes the builder out of the holder and deletes it, helpers included.
ZLAZY<GRPOBJECTBUILDER> GRPOBJECTBUILDER::instance;

// ================================================================ lifecycle

GRPOBJECTBUILDER* GRPOBJECTBUILDER::GetInstance() {
  return instance.Get([] { return new (std::nothrow) GRPOBJECTBUILDER; });
}

void GRPOBJECTBUILDER::DestroyInstance() { delete instance.Take(); }

GRPOBJECTBUILDER* GRPOBJECTBUILDER::FindInstance() { return instance.Peek(); }

GRPOBJECTBUILDER::GRPOBJECTBUILDER() { Init(); }

// Each helper is made only while its pointer is null, so a repeated call keeps what exists and
// tries again for an allocation that gave null.
void GRPOBJECTBUILDER::Init() {
  if (!mutex) mutex = QUORL::FACTORY::Instance()->CreateMutex();
  CreateFontManager();
  if (!earClipping) earClipping = new (std::nothrow) GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR;
  if (!extrude) extrude = new (std::nothrow) GRPOBJECTBUILDERALGORITHMEXTRUDE;
}

GRPFONTMANAGER* GRPOBJECTBUILDER::CreateFontManager() {
  if (!fontManager) fontManager = new (std::nothrow) GRPFONTMANAGER;
  return fontManager;
}

GRPOBJECTBUILDER::~GRPOBJECTBUILDER() {
  delete fontManager;
  fontManager = nullptr;
  // The library lives as long as the builder: the cube looks meshes up in it.
  GRPOBJECTLIBRARY::DestroyInstance();
  delete mutex;
  mutex = nullptr;
  delete extrude;
  extrude = nullptr;
  delete earClipping;
  earClipping = nullptr;
}
