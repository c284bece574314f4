// The Windows video factory, serving the player it was made with.
#pragma once

#include "VIDEOFACTORY.h"

class VIDEOWINDOWSFACTORY : public VIDEOFACTORY {
 public:
  explicit VIDEOWINDOWSFACTORY(QUORL::VIDEO::PLAYER* player) : VIDEOFACTORY(player) {}
  // No decoder can be made yet: null, like the base.
  VIDEOCODEC* CreateDecoder() override;
};
