// QUORL::IMAGE: the entity layer's decoded picture: one pixel buffer per
// frame, the picture's size and channel layout, a name (the cache key), a
// file path, and the texture-space cell transforms that make a sprite sheet
// of it. Rows are kept top-down as files store them, channels interleaved
// (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA; four-byte floats for HDR);
// nothing is ever scaled.
//
// One reader class per format derives from it: IMAGEPNG (PNG and animated
// PNG, every frame a composed canvas), IMAGEGIF (every GIF frame, one
// block), IMAGEDDS, IMAGEHDR (float pixels) and IMAGETIF. QUORL::IMAGE::Create
// picks the class by the name's extension: the text from the FIRST '.' of
// the whole name, compared exactly, so "card.png" is a PNG while "card.PNG",
// "a.b.png" and "./card.png" fall to the plain class (which still decodes
// PNG data, as one frame).
//
// Every frame buffer comes from one allocator, malloc (stb_image's own), and
// goes back through QUORL::STB::Free, whoever made it.
//
// QUORL::IMAGECACHE keeps images by name for the application's lifetime.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "COLOR.h"
#include "GRPMATRIX.h"

class GRPFILE;
class ZMUTEX;
struct TiffEntry;

namespace QUORL {

class IMAGE {
 public:
  IMAGE() = default;
  IMAGE(const IMAGE&) = delete;
  IMAGE& operator=(const IMAGE&) = delete;
  virtual ~IMAGE();

  // A new image of the class the extension selects, loaded from the file
  // of that name (path), returned whatever the load answered; null only for
  // a name without '.', and then no file is touched.
  static IMAGE* Create(const std::string& name);
  // A width x height RGBA image of one colour; each channel is stored as
  // (int)(value x 255) & 0xFF, so 0.5 gives 127.
  static IMAGE* CreateSolid(COLOR colour, int width, int height);
  // A plain image named name, decoded from the bytes of every chunk (each a
  // complete base64 text) in order; always added to the cache, decoded or
  // not. Never null.
  static IMAGE* CreateFromBase64(const std::vector<std::string>& chunks, const std::string& name);
  static IMAGE* CreateEmpty();

  // Reads the file at the path and decodes it; true when the image now
  // holds pixels. The plain class logs "Read Failed" or "Image Failed".
  virtual bool Load();
  // Writes the image to its path; the plain class writes nothing (true).
  virtual bool Save();
  // Decodes a whole encoded file in memory: 4 channels when it has 4, else
  // 3 (grey becomes RGB); data stb_image recognises but cannot decode gets
  // a try through the TIFF decoder.
  virtual bool LoadFromMemory(const uint8_t* data, int32_t size);

  // Adopts pixels (width x height x channels bytes, malloc'd) as the one
  // frame, freeing what was there; always true. The byte size is left alone.
  bool SetPixels(uint8_t* pixels, int width, int height, int channels);
  // Hands frame 0 back to whoever gave it through SetPixels and forgets it
  // unfreed (any further frame is freed): an image that only shows pixels
  // somebody else owns gives them back before it is deleted. Size and
  // layout stay; null without frames.
  uint8_t* DetachPixels();
  // Frees the frames and makes count new (uninitialised) buffers of the
  // current size; always true.
  bool AllocateFrames(int count);
  // Appends copies of every frame of other and takes over its size and
  // layout; the new number of buffers.
  int AppendFrames(const IMAGE& other);
  // Makes a sprite sheet of columns x rows cells (counts below 1 taken as 1;
  // margins and spacing in pixels): one transform per cell, row by row,
  // translating to the cell's corner and scaling to its size in texture
  // space; the pixels are untouched and the frame count becomes 1. An image
  // without pixels (width or height 0) gets no transforms.
  void SplitIntoGrid(int columns, int rows, int marginX, int marginY, int spacingX, int spacingY);

  const std::string& GetName() const { return name; }
  void SetName(const std::string& value) { name = value; }
  const std::string& GetPath() const { return path; }
  void SetPath(const std::string& value) { path = value; }
  const std::vector<uint8_t*>& GetFrames() const { return frames; }
  // The buffer of frame index, null outside.
  uint8_t* GetFrame(int index) const {
    return index >= 0 && size_t(index) < frames.size() ? frames[size_t(index)] : nullptr;
  }
  bool GetLoop() const { return loop; }
  int GetFrameCount() const { return frameCount; }
  void SetFrameCount(int count) { frameCount = count; }
  int GetGridColumns() const { return gridColumns; }
  int GetGridRows() const { return gridRows; }
  const std::vector<GRPMATRIX>& GetCellTransforms() const { return cellTransforms; }
  std::vector<GRPMATRIX>& GetCellTransforms() { return cellTransforms; }
  int GetWidth() const { return width; }
  int GetHeight() const { return height; }
  int GetChannels() const { return channels; }
  int GetBitsPerPixel() const { return bitsPerPixel; }
  int GetBufferCount() const { return bufferCount; }
  int GetByteSize() const { return byteSize; }
  void SetByteSize(int size) { byteSize = size; }
  bool IsFloat() const { return isFloat; }

