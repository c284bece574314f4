// The steps of the TIFF decoder, shared by its two front ends. Each step
// answers TIFF_OK or a negative code; the front ends turn codes into their
// null or false results.
//
//   TiffSource             where the file's bytes come from (memory or a stream)
//   ReadTiffHeader         byte-order mark, version word, first directory offset
//   ReadTiffEntries        one image file directory
//   ApplyTiffEntries       entries -> TiffDirectory, with the tag errors
//   CheckTiffLayout        piece tables, limits, every piece inside the data
//   DecodeTiffPicture      strips or tiles -> the picture
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "TIFF.h"

inline constexpr int TIFF_OK = 0;
inline constexpr int TIFF_NO_MEMORY = -1;
inline constexpr int TIFF_MALFORMED = -2;

// A view of the file's bytes by offset from its start.
class TiffSource {
 public:
  virtual ~TiffSource() = default;
  uint64_t Size() const { return size; }
  // length bytes at offset, or null when any of them lies outside the data
  // or cannot be read. The bytes stay valid until the next Fetch.
  virtual const uint8_t* Fetch(uint64_t offset, size_t length) = 0;
  // Whether length bytes at offset lie inside the data (64-bit, no wrap).
  bool Holds(uint64_t offset, uint64_t length) const { return offset <= size && length <= size - offset; }

 protected:
  uint64_t size = 0;
};

class TiffMemorySource : public TiffSource {
 public:
  TiffMemorySource(const uint8_t* data, uint64_t length) : data(data) { size = length; }
  const uint8_t* Fetch(uint64_t offset, size_t length) override {
    return Holds(offset, length) ? data + offset : nullptr;
  }

 private:
  const uint8_t* data;
};

// Reads through a FILE stream on demand; its size is taken once, at the start.
class TiffFileSource : public TiffSource {
 public:
  explicit TiffFileSource(FILE* file);
  const uint8_t* Fetch(uint64_t offset, size_t length) override;

 private:
  FILE* file;
  std::vector<uint8_t> scratch;
};

// byteOrder receives 1 (big-endian) or 2 (little-endian). The version word
// must be 42 when strictVersion is set, else any value but 0.
int ReadTiffHeader(TiffSource& source, bool strictVersion, int& byteOrder, uint32_t& directoryOffset);

// Reads the directory at offset. An entry count of 0 fails when emptyFails
// is set (an empty list otherwise); a directory or value that reaches past
// the data fails.
int ReadTiffEntries(TiffSource& source, int byteOrder, uint32_t offset, bool emptyFails,
                    std::vector<TiffEntry>& entries);

// Defaults, the byte order, then every entry in order by tag.
int ApplyTiffEntries(const std::vector<TiffEntry>& entries, int byteOrder, TiffDirectory& directory);

// The layout check and the limits; tiles take the strip tables when theirs
// are missing. Every piece of the table in use must lie inside the data.
// problem, when given, receives what is wrong on failure.
int CheckTiffLayout(TiffDirectory& directory, const TiffSource& source, const char** problem = nullptr);

// What a refusal of a TIFF file is logged under and names
// (QUORL::PictureRefused: "<file>: TIFF picture refused: <reason>"): every
// refusal says what is wrong with the file.
inline constexpr const char* TIFF_SOURCE = "TIFF";
inline constexpr const char* TIFF_PICTURE = "TIFF picture";

// Decodes every piece into a new picture (malloc'd, width x height x the
// format's bytes); format receives the format code. Null on failure.
uint8_t* DecodeTiffPicture(TiffSource& source, const TiffDirectory& directory, int& format);

// The file front end's run of every step: the version must be 42 and an
// empty directory is read as such. width and height are set once the layout
// check has passed; null on any failure.
uint8_t* DecodeTiffFile(TiffSource& source, int& width, int& height, int& format);

// ---------------------------------------------------------------- samples

// How the samples of a piece become picture bytes: prepared once per picture
// from the directory.
struct TiffConversion {
  const TiffDirectory* directory = nullptr;
  int64_t photometric = -1;
  int outputBytes = 4;  // bytes of a picture pixel
  int pieceBytes = 4;   // bytes of a picture pixel that a piece sets
  bool wholeBytes = true;
  bool bigEndian = false;
  bool predictor = false;  // the samples are differenced (undone before conversion)
  int samples = 0;
  int bits[16] = {};
  int kind[16] = {};              // how each channel is read (see TIFFSAMPLES.cpp)
  size_t channelOffset[16] = {};  // byte offset of each sample in a pixel
  size_t channelBytes[16] = {};
  size_t significant[16] = {};  // the most significant byte within the sample
  size_t pixelBytes = 0;        // whole-byte pixels
  uint64_t pixelBits = 0;
  double minimum[16] = {};
  double maximum[16] = {};
};

// Where a piece lands: the picture, its width, the piece's top-left pixel.
struct TiffPlacement {
  uint8_t* picture = nullptr;
  int64_t pictureWidth = 0;
  int64_t x = 0;
  int64_t y = 0;
};

int PrepareTiffConversion(const TiffDirectory& directory, int outputBytes, TiffConversion& conversion);

// The bytes a decompressed piece of pieceWidth x rows pixels holds (plane -1
// for chunky pieces, else the plane's channel); UINT64_MAX when it does not
// fit in 64 bits.
uint64_t TiffPieceBytes(const TiffConversion& conversion, int64_t pieceWidth, int64_t rows, int plane);

// The horizontal predictor (Predictor 2) is undone on the samples as stored,
// each a whole sample of the file's width in the file's byte order, as
// libtiff does: on samples of 8, 16, 32 or 64 bits, all of one width.
// TiffPredictorReadable says whether a picture's samples are such (bits
// receives their width, 0 when they differ).
bool TiffPredictorReadable(const TiffConversion& conversion, int& bits);

// Undoes the predictor in place over a decompressed piece of pieceWidth x
// rows pixels (plane -1 for chunky pieces, else the plane's channel); a
// row cut short by the end of the data is undone as far as it goes.
void UndoTiffPredictor(const TiffConversion& conversion, uint8_t* data, size_t length, int64_t pieceWidth, int64_t rows,
                       int plane);

// Converts the decompressed piece (length bytes) into the picture. Pixels
// left of the picture's right edge are written, rows must already be clipped
// to the picture; pixels without data are left alone.
int ConvertTiffPiece(const TiffConversion& conversion, const uint8_t* data, size_t length, int64_t pieceWidth,
                     int64_t rows, int plane, const TiffPlacement& placement);
