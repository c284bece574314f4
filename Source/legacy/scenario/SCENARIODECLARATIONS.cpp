// The declaration sections every other section relies on: "head", "config"
// (fonts, light adjustments, scale), "definitions" with their lookup, and
// "strings" with its languages.
#include <algorithm>
#include <cstring>
#include <new>

#include "GRPFONTMANAGER.h"
#include "GRPOBJECTBUILDER.h"
#include "GRPSCENARIODOCUMENT.h"
#include "LOG.h"

namespace {

// Stores the record in its table: the older reader appends (duplicates
// kept), the newer replaces a record of the same name.
template <class RECORD>
void Keep(std::vector<std::unique_ptr<RECORD>>& table, std::unique_ptr<RECORD> record, bool replaceSameName) {
  // Nameless records share the empty name, so for the newer reader a second nameless light
  // replaces the first.
  if (replaceSameName) {
    for (std::unique_ptr<RECORD>& kept : table)
      if (kept->name == record->name) {
        // The new record takes over the old one's position, so the table keeps the order in which
        // names first appeared.
        kept = std::move(record);
        return;
      }
  }
  table.push_back(std::move(record));
}

}  // namespace

// --- head ---------------------------------------------------------------------

bool GRPSCENARIODOCUMENT::ProcessHead(XML::ELEMENT* section) {
  return ForEachEntry(section, [this](XML::ELEMENT* entry) {
    const std::string& key = entry->GetName();
    const std::string& value = entry->GetValue();
    if (dialect == NEWER) {
      // The newer reader keeps one value per key, the last one given, at the place of the first.
      // The older one lists every entry, repeated keys included.
      for (auto& kept : head)
        if (kept.first == key) {
          kept.second = value;
          return true;
        }
    }
    head.emplace_back(key, value);
    return true;
  });
}

// --- config -------------------------------------------------------------------

void GRPSCENARIODOCUMENT::ReadFlag(XML::ELEMENT* entry, const char* name, bool& out) const {
  if (dialect == NEWER) {
    entry->GetAttributeBool(name, out);
    return;
  }
  std::string text;
  // For the older reader an attribute that is there but empty counts as not given, so the caller's
  // default survives.
  if (entry->GetAttributeValue(name, text) && !text.empty()) out = entry->AsBool(name);
}

// Tells whether a value was given, which ReadLight turns into its "given" bits. The older path
// parses a double and narrows it, and leaves the output alone when there is nothing to read.
bool GRPSCENARIODOCUMENT::ReadReal(XML::ELEMENT* entry, const char* name, float& out) const {
  if (dialect == NEWER) return entry->GetAttributeFloat(name, out);
  double value = 0.0;
  if (!ReadWhenNotEmpty(entry, name, value)) return false;
  out = static_cast<float>(value);
  return true;
}

bool GRPSCENARIODOCUMENT::ReadFont(XML::ELEMENT* entry) {
  std::unique_ptr<FONT> font(new (std::nothrow) FONT());
  if (!font) return false;
  // Name and file are both required. A font without either is dropped and false goes back to the
  // section walk, while the attributes below are optional and keep the description's defaults.
  if (!entry->GetAttributeValue("name", font->name)) return false;
  if (!entry->GetAttributeValue("file", font->file)) return false;
  GRPFONTDESCRIPTION& description = font->description;
  if (dialect == NEWER)
    entry->GetAttributeInt("quality", description.quality);
  else
    ReadWhenNotEmpty(entry, "quality", description.quality);
  ReadFlag(entry, "back", description.back);
  ReadReal(entry, "extrude", description.extrude);
  ReadFlag(entry, "front", description.front);
  ReadFlag(entry, "reversenormals", description.reversenormals);
  ReadFlag(entry, "unifynormals", description.unifynormals);
  Keep(fonts, std::move(font), dialect == NEWER);
  return true;
}

