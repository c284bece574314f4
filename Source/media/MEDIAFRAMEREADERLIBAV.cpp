// MEDIAFRAMEREADERLIBAV: the FFmpeg demuxer over the engine's file object.
//
// Sections: life; opening; reading packets; the I/O callbacks.
#include "MEDIAFRAMEREADER.h"

#include <atomic>
#include <cstring>
#include <new>

#include "FACTORY.h"
#include "GRPFACTORY.h"
#include "GRPFILE.h"
#include "LOG.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/mem.h>
}

namespace {
// 0x8000 is 32768 bytes, used both for the I/O buffer and for the largest single transfer.
constexpr int ioBufferSize = 0x8000;

// Registration is automatic in the libraries the engine links; the flag is
// kept for the readers' protocol and, being touched by the load thread and
// the main thread alike, is atomic.
std::atomic<bool> libraryRegistered{false};
}  // namespace

// ---- life ----------------------------------------------------------------------------
MEDIAFRAMEREADERLIBAV::MEDIAFRAMEREADERLIBAV() {
  libraryRegistered = false;
  // One packet serves all reads: ReadPacket fills it, copies what it needs and unreferences it on
  // each way out.
  libraryPacket = av_packet_alloc();
}

MEDIAFRAMEREADERLIBAV::~MEDIAFRAMEREADERLIBAV() {
  // Close has to run before the file is deleted, because the I/O context holds the file as its
  // callback argument.
  Close();
  av_packet_free(&libraryPacket);
  delete file;
}

int MEDIAFRAMEREADERLIBAV::GetVersion() { return static_cast<int>(avformat_version()); }

void MEDIAFRAMEREADERLIBAV::Close() {
  // The stream belongs to the format context, so it can only be touched before that context is
  // closed below.
  if (videoStream) videoStream->discard = AVDISCARD_ALL;
  // These calls accept null and reset the pointer to null, so Close may run on a reader that was
  // never opened, or twice in a row.
  avcodec_free_context(&videoContext);
  avcodec_free_context(&audioContext);
  avcodec_free_context(&subtitleContext);
  // A failed avformat_open_input has already freed the context; the custom
  // I/O context is ours to free in every case.
  if (format) avformat_close_input(&format);
  if (io) {
    // The buffer is freed through the context and not through the pointer first allocated, since
    // libavformat may have replaced it with another. avio_context_free leaves the buffer alone, so
    // it goes first.
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
  // The stream pointers led into the format context just closed; leaving them set would let later
  // calls follow freed memory.
  videoStream = audioStream = subtitleStream = nullptr;
  videoDecoder = audioDecoder = subtitleDecoder = nullptr;
  videoIndex = audioIndex = subtitleIndex = -1;
}

// ---- opening -------------------------------------------------------------------------
bool MEDIAFRAMEREADERLIBAV::OpenFile(const char* path) { return OpenFile(std::string(path ? path : "")); }

// The file object is created on first use and kept for later opens. If opening fails it is deleted
// and nulled, so the next call starts with a new one.
bool MEDIAFRAMEREADERLIBAV::OpenFile(const std::string& path) {
  if (!file) {
    QUORL::FACTORY* platform = QUORL::FACTORY::Instance();
    GRPFACTORY* graphics = platform ? platform->GetGraphicsFactory() : nullptr;
    file = graphics ? graphics->CreateFile() : nullptr;
    if (!file) return false;
  }
  if (file->Open(path, GRPFILE::MODE_READ) != 0) {
    delete file;
    file = nullptr;
    return false;
  }
  QUORL::DEBUG::Print(1, "MEDIAFRAMEREADERLIBAV::OpenFile", "File %s %d", path.c_str(),
                      static_cast<int>(file->GetFileSize()));
  // init_demuxer answers 0 for success and 1 for failure, the reverse of the bool returned here.
  return init_demuxer(path) == 0;
}

// Returns a context filled from the stream's parameters but not yet opened; SNDCODECFFMPEG::Ini
// opens the audio one with avcodec_open2. Null means no decoder was found or setup failed, and the
// decoder pointer may be set even then. Close frees the context.
AVCodecContext* MEDIAFRAMEREADERLIBAV::MakeContext(AVStream* stream, const AVCodec** decoder) {
  *decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!*decoder) return nullptr;
  AVCodecContext* context = avcodec_alloc_context3(*decoder);
  if (!context) return nullptr;
  if (avcodec_parameters_to_context(context, stream->codecpar) < 0) {
    avcodec_free_context(&context);
    return nullptr;
  }
  // Lets the decoder trim an encoder's delay with the right timestamps.
  context->pkt_timebase = stream->time_base;
  return context;
}

