// Media files.
//
//   MEDIAFILE      owns the codec that reads the file
//   SNDFILE        a sound: its PCM (signed 16-bit interleaved), duration,
//                  channels, rate and the name it was opened under
//   SNDFILEFFMPEG  opens any mono or stereo sound FFmpeg reads: a static
//                  sound is decoded whole at once and keeps no codec; a
//                  streamed one keeps its codec for reading later
#pragma once

#include <cstdint>
#include <string>

class MEDIACODEC;
class ZBUFFER;

class MEDIAFILE {
 public:
  MEDIAFILE() = default;
  MEDIAFILE(const MEDIAFILE&) = delete;
  MEDIAFILE& operator=(const MEDIAFILE&) = delete;
  // Deletes the codec.
  virtual ~MEDIAFILE();

  virtual bool ReservedHook1(void*, void*) { return true; }
  virtual bool ReservedHook2(void*) { return true; }

  MEDIACODEC* GetCodec() const { return codec; }

 protected:
  MEDIACODEC* codec = nullptr;  // owned
};

class SNDFILE : public MEDIAFILE {
 public:
  // Deletes the PCM.
  ~SNDFILE() override;

  virtual bool Open(const std::string&, const char*, bool) { return false; }
  virtual bool Open(const char*, const char*, bool) { return false; }
  virtual bool Reopen() { return true; }

  // Samples over all channels.
  int GetTotalSamples() const { return totalSamples; }
  // Null until a static open succeeds.
  ZBUFFER* GetData() const { return pcm; }
  float GetDuration() const { return duration; }
  uint16_t GetChannels() const { return channels; }
  int GetRate() const { return rate; }
  const std::string& GetName() const { return name; }

  // Writes the raw PCM bytes (no header) to the path, creating the file.
  bool SaveRaw(const char* path);
  bool SaveRaw(const std::string& path) { return SaveRaw(path.c_str()); }

 protected:
  int totalSamples = 0;
  ZBUFFER* pcm = nullptr;  // owned
  float duration = 0.0f;
  uint16_t channels = 0;
  int rate = 0;
  std::string name;
};

class SNDFILEFFMPEG : public SNDFILE {
 public:
  // The most PCM a sound decoded whole may make: 64 MiB, 6 min 20 s of
  // 16-bit 44.1 kHz stereo (25 min of the game's 22.05 kHz mono). A longer sound is
  // refused with a log line, from its header's duration before anything is
  // decoded or as soon as its PCM passes the limit; long music is streamed.
  static constexpr uint64_t MAX_DECODED_BYTES = uint64_t(64) << 20;

  // path: the file; name: what the sound is called (kept, not opened);
  // stream: keep the codec open instead of decoding the whole file now.
  // False for a path that cannot be opened, a file FFmpeg does not read as
  // mono or stereo sound, memory that runs out, and, for a static sound, PCM
  // past MAX_DECODED_BYTES or the load's budget (LOADBUDGET.h) or a stop
  // request (STOPREQUEST.h) during the decode.
  bool Open(const std::string& path, const char* name, bool stream) override;
  bool Open(const char* path, const char* name, bool stream) override;
  // A new codec on the stored path, from the start; true whatever happens.
  bool Reopen() override;

  const std::string& GetPath() const { return path; }

 private:
  bool DecodeWhole();

  std::string path;
};
