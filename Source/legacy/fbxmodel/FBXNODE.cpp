// One line of a text FBX document and the values read from it.
#include "GRPMODELFBX.h"

#include <cstring>

#include "LOG.h"

// Holds one parsed line of the document, with its properties as text and its nested lines as
// children that it owns and deletes. The readers turn those properties, or the raw text of the
// body, into numbers only when asked.
FBXNODE::~FBXNODE() {
  for (FBXNODE* child : children) delete child;
}

const std::string& FBXNODE::GetProperty(size_t index) const {
  // Static, so that the returned reference stays valid for an index out of range.
  static const std::string empty;
  return index < properties.size() ? properties[index] : empty;
}

FBXNODE* FBXNODE::FindChild(const char* childName) const {
  for (FBXNODE* child : children)
    if (child->name == childName) return child;
  return nullptr;
}

GRPVECTOR FBXNODE::GetVector() const {
  float values[3] = {};
  const size_t count = properties.size();
  // Takes the last three properties, whatever comes before them. With only two, a and b, the
  // result is (0, a, b).
  for (size_t i = 0; i < 3; i++)
    if (count >= 3 - i) values[i] = static_cast<float>(FBX::ToDouble(properties[count - (3 - i)]));
  return GRPVECTOR(values[0], values[1], values[2], 0.0f);
}

bool FBXNODE::GetMatrix(GRPMATRIX& out) const {
  if (!body) return false;
  const char* p = body;
  float values[16];
  for (float& value : values) {
    double number = 0.0;
    if (!FBX::ScanDouble(p, body + bodyLength, number)) return false;
    value = static_cast<float>(number);
  }
  // Copied only once all 16 numbers were read, so a short body leaves `out` unchanged.
  std::memcpy(out.elements, values, sizeof(values));
  return true;
}

int64_t FBXNODE::GetArrayCount() const {
  const std::string& first = GetProperty(0);
  if (first.empty() || first[0] != '*') return 0;
  return FBX::ToInt64(first.substr(1));
}

namespace {

template <class T, class READER>
T* ReadArray(const FBXNODE& node, int32_t& count, READER read) {
  count = 0;
  const int64_t wanted = node.GetArrayCount();
  if (wanted < 1) return nullptr;
  T* values = node.body ? read(node.body, node.GetBodyEnd(), wanted) : nullptr;
  // Null when the count exceeds the characters in the body, as each number needs at least one.
  if (!values) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "FBXNODE::ReadArray", "%s of %lld values does not fit its block",
                        node.name.c_str(), static_cast<long long>(wanted));
    return nullptr;
  }
  count = static_cast<int32_t>(wanted);  // no larger than the body's length
  return values;
}

}  // namespace

double* FBXNODE::ReadDoubleArray(int32_t& count) const {
  return ReadArray<double>(*this, count, FBX::ParseDoubleArray);
}

int32_t* FBXNODE::ReadIntArray(int32_t& count) const { return ReadArray<int32_t>(*this, count, FBX::ParseIntArray); }
