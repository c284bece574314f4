// Style text to rules: comments out, rules split at "}", one rule per
// selector, declarations split at ";".
#include <cctype>

#include "GRPWIDGETSTYLE.h"
#include "LOG.h"

namespace {

// Parses style text into rules and keeps the property and default-style tables that parsing and
// look-ups use. ParseSheet strips comments, cuts the text at closing braces and gives each
// comma-separated selector its own rule; ParseSelector builds that rule's selector chain, and
// Process fills its declarations, finding each property's id through FindStyleId. The constructor
// fills the tables, so names resolve from the first parse. Default records sit in a map with a
// direct array index beside it, which has to be rebuilt whenever the map changes.
void TrimLeft(std::string& text) {
  size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) start++;
  text.erase(0, start);
}

// The unsigned char cast in the loop matters: isspace is undefined for negative values, which
// bytes above 127 can become.
void TrimRight(std::string& text) {
  size_t end = text.size();
  while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1]))) end--;
  text.erase(end);
}

// Cuts at every `separator`, dropping empty pieces.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  // The bound includes text.size() so that a trailing separator ends the loop cleanly. Splitting
  // ";a;;b;" gives "a" and "b".
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// Compared in this order; the first equal one wins.
struct PSEUDOCLASS {
  const char* name;
  int state;
};
constexpr PSEUDOCLASS PSEUDOCLASSES[] = {
    {"hover", GRPWIDGETSTATE::HOVER},     {"active", GRPWIDGETSTATE::ACTIVE},     {"hold", GRPWIDGETSTATE::HOLD},
    {"visited", GRPWIDGETSTATE::VISITED}, {"disabled", GRPWIDGETSTATE::DISABLED}, {"focus", GRPWIDGETSTATE::FOCUS},
    {"checked", GRPWIDGETSTATE::CHECKED}, {"selected", GRPWIDGETSTATE::SELECTED}, {"drag", GRPWIDGETSTATE::DRAG},
};

// Needs a non-empty part because it reads part[0]; Split guarantees that by dropping empty pieces.
GRPWIDGETSTYLESELECTOR* MakeSelectorPart(const std::string& part) {
  auto* selector = new GRPWIDGETSTYLESELECTOR();
  switch (part[0]) {
    case '#': selector->kind = GRPWIDGETSTYLESELECTOR::ID; break;
    case '.': selector->kind = GRPWIDGETSTYLESELECTOR::CLASS; break;
    case '@': selector->kind = GRPWIDGETSTYLESELECTOR::AT; break;
    case '*': selector->kind = GRPWIDGETSTYLESELECTOR::UNIVERSAL; break;
    default: selector->kind = GRPWIDGETSTYLESELECTOR::TAG; break;
  }
  size_t colon = part.find(':');
  if (colon != std::string::npos) {
    std::string pseudo = part.substr(colon + 1);
    for (const PSEUDOCLASS& candidate : PSEUDOCLASSES) {
      if (pseudo == candidate.name) {
        selector->state = candidate.state;
        break;
      }
    }
    // The text is cut after the first colon, so "::thumb" arrives here as ":thumb", with its
    // second colon still attached.
    if (selector->state == 0 && pseudo == ":thumb") selector->thumb = 1;
  }
  selector->name = part.substr(0, colon);
  // The leading mark is already recorded in kind, so "#menu:hover" ends as the name "menu". A tag
  // has no mark and keeps its first letter.
  if (selector->kind != GRPWIDGETSTYLESELECTOR::TAG) selector->name.erase(0, 1);
  return selector;
}

}  // namespace

GRPSTYLEPROCESSORCSS::GRPSTYLEPROCESSORCSS() { BuildPropertyMap(); }

GRPSTYLEPROCESSORCSS::~GRPSTYLEPROCESSORCSS() {
  propertyTable.clear();
  defaultStyles.DeleteElementContents();
  defaultStyles.DeleteAll();
  // The colour table is shared by every page; the next lookup makes it again.
  ReleaseNamedColorMap();
}

int GRPSTYLEPROCESSORCSS::FindStyleId(const std::string& name) const {
  // find, never operator[]: an unknown name must not grow the table.
  auto found = propertyTable.find(name);
  // Zero means unknown, so no property may be given the id 0.
  return found == propertyTable.end() ? 0 : found->second;
}

bool GRPSTYLEPROCESSORCSS::AddDefaultStyle(GRPWIDGETSTYLE* record) {
  if (record == nullptr) return false;
  // The id is read from the record's name, which must therefore be a decimal number; atoi turns
  // text without leading digits into 0.
  defaultStyles.Add(std::atoi(record->name.c_str()), record);
  IndexDefaultStyles();
  return true;
}

