// VIDEOFACTORY: the video factory, made once by the platform factory and kept
// there. It serves the video player singleton and makes the decoders that
// player plays files with; the base makes none. Its destruction destroys the
// player singleton.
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
  // Destroys the player singleton (with the codec of a file that plays).
  virtual ~VIDEOFACTORY();
  VIDEOFACTORY(const VIDEOFACTORY&) = delete;
  VIDEOFACTORY& operator=(const VIDEOFACTORY&) = delete;

  // A new decoder for the player, owned by the caller; null here.
  virtual VIDEOCODEC* CreateDecoder() { return nullptr; }
  VIDEOCODEC* CreateCodec() { return CreateDecoder(); }

  QUORL::VIDEO::PLAYER* GetPlayer() const { return player; }
  void DeleteCodec(VIDEOCODEC* codec);

 protected:
  QUORL::VIDEO::PLAYER* player;
};
