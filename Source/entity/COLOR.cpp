// QUORL::COLOR: reading a colour from text.
#include "COLOR.h"

#include <cstdio>

namespace QUORL {

COLOR::COLOR(const std::string& text) {
  // sscanf stops at the first component it cannot read; the rest keep
  // their defaults (0, 0, 0, 1).
  std::sscanf(text.c_str(), "rgba(%f,%f,%f,%f)", &r, &g, &b, &a);
}

}  // namespace QUORL
