// The line parser of the text FBX reader: block, array, property,
// connection and plain lines into FBXNode records, the array readers and the
// block skippers.
//
// Sections: text helpers; ParseNodes; line kinds; arrays; skipping.
#include <cstring>
#include <string_view>

#include "GRPFILE3DFBX.h"
#include "GRPMATERIAL.h"
#include "LOG.h"
#include "MODELBUDGET.h"

namespace {

// ---------------------------------------------------------------- text helpers
//
// The lines are UTF-8 views (FBXLINEREADER keeps every piece decodable on
// its own). Positions are byte offsets; every character the parser looks
// for is ASCII, and where the grammar steps over characters by count it
// steps over whole UTF-8 sequences, so the texts a record receives are the
// units the same range of the decoded line would hold.

using TEXT = std::string_view;

constexpr int kNone = -1;

bool IsLineSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsFollowing(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

int Find(TEXT text, char c, int from = 0) {
  if (from < 0) from = 0;
  if (static_cast<size_t>(from) >= text.size()) return kNone;
  const void* at = std::memchr(text.data() + from, c, text.size() - static_cast<size_t>(from));
  return at ? static_cast<int>(static_cast<const char*>(at) - text.data()) : kNone;
}

int Size(TEXT text) { return static_cast<int>(text.size()); }

// The offset `characters` characters after `position` (at most the end).
int Forward(TEXT text, int position, int characters) {
  const int size = Size(text);
  for (int k = 0; k < characters && position < size; ++k) {
    ++position;
    while (position < size && IsFollowing(text[static_cast<size_t>(position)])) ++position;
  }
  return position;
}

// The offset of the character before `position` (-1 before the first).
int Back(TEXT text, int position) {
  --position;
  while (position > 0 && IsFollowing(text[static_cast<size_t>(position)])) --position;
  return position;
}

// target = source[start, end) decoded to 16-bit text; emptied when the range
// is empty (start below 0 reads from 0, end past the text to its end).
void CopyRange(TEXT source, int start, int end, GRPSTRING& target) {
  if (end > Size(source)) end = Size(source);
  if (start < 0) start = 0;
  if (start >= end || !target.ConvertFromUTF8(source.data() + start, end - start))
    if (target.GetSize() > 0) target.Empty();
}

// The next double-quoted text at or after `from` into target (quotes
// dropped); the index after its closing quote, or -1 (target untouched) when
// no complete quoted text follows.
int ReadQuoted(TEXT line, int from, GRPSTRING& target, int* opening = nullptr) {
  const int open = Find(line, '"', from);
  if (open < 0) return -1;
  const int close = Find(line, '"', open + 1);
  if (close < 0) return -1;
  CopyRange(line, open + 1, close, target);
  if (opening) *opening = open;
  return close + 1;
}

// The line's length without a carriage return at its end.
int LineEnd(TEXT line) {
  const int length = Size(line);
  return length > 0 && line.back() == '\r' ? length - 1 : length;
}

int SkipBlanks(TEXT line, int position) {
  const int length = Size(line);
  while (position < length &&
         (line[static_cast<size_t>(position)] == ' ' || line[static_cast<size_t>(position)] == '\t'))
    ++position;
  return position;
}

// How each named array is read, and which load bits it needs (0: always).
enum ARRAYREAD { READ_DOUBLES, READ_INTEGERS, READ_NEVER };
struct ARRAYRULE {
  const char16_t* name;
  ARRAYREAD read;
  uint32_t mask;
};
constexpr uint32_t kGeometry = GRPFILE3DFBX::LOAD_ANY_GEOMETRY;
constexpr uint32_t kDeformers = GRPFILE3DFBX::LOAD_DEFORMERS;
constexpr ARRAYRULE kArrayRules[] = {
    {u"KeyValueFloat", READ_DOUBLES, 0},
    {u"KeyTime", READ_INTEGERS, 0},
    {u"Normals", READ_DOUBLES, kGeometry},
    {u"KeyAttrFlags", READ_INTEGERS, 0},
    {u"KeyAttrDataFloat", READ_INTEGERS, 0},
    {u"KeyAttrRefCount", READ_INTEGERS, 0},
    {u"Vertices", READ_DOUBLES, kGeometry},
    {u"NormalsW", READ_DOUBLES, kGeometry},
    {u"UV", READ_DOUBLES, kGeometry},
    {u"PolygonVertexIndex", READ_INTEGERS, kGeometry},
    {u"Edges", READ_NEVER, 0},
    {u"UVIndex", READ_INTEGERS, kGeometry},
    {u"Matrix", READ_DOUBLES, 0},
    {u"Weights", READ_DOUBLES, kDeformers},
    {u"Indexes", READ_INTEGERS, kGeometry},
    {u"Transform", READ_DOUBLES, kDeformers},
    {u"TransformLink", READ_DOUBLES, kDeformers},
};

const ARRAYRULE* FindArrayRule(const FBXData* data) {
  for (const ARRAYRULE& rule : kArrayRules)
    if (data->HasName(rule.name)) return &rule;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- ParseNodes

bool GRPFILE3DFBX::ParseNodes(FBXNode* node) {
  if (node == nullptr || broken) return false;
  if (FBXData* data = node->Data) {
    const int64_t id = data->Value.ConvertToLongLong();
    ObjectLabels[id] = data->Label.ConvertToStdString();
    if (IsSkipped(data->Name)) {
      // A material the library already holds stays reachable by its id, so
      // that connections to it still find it.
      if (data->HasName(u"Material"))
        if (GRPMATERIAL* material = GRPMATERIALLIBRARY::GetInstance()->FindMaterial(data->Label)) {
          Materials.Set(id, material);
          ObjectKinds.Set(id, KIND_MATERIAL);
        }
      SkipBlock();
      return false;
    }
  }
  // One level of recursion per level of nesting: a file may not nest deeper.
  if (depth > MAX_DEPTH) {
    if (logFlags & LOG_ERRORS)
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GRPFILE3DFBX::ParseNodes",
                          "FBX: Error! Blocks nested deeper than %d levels at line %d", MAX_DEPTH, lineIndex + 1);
    broken = true;
    return false;
  }
  if (node->Children == nullptr) node->Children = new ZVECTOR<FBXNode*>;
  if (node->Data == nullptr && (node->Data = NewData()) == nullptr) return false;
  ++depth;
  const bool parsed = ParseBlockLines(node);
  --depth;
  return parsed && !broken;
}

bool GRPFILE3DFBX::ParseBlockLines(FBXNode* node) {
  for (;;) {
    if (broken) return false;
    // The line that opened the block (for the root, the file's first line)
    // is never parsed.
    if (!Advance()) return true;
    const TEXT line = lineReader->GetLine(lineIndex);
    const int length = Size(line);
    const int first = SkipBlanks(line, 0);
    if (first < length && line[static_cast<size_t>(first)] == '}') return true;
    if (first < length && line[static_cast<size_t>(first)] == ';') continue;  // a comment
    int start = first;
    while (start < length && IsLineSpace(line[static_cast<size_t>(start)])) ++start;
    if (start >= length) continue;

    workingLine = line.substr(static_cast<size_t>(start));
    const char lead = workingLine.front();
    const int colon = Find(workingLine, ':');
    if (colon >= 0) currentName = workingLine.substr(0, static_cast<size_t>(colon));
    // Without a ':' the line keeps the previous name and is searched whole.
    const int afterColon = colon + 1;

    const int star = Find(workingLine, '*', afterColon);
    if (star >= 0) {
      if (!ParseArrayLine(node, star)) return false;
      continue;
    }
    if (Find(workingLine, '{', afterColon) >= 0) {
      FBXNode* child = NewNode();
      FBXData* data = NewData();
      if (child == nullptr || data == nullptr) return false;
      child->Data = data;
      CopyRange(currentName, 0, Size(currentName), data->Name);
      ReadBlockArguments(data);
      if (ParseNodes(child) && !AddChild(node, child)) return false;
      continue;
    }
    if (colon < 0) continue;

    FBXNode* child = NewNode();
    FBXData* data = NewData();
    if (child == nullptr || data == nullptr) return false;
    child->Data = data;
    if (colon == 1 && lead == 'P')
      ReadPropertyLine(data);
    else if (colon == 1 && lead == 'C')
      ReadConnectionLine(data);
    else {
      CopyRange(currentName, 0, Size(currentName), data->Name);
      CopyRange(workingLine, Forward(workingLine, colon, 2), Size(workingLine), data->Value);
    }
    if (!AddChild(node, child)) return false;
  }
}

bool GRPFILE3DFBX::AddChild(FBXNode* parent, FBXNode* child) { return AddDoubling(*parent->Children, child); }

// ---------------------------------------------------------------- line kinds

// "Name: 123, "Label", "SubType" {" or "Name: "Value", "Label" {".
void GRPFILE3DFBX::ReadBlockArguments(FBXData* data) {
  const TEXT line = workingLine;
  const int blank = Find(line, ' ');
  if (blank < 0) return;
  if (blank + 1 < Size(line) && line[static_cast<size_t>(blank) + 1] == '"') {
    const int next = ReadQuoted(line, 0, data->Value);
    if (next >= 0) ReadQuoted(line, next, data->Label);
    return;
  }
  const int comma = Find(line, ',');
  if (comma < 0) return;
  CopyRange(line, blank + 1, comma, data->Value);
  const int next = ReadQuoted(line, comma + 1, data->Label);
  if (next >= 0) ReadQuoted(line, next, data->SubType);
}

// P: "Name", "Type", "SubType", "Label", then a quoted value or numbers.
void GRPFILE3DFBX::ReadPropertyLine(FBXData* data) {
  const TEXT line = workingLine;
  GRPSTRING* fields[4] = {&data->Name, &data->Type, &data->SubType, &data->Label};
  int position = 0;
  int fourthOpening = 0;
  for (GRPSTRING* field : fields) {
    position = ReadQuoted(line, position, *field, &fourthOpening);
    if (position < 0) return;
  }
  if (ReadQuoted(line, position, data->Value) >= 0) return;
  const int comma = Find(line, ',', fourthOpening + 1);
  if (comma >= 0) CopyRange(line, comma + 1, Size(line), data->Value);
}

// C: "OO",source,destination  or  C: "OP",source,destination, "Property".
// The kind and the unquoted property name are taken by position: a
// character in from the blank or comma, a character short of the comma.
void GRPFILE3DFBX::ReadConnectionLine(FBXData* data) {
  const TEXT line = workingLine;
  const int end = LineEnd(line);
  const int blank = Find(line, ' ');
  if (blank < 0) return;
  const int first = Find(line, ',', blank + 1);
  if (first < 0) return;
  CopyRange(line, Forward(line, blank, 2), Back(line, first), data->Name);
  const int second = Find(line, ',', first + 1);
  if (second < 0) {
    CopyRange(line, first + 1, end, data->Value);
    return;
  }
  CopyRange(line, first + 1, second, data->Value);
  const int third = Find(line, ',', second + 1);
  if (third < 0) {
    CopyRange(line, second + 1, end, data->Label);
    return;
  }
  CopyRange(line, second + 1, third, data->Label);
  // The property name: quoted as files write it, else by position.
  if (ReadQuoted(line, third + 1, data->Type) >= 0) return;
  const int fourth = Find(line, ',', third + 1);
  CopyRange(line, Forward(line, third, 3), Back(line, fourth < 0 ? end : fourth), data->Type);
}

// ---------------------------------------------------------------- arrays

bool GRPFILE3DFBX::ParseArrayLine(FBXNode* node, int star) {
  const int blank = Find(workingLine, ' ', star);
  if (blank < 0) return true;  // not an array after all: ignored
  FBXNode* child = NewNode();
  FBXData* data = NewData();
  if (child == nullptr || data == nullptr) return false;
  child->Data = data;
  CopyRange(currentName, 0, Size(currentName), data->Name);
  CopyRange(workingLine, star + 1, blank, data->Value);
  const int64_t count = data->Value.ConvertToLongLong();
  if (!AddChild(node, child)) return false;

  const ARRAYRULE* rule = FindArrayRule(data);
  if (rule == nullptr) {
    SkipBlock();
  } else if (rule->read == READ_NEVER || (rule->mask != 0 && (loadMask & rule->mask) == 0)) {
    SkipArray();
  } else if (rule->read == READ_DOUBLES) {
    data->Doubles = ReadDoubles(count);
  } else {
    data->Integers = ReadIntegers(count);
  }
  return !broken;
}

// A line of k values holds at least k digits and k - 1 commas, so the lines
// after the array's own hold at most (characters + lines) / 2 values: a
// count above that is a broken file, and the list is never sized beyond it.
bool GRPFILE3DFBX::CheckArrayCount(int64_t count) {
  const size_t next = static_cast<size_t>(lineIndex) + 1;
  const int64_t characters = next < charactersFrom.size() ? charactersFrom[next] : 0;
  const int64_t lines = next < static_cast<size_t>(lineCount) ? lineCount - static_cast<int64_t>(next) : 0;
  const int64_t most = (characters + lines) / 2;
  if (count >= 0 && count <= most) return true;
  if (logFlags & LOG_ERRORS)
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GRPFILE3DFBX::ParseNodes",
                        "FBX: Error! Array of %lld values at line %d: the file holds at most %lld",
                        static_cast<long long>(count), lineIndex + 1, static_cast<long long>(most));
  broken = true;
  return false;
}

bool GRPFILE3DFBX::Advance() {
  if (lineIndex < lineCount) ++lineIndex;
  return lineIndex < lineCount;
}

bool GRPFILE3DFBX::NextArrayLine() {
  const bool more = Advance();
  UpdateProgress();
  return more;
}

bool GRPFILE3DFBX::LineHolds(char16_t c) const {
  return lineIndex < lineCount && Find(lineReader->GetLine(lineIndex), static_cast<char>(c)) >= 0;
}

void GRPFILE3DFBX::FinishArray() {
  while (lineIndex < lineCount && !LineHolds(u'}')) NextArrayLine();
}

// The values start after the ':' of the "a:" line and may run on over the
// following lines; they end at the count, at the array's closing line or at
// the last line, whichever comes first.
template <class T>
ZVECTOR<T>* GRPFILE3DFBX::ReadArray(int64_t count, T (*parse)(const char*, const char**)) {
  if (!CheckArrayCount(count)) return nullptr;
  if (!QUORL::MODELBUDGET::Charge(static_cast<uint64_t>(std::max<int64_t>(count, 0)) * sizeof(T), "its FBX arrays",
                                  "GRPFILE3DFBX::ReadArray"))
    return nullptr;
  auto* list = new ZVECTOR<T>;
  if (count > 0) list->Resize(static_cast<uint32_t>(count));
  if (!NextArrayLine() || LineHolds(u'}')) {
    FinishArray();
    return list;
  }
  TEXT line = lineReader->GetLine(lineIndex);
  int position = SkipBlanks(line, Find(line, ':') + 1);
  // A value never runs past its line: the byte after every line is a line
  // feed or a zero, where both parsers stop.
  while (list->GetSize() < static_cast<uint64_t>(count)) {
    const int length = Size(line);
    if (position < length) {
      const char* stop = nullptr;
      list->Add(parse(line.data() + position, &stop));
      const int comma = Find(line, ',', static_cast<int>(stop - line.data()));
      position = comma < 0 ? length : comma + 1;
    }
    if (position >= length) {
      if (!NextArrayLine() || LineHolds(u'}')) break;
      line = lineReader->GetLine(lineIndex);
      position = SkipBlanks(line, 0);
    }
  }
  if (list->GetSize() < static_cast<uint64_t>(count) && (logFlags & LOG_WARNINGS))
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GRPFILE3DFBX::ParseNodes",
                        "FBX: Warning! Array before line %d holds %u of %lld values", lineIndex + 1, list->GetSize(),
                        static_cast<long long>(count));
  FinishArray();
  return list;
}

