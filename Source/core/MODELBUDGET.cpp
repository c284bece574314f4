#include "MODELBUDGET.h"

#include <optional>

#include "LOG.h"
#include "STOPREQUEST.h"

namespace QUORL {

namespace {

struct BUDGET {
  bool open = false;
  bool refused = false;
  uint64_t bytes = 0;
  uint64_t used = 0;
  const std::string* path = nullptr;  // the file being loaded, innermost
};

BUDGET& Budget() {
  thread_local BUDGET budget;
  return budget;
}

}  // namespace

MODELBUDGET::SCOPE::SCOPE(const std::string& path, uint64_t bytes)
    : path(path), named(Budget().path), outermost(!Budget().open) {
  BUDGET& budget = Budget();
  if (outermost) budget = BUDGET{true, false, bytes, 0, nullptr};
  budget.path = &this->path;
}

MODELBUDGET::SCOPE::~SCOPE() {
  BUDGET& budget = Budget();
  budget.path = named;
  if (outermost) budget = BUDGET{};
}

bool MODELBUDGET::Charge(uint64_t bytes, const char* what, const char* source) {
  BUDGET& budget = Budget();
  if (!budget.open) return true;
  if (!budget.refused && bytes <= budget.bytes - budget.used) {
    budget.used += bytes;
    return true;
  }
  if (!budget.refused)
    DEBUG::Print(4, source, "%s refused: %s would take it past the %llu bytes a model may decode to (%llu used)",
                 budget.path ? budget.path->c_str() : "", what ? what : "",
                 static_cast<unsigned long long>(budget.bytes), static_cast<unsigned long long>(budget.used));
  budget.refused = true;
  return false;
}

bool MODELBUDGET::Refused() { return Budget().open && Budget().refused; }

uint64_t MODELBUDGET::Left() {
  const BUDGET& budget = Budget();
  if (!budget.open) return MODEL_DECODED_BYTES;
  return budget.refused ? 0 : budget.bytes - budget.used;
}

std::json::node MODELBUDGET::ParseJSON(const char* text, std::size_t length, const std::string& path,
                                       const char* source) {
  // A load's budget already names its file.
  std::optional<SCOPE> scope;
  if (!Budget().open) scope.emplace(path);
  std::size_t taken = 0;
  std::json::node root = std::json::parse_within(text, length, static_cast<std::size_t>(Left()), taken);
  if (!Charge(taken, "its JSON tree", source)) {
    std::json::node refused;
    refused.name = "invalid json";
    return refused;
  }
  // The reader refused the text by its own limits (a tree past its bytes
  // per byte of text, memory run out) or gave it up as the program ends.
  // Its line does not name the file, and the load must not go on as for an
  // empty document: the budget is spent, so every reader of this load
  // answers as for a file it cannot use.
  if (root.name == "invalid json") {
    BUDGET& budget = Budget();
    if (!budget.refused && !STOPREQUEST::Requested())
      DEBUG::Print(4, source, "%s refused: the JSON reader refused its text of %zu bytes",
                   budget.path ? budget.path->c_str() : "", length);
    budget.refused = true;
  }
  return root;
}

}  // namespace QUORL
