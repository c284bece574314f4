// The libswresample resampler: planar float to interleaved 16-bit, the
// sample-format table both ways, and configurations it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "SNDRESAMPLER.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace {
// Besides ordinary values, this holds the edges of the 16-bit range: 1.0 and 1.5 must clip to
// 32767, -2.0 to -32768, and 1e-5 is too small to leave zero. Both arrays need the same length,
// because the frame is sized from this one alone.
const float left[] = {0.0f, 0.1f, -0.1f, 0.5f, -0.75f, 1.0f, -1.0f, 1.5f, -2.0f, 0.333f, 1e-5f};
const float right[] = {0.9f, -0.9f, 0.25f, -0.25f, 0.0f, 0.01f, -0.01f, 0.999f, -0.999f, 0.6f, -0.6f};
constexpr int count = sizeof left / sizeof left[0];

// A stereo FLTP frame of the two channels above.
AVFrame* PlanarFrame() {
  AVFrame* frame = av_frame_alloc();
  frame->format = AV_SAMPLE_FMT_FLTP;
  frame->nb_samples = count;
  frame->sample_rate = 44100;
  av_channel_layout_default(&frame->ch_layout, 2);
  // av_frame_free also sets the pointer to null, so a failed allocation skips the copies below and
  // the caller gets null.
  if (av_frame_get_buffer(frame, 0) < 0) av_frame_free(&frame);
  if (frame) {
    std::memcpy(frame->extended_data[0], left, sizeof left);
    std::memcpy(frame->extended_data[1], right, sizeof right);
  }
  return frame;
}

int16_t ByHand(float x) { return static_cast<int16_t>(std::clamp(std::lrint(x * 32768.0f), -32768L, 32767L)); }

// Converts the frame as the audio decoder does; the interleaved samples.
std::vector<int16_t> Convert(SNDRESAMPLER& resampler, AVFrame* frame) {
  uint8_t** planes = nullptr;
  int lineSize = 0;
  // A failure gives an empty vector, which can't equal the expected samples, so the caller's
  // comparison reports it.
  if (resampler.AllocSamples(&planes, &lineSize, frame, 2, 0) < 0) return {};
  const int converted = resampler.Convert(planes, frame->nb_samples, const_cast<const uint8_t**>(frame->extended_data),
                                          frame->nb_samples);
  std::vector<int16_t> out;
  if (converted > 0) {
    // The converted count is per channel, so stereo needs twice as many values: 11 become 22.
    // Interleaved output lies wholly in the first plane.
    out.resize(static_cast<size_t>(converted) * 2);
    std::memcpy(out.data(), planes[0], out.size() * 2);
  }
  resampler.FreeSamples(planes);
  return out;
}
}  // namespace

TEST(Resampler, PlanarFloatBecomesInterleavedSixteenBit) {
  AVFrame* frame = PlanarFrame();
  ASSERT_NE(frame, nullptr);
  std::vector<int16_t> expected;
  for (int i = 0; i < count; ++i) {
    expected.push_back(ByHand(left[i]));
    expected.push_back(ByHand(right[i]));
  }
  // The output type asked for does not matter: 2 (S16) and 9 (FLTP) alike.
  for (int outputType : {2, 9}) {
    SCOPED_TRACE(outputType);
    SNDWINDOWSRESAMPLER resampler;
    ASSERT_TRUE(resampler.Configure(AV_CH_LAYOUT_STEREO, outputType, 44100, AV_CH_LAYOUT_STEREO, 9, 44100));
    EXPECT_EQ(Convert(resampler, frame), expected);
    // The second pass reuses the same configured resampler, so samples held back by the first
    // would show up here.
    EXPECT_EQ(Convert(resampler, frame), expected) << "nothing stays buffered between frames";
  }
  av_frame_free(&frame);
}

TEST(Resampler, SampleFormatTableBothWays) {
  SNDWINDOWSRESAMPLER resampler;
  const AVSampleFormat formats[] = {AV_SAMPLE_FMT_U8,   AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S32,  AV_SAMPLE_FMT_FLT,
                                    AV_SAMPLE_FMT_DBL,  AV_SAMPLE_FMT_U8P, AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_S32P,
                                    AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_DBLP};
  for (int type = 1; type <= 10; ++type) {
    // Types count from 1 and the array from 0, so type 7 pairs with formats[6], S16P.
    EXPECT_EQ(resampler.FromLibraryFormat(formats[type - 1]), type);
    EXPECT_EQ(SNDWINDOWSRESAMPLER::LibraryFormat(type), formats[type - 1]);
  }
  EXPECT_EQ(resampler.FromLibraryFormat(AV_SAMPLE_FMT_S16P), 7);
  for (int other : {int{AV_SAMPLE_FMT_NONE}, int{AV_SAMPLE_FMT_S64}, int{AV_SAMPLE_FMT_S64P}, 1000})
    EXPECT_EQ(resampler.FromLibraryFormat(other), 0) << other;
  // Outside 1 to 10 the two directions don't mirror each other: an unknown type falls back to U8,
  // an unknown format to 0.
  for (int other : {0, 11, -3}) EXPECT_EQ(SNDWINDOWSRESAMPLER::LibraryFormat(other), AV_SAMPLE_FMT_U8) << other;
}

TEST(Resampler, RefusesWhatItCannotConvert) {
  SNDWINDOWSRESAMPLER resampler;
  EXPECT_LT(resampler.Convert(nullptr, 0, nullptr, 0), 0) << "not configured";
  EXPECT_FALSE(resampler.Configure(0, 2, 44100, 0, 9, 44100)) << "no channels";
  EXPECT_FALSE(resampler.Configure(AV_CH_LAYOUT_MONO, 2, 0, AV_CH_LAYOUT_MONO, 9, 0)) << "rate 0";
  // The only plane is null, so the refusal has to come before any sample is written.
  uint8_t* out[1] = {nullptr};
  EXPECT_LT(resampler.Convert(out, 1, nullptr, 0), 0) << "a refused configuration converts nothing";
  resampler.FreeSamples(nullptr);
  // A later good configuration still works.
  EXPECT_TRUE(resampler.Configure(AV_CH_LAYOUT_MONO, 2, 22050, AV_CH_LAYOUT_MONO, 2, 22050));
}