ZVECTOR<double>* GRPFILE3DFBX::ReadDoubles(int64_t count) { return ReadArray<double>(count, &ParseDecimal); }

ZVECTOR<int64_t>* GRPFILE3DFBX::ReadIntegers(int64_t count) { return ReadArray<int64_t>(count, &ParseInteger); }

// ---------------------------------------------------------------- skipping

void GRPFILE3DFBX::SkipArray() {
  while (NextArrayLine() && !LineHolds(u'}')) {
  }
}

void GRPFILE3DFBX::SkipBlock() { SkipNested(1); }

// A line that opens a block skips that block first; a line holding a '}'
// (tested after, so "{ }" on one line runs on to the next '}') ends this one.
void GRPFILE3DFBX::SkipNested(int level) {
  if (level > MAX_DEPTH) {
    if (logFlags & LOG_ERRORS)
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GRPFILE3DFBX::SkipBlock",
                          "FBX: Error! Blocks nested deeper than %d levels at line %d", MAX_DEPTH, lineIndex + 1);
    broken = true;
    return;
  }
  while (!broken) {
    if (!Advance()) return;
    const TEXT line = lineReader->GetLine(lineIndex);
    if (Find(line, '{') >= 0) SkipNested(level + 1);
    if (Find(line, '}') >= 0) return;
  }
}
