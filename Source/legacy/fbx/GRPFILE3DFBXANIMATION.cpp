// The animation loaders of the text FBX reader's objects pass: stacks,
// layers, curve nodes and curves, and the channel and property codes of
// animated property names.
//
// Sections: codes; stacks and layers; curve nodes; curves; release.
#include <cstring>

#include "GRPANIMATION.h"
#include "GRPFILE3DFBX.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"

namespace {

// Turns the animation objects of a parsed FBX tree into GRPANIMATION records. Each loader
// allocates a record, names it, gives it its id and files it in the reader's map for that kind
// through AddOnce; where the id is taken, the new record is deleted and the loader still returns
// true. The loaders never link records to one another: those wait in the maps until
// LinkAnimationRecord hands layers and curve nodes to their owners. ReleaseAnimationRecords
// deletes what the maps still hold.
struct CODE {
  const char16_t* name;
  int code;
};

// Codes may repeat, as FieldOfViewX and FieldOfViewY share 20, but none may be 0, which Lookup
// returns for an unknown name. LoadAnimationNode tests for the literal 1, so Visibility must keep
// that code.
constexpr CODE kChannels[] = {
    {u"d|X", 2},
    {u"d|Y", 3},
    {u"d|Z", 4},
    {u"d|R", 15},
    {u"d|G", 16},
    {u"d|B", 17},
    {u"d|Visibility", 1},
    {u"d|DiffuseFactor", 11},
    {u"d|SpecularFactor", 12},
    {u"d|ShininessExponent", 10},
    {u"d|Intensity", 14},
    {u"d|FieldOfView", 19},
    {u"d|FieldOfViewX", 20},
    {u"d|FieldOfViewY", 20},
    {u"d|TransparencyFactor", 13},
    {u"d|DeformPercent", 8},
    {u"d|UserValue", 9},
    {u"d|value", 9},
};

// A numbering separate from kChannels: Visibility is 4 here and 1 there, DeformPercent 21 here and
// 8 there. A code from one table must not be used where the other is expected.
constexpr CODE kPropertyTypes[] = {
    {u"T", 1},
    {u"R", 2},
    {u"S", 3},
    {u"Visibility", 4},
    {u"DiffuseColor", 5},
    {u"Color", 5},
    {u"DiffuseFactor", 6},
    {u"SpecularColor", 7},
    {u"EmissiveColor", 8},
    {u"AmbientColor", 9},
    {u"ShininessExponent", 10},
    {u"SpecularFactor", 11},
    {u"TransparencyFactor", 12},
    {u"FieldOfView", 14},
    {u"FieldOfViewX", 15},
    {u"FieldOfViewY", 16},
    {u"Intensity", 17},
    {u"Roll", 18},
    {u"DeformPercent", 21},
    {u"UserValue", 22},
    {u"value", 22},
};

// Takes the table by reference so that its length comes from the type, and scans it from the top;
// the first equal name wins.
template <size_t N>
int Lookup(const CODE (&table)[N], const GRPSTRING& name) {
  for (const CODE& entry : table)
    if (name == entry.name) return entry.code;
  return 0;
}

// The characters of a curve node's label before its property name, as in
// "AnimCurveNode::T".
constexpr int kCurveNodePrefix = 15;

// Declared without a body on purpose of type selection: only the double and int64_t versions below
// exist, so Fill with another source type does not build instead of converting silently.
template <class T>
const ZVECTOR<T>* Numbers(const FBXNode* node);
template <>
const ZVECTOR<double>* Numbers(const FBXNode* node) {
  return node && node->Data ? node->Data->Doubles : nullptr;
}
template <>
const ZVECTOR<int64_t>* Numbers(const FBXNode* node) {
  return node && node->Data ? node->Data->Integers : nullptr;
}

// The node's numbers converted into the list, in order.
template <class FROM, class TO, class CONVERT>
void Fill(const FBXNode* node, std::vector<TO>& list, CONVERT convert) {
  // FROM cannot be deduced and must be named by the caller; it decides whether Doubles or Integers
  // is read. A missing child, missing data or missing array leaves the list empty, so callers pass
  // a FindChild result on without checking it.
  const ZVECTOR<FROM>* numbers = Numbers<FROM>(node);
  if (numbers == nullptr) return;
  list.reserve(numbers->GetSize());
  for (uint32_t i = 0; i < numbers->GetSize(); ++i) list.push_back(convert(numbers->FastGet(i)));
}

}  // namespace

