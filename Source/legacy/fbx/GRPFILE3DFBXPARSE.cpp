// The line parser of the text FBX reader: block, array, property,
// connection and plain lines into FBXNode records, the array readers and the
// block skippers.
//
// Sections: text helpers; ParseNodes; line kinds; arrays; skipping.
#include "GRPFILE3DFBX.h"
#include "GRPMATERIAL.h"
#include "LOG.h"

namespace {

// ---------------------------------------------------------------- text helpers

bool IsLineSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// target = source[start, end); emptied when the range is empty.
void CopyRange(const GRPSTRING& source, int start, int end, GRPSTRING& target) {
  if (source.Copy(start, end, target) < 0 && target.GetSize() > 0) target.Empty();
}

// The next double-quoted text at or after `from` into target (quotes
// dropped); the index after its closing quote, or -1 (target untouched) when
// no complete quoted text follows.
int ReadQuoted(const GRPSTRING& line, int from, GRPSTRING& target, int* opening = nullptr) {
  const int open = line.FindCharacter(u'"', from);
  if (open < 0) return -1;
  const int close = line.FindCharacter(u'"', open + 1);
  if (close < 0) return -1;
  CopyRange(line, open + 1, close, target);
  if (opening) *opening = open;
  return close + 1;
}

// The line's length without a carriage return at its end.
int LineEnd(const GRPSTRING& line) {
  const int length = line.GetSize();
  return length > 0 && *line.At(length - 1) == u'\r' ? length - 1 : length;
}

int SkipBlanks(const char16_t* units, int position, int length) {
  while (position < length && (units[position] == u' ' || units[position] == u'\t')) ++position;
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
    const GRPSTRING& line = *lineReader->GetLine(lineIndex);
    const char16_t* units = line.Get();
    const int length = line.GetSize();
    const int first = SkipBlanks(units, 0, length);
    if (first < length && units[first] == u'}') return true;
    if (first < length && units[first] == u';') continue;  // a comment
    int start = first;
    while (start < length && IsLineSpace(units[start])) ++start;
    if (start >= length) continue;

    CopyRange(line, start, length, workingLine);
    const char16_t lead = *workingLine.Get();
    const int colon = workingLine.FindCharacter(u':', 0);
    if (colon >= 0) CopyRange(workingLine, 0, colon, currentName);
    // Without a ':' the line keeps the previous name and is searched whole.
    const int afterColon = colon + 1;

    const int star = workingLine.FindCharacter(u'*', afterColon);
    if (star >= 0) {
      if (!ParseArrayLine(node, star)) return false;
      continue;
    }
    if (workingLine.FindCharacter(u'{', afterColon) >= 0) {
      FBXNode* child = NewNode();
      FBXData* data = NewData();
      if (child == nullptr || data == nullptr) return false;
      child->Data = data;
      data->Name.Set(currentName);
      ReadBlockArguments(data);
      if (ParseNodes(child) && !AddChild(node, child)) return false;
      continue;
    }
    if (colon < 0) continue;

    FBXNode* child = NewNode();
    FBXData* data = NewData();
    if (child == nullptr || data == nullptr) return false;
    child->Data = data;
    if (colon == 1 && lead == u'P')
      ReadPropertyLine(data);
    else if (colon == 1 && lead == u'C')
      ReadConnectionLine(data);
    else {
      data->Name.Set(currentName);
      CopyRange(workingLine, colon + 2, workingLine.GetSize(), data->Value);
    }
    if (!AddChild(node, child)) return false;
  }
}

bool GRPFILE3DFBX::AddChild(FBXNode* parent, FBXNode* child) { return AddDoubling(*parent->Children, child); }

// ---------------------------------------------------------------- line kinds

// "Name: 123, "Label", "SubType" {" or "Name: "Value", "Label" {".
void GRPFILE3DFBX::ReadBlockArguments(FBXData* data) {
  const GRPSTRING& line = workingLine;
  const int blank = line.FindCharacter(u' ', 0);
  if (blank < 0) return;
  if (blank + 1 < line.GetSize() && *line.At(blank + 1) == u'"') {
    const int next = ReadQuoted(line, 0, data->Value);
    if (next >= 0) ReadQuoted(line, next, data->Label);
    return;
  }
  const int comma = line.FindCharacter(u',', 0);
  if (comma < 0) return;
  CopyRange(line, blank + 1, comma, data->Value);
  const int next = ReadQuoted(line, comma + 1, data->Label);
  if (next >= 0) ReadQuoted(line, next, data->SubType);
}

