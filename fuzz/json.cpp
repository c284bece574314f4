// The JSON reader on any text: the parse, then a walk of the whole tree that
// reads every value through the number and truth conversions callers use.
#include "FUZZ.h"
#include "JSON.h"

namespace {
// A member of the children is a (key, node) pair.
template <class PAIR>
const std::json::node& Child(const PAIR& member) {
  return member.second;
}

size_t Walk(const std::json::node& node, int depth) {
  size_t count = node.name.size() + node.value.size();
  count += static_cast<size_t>(static_cast<int>(node)) + static_cast<size_t>(static_cast<long long>(node));
  count += static_cast<bool>(node) ? 1 : 0;
  if (depth > 1000) return count;
  for (const auto& member : node.children) count += Walk(Child(member), depth + 1);
  for (const std::json::node& element : node.elements) count += Walk(element, depth + 1);
  return count;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::json::node root = std::json::parse(reinterpret_cast<const char*>(data), size);
  volatile size_t sink = Walk(root, 0);
  (void)sink;
  return 0;
}
