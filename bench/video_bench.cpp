// Video decoding without GL: the whole 1280x720 fixture (one second, 25
// pictures) played through VIDEOCODECH264FFMPEG (SetFile, Ini, then
// ReadPackets and Decode with every picture copied into the planes), beside
// the floor: FFmpeg's own demux and send/receive loop copying each picture's
// planes into buffers, no engine around it. Before timing, the first
// picture's planes of both must be equal byte for byte.
// Target: the engine within 1.1x of the floor.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FACTORY.h"
#include "LOG.h"
#include "TIMER.h"
#include "VIDEOCODEC.h"
#include "ZBUFFER.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

std::string Video(const char* name) { return std::string(QUORL_BENCH_VIDEOS) + "/video/" + name; }

// Time that moves a frame period at each Decode, so every call is due.
class STEPTIMER : public QUORL::TIMER {
 public:
  uint64_t GetMicroseconds() override { return now += 40000; }
  uint64_t now = 0;
};

typedef std::vector<unsigned char> PLANES;  // Y, U, V one after the other

// Plays the file through the engine's codec; the first picture's planes and
// the number of pictures.
int PlayThroughEngine(const std::string& path, PLANES* first) {
  VIDEOCODECH264FFMPEG codec;
  codec.SetTimer(new STEPTIMER);
  codec.SetFile(path);
  if (!codec.Ini()) return -1;
  int pictures = 0;
  while (codec.IsPlaying()) {
    codec.ReadPackets();  // queues and, with a picture pending, "uploads" it
    codec.Decode();
    if (codec.IsFramePending()) {
      if (pictures == 0 && first) {
        for (int i = 0; i < 3; ++i)
          first->insert(first->end(), codec.GetPlane(i)->Get(),
                        codec.GetPlane(i)->Get() + codec.GetPlane(i)->GetSize());
      }
      ++pictures;
    }
  }
  return pictures;
}

void CopyPlanes(const AVFrame* frame, PLANES& planes) {
  const int w = frame->width, h = frame->height;
  planes.resize(static_cast<size_t>(w) * h + 2 * static_cast<size_t>(w / 2) * (h / 2));
  unsigned char* out = planes.data();
  const int widths[3] = {w, w / 2, w / 2}, rows[3] = {h, h / 2, h / 2};
  for (int i = 0; i < 3; ++i) {
    for (int row = 0; row < rows[i]; ++row, out += widths[i])
      std::memcpy(out, frame->data[i] + static_cast<ptrdiff_t>(row) * frame->linesize[i], widths[i]);
  }
}

// FFmpeg alone: the same file read, decoded and its planes copied.
int PlayThroughFfmpeg(const std::string& path, PLANES* first) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return -1;
  avformat_find_stream_info(format, nullptr);
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const AVCodec* decoder = index >= 0 ? avcodec_find_decoder(format->streams[index]->codecpar->codec_id) : nullptr;
  AVCodecContext* context = decoder ? avcodec_alloc_context3(decoder) : nullptr;
  int pictures = -1;
  if (context && avcodec_parameters_to_context(context, format->streams[index]->codecpar) >= 0 &&
      avcodec_open2(context, decoder, nullptr) >= 0) {
    pictures = 0;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    PLANES planes;
    auto receive = [&] {
      while (avcodec_receive_frame(context, frame) >= 0) {
        CopyPlanes(frame, planes);
        if (pictures++ == 0 && first) *first = planes;
        av_frame_unref(frame);
      }
    };
    while (av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == index) {
        avcodec_send_packet(context, packet);
        receive();
      }
      av_packet_unref(packet);
    }
    avcodec_send_packet(context, nullptr);
    receive();
    av_frame_free(&frame);
    av_packet_free(&packet);
  }
  avcodec_free_context(&context);
  avformat_close_input(&format);
  return pictures;
}

bool SameFirstPictures(benchmark::State& state) {
  static const bool same = [] {
    QUORL::LOG::GetInstance()->SetEnabled(false);
    PLANES engine, floor;
    const int a = PlayThroughEngine(Video("v1280.mp4"), &engine);
    const int b = PlayThroughFfmpeg(Video("v1280.mp4"), &floor);
    return a == 25 && b == 25 && engine.size() == 1382400 && engine == floor;
  }();
  if (!same) state.SkipWithError("the engine's first picture differs from FFmpeg's");
  return same;
}

void BM_EngineCodec1280(benchmark::State& state) {
  if (!SameFirstPictures(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(PlayThroughEngine(Video("v1280.mp4"), nullptr));
  state.SetItemsProcessed(state.iterations() * 25);
}

void BM_FfmpegLoop1280(benchmark::State& state) {
  if (!SameFirstPictures(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(PlayThroughFfmpeg(Video("v1280.mp4"), nullptr));
  state.SetItemsProcessed(state.iterations() * 25);
}

}  // namespace

BENCHMARK(BM_EngineCodec1280)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfmpegLoop1280)->Unit(benchmark::kMillisecond);
