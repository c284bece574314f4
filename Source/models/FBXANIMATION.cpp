// QUORL::MODELFBX's animation: layer, curve-node and curve records, the
// preparation of a curve's keys into interpolations and Bezier segments,
// and the clips built from them.
//
// Times are ticks, 46186158000 per second; segments are in frames at 30 per
// second whatever the file's time mode says.
//
// Sections: records; key attributes and curve preparation; channels and
// clips; BuildAnimations.
#include <bit>
#include <cstring>
#include <limits>

#include "LOG.h"
#include "MODELFBX.h"
#include "OBJECT.h"

namespace QUORL {

namespace {

// One frame is 46186158000 / 30 = 1539538600 ticks, so a key at 46186158000 ticks lands on frame
// 30.
constexpr double FramesPerTick = 30.0 / 46186158000.0;
// 46186158000 as the nearest float, which the slopes are divided by.
constexpr float TicksPerSecondFloat = 46186156032.0f;

// Looking up an unknown id inserts a null slot, which is filled through the reference; fresh then
// tells the caller to read the block into the new record. A known id returns the same record, so a
// block reached through several connections is parsed once and keeps what was already connected to
// it.
template <class RECORD>
RECORD* FindOrAddRecord(std::map<uint64_t, RECORD*>& registry, uint64_t id, bool& fresh) {
  RECORD*& slot = registry[id];
  fresh = slot == nullptr;
  if (fresh) slot = new RECORD();
  return slot;
}

}  // namespace

// ============================================================ records

FBX::ANIMATION::LAYER* MODELFBX::ParseAnimationLayer(FBX::BLOCK* block) {
  if (!block) return nullptr;
  bool fresh = false;
  FBX::ANIMATION::LAYER* layer = FindOrAddRecord(layers, block->id, fresh);
  if (fresh) {
    layer->name = block->Value(1);
    layer->id = block->id;
  }
  return layer;
}

FBX::ANIMATION::CURVENODE* MODELFBX::ParseAnimationCurveNode(FBX::BLOCK* block) {
  if (!block) return nullptr;
  bool fresh = false;
  FBX::ANIMATION::CURVENODE* node = FindOrAddRecord(curveNodes, block->id, fresh);
  if (!fresh) return node;
  node->name = block->Value(1);
  node->id = block->id;
  ParseBody(block);
  // A curve node without a property block has no defaults.
  if (block->children.empty()) return node;
  FBX::BLOCK* properties = block->children[0];
  ParseBody(properties);
  for (FBX::BLOCK* line : properties->children) {
    // The lookup creates a missing entry as 0.0, so the first value other than zero stays and
    // later lines of the same name are ignored.
    double& value = node->defaults[line->Value(0)];
    if (value == 0.0) value = FBX::ToFloat(line->Value(4), conversion);
  }
  return node;
}

FBX::ANIMATION::CURVE* MODELFBX::ParseAnimationCurve(FBX::BLOCK* block) {
  if (!block) return nullptr;
  bool fresh = false;
  FBX::ANIMATION::CURVE* curve = FindOrAddRecord(curves, block->id, fresh);
  if (!fresh) return curve;
  curve->id = block->id;
  ParseBody(block);
  for (FBX::BLOCK* child : block->children) {
    const std::string& name = child->name;
    if (name != "KeyTime:" && name != "KeyValueFloat:" && name != "KeyAttrFlags:" && name != "KeyAttrDataFloat:" &&
        name != "KeyAttrRefCount:")
      continue;
    const int64_t count = FBX::ArrayCount(child->Value(0), conversion);
    // A skipped array stays empty, which the later steps allow for: missing values read as 0 and
    // missing flags or counts as constant.
    if (count <= 0) continue;
    if (name == "KeyTime:") {
      curve->keyTimes = FBX::ReadInt64Array(child->Body(), count);
    } else if (name == "KeyValueFloat:") {
      curve->keyValues = FBX::ReadDoubleArray(child->Body(), count);
    } else if (name == "KeyAttrFlags:") {
      const std::vector<uint64_t> flags = FBX::ReadUInt64Array(child->Body(), count, conversion);
      curve->flags.clear();
      // Narrowing through 32 unsigned bits keeps the bit pattern of a flag word, whichever sign it
      // was written with.
      for (uint64_t word : flags) curve->flags.push_back(int32_t(uint32_t(word)));
    } else if (name == "KeyAttrDataFloat:") {
      const std::vector<int64_t> words = FBX::ReadInt64Array(child->Body(), count);
      curve->data.assign(words.begin(), words.end());
    } else {
      curve->refCounts = FBX::ReadInt32Array(child->Body(), count, conversion);
    }
  }
  return curve;
}

// ============================================================ key attributes and curve preparation

int32_t FBX::ANIMATION::CURVE::GetKeyAttribute(int64_t key, int64_t& position) const {
  position = 0;
  // Keys the reference counts or the flags say nothing about are constant.
  constexpr int32_t Constant = 2;
  if (refCounts.empty() || flags.empty()) return Constant;
  // No flags at all: with two or more keys, Create reports this as an unknown type and stops.
  if (refCounts[0] == 0) return 0;
  size_t attribute = 0;
  // The counts are run lengths, each saying how many keys in a row share one attribute. With
  // counts {3, 2}, key 4 passes the first run, becomes 1 and stops at attribute 1, whose data
  // starts at position 4. A negative count also ends the walk.
  while (attribute + 1 < refCounts.size() && key >= int64_t(refCounts[attribute]) && refCounts[attribute] >= 0) {
    key -= refCounts[attribute];
    ++attribute;
  }
  // The walk stops at the last run: a key beyond it takes the last attribute.
  if (attribute >= flags.size()) return Constant;
  // Each attribute owns four data words; Create reads the right slope, the left slope and the
  // packed weights from the first three.
  position = int64_t(attribute) * 4;
  return flags[attribute];
}

uint32_t FBX::ANIMATION::CURVE::DataWord(int64_t position) const {
  // A word outside the array reads as 0, which Create turns into a slope or weight of 0.
  if (position < 0 || position >= int64_t(data.size())) return 0;
  const double value = data[size_t(position)];
  // The words were whole numbers read in 64 bits; their low 32 bits are the
  // pattern, whatever sign they were written with.
  return uint32_t(uint64_t(int64_t(value)));
}

// Rebuilds the interpolation kinds and Bezier segments from the raw keys. Only cubic keys add a
// segment, eight floats long, so segmentKeys records the key each one belongs to. An unsupported
// key ends the build early: earlier segments stay, and interpolation is left shorter than
// keyTimes, which makes CopyTo drop the keys after it.
void FBX::ANIMATION::CURVE::Create() {
  interpolation.clear();
  segments.clear();
  segmentKeys.clear();
  const size_t n = keyTimes.size();
  if (n == 0) return;
  if (n == 1) {
    // One key spans no interval. Kind 0 carries no type bit, so CopyTo gives it the constant kind
    // it starts from.
    interpolation.push_back(0);
    return;
  }
  const auto value = [this](size_t k) { return k < keyValues.size() ? float(keyValues[k]) : 0.0f; };
  for (size_t i = 0; i + 1 < n; ++i) {
    int64_t p = 0;
    const int32_t f = GetKeyAttribute(int64_t(i), p);
    // The mask keeps the three kind bits CopyTo reads: 0x2 constant, 0x4 linear, 0x8 cubic. Flags
    // 0x408 are stored as 0x8, while the 0x400 only steers the tangents below.
    interpolation.push_back(f & 0xE);
    if (f & 0x2) continue;
    if (f & 0x4) continue;

    float rightSlope = 0.0f, leftSlope = 0.0f, rightWeight = 0.0f, leftWeight = 0.0f;
    if (f & 0x100) {
      // The slopes stay 0 here, so each inner control point has the height of its own key, about a
      // third of the way into the interval.
      rightWeight = leftWeight = 0.33f;
    } else if (f & 0x400) {
      // These words hold float bit patterns, not numbers: 1065353216 is 0x3F800000, a slope of
      // 1.0.
      rightSlope = std::bit_cast<float>(DataWord(p));
      leftSlope = std::bit_cast<float>(DataWord(p + 1));
      if (f & 0x1000000) {
        // Two weights in ten-thousandths share the word, the right one in the low half: 0x0D050D05
        // gives 3333 / 10000 = 0.3333 for both.
        const uint32_t weights = DataWord(p + 2);
        rightWeight = float(weights & 0xFFFF) / 10000.0f;
        leftWeight = float(weights >> 16) / 10000.0f;
      }
    } else if (f & 0x200) {
      DEBUG::Print(3, "QUORL::FBX::ANIMATION::CURVE::Create",
                   "GRPANIMATION::CURVE:: Warning! Unsupported TCB Curve detected on node %lld %s on index %lld",
                   static_cast<long long>(id), text.c_str(), static_cast<long long>(i));
      return;
    } else {
      DEBUG::Print(3, "QUORL::FBX::ANIMATION::CURVE::Create",
                   "GRPANIMATION::CURVE:: Warning! unknown flag type %lld on curve  %lld:%s on index %lld",
                   static_cast<long long>(f), static_cast<long long>(id), text.c_str(), static_cast<long long>(i));
      return;
    }

    const float r = float(FramesPerTick);
    const float d = float(keyTimes[i + 1] - keyTimes[i]);
    const float x0 = float(double(keyTimes[i]) * FramesPerTick), y0 = value(i);
    const float x3 = float(double(keyTimes[i + 1]) * FramesPerTick), y3 = value(i + 1);
    // Slopes are in value per second, while d is in ticks, hence the division. From value 0 with
    // slope 3, weight 0.3333 and keys one second apart, the first control point lies about 10
    // frames on at a height of about 1. The second is measured backwards from the next key.
    const float x1 = x0 + d * r * rightWeight, y1 = y0 + d * rightWeight * rightSlope / TicksPerSecondFloat;
    const float x2 = x3 - d * r * leftWeight, y2 = y3 - d * leftWeight * leftSlope / TicksPerSecondFloat;
    for (float coordinate : {x0, y0, x1, y1, x2, y2, x3, y3}) segments.push_back(coordinate);
    segmentKeys.push_back(int32_t(i));
  }
  int64_t p = 0;
  // The last key starts no interval but still needs a kind, so that interpolation has one entry
  // per key.
  interpolation.push_back(GetKeyAttribute(int64_t(n - 1), p) & 0xE);
}

// Fills the entity layer's curve from what Create prepared, so Create has to run first. Taking the
// smaller of the two sizes keeps the loop inside both arrays when Create stopped early.
void FBX::ANIMATION::CURVE::CopyTo(QUORL::ANIMATION::CURVE& curve) const {
  int32_t previous = QUORL::ANIMATION::INTERPOLATION_CONSTANT;
  const size_t keys = std::min(interpolation.size(), keyTimes.size());
  for (size_t k = 0; k < keys; ++k) {
    const int32_t bits = interpolation[k];
    // A key without a kind bit repeats the kind of the key before it, and the first such key is
    // constant. Bit 0x8 is tested first and wins over the others.
    int32_t kind = previous;
    if (bits & 0x8)
      kind = QUORL::ANIMATION::INTERPOLATION_BEZIER;
    else if (bits & 0x4)
      kind = QUORL::ANIMATION::INTERPOLATION_LINEAR;
    else if (bits & 0x2)
      kind = QUORL::ANIMATION::INTERPOLATION_CONSTANT;
    previous = kind;
    curve.AddKey(keyTimes[k], k < keyValues.size() ? keyValues[k] : 0.0, 0.0, 0.0, 0.0, kind);
  }
  // The entity layer's segment i belongs to key i: each cubic key's segment
  // goes to its own key, the others hold a straight line between their keys.
  if (!segmentKeys.empty()) {
    curve.segments.assign(keys > 0 ? keys - 1 : 0, QUORL::ANIMATION::SEGMENT{});
    for (size_t k = 0; k + 1 < keys; ++k) {
      QUORL::ANIMATION::SEGMENT& line = curve.segments[k];
      line.p0 = {float(double(keyTimes[k]) * FramesPerTick), float(curve.keys[k].values[0])};
      line.p3 = {float(double(keyTimes[k + 1]) * FramesPerTick), float(curve.keys[k + 1].values[0])};
      // Inner points lying on the end points make the cubic a straight line.
      line.p1 = line.p0;
      line.p2 = line.p3;
    }
    // With five keys of which 1 and 3 are cubic, there are four slots and segmentKeys is {1, 3}:
    // packed segment 0 goes to slot 1, packed segment 1 to slot 3, and slots 0 and 2 keep their
    // lines.
    for (size_t s = 0; s < segmentKeys.size(); ++s) {
      const size_t key = size_t(segmentKeys[s]);
      if (key >= curve.segments.size()) continue;
      const float* p = &segments[8 * s];
      QUORL::ANIMATION::SEGMENT& segment = curve.segments[key];
      segment.p0 = {p[0], p[1]};
      segment.p1 = {p[2], p[3]};
      segment.p2 = {p[4], p[5]};
      segment.p3 = {p[6], p[7]};
    }
  }
  curve.UpdateRange();
}

// ============================================================ channels and clips

int32_t FBX::ANIMATION::AxisOf(const std::string& channel) {
  // The result indexes a channel's constants and curves, with visibility in slot 3 beside the
  // three axes. Callers must handle -1 before indexing.
  if (channel == "d|X") return 0;
  if (channel == "d|Y") return 1;
  if (channel == "d|Z") return 2;
  if (channel == "d|Visibility") return 3;
  return -1;
}

int32_t FBX::ANIMATION::PropertyOf(const std::string& property) {
  if (property == "Lcl Translation") return QUORL::ANIMATION::PROPERTY_TRANSLATION;
  if (property == "Lcl Rotation") return QUORL::ANIMATION::PROPERTY_ROTATION;
  if (property == "Lcl Scaling") return QUORL::ANIMATION::PROPERTY_SCALE;
  if (property == "Visibility") return QUORL::ANIMATION::PROPERTY_VISIBILITY;
  return 0;
}

void FBX::ANIMATION::CURVENODE::FillChannel(QUORL::ANIMATION::CHANNEL& channel) const {
  channel.name = name;
  if (!targets.empty()) {
    // Only the first target names the channel and sets its property, even when the node is
    // connected to several.
    const auto& [property, model] = *targets.begin();
    channel.secondName = property;
    channel.targetName = model;
    channel.property = PropertyOf(property);
  }
  for (const auto& [axisName, value] : defaults) {
    const int32_t axis = AxisOf(axisName);
    // A default whose name has no axis goes to slot 0.
    channel.constants[axis < 0 ? 0 : axis] = value;
  }
}

// Refills the clip from nothing: one channel for each curve node that has a target, and one curve
// for each FBX curve connected to it. The clip lists the curves and the channel points at them by
// axis, so a curve with an unknown channel name stays in the clip without a channel slot.
void FBX::ANIMATION::LAYER::BuildClip(QUORL::ANIMATION::CLIP& clip) const {
  clip.DeleteContents();
  for (const CURVENODE* node : curveNodes) {
    if (!node || node->targets.empty()) continue;
    QUORL::ANIMATION::CHANNEL* channel = clip.AddChannel();
    node->FillChannel(*channel);
    for (const auto& [channelName, source] : node->curves) {
      if (!source) continue;
      QUORL::ANIMATION::CURVE* curve = clip.AddCurve();
      curve->name = channelName;
      source->Create();
      source->CopyTo(*curve);
      const int32_t axis = AxisOf(channelName);
      if (axis >= 0) channel->curves[axis] = curve;
    }
  }
  bool first = true;
  for (const QUORL::ANIMATION::CURVE* curve : clip.curves) {
    if (curve->keys.empty()) continue;
    // Reading only the first and last key relies on keys being in time order. Curves over 0 to 100
    // and 50 to 200 give a clip of 0 to 200; first makes the first curve with keys replace
    // whatever range the clip had.
    const int64_t start = curve->keys.front().time, end = curve->keys.back().time;
    if (first || start < clip.start) clip.start = start;
    if (first || end > clip.end) clip.end = end;
    first = false;
  }
}

// ============================================================ connections and BuildAnimations

bool MODELFBX::ConnectCurveNodeToLayer(FBX::BLOCK* curveNode, FBX::BLOCK* layer) {
  // Another kind of block is refused before any parsing, so no layer record is made under its id.
  if (layer->GetKind() != FBX::KIND_ANIMATIONLAYER) return false;
  ParseAnimationLayer(layer)->curveNodes.push_back(ParseAnimationCurveNode(curveNode));
  return true;
}

bool MODELFBX::ConnectCurveNodeToModel(FBX::BLOCK* curveNode, FBX::BLOCK* model, const std::string& property) {
  // Targets are keyed by property, so a later model connected for the same property replaces the
  // earlier one.
  ParseAnimationCurveNode(curveNode)->targets[property] = ParseModel(model)->name;
  return true;
}

bool MODELFBX::ConnectCurveToCurveNode(FBX::BLOCK* curve, FBX::BLOCK* curveNode, const std::string& channel) {
  if (curveNode->GetKind() != FBX::KIND_ANIMATIONCURVENODE) return false;
  ParseAnimationCurveNode(curveNode)->curves[channel] = ParseAnimationCurve(curve);
  return true;
}

bool MODELFBX::BuildAnimations() {
  ANIMATION::PLAYER& player = object->GetPlayer();
  if (!player.GetAnimation()) {
    // Sets are shared by file name: a second object from the same file takes the registered set,
    // and a new one is registered only when none is found. A player that already has a set keeps
    // it, and its clip is refilled below.
    ANIMATION* set = ANIMATION::Find(fileName);
    if (!set) {
      set = new ANIMATION();
      set->name = fileName;
      ANIMATION::Register(set);
    }
    player.SetAnimation(set);
  }
  ANIMATION* set = player.GetAnimation();
  // Every layer files its clip under the one id: the highest id's stays.
  for (const auto& [id, layer] : layers) {
    ANIMATION::CLIP* clip = set->CreateClip(animationId);
    layer->BuildClip(*clip);
    clip->id = animationId;
  }
  set->Bind(object);
  return true;
}

}  // namespace QUORL
