// Peak memory of one parse, per byte of text: the engine's JSON and XML
// readers beside nlohmann::json and pugixml on the same generated document.
//
//   parse_memory READER SHAPE MEGABYTES
//
// READER: json (std::json::parse), nlohmann, rapidjson (its DOM), simdjson
// (its DOM, a fresh parser), xml (RAPIDXML::Load), pugixml; xml-read and
// pugixml-read load and then read every element's name and value and every
// attribute's name and value (the engine's through GetName, GetValue and
// GetAttribute(index), as the page and scenario readers read them) before
// the tree goes.
// A SHAPE holding a "/" is a file to read (MEGABYTES is then ignored), such
// as the public-shaped documents of make_public_json.py.
// SHAPE, for the JSON readers: digits ("[0,1,2,...]": one value every two
// bytes), deep (objects nested 24 levels, each level's members beside the
// next level), strings (an array of 4 KB strings), game (card records),
// cards (json_bench's card data, indented with tabs).
// For the XML readers: tiny ("<a/>" over and over), mixed (one character of
// text between tiny elements), attributes (tiny elements with two short
// attributes), page (a menu-like page), osm (a map export: nodes with eight
// attributes each, some with tags, and ways listing node references).
//
// The text is made first; then the peak resident size is reset, the parse
// runs and the tree is freed. Printed, one line: the reader, the shape, the
// text's bytes, the peak beyond the resident size before the parse (per byte
// of text too), what stays resident after the tree is freed, and the same
// after malloc_trim (what the heap, rather than the reader, keeps). Each run
// is a fresh process: see parse_memory.sh.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <rapidjson/document.h>
#include <simdjson.h>
#include <string>

#include "JSON.h"
#include "XML.h"
#include "json_cards.h"
#include "process_status.h"

namespace {

// --- documents ----------------------------------------------------------------

std::string Digits(std::size_t bytes) {
  std::string text(bytes | 1, ',');
  text.front() = '[';
  text.back() = ']';
  for (std::size_t i = 1; i + 1 < text.size(); i += 2) text[i] = char('0' + i % 10);
  return text;
}

std::string Deep(std::size_t bytes) {
  // Each level: a handful of members, then the next level; the innermost
  // level takes the remaining bytes as members.
  const int levels = 24;
  std::string open, close;
  for (int level = 0; level < levels; ++level) {
    open += "{\"n\": " + std::to_string(level) + ", \"name\": \"level\", \"next\": ";
    close += "}";
  }
  std::string inner = "{";
  for (int i = 0; inner.size() + open.size() + close.size() < bytes; ++i)
    inner += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
  inner += "\"end\": 0}";
  return open + inner + close;
}

std::string Strings(std::size_t bytes) {
  std::string text = "[";
  const std::string piece(4096, 'x');
  while (text.size() < bytes) text += "\"" + piece + "\",";
  text.back() = ']';
  return text;
}

std::string Game(std::size_t bytes) {
  std::string text = "{\"cards\": [\n";
  for (int i = 0; text.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    text += "  {\"id\": \"card_" + n + "\", \"name\": \"Carta " + n + "\", \"cost\": " + std::to_string(i % 7) +
            ", \"rare\": " + (i % 5 ? "false" : "true") +
            ", \"tags\": [\"fuego\", \"hielo\"], \"power\": " + std::to_string(i % 13) + ".5},\n";
  }
  text += "  {}]}\n";
  return text;
}

// Shaped like a map export: indented, attribute-heavy, few texts.
std::string Osm(std::size_t bytes) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\" generator=\"quorl bench\">\n"
      " <bounds minlat=\"40.4000000\" minlon=\"-3.7200000\" maxlat=\"40.4300000\" maxlon=\"-3.6800000\"/>\n";
  text.reserve(bytes + 4096);
  const char* const users[] = {"mapper", "cartografa_madrid", "osmfan42", "calles"};
  const char* const keys[][2] = {{"highway", "residential"}, {"name", "Calle de Alcala"}, {"amenity", "cafe"},
                                 {"building", "yes"},        {"surface", "asphalt"},      {"oneway", "yes"}};
  long long id = 25000000;
  for (int i = 0; text.size() < bytes; ++i) {
    const std::string common = "\" version=\"" + std::to_string(1 + i % 7) + "\" changeset=\"" +
                               std::to_string(60000000 + i * 37 % 900000) + "\" timestamp=\"2019-0" +
                               std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) + "T10:2" +
                               std::to_string(i % 10) + ":33Z\" user=\"" + users[i % 4] + "\" uid=\"" +
                               std::to_string(100000 + i * 13 % 800000) + "\"";
    if (i % 10 != 9) {
      char where[64];
      std::snprintf(where, sizeof where, " lat=\"40.%07d\" lon=\"-3.%07d\"", 4000000 + i * 7919 % 300000,
                    6800000 + i * 104729 % 400000);
      text += " <node id=\"" + std::to_string(id++) + "\" visible=\"true" + common + where;
      if (i % 4 != 0) {
        text += "/>\n";
        continue;
      }
      text += ">\n  <tag k=\"" + std::string(keys[i % 6][0]) + "\" v=\"" + keys[i % 6][1] + "\"/>\n </node>\n";
    } else {
      text += " <way id=\"" + std::to_string(id++) + "\" visible=\"true" + common + ">\n";
      for (int n = 0; n < 8; ++n) text += "  <nd ref=\"" + std::to_string(id - 1 - n * 3) + "\"/>\n";
      for (int t = 0; t < 3; ++t)
        text += "  <tag k=\"" + std::string(keys[(i + t) % 6][0]) + "\" v=\"" + keys[(i + t) % 6][1] + "\"/>\n";
      text += " </way>\n";
    }
  }
  return text + "</osm>\n";
}

