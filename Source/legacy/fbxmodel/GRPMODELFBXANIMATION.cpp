// GRPMODELFBX: animation stacks, layers, curve nodes and curves.
//
// A file has one stack, at the reader's stack index, whatever number of
// AnimationStack objects it holds, and that stack one layer: every
// AnimationLayer object of the file is the stack's first layer, so all
// curve nodes land there.
#include <cstring>

#include "GRPANIMATION.h"
#include "GRPMODELFBX.h"
#include "GRPOBJECT.h"

namespace {

// The class prefix of a curve node's name ("AnimCurveNode::"), cut before
// the name is looked up.
constexpr size_t CURVE_NODE_PREFIX = 15;

struct NAMECODE {
  const char* name;
  int32_t code;
};

const NAMECODE CHANNELS[] = {
    {"d|Visibility", 1},
    {"d|X", 2},
    {"d|Y", 3},
    {"d|Z", 4},
    {"d|DeformPercent", 8},
    {"d|UserValue", 9},
    {"d|value", 9},
    {"d|ShininessExponent", 10},
    {"d|DiffuseFactor", 11},
    {"d|SpecularFactor", 12},
    {"d|TransparencyFactor", 13},
    {"d|Intensity", 14},
    {"d|R", 15},
    {"d|G", 16},
    {"d|B", 17},
    {"d|FieldOfView", 19},
    {"d|FieldOfViewX", 20},
    {"d|FieldOfViewY", 20},
};

// Names shared by curve nodes and links.
const NAMECODE KINDS[] = {
    {"Visibility", 4},      {"DiffuseColor", 5},        {"Color", 5},          {"DiffuseFactor", 6},
    {"SpecularColor", 7},   {"EmissiveColor", 8},       {"AmbientColor", 9},   {"ShininessExponent", 10},
    {"SpecularFactor", 11}, {"TransparencyFactor", 12}, {"FieldOfView", 14},   {"FieldOfViewX", 15},
    {"FieldOfViewY", 16},   {"Intensity", 17},          {"DeformPercent", 21}, {"UserValue", 22},
    {"value", 22},
};
const NAMECODE NODE_ONLY_KINDS[] = {{"T", 1}, {"R", 2}, {"S", 3}, {"Roll", 18}};
const NAMECODE LINK_ONLY_KINDS[] = {{"Lcl Translation", 1}, {"Lcl Rotation", 2}, {"Lcl Scaling", 3}};

template <size_t N>
int32_t Look(const NAMECODE (&table)[N], const std::string& name) {
  for (const NAMECODE& entry : table)
    if (name == entry.name) return entry.code;
  return 0;
}

// The numbers of an array line into a vector.
template <class T, class READ>
void Fill(std::vector<T>& out, const FBXNODE* line, READ read) {
  int32_t count = 0;
  T* values = (line->*read)(count);
  if (values) out.assign(values, values + count);
  delete[] values;
}

}  // namespace

int32_t GRPMODELFBX::GetChannelCode(const std::string& name) { return Look(CHANNELS, name); }

int32_t GRPMODELFBX::GetPropertyKind(const std::string& name, bool nodeName) {
  if (const int32_t kind = Look(KINDS, name)) return kind;
  return nodeName ? Look(NODE_ONLY_KINDS, name) : Look(LINK_ONLY_KINDS, name);
}

GRPANIMATION::STACK* GRPMODELFBX::ParseStack(FBXNODE* record) {
  GRPANIMATION::CONTROL* control = object ? object->GetAnimationControl() : nullptr;
  if (!record || !control) return nullptr;
  if (GRPANIMATION::STACK* stack = control->GetStack(stackIndex)) return stack;

  auto* stack = new GRPANIMATION::STACK();
  stack->SetName(filePath.c_str());
  stack->SetId(stackIndex);
  stack->SetLocalStart(0);
  stack->SetLocalStop(0);
  stack->SetRangeStart(0);
  stack->SetRangeEnd(0);
  ParseBody(record);
  if (FBXNODE* properties = record->GetChild(0)) {
    ParseBody(properties);
    for (const FBXNODE* line : properties->children) {
      const std::string& name = line->GetProperty(0);
      const int64_t ticks = FBX::ToInt64(line->GetProperty(4));
      if (name == "LocalStop") {
        stack->SetLocalStop(ticks);
        stack->SetRangeEnd(ticks);
      } else if (name == "LocalStart") {
        stack->SetLocalStart(ticks);
        stack->SetRangeStart(ticks);
      }
    }
  }
  control->AddStack(stack, stackIndex);
  return stack;
}

