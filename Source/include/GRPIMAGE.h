// GRPIMAGE: the retained layer's decoded picture, ready to be copied into a
// texture: one pixel buffer per frame (or per cube face), channels
// interleaved, rows packed and stored BOTTOM-UP (the picture's last row
// first), as texture uploads expect. The float pixels of GRPIMAGEHDR are the
// one exception: they stay top-down.
//
// The base class reads whatever stb_image decodes (through QUORL::STB); one
// subclass per format replaces what differs: GRPIMAGETGA (its own Targa
// decoder), GRPIMAGEPNG (PNG and animated PNG), GRPIMAGEGIF (every frame),
// GRPIMAGEHDR (floats), GRPIMAGEDDS (uncompressed cube maps). GRPIMAGEJPG,
// GRPIMAGEBMP, GRPIMAGEPSD and GRPIMAGETIF are the base class under the name
// of their format. GRPIMAGEFACTORY picks the class by the file's extension,
// loads the file and scales it by the configured texture detail.
//
// Every frame buffer and the frame array come from malloc and go back
// through QUORL::STB::Free: buffers handed to SetData must come from malloc.
// Each frame buffer a reader keeps holds the program's budget's charge for
// its own bytes (LOADBUDGET.h), given back as it is freed; a texture made
// from the image takes the charges over. Every picture the factory or
// LoadFromMemory decodes is bound for a texture (mipmapped unless the caller
// opened a LOADBUDGET::TEXTUREBOUND that says otherwise) at the sides the
// texture detail scales it to: one that could never be uploaded is refused
// before its decode, whoever asked for it.
// Loaders write no log lines; a failure is a false answer. An image belongs
// to one thread at a time; nothing here locks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GRPSTRING.h"
#include "ZVECTOR.h"

class GRPIMAGE {
 public:
  GRPIMAGE() = default;
  GRPIMAGE(const GRPIMAGE&) = delete;
  GRPIMAGE& operator=(const GRPIMAGE&) = delete;
  virtual ~GRPIMAGE();

  // Reads and decodes the file: 4 channels when it has 4, else 3 (grey
  // becomes RGB); one frame, flipped bottom-up; not scaled.
  virtual bool Load(const std::string& path);
  // Scales every frame down by the texture detail setting (1: /8, 2: /4,
  // 3: /2, 4: x 0.75; anything else leaves the image alone), each new pixel
  // the mean of the old ones it covers. Float images are left unscaled.
  // True, unless the program is ending (STOPREQUEST.h): then the image is
  // left as it was and the answer is false. Memory that runs out leaves it
  // unscaled, answering true.
  virtual bool ApplyTextureQuality();
  // The factor the texture detail setting scales each side by (1: none).
  static double TextureQualityScale();
  // Load's decoding on a whole encoded file held in memory, then
  // ApplyTextureQuality; false when either fails.
  virtual bool LoadFromMemory(const uint8_t* data, int32_t size);
  virtual bool LoadFromBase64String(const std::string& text);
  // Each text decoded on its own, the bytes joined in order, then
  // LoadFromMemory.
  virtual bool LoadFromBase64(const ZVECTOR<std::string>& texts);
  // Adopts pixels (malloc'd, width x height x channels bytes) as the one
  // frame, releasing earlier frames. Answers false, which callers ignore;
  // bits per pixel and frame count stay.
  virtual bool SetData(uint8_t* pixels, int width, int height, int channels);
  // The base class writes nothing and answers true.
  virtual bool Save(const std::string& path);
  // Turns every frame upside down in place; twice gives the rows back.
  virtual bool FlipVertical();
  // Does nothing; true.
  virtual bool SpareOperation(void* argument);
  // Releases every frame and the frame array; always true.
  virtual bool FreeData();
  // The buffer of frame index, null outside the frames.
  virtual uint8_t* GetData(int index);
  // width x height x channels, computed on each call.
  virtual int GetDataSize();
  virtual int GetWidth() { return width; }
  virtual int GetHeight() { return height; }
  virtual int GetChannels() { return channels; }
  virtual int GetBitsPerPixel() { return bitsPerPixel; }
  // Two integers nothing in the engine gives a meaning; both stay 0.
  virtual int GetSpareFirst() { return spareFirst; }
  virtual int GetSpareSecond() { return spareSecond; }
  virtual bool IsCubeMap() { return cubeMap; }
  // Releases the earlier frames, then makes an array of count null entries.
  virtual bool AllocateFrames(int count);
  virtual const std::string& GetPath() { return path; }
  virtual bool IsFloat() { return false; }

  // A one-frame placeholder: every byte 255, then the second byte of each
  // pixel 0 (32 bits: opaque magenta). Channels become bits / 8.
  void CreateBlank(int width, int height, int bitsPerPixel);
  // Frame 0's bytes, raw, into the file at path; nothing when it cannot be
  // opened.
  void WriteRaw(const std::string& path);

  int GetFrameCount() const { return frameCount; }
  int GetBufferCount() const { return bufferCount; }
  int GetByteSize() const { return byteSize; }
  void SetPath(const std::string& value) { path = value; }

