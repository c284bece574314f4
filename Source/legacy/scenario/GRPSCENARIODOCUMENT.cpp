// The scenario document's section walk, its tables' lifetime and the shared
// path and number rules. The declaration sections are read in SCENARIODECLARATIONS.cpp.
#include "GRPSCENARIODOCUMENT.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "LOG.h"
#include "RESOURCEFOLDERS.h"

namespace {

// Reads a scenario's root element by walking a fixed table of sections and handing each child
// element to the member function that parses it. ParseFile sorts the table into the dialect's
// order, finds each section by name and stops at the first reader that fails. The readers fill the
// record tables, which the build steps later apply to a loaded object and which Clear empties. The
// text, number and path helpers below are shared by those readers and build steps, so bad input
// gets the same answer everywhere.
typedef bool (GRPSCENARIODOCUMENT::*SECTIONREADER)(XML::ELEMENT*);

// One row per section: its place in each reader's walk, its reader, and how
// its absence is logged.
struct SECTION {
  const char* name;
  int olderOrder;  // 0: the older reader has no such section
  int newerOrder;
  SECTIONREADER reader;
  int missingLevel;  // -1: an absent section is not logged
  const char* missingFormat;
  const char* newerError;  // the newer reader's line when the reader fails
};

// Rows stand in the newer order; the older numbers differ because "materials" comes twelfth there
// and "gui" and "particles" are absent. Within one dialect each nonzero order must be unique and
// no larger than the row count, since it becomes an array index.
const SECTION sections[] = {
    {"head", 1, 1, &GRPSCENARIODOCUMENT::ProcessHead, 4, "No head present on document: %s", "Error proccessing Header"},
    {"config", 2, 2, &GRPSCENARIODOCUMENT::ProcessConfig, 4, "No config present on document: %s",
     "Error proccessing Config"},
    {"definitions", 3, 3, &GRPSCENARIODOCUMENT::ProcessDefinitions, 4, "No definitions present on document: %s",
     "Error proccessing definitions"},
    {"strings", 4, 4, &GRPSCENARIODOCUMENT::ProcessStrings, 4, "No strings present on document: %s",
     "Error proccessing strings"},
    {"materials", 12, 5, &GRPSCENARIODOCUMENT::ProcessMaterials, -1, nullptr, "Error proccessing materials"},
    {"layers", 5, 6, &GRPSCENARIODOCUMENT::ProcessLayers, 4, "No layers present on document: %s",
     "Error proccessing layers"},
    {"states", 6, 7, &GRPSCENARIODOCUMENT::ProcessStates, 4, "No states present on document: %s",
     "Error proccessing states"},
    {"milestones", 7, 8, &GRPSCENARIODOCUMENT::ProcessMilestones, 4, "No milestones present on document: %s",
     "Error proccessing Milestones"},
    {"overlays", 8, 9, &GRPSCENARIODOCUMENT::ProcessOverlays, 4, "No overlays present on document: %s",
     "Error proccessing Overlays"},
    {"elements", 9, 10, &GRPSCENARIODOCUMENT::ProcessElements, -1, nullptr, "Error proccessing Elements"},
    {"texts", 10, 11, &GRPSCENARIODOCUMENT::ProcessTexts, 1, "No texts present on document: %s",
     "Error proccessing texts"},
    {"gui", 0, 12, &GRPSCENARIODOCUMENT::ProcessGUI, 1, "No gui present on document: %s", "Error proccessing gui"},
    {"particles", 0, 13, &GRPSCENARIODOCUMENT::ProcessParticles, -1, nullptr, "Error proccessing particles"},
    {"commands", 11, 14, &GRPSCENARIODOCUMENT::ProcessCommands, 1, "No commands present on document: %s",
     "Error proccessing commands"},
    {"schemes", 13, 15, &GRPSCENARIODOCUMENT::ProcessSchemes, -1, nullptr, "Error proccessing schemes"},
    {"passes", 14, 16, &GRPSCENARIODOCUMENT::ProcessPasses, -1, nullptr, "Error proccessing passes"},
    {"audio", 15, 17, &GRPSCENARIODOCUMENT::ProcessAudio, 4, "No audio present on document: %s",
     "Error proccessing audio"},
};
constexpr int sectionCount = static_cast<int>(sizeof(sections) / sizeof(sections[0]));

}  // namespace

GRPSCENARIODOCUMENT::GRPSCENARIODOCUMENT(DIALECT dialect) : dialect(dialect) {}

GRPSCENARIODOCUMENT::~GRPSCENARIODOCUMENT() = default;

