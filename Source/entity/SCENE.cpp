// QUORL::SCENE: life cycle.
#include "SCENE.h"

#include <chrono>

#include "SHADER.h"

namespace QUORL {

void SCENE::Init() {
  SHADER::RegisterDefaults();
  lastClock = static_cast<int32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
  initialised = true;
}

}  // namespace QUORL
