// QUORL::NODE: the process-wide registry of nodes made by Create.
#include <algorithm>
#include <vector>

#include "FACTORY.h"
#include "NODE.h"
#include "ZMUTEX.h"

namespace QUORL {

namespace {

struct REGISTRY {
  REGISTRY() {
    if (FACTORY* factory = FACTORY::Instance()) mutex = factory->CreateMutex();
  }
  std::vector<NODE*> nodes;  // owned
  ZMUTEX* mutex = nullptr;   // lives as long as the process
};

// Made on first use (thread-safe static initialisation): the load thread
// may make the first node.
REGISTRY& Registry() {
  static REGISTRY* registry = new REGISTRY;
  return *registry;
}

}  // namespace

NODE* NODE::Create() {
  NODE* node = new NODE;
  REGISTRY& registry = Registry();
  ZMUTEXLOCK lock(registry.mutex);
  node->SetName("Node " + std::to_string(registry.nodes.size()));
  registry.nodes.push_back(node);
  return node;
}

void NODE::DeleteAll() {
  REGISTRY& registry = Registry();
  std::vector<NODE*> nodes;
  {
    ZMUTEXLOCK lock(registry.mutex);
    nodes.swap(registry.nodes);
  }
  for (NODE* node : nodes) delete node;
}

bool NODE::Unregister(NODE* node) {
  REGISTRY& registry = Registry();
  ZMUTEXLOCK lock(registry.mutex);
  const auto entry = std::find(registry.nodes.begin(), registry.nodes.end(), node);
  if (entry == registry.nodes.end()) return false;
  registry.nodes.erase(entry);
  return true;
}

int NODE::GetRegistryCount() {
  REGISTRY& registry = Registry();
  ZMUTEXLOCK lock(registry.mutex);
  return static_cast<int>(registry.nodes.size());
}

}  // namespace QUORL
