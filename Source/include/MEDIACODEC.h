// Codecs: turn a frame reader's packets into decoded data.
//
//   MEDIACODEC      the interface, owning its frame reader
//   SNDCODEC        a sound codec, which can also decode a whole file
//   SNDCODECFFMPEG  the FFmpeg audio decoder: mono or stereo, any format the
//                   libraries open, converted to signed 16-bit interleaved
//                   samples at the file's own rate and layout
//
// The video codecs derive MEDIACODEC too and read through the same frame
// reader.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ZLIST.h"

class MEDIAFRAMEREADER;
class MEDIAFRAMEREADERLIBAV;
class SNDRESAMPLER;
class ZBUFFER;
struct MEDIAPACKET;
struct AVFrame;
struct AVPacket;

class MEDIACODEC {
 public:
  MEDIACODEC() = default;
  MEDIACODEC(const MEDIACODEC&) = delete;
  MEDIACODEC& operator=(const MEDIACODEC&) = delete;
  // Deletes the frame reader.
  virtual ~MEDIACODEC();

  virtual MEDIAFRAMEREADER* GetFrameReader() = 0;
  virtual bool SetFile(const std::string& path) { return SetFile(path.c_str()); }
  virtual bool SetFile(const char*) { return true; }
  virtual bool Ini() { return true; }
  virtual bool ReservedHook5() { return true; }
  virtual bool Decode() { return false; }
  // Decodes the packet and hands out the decoded bytes in a new array (the
  // caller releases it with delete[]), or null and 0 when there are none.
  virtual bool DecodePacket(unsigned char** output, MEDIAPACKET* packet, int* size);
  // Decodes the packet and appends the decoded bytes to the buffer.
  virtual bool DecodePacketInto(ZBUFFER*, MEDIAPACKET*) { return true; }
  virtual void ReservedHook9() {}
  virtual bool IsPlaying() { return playing; }
  virtual void ReadPackets() {}

 protected:
  MEDIAFRAMEREADER* reader = nullptr;  // owned
  bool playing = false;
};

class SNDCODEC : public MEDIACODEC {
 public:
  // Decodes the rest of the file into the buffer, sized to the bytes decoded;
  // false when a stop request (STOPREQUEST.h) comes first.
  virtual bool DecodeAll(ZBUFFER*) { return true; }
};

class SNDCODECFFMPEG : public SNDCODEC {
 public:
  SNDCODECFFMPEG();
  // Deletes the reader and the resampler.
  ~SNDCODECFFMPEG() override;

  MEDIAFRAMEREADER* GetFrameReader() override { return reader; }
  using MEDIACODEC::SetFile;
  // Opens the path for its audio; on failure the reader is deleted.
  bool SetFile(const char* path) override;
  // Opens the decoder, settles the channels (mono or stereo only), the rate
  // and the duration, and configures a resampler from the sound factory.
  bool Ini() override;
  bool Decode() override { return false; }
  // Every frame the packet yields is kept; a packet without data after the
  // reader's end drains the decoder's delayed frames. Only audio packets
  // (type 2) reach the decoder. The packet's data is released either way.
  bool DecodePacket(unsigned char** output, MEDIAPACKET* packet, int* size) override;
  bool DecodePacketInto(ZBUFFER* buffer, MEDIAPACKET* packet) override;
  bool DecodeAll(ZBUFFER* buffer) override;

  // The timestamp in the audio stream's time base, in milliseconds.
  double TimestampToMilliseconds(int64_t timestamp);

  // Seconds; 0 when neither the stream nor the file tells.
  float GetDuration() const { return duration; }
  unsigned int GetTotalSamples() const { return totalSamples; }
  int GetChannels() const { return channels; }
  int GetRate() const { return rate; }

 private:
  using SINK = std::function<bool(const uint8_t* bytes, uint32_t count)>;
  MEDIAFRAMEREADERLIBAV* LibavReader();
  void Decode(MEDIAPACKET* packet, const SINK& sink);
  void ReceiveFrames(const SINK& sink);
  void AppendFrame(const SINK& sink);

  SNDRESAMPLER* resampler = nullptr;  // owned
  ZLIST<MEDIAPACKET*> packets;        // the video codecs' queue; unused here
  float duration = 0.0f;
  unsigned int totalSamples = 0;
  int channels = 0;
  int rate = 0;

  AVFrame* frame = nullptr;
  AVPacket* sent = nullptr;
  int resamplerFormat = -1;  // the FFmpeg sample format the resampler reads
  bool drained = false;
  bool mismatchReported = false;
};
