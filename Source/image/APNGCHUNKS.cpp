// pellan::apng: chunks, their fields, pictures and composition.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "APNG.h"
#include "STB.h"

namespace pellan {
namespace apng {

// Opens the input and every standalone PNG the loader rebuilds: start and probe compare against
// it, and build_frame_stream writes it first.
const uint8_t SIGNATURE[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
// A whole chunk with zero data bytes (length, type, CRC), so the same twelve bytes can close every
// rebuilt frame.
const uint8_t IEND_CHUNK[12] = {0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

namespace {

[[noreturn]] void fail(const char* function, const char* condition) {
  throw exception(std::string(function) + " : " + condition + " failed.");
}

// Each byte is widened before its shift, since a promoted int could not hold a byte of 0x80 or
// more moved up by 24. Bytes 00 00 01 2C give 300.
uint32_t read_be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void read_field(const chunk_t& chunk, size_t& offset, bool& fits, uint32_t& value) {
  // Once one field fails to fit, fits stays false and the later fields keep their old values, so
  // the values count only when parse_chunk returns true.
  if (!fits || offset + 4 > chunk.size()) {
    fits = false;
    return;
  }
  value = read_be32(chunk.data() + offset);
  offset += 4;
}

void read_field(const chunk_t& chunk, size_t& offset, bool& fits, uint16_t& value) {
  if (!fits || offset + 2 > chunk.size()) {
    fits = false;
    return;
  }
  value = uint16_t((chunk[offset] << 8) | chunk[offset + 1]);
  offset += 2;
}

void read_field(const chunk_t& chunk, size_t& offset, bool& fits, uint8_t& value) {
  if (!fits || offset + 1 > chunk.size()) {
    fits = false;
    return;
  }
  value = chunk[offset++];
}

// The chunk's type must match; then each field, big-endian from offset 8,
// is read only when it lies wholly inside the chunk.
template <typename... FIELDS>
bool parse_chunk(const chunk_t& chunk, uint32_t expected, FIELDS&... fields) {
  // The size test comes first because the type is read from bytes 4 to 7.
  if (chunk.size() < 8 || read_be32(chunk.data() + 4) != expected) return false;
  size_t offset = 8;
  // The fold below runs left to right: argument order is the layout order, and each argument's
  // type picks the overload and so the width read. Bytes left over are not noticed here, which is
  // why the callers compare the exact chunk size.
  bool fits = true;
  (read_field(chunk, offset, fits, fields), ...);
  return fits;
}

uint8_t* allocate_zeroed(uint32_t width, uint32_t height) {
  if (uint64_t(width) > MAX_SIDE || uint64_t(height) > MAX_SIDE)
    fail("image_t", "width <= MAX_SIDE && height <= MAX_SIDE");
  // The product is taken in 64 bits: in 32 bits, 65536 x 65536 would already wrap to 0 and pass
  // the limit.
  const uint64_t bytes = uint64_t(width) * height * BPP;
  if (bytes > MAX_CANVAS_BYTES) fail("image_t", "width * height * BPP <= MAX_CANVAS_BYTES");
  // Zeroed pixels make a transparent black canvas. An empty picture still asks for one byte, so
  // null can only mean that allocation failed.
  uint8_t* pixels = static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
  if (!pixels) throw std::bad_alloc();
  return pixels;
}

}  // namespace

// ----------------------------------------------------------------- chunks

chunk_t read_chunk(std::istream& is) { return read_chunk(is, UINT64_MAX); }

// bytes_left counts what remains including the length field. The result holds the whole chunk,
// with its data from offset 8; the CRC is kept but not compared. The caller subtracts the chunk's
// size from its own count.
chunk_t read_chunk(std::istream& is, uint64_t bytes_left) {
  uint8_t length_bytes[4];
  is.read(reinterpret_cast<char*>(length_bytes), 4);
  if (is.fail()) fail("read_chunk", "!is.fail()");
  // Held in 64 bits so that adding 8 to a length near 2^32 cannot wrap.
  const uint64_t length = read_be32(length_bytes);
  // Refused before the buffer is sized: the rest (type, data, CRC) must be
  // there to read, and the whole chunk must fit a 32-bit count.
  if (length > MAX_CHUNK_LENGTH || bytes_left < 4 || length + 8 > bytes_left - 4) fail("read_chunk", "!is.fail()");
  chunk_t chunk(length + 12);
  std::memcpy(chunk.data(), length_bytes, 4);
  is.read(reinterpret_cast<char*>(chunk.data() + 4), std::streamsize(length + 8));
  // With the unlimited overload the check above cannot know where the stream ends, so a truncated
  // chunk is caught here.
  if (is.fail()) fail("read_chunk", "!is.fail()");
  return chunk;
}

IHDRpayload parse_as_IHDR(const chunk_t& chunk) {
  IHDRpayload data;
  // 12 bytes of framing plus 13 of fields: two of 4 bytes and five of 1.
  if (!(chunk.size() == 25)) fail("parse_as_IHDR", "chunk.size() == 25");
  if (!parse_chunk(chunk, type::IHDR, data.width, data.height, data.bit_depth, data.color_type, data.complession_method,
                   data.filter_method, data.interlace_method))
    fail("parse_as_IHDR",
         "parse_chunk(chunk, type::IHDR, data.width, data.height, data.bit_depth, data.color_type, "
         "data.complession_method, data.filter_method, data.interlace_method)");
  return data;
}

acTLpayload parse_as_acTL(const chunk_t& chunk) {
  acTLpayload data;
  if (!(chunk.size() == 20)) fail("parse_as_acTL", "chunk.size() == 20");
  if (!parse_chunk(chunk, type::acTL, data.num_frames, data.num_plays))
    fail("parse_as_acTL", "parse_chunk(chunk, type::acTL, data.num_frames, data.num_plays)");
  if (!(data.num_frames > 0)) fail("parse_as_acTL", "data.num_frames > 0");
  return data;
}

fcTLpayload parse_as_fcTL(const chunk_t& chunk) {
  fcTLpayload data;
  // Read as plain bytes and range-checked before the casts, so dispose_op and blend_op only
  // receive values up to 2 and 1.
  uint8_t dispose = 0;
  uint8_t blend = 0;
  // 12 bytes of framing plus 26 of fields: five of 4 bytes, two of 2 and two of 1.
  if (!(chunk.size() == 38)) fail("parse_as_fcTL", "chunk.size() == 38");
  if (!parse_chunk(chunk, type::fcTL, data.sequence_number, data.width, data.height, data.x_offset, data.y_offset,
                   data.delay_num, data.delay_den, dispose, blend))
    fail("parse_as_fcTL",
         "parse_chunk(chunk, type::fcTL, data.sequence_number, data.width, data.height, data.x_offset, "
         "data.y_offset, data.delay_num, data.delay_den, dispose, blend)");
  if (!(dispose <= 2)) fail("parse_as_fcTL", "dispose <= 2");
  if (!(blend <= 1)) fail("parse_as_fcTL", "blend <= 1");
  data.dispose_op = dispose_op_t(dispose);
  data.blend_op = blend_op_t(blend);
  // A zero denominator means hundredths of a second.
  if (data.delay_den == 0) data.delay_den = 100;
  return data;
}

// ----------------------------------------------------------------- pictures

image_t::image_t(uint32_t width, uint32_t height)
    : width_(width), height_(height), pixels_(allocate_zeroed(width, height)) {}

image_t::image_t(const std::vector<uint8_t>& png) {
  int w = 0;
  int h = 0;
  int d = 0;
  uint8_t* pixels = nullptr;
  // The decoder takes a signed 32-bit size; a larger input skips it and fails below with pixels
  // still null.
  if (png.size() <= size_t(INT_MAX))
    pixels = QUORL::STB::LoadFromMemory(png.data(), int32_t(png.size()), &w, &h, &d, int(BPP));
  if (!pixels || !(d == int(BPP))) {
    // Freed by hand, because the destructor does not run when a constructor throws.
    QUORL::STB::Free(pixels);
    fail("image_t", "d == BPP");
  }
  width_ = uint32_t(w);
  height_ = uint32_t(h);
  pixels_ = pixels;
}

image_t::image_t(const image_t& other) : width_(other.width_), height_(other.height_) {
  if (!other.pixels_) return;
  pixels_ = static_cast<uint8_t*>(std::malloc(other.byte_size()));
  if (!pixels_) throw std::bad_alloc();
  std::memcpy(pixels_, other.pixels_, other.byte_size());
}

image_t::image_t(image_t&& other) noexcept : width_(other.width_), height_(other.height_), pixels_(other.pixels_) {
  other.width_ = other.height_ = 0;
  other.pixels_ = nullptr;
}

image_t& image_t::operator=(const image_t& other) {
  // The copy is made first and then moved in, so a failed allocation leaves this picture as it
  // was.
  if (this != &other) *this = image_t(other);
  return *this;
}

image_t& image_t::operator=(image_t&& other) noexcept {
  // Without this test a self-move would free the pixels it is about to keep.
  if (this != &other) {
    QUORL::STB::Free(pixels_);
    width_ = other.width_;
    height_ = other.height_;
    pixels_ = other.pixels_;
    other.width_ = other.height_ = 0;
    other.pixels_ = nullptr;
  }
  return *this;
}

// Through QUORL::STB::Free: a decoded region holds the budget's charge for
// its pixels, given back as it goes (canvases hold none).
image_t::~image_t() { QUORL::STB::Free(pixels_); }

// The caller takes over the pixels and must free them; this picture is left empty.
uint8_t* image_t::release() {
  uint8_t* pixels = pixels_;
  pixels_ = nullptr;
  width_ = height_ = 0;
  return pixels;
}

// ----------------------------------------------------------------- composition

void compose(const image_t& frame, image_t& canvas, uint32_t x, uint32_t y, blend_op_t blend) {
  const size_t frame_row = size_t(frame.width()) * BPP;
  const size_t canvas_row = size_t(canvas.width()) * BPP;
  const uint8_t* source = frame.data();
  // Nothing is clipped here: the frame at (x, y) must lie inside the canvas. The loader ensures it
  // by checking the fcTL's sums and then the decoded size.
  uint8_t* target = canvas.data() + size_t(y) * canvas_row + size_t(x) * BPP;
  if (blend == BLEND_OP_SOURCE) {
    for (uint32_t row = 0; row < frame.height(); ++row, source += frame_row, target += canvas_row)
      std::memcpy(target, source, frame_row);
    return;
  }
  for (uint32_t row = 0; row < frame.height(); ++row, source += frame_row, target += canvas_row) {
    const uint8_t* s = source;
    uint8_t* d = target;
    for (uint32_t column = 0; column < frame.width(); ++column, s += BPP, d += BPP) {
      const uint32_t sa = s[3];
      const uint32_t da = d[3];
      // Besides leaving the canvas as it is, this keeps w below from being 0 when both alphas are
      // 0.
      if (sa == 0) continue;
      if (sa == 255 || da == 0) {
        std::memcpy(d, s, BPP);
        continue;
      }
      // Weights scaled by 255 to stay in integers; w is at most 65025, so the sums fit 32 bits.
      // With sa 128 over da 255, u is 32640, v 32385 and w 65025: colour 200 over 100 gives 150,
      // and alpha 255.
      const uint32_t u = sa * 255;
      const uint32_t v = (255 - sa) * da;
      const uint32_t w = u + v;
      d[0] = uint8_t((s[0] * u + d[0] * v) / w);
      d[1] = uint8_t((s[1] * u + d[1] * v) / w);
      d[2] = uint8_t((s[2] * u + d[2] * v) / w);
      d[3] = uint8_t(w / 255);
    }
  }
}

}  // namespace apng
}  // namespace pellan
