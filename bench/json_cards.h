// The card data the JSON benchmarks share (json_bench, and the "cards" shape
// of parse_memory that cold_load.sh loads): plain JSON indented with tabs.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace bench {

// Plain JSON (no comments, no escapes) indented with tabs, which the reader
// drops, so both readers take the same document. Numbers are written the way
// nlohmann prints them back.
inline std::string GameData(std::size_t target) {
  std::mt19937 random(42);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
  static const char* const words[] = {"iron", "sword", "ember", "tide", "gloam", "wick", "shelf", "rune", "ash"};
  static const char* const classes[] = {"warrior", "mage", "rogue", "neutral"};
  auto word = [&] { return std::string(words[pick(9)]); };

  std::string out = "{\n\t\"version\": 3,\n\t\"cards\": [";
  for (int card = 0; out.size() < target; ++card) {
    out += card ? ",\n\t\t{" : "\n\t\t{";
    out += "\"id\": \"card_" + std::to_string(card) + "\", ";
    out += "\"name\": \"" + word() + " " + word() + "\", ";
    out += "\"class\": \"" + std::string(classes[pick(4)]) + "\", ";
    out += "\"cost\": " + std::to_string(pick(10)) + ", ";
    out += "\"attack\": " + std::to_string(pick(20)) + "." + (pick(2) ? "5" : "25") + ", ";
    out += "\"rare\": " + std::string(pick(2) ? "true" : "false") + ", ";
    out += "\"owner\": null, ";
    out += "\"tags\": [\"" + word() + "\", \"" + word() + "\", " + std::to_string(pick(100)) + "],\n\t\t\t";
    out += "\"effects\": [";
    const int effects = 1 + pick(3);
    for (int e = 0; e < effects; ++e)
      out += std::string(e ? ", " : "") + "{\"type\": \"" + word() + "\", \"value\": " + std::to_string(pick(9) - 3) +
             ", \"target\": \"" + word() + "\"}";
    out += "],\n\t\t\t\"art\": {\"x\": " + std::to_string(pick(512)) + ", \"y\": " + std::to_string(pick(512)) +
           ", \"sheet\": \"cards/" + word() + ".png\"}}";
  }
  out += "\n\t],\n\t\"fx\": [{\"id\": \"burn\", \"file\": \"fx/burn.png\", \"x\": 2, \"y\": 3}]\n}\n";
  return out;
}

}  // namespace bench
