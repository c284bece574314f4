// Video codecs: turn an MP4 file's H.264 track into pictures on the GPU.
//
//   VIDEOCODEC            the video decoder interface over MEDIACODEC: picture
//                         size, frame rate, the material to draw, 16-bit paths
//   VIDEOCODECH264        binds a frame reader that hands out video and audio
//                         packets, and reads H.264 sequence parameter sets
//   VIDEOCODECH264FFMPEG  the libavcodec decoder: a queue of demuxed video
//                         packets, one picture decoded per due time, its three
//                         YUV 4:2:0 planes copied into CPU buffers and uploaded
//                         into three single-channel textures carried by the
//                         material "VideoRender"; audio is decoded and dropped
//
// A codec is made by the video factory for one file: SetFileW, Ini, then per
// frame Decode and ReadPackets until IsPlaying turns false. Main thread only:
// ReadPackets uploads textures.
#pragma once

#include <cstdint>
#include <string>

#include "MEDIACODEC.h"
#include "ZLIST.h"
#include "ZVECTOR.h"

class GRPMATERIAL;
class GRPSTRING;
class GRPTEXTUREEXT;
class MEDIAFRAMEREADERLIBAV;
class SNDELEMENT;
class ZBUFFER;
class ZBUFFERBITS;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace QUORL {
class TIMER;
namespace VIDEO {
class PLAYER;
}
}  // namespace QUORL

// ---------------------------------------------------------------- VIDEOCODEC

class VIDEOCODEC : public MEDIACODEC {
 public:
  explicit VIDEOCODEC(QUORL::VIDEO::PLAYER* player = nullptr) : player(player) {}

  virtual bool SetFileW(const GRPSTRING& path);
  // Converts the path to UTF-8 and opens it through SetFile.
  virtual bool SetFileW(const char16_t* path);
  virtual void SetMode(int value) { mode = value; }
  virtual int GetWidth() { return width; }
  virtual int GetHeight() { return height; }
  virtual float GetFrameRate() { return frameRate; }
  // The material that shows the pictures; null in the base.
  virtual GRPMATERIAL* GetTexture() { return nullptr; }
  // Reads a sequence parameter set; the base reads nothing.
  virtual bool ReadSPS(ZVECTOR<unsigned char>&) { return true; }
  virtual bool ReservedHook20(void*) { return true; }

  int GetMode() const { return mode; }
  bool IsFramePending() const { return framePending; }
  bool IsEnded() const { return ended; }
  bool IsStarted() const { return started; }
  QUORL::VIDEO::PLAYER* GetPlayer() const { return player; }

 protected:
  bool framePending = false;
  bool ended = false;
  bool started = false;
  int mode = 0;
  int width = 0;
  int height = 0;
  float frameRate = 0.0f;
  QUORL::VIDEO::PLAYER* player = nullptr;  // not owned
};

// ---------------------------------------------------------------- VIDEOCODECH264

class VIDEOCODECH264 : public VIDEOCODEC {
 public:
  using VIDEOCODEC::VIDEOCODEC;

  MEDIAFRAMEREADER* GetFrameReader() override { return reader; }
  using MEDIACODEC::SetFile;
  // Asks the reader for video and audio and opens the path; on failure
  // "Can't Open File %s" and the reader is deleted.
  bool SetFile(const char* path) override;
  bool Ini() override { return false; }
  bool ReservedHook5() override { return false; }
  bool Decode() override { return false; }

  // Width, height and frame rate from the parameter set's payload (after the
  // NAL header byte). The bytes are read as they stand: a caller holding a
  // NAL unit from a stream takes its emulation-prevention bytes (the 03 of
  // 00 00 03) out first. Always true: a payload cut short reads its missing
  // fields as 0.
  bool ReadSPS(ZVECTOR<unsigned char>& payload) override;
  // The VUI parameters up to the timing information, which sets the frame
  // rate (and prints it) when num_units_in_tick is not 0.
  void ReadVUI(ZBUFFERBITS& bits);
};

