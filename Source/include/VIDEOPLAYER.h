// QUORL::VIDEO::PLAYER: plays one video file of the "video" folder
// full-screen. It is a subject (kind 51): when the file ends it stops and
// tells its observers (message 20, which other subjects use for a finished
// load: observers check the kind).
//
// PlayFile takes an ".mp4" name (any case), gets an H.264 codec from the
// platform's video factory, opens the file and answers the video pass that
// shows it (not added to any scene: that is the caller's part). A file that
// cannot be opened still gets its pass; the player stops at its first step.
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

class GRPPASS;
class GRPSTRING;
class SNDFACTORY;
class VIDEOCODEC;
class VIDEOFACTORY;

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
  // Fetches the factories and plays the file (its pass is dropped).
  explicit PLAYER(const char16_t* file);
  // Deletes the codec of the file that plays, if any.
  ~PLAYER() override;
  PLAYER(const PLAYER&) = delete;
  PLAYER& operator=(const PLAYER&) = delete;

  int GetSubjectType() override { return 51; }

  // Takes the video and sound factories from the platform factory, once;
  // answers whether they were taken.
  bool InitFactories();
  // "Playing video %ls" to the log for every call. Null for a name whose
  // extension is not "mp4" and when the factory gives no codec; otherwise a
  // new "video" pass (priority 101) with the codec's material and the
  // "Video" program. A file that plays is stopped and its codec deleted
  // first.
  GRPPASS* PlayFile(const char16_t* file);
  GRPPASS* PlayFileString(const GRPSTRING& file);
  // Uses these factories (not owned) in place of the platform's, as if
  // fetched: what tests give a player to see a factory without codecs.
  void SetFactories(VIDEOFACTORY* video, SNDFACTORY* sound);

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
  VIDEOCODEC* GetCodec() const { return codec; }
  SNDFACTORY* GetSoundFactory() const { return soundFactory; }
  VIDEOFACTORY* GetVideoFactory() const { return videoFactory; }

 private:
  static inline constinit ZLAZY<PLAYER> instance;

  // Handed to each new codec.
  int mode = 2;
  // The codec of the file that plays; owned.
  VIDEOCODEC* codec = nullptr;
  // The platform factory's; not owned.
  VIDEOFACTORY* videoFactory = nullptr;
  SNDFACTORY* soundFactory = nullptr;
  bool factoriesFetched = false;
  bool playing = false;
  bool paused = false;
  bool stopped = false;
};

}  // namespace VIDEO
}  // namespace QUORL
