/*
 * Starts and stops sounds as an animation passes its trigger. OnPass counts passes and, once the
 * interval is reached, plays or stops according to the type; OnLeave handles the stop at the end.
 * LoadSound places a single sound at key 0 of the playlist and AddToPlaylist fills chosen keys, so
 * Play and Stop both find their element through CurrentEntry.
 */
#include "FACTORY.h"
#include "SNDELEMENT.h"
#include "SNDFACTORY.h"
#include "SNDMANAGER.h"

namespace {
SNDFACTORY* SoundFactory() {
  QUORL::FACTORY* platform = QUORL::FACTORY::Instance();
  return platform ? platform->GetSoundFactory() : nullptr;
}
}  // namespace

SNDANIMATIONLISTENER::~SNDANIMATIONLISTENER() { playlist.DeleteAll(); }

void SNDANIMATIONLISTENER::OnPass(int64_t) {
  SetPassCount(GetPassCount() + 1);
  // With an interval of 3, two passes only count and the third acts and resets the count to 0. An
  // interval of 1 or less acts on each pass.
  if (GetPassCount() < GetPassInterval()) {
    return;
  }
  Notify(GRPMESSAGE::STARTED);
  SetPassCount(0);
  // Inside its span, the animation will report the end to OnLeave.
  SetInside(true);
  switch (type) {
    case PLAY_AT_START:
    case PLAY_PLAYLIST: Play(); break;
    case STOP_AT_START: Stop(); break;
    default: break;
  }
}

void SNDANIMATIONLISTENER::OnLeave(int64_t) {
  SetInside(false);
  if (type == STOP_AT_END) {
    Stop();
  }
}

void SNDANIMATIONLISTENER::OnReset(bool) { SetDisarmed(false); }

bool SNDANIMATIONLISTENER::LoadSound() {
  // Playlist entries come through AddToPlaylist, so there is nothing to load here.
  if (type == PLAY_PLAYLIST) {
    return true;
  }
  SNDFACTORY* sound = SoundFactory();
  if (!sound) {
    return false;
  }
  SNDELEMENT* element = sound->GetFile(soundName.c_str(), false);
  if (!element) {
    element = sound->AddFile(soundName.c_str(), false);
  }
  if (!element) {
    return false;
  }
  playlist.Set(0, element);
  playlistIndex = 0;
  element->SetLoop(loop);
  element->SetVolume(volume);
  return true;
}

bool SNDANIMATIONLISTENER::AddToPlaylist(uint32_t key, const std::string& name) {
  SNDFACTORY* sound = SoundFactory();
  if (!sound) {
    return false;
  }
  SNDELEMENT* element = sound->GetFile(name.c_str(), false);
  if (!element) {
    element = sound->AddFile(name, false);
  }
  if (!element) {
    return false;
  }
  return playlist.Set(key, element);
}

SNDELEMENT* SNDANIMATIONLISTENER::CurrentEntry() {
  if (playlistIndex < 0) {
    return nullptr;
  }
  return playlist.Get(static_cast<uint32_t>(playlistIndex));
}

void SNDANIMATIONLISTENER::Play() {
  // Notify runs before local is tested, so the message goes out even when nothing is played here.
  // A false result cancels playback.
  if (!Notify(GRPMESSAGE::SOUND_STARTED) || !local) {
    return;
  }
  SNDELEMENT* element = CurrentEntry();
  SNDFACTORY* sound = SoundFactory();
  if (!element || !sound) {
    return;
  }
  element->SetVolume(volume);
  sound->PlaySound(element);
}

void SNDANIMATIONLISTENER::Stop() {
  if (!Notify(GRPMESSAGE::SOUND_STOPPED)) {
    return;
  }
  if (SNDFACTORY* sound = SoundFactory()) {
    sound->StopSound(CurrentEntry());
  }
}

const char* SNDANIMATIONLISTENER::GetCurrentSoundName() {
  if (type == PLAY_PLAYLIST) {
    if (SNDELEMENT* element = CurrentEntry()) {
      // The element keeps its name; the text lives as long as it does.
      currentName = element->GetName();
      return currentName.c_str();
    }
  }
  return soundName.c_str();
}
