// Frame readers: the demuxer that hands out a media file's packets.
//
//   MEDIAPACKET            one packet's bytes, timestamps and kind
//   MEDIAFRAMEREADER       the interface: which kinds of stream its owner
//                          wants, and the end flag
//   MEDIAFRAMEREADERLIBAV  the FFmpeg demuxer, reading through the engine's
//                          own file object by a custom I/O context
//
// A reader is opened once and read until ReadPacket fails; Rewind goes back
// to the start of the audio stream.
#pragma once

#include <cstdint>
#include <string>

#include "ZVECTOR.h"

class GRPFILE;
struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVIOContext;
struct AVPacket;
struct AVStream;

struct MEDIAPACKET {
  enum TYPE { TYPE_VIDEO = 1, TYPE_AUDIO = 2, TYPE_SUBTITLE = 3 };

  // A copy of the packet's bytes; its user releases it with delete[].
  unsigned char* data = nullptr;
  int size = 0;
  int64_t pts = 0;
  int64_t dts = 0;
  // Seconds, in the audio stream's time base; filled only for a reader that
  // wants audio.
  double duration = 0.0;
  // 1 video, 2 audio, 3 subtitle; left as it was for any other stream.
  int type = 0;
  // Samples the container asks to drop at the start and at the end of what
  // this packet decodes to (an encoder's delay and padding).
  uint32_t skipSamples = 0;
  uint32_t discardSamples = 0;
};

class MEDIAFRAMEREADER {
 public:
  MEDIAFRAMEREADER() = default;
  MEDIAFRAMEREADER(const MEDIAFRAMEREADER&) = delete;
  MEDIAFRAMEREADER& operator=(const MEDIAFRAMEREADER&) = delete;
  virtual ~MEDIAFRAMEREADER() = default;

  virtual int GetVersion() { return 0; }
  // Fills the record with the next wanted packet; false at the end, for a
  // packet of an unwanted kind (dropped) and without a record.
  virtual bool ReadPacket(MEDIAPACKET*) { return true; }
  virtual bool ReservedHook3(void*, void*, void*) { return true; }
  virtual bool ReservedHook4(void*, void*) { return true; }
  virtual void Rewind() {}
  virtual bool OpenFile(const char*) { return false; }
  virtual bool IsEndOfStream() { return true; }
  // Set when reading failed; Rewind leaves it alone.
  virtual bool IsAtEnd() { return atEnd; }

  void SetVideo(bool on) { video = on; }
  void SetAudio(bool on) { audio = on; }
  void SetSubtitle(bool on) { subtitle = on; }
  bool GetVideo() const { return video; }
  bool GetAudio() const { return audio; }
  bool GetSubtitle() const { return subtitle; }

 protected:
  bool atEnd = false;
  bool video = false;
  bool audio = false;
  bool subtitle = false;
};

class MEDIAFRAMEREADERLIBAV : public MEDIAFRAMEREADER {
 public:
  MEDIAFRAMEREADERLIBAV();
  // Closes the input and deletes the file object.
  ~MEDIAFRAMEREADERLIBAV() override;

  int GetVersion() override;
  bool ReadPacket(MEDIAPACKET* packet) override;
  bool ReservedHook4(void*, void*) override { return true; }
  // Seeks the audio stream to its start and clears the end-of-stream flag.
  void Rewind() override;
  bool OpenFile(const char* path) override;
  bool IsEndOfStream() override { return endOfStream; }
  // Opens the path through the engine's file object and the demuxer; false
  // (the file object deleted) when either fails.
  bool OpenFile(const std::string& path);

  // 0 when the demuxer opened the file and chose its streams, 1 otherwise.
  int init_demuxer(const std::string& path);
  void Close();

  const AVCodec* GetVideoDecoder() const { return videoDecoder; }
  const AVCodec* GetAudioDecoder() const { return audioDecoder; }
  AVCodecContext* GetVideoContext() const { return videoContext; }
  AVCodecContext* GetAudioContext() const { return audioContext; }
  AVStream* GetVideoStream() const { return videoStream; }
  AVStream* GetAudioStream() const { return audioStream; }
  AVFormatContext* GetFormatContext() const { return format; }
  ZVECTOR<unsigned char>* GetExtradata() { return &extradata; }
  int GetVideoWidth() const { return videoWidth; }
  int GetVideoHeight() const { return videoHeight; }
  int GetTimeBaseDenominator() const { return timeBaseDenominator; }
  int GetPacketCount() const { return packetCount; }
  int GetAudioIndex() const { return audioIndex; }

  // The I/O context's callbacks; opaque is the reader's GRPFILE.
  static int ReadCallback(void* opaque, uint8_t* buffer, int size);
  static int64_t SeekCallback(void* opaque, int64_t offset, int whence);

 private:
  AVCodecContext* MakeContext(AVStream* stream, const AVCodec** decoder);

  int timeBaseNumerator = 0;
  int timeBaseDenominator = 0;
  int videoWidth = 0;
  int videoHeight = 0;
  std::string path;
  bool endOfStream = false;
  ZVECTOR<unsigned char> extradata;  // a copy of the video decoder's extradata
  int packetCount = 0;
  GRPFILE* file = nullptr;  // owned; read by the I/O context
  int videoIndex = -1;
  int audioIndex = -1;
  int subtitleIndex = -1;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  AVStream* subtitleStream = nullptr;
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  const AVCodec* videoDecoder = nullptr;
  const AVCodec* audioDecoder = nullptr;
  const AVCodec* subtitleDecoder = nullptr;
  AVCodecContext* videoContext = nullptr;
  AVCodecContext* audioContext = nullptr;
  AVCodecContext* subtitleContext = nullptr;
  AVPacket* libraryPacket = nullptr;
};
