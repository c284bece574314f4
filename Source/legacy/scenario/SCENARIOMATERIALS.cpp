// The "materials", "schemes" and "passes" sections: material records with
// their texture slots and cube faces, the numbered schemes, and the pass
// records the build hands to the pass manager.
#include <algorithm>
#include <new>

#include "GRPSCENARIODOCUMENT.h"

namespace {

// Fills the document's material, scheme and pass tables from their sections. Each Process method
// walks its section and builds one record per accepted child; materials, slots, face files and
// passes then go through Keep, while schemes are stored directly under their number. The dialect
// sets the shape of the Keep tables: the older reader appends in document order with repeats, the
// newer sorts by key and lets the last repeat replace. The Find methods scan from the front, so
// among repeats they answer the earliest.
struct WORD {
  const char* word;
  int32_t code;
};

// A word not in a table keeps 0.
const WORD slotWords[] = {
    {"diffuse", GRPSCENARIODOCUMENT::MATERIAL::DIFFUSE},
    {"specular", GRPSCENARIODOCUMENT::MATERIAL::SPECULAR},
    {"normal", GRPSCENARIODOCUMENT::MATERIAL::NORMAL},
    {"reflexive", GRPSCENARIODOCUMENT::MATERIAL::REFLEXIVE},
    {"opacity", GRPSCENARIODOCUMENT::MATERIAL::OPACITY},
    {"bumpmap", GRPSCENARIODOCUMENT::MATERIAL::BUMPMAP},
    {"environment", GRPSCENARIODOCUMENT::MATERIAL::ENVIRONMENT},
    {"depth", GRPSCENARIODOCUMENT::MATERIAL::DEPTH},
    {"emisive", GRPSCENARIODOCUMENT::MATERIAL::EMISSIVE},
};

const WORD faceWords[] = {
    {"front", GRPSCENARIODOCUMENT::MATERIAL::FRONT}, {"back", GRPSCENARIODOCUMENT::MATERIAL::BACK},
    {"left", GRPSCENARIODOCUMENT::MATERIAL::LEFT},   {"right", GRPSCENARIODOCUMENT::MATERIAL::RIGHT},
    {"top", GRPSCENARIODOCUMENT::MATERIAL::TOP},     {"bottom", GRPSCENARIODOCUMENT::MATERIAL::BOTTOM},
};

// Exact, case-sensitive comparison: "normal" finds its code, "Normal" gives 0. Taking the table by
// reference keeps its length N, which the range loop needs.
template <size_t N>
int32_t CodeOf(const WORD (&table)[N], const std::string& text) {
  for (const WORD& word : table)
    if (text == word.word) return word.code;
  return 0;
}

// Each word found in the flags text (as a substring) adds its bit.
const struct {
  const char* word;
  uint32_t bit;
} clearWords[] = {
    {"depth", GRPSCENARIODOCUMENT::PASS::CLEAR_DEPTH},
    {"stencil", GRPSCENARIODOCUMENT::PASS::CLEAR_STENCIL},
    {"color", GRPSCENARIODOCUMENT::PASS::CLEAR_COLOR},
};

// Calls `read` for every child of the element, whatever its kind.
template <class READ>
void ForEachChild(XML::ELEMENT* element, READ read) {
  // The count is taken once, so `read` must not add or remove children of this element.
  const int count = element->GetNumberOfElements();
  for (int index = 0; index < count; ++index)
    if (XML::ELEMENT* child = element->GetElement(index)) read(child);
}

// Keeps an entry of a keyed table: `append` (the older reader) adds it after
// the others, repeats kept; otherwise the table stays in ascending key order
// and an entry of the same key is replaced. Answers the kept entry. A
// text key is best given by reference: the search asks for it often.
template <class ENTRY, class KEY>
ENTRY& Keep(std::vector<ENTRY>& table, ENTRY entry, KEY key, bool append) {
  // A table has to be filled with the same `append` value throughout: the search below relies on
  // ascending keys, which appending does not keep up.
  if (append) {
    table.push_back(std::move(entry));
    return table.back();
  }
  // Finds the first entry whose key is not below the wanted one. With keys 1, 3, 5, a new 3 stops
  // at 3 and replaces it, while a new 4 stops at 5 and is inserted before it.
  auto place = std::lower_bound(table.begin(), table.end(), entry,
                                [&key](const ENTRY& kept, const ENTRY& wanted) { return key(kept) < key(wanted); });
  // The search has already ruled out a smaller key at `place`, so one more "less than" settles
  // equality and a key type needs no other operator.
  if (place != table.end() && !(key(entry) < key(*place)))
    *place = std::move(entry);
  else
    place = table.insert(place, std::move(entry));
  // The reference points into the vector, so it lasts only until the table next changes.
  return *place;
}

}  // namespace

