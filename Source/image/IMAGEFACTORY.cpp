// QUORL::IMAGE's makers: by file name, of one colour, from base64 text.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "BASE64.h"
#include "IMAGE.h"
#include "LOADBUDGET.h"

namespace QUORL {

namespace {

// (int)(value x 255) & 0xFF, with the conversion kept defined: a colour read
// from text may be NaN or far out of range (NaN gives 0; beyond the int
// range the nearest int).
uint8_t ChannelByte(float value) {
  const float scaled = value * 255.0f;
  int whole = 0;
  if (scaled >= 2147483647.0f)
    whole = INT_MAX;
  else if (scaled <= -2147483648.0f)
    whole = INT_MIN;
  else if (scaled == scaled)
    whole = int(scaled);
  return uint8_t(whole & 0xFF);
}

}  // namespace

IMAGE* IMAGE::Create(const std::string& name) {
  // The extension runs from the first '.' of the whole name, so a dotted
  // folder or a second dot falls to the plain class.
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return nullptr;
  const std::string extension = name.substr(dot);
  IMAGE* image;
  if (extension == ".png")
    image = new IMAGEPNG;
  else if (extension == ".gif")
    image = new IMAGEGIF;
  else if (extension == ".dds")
    image = new IMAGEDDS;
  else if (extension == ".hdr")
    image = new IMAGEHDR;
  else if (extension == ".tif")
    image = new IMAGETIF;
  else
    image = new IMAGE;
  image->path = name;
  const LOADBUDGET::READING reading(name);  // a refusal names the file
  image->Load();
  return image;
}

IMAGE* IMAGE::CreateSolid(COLOR colour, int width, int height) {
  IMAGE* image = new IMAGE;
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  const uint8_t pixel[4] = {ChannelByte(colour.R()), ChannelByte(colour.G()), ChannelByte(colour.B()),
                            ChannelByte(colour.A())};
  const size_t row = size_t(width) * 4;
  uint8_t* pixels = static_cast<uint8_t*>(std::malloc(row * size_t(height) + 1));
  if (pixels) {
    for (int x = 0; x < width; ++x) std::memcpy(pixels + size_t(x) * 4, pixel, 4);
    for (int y = 1; y < height; ++y) std::memcpy(pixels + row * size_t(y), pixels, row);
  }
  image->bitsPerPixel = 32;
  image->bufferCount = 1;
  image->SetPixels(pixels, width, height, 4);
  return image;
}

IMAGE* IMAGE::CreateFromBase64(const std::vector<std::string>& chunks, const std::string& name) {
  IMAGE* image = new IMAGE;
  image->name = name;
  // Each chunk is a complete base64 text of its own: decoding them
  // separately keeps padding in one chunk from ending the next.
  std::vector<uint8_t> bytes;
  for (const std::string& chunk : chunks) {
    const std::vector<uint8_t> decoded = Base64Decode(chunk);
    bytes.insert(bytes.end(), decoded.begin(), decoded.end());
  }
  if (!bytes.empty() && bytes.size() <= size_t(INT32_MAX)) image->LoadFromMemory(bytes.data(), int32_t(bytes.size()));
  IMAGECACHE::GetInstance()->Add(image);
  return image;
}

IMAGE* IMAGE::CreateEmpty() { return new IMAGE; }

}  // namespace QUORL
