// QUORL::IMAGETIF: the TIFF decoder's memory front end.
#include "GRPFILE.h"
#include "IMAGE.h"
#include "tiff/TIFFDECODER.h"

namespace QUORL {

namespace {

// Forgets the data when a decode ends, however it ends.
struct DecodeScope {
  uint16_t& byteOrder;
  const uint8_t*& dataBase;
  uint32_t& dataSize;
  ~DecodeScope() {
    byteOrder = 0;
    dataBase = nullptr;
    dataSize = 0;
  }
};

}  // namespace

bool IMAGETIF::Load() {
  std::unique_ptr<GRPFILE> file = ReadWholeFile(path);
  if (!file) return false;
  const bool decoded = LoadFromMemory(file->GetData(), int32_t(file->GetSize()));
  file->Close();
  return decoded;
}

bool IMAGETIF::Read(uint32_t cursor, std::vector<TiffEntry>& entries) {
  entries.clear();
  if (!dataBase) return false;
  TiffMemorySource source(dataBase, dataSize);
  return ReadTiffEntries(source, byteOrder, cursor, true, entries) == TIFF_OK;
}

bool IMAGETIF::LoadFromMemory(const uint8_t* data, int32_t size) {
  if (!data || size <= 0) return false;
  TiffMemorySource source(data, uint64_t(size));
  int order = 0;
  uint32_t directoryOffset = 0;
  if (ReadTiffHeader(source, false, order, directoryOffset) != TIFF_OK) return false;

  DecodeScope scope{byteOrder, dataBase, dataSize};
  byteOrder = uint16_t(order);
  dataBase = data;
  dataSize = uint32_t(size);
  std::vector<TiffEntry> entries;
  if (!Read(directoryOffset, entries)) return false;
  TiffDirectory directory;
  if (ApplyTiffEntries(entries, order, directory) != TIFF_OK) return false;
  entries.clear();
  if (CheckTiffLayout(directory, source) != TIFF_OK) return false;
  int format = TIFF_FORMAT_NONE;
  uint8_t* pixels = DecodeTiffPicture(source, directory, format);
  if (!pixels) return false;

  // The decoder's buffer comes from malloc, like every frame: it is adopted
  // as the frame, laid out as decoded.
  const int pixelBytes = TiffFormatBytes(format);
  SetPixels(pixels, int(directory.width), int(directory.height), pixelBytes);
  byteSize = ByteSizeOf(width, height, channels);
  return true;
}

}  // namespace QUORL
