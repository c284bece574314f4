// Whole-file sound decoding: SNDFILE::Open of a minute of stereo Ogg Vorbis
// and MP3, beside the floor (FFmpeg's own send/receive loop with swr_convert
// into a std::vector, no engine around it) and libsndfile's sf_readf_short
// on the Ogg. Before timing, the engine's PCM must equal the floor's byte for
// byte, and libsndfile's must have the same length and an RMS within 0.1 %.
// Target: the engine within 1.2x of the floor.
#include <benchmark/benchmark.h>

// libsndfile names its handle SNDFILE, as the engine names its sound files:
// its type is renamed while its header is read.
#define SNDFILE LIBSNDFILE
#include <sndfile.h>
#undef SNDFILE

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FACTORY.h"
#include "GRPCONFIG.h"
#include "MEDIAFILE.h"
#include "SNDFACTORY.h"
#include "ZBUFFER.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace {

std::string Sound(const char* name) { return std::string(QUORL_BENCH_SOUNDS) + "/" + name; }

SNDFACTORY* SoundFactory() {
  SoundEnabled = true;  // the decoding factory, chosen at its first request
  return QUORL::FACTORY::Instance()->GetSoundFactory();
}

std::vector<uint8_t> EngineDecode(const std::string& path) {
  std::unique_ptr<SNDFILE> file(SoundFactory()->CreateSoundFile());
  if (!file || !file->Open(path, "bench", false) || !file->GetData()) return {};
  const ZBUFFER* pcm = file->GetData();
  return std::vector<uint8_t>(pcm->Get(), pcm->Get() + pcm->GetSize());
}

// The floor: the libraries alone, decoding every frame of the best audio
// stream to signed 16-bit interleaved samples.
std::vector<uint8_t> FloorDecode(const std::string& path) {
  std::vector<uint8_t> out;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return out;
  avformat_find_stream_info(format, nullptr);
  const AVCodec* decoder = nullptr;
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  AVCodecContext* context = index >= 0 ? avcodec_alloc_context3(decoder) : nullptr;
  SwrContext* swr = nullptr;
  if (context && avcodec_parameters_to_context(context, format->streams[index]->codecpar) >= 0 &&
      (context->pkt_timebase = format->streams[index]->time_base, avcodec_open2(context, decoder, nullptr) >= 0) &&
      swr_alloc_set_opts2(&swr, &context->ch_layout, AV_SAMPLE_FMT_S16, context->sample_rate, &context->ch_layout,
                          context->sample_fmt, context->sample_rate, 0, nullptr) >= 0 &&
      swr_init(swr) >= 0) {
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const int channels = context->ch_layout.nb_channels;
    auto receive = [&] {
      while (avcodec_receive_frame(context, frame) >= 0) {
        const size_t at = out.size();
        out.resize(at + static_cast<size_t>(frame->nb_samples) * channels * 2);
        uint8_t* target = out.data() + at;
        const int converted = swr_convert(swr, &target, frame->nb_samples,
                                          const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        out.resize(at + static_cast<size_t>(converted > 0 ? converted : 0) * channels * 2);
      }
    };
    while (av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == index && avcodec_send_packet(context, packet) >= 0) receive();
      av_packet_unref(packet);
    }
    if (avcodec_send_packet(context, nullptr) >= 0) receive();
    av_frame_free(&frame);
    av_packet_free(&packet);
  }
  swr_free(&swr);
  avcodec_free_context(&context);
  avformat_close_input(&format);
  return out;
}

std::vector<int16_t> SndfileDecode(const std::string& path) {
  SF_INFO info{};
  LIBSNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  std::vector<int16_t> out;
  if (!file) return out;
  out.resize(static_cast<size_t>(info.frames) * info.channels);
  out.resize(static_cast<size_t>(sf_readf_short(file, out.data(), info.frames)) * info.channels);
  sf_close(file);
  return out;
}

double Rms(const int16_t* samples, size_t count) {
  double sum = 0;
  for (size_t i = 0; i < count; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return count ? std::sqrt(sum / count) : 0.0;
}

// Equal work first: the engine's bytes are the floor's.
bool SameAsFloor(benchmark::State& state, const std::string& path) {
  const std::vector<uint8_t> engine = EngineDecode(path);
  const std::vector<uint8_t> floor = FloorDecode(path);
  if (engine.empty() || engine != floor) {
    state.SkipWithError("engine PCM differs from the floor's");
    return false;
  }
  return true;
}

void EngineOpen(benchmark::State& state, const char* name) {
  const std::string path = Sound(name);
  if (!SameAsFloor(state, path)) return;
  SNDFACTORY* sound = SoundFactory();
  uint32_t bytes = 0;
  for (auto _ : state) {
    std::unique_ptr<SNDFILE> file(sound->CreateSoundFile());
    file->Open(path, "bench", false);
    bytes = file->GetData() ? file->GetData()->GetSize() : 0;
    benchmark::DoNotOptimize(file->GetData());
  }
  state.counters["pcm_bytes"] = static_cast<double>(bytes);
}

void Floor(benchmark::State& state, const char* name) {
  const std::string path = Sound(name);
  if (!SameAsFloor(state, path)) return;
  for (auto _ : state) {
    std::vector<uint8_t> pcm = FloorDecode(path);
    benchmark::DoNotOptimize(pcm.data());
  }
}

void Sndfile(benchmark::State& state, const char* name) {
  const std::string path = Sound(name);
  const std::vector<uint8_t> floor = FloorDecode(path);
  const std::vector<int16_t> peer = SndfileDecode(path);
  const size_t count = floor.size() / 2;
  const double floorRms = Rms(reinterpret_cast<const int16_t*>(floor.data()), count);
  if (peer.size() != count || std::fabs(Rms(peer.data(), peer.size()) - floorRms) > floorRms * 0.001) {
    state.SkipWithError("libsndfile's PCM differs in length or RMS");
    return;
  }
  for (auto _ : state) {
    std::vector<int16_t> pcm = SndfileDecode(path);
    benchmark::DoNotOptimize(pcm.data());
  }
}

}  // namespace

BENCHMARK_CAPTURE(EngineOpen, ogg_60s, "long.ogg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Floor, ogg_60s, "long.ogg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sndfile, ogg_60s, "long.ogg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineOpen, mp3_60s, "long.mp3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Floor, mp3_60s, "long.mp3")->Unit(benchmark::kMillisecond);