bool GRPSCENARIODOCUMENT::ReadLight(XML::ELEMENT* entry) {
  std::unique_ptr<LIGHT> light(new (std::nothrow) LIGHT());
  if (!light) return false;
  // The name is optional here, unlike a font's.
  entry->GetAttributeValue("name", light->name);
  // The bit records that the document gave the value, so a multiplier written with the default's
  // own number can still be told from one left out.
  if (ReadReal(entry, "multiplier", light->multiplier)) light->given |= LIGHT::GIVEN_MULTIPLIER;
  // The attribute names are spelled so in every document.
  if (ReadReal(entry, "constantattenuattion", light->constant)) light->given |= LIGHT::GIVEN_CONSTANT;
  if (ReadReal(entry, "linearattenuattion", light->linear)) light->given |= LIGHT::GIVEN_LINEAR;
  if (ReadReal(entry, "quadraticattenuattion", light->quadratic)) light->given |= LIGHT::GIVEN_QUADRATIC;
  if (ReadReal(entry, "cubicattenuattion", light->cubic)) light->given |= LIGHT::GIVEN_CUBIC;
  Keep(lights, std::move(light), dialect == NEWER);
  return true;
}

void GRPSCENARIODOCUMENT::ReadScale(XML::ELEMENT* entry) {
  // Every "scale" entry starts again from 1, so a second entry inherits nothing from the first.
  // For the newer reader x="2" alone gives (2, 1, 1).
  scale = GRPVECTOR(1.0f, 1.0f, 1.0f);
  if (dialect == NEWER) {
    entry->GetAttributeFloat("x", scale.x);
    entry->GetAttributeFloat("y", scale.y);
    entry->GetAttributeFloat("z", scale.z);
    return;
  }
  // The older reader assigns all three axes, so the 1 set above does not survive for an axis left
  // out: it becomes whatever AsDouble yields.
  scale.x = static_cast<float>(entry->AsDouble("x"));
  scale.y = static_cast<float>(entry->AsDouble("y"));
  scale.z = static_cast<float>(entry->AsDouble("z"));
}

bool GRPSCENARIODOCUMENT::LoadFonts() {
  const char* source = Source("GRPFILE3DXML::ProcessConfig", "GRPMODELXML::ProcessConfig");
  std::vector<FONT*> order;
  // Borrowed pointers: the newer reader's sort by name changes the loading order only, while the
  // table keeps its own order and ownership.
  for (const std::unique_ptr<FONT>& font : fonts) order.push_back(font.get());
  if (dialect == NEWER)
    std::stable_sort(order.begin(), order.end(), [](FONT* a, FONT* b) { return a->name < b->name; });

  // The builder is asked for only when there is a font to load, so a document without fonts
  // succeeds even where no builder or font manager exists.
  GRPOBJECTBUILDER* builder = order.empty() ? nullptr : GRPOBJECTBUILDER::GetInstance();
  GRPFONTMANAGER* manager = builder ? builder->GetFontManager() : nullptr;
  for (FONT* font : order) {
    bool loaded = false;
    if (manager && FileNameAccepted(source, font->file, "fonts"))
      loaded = manager->Load(font->file, font->name.c_str(), &font->description);
    if (!loaded) {
      QUORL::DEBUG::Print(1, source, "TTF file not loaded! %s", font->file.c_str());
      // One cause is enough to end the loading: no manager, a refused file name or a failed Load.
      // Fonts loaded before this one are not taken back.
      return false;
    }
  }
  return true;
}

bool GRPSCENARIODOCUMENT::ProcessConfig(XML::ELEMENT* section) {
  const bool read = ForEachEntry(section, [this](XML::ELEMENT* entry) {
    const std::string_view kind = XML::ElementName(entry);
    if (kind == "font") return ReadFont(entry);
    if (kind == "light") return ReadLight(entry);
    if (kind == "scale") ReadScale(entry);
    return true;
  });
  // Fonts are loaded after the whole section has been read. A bad entry therefore means that no
  // font is loaded, and for the newer reader a replaced font is never loaded at all.
  return read && LoadFonts();
}

// --- definitions --------------------------------------------------------------