 protected:
  // The whole file, or an empty vector when it cannot be opened or read
  // (or is empty, or larger than a 32-bit count).
  static std::vector<uint8_t> ReadWholeFile(const std::string& path);
  // w x h x c in 64 bits; 0 when it does not fit in an int.
  static int ByteSizeOf(int w, int h, int c);
  // Bytes per stored sample: 4 for floats, else 1.
  int BytesPerSample() { return IsFloat() ? 4 : 1; }
  // Frees every buffer and the array; the image then has no frames.
  void ReleaseFrames();
  // Load's decoding (no scaling).
  bool DecodeStill(const uint8_t* data, int32_t size);

  int frameCount = 1;
  int width = 0;
  int height = 0;
  int channels = 4;
  int bitsPerPixel = 0;
  int spareFirst = 0;
  int bufferCount = 0;
  uint8_t** frames = nullptr;
  int spareSecond = 0;
  std::string path;
  int byteSize = 0;
  bool cubeMap = false;
};

// Targa: uncompressed and run-length true colour (24, 32 bits) and grey
// (8, 16 bits). 3- and 4-byte pixels end as R, G, B(, A); 1- and 2-byte
// pixels stay as stored. Colour-mapped files are refused.
class GRPIMAGETGA : public GRPIMAGE {
 public:
  bool Load(const std::string& path) override;
  bool Save(const std::string& path) override;
  // Decodes a whole Targa file held in memory; true on success. Data that
  // end before the picture is complete fail the decode.
  bool Decode(const uint8_t* data, int64_t size);

 protected:
  // whence 0: to offset; 1: by offset; 2: from the end. True when the read
  // position now lies past the end.
  bool Seek(int32_t offset, int whence);
  // Copies count bytes (zeros for whatever lies past the end), advances and
  // answers as Seek.
  bool Read(void* destination, int32_t count);

  int64_t position = 0;
  const uint8_t* encoded = nullptr;
  int64_t encodedSize = 0;
};

// PNG and animated PNG: every frame as the frame reader gives it.
class GRPIMAGEPNG : public GRPIMAGE {
 public:
  bool Load(const std::string& path) override;
  // Frame 0 as a PNG file, rows in the order stored.
  bool Save(const std::string& path) override;
};

class GRPIMAGEJPG : public GRPIMAGE {};
class GRPIMAGEBMP : public GRPIMAGE {};
class GRPIMAGEPSD : public GRPIMAGE {};

// GIF: every frame in a buffer of its own, 4 channels (3 when the file
// reports other than 4).
class GRPIMAGEGIF : public GRPIMAGE {
 public:
  bool Load(const std::string& path) override;
  // Frees nothing (the frames go with the image); true.
  bool FreeData() override;

 private:
  // The decoder's joint buffer of count frames as the image's frames, each
  // holding its share of the budget's charge; false without memory.
  bool KeepFrames(uint8_t* block, int count, size_t frameBytes);
};

// Radiance HDR: one frame of 32-bit floats, rows top-down.
class GRPIMAGEHDR : public GRPIMAGE {
 public:
  bool Load(const std::string& path) override;
  // Frame 0 as an 8-bit PNG of clamp(v, 0, 1) x 255 per component.
  bool Save(const std::string& path) override;
  bool IsFloat() override { return true; }
};

// One cube face while GRPIMAGEDDS::Load collects them: width x height R, G,
// B, A bytes (malloc'd), handed to the image's frame when the faces are done.
struct GRPIMAGEDDSLEVEL {
  GRPIMAGEDDSLEVEL() = default;
  GRPIMAGEDDSLEVEL(const GRPIMAGEDDSLEVEL&) = delete;
  GRPIMAGEDDSLEVEL& operator=(const GRPIMAGEDDSLEVEL&) = delete;
  ~GRPIMAGEDDSLEVEL();
  // Sets the size and makes the (uninitialised) pixels; false without memory.
  bool Init(int newWidth, int newHeight);
  // The pixels, now the caller's.
  uint8_t* Release();

  int width = 0;
  int height = 0;
  uint8_t* pixels = nullptr;
};

// DDS: uncompressed 32-bit cube maps are read here (six faces back to back,
// faces compressed with a four-character code skipped); every other DDS
// file goes to stb_image with 4 channels.
class GRPIMAGEDDS : public GRPIMAGE {
 public:
  bool Load(const std::string& path) override;
  bool LoadDDS(const uint8_t* data, int64_t size);

 private:
  bool LoadCubeMap(const uint8_t* data, int64_t size);
};

// TIFF files: stb_image reads no TIFF, so the base class's Load (which the
// factory calls) refuses them; LoadTIF reads them with the engine's own
// decoder (TIFF.h).
class GRPIMAGETIF : public GRPIMAGE {
 public:
  // Decodes the file at path (16-bit text, read as UTF-8 through the file
  // layer) into one bottom-up frame: RGBA (grey and alpha expanded to RGBA),
  // RGB or grey. CMYK pictures fail.
  virtual bool LoadTIF(const GRPSTRING& path);
};

// Makes, loads and scales older-layer images by file extension. No state:
// calls on different threads do not disturb one another.
class GRPIMAGEFACTORY {
 public:
  // Made on first use.
  static GRPIMAGEFACTORY* GetInstance();
  // Deletes the factory; the next GetInstance makes another.
  static void DestroyInstance();

  // A new image of the class the extension (after the last '.', any case)
  // selects, loaded, scaled by the texture detail and carrying the path; null
  // when the file does not load. The caller owns the image.
  GRPIMAGE* CreateImage(const std::string& path);

 private:
  GRPIMAGEFACTORY() = default;
};
