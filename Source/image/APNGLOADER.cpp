// pellan::apng::loader: walks the chunks of one file strictly forward and
// hands out composed frames.
#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>

#include "APNG.h"
#include "LOADBUDGET.h"
#include "UTF8.h"

namespace pellan {
namespace apng {

namespace {

[[noreturn]] void fail(const char* function, const char* condition) {
  throw exception(std::string(function) + " : " + condition + " failed.");
}

uint32_t read_be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void write_be32(uint8_t* p, uint32_t value) {
  p[0] = uint8_t(value >> 24);
  p[1] = uint8_t(value >> 16);
  p[2] = uint8_t(value >> 8);
  p[3] = uint8_t(value);
}

// The size of a seekable stream from its current position to its end.
uint64_t bytes_to_end(std::istream& stream) {
  const std::streampos start = stream.tellg();
  if (start < 0) return 0;
  stream.seekg(0, std::ios::end);
  const std::streampos end = stream.tellg();
  stream.seekg(start);
  return end > start ? uint64_t(end - start) : 0;
}

// An input stream reading a caller's bytes where they lie.
class borrowed_stream : public std::istream {
 public:
  borrowed_stream(const void* data, size_t size) : std::istream(nullptr), buffer_(data, size) { rdbuf(&buffer_); }
  // Moves past bytes the caller has checked are there, as a read would.
  void skip(uint64_t count) { buffer_.skip(count); }

