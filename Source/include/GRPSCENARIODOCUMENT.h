// GRPSCENARIODOCUMENT: what both scenario readers (GRPFILE3DXML, the older,
// and GRPMODELXML, the newer) hold of a scenario document: the parsed
// records, the section walk (ParseFile) and the section readers. One class
// serves both through its DIALECT; where the readers differ, the code asks
// `dialect` and the comments say which reader a rule belongs to.
//
// A document's sections are the direct children of its root element,
// whatever the root is called; each is the FIRST child of its exact name
// (FindSection). ParseFile runs them in the dialect's order; a section absent
// from the document is logged (or not) as its row of the section table says
// and is never an error; the first section reader that answers false ends
// the walk with false.
//
// Reading rules every section reader keeps:
//   - a section's entries are its child elements in document order, those of
//     kind 2 skipped (ForEachEntry);
//   - an attribute is read "when present" (the typed readers with an output,
//     which leave the field alone when it is absent), "when not empty"
//     (only a non-empty text is converted; ReadWhenNotEmpty) or "0 when
//     absent" (AsInt, AsDouble);
//   - numbers never throw: leading blanks are skipped, the number ends at
//     the first character that cannot continue it ("12px" reads 12), and a
//     text without a number, or one out of range, reads 0;
//   - truth: "true", "yes" and "si" with the readers with an output; the
//     older reader's AsBool rows take "true" only;
//   - names of definitions become their integers through
//     GetValueByDefinition (0 and a log line for an unknown name).
//
// File names a document gives (fonts here) are taken only when they stay
// inside their resource folder's tree (IsResourceRelative); others are
// refused with a log line.
//
// Ownership: the document owns every record it parsed and its colours, and
// deletes them in Clear (the tables that Clear keeps depend on the dialect)
// and in its destructor. It never owns the controller it fills.
//
// No lock: a document is read on the thread of its reader's Load.
//
// Sections: records; section walk; declarations (head, config, definitions,
// strings, the declarations routine); build; tables.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GRPCOLOR.h"
#include "GRPFONT.h"
#include "GRPVECTOR.h"
#include "XML.h"

class GRPOBJECT;
namespace AI {
class CONTROLLER;
}

class GRPSCENARIODOCUMENT {
 public:
  enum DIALECT { OLDER, NEWER };

  // ---------------------------------------------------------------- records
  // The head every parsed record begins with: its name (each section says
  // what fills it) and the mark the build sets when it has used the record.
  struct DATA {
    std::string name;
    bool mark = false;
  };

  // The kept language of the "strings" section; its name stays empty. The
  // older reader keeps its strings in ascending id order, a later string of
  // an id replacing the earlier; the newer in document order, repeats kept.
  struct LANGUAGE : DATA {
    std::vector<std::pair<std::string, std::string>> strings;
  };

  // A font of the "config" section: its alias (name), its TrueType file
  // (relative to the "fonts" folder) and the request for the font manager.
  struct FONT : DATA {
    std::string file;
    GRPFONTDESCRIPTION description;
  };

  // A light adjustment of the "config" section for the model's light
  // "Model::" + name: `given` tells which values the document gave.
  struct LIGHT : DATA {
    enum GIVEN : uint32_t {
      GIVEN_MULTIPLIER = 0x1,
      GIVEN_CONSTANT = 0x2,
      GIVEN_LINEAR = 0x4,
      GIVEN_QUADRATIC = 0x8,
      GIVEN_CUBIC = 0x10,
    };
    uint32_t given = 0;
    float multiplier = 0.0f;
    float constant = 0.0f;
    float linear = 0.0f;
    float quadratic = 0.0f;
    float cubic = 0.0f;
  };

  explicit GRPSCENARIODOCUMENT(DIALECT dialect);
  ~GRPSCENARIODOCUMENT();
  GRPSCENARIODOCUMENT(const GRPSCENARIODOCUMENT&) = delete;
  GRPSCENARIODOCUMENT& operator=(const GRPSCENARIODOCUMENT&) = delete;

  DIALECT GetDialect() const { return dialect; }
  // The document's path as given to Load; the section messages name it.
  void SetDocumentPath(const std::string& value) { documentPath = value; }
  const std::string& GetDocumentPath() const { return documentPath; }
  // Controller 0 of the target object's logic, which the sections that touch
  // the state machine fill; not owned.
  void SetController(AI::CONTROLLER* value) { controller = value; }
  AI::CONTROLLER* GetController() const { return controller; }

  // ---------------------------------------------------------------- section walk
  // Runs the section readers in the dialect's order over the sections of the
  // root; false for a null root or when a section reader fails (the newer
  // reader then logs "Error proccessing <section>"). Records read before a
  // failure stay until Clear.
  bool ParseFile(XML::ELEMENT* root);
  // The first direct child of the root named exactly `name`; null when none.
  static XML::ELEMENT* FindSection(XML::ELEMENT* root, const char* name);

  // Deletes every parsed record. The older reader keeps its head and
  // definitions for its life; the newer empties them too.
  void Clear();

