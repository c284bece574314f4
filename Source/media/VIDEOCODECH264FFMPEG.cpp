// VIDEOCODECH264FFMPEG: H.264 pictures decoded by libavcodec into three YUV
// planes and streamed into the "VideoRender" textures.
//
// Decoding runs send/receive: each due Decode hands the decoder at most one
// packet and takes at most one picture back, so pictures keep the pace of the
// frame period. Once the queue is empty at the end of the file one empty
// packet switches the decoder to draining, and the pictures it still holds
// come out one per due time until it has none left.
//
// Sections: life; opening; reading packets; decoding; the planes and the
// textures.
#include <cstring>
#include <new>

#include "FACTORY.h"
#include "GRPMATERIAL.h"
#include "GRPTEXTUREEXT.h"
#include "LOG.h"
#include "MEDIAFRAMEREADER.h"
#include "SNDFACTORY.h"
#include "TIMER.h"
#include "VIDEOCODEC.h"
#include "VIDEOPLAYER.h"
#include "ZBUFFER.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

namespace {
constexpr double NanosecondsPerSecond = 1000.0 * 1000.0 * 1000.0;
constexpr const char* MaterialName = "VideoRender";
constexpr const char* TextureNames[3] = {"VideoRenderY", "VideoRenderU", "VideoRenderV"};

void FreePacket(MEDIAPACKET* packet) {
  if (!packet) return;
  delete[] packet->data;
  delete packet;
}
}  // namespace

// ---- life ----------------------------------------------------------------------------
VIDEOCODECH264FFMPEG::VIDEOCODECH264FFMPEG(QUORL::VIDEO::PLAYER* player) : VIDEOCODECH264(player) {
  reader = new (std::nothrow) MEDIAFRAMEREADERLIBAV;
  if (QUORL::FACTORY* platform = QUORL::FACTORY::Instance()) timer = platform->CreateTimer();
  for (ZBUFFER*& plane : planes) plane = new (std::nothrow) ZBUFFER;
  picture = av_frame_alloc();
  audioScratch = av_frame_alloc();
  sent = av_packet_alloc();
  if (player) {
    if (SNDFACTORY* sound = player->GetSoundFactory()) soundStream = sound->CreateStream();
  }
}

VIDEOCODECH264FFMPEG::~VIDEOCODECH264FFMPEG() {
  FreeQueue();
  delete timer;
  for (ZBUFFER* plane : planes) delete plane;
  av_frame_free(&picture);
  av_frame_free(&audioScratch);
  av_packet_free(&sent);
}

void VIDEOCODECH264FFMPEG::SetTimer(QUORL::TIMER* value) {
  if (value == timer) return;
  delete timer;
  timer = value;
}

void VIDEOCODECH264FFMPEG::FreeQueue() {
  while (!queue.IsEmpty()) {
    FreePacket(queue.GetFirstElement());
    queue.DeleteFirst();
  }
  queuedBytes = 0;
}

// The reader is the FFmpeg one unless a test put another in its place.
MEDIAFRAMEREADERLIBAV* VIDEOCODECH264FFMPEG::LibavReader() const {
  return dynamic_cast<MEDIAFRAMEREADERLIBAV*>(reader);
}

int64_t VIDEOCODECH264FFMPEG::Now() { return timer ? static_cast<int64_t>(timer->GetElapsedMicroseconds()) * 1000 : 0; }

// ---- opening -------------------------------------------------------------------------
bool VIDEOCODECH264FFMPEG::Ini() {
  constexpr const char* source = "VIDEOCODECH264FFMPEG::Ini";
  QUORL::LOG* log = QUORL::LOG::GetInstance();
  if (!reader) {
    log->PrintW(source, 4, u"No valid Frame Reader");
    return false;
  }
  MEDIAFRAMEREADERLIBAV* libav = LibavReader();
  if (!libav || !libav->GetVideoDecoder() || !libav->GetVideoContext() || !picture || !sent) {
    log->PrintW(source, 4, u"No valid Video Codec");
    return false;
  }
  // Truncated input is not asked for: H.264 decoders never offer it, and the
  // libraries have retired the flag.
  if (avcodec_open2(libav->GetVideoContext(), libav->GetVideoDecoder(), nullptr) < 0) {
    log->PrintW(source, 4, u"Error Opening AVCodec");
    return false;
  }
  if (libav->GetAudioDecoder() && libav->GetAudioContext() &&
      avcodec_open2(libav->GetAudioContext(), libav->GetAudioDecoder(), nullptr) < 0) {
    log->PrintW(source, 4, u"Error Opening Audio Codec");
    return false;
  }
  if (frameRate > 1e-11f) {
    framePeriod = static_cast<int64_t>((1.0 / frameRate) * NanosecondsPerSecond);
    nextFrameTime = Now() + framePeriod;
  }
  QUORL::DEBUG::PrintW(3, source, u"Playing True");
  playing = true;
  started = true;
  return true;
}