void GRPSTYLEPROCESSORCSS::IndexDefaultStyles() {
  // Ids are small; a stray large one stays out of the index and is found in
  // the map.
  constexpr int LARGEST_INDEXED = 1023;
  defaultIndex.assign(LARGEST_INDEXED + 1, nullptr);
  indexedCount = defaultStyles.GetSize();
  for (uint32_t i = 0; i < defaultStyles.GetSize(); i++) {
    int id = defaultStyles.FastGetKey(i);
    if (id < 0 || id > LARGEST_INDEXED) {
      // One id outside the range switches the index off for every look-up, because
      // FindDefaultStyle then sees a zero count and searches the map.
      indexedCount = 0;
      continue;
    }
    // The first record met for an id keeps the slot.
    if (!defaultIndex[id]) defaultIndex[id] = defaultStyles.FastGetElement(i);
  }
}

GRPWIDGETSTYLE* GRPSTYLEPROCESSORCSS::FindDefaultStyle(int styleId) const {
  // The count doubles as a staleness check: if the map has grown or shrunk since indexing, the
  // array is ignored and the map is searched.
  if (indexedCount == defaultStyles.GetSize() && indexedCount != 0) {
    return styleId >= 0 && static_cast<size_t>(styleId) < defaultIndex.size() ? defaultIndex[styleId] : nullptr;
  }
  int index = defaultStyles.Find(styleId);
  return index < 0 ? nullptr : defaultStyles.FastGetElement(static_cast<uint32_t>(index));
}

std::string GRPSTYLEPROCESSORCSS::StripComments(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  bool inComment = false;
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (inComment) {
      if (c == '*' && next == '/') {
        inComment = false;
        i++;
      }
    } else if (c == '/' && next == '*') {
      inComment = true;
      i++;
    } else if (c != '\n' && c != '\r' && c != '\t') {
      // Line breaks and tabs are removed, not replaced by spaces, so "ul,\tfieldset" becomes
      // "ul,fieldset".
      result += c;
    }
  }
  return result;
}

bool GRPSTYLEPROCESSORCSS::ParseSheet(GRPWIDGETSTYLESHEET* sheet, const std::string& text) {
  if (sheet == nullptr) return false;
  for (std::string ruleText : Split(StripComments(text), '}')) {
    TrimLeft(ruleText);
    size_t brace = ruleText.find('{');
    // The blank tail after the last closing brace has no opening one and ends the loop here, as
    // would any earlier piece without one.
    if (brace == std::string::npos) break;
    std::string selectors = ruleText.substr(0, brace);
    TrimRight(selectors);
    std::string block = ruleText.substr(brace + 1);
    TrimLeft(block);
    for (const std::string& selector : Split(selectors, ',')) {
      // A blank selector ("div, , span") names nothing: drop it rather than
      // keep a rule with an empty chain.
      if (selector.find_first_not_of(" ") == std::string::npos) continue;
      GRPWIDGETSTYLECLASS* rule = ParseSelector(selector, block);
      // A rule the sheet does not accept still belongs to this function and is freed.
      if (!sheet->AddClass(rule)) delete rule;
    }
  }
  return true;
}

GRPWIDGETSTYLECLASS* GRPSTYLEPROCESSORCSS::ParseSelector(const std::string& selector, std::string& block) {
  auto* rule = new GRPWIDGETSTYLECLASS();
  std::string trimmed = selector;
  TrimLeft(trimmed);
  std::vector<std::string> parts = Split(trimmed, ' ');
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    // Attribute selectors are not supported: the part leaves the chain.
    if (part->find('[') != std::string::npos) continue;
    // Walking backwards and inserting at the front keeps source order: "ol .item" gives a chain of
    // ol, then item.
    rule->chain.insert(rule->chain.begin(), MakeSelectorPart(*part));
  }
  TrimLeft(block);
  Process(rule, block);
  return rule;
}

bool GRPSTYLEPROCESSORCSS::Process(GRPWIDGETSTYLECLASS* rule, const std::string& block) {
  if (rule == nullptr) return false;
  for (const std::string& declarationText : Split(block, ';')) {
    size_t colon = declarationText.find(':');
    std::string name = declarationText.substr(0, colon);
    // Only the first colon separates name from value, so later colons stay in the value; without a
    // colon the value is empty.
    std::string value = colon == std::string::npos ? std::string() : declarationText.substr(colon + 1);
    TrimLeft(name);
    TrimRight(name);
    TrimLeft(value);
    if (name.empty()) continue;
    int styleId = FindStyleId(name);
    if (styleId == 0) {
      QUORL::DEBUG::Print(4, "GRPSTYLEPROCESSORCSS::Process", "GRPWIDGETSTYLE: unknown style  %s", name.c_str());
      continue;
    }
    auto* declaration = new GRPWIDGETSTYLE(styleId, false, 0);
    declaration->name = name;
    declaration->value = value;
    std::string copy = value;
    float number = 0.0f;
    // Only the unit is taken from this parse. It works on a copy, so the stored value stays as
    // written.
    GRPWIDGETSTYLE::ParseLength(copy, number, declaration->unit);
    auto [slot, added] = rule->declarations.try_emplace(styleId, declaration);
    // The later declaration wins. Since the key is the id, this also applies between names that
    // share one, such as background and background-image.
    if (!added) {
      delete slot->second;
      slot->second = declaration;
    }
  }
  return true;
}
