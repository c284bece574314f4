// QUORL::STB: the one place where the engine touches its picture codecs,
// free functions over the stb single-file libraries (decoding, PNG writing,
// scaling, TrueType tables) plus the engine's own frame reader for PNG and
// animated PNG. Both image layers, the render targets' PNG output and the
// font code call these instead of the libraries.
//
// The functions keep no state and may run on any thread. Every pixel buffer
// they return comes from malloc (stb's own allocator), belongs to the caller
// and is released with QUORL::STB::Free. Rows are always top-down: flipping on
// load is never switched on. They log only what they refuse: a picture
// whose decoded size passes PICTURE_MAX_DECODED_BYTES, a damaged GIF or
// Radiance file, a file that cannot be written; and TTF::CheckFontKerning
// exists to write its line.
#pragma once

#include <cstdint>

struct stbtt_fontinfo;

namespace QUORL {
namespace STB {

// Filled by LoadPNGFrames; the caller clears it first.
struct FRAMESET {
  bool success;
  int32_t playCount;  // the animation's play count, 0 = for ever; untouched when the data is no PNG
  int32_t width;
  int32_t height;
  int32_t channels;
  int32_t bitsPerPixel;
  int32_t frameCount;
  // frameCount buffers of width x height x channels bytes; the array and the
  // buffers are the caller's (Free each, then the array).
  uint8_t** frames;
};

// Filled by LoadHDRFromMemory; the caller clears it first.
struct FLOATIMAGE {
  bool success;
  int32_t width;
  int32_t height;
  int32_t channels;      // float components per pixel, as the file stores them
  int32_t bitsPerPixel;  // 16 x channels
  float* pixels;         // the caller's
};

// ---------------------------------------------------------------- decoding
// data is a whole encoded file held in memory, length its size in bytes.

// Non-zero when stb_image recognises the data; channels as stored in the file.
int InfoFromMemory(const uint8_t* data, int32_t length, int* width, int* height, int* channels);
// 8-bit pixels with the requested channel count (0: the file's own), or
// null. channels receives the file's count, not the requested one.
uint8_t* LoadFromMemory(const uint8_t* data, int32_t length, int* width, int* height, int* channels,
                        int requestedChannels);
// Always 1; the record's success flag tells the outcome.
int LoadHDRFromMemory(const uint8_t* data, int32_t length, FLOATIMAGE* image);
// Every frame back to back in one buffer (frame i at i x w x h x requested
// channels bytes), the delays in milliseconds in an array of their own
// (Free it too); null on failure.
uint8_t* LoadGIFFrames(const uint8_t* data, int32_t length, int** delays, int* width, int* height, int* frameCount,
                       int* channels, int requestedChannels);
// PNG and animated PNG: a still picture keeps its own channel count (and any
// format stb_image decodes passes this way, JPEG included), an animation
// arrives as composed RGBA canvases. Never throws.
void LoadPNGFrames(const uint8_t* data, int32_t length, FRAMESET* frames);
void Free(void* pixels);

// ---------------------------------------------------------------- changing pixels

// A new buffer of newWidth x newHeight x channels bytes scaled with the
// library's default filters; the input is left alone. Null, with a line,
// for sizes whose filter tables would take long (each old side times the
// new one: a tall, narrow picture).
uint8_t* Resize(const uint8_t* pixels, int width, int height, int newWidth, int newHeight, int channels);
// Turns each of layers consecutive pictures upside down in place; always 1.
int FlipVertical(void* pixels, int width, int height, int layers, int bytesPerPixel);

// ---------------------------------------------------------------- encoding

// 1 when the file was written, 0 otherwise (with a log line). The file is
// made through the platform's file layer: a FIFO or a symbolic link at the
// path is refused.
int WritePNG(const char* path, int width, int height, int channels, const void* pixels, int rowStride);
// The encoded file (rows of width x channels bytes) and its length, or null.
uint8_t* WritePNGToMemory(int width, int height, int channels, const void* pixels, int* length);

// ---------------------------------------------------------------- fonts and signatures

// The offset of the table with the four-letter tag in the TrueType font at
// fontStart, 0 when it has none.
uint32_t FindFontTable(const uint8_t* font, uint32_t fontStart, const char* tag);
int ReadU16BE(const uint8_t* p);  // p[0] x 256 + p[1]
// Bytes 1 to 3 are "PNG" (byte 0 is not looked at).
bool IsPNG(const uint8_t* bytes);

namespace TTF {
// Prints the font's kerning table header at level 1; always 0.
int CheckFontKerning(const stbtt_fontinfo* font);
}  // namespace TTF

}  // namespace STB
}  // namespace QUORL
