// The records of a parsed text FBX file: values read from a node, and the
// debug dump of a subtree.
#include "GRPFILE3DFBX.h"
#include "LOG.h"

// ---------------------------------------------------------------- FBXData

FBXData::~FBXData() {
  // The record owns both number lists, and either may be null. GRPFILE3DFBX::ReleaseTree calls
  // this destructor directly for pooled records, so it frees what the record holds and never the
  // record itself.
  delete Doubles;
  delete Integers;
}

bool FBXData::HasName(const char16_t* name) const {
  // A null name matches nothing, not even a record whose Name is empty.
  return name != nullptr && Name.Compare(name, StringLength(name)) == 0;
}

bool FBXData::HasNameAndValue(const char16_t* name, const char16_t* value) const {
  return HasName(name) && value != nullptr && Value.Compare(value, StringLength(value)) == 0;
}

// ---------------------------------------------------------------- values

namespace {

// "%f,%f,%f" over the Value; the components the text lacks stay 0.
void ScanTriple(const FBXData* data, float (&xyz)[3]) {
  // Zeroed first because the scan writes only the components it can read: "1.5,2" gives 1.5, 2 and
  // 0.
  xyz[0] = xyz[1] = xyz[2] = 0.0f;
  if (data == nullptr || data->Value.Get() == nullptr) return;
  ScanUTF16(data->Value.Get(), u"%f,%f,%f", &xyz[0], &xyz[1], &xyz[2]);
}

}  // namespace

// A node without a record reads as 0, so a caller cannot tell a missing value from a written 0.
// The other value getters fall back in the same way.
uint32_t FBXNode::GetDWordValue() const { return Data ? Data->Value.ConvertToDWord() : 0; }

float FBXNode::GetFloatValue() const { return Data ? Data->Value.ConvertToFloat() : 0.0f; }

GRPVECTOR FBXNode::GetVectorValue() const {
  float xyz[3];
  ScanTriple(Data, xyz);
  return GRPVECTOR(xyz[0], xyz[1], xyz[2]);
}

GRPPOINT FBXNode::GetPointValue() const {
  float xyz[3];
  ScanTriple(Data, xyz);
  return GRPPOINT(xyz[0], xyz[1], xyz[2], 0);
}

GRPCOLOR FBXNode::GetColorValue() const {
  float xyz[3];
  ScanTriple(Data, xyz);
  // Only three components are read from the text; the fourth is always 1.
  return GRPCOLOR(xyz[0], xyz[1], xyz[2], 1.0f);
}

GRPMATRIX FBXNode::GetMatrixValue() const {
  GRPMATRIX matrix;  // zeros
  if (Data == nullptr || Data->Doubles == nullptr) return matrix;
  // A short list (a broken file) leaves the rest of the elements 0.
  const uint32_t count = Data->Doubles->GetSize() < 16 ? Data->Doubles->GetSize() : 16;
  // Elements are copied in list order and narrowed to float. A list of 12 fills elements 0 to 11,
  // and one of 20 loses its last four.
  for (uint32_t i = 0; i < count; ++i) matrix.elements[i] = static_cast<float>(Data->Doubles->FastGet(i));
  return matrix;
}

// ---------------------------------------------------------------- search

FBXNode* FBXNode::FindByPredicate(const std::function<bool(const FBXData&)>& accepts) {
  // The node itself is tested before its children, so a match hides any match below it.
  if (Data && accepts(*Data)) return this;
  // Children are searched from last to first, each subtree to its full depth, so of two matching
  // siblings the later one is returned. Decrementing inside the test lets the unsigned counter
  // stop at 0: three children are visited as 2, 1, 0, and none gives no pass.
  for (uint32_t i = GetChildCount(); i-- > 0;) {
    FBXNode* child = GetChild(i);
    if (FBXNode* found = child ? child->FindByPredicate(accepts) : nullptr) return found;
  }
  return nullptr;
}

// ---------------------------------------------------------------- dump

void FBXNode::Show(int depth) const {
  GRPSTRING indent(nullptr);
  for (int i = 0; i < depth; ++i) indent.Add(u"  ");
  // At depth 0 nothing has been added and the string may hold no text, hence the empty fallback.
  const char16_t* prefix = indent.Get() ? indent.Get() : u"";

  if (Data) {
    GRPSTRING line(nullptr);
    line.Add(prefix);
    line.Add(Data->Name);
    line.Add(u" Type:");
    line.Add(Data->Type);
    line.Add(u" Label:");
    line.Add(Data->Label);
    line.Add(u" Value:");
    line.Add(Data->Value);
    QUORL::DEBUG::PrintLineW(QUORL::DEBUG::LEVEL_VERBOSE, "FBXNode::Show", line.Get() ? line.Get() : u"");

    // Both number lines are printed even when the lists are missing, so each record takes three
    // lines in the log. Integers are cut to their low 32 bits and shown unsigned: -1 appears as
    // 4294967295.
    GRPSTRING numbers(nullptr);
    if (Data->Integers)
      for (uint32_t i = 0; i < Data->Integers->GetSize(); ++i)
        numbers.AddFormat(u"%u,", static_cast<uint32_t>(Data->Integers->FastGet(i)));
    QUORL::DEBUG::PrintLineW(QUORL::DEBUG::LEVEL_INFO, "FBXNode::Show", numbers.Get() ? numbers.Get() : u"");
    // The string is used again for the doubles and would otherwise repeat the integers.
    numbers.Empty();
    if (Data->Doubles)
      for (uint32_t i = 0; i < Data->Doubles->GetSize(); ++i) numbers.AddFormat(u"%f,", Data->Doubles->FastGet(i));
    QUORL::DEBUG::PrintLineW(QUORL::DEBUG::LEVEL_INFO, "FBXNode::Show", numbers.Get() ? numbers.Get() : u"");
  }

  // The braces depend on the child list being there, not on its size, so an empty list still
  // prints a pair. Children are shown one level deeper, between the two.
  if (Children) {
    GRPSTRING bracket(nullptr);
    bracket.Add(prefix);
    bracket.Add(u'{');
    QUORL::DEBUG::PrintLineW(QUORL::DEBUG::LEVEL_INFO, "FBXNode::Show", bracket.Get());
    for (uint32_t i = 0; i < Children->GetSize(); ++i)
      if (FBXNode* child = Children->FastGet(i)) child->Show(depth + 1);
    bracket.Empty();
    bracket.Add(prefix);
    bracket.Add(u'}');
    QUORL::DEBUG::PrintLineW(QUORL::DEBUG::LEVEL_INFO, "FBXNode::Show", bracket.Get());
  }
}