 protected:
  // The whole file at path, read through the graphics factory's file
  // object; null when it cannot be opened or read (or is empty).
  static std::unique_ptr<GRPFILE> ReadWholeFile(const std::string& path);
  // Frees every frame buffer (a shared block once) and empties the list.
  void FreeFrames();
  void AppendIdentityTransforms(int count);
  // width x height x channels as the int the image records, capped at the
  // largest int for pictures beyond 2 GB.
  static int ByteSizeOf(int width, int height, int channels);

  std::string name;
  std::string path;
  std::vector<uint8_t*> frames;
  bool loop = false;
  int frameCount = 1;
  int gridColumns = 1;
  int gridRows = 1;
  std::vector<GRPMATRIX> cellTransforms;
  int width = 0;
  int height = 0;
  int channels = 0;
  int bitsPerPixel = 0;
  int bufferCount = 0;
  int byteSize = 0;
  bool isFloat = false;
  // How many leading entries of frames point into one block that starts at
  // frames[0] (the GIF decoder's); the block is freed once, through frames[0].
  size_t framesInBlock = 0;
};

// PNG and animated PNG: every frame arrives as decoded (a still picture with
// its own channel count) or composed (an animation's RGBA canvases).
class IMAGEPNG : public IMAGE {
 public:
  // Logs "PNG load failed" when the frame reader fails; a file that cannot
  // be read fails without a line.
  bool Load() override;
  // Frame 0 as a PNG file at the path.
  bool Save() override;
};

// GIF with all its frames, pointers into one block, and their delays.
class IMAGEGIF : public IMAGE {
 public:
  ~IMAGEGIF() override;
  bool Load() override;
  // One delay per frame, in milliseconds; null before a load.
  const int* GetDelays() const { return delays; }

 private:
  int* delays = nullptr;
};

// Read as the plain class reads: only what stb_image can decode.
class IMAGEDDS : public IMAGE {
 public:
  bool Load() override;
};

// One frame of 32-bit floats; bits per pixel reads 16 x channels.
class IMAGEHDR : public IMAGE {
 public:
  bool Load() override;
};

// TIFF through the engine's own decoder (TIFF.h): the first image of the
// file as decoded, 2 (grey, alpha), 4 (RGBA or CMYK) or 5 (CMYK, alpha)
// channels, rows top-down, one frame.
class IMAGETIF : public IMAGE {
 public:
  // Reads the file at the path whole and decodes it; the decode's answer.
  bool Load() override;
  // Decodes a whole TIFF file in memory (any version word but 0). On
  // failure the image keeps what it had.
  bool LoadFromMemory(const uint8_t* data, int32_t size) override;
  // Reads the image file directory at cursor, an offset into the data being
  // decoded. False outside a decode, for an entry count of 0, a directory or
  // value that reaches past the data, or values that cannot be stored.
  virtual bool Read(uint32_t cursor, std::vector<TiffEntry>& entries);

 protected:
  // While a decode runs: the byte order of the data (1 big-endian, 2
  // little-endian), its first byte (the base of every offset in the file)
  // and its size.
  uint16_t byteOrder = 0;
  const uint8_t* dataBase = nullptr;
  uint32_t dataSize = 0;
};

// The process-wide store of images by name. It owns what it holds until
// Clear; a mutex guards the map, since the load thread and the main thread
// both add to it.
class IMAGECACHE {
 public:
  // Made on first use; the first call comes from one thread.
  static IMAGECACHE* GetInstance();
  // Clears the cache and deletes it; the next GetInstance makes a new one.
  static void DestroyInstance();

  // Stores the image under its name. An image already stored under that
  // name is no longer the cache's: it is not deleted (textures may still
  // point at it). Null is ignored.
  void Add(IMAGE* image);
  // As Add, in one step: the image it displaced (null when none), whose
  // owner the caller finds.
  IMAGE* Replace(IMAGE* image);
  // The image already stored under the image's name when there is one (the
  // caller still owns its own), else stores the image and answers it: two
  // threads that decoded the same picture at once end with one of them.
  IMAGE* Share(IMAGE* image);
  // The image stored under name, or null.
  IMAGE* Find(const std::string& name);
  size_t GetCount();
  // Create (path), named by the path and added; null for a name without '.'.
  IMAGE* Load(const std::string& path);
  // One new image (not cached) holding the frames of every listed file in
  // order; paths that give no image are skipped.
  IMAGE* LoadSequence(const std::vector<std::string>& paths);
  // Deletes every distinct image once, in key order (one image may be kept
  // under two names), and empties the map.
  void Clear();

 private:
  IMAGECACHE();
  ~IMAGECACHE();
  IMAGECACHE(const IMAGECACHE&) = delete;
  IMAGECACHE& operator=(const IMAGECACHE&) = delete;

  std::map<std::string, IMAGE*> images;
  ZMUTEX* mutex = nullptr;
};

}  // namespace QUORL
