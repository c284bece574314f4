// QUORL::FONT::LIBRARY: the fonts folder listed and indexed once, fonts
// found by file name or family.
#include <memory>

#include "FACTORY.h"
#include "FONT.h"
#include "GRPFACTORY.h"
#include "GRPFILE.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"
#include "ZLAZY.h"
#include "ZMUTEX.h"

namespace QUORL {

namespace {

constinit ZLAZY<FONT::LIBRARY> instance;

// Re-entrant: Find may run while the library's first user still indexes
// on the load thread. Made once for the process.
ZMUTEX* LibraryMutex() {
  static ZMUTEX* mutex = FACTORY::Instance() ? FACTORY::Instance()->CreateMutex() : nullptr;
  return mutex;
}

}  // namespace

FONT::LIBRARY::LIBRARY() : folder(RESOURCEFOLDERS::Instance()->GetFolder("fonts")) {}

FONT::LIBRARY::~LIBRARY() {
  for (FONT* font : fonts) delete font;
}

FONT::LIBRARY* FONT::LIBRARY::Instance() {
  return instance.Get([] {
    LIBRARY* library = new LIBRARY;
    library->Init();
    return library;
  });
}

void FONT::LIBRARY::Destroy() {
  // The slot first, on its own: Instance holds the slot's lock while Init
  // takes the library's, so the two are never taken the other way round.
  LIBRARY* library = instance.Take();
  SetCurrent(nullptr);
  ZMUTEXLOCK lock(LibraryMutex());
  delete library;
}

void FONT::LIBRARY::Init() {
  ZMUTEXLOCK lock(LibraryMutex());
  LOG* log = LOG::GetInstance();
  log->Print("QUORL::FONT::LIBRARY::Init", 0, "Initializing font manager");
  if (initialised) return;
  const std::string path = RESOURCEFOLDERS::Instance()->GetFolder("fonts");
  log->Print("QUORL::FONT::LIBRARY::Init", 0, "Font dir: %s", path.c_str());

  FACTORY* factory = FACTORY::Instance();
  GRPFACTORY* graphics = factory ? factory->GetGraphicsFactory() : nullptr;
  std::unique_ptr<GRPDIR> directory(graphics ? graphics->CreateDirectory() : nullptr);
  std::vector<std::string> names;
  if (directory) directory->List(path, names, GRPDIR::FLAG_FILES);
  log->Print("QUORL::FONT::LIBRARY::Init", 0, "%d fonts available", int(names.size()));

  // Every file is tried, whatever its extension; one that cannot be read
  // stays listed, empty.
  for (const std::string& name : names) {
    FONT* font = NewFont();
    if (font->Open(name)) font->IndexFont();
  }
  initialised = true;
}

FONT* FONT::LIBRARY::NewFont() {
  ZMUTEXLOCK lock(LibraryMutex());
  FONT* font = new FONT;
  font->library = this;
  fonts.push_back(font);
  return font;
}

FONT* FONT::LIBRARY::Find(const std::string& name, int32_t flags) {
  ZMUTEXLOCK lock(LibraryMutex());
  FONT* found = nullptr;
  FONT* candidate = nullptr;
  for (FONT* font : fonts) {
    if (font->fileName == name) {
      found = font;
      break;
    }
    if (!font->family.empty() && font->family == name) {
      candidate = font;
      if (font->styleFlags == flags) {
        found = font;
        break;
      }
    }
  }
  if (!found) found = candidate;
  if (found) {
    SetCurrent(found);
  } else if (missing.insert(name).second) {
    // Once a name: texts are made with the current font whatever they ask.
    const FONT* kept = GetCurrent();
    if (kept)
      LOG::GetInstance()->Print("QUORL::FONT::LIBRARY::Find", DEBUG::LEVEL_WARNING,
                                "No font \"%s\": texts use \"%s\" instead", name.c_str(),
                                kept->family.empty() ? kept->fileName.c_str() : kept->family.c_str());
    else
      LOG::GetInstance()->Print("QUORL::FONT::LIBRARY::Find", DEBUG::LEVEL_WARNING,
                                "No font \"%s\" nor a current one: texts are not drawn", name.c_str());
  }
  return found;
}

FONT* FONT::LIBRARY::GetFiled(const std::string& familyName, int32_t flags) const {
  const auto family = families.find(familyName);
  if (family == families.end()) return nullptr;
  const auto font = family->second.find(flags);
  return font != family->second.end() ? font->second : nullptr;
}

}  // namespace QUORL
