// GRPRENDERTARGET: the pixel copy written out as a raw frame, a PNG file and
// base64 PNG text, encoded through QUORL::STB.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "BASE64.h"
#include "FACTORY.h"
#include "GRPFILE.h"
#include "GRPRENDERTARGET.h"
#include "LOG.h"
#include "STB.h"

namespace {

// The pixel copy with its rows in the opposite order: GL's bottom-up rows
// become the top-down rows of files.
std::unique_ptr<unsigned char[]> FlippedRows(const unsigned char* pixels, int32_t width, int32_t height) {
  const size_t row = static_cast<size_t>(width) * 4;
  std::unique_ptr<unsigned char[]> flipped(new unsigned char[row * static_cast<size_t>(height)]);
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(flipped.get() + row * static_cast<size_t>(height - 1 - y), pixels + row * static_cast<size_t>(y), row);
  return flipped;
}

}  // namespace

bool GRPRENDERTARGET::SaveAsRaw(const std::string& path) {
  if (!HasPixels("GRPRENDERTARGET::SaveAsRaw")) return false;
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  std::unique_ptr<GRPFILE> file(factory ? factory->CreateFile() : nullptr);
  // Create empties an existing file, so a smaller frame leaves no stale tail.
  if (!file || file->Create(path) != 0) {
    QUORL::DEBUG::Print(3, "GRPRENDERTARGET::SaveAsRaw", "Unable to save Frame");
    return false;
  }
  const uint32_t row = static_cast<uint32_t>(width) * 4;
  for (int32_t y = height - 1; y >= 0; --y) file->Write(pixels + static_cast<size_t>(row) * y, row);
  file->Close();
  return true;
}

bool GRPRENDERTARGET::SaveAsPNG(const std::string& path) {
  if (!HasPixels("GRPRENDERTARGET::SaveAsPNG")) return false;
  std::unique_ptr<unsigned char[]> upright = FlippedRows(pixels, width, height);
  if (!QUORL::STB::WritePNG(path.c_str(), width, height, 4, upright.get(), width * 4)) {
    QUORL::DEBUG::Print(3, "GRPRENDERTARGET::SaveAsPNG", "Unable to write %s", path.c_str());
    return false;
  }
  return true;
}

bool GRPRENDERTARGET::EncodePNGBase64(std::string& out) {
  if (!HasPixels("GRPRENDERTARGET::EncodePNGBase64")) return false;
  int length = 0;
  uint8_t* png = QUORL::STB::WritePNGToMemory(width, height, 4, pixels, &length);
  if (!png) {
    QUORL::DEBUG::Print(3, "GRPRENDERTARGET::EncodePNGBase64", "Unable to encode the frame");
    return false;
  }
  out = Base64Encode(png, static_cast<size_t>(length));
  QUORL::STB::Free(png);
  return true;
}