// ---------------------------------------------------------------- materials

const std::string* GRPSCENARIODOCUMENT::MATERIAL::SLOT::FindFile(int32_t face) const {
  for (const auto& file : files)
    if (file.first == face) return &file.second;
  return nullptr;
}

// The pointer leads into the slot vector and is good only while that vector stays unchanged.
const GRPSCENARIODOCUMENT::MATERIAL::SLOT* GRPSCENARIODOCUMENT::MATERIAL::FindSlot(int32_t type) const {
  for (const SLOT& slot : slots)
    if (slot.type == type) return &slot;
  return nullptr;
}

// The document keeps ownership. In the newer dialect, reading another material of the same name
// destroys the record a caller may still point to.
GRPSCENARIODOCUMENT::MATERIAL* GRPSCENARIODOCUMENT::FindMaterial(const std::string& name) const {
  for (const auto& material : materials)
    if (material->materialName == name) return material.get();
  return nullptr;
}

// The answer of ReadMaterial is dropped on purpose of the walk going on: a material that could not
// be allocated is left out and the next one is still read.
bool GRPSCENARIODOCUMENT::ProcessMaterials(XML::ELEMENT* section) {
  return ForEachEntry(section, [this](XML::ELEMENT* entry) {
    if (XML::NameIs(entry, "material")) ReadMaterial(entry);
    return true;
  });
}

bool GRPSCENARIODOCUMENT::ReadMaterial(XML::ELEMENT* entry) {
  std::unique_ptr<MATERIAL> material(new (std::nothrow) MATERIAL());
  if (!material) return false;
  const bool append = dialect == OLDER;
  entry->GetAttributeValue("name", material->materialName);
  auto byFace = [](const std::pair<int32_t, std::string>& file) { return file.first; };

  // Every child is a slot, whatever its name.
  ForEachChild(entry, [&](XML::ELEMENT* child) {
    // A fresh slot for each child, so one without an "id" keeps the default type instead of
    // inheriting its neighbour's.
    MATERIAL::SLOT slot;
    std::string text;
    if (child->GetAttributeValue("id", text)) slot.type = CodeOf(slotWords, text);
    // The slot's own file counts as the front face and is kept before the "face" children are
    // read. With "a.png" here and a front face "b.png", the older reader holds both and FindFile
    // answers "a.png"; the newer holds only "b.png".
    if (child->GetAttributeValue("file", text)) Keep(slot.files, {MATERIAL::FRONT, text}, byFace, append);
    ForEachEntry(child, [&](XML::ELEMENT* face) {
      if (!XML::NameIs(face, "face")) return true;
      std::string id;
      const bool hasId = face->GetAttributeValue("id", id);
      // The older reader asks only that the attribute exists, so id="" passes and gets face code
      // 0; the newer also skips an empty one. The file test below draws the same distinction.
      if (append ? !hasId : id.empty()) return true;
      std::string file;
      const bool hasFile = face->GetAttributeValue("file", file);
      if (append ? hasFile : !file.empty()) Keep(slot.files, {CodeOf(faceWords, id), file}, byFace, append);
      return true;
    });
    // In the newer dialect a second slot of the same type replaces the first with all its files;
    // the two are not merged.
    Keep(
        material->slots, std::move(slot), [](const MATERIAL::SLOT& kept) { return kept.type; }, append);
  });

  Keep(
      materials, std::move(material),
      [](const std::unique_ptr<MATERIAL>& kept) -> const std::string& { return kept->materialName; }, append);
  return true;
}

// ---------------------------------------------------------------- schemes

bool GRPSCENARIODOCUMENT::ProcessSchemes(XML::ELEMENT* section) {
  return ForEachEntry(section, [this](XML::ELEMENT* entry) {
    if (!XML::NameIs(entry, "scheme")) return true;
    SCHEME scheme;
    entry->GetAttributeValue("name", scheme.name);
    entry->GetAttributeInt("id", scheme.id);  // a plain number, not a definition
    // The older reader leaves `entries` empty. The newer adds an entry for each child, without
    // checking its name or attributes.
    if (dialect == NEWER)
      ForEachChild(entry, [&scheme](XML::ELEMENT* child) {
        scheme.entries.push_back({child->GetAttributeString("name"), child->GetAttributeString("shader"),
                                  child->GetAttributeString("material")});
      });
    // std::move is only a cast, so the id is still readable as the key; the contents move when the
    // assignment runs. A repeated id overwrites the earlier scheme in both dialects.
    schemes[scheme.id] = std::move(scheme);
    return true;
  });
}

