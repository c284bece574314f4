// QUORL::NODE: the process-wide registry of nodes made by Create.
#include <algorithm>
#include <vector>

#include "FACTORY.h"
#include "NODE.h"
#include "PROCESSLIST.h"
#include "ZMUTEX.h"

namespace QUORL {

namespace {

// The node registry (owned).
using REGISTRY = PROCESSLIST<std::vector<NODE*>>;
REGISTRY& Registry() { return REGISTRY::Instance(); }

}  // namespace

NODE* NODE::Create() {
  NODE* node = new NODE;
  REGISTRY& registry = Registry();
  ZMUTEXLOCK lock(registry.mutex);
  node->SetName("Node " + std::to_string(registry.items.size()));
  registry.items.push_back(node);
  return node;
}

void NODE::DeleteAll() {
  REGISTRY& registry = Registry();
  std::vector<NODE*> nodes;
  {
    ZMUTEXLOCK lock(registry.mutex);
    nodes.swap(registry.items);
  }
  for (NODE* node : nodes) delete node;
}

bool NODE::Unregister(NODE* node) {
  REGISTRY& registry = Registry();
  ZMUTEXLOCK lock(registry.mutex);
  const auto entry = std::find(registry.items.begin(), registry.items.end(), node);
  if (entry == registry.items.end()) return false;
  registry.items.erase(entry);
  return true;
}

int NODE::GetRegistryCount() {
  REGISTRY& registry = Registry();
  ZMUTEXLOCK lock(registry.mutex);
  return static_cast<int>(registry.items.size());
}

}  // namespace QUORL
