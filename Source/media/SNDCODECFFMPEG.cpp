// SNDCODECFFMPEG: the FFmpeg audio decoder.
//
// Every packet is sent to the decoder and every frame it gives back is
// converted by the resampler to signed 16-bit interleaved samples; exactly
// the converted samples are kept (samples x channels x 2 bytes). At the end
// of the file a packet without data drains the frames the decoder still
// holds.
//
// Sections: life; opening; decoding packets; decoding a whole file.
#include "MEDIACODEC.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "FACTORY.h"
#include "LOG.h"
#include "MEDIAFRAMEREADER.h"
#include "SNDFACTORY.h"
#include "SNDRESAMPLER.h"
#include "STOPREQUEST.h"
#include "ZBUFFER.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/intreadwrite.h>
}

namespace {
constexpr int engineS16 = 2;
constexpr uint32_t decodeStep = 10000000;
}  // namespace

// ---- life ----------------------------------------------------------------------------
SNDCODECFFMPEG::SNDCODECFFMPEG() {
  reader = new (std::nothrow) MEDIAFRAMEREADERLIBAV;
  frame = av_frame_alloc();
  sent = av_packet_alloc();
}

SNDCODECFFMPEG::~SNDCODECFFMPEG() {
  delete reader;
  reader = nullptr;
  delete resampler;
  av_frame_free(&frame);
  av_packet_free(&sent);
}

// The codec makes its reader itself, so the reader is always the FFmpeg one.
MEDIAFRAMEREADERLIBAV* SNDCODECFFMPEG::LibavReader() { return static_cast<MEDIAFRAMEREADERLIBAV*>(reader); }

// ---- opening -------------------------------------------------------------------------
bool SNDCODECFFMPEG::SetFile(const char* path) {
  if (!reader) return false;
  reader->SetAudio(true);
  if (!reader->OpenFile(path)) {
    QUORL::DEBUG::Print(4, "SNDCODECFFMPEG::SetFile", "Can't Open File %s", path ? path : "");
    delete reader;
    reader = nullptr;
    return false;
  }
  return true;
}

bool SNDCODECFFMPEG::Ini() {
  MEDIAFRAMEREADERLIBAV* libav = LibavReader();
  if (!libav || !libav->GetAudioDecoder() || !libav->GetAudioContext() || !frame || !sent) return false;
  AVCodecContext* context = libav->GetAudioContext();

  if (avcodec_open2(context, libav->GetAudioDecoder(), nullptr) < 0)
    QUORL::DEBUG::PrintW(4, "SNDCODECFFMPEG::Ini", u"%s", u"Error Opening Audio Codec");

  const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  const AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  if (av_channel_layout_compare(&context->ch_layout, &stereo) == 0) {
    channels = 2;
  } else if (av_channel_layout_compare(&context->ch_layout, &mono) == 0) {
    channels = 1;
  } else if (context->ch_layout.nb_channels == 2 || context->ch_layout.nb_channels == 1) {
    // A layout that says nothing (a WAV without a channel mask): the count decides.
    channels = context->ch_layout.nb_channels;
    av_channel_layout_uninit(&context->ch_layout);
    av_channel_layout_copy(&context->ch_layout, channels == 2 ? &stereo : &mono);
  } else {
    QUORL::DEBUG::PrintW(4, "SNDCODECFFMPEG::Ini", u"%s", u"AUDIO DECODE ERROR: no channel information");
    return false;
  }

  rate = context->sample_rate;

  // The stream's own duration, else the file's; unknown stays 0.
  const AVStream* stream = libav->GetAudioStream();
  const AVFormatContext* format = libav->GetFormatContext();
  double seconds = 0.0;
  if (stream && stream->duration != AV_NOPTS_VALUE && stream->time_base.den != 0)
    seconds = static_cast<double>(stream->duration) * stream->time_base.num / stream->time_base.den;
  else if (format && format->duration != AV_NOPTS_VALUE)
    seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
  duration = seconds > 0.0 ? static_cast<float>(std::min(seconds, 1e30)) : 0.0f;

  QUORL::FACTORY* platform = QUORL::FACTORY::Instance();
  SNDFACTORY* sound = platform ? platform->GetSoundFactory() : nullptr;
  delete resampler;
  resampler = sound ? sound->CreateResampler() : nullptr;
  if (!resampler) return false;
  const uint64_t layout = channels == 2 ? AV_CH_LAYOUT_STEREO : AV_CH_LAYOUT_MONO;
  if (!resampler->Configure(layout, engineS16, rate, layout, resampler->FromLibraryFormat(context->sample_fmt), rate)) {
    delete resampler;
    resampler = nullptr;
    return false;
  }
  resamplerFormat = context->sample_fmt;

  // A damaged header may claim any length: clamp before converting.
  const float samples = static_cast<float>(rate) * duration * static_cast<float>(channels);
  totalSamples = samples >= 4294967040.0f ? UINT32_MAX : samples > 0.0f ? static_cast<unsigned int>(samples) : 0u;
  return true;
}

double SNDCODECFFMPEG::TimestampToMilliseconds(int64_t timestamp) {
  MEDIAFRAMEREADERLIBAV* libav = LibavReader();
  const AVStream* stream = libav ? libav->GetAudioStream() : nullptr;
  if (!stream) return 0.0;
  return static_cast<double>(timestamp) * av_q2d(stream->time_base) * 1000.0;
}

