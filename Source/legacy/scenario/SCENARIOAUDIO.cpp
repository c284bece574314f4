// The "audio" section: samples grouped in playlists, sounds tied to the
// frames of animation stacks, musics, and the scenario master volume.
#include <algorithm>
#include <new>

#include "FACTORY.h"
#include "GRPFILE3DXML.h"
#include "GRPMODELXML.h"
#include "GRPSCENARIODOCUMENT.h"
#include "SNDFACTORY.h"

namespace {

// A frame or end: its value, relative when written with a sign; absent,
// 1.0 and absolute.
void ReadFrame(XML::ELEMENT* entry, const char* name, float& value, bool& relative) {
  std::string text;
  // An absent attribute leaves both outputs as the caller set them, so the defaults come from the
  // SOUND record.
  if (!entry->GetAttributeValue(name, text)) return;
  value = GRPSCENARIODOCUMENT::TextToFloat(text);
  // "+15" gives 15 and relative, "-10" gives -10 and relative, "15" is absolute. The value keeps
  // its sign because SoundStart uses it to pick the end of the range to count from.
  relative = text.find_first_of("+-") != std::string::npos;
}

}  // namespace

// Volumes are factors: "80%" and "0.8" both give 0.8, while "80" without the percent sign gives
// 80. Nothing is clamped here, and an absent attribute means full volume.
float GRPSCENARIODOCUMENT::ReadVolume(XML::ELEMENT* entry, const char* name) {
  std::string text;
  if (!entry->GetAttributeValue(name, text)) return 1.0f;
  if (text.find('%') == std::string::npos) return TextToFloat(text);
  // The sign is removed before the conversion because a leading one, as in "%80", would stop the
  // number parser and give 0.
  text.erase(std::remove(text.begin(), text.end(), '%'), text.end());
  return TextToFloat(text) / 100.0f;
}

// The pointer is borrowed from the samples table and dies with it in Clear; callers copy what they
// need.
GRPSCENARIODOCUMENT::MEDIA* GRPSCENARIODOCUMENT::FindSample(int32_t id) const {
  auto found = samples.find(id);
  return found != samples.end() ? found->second.get() : nullptr;
}

// Entries are handled in document order, and sounds and musics copy their sample's data while
// being read. A "media" group therefore has to stand before the groups that use its samples. Only
// nested definitions can make the section fail.
bool GRPSCENARIODOCUMENT::ProcessAudio(XML::ELEMENT* section) {
  const bool read = ForEachEntry(section, [this](XML::ELEMENT* entry) {
    const std::string_view kind = XML::ElementName(entry);
    if (kind == "definitions") return ProcessDefinitions(entry);
    if (kind == "media") {
      ProcessMedia(entry);
    } else if (kind == "musics") {
      ProcessMusics(entry);
    } else if (kind == "sounds") {
      // A "sounds" entry without the attribute sets the master volume back to 1.0, and with
      // several entries the last one decides.
      const float volume = ReadVolume(entry, "mastervolume");
      if (dialect == OLDER)
        GRPFILE3DXML::SetMasterVolume(volume);
      else
        GRPMODELXML::SetMasterVolume(volume);
      ProcessSounds(entry);
    }
    return true;
  });
  if (!read) return false;
  if (dialect == NEWER) {
    QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
    // The volume is kept on the reader class and passed on to the sound factory here, if one
    // exists.
    if (SNDFACTORY* sound = factory ? factory->GetSoundFactory() : nullptr)
      sound->SetMasterVolume(GRPMODELXML::GetMasterVolume());
  }
  return true;
}

// ---------------------------------------------------------------- samples

bool GRPSCENARIODOCUMENT::ProcessMedia(XML::ELEMENT* element) {
  return ForEachEntry(element, [this](XML::ELEMENT* entry) {
    std::string playlist;
    // A playlist without a name is skipped together with its samples, and the walk goes on.
    if (XML::NameIs(entry, "playlist") && entry->GetAttributeValue("name", playlist)) ProcessPlaylist(entry, playlist);
    return true;
  });
}

bool GRPSCENARIODOCUMENT::ProcessPlaylist(XML::ELEMENT* element, const std::string& playlist) {
  return ForEachEntry(element, [this, &playlist](XML::ELEMENT* entry) {
    if (!XML::NameIs(entry, "sample")) return true;
    std::unique_ptr<MEDIA> sample(new (std::nothrow) MEDIA());
    if (!sample) return true;
    // The id text is kept as the name, and its definition's number becomes the key under which
    // sounds and musics find the sample.
    if (entry->GetAttributeValue("id", sample->name)) sample->id = GetValueByDefinition(sample->name);
    entry->GetAttributeValue("file", sample->file);
    sample->volume = ReadVolume(entry, "volume");
    sample->playlist = playlist;
    // The first sample of an id wins; a later one is dropped.
    samples.emplace(sample->id, std::move(sample));
    return true;
  });
}

