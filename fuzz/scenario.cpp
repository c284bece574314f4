// Scenario XML documents: the first byte picks the dialect, the rest is the
// document, parsed and walked section by section into records.
#include <stdexcept>
#include <string>

#include "FUZZ.h"
#include "GRPSCENARIODOCUMENT.h"
#include "XML.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZINPUT input(data, size);
  const bool newer = input.Take<uint8_t>() & 1;
  std::string text = input.Rest();
  text.resize(strnlen(text.c_str(), text.size()));
  RAPIDXML document;
  XML::ELEMENT* root = nullptr;
  try {
    root = document.Load(text);
  } catch (const std::exception&) {
    return 0;
  }
  GRPSCENARIODOCUMENT scenario(newer ? GRPSCENARIODOCUMENT::NEWER : GRPSCENARIODOCUMENT::OLDER);
  scenario.SetDocumentPath("fuzz.xml");
  scenario.ParseFile(root);
  return 0;
}
