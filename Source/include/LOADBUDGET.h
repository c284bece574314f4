// The budget of what the program holds: the most that the pictures and
// sounds it holds decoded and the textures it holds uploaded may come to
// together, at any time, so that content of many pictures each just under
// its own limit cannot take the program's memory and time without end.
//
// The game opens a LOADBUDGET::SCOPE for its whole run (the load, the intro,
// the menu page, every fight). The picture decoders (QUORL::STB, the TIFF
// decoder, GRPIMAGE's Targa and DDS) and the whole-sound decoder charge what
// they are about to make, on any thread, and the textures charge their GL
// storage before they upload it. A charge that would pass the budget is
// refused with one log line naming what was refused (and the file being
// read, see READING), and the work gives up as for bad input.
//
// A charge is held by the block it paid for (Hold) and given back when that
// is freed (Release): the pixel buffers as they go back through
// QUORL::STB::Free, a sound's PCM with its sound, a retained texture's
// pixels and GL names with their texture. So the game may run for hours and
// read the same files again; what a cache already holds is not decoded, and
// so not charged, twice. Without a scope open nothing is counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace QUORL {

namespace LOADBUDGET {

// 512 MiB: room for the largest picture (PICTURELIMIT.h, 256 MiB) decoded
// and uploaded, and many times the game's own content, which holds about
// 19 MB; the program, its libraries and a decode's working buffers beside
// it stay under 1.5 GB.
inline constexpr uint64_t GAME_LOAD_BYTES = uint64_t(512) << 20;

// What one frame of the main thread may decode and upload while a budget
// is open, so that no frame holds Escape and the window's close for long:
// a 4096 x 4096 texture with its mipmaps (85 MiB) fits, a picture decoded
// there of more than about 25 million pixels does not (on software GL such
// a decode or upload alone takes seconds). A charge past what is left of
// it is refused (a picture, a texture larger than the whole bound) or put
// off to the next frame (an upload that fits a frame of its own,
// FitsTheFrame).
inline constexpr uint64_t FRAME_BYTES = uint64_t(96) << 20;

// Opens a budget of bytes, counted from zero, for its lifetime; its end
// logs what was still held ("Pictures, sounds and textures held at the
// end: N of B bytes"). One at a time: a scope opened inside another
// replaces it, and the end of either closes the budget and forgets every
// hold.
class SCOPE {
 public:
  explicit SCOPE(uint64_t bytes);
  ~SCOPE();
  SCOPE(const SCOPE&) = delete;
  SCOPE& operator=(const SCOPE&) = delete;
};

// The file whose decodes this thread charges while it lives: refusals name
// it first ("<file>: A 5700 x 5700 picture refused: ..."). Scopes nest; the
// innermost names.
class READING {
 public:
  explicit READING(const std::string& path);
  ~READING();
  READING(const READING&) = delete;
  READING& operator=(const READING&) = delete;