// ---------------------------------------------------------------- passes

GRPSCENARIODOCUMENT::PASS* GRPSCENARIODOCUMENT::FindPass(const std::string& name) const {
  for (const auto& pass : passes)
    if (pass->passName == name) return pass.get();
  return nullptr;
}

bool GRPSCENARIODOCUMENT::ProcessPasses(XML::ELEMENT* section) {
  return ForEachEntry(section, [this](XML::ELEMENT* entry) {
    const std::string name = entry->GetAttributeString("name");
    const std::string type = entry->GetAttributeString("type");
    // A pass needs both a name and a type; without either, its children are not read.
    if (name.empty() || type.empty()) return true;
    std::unique_ptr<PASS> made(new (std::nothrow) PASS());
    if (!made) return true;
    made->passName = name;
    made->type = type;
    entry->GetAttributeInt("priority", made->priority);
    // Stored before its children are read.
    std::unique_ptr<PASS>& kept = Keep(
        passes, std::move(made), [](const std::unique_ptr<PASS>& pass) -> const std::string& { return pass->passName; },
        dialect == OLDER);
    // This refers to the heap object, not to the vector's element, so it would stay good even if
    // the table grew. A replaced pass starts from a new record and takes over nothing from the
    // earlier one.
    PASS& pass = *kept;
    ForEachEntry(entry, [this, &pass](XML::ELEMENT* child) {
      ReadPassChild(child, pass);
      return true;
    });
    return true;
  });
}

// Adds one child to a pass that is already stored. For camera, light, viewport and material the
// last child of a kind wins, and an unknown kind is ignored.
void GRPSCENARIODOCUMENT::ReadPassChild(XML::ELEMENT* child, PASS& pass) {
  const std::string_view kind = XML::ElementName(child);
  if (kind == "camera") {
    pass.camera = child->GetAttributeString("name");
  } else if (kind == "light") {
    pass.light = child->GetAttributeString("name");
  } else if (kind == "viewport") {
    pass.viewport = child->GetAttributeString("name");
  } else if (kind == "material") {
    pass.material = child->GetAttributeString("name");
  } else if (kind == "clear") {
    // Not reset: several "clear" children add up.
    const std::string flags = child->GetAttributeString("flags");
    for (const auto& word : clearWords)
      if (flags.find(word.word) != std::string::npos) pass.clearFlags |= word.bit;
  } else if (kind == "clone") {
    if (dialect == OLDER)
      pass.clone = child->AsBool("value");
    else
      child->GetAttributeBool("value", pass.clone);
    // The lists are not cleared first, so several "clone" children add to the same accept and
    // reject names, repeats included.
    ForEachChild(child, [this, &pass](XML::ELEMENT* list) {
      const std::string_view listKind = XML::ElementName(list);
      if (listKind != "accept" && listKind != "reject") return;
      std::string name;
      const bool present = list->GetAttributeValue("name", name);
      if (dialect == OLDER ? !present : name.empty()) return;
      (listKind == "accept" ? pass.accept : pass.reject).push_back(name);
    });
  } else if (kind == "rect") {
    // Starts again from the default sides, unlike "clear": if a first "rect" sets left and a
    // second only top, left is back at its default.
    pass.rect = PASS::RECTANGLE();
    ForEachChild(child, [&pass](XML::ELEMENT* side) {
      const std::string_view sideName = XML::ElementName(side);
      // Chooses the field to fill by the child's name; any other name gives null and is passed
      // over.
      float* value = sideName == "top"      ? &pass.rect.top
                     : sideName == "bottom" ? &pass.rect.bottom
                     : sideName == "left"   ? &pass.rect.left
                     : sideName == "right"  ? &pass.rect.right
                                            : nullptr;
      if (value) side->GetAttributeFloat("value", *value);
    });
  } else if (kind == "set") {
    // A later "set" of the same id overwrites the earlier value.
    pass.parameters[child->GetAttributeString("id")] = child->GetAttributeString("value");
  }
}
