// QUORL::VIDEO::PLAYER: plays one video file of the "video" folder
// full-screen. It is a subject (kind 51): when the file ends it stops and
// tells its observers (message 20).
//
// The video pass drives it: every frame, before the pass draws its plane,
// Update decodes the due picture and reads further packets. With nothing
// playing Update does nothing, so a video pass without a video only makes
// the singleton and leaves it idle.
//
// Main thread only (decoding uploads GL textures); no lock.
#pragma once

#include "OBSERVER.h"
#include "ZLAZY.h"

class MEDIACODEC;

namespace QUORL {
namespace VIDEO {

class PLAYER : public GRPSUBJECT {
 public:
  // The singleton, made on first use.
  static PLAYER* GetInstance();
  // Deletes the singleton when there is one; the next GetInstance makes a
  // fresh player.
  static void DestroyInstance();

  PLAYER() = default;
  // Deletes the codec of the file that plays, if any.
  ~PLAYER() override;
  PLAYER(const PLAYER&) = delete;
  PLAYER& operator=(const PLAYER&) = delete;

  int GetSubjectType() override { return 51; }

  // The per-frame step: nothing unless a file plays. While the codec plays
  // it decodes the due picture (unless paused) and reads packets; once it
  // no longer plays the player stops and sends message 20.
  void Update();
  // "VideoPlayer False" at level 3; stopped, not playing; the codec goes.
  void Stop();
  // Deletes the codec and forgets it; true.
  bool Release();

  void SetMode(int value) { mode = value; }
  int GetMode() const { return mode; }
  void SetPaused(bool flag) { paused = flag; }
  bool IsPaused() const { return paused; }
  bool IsPlaying() const { return playing; }
  bool IsStopped() const { return stopped; }
  MEDIACODEC* GetCodec() const { return codec; }

 private:
  static inline constinit ZLAZY<PLAYER> instance;

  // Handed to each new codec.
  int mode = 2;
  // The codec of the file that plays; owned.
  MEDIACODEC* codec = nullptr;
  bool playing = false;
  bool paused = false;
  bool stopped = false;
};

}  // namespace VIDEO
}  // namespace QUORL
