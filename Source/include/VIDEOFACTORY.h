// VIDEOFACTORY: the video factory, made once by the platform factory and kept
// there. It serves one video player and makes the decoders that player
// plays files with; the base makes none.
#pragma once

class VIDEOCODEC;
namespace QUORL {
namespace VIDEO {
class PLAYER;
}
}  // namespace QUORL

class VIDEOFACTORY {
 public:
  explicit VIDEOFACTORY(QUORL::VIDEO::PLAYER* player) : player(player) {}
  virtual ~VIDEOFACTORY();
  VIDEOFACTORY(const VIDEOFACTORY&) = delete;
  VIDEOFACTORY& operator=(const VIDEOFACTORY&) = delete;

  // A new decoder for the player, owned by the caller; null here.
  virtual VIDEOCODEC* CreateDecoder() { return nullptr; }
  VIDEOCODEC* CreateCodec() { return CreateDecoder(); }

  QUORL::VIDEO::PLAYER* GetPlayer() const { return player; }

 protected:
  QUORL::VIDEO::PLAYER* player;
};
