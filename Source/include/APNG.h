// pellan::apng: the reader of PNG and animated PNG files. It walks the chunk
// structure, composes each animation frame onto a canvas (disposal and
// blending as the animated-PNG format prescribes) and hands every frame out
// as a full RGBA canvas. It never inflates pixel data itself: each frame is
// rebuilt as a small standalone PNG stream (signature, IHDR, the frame's data
// chunk, every other chunk met so far, IEND) that stb_image decodes.
//
// Unlike the rest of the engine, the reader reports problems by throwing
// pellan::apng::exception, whose text is the throwing function, " : ", the
// failed condition and " failed." ("read_chunk : !is.fail() failed.");
// QUORL::STB::LoadPNGFrames is its one caller and catches everything.
//
// The file is untrusted: chunk lengths are checked against the bytes left
// before anything is allocated, canvas sizes are taken in 64 bits and
// refused above MAX_SIDE pixels per side or MAX_CANVAS_BYTES bytes, and a
// frame region must lie inside the canvas. CRCs are never verified.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace pellan {
namespace apng {

class exception : public std::runtime_error {
 public:
  explicit exception(const std::string& message) : std::runtime_error(message) {}
  explicit exception(const char* message) : std::runtime_error(message) {}
};

constexpr uint32_t BPP = 4;                                      // bytes per pixel of every frame
constexpr uint64_t MAX_SIDE = uint64_t(1) << 24;                 // the largest canvas side
constexpr uint64_t MAX_CANVAS_BYTES = uint64_t(1) << 31;         // the largest canvas
constexpr uint64_t MAX_CHUNK_LENGTH = (uint64_t(1) << 31) - 12;  // a chunk's length field

extern const uint8_t SIGNATURE[8];
extern const uint8_t IEND_CHUNK[12];

// Chunk types: the four ASCII letters read as one big-endian value.
namespace type {
constexpr uint32_t make(char a, char b, char c, char d) {
  return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) | uint8_t(d);
}
constexpr uint32_t IHDR = make('I', 'H', 'D', 'R');
constexpr uint32_t acTL = make('a', 'c', 'T', 'L');
constexpr uint32_t fcTL = make('f', 'c', 'T', 'L');
constexpr uint32_t IDAT = make('I', 'D', 'A', 'T');
constexpr uint32_t fdAT = make('f', 'd', 'A', 'T');
constexpr uint32_t IEND = make('I', 'E', 'N', 'D');
}  // namespace type

enum dispose_op_t : uint8_t { DISPOSE_OP_NONE = 0, DISPOSE_OP_BACKGROUND = 1, DISPOSE_OP_PREVIOUS = 2 };
enum blend_op_t : uint8_t { BLEND_OP_SOURCE = 0, BLEND_OP_OVER = 1 };

// A whole chunk as stored: length, type, data, CRC (length field + 12 bytes).
typedef std::vector<uint8_t> chunk_t;

struct IHDRpayload {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t bit_depth = 0;
  uint8_t color_type = 0;
  uint8_t complession_method = 0;
  uint8_t filter_method = 0;
  uint8_t interlace_method = 0;
};

struct acTLpayload {
  uint32_t num_frames = 0;
  uint32_t num_plays = 0;
};

struct fcTLpayload {
  uint32_t sequence_number = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t x_offset = 0;
  uint32_t y_offset = 0;
  uint16_t delay_num = 0;
  uint16_t delay_den = 0;
  dispose_op_t dispose_op = DISPOSE_OP_NONE;
  blend_op_t blend_op = BLEND_OP_SOURCE;
};

// A picture of width x height RGBA pixels whose buffer it owns. Buffers come
// from malloc (stb_image's decoder or the reader's own) and go back to free.
class image_t {
 public:
  image_t() = default;
  // A blank (all-zero) picture; refused above the canvas limits.
  image_t(uint32_t width, uint32_t height);
  // Decodes a whole PNG stream to 4 channels; throws "d == BPP" unless the
  // stream's own data holds exactly 4 channels.
  explicit image_t(const std::vector<uint8_t>& png);
  image_t(const image_t& other);
  image_t(image_t&& other) noexcept;
  image_t& operator=(const image_t& other);
  image_t& operator=(image_t&& other) noexcept;
  ~image_t();

  bool empty() const { return pixels_ == nullptr; }
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  size_t byte_size() const { return size_t(width_) * height_ * BPP; }
  uint8_t* data() { return pixels_; }
  const uint8_t* data() const { return pixels_; }
  // Hands the buffer (free it with free) to the caller; the picture empties.
  uint8_t* release();