// Only direct children are searched and the first match is returned, so a repeated section is
// ignored after its first occurrence.
XML::ELEMENT* GRPSCENARIODOCUMENT::FindSection(XML::ELEMENT* root, const char* name) {
  if (!root || !name) return nullptr;
  const int count = root->GetNumberOfElements();
  for (int index = 0; index < count; ++index) {
    XML::ELEMENT* child = root->GetElement(index);
    if (XML::NameIs(child, name)) return child;
  }
  return nullptr;
}

// An absent section is not a failure. A false result means a null root or a failed reader, and
// whatever earlier sections stored stays in the tables until Clear.
bool GRPSCENARIODOCUMENT::ParseFile(XML::ELEMENT* root) {
  if (!root) return false;
  const char* source = Source("GRPFILE3DXML::ParseFile", "GRPMODELXML::ParseFile");
  // The rows in the dialect's order; a row of order 0 is not a section of it.
  const SECTION* walk[sectionCount] = {};
  for (const SECTION& section : sections) {
    const int order = dialect == OLDER ? section.olderOrder : section.newerOrder;
    // "materials" lands in walk[11] for the older dialect and in walk[4] for the newer one.
    if (order > 0) walk[order - 1] = &section;
  }
  for (const SECTION* section : walk) {
    // The older dialect fills 15 of the 17 slots, so the last two stay null.
    if (!section) continue;
    XML::ELEMENT* element = FindSection(root, section->name);
    if (!element) {
      if (section->missingLevel >= 0)
        QUORL::DEBUG::Print(section->missingLevel, source, section->missingFormat, documentPath.c_str());
      continue;
    }
    if (section->reader && !(this->*section->reader)(element)) {
      if (dialect == NEWER) QUORL::DEBUG::Print(4, source, "%s", section->newerError);
      return false;
    }
  }
  return true;
}

// For the older dialect the layer options, head, definitions and definition slots survive, so a
// later parse starts on top of them.
void GRPSCENARIODOCUMENT::Clear() {
  languages.clear();
  fonts.clear();
  lights.clear();
  colors.clear();
  layers.clear();  // with their milestones
  overlays.clear();
  texts.clear();
  materials.clear();
  passes.clear();
  samples.clear();
  sounds.clear();
  musics.clear();
  elements.clear();
  scores.clear();
  progressives.clear();
  timers.clear();
  generators.clear();
  // The schemes stay in both readers.
  if (dialect == NEWER) {
    layerOptions.clear();
    head.clear();
    definitions.clear();
    definitionSlots.clear();
  }
}

// Reads a leading decimal number and ignores what follows it: "12abc" gives 12. Text without
// digits, or a value outside 32 bits such as "4294967295", gives 0 instead of wrapping.
int32_t GRPSCENARIODOCUMENT::TextToInt(const std::string& text) {
  char* end = nullptr;
  // strtoll sets errno on overflow but does not reset it, so an old ERANGE would otherwise turn a
  // good number into 0.
  errno = 0;
  const long long number = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || errno == ERANGE || number < INT32_MIN || number > INT32_MAX) return 0;
  return static_cast<int32_t>(number);
}

float GRPSCENARIODOCUMENT::TextToFloat(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const float number = std::strtof(text.c_str(), &end);
  // Out of range gives 0 rather than infinity: "1e50" does not fit a float.
  if (end == text.c_str() || errno == ERANGE) return 0.0f;
  return number;
}

std::vector<std::string> GRPSCENARIODOCUMENT::SplitAtColons(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(':', start);
    if (end == std::string::npos) end = text.size();
    // Empty pieces are dropped: "a::b:" gives "a" and "b", and an empty text gives no pieces.
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

std::string GRPSCENARIODOCUMENT::DocumentFile() const {
  if (documentPath.empty()) return "a scenario without a file";
  return RESOURCEFOLDERS::Instance()->GetFolder("graphics") + documentPath;
}

bool GRPSCENARIODOCUMENT::FileNameAccepted(const char* source, const std::string& name, const char* folder) const {
  return NameAccepted(source, DocumentFile(), name, RESOURCEFOLDERS::Instance()->GetFolder(folder));
}

// The same folder rule without a source or document to report against, for names a caller has
// already checked aloud. An empty fault text means the name passes.
bool GRPSCENARIODOCUMENT::FileNamePasses(const std::string& name, const char* folder) {
  return NameFault(RESOURCEFOLDERS::Instance()->GetFolder(folder), name).empty();
}