namespace {

// Eight bytes at a time, each step one multiply: names are short, and a
// byte-by-byte hash would be a chain of multiplies as long as the name.
uint32_t NameHash(std::string_view name) {
  constexpr uint64_t MIX = 0x9E3779B97F4A7C15ull;
  // Starting from the length keeps apart names that differ only in trailing zero bytes, which the
  // zero-filled tail below could not do.
  uint64_t hash = name.size() * MIX;
  size_t at = 0;
  for (; at + 8 <= name.size(); at += 8) {
    uint64_t word;
    // Copied rather than read through a cast pointer, since the characters need not be aligned for
    // a 64-bit read. The word follows the machine's byte order, so the hash is good only within
    // the running program.
    std::memcpy(&word, name.data() + at, 8);
    hash = (hash ^ word) * MIX;
    hash ^= hash >> 29;
  }
  // The last 0 to 7 bytes, packed from the low end. A name of 10 characters gives one full word
  // above, then two bytes here at shifts 0 and 8.
  uint64_t tail = 0;
  for (size_t i = at; i < name.size(); ++i)
    tail |= static_cast<uint64_t>(static_cast<unsigned char>(name[i])) << (8 * (i - at));
  hash = (hash ^ tail) * MIX;
  // A multiply carries changes upwards, so the high half is folded into the low one, whose lowest
  // bits pick the slot.
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

// Names are short: compared inline, without a library call.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The slot of the name in the table, or the empty slot where it would go.
size_t SlotOf(const std::vector<uint64_t>& slots, const std::vector<std::pair<std::string, int32_t>>& definitions,
              std::string_view name, uint32_t hash) {
  // The mask works only because the slot count is a power of two: it starts at 64 and is only ever
  // doubled.
  const size_t mask = slots.size() - 1;
  // Steps to the next slot on a collision and wraps at the end. The loop has no other exit than a
  // match or an empty slot, so the table must never be full; keeping it at most half full sees to
  // that.
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint64_t slot = slots[i];
    if (slot == 0) return i;
    // A slot holds the hash in its upper 32 bits and the position plus one in its lower 32.
    // Comparing hashes first avoids reading the strings of most other names, and the name check
    // settles equal hashes.
    if (static_cast<uint32_t>(slot >> 32) == hash && SameName(definitions[static_cast<uint32_t>(slot) - 1].first, name))
      return i;
  }
}

}  // namespace

const std::pair<std::string, int32_t>* GRPSCENARIODOCUMENT::FindDefinition(std::string_view name) const {
  // SlotOf must not see an empty table: its mask would wrap to the largest size_t and the first
  // read would be out of range.
  if (definitionSlots.empty()) return nullptr;
  const uint64_t slot = definitionSlots[SlotOf(definitionSlots, definitions, name, NameHash(name))];
  // Points into the definitions vector, so it is good only until the next definition is added or
  // room is reserved.
  return slot == 0 ? nullptr : &definitions[static_cast<uint32_t>(slot) - 1];
}

void GRPSCENARIODOCUMENT::MakeRoomForDefinitions(size_t total) {
  // Keeps at least two slots per definition. 32 definitions fit the first 64 slots; 40 need 80, so
  // the size doubles to 128.
  if (total * 2 <= definitionSlots.size()) return;
  // Twice the room, filled again in document order, so the first of a name
  // stays the one found.
  size_t size = definitionSlots.empty() ? 64 : definitionSlots.size();
  while (total * 2 > size) size *= 2;
  // Slot places depend on the mask, so old slots cannot be carried over: the table is cleared and
  // each definition is put in again.
  definitionSlots.assign(size, 0);
  const auto indexed = static_cast<uint32_t>(definitions.size());
  // IndexDefinition does not call back into this function from here, because the table is already
  // large enough for all definitions listed.
  for (uint32_t earlier = 0; earlier < indexed; ++earlier) IndexDefinition(earlier);
}

void GRPSCENARIODOCUMENT::IndexDefinition(uint32_t position) {
  // The new room holds every definition listed, this one too.
  if (definitions.size() * 2 > definitionSlots.size()) return MakeRoomForDefinitions(definitions.size());
  const std::string& name = definitions[position].first;
  const uint32_t hash = NameHash(name);
  uint64_t& slot = definitionSlots[SlotOf(definitionSlots, definitions, name, hash)];
  // A filled slot means the name is already indexed and is left alone. The older reader's
  // duplicates thus stay in the list, but lookups find the first. Adding one to the position keeps
  // 0 free to mean "empty".
  if (slot == 0) slot = (static_cast<uint64_t>(hash) << 32) | (position + 1);
}