// ---------------------------------------------------------------- codes

int GRPFILE3DFBX::GetAnimationChannel(const GRPSTRING& name) { return Lookup(kChannels, name); }

int GRPFILE3DFBX::GetAnimationPropertyType(const GRPSTRING& name) { return Lookup(kPropertyTypes, name); }

// ---------------------------------------------------------------- stacks and layers

bool GRPFILE3DFBX::LoadAnimationStackNode(int64_t id, FBXNode* node) {
  if (node == nullptr) return false;
  auto* stack = new (std::nothrow) GRPANIMATION::STACK();
  if (stack == nullptr)
    return OutOfMemory("GRPFILE3DFBX::LoadAnimationStackNode",
                       u" GRPFILE3DFBX::LoadAnimationStackNode : Not enought memory");
  // A stack is called after the file it came from.
  stack->SetName(RESOURCEFOLDERS::PathFileName(widePath.ConvertToStdString()).c_str());
  stack->SetID(id);
  // AddOnce refuses an id that is already filed. The record then has no other owner and is deleted
  // here, and the first stack keeps its values.
  if (!AddOnce(AnimationStacks, id, stack)) {
    delete stack;
    return true;
  }
  // Zeroed first, so a stack without LocalStart or LocalStop keeps 0 at that end of its range.
  stack->SetRangeStart(0);
  stack->SetRangeEnd(0);
  // The cursor lives on the node and outlasts a search, so it is put back to 0 before the lookups.
  node->SearchCursor = 0;
  if (FBXNode* start = FindNode(u"LocalStart", node)) {
    const int64_t ticks = start->Data->Value.ConvertToLongLong();
    // The local pair is kept beside the range because LinkAnimationRecord later copies the local
    // start and stop into each layer it adds to the stack.
    stack->SetLocalStart(ticks);
    stack->SetRangeStart(ticks);
  }
  if (FBXNode* stop = FindNode(u"LocalStop", node)) {
    const int64_t ticks = stop->Data->Value.ConvertToLongLong();
    stack->SetLocalStop(ticks);
    stack->SetRangeEnd(ticks);
  }
  return true;
}

bool GRPFILE3DFBX::LoadAnimationLayerNode(int64_t id, FBXNode* node) {
  if (node == nullptr || node->Data == nullptr) return false;
  auto* layer = new (std::nothrow) GRPANIMATION::LAYER();
  if (layer == nullptr)
    return OutOfMemory("GRPFILE3DFBX::LoadAnimationLayerNode",
                       u" GRPFILE3DFBX::LoadAnimationLayerNode : Not enought memory");
  layer->SetName(node->Data->Label.ConvertToStdString().c_str());
  layer->SetID(id);
  if (!AddOnce(AnimationLayers, id, layer)) delete layer;
  return true;
}

// ---------------------------------------------------------------- curve nodes

bool GRPFILE3DFBX::LoadAnimationNode(int64_t id, FBXNode* node) {
  static const char* const source = "GRPFILE3DFBX::LoadAnimationNode";
  if (node == nullptr || node->Data == nullptr) return false;
  const GRPSTRING& label = node->Data->Label;
  // A label too short to hold the prefix names no property.
  GRPSTRING property;
  // For "AnimCurveNode::T", 16 characters long, the copy from index 15 gives "T", which maps to
  // type 1. A label of exactly 15 characters leaves the property empty.
  if (label.GetSize() > kCurveNodePrefix) label.Copy(kCurveNodePrefix, property);
  const int type = GetAnimationPropertyType(property);
  // Tested before the allocation, so this failure has nothing to free.
  if (type == 0) {
    QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_WARNING, source, u"Unknown animation type %ls",
                         property.Get() ? property.Get() : u"");
    return false;
  }

  auto* animated = new (std::nothrow) GRPANIMATION::NODE();
  if (animated == nullptr) return OutOfMemory(source, u" GRPFILE3DFBX::LoadAnimationNode : Not enought memory");
  // The record keeps both texts: the bare property name here, the whole label as its name.
  animated->readerText = property.ConvertToStdString();
  animated->SetName(label.ConvertToStdString().c_str());
  animated->SetID(id);
  if (!AddOnce(AnimationNodes, id, animated)) {
    delete animated;
    return true;
  }
  // Done after the duplicate check, so a rejected record cannot change the label stored for the
  // id.
  SetObjectLabel(id, label.ConvertToStdString());
  animated->SetPropertyType(type);

  // Only the visibility channel takes its default from the file.
  FBXNode* first = node->GetChild(0);
  // Matches by substring, so a numbered name such as "Properties70" is accepted too.
  if (first && first->Data && first->Data->Name.Find(u"Properties") >= 0)
    for (uint32_t i = 0; i < first->GetChildCount(); ++i) {
      FBXNode* value = first->GetChild(i);
      // Code 1 is "d|Visibility" alone; a child named "d|X" gives 2 and is passed over. If
      // visibility appears twice, the later value stands.
      if (value && value->Data && GetAnimationChannel(value->Data->Name) == 1)
        animated->GetDefaultValues().Set(1, value->GetFloatValue());
    }
  return true;
}

