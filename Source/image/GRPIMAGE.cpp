// GRPIMAGE: frames, the stb_image decoding every format shares, flipping,
// texture-detail scaling, placeholders.
//
// The texture detail scales every frame down by area (PICTURESCALE.h): the
// mean of the pixels each new one covers, the plain box mean of 2 x 2, 4 x 4
// or 8 x 8 pixels at the halving levels. Its work is linear in the frames'
// bytes, which the decoders bound (on the main thread, to what one frame
// may decode), and it reads the stop request as it goes: once the program
// is ending the image is left as it was and the scaling answers false.
#include "GRPIMAGE.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "BASE64.h"
#include "FACTORY.h"
#include "FILELIMITS.h"
#include "GRPCONFIG.h"
#include "GRPFACTORY.h"
#include "GRPFILE.h"
#include "LOADBUDGET.h"
#include "LOG.h"
#include "STB.h"
#include "STOPREQUEST.h"
#include "image/PICTUREFILE.h"
#include "image/PICTURESCALE.h"

GRPIMAGE::~GRPIMAGE() { ReleaseFrames(); }

std::vector<uint8_t> GRPIMAGE::ReadWholeFile(const std::string& path) {
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  GRPFACTORY* graphics = factory ? factory->GetGraphicsFactory() : nullptr;
  std::unique_ptr<GRPFILE> file(graphics ? graphics->CreateFile() : nullptr);
  if (!file || file->Open(path, GRPFILE::MODE_READ) != 0) return {};
  std::vector<uint8_t> bytes;
  if (QUORL::ReadAllWithin(*file, QUORL::FILE_PICTURE, "GRPIMAGE::ReadWholeFile") != 0 && file->GetData() &&
      file->GetSize() <= uint32_t(INT32_MAX))
    bytes.assign(file->GetData(), file->GetData() + file->GetSize());
  else if (file->GetFullSize() == 0)
    QUORL::DEBUG::Print(4, "GRPIMAGE::ReadWholeFile", "%s: picture refused: the file is empty", path.c_str());
  file->Close();
  return bytes;
}

void GRPIMAGE::ReleaseFrames() {
  if (frames)
    for (int i = 0; i < bufferCount; ++i) QUORL::STB::Free(frames[i]);
  QUORL::STB::Free(frames);
  frames = nullptr;
  bufferCount = 0;
}

bool GRPIMAGE::AllocateFrames(int count) {
  ReleaseFrames();
  if (count <= 0) return true;
  frames = static_cast<uint8_t**>(std::calloc(size_t(count), sizeof(uint8_t*)));
  if (!frames) return false;
  bufferCount = count;
  return true;
}

bool GRPIMAGE::FreeData() {
  ReleaseFrames();
  return true;
}

uint8_t* GRPIMAGE::GetData(int index) { return frames && index >= 0 && index < bufferCount ? frames[index] : nullptr; }

int GRPIMAGE::ByteSizeOf(int w, int h, int c) {
  // Sides from a file's header may be anything: the product is taken in
  // steps that cannot overflow.
  if (w <= 0 || h <= 0 || c <= 0) return 0;
  const uint64_t pixels = uint64_t(w) * uint64_t(h);
  return pixels > uint64_t(INT32_MAX) / uint64_t(c) ? 0 : int(pixels * uint64_t(c));
}

int GRPIMAGE::GetDataSize() { return ByteSizeOf(width, height, channels); }

bool GRPIMAGE::DecodeStill(const uint8_t* data, int32_t size) {
  if (!data || size <= 0) return false;
  int w = 0;
  int h = 0;
  int n = 0;
  if (!QUORL::STB::InfoFromMemory(data, size, &w, &h, &n)) return false;
  const int requested = n == 4 ? 4 : 3;
  uint8_t* pixels = QUORL::STB::LoadFromMemory(data, size, &w, &h, &n, requested);
  if (!pixels) return false;
  if (!AllocateFrames(1)) {
    QUORL::STB::Free(pixels);
    return false;
  }
  width = w;
  height = h;
  channels = requested;
  bitsPerPixel = 8 * requested;
  frames[0] = pixels;
  FlipVertical();
  return true;
}

bool GRPIMAGE::Load(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  const uint8_t* data = bytes.data();
  const int32_t size = int32_t(bytes.size());
  int w = 0, h = 0, n = 0;
  if (size > 0 && !QUORL::STB::InfoFromMemory(data, size, &w, &h, &n)) {
    // Said, so that the caller's "Unable to open file" is not all there is.
    const bool tiff = size >= 4 && (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0);
    QUORL::DEBUG::Print(4, "GRPIMAGE::Load", "%s: picture refused: %s", path.c_str(),
                        tiff ? "a TIFF file, which the image factory's load does not read (GRPIMAGETIF::LoadTIF does)"
                             : "its header is not one of a picture format that is read");
    return false;
  }
  return DecodeStill(data, size);
}

bool GRPIMAGE::LoadFromMemory(const uint8_t* data, int32_t size) {
  std::optional<QUORL::LOADBUDGET::READING> reading;
  if (!path.empty()) reading.emplace(path);  // a refusal names the picture
  const auto bound = QUORL::LOADBUDGET::TEXTUREBOUND::Scaled(TextureQualityScale());
  return DecodeStill(data, size) && ApplyTextureQuality();
}