bool GRPSCENARIODOCUMENT::ProcessDefinitions(XML::ELEMENT* section) {
  // Room for a long list at once; small nested lists (a "layout" per
  // command) grow the usual way rather than by exact steps.
  const size_t more = section ? static_cast<size_t>(section->GetNumberOfElements()) : 0;
  // An empty list facing 100 entries reserves them at once and gets 256 slots. With 100 held, a
  // nested list of 3 skips this.
  if (more > definitions.size()) {
    definitions.reserve(definitions.size() + more);
    MakeRoomForDefinitions(definitions.size() + more);
  }
  return ForEachEntry(section, [this](XML::ELEMENT* entry) {
    std::string name;
    int32_t value = 0;
    if (dialect == OLDER) {
      // For the older reader a missing or empty name fails the section; definitions added before
      // it stay.
      if (!entry->GetAttributeValue("name", name) || name.empty()) return false;
      value = entry->AsInt("value");
    } else {
      name = entry->GetAttributeString("name");
      entry->GetAttributeInt("value", value);
      // The newer reader keeps the first value of a name and only logs the second.
      if (const auto* known = FindDefinition(name)) {
        QUORL::DEBUG::Print(4, "GRPMODELXML::ProcessDefinitions", "Error! Redefinition of %s:%d as %s:%d", name.c_str(),
                            known->second, name.c_str(), value);
        return true;
      }
    }
    // The definition must be in the list before it is indexed, as IndexDefinition reads the name
    // back from there and counts it when checking the room.
    definitions.emplace_back(std::move(name), value);
    IndexDefinition(static_cast<uint32_t>(definitions.size() - 1));
    return true;
  });
}

int32_t GRPSCENARIODOCUMENT::GetValueByDefinition(const std::string& name) { return ValueOfDefinition(name); }

// Unknown names give 0, the same as a name defined as 0. Callers cannot tell the two apart, which
// is why the older reader rejects ids of 0.
int32_t GRPSCENARIODOCUMENT::ValueOfDefinition(std::string_view name) {
  if (const auto* known = FindDefinition(name)) return known->second;
  QUORL::DEBUG::Print(4, Source("GRPFILE3DXML::GetValueByDefinition", "GRPMODELXML::GetValueByDefinition"),
                      "Definition name not found: %s", std::string(name).c_str());
  return 0;
}

// --- strings ------------------------------------------------------------------

bool GRPSCENARIODOCUMENT::ProcessStrings(XML::ELEMENT* section) {
  // Only languages with this name are kept; the others are passed over without being read.
  const std::string wanted = section ? section->GetAttributeString("default") : std::string();
  return ForEachEntry(section, [this, &wanted](XML::ELEMENT* entry) {
    const std::string_view kind = XML::ElementName(entry);
    if (kind == "definitions") {
      ProcessDefinitions(entry);  // a nameless definition here fails nothing
      return true;
    }
    std::string name;
    if (kind != "language" || !entry->GetAttributeValue("name", name) || name != wanted) return true;
    std::unique_ptr<LANGUAGE> language(new (std::nothrow) LANGUAGE());
    if (!language) return false;
    ProcessLanguage(entry, language.get());
    // Blocks of the same language are not merged: the newer reader keeps the last block whole, the
    // older one keeps each as its own record.
    Keep(languages, std::move(language), dialect == NEWER);
    return true;
  });
}

bool GRPSCENARIODOCUMENT::ProcessLanguage(XML::ELEMENT* element, LANGUAGE* language) {
  if (!element || !language) return true;
  const int count = element->GetNumberOfElements();
  for (int index = 0; index < count; ++index) {
    XML::ELEMENT* entry = element->GetElement(index);
    if (!entry || !XML::NameIs(entry, "string")) continue;
    std::string id;
    if (!entry->GetAttributeValue("id", id)) continue;
    std::string value;
    const bool hasValue = entry->GetAttributeValue("value", value);
    auto& strings = language->strings;
    if (dialect == NEWER) {
      // The newer reader drops a string without a value and keeps repeated ids, all in document
      // order.
      if (hasValue) strings.emplace_back(id, value);
      continue;
    }
    // Older: one string per id, in ascending id order.
    auto place = std::lower_bound(
        strings.begin(), strings.end(), id,
        [](const std::pair<std::string, std::string>& kept, const std::string& key) { return kept.first < key; });
    // The search relies on the list being sorted, which inserting at this place preserves. Ids b,
    // a, b with values 1, 2, 3 end as a=2, b=3. A string without a "value" is entered too.
    if (place != strings.end() && place->first == id)
      place->second = value;
    else
      strings.emplace(place, id, value);
  }
  return true;
}