std::string Xml(const char* shape, std::size_t bytes) {
  std::string item;
  if (!std::strcmp(shape, "tiny"))
    item = "<a/>";
  else if (!std::strcmp(shape, "mixed"))
    item = "x<a/>";
  else if (!std::strcmp(shape, "attributes"))
    item = "<a b=\"1\" c=\"2\"/>";
  else if (!std::strcmp(shape, "page"))
    item =
        "<div class=\"row\"><span class=\"label\">Item of the shelf</span><button id=\"buy\" "
        "type=\"submit\">Buy &amp; keep</button><img src=\"item.png\" width=\"64\"/></div>\n";
  else if (!std::strcmp(shape, "osm"))
    return Osm(bytes);
  else
    return "";
  std::string text = "<root>";
  text.reserve(bytes + item.size() + 16);
  while (text.size() < bytes) text += item;
  return text + "</root>";
}

// --- memory -------------------------------------------------------------------

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every name and value below the element, attributes' too, as callers read
// them.
std::size_t ReadEverything(XML::ELEMENT* element) {
  std::size_t bytes = element->GetName().size() + element->GetValue().size();
  for (int i = 0; i < element->GetNumberOfAttributes(); ++i) {
    XML::ELEMENT::ATTRIBUTE* attribute = element->GetAttribute(i);
    bytes += attribute->GetName().size() + attribute->GetValue().size();
  }
  for (int i = 0; i < element->GetNumberOfElements(); ++i) bytes += ReadEverything(element->GetElement(i));
  return bytes;
}

std::size_t ReadEverything(const pugi::xml_node& node) {
  std::size_t bytes = std::strlen(node.name()) + std::strlen(node.value());
  for (const pugi::xml_attribute& attribute : node.attributes())
    bytes += std::strlen(attribute.name()) + std::strlen(attribute.value());
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) bytes += ReadEverything(child);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: %s json|nlohmann|rapidjson|simdjson|xml|pugixml|xml-read|pugixml-read SHAPE MEGABYTES\n",
                 argv[0]);
    return 2;
  }
  const std::string reader = argv[1];
  const char* shape = argv[2];
  const std::size_t bytes = static_cast<std::size_t>(std::atof(argv[3]) * (1 << 20));
  const bool json = reader == "json" || reader == "nlohmann" || reader == "rapidjson" || reader == "simdjson";
  std::string text;
  if (std::strchr(shape, '/') != nullptr) {
    text = ReadFile(shape);
    shape = std::strrchr(shape, '/') + 1;
  } else if (json) {
    if (!std::strcmp(shape, "digits"))
      text = Digits(bytes);
    else if (!std::strcmp(shape, "deep"))
      text = Deep(bytes);
    else if (!std::strcmp(shape, "strings"))
      text = Strings(bytes);
    else if (!std::strcmp(shape, "game"))
      text = Game(bytes);
    else if (!std::strcmp(shape, "cards"))
      text = bench::GameData(bytes);
  } else {
    text = Xml(shape, bytes);
  }
  if (text.empty()) {
    std::fprintf(stderr, "unknown shape %s\n", shape);
    return 2;
  }

  // The tree is made and freed inside the block; the peak falls inside it.
  malloc_trim(0);
  const std::size_t before = Status("VmRSS:");
  ResetPeak();
  const auto start = std::chrono::steady_clock::now();
  bool ok = false;
  {
    if (reader == "json") {
      std::json::node tree = std::json::parse(text);
      ok = tree.name == "root";
    } else if (reader == "nlohmann") {
      nlohmann::json tree = nlohmann::json::parse(text, nullptr, false);
      ok = !tree.is_discarded();
    } else if (reader == "rapidjson") {
      rapidjson::Document tree;
      tree.Parse(text.c_str(), text.size());
      ok = !tree.HasParseError();
    } else if (reader == "simdjson") {
      // Its parser needs padding after the text; that copy is its cost.
      simdjson::dom::parser parser;
      simdjson::dom::element tree;
      ok = parser.parse(text.data(), text.size(), true).get(tree) == simdjson::SUCCESS;
    } else if (reader == "xml" || reader == "xml-read") {
      auto document = std::make_unique<RAPIDXML>();
      try {
        XML::ELEMENT* root = document->Load(text.c_str());
        ok = root != nullptr;
        if (ok && reader == "xml-read") ok = ReadEverything(root) > 0;
      } catch (const rapidxml::parse_error&) {
      }
    } else if (reader == "pugixml" || reader == "pugixml-read") {
      pugi::xml_document document;
      ok = document.load_buffer(text.data(), text.size(), pugi::parse_minimal);
      if (ok && reader == "pugixml-read") ok = ReadEverything(document) > 0;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::size_t peak = Status("VmHWM:");
  const std::size_t after = Status("VmRSS:");
  malloc_trim(0);
  const std::size_t trimmed = Status("VmRSS:");
  const double mb = 1 << 20;
  std::printf("%-8s %-10s %8.1f MB  peak %8.1f MB  %6.2f B/B  kept %7.1f MB  kept-after-trim %7.1f MB  %8.4f s%s\n",
              reader.c_str(), shape, text.size() / mb, (peak - before) / mb, double(peak - before) / text.size(),
              (double(after) - before) / mb, (double(trimmed) - before) / mb, seconds, ok ? "" : "  REFUSED");
  return 0;
}
