/*
 * Directs OpenAL Soft's output to a WAV file in a temporary folder, reads that file back and
 * measures the sound in it. Read fills a WaveSamples, which the free functions then examine one
 * channel at a time. NonSilentSpan and SoundSpans find where a channel is loud, and the spans they
 * return can be passed to ZeroCrossingFrequency and Rms.
 */
#include "WaveCapture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "TempDirectory.h"

namespace {

uint32_t Le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool Loud(const WaveSamples& wave, int frame, int channel) {
  // 327 is 1 % of 32,768, rounded down. The int can hold the magnitude of -32,768, which int16_t
  // cannot.
  return std::abs(static_cast<int>(wave.At(frame, channel))) > 327;
}

}  // namespace

WaveCapture& WaveCapture::Instance() {
  static WaveCapture capture;
  return capture;
}

WaveCapture::WaveCapture() {
  folder = MakeTempFolder("quorl-sound-");
  output = folder + "/out.wav";
  const std::string config = folder + "/alsoft.conf";
  std::ofstream out(config);
  out << "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\nfrequency=44100\n"
         "output-limiter=false\ndither=false\n[wave]\nfile="
      << output << "\n";
  // Closing flushes the text to disk before the environment names the file.
  out.close();
  // The final 1 replaces a value already set in the environment.
  setenv("ALSOFT_CONF", config.c_str(), 1);
  setenv("ALSOFT_DRIVERS", "wave", 1);
}

WaveCapture::~WaveCapture() {
  std::error_code ignored;
  // The error_code form reports failure without throwing; an exception leaving a destructor would
  // end the process.
  std::filesystem::remove_all(folder, ignored);
}

bool WaveCapture::Read(WaveSamples& wave) const {
  std::ifstream in(output, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return false;
  }
  int bits = 0;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const uint32_t size = Le32(&bytes[at + 4]);
    const unsigned char* body = &bytes[at + 8];
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16) {
      wave.channels = Le16(body + 2);
      wave.rate = static_cast<int>(Le32(body + 4));
      bits = Le16(body + 14);
    } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
      // A size larger than what is left in the file is cut to the bytes present, and halving drops
      // an odd last byte.
      const size_t available = std::min<size_t>(size, bytes.size() - at - 8);
      wave.samples.resize(available / 2);
      for (size_t i = 0; i < wave.samples.size(); ++i) {
        wave.samples[i] = static_cast<int16_t>(Le16(body + 2 * i));
      }
      // bits is still 0 unless a format chunk came first, so data without one is refused. wave may
      // already have been changed when the result is false.
      return bits == 16 && wave.channels > 0;
    }
    // Chunks are padded to even length: a 5-byte body advances by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return false;
}

WaveSpan NonSilentSpan(const WaveSamples& wave, int channel) {
  WaveSpan span;
  int first = -1;
  for (int i = 0; i < wave.Frames(); ++i) {
    if (Loud(wave, i, channel)) {
      if (first < 0) {
        first = i;
      }
      // Moves on with each loud frame, so quiet stretches between sounds stay inside the span.
      span.last = i + 1;
    }
  }
  span.first = first < 0 ? 0 : first;
  if (first < 0) {
    span.last = 0;
  }
  return span;
}

std::vector<WaveSpan> SoundSpans(const WaveSamples& wave, int channel, int gapFrames) {
  std::vector<WaveSpan> spans;
  for (int i = 0; i < wave.Frames(); ++i) {
    if (!Loud(wave, i, channel)) {
      continue;
    }
    // last is exclusive, so the difference is the number of quiet frames between. Loud frames 10
    // and 15 have 4 between them: gapFrames 4 splits them, 5 joins them.
    if (spans.empty() || i - spans.back().last >= gapFrames) {
      spans.push_back({i, i + 1});
    } else {
      spans.back().last = i + 1;
    }
  }
  return spans;
}

double ZeroCrossingFrequency(const WaveSamples& wave, int channel, WaveSpan span) {
  int crossings = 0;
  for (int i = span.first + 1; i < span.last; ++i) {
    // Only the step from negative to non-negative counts, once per cycle of a plain tone. 100
    // crossings in 4,410 frames at 44,100 Hz give 1,000 Hz.
    if (wave.At(i - 1, channel) < 0 && wave.At(i, channel) >= 0) {
      ++crossings;
    }
  }
  return span.Length() > 0 ? crossings * static_cast<double>(wave.rate) / span.Length() : 0.0;
}

double Rms(const WaveSamples& wave, int channel, WaveSpan span) {
  double sum = 0.0;
  for (int i = span.first; i < span.last; ++i) {
    sum += static_cast<double>(wave.At(i, channel)) * wave.At(i, channel);
  }
  // The result is in sample units, up to 32,768, and an empty span gives 0 instead of dividing by
  // zero.
  return span.Length() > 0 ? std::sqrt(sum / span.Length()) : 0.0;
}
