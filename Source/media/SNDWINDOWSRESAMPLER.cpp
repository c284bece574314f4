// SNDWINDOWSRESAMPLER: sample-format conversion through libswresample. Input
// and output rates are always equal here, so every Convert call turns exactly
// the frame's samples and nothing stays buffered in the context.
#include "SNDRESAMPLER.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

namespace {
// Covers AV_SAMPLE_FMT_U8 (0) to AV_SAMPLE_FMT_DBLP (9), which are engine types 1 to 10.
constexpr int engineTypeCount = 10;
}

// Engine types are the library's values moved up by one: type 2 gives 1, AV_SAMPLE_FMT_S16. Type 0
// and anything above 10 fall back to unsigned 8-bit.
int SNDWINDOWSRESAMPLER::LibraryFormat(int engineType) {
  if (engineType < 1 || engineType > engineTypeCount) return AV_SAMPLE_FMT_U8;
  return engineType - 1;
}

// Reverses LibraryFormat inside the range; a format outside it, such as AV_SAMPLE_FMT_NONE (-1),
// gives 0.
int SNDWINDOWSRESAMPLER::EngineType(int libraryFormat) {
  if (libraryFormat < AV_SAMPLE_FMT_U8 || libraryFormat > AV_SAMPLE_FMT_DBLP) return 0;
  return libraryFormat + 1;
}

SNDWINDOWSRESAMPLER::~SNDWINDOWSRESAMPLER() { swr_free(&context); }

bool SNDWINDOWSRESAMPLER::Configure(uint64_t outputLayout, int, int outputRate, uint64_t inputLayout, int inputType,
                                    int inputRate) {
  // Drops the context of an earlier call and nulls the pointer, so after a failure below Convert
  // returns an error instead of running with old settings.
  swr_free(&context);
  AVChannelLayout output{};
  AVChannelLayout input{};
  if (av_channel_layout_from_mask(&output, outputLayout) < 0 || av_channel_layout_from_mask(&input, inputLayout) < 0)
    return false;
  // The output is always the back end's format; the asked type is ignored.
  int made = swr_alloc_set_opts2(&context, &output, AV_SAMPLE_FMT_S16, outputRate, &input,
                                 static_cast<AVSampleFormat>(LibraryFormat(inputType)), inputRate, 0, nullptr);
  av_channel_layout_uninit(&output);
  av_channel_layout_uninit(&input);
  if (made < 0 || !context || swr_init(context) < 0) {
    swr_free(&context);
    return false;
  }
  return true;
}

int SNDWINDOWSRESAMPLER::AllocSamples(uint8_t*** planes, int* lineSize, const AVFrame* frame, int type, int) {
  if (!planes || !frame) return AVERROR(EINVAL);
  *planes = nullptr;
  return av_samples_alloc_array_and_samples(planes, lineSize, frame->ch_layout.nb_channels, frame->nb_samples,
                                            static_cast<AVSampleFormat>(LibraryFormat(type)), 0);
}

void SNDWINDOWSRESAMPLER::FreeSamples(uint8_t** planes) {
  if (!planes) return;
  // The samples are one block starting at planes[0] and the pointer array is another, so the
  // samples must go first. The last call nulls only the local copy; the caller's pointer keeps its
  // old value.
  av_freep(&planes[0]);
  av_freep(&planes);
}

int SNDWINDOWSRESAMPLER::Convert(uint8_t** output, int capacity, const uint8_t** input, int count) {
  if (!context) return AVERROR(EINVAL);
  return swr_convert(context, output, capacity, input, count);
}
