// The game's data files ("cards.json", "library.json", "fx.json"): the first
// byte picks the file's list, the rest is its text. The bounds' shape check,
// then, for a text it passes, every entry through its record reader and
// every name it gives through the name check.
#include <string>

#include "DATAFILELIMITS.h"
#include "DATAFILES.h"
#include "FUZZ.h"
#include "JSON.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZINPUT input(data, size);
  const int kind = input.Take<uint8_t>() % 3;
  const std::string text = input.Rest();
  if (text.size() > DATAFILES::kMaxFileBytes || !DATAFILES::ShapeFault(text).empty()) return 0;
  std::json::node root = std::json::parse(text);
  const char* const lists[] = {"cards", "library", "fx"};
  for (std::json::node& element : root[lists[kind]].elements) {
    if (kind == 0) {
      DATAFILES::ReadCard(element);
    } else if (kind == 1) {
      std::string id, shownName;
      DATAFILES::ReadBook(element, id, shownName);
      DATAFILES::NameFault("", "gloamwick/" + element["file"].value.str());
    } else {
      DATAFILES::FXENTRY entry;
      DATAFILES::ReadFxEntry(element, entry);
      DATAFILES::NameFault("", entry.file);
      DATAFILES::NameFault("", entry.sound);
    }
  }
  return 0;
}