// ---- reading packets -----------------------------------------------------------------
void VIDEOCODECH264FFMPEG::ReadPackets() {
  if (!textures[0]) GetTexture();
  // Audio packets come between the video ones: reading on until a video
  // packet arrives keeps the pictures from starving.
  bool queuedVideo = false;
  for (int reads = 0; reads < MaxReadsPerFrame && !queuedVideo && queuedBytes < MaxQueuedBytes; ++reads) {
    if (!ReadOnePacket(queuedVideo)) break;
  }
  if (framePending) {
    UploadPicture();
    framePending = false;
  }
}

bool VIDEOCODECH264FFMPEG::ReadOnePacket(bool& queuedVideo) {
  if (!reader || reader->IsEndOfStream()) return false;
  MEDIAPACKET packet;
  if (!reader->ReadPacket(&packet)) {
    delete[] packet.data;
    return !reader->IsEndOfStream();  // an unwanted stream's packet: read on
  }
  if (!packet.data || packet.size <= 0) {
    delete[] packet.data;
    return true;
  }
  if (packet.type == MEDIAPACKET::TYPE_VIDEO) {
    auto* queued = new (std::nothrow) MEDIAPACKET(packet);
    if (!queued) {
      delete[] packet.data;
      return false;
    }
    queue.Add(queued);
    queuedBytes += packet.size;
    queuedVideo = true;
    return true;
  }
  if (packet.type == MEDIAPACKET::TYPE_AUDIO) DiscardAudio(packet);
  delete[] packet.data;
  return true;
}

// The soundtrack is decoded, as the file's decoders expect, and dropped.
void VIDEOCODECH264FFMPEG::DiscardAudio(MEDIAPACKET& packet) {
  MEDIAFRAMEREADERLIBAV* libav = LibavReader();
  AVCodecContext* context = libav ? libav->GetAudioContext() : nullptr;
  if (!context || !avcodec_is_open(context) || !sent || !audioScratch) return;
  sent->data = packet.data;
  sent->size = packet.size;
  sent->pts = packet.pts;
  sent->dts = packet.dts;
  // Not reference-counted: the decoder copies the bytes into padded memory.
  avcodec_send_packet(context, sent);
  sent->data = nullptr;
  sent->size = 0;
  while (avcodec_receive_frame(context, audioScratch) >= 0) av_frame_unref(audioScratch);
}

// ---- decoding ------------------------------------------------------------------------
bool VIDEOCODECH264FFMPEG::Decode() {
  const int64_t now = Now();
  if (now < nextFrameTime) return false;
  const bool atEnd = !reader || reader->IsEndOfStream();
  if (queue.IsEmpty() && !atEnd) return false;

  MEDIAFRAMEREADERLIBAV* libav = LibavReader();
  AVCodecContext* context = libav ? libav->GetVideoContext() : nullptr;
  bool gotPicture = false;
  bool exhausted = true;
  if (context && avcodec_is_open(context) && picture && sent) {
    FeedDecoder(context, atEnd);
    const int result = avcodec_receive_frame(context, picture);
    if (result >= 0) {
      gotPicture = true;
      if (CopyPicture(picture)) framePending = true;
      av_frame_unref(picture);
    }
    exhausted = drainSent && result < 0;
  } else if (!queue.IsEmpty()) {
    // Nothing can decode it: the packet is consumed unseen.
    queuedBytes -= queue.GetFirstElement()->size;
    FreePacket(queue.GetFirstElement());
    queue.DeleteFirst();
  }

  if (atEnd && queue.IsEmpty() && !gotPicture && exhausted) {
    QUORL::DEBUG::PrintW(3, "VIDEOCODECH264FFMPEG::Decode", u"Playing False");
    ended = true;
    playing = false;
    return false;
  }
  ScheduleNextFrame(now);
  return true;
}

void VIDEOCODECH264FFMPEG::FeedDecoder(AVCodecContext* context, bool atEnd) {
  if (!queue.IsEmpty()) {
    MEDIAPACKET* packet = queue.GetFirstElement();
    sent->data = packet->data;
    sent->size = packet->size;
    sent->pts = packet->pts;
    sent->dts = packet->dts;
    const int result = avcodec_send_packet(context, sent);
    sent->data = nullptr;
    sent->size = 0;
    // The decoder still holds pictures: the packet waits for the next turn.
    if (result == AVERROR(EAGAIN)) return;
    // Sent, or refused as broken: either way it is consumed.
    queuedBytes -= packet->size;
    FreePacket(packet);
    queue.DeleteFirst();
  } else if (atEnd && !drainSent) {
    avcodec_send_packet(context, nullptr);
    drainSent = true;
  }
}