// P: "Name", "Type", "SubType", "Label", then a quoted value or numbers.
void GRPFILE3DFBX::ReadPropertyLine(FBXData* data) {
  const GRPSTRING& line = workingLine;
  GRPSTRING* fields[4] = {&data->Name, &data->Type, &data->SubType, &data->Label};
  int position = 0;
  int fourthOpening = 0;
  for (GRPSTRING* field : fields) {
    position = ReadQuoted(line, position, *field, &fourthOpening);
    if (position < 0) return;
  }
  if (ReadQuoted(line, position, data->Value) >= 0) return;
  const int comma = line.FindCharacter(u',', fourthOpening + 1);
  if (comma >= 0) CopyRange(line, comma + 1, line.GetSize(), data->Value);
}

// C: "OO",source,destination  or  C: "OP",source,destination, "Property".
void GRPFILE3DFBX::ReadConnectionLine(FBXData* data) {
  const GRPSTRING& line = workingLine;
  const int end = LineEnd(line);
  const int blank = line.FindCharacter(u' ', 0);
  if (blank < 0) return;
  const int first = line.FindCharacter(u',', blank + 1);
  if (first < 0) return;
  CopyRange(line, blank + 2, first - 1, data->Name);
  const int second = line.FindCharacter(u',', first + 1);
  if (second < 0) {
    CopyRange(line, first + 1, end, data->Value);
    return;
  }
  CopyRange(line, first + 1, second, data->Value);
  const int third = line.FindCharacter(u',', second + 1);
  if (third < 0) {
    CopyRange(line, second + 1, end, data->Label);
    return;
  }
  CopyRange(line, second + 1, third, data->Label);
  // The property name: quoted as files write it, else by position.
  if (ReadQuoted(line, third + 1, data->Type) >= 0) return;
  const int fourth = line.FindCharacter(u',', third + 1);
  CopyRange(line, third + 3, (fourth < 0 ? end : fourth) - 1, data->Type);
}

// ---------------------------------------------------------------- arrays

bool GRPFILE3DFBX::ParseArrayLine(FBXNode* node, int star) {
  const int blank = workingLine.FindCharacter(u' ', star);
  if (blank < 0) return true;  // not an array after all: ignored
  FBXNode* child = NewNode();
  FBXData* data = NewData();
  if (child == nullptr || data == nullptr) return false;
  child->Data = data;
  data->Name.Set(currentName);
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
  return lineIndex < lineCount && lineReader->GetLine(lineIndex)->FindCharacter(c, 0) >= 0;
}

void GRPFILE3DFBX::FinishArray() {
  while (lineIndex < lineCount && !LineHolds(u'}')) NextArrayLine();
}

// The values start after the ':' of the "a:" line and may run on over the
// following lines; they end at the count, at the array's closing line or at
// the last line, whichever comes first.
template <class T>
ZVECTOR<T>* GRPFILE3DFBX::ReadArray(int64_t count, T (*parse)(const char16_t*)) {
  if (!CheckArrayCount(count)) return nullptr;
  auto* list = new ZVECTOR<T>;
  if (count > 0) list->Resize(static_cast<uint32_t>(count));
  if (!NextArrayLine() || LineHolds(u'}')) {
    FinishArray();
    return list;
  }
  const GRPSTRING* line = lineReader->GetLine(lineIndex);
  int position = line->FindCharacter(u':', 0) + 1;
  position = SkipBlanks(line->Get(), position, line->GetSize());
  while (list->GetSize() < static_cast<uint64_t>(count)) {
    const int length = line->GetSize();
    if (position < length) {
      list->Add(parse(line->Get() + position));
      const int comma = line->FindCharacter(u',', position);
      position = comma < 0 ? length : comma + 1;
    }
    if (position >= length) {
      if (!NextArrayLine() || LineHolds(u'}')) break;
      line = lineReader->GetLine(lineIndex);
      position = SkipBlanks(line->Get(), 0, line->GetSize());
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
    const GRPSTRING* line = lineReader->GetLine(lineIndex);
    if (line->FindCharacter(u'{', 0) >= 0) SkipNested(level + 1);
    if (line->FindCharacterFromEnd(u'}', 0) >= 0) return;
  }
}