 private:
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint8_t* pixels_ = nullptr;
};

struct frame_t {
  uint32_t index = 0;
  image_t image;
  uint16_t delay_num = 0;
  uint16_t delay_den = 0;
  bool is_default_image = false;  // the data came from IDAT, not fdAT
};

chunk_t read_chunk(std::istream& is);
// The same, refusing a length that the bytes_left after the length field
// cannot hold.
chunk_t read_chunk(std::istream& is, uint64_t bytes_left);

IHDRpayload parse_as_IHDR(const chunk_t& chunk);
acTLpayload parse_as_acTL(const chunk_t& chunk);
fcTLpayload parse_as_fcTL(const chunk_t& chunk);

// Composes a frame picture onto a canvas at (x, y) with the blend op; the
// region must lie inside the canvas.
void compose(const image_t& frame, image_t& canvas, uint32_t x, uint32_t y, blend_op_t blend);

// Asks the memory form of loader to read the caller's bytes in place.
struct borrow_t {};
constexpr borrow_t borrow{};

class loader {
 public:
  // The memory form: the bytes are copied into the reader's own stream.
  loader(const void* data, size_t size);
  // The memory form without the copy: the bytes must outlive the reader.
  loader(borrow_t, const void* data, size_t size);
  // The file forms (binary input streams).
  explicit loader(const std::string& path);
  explicit loader(const std::wstring& path);
  loader(const loader&) = delete;
  loader& operator=(const loader&) = delete;

  bool has_frame() const { return frame_counter_ < num_frames_; }
  frame_t next_frame();
  // True when the last next_frame met the end of the file before new frame
  // data (an acTL that announced more frames than the file holds): its
  // picture, if it returned at all, is the last region as decoded, not a
  // composed canvas.
  bool ran_out_of_frames() const { return ran_out_; }

  uint32_t num_frames() const { return num_frames_; }
  uint32_t num_plays() const { return num_plays_; }
  uint32_t width() const { return IHDR_.width; }
  uint32_t height() const { return IHDR_.height; }

 private:
  enum state_t { STARTED = 0, ANIMATION = 1, FRAME_CONTROL = 2, FRAME_DATA = 3, ENDED = 4 };

  void start(uint64_t stream_size);
  bool finished() const { return state_ == ENDED || bytes_left_ == 0 || stream_->eof(); }
  void load_one_chunk();
  // The next chunk's length field and type where the bytes lie (the memory
  // form without the copy), or null when it is to be read as a copy; the
  // stream is moved past a chunk taken in place.
  const uint8_t* take_in_place();
  void keep_frame_data(const uint8_t* chunk, bool IDAT);
  void build_frame_stream();

  std::unique_ptr<std::istream> stream_;
  // The caller's bytes in the memory form without the copy; null otherwise.
  const uint8_t* borrowed_ = nullptr;
  uint64_t borrowed_size_ = 0;
  uint64_t bytes_left_ = 0;
  state_t state_ = STARTED;
  chunk_t IHDR_chunk_;
  // The frame's data as an IDAT chunk: its length field and type, then the
  // rest (data and CRC) where it lies: in the caller's bytes, or in
  // data_chunk_, which holds the chunk read as a copy.
  chunk_t data_chunk_;
  uint8_t data_head_[8] = {};
  const uint8_t* data_rest_ = nullptr;
  size_t data_rest_size_ = 0;
  bool has_data_ = false;
  std::vector<uint8_t> other_chunks_;
  // The standalone PNG of the current frame, its storage kept from frame to
  // frame.
  std::vector<uint8_t> frame_png_;
  IHDRpayload IHDR_;
  uint32_t num_frames_ = 0;
  uint32_t num_plays_ = 0;
  fcTLpayload fcTL_;
  image_t canvas_;
  uint32_t frame_counter_ = 0;
  bool IDAT_flag_ = false;
  bool ran_out_ = false;
};

// What constructing a loader over bytes in memory finds, read where the
// bytes lie: the same chunks walked with the same checks and the same
// exceptions, but nothing copied or kept. A still PNG is told from an
// animation this way, so its image data is never copied into a reader that
// would be dropped unused.
struct summary_t {
  uint32_t num_frames = 0;
  uint32_t num_plays = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};
summary_t probe(const void* data, size_t size);

}  // namespace apng
}  // namespace pellan
