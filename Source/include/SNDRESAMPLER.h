// SNDRESAMPLER: turns decoded audio frames into the one sample format the
// sound back end plays, signed 16-bit interleaved, keeping the frame's rate
// and channel layout. The sound factory makes one per audio decoder
// (SNDFACTORY::CreateResampler); SNDWINDOWSRESAMPLER is the libswresample one.
//
// The engine names sample formats by its own types, numbered from 1:
//   1 U8, 2 S16, 3 S32, 4 FLT, 5 DBL (interleaved)
//   6 U8P, 7 S16P, 8 S32P, 9 FLTP, 10 DBLP (planar)
// which are FFmpeg's sample formats 0 to 9 in the same order.
#pragma once

#include <cstdint>

struct AVFrame;
struct SwrContext;

class SNDRESAMPLER {
 public:
  SNDRESAMPLER() = default;
  SNDRESAMPLER(const SNDRESAMPLER&) = delete;
  SNDRESAMPLER& operator=(const SNDRESAMPLER&) = delete;
  virtual ~SNDRESAMPLER() = default;

  // Layouts are 64-bit channel masks (3 stereo, 4 mono). The output is signed
  // 16-bit interleaved whatever outputType says. False when the layouts,
  // types or rates cannot be converted; the resampler then converts nothing.
  virtual bool Configure(uint64_t outputLayout, int outputType, int outputRate, uint64_t inputLayout, int inputType,
                         int inputRate) = 0;
  // Allocates planes for the frame's channels and samples in the engine type;
  // the library's result (negative on failure, planes then null).
  virtual int AllocSamples(uint8_t*** planes, int* lineSize, const AVFrame* frame, int type, int unused) = 0;
  // Frees what AllocSamples made; a null array is ignored.
  virtual void FreeSamples(uint8_t** planes) = 0;
  // Converts count input samples per channel into at most capacity output
  // samples per channel; the samples written per channel, negative on failure.
  virtual int Convert(uint8_t** output, int capacity, const uint8_t** input, int count) = 0;
  // The engine type of an FFmpeg sample format; 0 for any other format.
  virtual int FromLibraryFormat(int libraryFormat) = 0;
};

class SNDWINDOWSRESAMPLER : public SNDRESAMPLER {
 public:
  SNDWINDOWSRESAMPLER() = default;
  ~SNDWINDOWSRESAMPLER() override;

  bool Configure(uint64_t outputLayout, int outputType, int outputRate, uint64_t inputLayout, int inputType,
                 int inputRate) override;
  int AllocSamples(uint8_t*** planes, int* lineSize, const AVFrame* frame, int type, int unused) override;
  void FreeSamples(uint8_t** planes) override;
  int Convert(uint8_t** output, int capacity, const uint8_t** input, int count) override;
  int FromLibraryFormat(int libraryFormat) override { return EngineType(libraryFormat); }

  // The table both ways: engine types 1-10 are FFmpeg formats 0-9; any other
  // engine type is U8 (0), any other FFmpeg format engine type 0.
  static int LibraryFormat(int engineType);
  static int EngineType(int libraryFormat);

 private:
  SwrContext* context = nullptr;
};
