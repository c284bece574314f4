#include "LOADBUDGET.h"

#include <atomic>

#include "LOG.h"

namespace QUORL {

namespace {
// 0: no budget open.
std::atomic<uint64_t> budget{0};
std::atomic<uint64_t> charged{0};
}  // namespace

LOADBUDGET::SCOPE::SCOPE(uint64_t bytes) {
  charged.store(0, std::memory_order_relaxed);
  budget.store(bytes, std::memory_order_relaxed);
}

LOADBUDGET::SCOPE::~SCOPE() {
  DEBUG::Print(1, "QUORL::LOADBUDGET", "Pictures and sounds decoded: %llu of %llu bytes",
               (unsigned long long)charged.load(std::memory_order_relaxed),
               (unsigned long long)budget.load(std::memory_order_relaxed));
  budget.store(0, std::memory_order_relaxed);
  charged.store(0, std::memory_order_relaxed);
}

bool LOADBUDGET::Charge(uint64_t bytes, const char* what, const char* source) {
  const uint64_t limit = budget.load(std::memory_order_relaxed);
  if (limit == 0) return true;
  uint64_t used = charged.load(std::memory_order_relaxed);
  // Taken only when it fits, so refused work leaves the budget as it was.
  while (bytes <= limit && used <= limit - bytes) {
    if (charged.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed)) return true;
  }
  DEBUG::Print(4, source, "%s refused: its %llu decoded bytes would take the load past its budget of %llu bytes "
               "(%llu used)",
               what ? what : "", (unsigned long long)bytes, (unsigned long long)limit, (unsigned long long)used);
  return false;
}

uint64_t LOADBUDGET::Charged() {
  return budget.load(std::memory_order_relaxed) ? charged.load(std::memory_order_relaxed) : 0;
}

}  // namespace QUORL