int MEDIAFRAMEREADERLIBAV::init_demuxer(const std::string& path) {
  if (!libraryRegistered) libraryRegistered = true;
  Close();  // a reader opened again starts from nothing
  this->path = path;
  if (!file) return 1;
  // The demuxer must see the file from its first byte, wherever earlier reads left the position.
  file->SetPosition(0, GRPFILE::ORIGIN_START);

  // The buffer must come from av_malloc, because libavformat may free or reallocate it with its
  // own allocator.
  auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferSize));
  if (!buffer) return 1;
  io = avio_alloc_context(buffer, ioBufferSize, 0, file, ReadCallback, nullptr, SeekCallback);
  if (!io) {
    av_free(buffer);
    return 1;
  }
  io->max_packet_size = ioBufferSize;
  io->write_flag = 0;

  const AVInputFormat* probed = nullptr;
  av_probe_input_buffer(io, &probed, path.c_str(), nullptr, 0, 0);

  format = avformat_alloc_context();
  if (format) {
    // With pb set beforehand, avformat_open_input reads through the callbacks, which is why it
    // needs no path.
    format->pb = io;
    if (avformat_open_input(&format, nullptr, nullptr, nullptr) < 0) format = nullptr;
  }
  if (!format) {
    QUORL::DEBUG::PrintW(4, "MEDIAFRAMEREADERLIBAV::init_demuxer", u"%s", u"format uninitialized");
    return 1;
  }
  avformat_find_stream_info(format, nullptr);

  // Folds the library's various negative error codes into -1. Packets carry indexes from 0 up, so
  // -1 matches none of them in ReadPacket.
  auto best = [this](AVMediaType type) {
    int index = av_find_best_stream(format, type, -1, -1, nullptr, 0);
    return index >= 0 ? index : -1;
  };

  // The index is looked up even when video is off, as ReadPacket needs it to recognise and drop
  // those packets. Audio and subtitles work the same way.
  videoIndex = best(AVMEDIA_TYPE_VIDEO);
  if (video) {
    QUORL::DEBUG::PrintW(1, "MEDIAFRAMEREADERLIBAV::init_demuxer", u"%s", u"video enabled");
    if (videoIndex >= 0) {
      videoStream = format->streams[videoIndex];
      const AVCodecParameters* parameters = videoStream->codecpar;
      videoWidth = parameters->width;
      videoHeight = parameters->height;
      // Cleared first, otherwise opening a second file would append its bytes to those of the
      // first.
      extradata.DeleteAll();
      for (int i = 0; i < parameters->extradata_size; ++i) extradata.Add(parameters->extradata[i]);
      videoContext = MakeContext(videoStream, &videoDecoder);
      timeBaseNumerator = videoStream->time_base.num;
      timeBaseDenominator = videoStream->time_base.den;
    }
  }

  audioIndex = best(AVMEDIA_TYPE_AUDIO);
  if (audio && audioIndex >= 0) {
    audioStream = format->streams[audioIndex];
    audioContext = MakeContext(audioStream, &audioDecoder);
  }

  subtitleIndex = best(AVMEDIA_TYPE_SUBTITLE);
  if (subtitle && subtitleIndex >= 0) {
    subtitleStream = format->streams[subtitleIndex];
    subtitleContext = MakeContext(subtitleStream, &subtitleDecoder);
  }

  packetCount = 0;
  endOfStream = false;
  atEnd = false;
  return 0;
}