// ---- decoding packets ----------------------------------------------------------------
void SNDCODECFFMPEG::AppendFrame(const SINK& sink) {
  if (frame->ch_layout.nb_channels != channels) {
    // A frame whose channels changed mid-file would be read past its planes.
    if (!mismatchReported)
      QUORL::DEBUG::Print(3, "SNDCODECFFMPEG::DecodePacket", "Skipping frames of %d channels in a %d-channel sound",
                          frame->ch_layout.nb_channels, channels);
    mismatchReported = true;
    return;
  }
  if (frame->format != resamplerFormat) {
    // The decoder settled its sample format only now: follow it.
    const int type = resampler->FromLibraryFormat(frame->format);
    const uint64_t layout = channels == 2 ? AV_CH_LAYOUT_STEREO : AV_CH_LAYOUT_MONO;
    if (type == 0 || !resampler->Configure(layout, engineS16, rate, layout, type, rate)) return;
    resamplerFormat = frame->format;
  }
  uint8_t** planes = nullptr;
  int lineSize = 0;
  if (resampler->AllocSamples(&planes, &lineSize, frame, engineS16, 0) < 0 || !planes) return;
  const int converted = resampler->Convert(planes, frame->nb_samples, const_cast<const uint8_t**>(frame->extended_data),
                                           frame->nb_samples);
  if (converted > 0) sink(planes[0], static_cast<uint32_t>(converted) * static_cast<uint32_t>(channels) * 2u);
  resampler->FreeSamples(planes);
}

void SNDCODECFFMPEG::ReceiveFrames(const SINK& sink) {
  AVCodecContext* context = LibavReader()->GetAudioContext();
  while (avcodec_receive_frame(context, frame) >= 0) {
    AppendFrame(sink);
    av_frame_unref(frame);
  }
}

void SNDCODECFFMPEG::Decode(MEDIAPACKET* packet, const SINK& sink) {
  MEDIAFRAMEREADERLIBAV* libav = LibavReader();
  AVCodecContext* context = libav ? libav->GetAudioContext() : nullptr;
  if (!context || !resampler || !frame || !sent || !avcodec_is_open(context)) return;

  if (packet->data && packet->size > 0) {
    // Other streams' packets (a second audio track, data) never reach the
    // audio decoder.
    if (packet->type != MEDIAPACKET::TYPE_AUDIO) return;
    if (drained) {
      avcodec_flush_buffers(context);  // read again after a rewind
      drained = false;
    }
    av_packet_unref(sent);
    sent->data = packet->data;
    sent->size = packet->size;
    sent->pts = packet->pts;
    sent->dts = packet->dts;
    if (packet->skipSamples || packet->discardSamples) {
      uint8_t* trim = av_packet_new_side_data(sent, AV_PKT_DATA_SKIP_SAMPLES, 10);
      if (trim) {
        AV_WL32(trim, packet->skipSamples);
        AV_WL32(trim + 4, packet->discardSamples);
      }
    }
    // The packet holds no reference, so the decoder copies the bytes.
    avcodec_send_packet(context, sent);
    av_packet_unref(sent);  // drops the side data; the bytes stay the record's
    ReceiveFrames(sink);
  } else if (libav->IsEndOfStream() && !drained) {
    drained = true;
    if (avcodec_send_packet(context, nullptr) >= 0) ReceiveFrames(sink);
  }
}

bool SNDCODECFFMPEG::DecodePacket(unsigned char** output, MEDIAPACKET* packet, int* size) {
  if (output) *output = nullptr;
  if (size) *size = 0;
  if (!packet) return true;
  std::vector<uint8_t> bytes;
  Decode(packet, [&bytes](const uint8_t* data, uint32_t count) {
    bytes.insert(bytes.end(), data, data + count);
    return true;
  });
  delete[] packet->data;
  packet->data = nullptr;
  if (!bytes.empty() && output && size) {
    auto* copy = new (std::nothrow) unsigned char[bytes.size()];
    if (!copy) return false;
    std::memcpy(copy, bytes.data(), bytes.size());
    *output = copy;
    *size = static_cast<int>(bytes.size());
  }
  return true;
}

bool SNDCODECFFMPEG::DecodePacketInto(ZBUFFER* buffer, MEDIAPACKET* packet) {
  if (!packet) return true;
  bool kept = true;
  Decode(packet, [buffer, &kept](const uint8_t* data, uint32_t count) {
    kept = buffer && buffer->Add(data, count) && kept;
    return kept;
  });
  delete[] packet->data;
  packet->data = nullptr;
  return kept;
}

// ---- decoding a whole file -----------------------------------------------------------
bool SNDCODECFFMPEG::DecodeAll(ZBUFFER* buffer) {
  if (!buffer || !reader) return false;
  if (!buffer->Resize(decodeStep)) return false;
  uint32_t decoded = 0;
  ZBUFFER chunk;
  while (!reader->IsAtEnd()) {
    if (QUORL::STOPREQUEST::Requested()) return false;  // the program is ending
    MEDIAPACKET packet{};
    reader->ReadPacket(&packet);
    chunk.Resize(0);
    if (!DecodePacketInto(&chunk, &packet)) return false;
    if (chunk.GetSize() == 0) continue;
    uint32_t capacity = buffer->GetSize();
    while (decoded + chunk.GetSize() > capacity) capacity += decodeStep;
    if (capacity != buffer->GetSize() && !buffer->Resize(capacity)) return false;
    std::memcpy(buffer->Get() + decoded, chunk.Get(), chunk.GetSize());
    decoded += chunk.GetSize();
  }
  return buffer->Resize(decoded);
}