void VIDEOCODECH264FFMPEG::ScheduleNextFrame(int64_t now) {
  if (framePeriod == 0 && nextFrameTime == 0) {
    MEDIAFRAMEREADERLIBAV* libav = LibavReader();
    const AVStream* stream = libav ? libav->GetVideoStream() : nullptr;
    if (stream) {
      AVRational rate = stream->avg_frame_rate;
      if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
      if (rate.num > 0 && rate.den > 0) {
        const double secondsPerFrame = 1.0 / (static_cast<double>(rate.num) / rate.den);
        if (secondsPerFrame > 0.0) framePeriod = static_cast<int64_t>(secondsPerFrame * NanosecondsPerSecond);
      }
    }
  }
  if (framePeriod > 0) nextFrameTime = now + framePeriod;
}

// ---- the planes and the textures -----------------------------------------------------
bool VIDEOCODECH264FFMPEG::CopyPicture(const AVFrame* frame) {
  // A picture arriving before the last one was uploaded is dropped, as is
  // any format but planar 4:2:0.
  if (framePending || frame->format != AV_PIX_FMT_YUV420P) return false;
  const int w = frame->width;
  const int h = frame->height;
  if (w <= 0 || h <= 0) return false;
  const int rowBytes[3] = {w, w / 2, w / 2};
  const int rows[3] = {h, h / 2, h / 2};
  const uint32_t sizes[3] = {static_cast<uint32_t>(w) * static_cast<uint32_t>(h),
                             (static_cast<uint32_t>(w / 2) * static_cast<uint32_t>(h)) / 2,
                             (static_cast<uint32_t>(w / 2) * static_cast<uint32_t>(h)) / 2};
  for (int i = 0; i < 3; ++i) {
    if (!planes[i]) return false;
    if (planes[i]->GetSize() != sizes[i] && !planes[i]->Resize(sizes[i])) return false;
  }
  for (int i = 0; i < 3; ++i) {
    uint8_t* out = planes[i]->Get();
    const uint8_t* in = frame->data[i];
    if (!out || !in || rowBytes[i] == 0 || rows[i] == 0) continue;
    const int stride = frame->linesize[i];
    if (stride == rowBytes[i]) {
      std::memcpy(out, in, static_cast<size_t>(rowBytes[i]) * static_cast<size_t>(rows[i]));
    } else {
      for (int row = 0; row < rows[i]; ++row) {
        std::memcpy(out + static_cast<size_t>(row) * static_cast<size_t>(rowBytes[i]),
                    in + static_cast<ptrdiff_t>(row) * stride, static_cast<size_t>(rowBytes[i]));
      }
    }
  }
  width = w;
  height = h;
  return true;
}

void VIDEOCODECH264FFMPEG::UploadPicture() {
  if (!textures[0] || !textures[1] || !textures[2]) return;
  textures[0]->SetSize(width, height);
  textures[1]->SetSize(width / 2, height / 2);
  textures[2]->SetSize(width / 2, height / 2);
  // The element draw binds every layer at each draw, so no record of a
  // last-bound material needs clearing after the upload changed unit 0.
  for (int i = 0; i < 3; ++i) textures[i]->Upload(planes[i] ? planes[i]->Get() : nullptr);
}

GRPMATERIAL* VIDEOCODECH264FFMPEG::GetTexture() {
  GRPTEXTUREEXT* made[3] = {};
  bool ok = true;
  for (int i = 0; i < 3; ++i) {
    made[i] = new (std::nothrow) GRPTEXTUREEXT;
    ok = ok && made[i] != nullptr;
  }
  ok = ok && made[0]->Create(nullptr, width, height, 0, 1) && made[1]->Create(nullptr, width / 2, height / 2, 0, 1) &&
       made[2]->Create(nullptr, width / 2, height / 2, 0, 1);
  if (!ok) {
    for (GRPTEXTUREEXT* texture : made) delete texture;
    return nullptr;
  }

  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  std::lock_guard<std::recursive_mutex> hold(library->GetLock());
  // A later video takes over the registered material rather than leaving a
  // second one of the name in the caller's hands.
  GRPMATERIAL* material = library->FindMaterial(MaterialName);
  if (!material) material = library->CreateMaterial(MaterialName);
  for (int i = 0; i < 3; ++i) {
    made[i]->SetName(TextureNames[i]);
    made[i]->SetNameText(TextureNames[i]);
    material->SetTexture(i, made[i]);
    library->AddTexture(made[i]);
    textures[i] = made[i];
  }
  return material;
}
