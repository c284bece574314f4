// Two conveniences over the sound factory, filled by the scenario readers:
//
//   SNDMANAGER             a singleton that groups loaded sounds under group
//                          names, found again by (sound name, group name)
//   SNDANIMATIONLISTENER   a timed animation event that plays or stops a
//                          sound, or an entry of its playlist, when the
//                          animation reaches it
//
// Neither owns a sound: elements belong to the sound back end. Main thread
// only.
#pragma once

#include <cstdint>
#include <string>

#include "GRPANIMATION.h"
#include "ZMAP.h"
#include "ZVECTOR.h"

class SNDELEMENT;

class SNDMANAGER {
 public:
  // Made empty on the first request.
  static SNDMANAGER* GetInstance();
  // The next request makes a new one.
  static void DestroyInstance();

  SNDMANAGER(const SNDMANAGER&) = delete;
  SNDMANAGER& operator=(const SNDMANAGER&) = delete;

  // Loads the sound into the group (made on first use) unless a member of
  // that name is there already.
  void Add(const std::string& file, const std::string& group);
  ZVECTOR<SNDELEMENT*>* FindGroup(const char* group);
  // Only the first group of that name is searched.
  SNDELEMENT* FindElement(const std::string& name, const std::string& group);
  // Sets the member's volume and plays it; the instance is not kept.
  void Play(const std::string& name, const std::string& group, float volume);
  void Stop(const std::string& name, const std::string& group);

 private:
  SNDMANAGER() = default;
  ~SNDMANAGER();  // deletes the member lists, not the sounds

  ZMAP<std::string, ZVECTOR<SNDELEMENT*>*> groups;  // in creation order
};

class SNDANIMATIONLISTENER : public GRPANIMATION::EVENT {
 public:
  enum TYPE : int {
    PLAY_AT_START = 1,
    STOP_AT_END = 2,
    STOP_AT_START = 3,
    PLAY_PLAYLIST = 8,
  };

  SNDANIMATIONLISTENER() = default;
  ~SNDANIMATIONLISTENER() override;  // empties the playlist

  int GetSubjectType() override { return GRPKIND::SOUND_LISTENER; }
  // Every repeat-count-th start publishes STARTED, then plays (types 1 and
  // 8) or stops (type 3). It marks the event as inside its span, so that
  // the animation reports its end. The disarmed flag is not looked at.
  void OnPass(int64_t time) override;
  // Type 2 stops its sound.
  void OnLeave(int64_t time) override;
  // Whatever the flag, the listener stays armed.
  void OnReset(bool nowDisarmed) override;

  // Finds or loads the sound name as playlist entry 0 (type 8 needs none).
  bool LoadSound();
  // Finds or loads the sound by its name and files it under the key.
  bool AddToPlaylist(uint32_t key, const std::string& name);
  // SOUND_STARTED first, an observer's false cancels; plays only when local.
  void Play();
  // SOUND_STOPPED first, an observer's false cancels.
  void Stop();
  const char* GetCurrentSoundName();

  void SetType(int value) { type = value; }
  int GetType() const { return type; }
  void SetLoop(bool value) { loop = value; }
  bool GetLoop() const { return loop; }
  void SetVolume(float value) { volume = value; }
  float GetVolume() const { return volume; }
  void SetSoundName(const std::string& value) { soundName = value; }
  const std::string& GetSoundName() const { return soundName; }
  void SetGroup(const std::string& value) { group = value; }
  const std::string& GetGroup() const { return group; }
  void SetRemote(bool value) { remote = value; }
  bool GetRemote() const { return remote; }
  void SetLocal(bool value) { local = value; }
  bool GetLocal() const { return local; }
  void SetPlaylistIndex(int value) { playlistIndex = value; }
  int GetPlaylistIndex() const { return playlistIndex; }
  ZMAP<uint32_t, SNDELEMENT*>& GetPlaylist() { return playlist; }
  void SetTag(int value) { tag = value; }
  int GetTag() const { return tag; }

 private:
  SNDELEMENT* CurrentEntry();

  std::string soundName;
  std::string group;
  int type = 0;
  bool loop = false;
  bool remote = false;
  bool local = false;
  int playlistIndex = -1;
  float volume = 0.0f;
  ZMAP<uint32_t, SNDELEMENT*> playlist;  // not owned
  int tag = 0;
  std::string currentName;  // what GetCurrentSoundName last handed out
};