 private:
  const std::string* outer;
  std::string path;
};

// "<file>: " for the innermost READING of this thread, as refusals begin;
// empty outside every READING.
std::string ReadingPrefix();

// Counts bytes about to be held for what (a picture's size, a file name).
// True when no budget is open or the bytes fit in what is left; false, with
// an error line under source, when they would pass it (nothing is taken).
bool Charge(uint64_t bytes, const char* what, const char* source);
// Gives back bytes charged for work that made nothing.
void GiveBack(uint64_t bytes);
// A frame of the main thread begins, on that thread: its charges are
// counted against FRAME_BYTES from here.
void FrameBegins();
// True unless the calling thread is the frame's and bytes would take the
// frame's charges past FRAME_BYTES.
bool FitsTheFrame(uint64_t bytes);
// The block (a pixel buffer, a sound, a texture) now holds bytes charged
// for it, added to what it held; Release gives them back.
void Hold(const void* block, uint64_t bytes);
// Gives back what the block held; 0 for a block that holds nothing.
uint64_t Release(const void* block);
// Moves what one block held to another (a picture's pixels copied into a
// texture that outlives the picture); what moved.
uint64_t Transfer(const void* from, const void* to);
// Moves at most bytes of what one block held to another (a frame of a
// joint buffer copied into a buffer of its own, a frame scaled down); what
// moved. The rest stays with from, given back when it is released.
uint64_t Transfer(const void* from, const void* to, uint64_t bytes);
// realloc for a block that may hold a charge: the charge goes with the
// block realloc answers, or stays with the old one when realloc fails
// (null). The old pointer is never looked at once realloc may have freed
// it: the hold is taken off the block before the call.
void* Reallocate(void* block, size_t bytes);
// The block holds at most bytes from now on (a buffer shrunk in place):
// what it held past them is given back; what was.
uint64_t Keep(const void* block, uint64_t bytes);
// What is held now (0 when no budget is open), and the budget (0: none).
uint64_t Charged();
uint64_t Budget();

// What a texture's GL storage takes: width x height texels of 4 bytes (16
// for floats) per layer, a third more with its mipmaps.
uint64_t TextureBytes(uint64_t width, uint64_t height, uint64_t layers, bool floats, bool mipmaps);

// Every picture decoded while a budget is open is bound for a texture: it
// is uploaded whole, every frame a layer, in one frame of the main thread.
// While a budget is open an upload past FRAME_BYTES is always refused, so
// such a picture is refused before it is decoded (Uploadable), whoever
// reads it (a material, a page, a model's embedded image, a sprite sheet).
// Unless a TEXTUREBOUND says otherwise the texture is counted with its
// mipmaps, at the picture's own sides.
//
// A TEXTUREBOUND tells how the pictures this thread decodes while it lives
// become their texture: with mipmaps when mipmapped, the sides of byte
// pictures scaled by sideScale first (the older layer's texture detail),
// and each frame of a picture standing for layersEach layers of its size
// (the six faces of a cube map read from six files, a sequence of files).
// Scopes nest; the innermost counts.
class TEXTUREBOUND {
 public:
  explicit TEXTUREBOUND(bool mipmapped, double sideScale = 1.0, uint64_t layersEach = 1);
  ~TEXTUREBOUND();
  TEXTUREBOUND(const TEXTUREBOUND&) = delete;
  TEXTUREBOUND& operator=(const TEXTUREBOUND&) = delete;

  // The bound in force on this thread (the default when none is open) with
  // the sides of byte pictures scaled by sideScale: what a reader that
  // scales every picture it makes opens around its decodes.
  static TEXTUREBOUND Scaled(double sideScale);

  // The texture bytes of a picture of layers x width x height pixels;
  // mipmapsPossible false for a cube map, which takes none.
  uint64_t UploadBytes(uint64_t layers, uint64_t width, uint64_t height, bool floats, bool mipmapsPossible) const;
  // A side of a picture as its texture has it (byte pictures scaled).
  uint64_t TextureSide(uint64_t side, bool floats) const;

 private:
  const TEXTUREBOUND* outer;
  bool mipmapped;
  double sideScale;
  uint64_t layersEach;
};

// The largest side a texture may have: the GL context's
// GL_MAX_TEXTURE_SIZE once one exists (GRPGL::ReadLimits sets it), before
// that a side every GL implementation the program runs on takes.
inline constexpr uint64_t DEFAULT_TEXTURE_SIDE = 16384;
uint64_t LargestTextureSide();
// side 0 (a context that answered nothing) goes back to the default.
void SetLargestTextureSide(uint64_t side);

// True unless a budget is open and a picture of layers x width x height
// pixels (what, "A W x H picture") would make a texture larger than
// FRAME_BYTES, or one with a side past LargestTextureSide (both counted
// as the TEXTUREBOUND in force makes the texture); then false with an error
// line under source naming the file being read. The decoders ask it from
// the picture's header, before they decode.
bool Uploadable(uint64_t layers, uint64_t width, uint64_t height, bool floats, bool mipmapsPossible, const char* what,
                const char* source);

// True unless the calling thread is the frame's and a decode that will
// charge bytes in all (what) would take the frame past FRAME_BYTES; then
// false with an error line under source naming the file being read. For a
// decode that charges in steps (an animation's canvases, then each frame's
// region), asked from its headers before the first step.
bool DecodeFitsTheFrame(uint64_t bytes, const char* what, const char* source);

// A charge for something being made: given back when it goes out of scope,
// unless a block took it (HeldBy).
class PENDING {
 public:
  PENDING() = default;
  ~PENDING() { GiveBack(bytes); }
  PENDING(const PENDING&) = delete;
  PENDING& operator=(const PENDING&) = delete;
  // Charge, added to what this pending charge carries.
  bool Charge(uint64_t more, const char* what, const char* source);
  // The block holds the charge from now on.
  void HeldBy(const void* block);

 private:
  uint64_t bytes = 0;
};

}  // namespace LOADBUDGET

}  // namespace QUORL