// ---------------------------------------------------------------- curves

bool GRPFILE3DFBX::LoadAnimationCurve(int64_t id, FBXNode* node) {
  static const char* const source = "GRPFILE3DFBX::LoadAnimationCurve";
  if (node == nullptr || node->Data == nullptr) return false;
  auto* curve = new (std::nothrow) GRPANIMATION::CURVE();
  if (curve == nullptr) return OutOfMemory(source, u" GRPFILE3DFBX::LoadAnimationCurve : Not enought memory");
  curve->SetName(node->Data->Label.ConvertToStdString().c_str());
  curve->SetID(id);
  if (!AddOnce(AnimationCurves, id, curve)) {
    delete curve;
    return true;
  }

  node->SearchCursor = 0;
  Fill<int64_t>(FindChild(u"KeyTime", node), curve->keyTimes, [](int64_t v) { return v; });
  Fill<double>(FindChild(u"KeyValueFloat", node), curve->keyValues, [](double v) { return v; });
  Fill<int64_t>(FindChild(u"KeyAttrFlags", node), curve->attributeFlags, [](int64_t v) { return v; });
  // The file writes each float's bit pattern as an integer.
  Fill<int64_t>(FindChild(u"KeyAttrDataFloat", node), curve->attributeData,
                [](int64_t v) { return static_cast<uint64_t>(static_cast<uint32_t>(v & 0xFFFFFFFF)); });
  // The low 32 bits are read as a signed number: 3 stays 3, while 4294967295 becomes -1.
  Fill<int64_t>(FindChild(u"KeyAttrRefCount", node), curve->attributeRefCounts,
                [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v & 0xFFFFFFFF)); });

  // Times and values pair up key by key: extra entries of either are cut.
  if (curve->keyTimes.size() != curve->keyValues.size()) {
    // With 5 times and 3 values, 3 keys stay. If one list is missing, both end empty. The
    // attribute lists are not cut.
    const size_t keys =
        curve->keyTimes.size() < curve->keyValues.size() ? curve->keyTimes.size() : curve->keyValues.size();
    if (logFlags & LOG_WARNINGS)
      QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_WARNING, source,
                           u"FBX: Warning! Curve %u has %u key times and %u key values; %u keys kept",
                           static_cast<unsigned>(static_cast<uint64_t>(id) & 0xFFFFFFFFu),
                           static_cast<unsigned>(curve->keyTimes.size()),
                           static_cast<unsigned>(curve->keyValues.size()), static_cast<unsigned>(keys));
    // Cut after the warning, which prints the sizes as loaded.
    curve->keyTimes.resize(keys);
    curve->keyValues.resize(keys);
  }
  return true;
}

// ---------------------------------------------------------------- release

void GRPFILE3DFBX::ReleaseAnimationRecords() {
  // Children before owners: a stack deletes its layers, a layer its nodes
  // and curves, and whatever is still here was never handed to one.
  AnimationCurves.DeleteElementContents();
  // The contents are deleted before the entries are dropped, since the map holds the only pointers
  // to them. Records handed to an owner were removed from these maps by Take, so they are not
  // deleted twice.
  AnimationCurves.DeleteAll();
  AnimationNodes.DeleteElementContents();
  AnimationNodes.DeleteAll();
  AnimationLayers.DeleteElementContents();
  AnimationLayers.DeleteAll();
  AnimationStacks.DeleteElementContents();
  AnimationStacks.DeleteAll();
}