// ---------------------------------------------------------------- VIDEOCODECH264FFMPEG

class VIDEOCODECH264FFMPEG : public VIDEOCODECH264 {
 public:
  // Reading stops while this many bytes of video packets wait in the queue.
  static constexpr int MaxQueuedBytes = 10485760;
  // Packets one ReadPackets reads at most while looking for a video packet.
  static constexpr int MaxReadsPerFrame = 16;

  // Makes the frame reader, the timer and the plane buffers, and asks the
  // player's sound factory for a stream element when there is one.
  explicit VIDEOCODECH264FFMPEG(QUORL::VIDEO::PLAYER* player = nullptr);
  // Deletes the reader, the queued packets, the timer and the planes; the
  // textures and the material stay with the material library.
  ~VIDEOCODECH264FFMPEG() override;

  // Opens the video decoder (and the audio one when the file has audio);
  // "Playing True" and the playing flag on success.
  bool Ini() override;
  bool ReservedHook5() override { return true; }
  // Decodes the due picture; false before its time, while waiting for
  // packets, and at the end ("Playing False", playing cleared).
  bool Decode() override;
  // Makes the textures once, reads packets until one video packet is queued
  // (at most MaxReadsPerFrame, never at or above MaxQueuedBytes) and uploads
  // a pending picture.
  void ReadPackets() override;
  // Three textures (Y, U, V) as layers 0, 1, 2 of the library material
  // "VideoRender", registered with the library; null when they cannot be
  // made (no GL context).
  GRPMATERIAL* GetTexture() override;

  // Replaces the timer (owned from now on); tests drive time through it.
  void SetTimer(QUORL::TIMER* value);

  int64_t GetFramePeriod() const { return framePeriod; }
  int64_t GetNextFrameTime() const { return nextFrameTime; }
  int GetQueuedBytes() const { return queuedBytes; }
  const ZLIST<MEDIAPACKET*>& GetQueue() const { return queue; }
  // 0 Y, 1 U, 2 V: the last picture's planes, tightly packed.
  ZBUFFER* GetPlane(int index) const { return index >= 0 && index < 3 ? planes[index] : nullptr; }
  GRPTEXTUREEXT* GetPlaneTexture(int index) const { return index >= 0 && index < 3 ? textures[index] : nullptr; }
  SNDELEMENT* GetSoundStream() const { return soundStream; }

 protected:
  // Sizes the textures to the picture and uploads the three planes.
  virtual void UploadPicture();

 private:
  MEDIAFRAMEREADERLIBAV* LibavReader() const;
  int64_t Now();
  // Takes one packet from the reader into the queue (video), through the
  // audio decoder (audio) or away; false when nothing more can be read now.
  bool ReadOnePacket(bool& queuedVideo);
  void DiscardAudio(MEDIAPACKET& packet);
  // Feeds the decoder the oldest packet, or the end-of-stream packet once
  // the queue is empty at the end of the file.
  void FeedDecoder(AVCodecContext* context, bool atEnd);
  // Copies a YUV 4:2:0 picture into the planes; false when it is dropped.
  bool CopyPicture(const AVFrame* picture);
  void ScheduleNextFrame(int64_t now);
  void FreeQueue();

  ZLIST<MEDIAPACKET*> queue;  // owned packets, oldest first
  int64_t framePeriod = 0;    // nanoseconds
  int64_t nextFrameTime = 0;  // nanoseconds of the timer
  QUORL::TIMER* timer = nullptr;
  int queuedBytes = 0;
  ZBUFFER* planes[3] = {nullptr, nullptr, nullptr};
  GRPTEXTUREEXT* textures[3] = {nullptr, nullptr, nullptr};  // the library's
  SNDELEMENT* soundStream = nullptr;                         // the sound factory's
  AVFrame* picture = nullptr;
  AVFrame* audioScratch = nullptr;
  AVPacket* sent = nullptr;
  bool drainSent = false;
};
