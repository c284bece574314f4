// The reading rules of the game's data files (see DATAFILES.h).
#include "DATAFILES.h"

#include <cctype>
#include <cstddef>

#include "JSON.h"
#include "LOG.h"

namespace DATAFILES {

namespace {

using std::json::node;

// The side flag of an effect's "flag" word; "self" is handled by the caller.
int32_t SideFromWord(const std::string& word) {
  if (word == "party") return SIDE_PARTY;
  if (word == "enemies") return SIDE_ENEMIES;
  if (word == "all") return SIDE_ALL;
  // Any other word, the empty text of a missing key included, gives no side.
  return 0;
}

// Digits only, at most nine of them (no overflow), and above 0.
bool IsPositiveWholeNumber(const std::string& text) {
  // Nine digits reach 999999999 at most, which fits an int, so `stoi` below cannot throw.
  if (text.empty() || text.size() > 9) return false;
  for (const char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  // Leading zeros are accepted: "007" passes as 7, while "000" is refused.
  return std::stoi(text) > 0;
}

}  // namespace

std::string UnescapeLineBreaks(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bound check lets a lone backslash at the very end be copied as it is. With two
    // backslashes before an "n", the first is copied and the second joins the "n" as a line feed.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      result.push_back('\n');
      ++i;
    } else {
      result.push_back(text[i]);
    }
  }
  return result;
}

EFFECT ReadEffect(node& element) {
  EFFECT effect;
  effect.type = element["type"].value.str();
  effect.typeCode = EffectCode(effect.type);
  effect.value = static_cast<int>(element["value"]);
  node& range = element["range"];
  // Tested on the text, not the number: a missing range means 1, while a written "0" stays 0.
  effect.range = range.value.empty() ? 1 : static_cast<int>(range);
  effect.target = element["target"].value.str();
  effect.stat = element["stat"].value.str();
  const std::string flag = element["flag"].value.str();
  if (flag == "self") {
    // Set after the range was read, so "self" overrides whatever range the element gives.
    effect.range = 0;  // the actor alone; the side flag stays 0
  } else {
    effect.flag = SideFromWord(flag);
  }
  return effect;
}

ACTION ReadAction(node& element) {
  ACTION action;
  action.name = element["name"].value.str();
  const std::string type = element["type"].value.str();
  // A type that is none of these three words leaves `kind` and `flags` as ACTION sets them;
  // "spell" sets the kind alone.
  if (type == "attack") {
    action.kind = 2;
    action.flags = SIDE_PARTY;
  } else if (type == "block") {
    action.kind = 3;
    action.flags = SIDE_ENEMIES;  // the actor's own side
  } else if (type == "spell") {
    action.kind = 4;
  }
  action.animation = static_cast<int>(element["animation"]);
  action.fx = element["fx"].value.str();
  // A missing "effect" key reads as an empty list, so the action simply has no effects.
  for (node& effect : element["effect"].elements) action.effects.push_back(ReadEffect(effect));
  return action;
}

CARD ReadCard(node& element) {
  CARD card;
  card.cardClass = CardClassFromWord(element["type"].value.str());
  // Only the description has its line breaks unescaped; the title is kept as written.
  card.description = UnescapeLineBreaks(element["description"].value.str());
  card.id = element["id"].value.str();
  card.iconindex = static_cast<int>(element["iconindex"]);
  card.title = element["title"].value.str();
  card.cost = static_cast<int>(element["cost"]);
  card.animation = static_cast<int>(element["animation"]);
  card.fx = element["fx"].value.str();
  for (node& effect : element["effects"].elements) card.effects.push_back(ReadEffect(effect));
  return card;
}

CREATURE ReadBook(node& element, std::string& id, std::string& shownName) {
  CREATURE creature;
  id = element["id"].value.str();
  creature.classCode = CreatureClassFromWord(element["type"].value.str());
  shownName = element["name"].value.str();
  // "stats" is a list of objects, and every key of each becomes a stat: [{"power": 3}, {"speed":
  // 2}] gives two. A name repeated in a later object overwrites the earlier value.
  for (node& part : element["stats"].elements)
    for (auto& [key, value] : part.children) creature.stats[key.str()] = static_cast<float>(value);
  for (node& action : element["actions"].elements) creature.actions.push_back(ReadAction(action));
  const auto& resistances = element["resistance"].elements;
  // Resistances are keyed by their position written as text: [5, 0, 10] is stored as "0" to 5, "1"
  // to 0 and "2" to 10. The order in the file therefore decides which is which.
  for (std::size_t i = 0; i < resistances.size(); ++i)
    creature.resistance[std::to_string(i)] = static_cast<float>(resistances[i]);
  return creature;
}

bool ReadFxEntry(node& element, FXENTRY& entry) {
  // Filled before the grid is checked, so the warning can name the entry. When the result is false
  // these three fields are already set and the description is untouched, so the caller must go by
  // the result.
  entry.id = element["id"].value.str();
  entry.file = element["file"].value.str();
  entry.sound = element["sound"].value.str();
  const std::string columns = element["x"].value.str();
  const std::string rows = element["y"].value.str();
  if (!IsPositiveWholeNumber(columns) || !IsPositiveWholeNumber(rows)) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "DATAFILES::ReadFxEntry",
                        "fx \"%s\" skipped: its grid \"%s\" by \"%s\" is not two positive whole numbers",
                        entry.id.c_str(), columns.c_str(), rows.c_str());
    return false;
  }
  // Columns and rows are joined as text, not as numbers: file "spark.png" with "4" and "02" gives
  // "sprite(spark.png,4,02)".
  entry.description = "sprite(" + entry.file + "," + columns + "," + rows + ")";
  return true;
}

}  // namespace DATAFILES