// ---------------------------------------------------------------- sounds

bool GRPSCENARIODOCUMENT::ProcessSounds(XML::ELEMENT* element) {
  // A group without "id" goes with the layer of the group before it; the
  // first such group with layer 0 and no text.
  int32_t layerId = 0;
  std::string layerIdText;
  return ForEachEntry(element, [&](XML::ELEMENT* group) {
    std::string text;
    if (group->GetAttributeValue("id", text)) {
      // Both values live outside the group walk, so for groups "A", no id, "B" the first two bind
      // to A and the third to B.
      layerIdText = text;
      layerId = GetValueByDefinition(text);
    }
    ForEachEntry(group, [&](XML::ELEMENT* entry) {
      if (XML::NameIs(entry, "sound")) ReadSound(entry, layerId, layerIdText);
      return true;
    });
    return true;
  });
}

// Builds one sound cue from either a sample reference or a playlist name. Sample data is copied
// into the record, so LoadSounds needs no second lookup for a single sound.
void GRPSCENARIODOCUMENT::ReadSound(XML::ELEMENT* entry, int32_t layerId, const std::string& layerIdText) {
  std::unique_ptr<SOUND> sound(new (std::nothrow) SOUND());
  if (!sound) return;
  sound->layerId = layerId;
  sound->layerIdText = layerIdText;
  if (entry->GetAttributeValue("sample", sound->name)) {
    sound->sampleId = GetValueByDefinition(sound->name);
    if (sound->sampleId == -1) return;  // a sample defined as -1 drops the sound
    if (const MEDIA* sample = FindSample(sound->sampleId)) {
      sound->playlist = sample->playlist;
      sound->file = sample->file;
      sound->sampleVolume = sample->volume;
    } else {
      sound->sampleVolume = 0.0f;  // nothing to play, nothing to hear
    }
  } else {
    // A playlist by name; its sample a plain number.
    entry->GetAttributeValue("name", sound->playlist);
    // For a playlist cue this number is not a sample id; LoadSounds passes it on as the playlist
    // index.
    entry->GetAttributeInt("default", sound->sampleId);
  }
  const std::string type = entry->GetAttributeString("type");
  if (type == "play")
    sound->type = SOUND::PLAY;
  else if (type == "stop")
    sound->type = SOUND::STOP;
  else if (type == "playlist")
    sound->type = SOUND::PLAYLIST;
  ReadFrame(entry, "frame", sound->frame, sound->frameRelative);
  ReadFrame(entry, "end", sound->end, sound->endRelative);
  // This is the cue's own volume, kept apart from the sample's; LoadSounds multiplies the two.
  sound->volume = ReadVolume(entry, "volume");
  entry->GetAttributeInt("passes", sound->passes);
  entry->GetAttributeBool("loop", sound->loop);
  entry->GetAttributeBool("isremote", sound->isRemote);
  entry->GetAttributeBool("islocal", sound->isLocal);
  sounds.push_back(std::move(sound));
}

// ---------------------------------------------------------------- musics

bool GRPSCENARIODOCUMENT::ProcessMusics(XML::ELEMENT* element) {
  return ForEachEntry(element, [this](XML::ELEMENT* entry) {
    if (XML::NameIs(entry, "music")) ReadMusic(entry);
    return true;
  });
}

// The "name" and "default" attributes are looked at only when "sample" is absent.
void GRPSCENARIODOCUMENT::ReadMusic(XML::ELEMENT* entry) {
  std::unique_ptr<MUSIC> music(new (std::nothrow) MUSIC());
  if (!music) return;
  if (entry->GetAttributeValue("sample", music->name)) {
    music->id = GetValueByDefinition(music->name);
    if (music->id == -1) return;
    // An unknown sample leaves the file empty; the music is still stored, and LoadSounds logs it
    // and passes over it.
    if (const MEDIA* sample = FindSample(music->id)) music->file = sample->file;
  } else if (entry->GetAttributeValue("name", music->musicName)) {
    entry->GetAttributeInt("default", music->id);
  }
  music->volume = ReadVolume(entry, "volume");  // the sample's own volume is not used
  entry->GetAttributeBool("loop", music->loop);
  entry->GetAttributeBool("status", music->status);
  musics.push_back(std::move(music));
}