 private:
  struct buffer : std::streambuf {
    buffer(const void* data, size_t size) {
      // The get area is only ever read from.
      char* begin = const_cast<char*>(static_cast<const char*>(data));
      setg(begin, begin, begin + size);
    }
    void skip(uint64_t count) {
      while (count) {
        const int step = int(std::min<uint64_t>(count, INT_MAX));
        gbump(step);
        count -= uint64_t(step);
      }
    }
  };
  buffer buffer_;
};

}  // namespace

loader::loader(borrow_t, const void* data, size_t size)
    : stream_(std::make_unique<borrowed_stream>(data, size)),
      borrowed_(static_cast<const uint8_t*>(data)),
      borrowed_size_(size) {
  start(size);
}

loader::loader(const void* data, size_t size)
    : stream_(std::make_unique<std::istringstream>(std::string(static_cast<const char*>(data), size),
                                                   std::ios::in | std::ios::binary)) {
  start(size);
}

loader::loader(const std::string& path) : stream_(std::make_unique<std::ifstream>(path, std::ios::binary)) {
  start(bytes_to_end(*stream_));
}

loader::loader(const std::wstring& path) {
  // The library opens narrow paths only: the wide path's code points are
  // written out as UTF-8.
  std::string narrow;
  for (wchar_t c : path) AppendUTF8(uint32_t(c), narrow);
  stream_ = std::make_unique<std::ifstream>(narrow, std::ios::binary);
  start(bytes_to_end(*stream_));
}

void loader::start(uint64_t stream_size) {
  bytes_left_ = stream_size;
  uint8_t sig[8];
  stream_->read(reinterpret_cast<char*>(sig), 8);
  if (!(!stream_->fail())) fail("loader", "!stream_->fail()");
  if (!(std::memcmp(sig, SIGNATURE, 8) == 0)) fail("loader", "sig == SIGNATURE");
  bytes_left_ = bytes_left_ >= 8 ? bytes_left_ - 8 : 0;

  IHDR_chunk_ = read_chunk(*stream_, bytes_left_);
  bytes_left_ -= IHDR_chunk_.size();
  IHDR_ = parse_as_IHDR(IHDR_chunk_);
  // Every frame is composed onto a canvas of this size: refuse one that no
  // allocation should be asked for before anything else is read.
  if (!(uint64_t(IHDR_.width) <= MAX_SIDE && uint64_t(IHDR_.height) <= MAX_SIDE))
    fail("loader", "IHDRpayload.width <= MAX_SIDE && IHDRpayload.height <= MAX_SIDE");
  if (!(uint64_t(IHDR_.width) * IHDR_.height * BPP <= MAX_CANVAS_BYTES))
    fail("loader", "IHDRpayload.width * IHDRpayload.height * BPP <= MAX_CANVAS_BYTES");

  while (state_ != ANIMATION && !finished()) load_one_chunk();
  if (finished() && has_data_) num_frames_ = 1;
}

// Keep in step with start() and load_one_chunk(): while a loader is being
// constructed its state is only ever STARTED, ANIMATION or ENDED, so of the
// chunks it takes only acTL, IDAT and IEND change what it finds.
summary_t probe(const void* data, size_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (size < sizeof(SIGNATURE)) fail("loader", "!stream_->fail()");
  if (!(std::memcmp(bytes, SIGNATURE, sizeof(SIGNATURE)) == 0)) fail("loader", "sig == SIGNATURE");
  size_t at = sizeof(SIGNATURE);
  // The next chunk's whole size, checked as read_chunk checks it.
  const auto next_chunk_size = [&]() -> size_t {
    const uint64_t left = size - at;
    if (left < 4) fail("read_chunk", "!is.fail()");
    const uint64_t length =
        (uint64_t(bytes[at]) << 24) | (uint64_t(bytes[at + 1]) << 16) | (uint64_t(bytes[at + 2]) << 8) | bytes[at + 3];
    if (length > MAX_CHUNK_LENGTH || length + 8 > left - 4) fail("read_chunk", "!is.fail()");
    return size_t(length + 12);
  };
  const auto copy_chunk = [&](size_t chunk_size) { return chunk_t(bytes + at, bytes + at + chunk_size); };

  size_t chunk_size = next_chunk_size();
  const IHDRpayload IHDR = parse_as_IHDR(copy_chunk(chunk_size));
  at += chunk_size;
  if (!(uint64_t(IHDR.width) <= MAX_SIDE && uint64_t(IHDR.height) <= MAX_SIDE))
    fail("loader", "IHDRpayload.width <= MAX_SIDE && IHDRpayload.height <= MAX_SIDE");
  if (!(uint64_t(IHDR.width) * IHDR.height * BPP <= MAX_CANVAS_BYTES))
    fail("loader", "IHDRpayload.width * IHDRpayload.height * BPP <= MAX_CANVAS_BYTES");

  summary_t summary;
  summary.width = IHDR.width;
  summary.height = IHDR.height;
  bool animation = false;
  bool ended = false;
  bool image_data = false;
  while (!animation && !ended && at < size) {
    chunk_size = next_chunk_size();
    const uint8_t* chunk = bytes + at;
    const uint32_t chunk_type =
        (uint32_t(chunk[4]) << 24) | (uint32_t(chunk[5]) << 16) | (uint32_t(chunk[6]) << 8) | chunk[7];
    if (chunk_type == type::acTL) {
      const acTLpayload payload = parse_as_acTL(copy_chunk(chunk_size));
      summary.num_frames = payload.num_frames;
      summary.num_plays = payload.num_plays;
      animation = true;
    } else if (chunk_type == type::IDAT) {
      image_data = true;
    } else if (chunk_type == type::IEND) {
      ended = true;
    }
    at += chunk_size;
  }
  if ((ended || at == size) && image_data) summary.num_frames = 1;
  return summary;
}

// Only frame data is taken in place: it is the bulk of the file, and the
// frame's standalone PNG is the one copy of it that is needed. Anything
// read_chunk would refuse is left to it.
const uint8_t* loader::take_in_place() {
  if (!borrowed_ || bytes_left_ < 8 || bytes_left_ > borrowed_size_) return nullptr;
  const uint8_t* chunk = borrowed_ + (borrowed_size_ - bytes_left_);
  const uint32_t type = read_be32(chunk + 4);
  if (type != type::IDAT && type != type::fdAT) return nullptr;
  const uint64_t length = read_be32(chunk);
  if (length > MAX_CHUNK_LENGTH || length + 8 > bytes_left_ - 4) return nullptr;
  static_cast<borrowed_stream&>(*stream_).skip(length + 12);
  bytes_left_ -= length + 12;
  return chunk;
}

// The chunk's data becomes the frame's, as an IDAT chunk. An fdAT's
// sequence number is left out: the length field counts 4 bytes fewer (as
// the chunk's own size less 16, wrapping for a chunk too short to hold the
// number) and its CRC stays the fdAT's; nothing checks it.
void loader::keep_frame_data(const uint8_t* chunk, bool IDAT) {
  const uint64_t length = read_be32(chunk);
  if (IDAT) {
    std::memcpy(data_head_, chunk, 8);
    data_rest_ = chunk + 8;
    data_rest_size_ = size_t(length + 4);
  } else {
    write_be32(data_head_, uint32_t(length + 12 - 16));
    write_be32(data_head_ + 4, type::IDAT);
    data_rest_ = chunk + 12;
    data_rest_size_ = size_t(length);
  }
  has_data_ = true;
}

void loader::load_one_chunk() {
  chunk_t chunk;
  const uint8_t* bytes = take_in_place();
  if (!bytes) {
    chunk = read_chunk(*stream_, bytes_left_);
    bytes_left_ -= chunk.size();
    bytes = chunk.data();
  }
  // A chunk read as a copy and kept as the frame's data lives on in
  // data_chunk_ (a moved vector keeps its buffer).
  const auto keep_copy = [&]() {
    if (chunk.empty()) return;
    data_chunk_ = std::move(chunk);
    bytes = data_chunk_.data();
  };
  switch (read_be32(bytes + 4)) {
    case type::acTL:
      if (state_ == STARTED) {
        state_ = ANIMATION;
        const acTLpayload animation = parse_as_acTL(chunk);
        num_frames_ = animation.num_frames;
        num_plays_ = animation.num_plays;
      }
      break;
    case type::fcTL: {
      if (state_ == STARTED) break;
      state_ = FRAME_CONTROL;
      fcTL_ = parse_as_fcTL(chunk);
      const fcTLpayload& fcTLpayload = fcTL_;
      const IHDRpayload& IHDRpayload = IHDR_;
      // Sums in 64 bits: offsets near 2^32 must not wrap into the canvas.
      if (!((uint64_t(fcTLpayload.x_offset) + fcTLpayload.width) <= IHDRpayload.width))
        fail("load_one_chunk", "(fcTLpayload.x_offset + fcTLpayload.width) <= IHDRpayload.width");
      if (!((uint64_t(fcTLpayload.y_offset) + fcTLpayload.height) <= IHDRpayload.height))
        fail("load_one_chunk", "(fcTLpayload.y_offset + fcTLpayload.height) <= IHDRpayload.height");
      write_be32(IHDR_chunk_.data() + 8, fcTL_.width);
      write_be32(IHDR_chunk_.data() + 12, fcTL_.height);
      // The first frame handed out has nothing under it to blend with or
      // to restore.
      if (frame_counter_ == 0) {
        fcTL_.blend_op = BLEND_OP_SOURCE;
        if (fcTL_.dispose_op == DISPOSE_OP_PREVIOUS) fcTL_.dispose_op = DISPOSE_OP_BACKGROUND;
      }
      break;
    }
    case type::IDAT:
      if (state_ == FRAME_CONTROL) state_ = FRAME_DATA;
      keep_copy();
      keep_frame_data(bytes, true);
      IDAT_flag_ = true;
      break;
    case type::fdAT:
      // Only the first fdAT after an fcTL counts.
      if (state_ != FRAME_CONTROL) break;
      state_ = FRAME_DATA;
      keep_copy();
      keep_frame_data(bytes, false);
      IDAT_flag_ = false;
      break;
    case type::IEND: state_ = ENDED; break;
    default: other_chunks_.insert(other_chunks_.end(), chunk.begin(), chunk.end()); break;
  }
}

void loader::build_frame_stream() {
  const size_t head_size = has_data_ ? sizeof(data_head_) : 0;
  const size_t rest_size = has_data_ ? data_rest_size_ : 0;
  // Sized and filled by copies: g++ 12 reads appends to a reserved vector as
  // writes past its end (-Wstringop-overflow), wrongly. The storage is kept
  // from frame to frame, so only a larger frame than any before grows it.
  frame_png_.resize(sizeof(SIGNATURE) + IHDR_chunk_.size() + head_size + rest_size + other_chunks_.size() +
                    sizeof(IEND_CHUNK));
  uint8_t* at = frame_png_.data();
  const auto put = [&at](const uint8_t* from, size_t count) {
    if (count) std::memcpy(at, from, count);
    at += count;
  };
  put(SIGNATURE, sizeof(SIGNATURE));
  put(IHDR_chunk_.data(), IHDR_chunk_.size());
  put(data_head_, head_size);
  put(data_rest_, rest_size);
  put(other_chunks_.data(), other_chunks_.size());
  put(IEND_CHUNK, sizeof(IEND_CHUNK));
}

frame_t loader::next_frame() {
  if (!(has_frame())) fail("next_frame", "has_frame()");
  ran_out_ = false;
  while (state_ != FRAME_DATA && !finished()) load_one_chunk();
  ran_out_ = state_ != FRAME_DATA;

  frame_t frame;
  frame.index = frame_counter_++;
  build_frame_stream();
  frame.image = image_t(frame_png_);
  frame.delay_num = fcTL_.delay_num;
  frame.delay_den = fcTL_.delay_den;
  frame.is_default_image = IDAT_flag_;
  if (ran_out_) return frame;  // the file ended: the region as decoded
  // The stream was built with the fcTL's size, so the decoder agrees; the
  // check keeps composition inside both pictures whatever it answered.
  if (!(frame.image.width() == fcTL_.width && frame.image.height() == fcTL_.height))
    fail("next_frame", "frame.image.width() == fcTLpayload.width && frame.image.height() == fcTLpayload.height");

  state_ = ANIMATION;
  // A region over the whole canvas that replaces what lies under it is the
  // composed frame as decoded: it is handed out as it is, and the canvas
  // for the next frame follows from the disposal (an empty canvas is a
  // blank one).
  if (fcTL_.blend_op == BLEND_OP_SOURCE && fcTL_.x_offset == 0 && fcTL_.y_offset == 0 && fcTL_.width == IHDR_.width &&
      fcTL_.height == IHDR_.height) {
    // The region's pixels are a canvas now, which holds no charge of its own.
    QUORL::LOADBUDGET::Release(frame.image.data());
    switch (fcTL_.dispose_op) {
      case DISPOSE_OP_NONE:
        if (canvas_.empty())
          canvas_ = frame.image;
        else
          std::memcpy(canvas_.data(), frame.image.data(), canvas_.byte_size());
        break;
      case DISPOSE_OP_BACKGROUND: canvas_ = image_t(); break;
      case DISPOSE_OP_PREVIOUS: break;
      default: throw exception("apng::next_frame : unknown apng::dispose_op_t");
    }
    return frame;
  }
  if (canvas_.empty()) canvas_ = image_t(IHDR_.width, IHDR_.height);
  switch (fcTL_.dispose_op) {
    case DISPOSE_OP_NONE:
      compose(frame.image, canvas_, fcTL_.x_offset, fcTL_.y_offset, fcTL_.blend_op);
      frame.image = canvas_;
      break;
    case DISPOSE_OP_BACKGROUND:
      // The whole canvas is cleared afterwards, not only the frame's region.
      compose(frame.image, canvas_, fcTL_.x_offset, fcTL_.y_offset, fcTL_.blend_op);
      frame.image = std::move(canvas_);
      canvas_ = image_t(IHDR_.width, IHDR_.height);
      break;
    case DISPOSE_OP_PREVIOUS: {
      image_t composed(canvas_);
      compose(frame.image, composed, fcTL_.x_offset, fcTL_.y_offset, fcTL_.blend_op);
      frame.image = std::move(composed);
      break;
    }
    default: throw exception("apng::next_frame : unknown apng::dispose_op_t");
  }
  return frame;
}

}  // namespace apng
}  // namespace pellan
