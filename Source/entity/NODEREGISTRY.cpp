// QUORL::NODE: the process-wide registry of nodes made by Create.
#include <algorithm>
#include <iterator>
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
  // From the back: a node is most often taken out right after Create (a
  // model reader handing it to its object), so a load of thousands of nodes
  // stays linear.
  const auto entry = std::find(registry.items.rbegin(), registry.items.rend(), node);
  if (entry == registry.items.rend()) return false;
  registry.items.erase(std::next(entry).base());
  return true;
}

int NODE::GetRegistryCount() {
  REGISTRY& registry = Registry();
  ZMUTEXLOCK lock(registry.mutex);
  return static_cast<int>(registry.items.size());
}

}  // namespace QUORL
