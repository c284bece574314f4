// One cold XML load: a fresh process makes the menu-like page of
// parse_memory, then loads it once and frees the tree, with the engine's
// document or with pugixml (its load copies the text, as the engine's
// does). Printed, one line: the reader, the text's megabytes, the time of
// the load and of the release (fresh memory's page faults included), the
// minor page faults they took and the peak resident size beyond what was
// resident before, per byte of text. bench/xml_cold_load.sh runs it many
// times, interleaved, and takes medians.
//
//   xml_cold_load xml|pugixml MEGABYTES
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "XML.h"
#include "process_status.h"

namespace {

std::string Page(std::size_t bytes) {
  const std::string item =
      "<div class=\"row\"><span class=\"label\">Item of the shelf</span><button id=\"buy\" "
      "type=\"submit\">Buy &amp; keep</button><img src=\"item.png\" width=\"64\"/></div>\n";
  std::string text = "<root>";
  text.reserve(bytes + item.size() + 16);
  while (text.size() < bytes) text += item;
  return text + "</root>";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s xml|pugixml MEGABYTES\n", argv[0]);
    return 2;
  }
  const std::string reader = argv[1];
  const std::string text = Page(static_cast<std::size_t>(std::atof(argv[2]) * (1 << 20)));
  const std::size_t before = Status("VmRSS:");
  std::ofstream("/proc/self/clear_refs") << "5";
  const long faults = MinorFaults();
  const auto start = std::chrono::steady_clock::now();
  bool ok = false;
  if (reader == "xml") {
    auto document = std::make_unique<RAPIDXML>();
    ok = document->Load(text.c_str()) != nullptr;
  } else if (reader == "pugixml") {
    pugi::xml_document document;
    ok = document.load_buffer(text.data(), text.size(), pugi::parse_minimal);
  } else {
    std::fprintf(stderr, "unknown reader %s\n", reader.c_str());
    return 2;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const long took = MinorFaults() - faults;
  const std::size_t peak = Status("VmHWM:");
  std::printf("%s %.2f %.3f %ld %.2f%s\n", reader.c_str(), text.size() / double(1 << 20), ms, took,
              double(peak - before) / text.size(), ok ? "" : " REFUSED");
  return ok ? 0 : 1;
}