// ---- reading packets -----------------------------------------------------------------
bool MEDIAFRAMEREADERLIBAV::ReadPacket(MEDIAPACKET* packet) {
  // False has two meanings: here the end or a read error, which sets both end flags, and further
  // down a dropped packet or failed allocation, which leaves them alone. A caller must check the
  // flags before it stops reading.
  if (!format || !libraryPacket || av_read_frame(format, libraryPacket) < 0) {
    if (libraryPacket) av_packet_unref(libraryPacket);
    endOfStream = true;
    atEnd = true;
    return false;
  }
  const int index = libraryPacket->stream_index;
  // A packet from a further stream, such as a second audio track, matches none of the three
  // indexes. It is passed on with its type untouched, and the decoder sorts it out by type.
  const bool unwanted =
      (index == videoIndex && !video) || (index == audioIndex && !audio) || (index == subtitleIndex && !subtitle);
  if (unwanted || !packet) {
    av_packet_unref(libraryPacket);
    return false;
  }

  // At least one byte is allocated, so data is non-null even for an empty packet. The caller owns
  // the array and must release it with delete[], as the codec's DecodePacket does.
  auto* bytes = new (std::nothrow) unsigned char[libraryPacket->size > 0 ? libraryPacket->size : 1];
  if (!bytes) {
    av_packet_unref(libraryPacket);
    return false;
  }
  if (libraryPacket->size > 0) std::memcpy(bytes, libraryPacket->data, libraryPacket->size);

  if (index == videoIndex) packet->type = MEDIAPACKET::TYPE_VIDEO;
  if (index == audioIndex) packet->type = MEDIAPACKET::TYPE_AUDIO;
  if (index == subtitleIndex) packet->type = MEDIAPACKET::TYPE_SUBTITLE;
  packet->data = bytes;
  packet->size = libraryPacket->size;
  packet->pts = libraryPacket->pts;
  packet->dts = libraryPacket->dts;
  // Ticks become seconds: an audio packet of 1024 ticks at a time base of 1/48000 lasts about
  // 0.0213.
  if (audio && audioStream) packet->duration = libraryPacket->duration * av_q2d(audioStream->time_base);
  size_t trimSize = 0;
  const uint8_t* trim = av_packet_get_side_data(libraryPacket, AV_PKT_DATA_SKIP_SAMPLES, &trimSize);
  // The side data opens with two little-endian 32-bit counts, samples to skip at the start and to
  // discard at the end, hence the minimum of 8 bytes. Bytes 40 04 00 00 read as 1088.
  if (trim && trimSize >= 8) {
    packet->skipSamples = AV_RL32(trim);
    packet->discardSamples = AV_RL32(trim + 4);
  }
  av_packet_unref(libraryPacket);
  ++packetCount;
  return true;
}

// Only the demuxer moves back here. The audio decoder is flushed later, in SNDCODECFFMPEG::Decode,
// when the first audio packet arrives after a drain.
void MEDIAFRAMEREADERLIBAV::Rewind() {
  if (format) av_seek_frame(format, audioIndex, 0, AVSEEK_FLAG_FRAME);
  endOfStream = false;
}

// ---- the I/O callbacks ---------------------------------------------------------------
int MEDIAFRAMEREADERLIBAV::ReadCallback(void* opaque, uint8_t* buffer, int size) {
  auto* file = static_cast<GRPFILE*>(opaque);
  if (!file || !buffer || size <= 0) return AVERROR_EOF;
  uint32_t read = file->Read(buffer, static_cast<uint32_t>(size));
  // libavformat expects an explicit end code, so a read of 0 bytes is turned into AVERROR_EOF.
  return read > 0 ? static_cast<int>(read) : AVERROR_EOF;
}

int64_t MEDIAFRAMEREADERLIBAV::SeekCallback(void* opaque, int64_t offset, int whence) {
  auto* file = static_cast<GRPFILE*>(opaque);
  if (!file) return AVERROR(EINVAL);
  whence &= ~AVSEEK_FORCE;  // a hint only: every seek here is cheap
  // This is a query for the size and must not move the file.
  if (whence == AVSEEK_SIZE) return file->GetFileSize();
  int64_t target = 0;
  // Each origin is reduced to an absolute target: at position 1000, SEEK_CUR with -200 gives 800;
  // in a 5000-byte file, SEEK_END with -100 gives 4900.
  switch (whence) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = static_cast<int64_t>(file->GetPosition()) + offset; break;
    case SEEK_END: target = static_cast<int64_t>(file->GetFileSize()) + offset; break;
    default: return static_cast<int64_t>(file->GetPosition());
  }
  // The file moves by 32-bit distances; a target outside them (or before the
  // start) is refused rather than wrapped.
  if (target < 0 || target > INT32_MAX) return AVERROR(EINVAL);
  file->SetPosition(static_cast<int32_t>(target), GRPFILE::ORIGIN_START);
  // The position is read back, so a seek that ended elsewhere is reported as an I/O error.
  const int64_t position = static_cast<int64_t>(file->GetPosition());
  return position == target ? position : AVERROR(EIO);
}
