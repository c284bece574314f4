// The XML reader on any text: the load (a refused text throws the parser's
// error, which callers catch), then a walk of the tree reading every name,
// value and attribute, and typed reads of the first attribute.
#include "FUZZ.h"
#include "XML.h"

namespace {
size_t Walk(XML::ELEMENT* element, int depth) {
  size_t count = element->GetName().size() + element->GetValue().size();
  for (int i = 0; i < element->GetNumberOfAttributes(); ++i) {
    XML::ELEMENT::ATTRIBUTE* attribute = element->GetAttribute(i);
    count += attribute->GetName().size() + attribute->GetValue().size();
    if (i == 0) {
      const std::string name = attribute->GetName().str();
      int number = 0;
      double real = 0;
      bool truth = false;
      count += element->ReadAttribute(name.c_str(), number) + element->ReadAttribute(name.c_str(), real) +
               element->ReadAttribute(name.c_str(), truth);
    }
  }
  if (depth > 300) return count;
  for (int i = 0; i < element->GetNumberOfElements(); ++i) count += Walk(element->GetElement(i), depth + 1);
  return count;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  RAPIDXML document;
  try {
    if (XML::ELEMENT* root = document.Load(text)) {
      volatile size_t sink = Walk(root, 0);
      (void)sink;
    }
  } catch (const rapidxml::parse_error&) {
  }
  return 0;
}