GRPANIMATION::LAYER* GRPMODELFBX::ParseLayer(FBXNODE* /*record*/) {
  GRPANIMATION::CONTROL* control = object ? object->GetAnimationControl() : nullptr;
  GRPANIMATION::STACK* stack = control ? control->GetStack(stackIndex) : nullptr;
  if (!stack) return nullptr;
  if (!stack->GetLayers().empty()) return stack->GetLayers().front();
  // One layer waits for its stack link; every layer of the file is it.
  if (!pendingLayer) {
    pendingLayer = new GRPANIMATION::LAYER();
    pendingLayer->SetName(filePath.c_str());
  }
  return pendingLayer;
}

GRPANIMATION::NODE* GRPMODELFBX::ParseCurveNode(FBXNODE* record) {
  if (!record) return nullptr;
  const uint64_t id = FBX::ToUInt64(record->GetProperty(0));
  if (auto found = curveNodes.find(id); found != curveNodes.end()) return found->second;
  // One loaded before into the same stack (a file read twice) is taken again.
  GRPANIMATION::CONTROL* control = object ? object->GetAnimationControl() : nullptr;
  GRPANIMATION::STACK* stack = control ? control->GetStack(stackIndex) : nullptr;
  if (GRPANIMATION::LAYER* layer = stack ? stack->GetCurrentLayer() : nullptr)
    for (GRPANIMATION::NODE* node : layer->GetNodes())
      if (node && static_cast<uint64_t>(node->GetID()) == id) {
        handedOn.insert(node);
        return curveNodes[id] = node;
      }

  const std::string& fullName = record->GetProperty(1);
  // A name no longer than its prefix names no property.
  const std::string shortName = fullName.size() > CURVE_NODE_PREFIX ? fullName.substr(CURVE_NODE_PREFIX) : "";
  ParseBody(record);
  auto* node = new GRPANIMATION::NODE();
  node->SetName(fullName.c_str());
  node->SetPropertyType(GetPropertyKind(shortName, true));
  node->SetID(static_cast<int64_t>(id));
  if (FBXNODE* properties = record->GetChild(0)) {
    ParseBody(properties);
    for (const FBXNODE* line : properties->children)
      node->GetDefaultValues().Set(GetChannelCode(line->GetProperty(0)),
                                   static_cast<float>(FBX::ToDouble(line->GetProperty(4))));
  }
  curveNodes[id] = node;
  return node;
}

GRPANIMATION::CURVE* GRPMODELFBX::ParseCurve(FBXNODE* record) {
  if (!record) return nullptr;
  const uint64_t id = FBX::ToUInt64(record->GetProperty(0));
  // A curve linked twice is one curve.
  if (auto found = curves.find(id); found != curves.end()) return found->second;
  auto* curve = new GRPANIMATION::CURVE();
  curve->SetID(static_cast<int64_t>(id));
  ParseBody(record);
  for (const FBXNODE* line : record->children) {
    if (line->GetArrayCount() < 1) continue;
    const std::string& name = line->name;
    if (name == "KeyTime:") {
      Fill(curve->keyTimes, line, &FBXNODE::ReadInt64Array);
    } else if (name == "KeyValueFloat:") {
      Fill(curve->keyValues, line, &FBXNODE::ReadDoubleArray);
    } else if (name == "KeyAttrFlags:") {
      std::vector<uint64_t> words;
      Fill(words, line, &FBXNODE::ReadUInt64Array);
      curve->attributeFlags.assign(words.begin(), words.end());
    } else if (name == "KeyAttrDataFloat:") {
      std::vector<int64_t> words;
      Fill(words, line, &FBXNODE::ReadInt64Array);
      curve->attributeData.assign(words.begin(), words.end());
    } else if (name == "KeyAttrRefCount:") {
      Fill(curve->attributeRefCounts, line, &FBXNODE::ReadIntArray);
      curve->flagCount = static_cast<int32_t>(curve->attributeRefCounts.size());
    }
  }
  curves[id] = curve;
  return curve;
}

bool GRPMODELFBX::ConnectLayerToStack(int64_t child, int64_t parent) {
  GRPANIMATION::STACK* stack = ParseStack(GetObjectRecord(parent));
  GRPANIMATION::LAYER* layer = ParseLayer(GetObjectRecord(child));
  if (!stack || !layer) return true;
  if (layer == pendingLayer) {
    stack->AddLayer(layer);
    pendingLayer = nullptr;
  }
  // The layer's range becomes the stack's; a layer with none yet (its curves
  // come later) takes the stack's, which its frame range is then made from.
  if (layer->GetEnd() > layer->GetStart()) {
    stack->SetLocalStart(layer->GetStart());
    stack->SetLocalStop(layer->GetEnd());
  } else {
    layer->SetStart(stack->GetLocalStart());
    layer->SetEnd(stack->GetLocalStop());
  }
  return true;
}
