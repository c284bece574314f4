// Sound tests listen through OpenAL Soft's file-writing back end: the
// capture writes an alsoft configuration into a fresh temporary folder that
// sends every mixed sample, stereo 16-bit at 44,100 Hz, to "<folder>/out.wav",
// and points ALSOFT_CONF at it. OpenAL Soft reads its configuration once per
// process, at the first ALC call, so there is one capture per process, made
// before that call; each device opened afterwards rewrites the same file.
// The writer mixes in real time; the file is complete once the device is
// closed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WaveSamples {
  int rate = 0;
  int channels = 0;
  std::vector<int16_t> samples;  // interleaved

  int Frames() const { return channels ? static_cast<int>(samples.size()) / channels : 0; }
  int16_t At(int frame, int channel) const { return samples[static_cast<size_t>(frame) * channels + channel]; }
};

// A span of frames [first, last) of one channel.
struct WaveSpan {
  int first = 0;
  int last = 0;
  int Length() const { return last - first; }
};

class WaveCapture {
 public:
  // The process's capture: the first call writes the configuration and sets
  // the environment; the folder goes when the process ends.
  static WaveCapture& Instance();
  WaveCapture(const WaveCapture&) = delete;
  WaveCapture& operator=(const WaveCapture&) = delete;

  const std::string& OutputPath() const { return output; }
  // Reads the finished file; false when it is missing or not 16-bit PCM.
  bool Read(WaveSamples& wave) const;

 private:
  WaveCapture();
  ~WaveCapture();

  std::string folder;
  std::string output;
};

// From the first to past the last frame louder than 1 % of full scale.
WaveSpan NonSilentSpan(const WaveSamples& wave, int channel);
// Stretches of sound separated by at least gapFrames of silence.
std::vector<WaveSpan> SoundSpans(const WaveSamples& wave, int channel, int gapFrames);
// Rising zero crossings per second over the span.
double ZeroCrossingFrequency(const WaveSamples& wave, int channel, WaveSpan span);
double Rms(const WaveSamples& wave, int channel, WaveSpan span);