  // ---------------------------------------------------------------- declarations
  bool ProcessHead(XML::ELEMENT* section);
  // Fonts, light adjustments and the scale; then loads every font through
  // the font manager of the geometry builder. False for a font without
  // "name" or "file", and for a font that cannot be loaded ("TTF file not
  // loaded! %s").
  bool ProcessConfig(XML::ELEMENT* section);
  // Also called for the nested "definitions" children of other sections;
  // definitions accumulate over the whole document.
  bool ProcessDefinitions(XML::ELEMENT* section);
  // Keeps only the language named by the section's "default".
  bool ProcessStrings(XML::ELEMENT* section);
  bool ProcessLanguage(XML::ELEMENT* element, LANGUAGE* language);
  // The definition's value (the first of its name in the older reader); 0
  // and "Definition name not found: %s" when there is none.
  int32_t GetValueByDefinition(const std::string& name);

  // Definitions, colours and variables of one element. ParseFile never runs
  // it: a document's colours and variables are read only by callers that
  // ask for them.
  bool ProcessDeclarations(XML::ELEMENT* element);
  bool ProcessColors(XML::ELEMENT* element);
  // Variables go into controller 0's variable map (a variable of an id held
  // already replaces it); false without a controller.
  bool ProcessVariables(XML::ELEMENT* element);

  // ---------------------------------------------------------------- build
  // The light adjustments on the object's lights "Model::" + name (the newer
  // reader first gives its root node the scale, and walks the lights by
  // name). True.
  bool ApplyLights(GRPOBJECT* object);
  // The kept languages' strings into the root node's user data (older: by
  // ascending id; newer: in document order); a key the node holds already
  // keeps its value. True.
  bool LoadStrings(GRPOBJECT* object);

  // ---------------------------------------------------------------- tables
  // In document order (older: duplicates kept; newer: one entry per key, a
  // later entry replacing the earlier's value in place).
  const std::vector<std::pair<std::string, std::string>>& GetHead() const { return head; }
  // Every definition read, in document order (the newer reader refuses
  // redefinitions, so its names are unique).
  const std::vector<std::pair<std::string, int32_t>>& GetDefinitions() const { return definitions; }
  // Older: every font in document order; newer: one per name.
  const std::vector<std::unique_ptr<FONT>>& GetFonts() const { return fonts; }
  const std::vector<std::unique_ptr<LIGHT>>& GetLights() const { return lights; }
  const std::vector<std::unique_ptr<LANGUAGE>>& GetLanguages() const { return languages; }
  const std::map<int32_t, std::unique_ptr<GRPCOLOR>>& GetColors() const { return colors; }
  // (1, 1, 1) until a "scale" entry; the newer build scales the root node.
  const GRPVECTOR& GetScale() const { return scale; }

  // ---------------------------------------------------------------- reading rules
  // Calls `read` for every entry of the section that is not of kind 2, in
  // document order; stops at, and answers, the first false.
  template <class READ>
  static bool ForEachEntry(XML::ELEMENT* section, READ read) {
    const int count = section ? section->GetNumberOfElements() : 0;
    for (int index = 0; index < count; ++index) {
      XML::ELEMENT* entry = section->GetElement(index);
      if (!entry || entry->GetType() == 2) continue;
      if (!read(entry)) return false;
    }
    return true;
  }
  // "When not empty": converts the attribute only when its text is not
  // empty; true when it did.
  template <class VALUE>
  static bool ReadWhenNotEmpty(XML::ELEMENT* entry, const char* name, VALUE& out) {
    std::string text;
    if (!entry->GetAttributeValue(name, text) || text.empty()) return false;
    return entry->ReadAttribute(name, out);
  }
  // True when a file name taken from a document may be joined to its
  // resource folder: relative (no leading '/' or '\\', no drive letter), not
  // empty, and no ".." leaving the resource tree (the folder's parent).
  static bool IsResourceRelative(const std::string& name);

 private:
  // The source of a message: the class and method of the dialect's reader.
  const char* Source(const char* olderSource, const char* newerSource) const {
    return dialect == OLDER ? olderSource : newerSource;
  }
  bool ReadFont(XML::ELEMENT* entry);
  bool ReadLight(XML::ELEMENT* entry);
  void ReadScale(XML::ELEMENT* entry);
  bool LoadFonts();
  // Reads a declaration flag: older AsBool ("true" only) when not empty,
  // newer the truth reader when present.
  void ReadFlag(XML::ELEMENT* entry, const char* name, bool& out) const;
  // Reads a float: older a double when not empty, newer a float when
  // present; true when read.
  bool ReadReal(XML::ELEMENT* entry, const char* name, float& out) const;

  DIALECT dialect;
  std::string documentPath;
  AI::CONTROLLER* controller = nullptr;

  std::vector<std::pair<std::string, std::string>> head;
  std::vector<std::pair<std::string, int32_t>> definitions;
  // The value a lookup finds for each name: the first definition of it.
  std::map<std::string, int32_t> definitionIndex;
  std::map<int32_t, std::unique_ptr<GRPCOLOR>> colors;
  std::vector<std::unique_ptr<LANGUAGE>> languages;
  std::vector<std::unique_ptr<FONT>> fonts;
  std::vector<std::unique_ptr<LIGHT>> lights;
  GRPVECTOR scale{1.0f, 1.0f, 1.0f};
};