bool GRPIMAGE::LoadFromBase64String(const std::string& text) {
  ZVECTOR<std::string> texts;
  texts.Add(text);
  return LoadFromBase64(texts);
}

bool GRPIMAGE::LoadFromBase64(const ZVECTOR<std::string>& texts) {
  std::vector<uint8_t> bytes;
  for (uint32_t i = 0; i < texts.GetSize(); ++i) {
    const std::vector<uint8_t> chunk = Base64Decode(texts.Get(i));
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  }
  if (bytes.size() > size_t(INT32_MAX)) return false;
  return LoadFromMemory(bytes.data(), int32_t(bytes.size()));
}

double GRPIMAGE::TextureQualityScale() {
  switch (GRPCONFIG::TextureDetail) {
    case 1: return 0.125;
    case 2: return 0.25;
    case 3: return 0.5;
    case 4: return 0.75;
    default: return 1.0;
  }
}

bool GRPIMAGE::ApplyTextureQuality() {
  // Float pixels would be scaled as bytes: they keep their size.
  if (IsFloat() || !frames) return true;
  const double scale = TextureQualityScale();
  if (scale == 1.0) return true;
  // The factors are binary fractions: the products are the sides divided.
  const int newWidth = int(double(width) * scale);
  const int newHeight = int(double(height) * scale);
  const uint64_t newBytes = uint64_t(ByteSizeOf(newWidth, newHeight, channels));
  // Every frame is scaled before any is replaced, so that running out of
  // memory leaves all of them at the old size, and the stop request all of
  // them as they were.
  std::vector<uint8_t*> resized(size_t(bufferCount), nullptr);
  bool complete = true;
  for (int i = 0; i < bufferCount && complete; ++i) {
    if (!frames[i]) continue;
    resized[i] = QUORL::PICTURESCALE::ScaleDown(frames[i], width, height, channels, newWidth, newHeight);
    // A side of 0 leaves frames of no bytes; a one-byte buffer keeps them
    // non-null for callers that copy GetDataSize bytes.
    if (!resized[i] && (newWidth <= 0 || newHeight <= 0)) resized[i] = static_cast<uint8_t*>(std::malloc(1));
    complete = resized[i] != nullptr;
  }
  for (int i = 0; i < bufferCount; ++i) {
    if (!complete) {
      QUORL::STB::Free(resized[i]);
    } else if (frames[i]) {
      // The smaller frame takes what it needs of the charge; the rest goes
      // back with the old one.
      QUORL::LOADBUDGET::Transfer(frames[i], resized[i], newBytes);
      QUORL::STB::Free(frames[i]);
      frames[i] = resized[i];
    }
  }
  if (!complete) return !QUORL::STOPREQUEST::Requested();
  width = newWidth;
  height = newHeight;
  byteSize = ByteSizeOf(width, height, channels);
  return true;
}

bool GRPIMAGE::SetData(uint8_t* pixels, int newWidth, int newHeight, int newChannels) {
  width = newWidth;
  height = newHeight;
  if (frames) FreeData();
  AllocateFrames(1);
  if (frames)
    frames[0] = pixels;
  else
    QUORL::STB::Free(pixels);
  channels = newChannels;
  return false;
}

bool GRPIMAGE::Save(const std::string&) { return true; }

bool GRPIMAGE::FlipVertical() {
  // The header's sizes of an image without frames may be anything: the
  // temporary row is made only for frames that hold such rows.
  if (width <= 0 || height <= 0 || channels <= 0 || bufferCount == 0) return true;
  const size_t row = size_t(width) * size_t(channels) * size_t(BytesPerSample());
  std::vector<uint8_t> temporary(row);
  for (int f = 0; f < bufferCount; ++f) {
    uint8_t* pixels = GetData(f);
    if (!pixels) continue;
    for (int r = 0; r < height / 2; ++r) {
      uint8_t* top = pixels + size_t(r) * row;
      uint8_t* bottom = pixels + size_t(height - 1 - r) * row;
      std::memcpy(temporary.data(), top, row);
      std::memcpy(top, bottom, row);
      std::memcpy(bottom, temporary.data(), row);
    }
  }
  return true;
}

bool GRPIMAGE::SpareOperation(void*) { return true; }

void GRPIMAGE::CreateBlank(int newWidth, int newHeight, int bits) {
  width = newWidth;
  height = newHeight;
  bitsPerPixel = bits;
  frameCount = 1;
  // Channels follow the bits so that GetDataSize matches the buffer.
  const int pixelBytes = bits / 8 > 0 ? bits / 8 : 1;
  channels = pixelBytes;
  const size_t pixels = size_t(newWidth > 0 ? newWidth : 0) * size_t(newHeight > 0 ? newHeight : 0);
  const size_t bytes = pixels * size_t(pixelBytes);
  if (!AllocateFrames(1)) return;
  frames[0] = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
  if (!frames[0]) return;
  std::memset(frames[0], 255, bytes);
  // With one byte per pixel the second byte is the next pixel's: the last
  // pixel has none.
  for (size_t i = 0; i < pixels; ++i)
    if (i * size_t(pixelBytes) + 1 < bytes) frames[0][i * size_t(pixelBytes) + 1] = 0;
}

void GRPIMAGE::WriteRaw(const std::string& target) {
  const int size = GetDataSize();
  uint8_t* pixels = GetData(0);
  QUORL::WritePictureFile(target, pixels, pixels && size > 0 ? size_t(size) : 0, "GRPIMAGE::WriteRaw");
}
