// The Windows video factory, serving the player it was made with.
#pragma once

#include "VIDEOFACTORY.h"

class VIDEOWINDOWSFACTORY : public VIDEOFACTORY {
 public:
  explicit VIDEOWINDOWSFACTORY(QUORL::VIDEO::PLAYER* player) : VIDEOFACTORY(player) {}
  // A new FFmpeg H.264 codec for the player, owned by the caller.
  VIDEOCODEC* CreateDecoder() override;
};
