// QUORL::IMAGE: frames, the plain class's file and memory decoding.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "FACTORY.h"
#include "FILELIMITS.h"
#include "GRPFACTORY.h"
#include "GRPFILE.h"
#include "IMAGE.h"
#include "LOADBUDGET.h"
#include "LOG.h"
#include "STB.h"

namespace QUORL {

int IMAGE::ByteSizeOf(int width, int height, int channels) {
  const int64_t bytes = int64_t(width) * height * channels;
  return bytes > INT32_MAX ? INT32_MAX : int(bytes);
}

IMAGE::~IMAGE() { FreeFrames(); }

void IMAGE::FreeFrames() {
  for (size_t i = 0; i < frames.size(); ++i)
    if (i == 0 || i >= framesInBlock) STB::Free(frames[i]);
  frames.clear();
  framesInBlock = 0;
}

std::unique_ptr<GRPFILE> IMAGE::ReadWholeFile(const std::string& path) {
  FACTORY* factory = FACTORY::Instance();
  GRPFACTORY* graphics = factory ? factory->GetGraphicsFactory() : nullptr;
  std::unique_ptr<GRPFILE> file(graphics ? graphics->CreateFile() : nullptr);
  if (!file || file->Open(path, GRPFILE::MODE_READ) != 0 ||
      ReadAllWithin(*file, FILE_PICTURE, "QUORL::IMAGE::ReadWholeFile") == 0 || !file->GetData() ||
      file->GetSize() > uint32_t(INT32_MAX))
    return nullptr;
  return file;
}

void IMAGE::AppendIdentityTransforms(int count) {
  for (int i = 0; i < count; ++i) {
    GRPMATRIX identity;
    identity.LoadIdentity();
    cellTransforms.push_back(identity);
  }
}

bool IMAGE::Load() {
  std::unique_ptr<GRPFILE> file = ReadWholeFile(path);
  if (!file) {
    DEBUG::Print(4, "QUORL::IMAGE::Load", "Read Failed");
    return false;
  }
  const uint8_t* data = file->GetData();
  const int32_t size = int32_t(file->GetSize());
  int w = 0;
  int h = 0;
  int n = 0;
  if (!STB::InfoFromMemory(data, size, &w, &h, &n)) {
    DEBUG::Print(4, "QUORL::IMAGE::Load", "Image Failed");
    return false;
  }
  if (n < 1 || n > 4) return false;
  int fileChannels = 0;
  uint8_t* pixels = STB::LoadFromMemory(data, size, &w, &h, &fileChannels, n);
  if (!pixels) {
    DEBUG::Print(4, "QUORL::IMAGE::Load", "Read Failed");
    return false;
  }
  SetPixels(pixels, w, h, n);
  byteSize = ByteSizeOf(w, h, n);
  AppendIdentityTransforms(frameCount);
  return true;
}

bool IMAGE::Save() { return true; }

bool IMAGE::LoadFromMemory(const uint8_t* data, int32_t size) {
  std::optional<LOADBUDGET::READING> reading;  // a refusal names the picture
  const std::string& called = path.empty() ? name : path;
  if (!called.empty()) reading.emplace(called);
  int w = 0;
  int h = 0;
  int n = 0;
  if (!STB::InfoFromMemory(data, size, &w, &h, &n)) return false;
  const int requested = n == 4 ? 4 : 3;
  if (uint8_t* pixels = STB::LoadFromMemory(data, size, &w, &h, &n, requested))
    return SetPixels(pixels, w, h, requested);

  // Recognised but not decoded: the TIFF decoder may read what stb_image
  // cannot. Its frame is adopted, so the temporary must not free it.
  IMAGETIF tif;
  if (!tif.LoadFromMemory(data, size) || tif.GetFrames().empty()) return false;
  uint8_t* pixels = tif.frames[0];
  tif.frames.clear();
  tif.framesInBlock = 0;
  return SetPixels(pixels, tif.width, tif.height, tif.channels);
}

bool IMAGE::SetPixels(uint8_t* pixels, int newWidth, int newHeight, int newChannels) {
  width = newWidth;
  height = newHeight;
  channels = newChannels;
  bitsPerPixel = newChannels * 8;
  AllocateFrames(0);
  frames.push_back(pixels);
  bufferCount = 1;
  frameCount = 1;
  return true;
}

uint8_t* IMAGE::DetachPixels() {
  if (frames.empty()) return nullptr;
  uint8_t* pixels = frames[0];
  frames.erase(frames.begin());
  // The rest of a block went with its first buffer; separate buffers are ours.
  for (size_t i = 0; i < frames.size(); ++i)
    if (i + 1 >= framesInBlock) STB::Free(frames[i]);
  frames.clear();
  framesInBlock = 0;
  bufferCount = 0;
  return pixels;
}

bool IMAGE::AllocateFrames(int count) {
  FreeFrames();
  const size_t bytes =
      size_t(width > 0 ? width : 0) * size_t(height > 0 ? height : 0) * size_t(channels > 0 ? channels : 0);
  for (int i = 0; i < count; ++i) frames.push_back(static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1)));
  frameCount = count;
  return true;
}

int IMAGE::AppendFrames(const IMAGE& other) {
  const size_t bytes = size_t(other.width > 0 ? other.width : 0) * size_t(other.height > 0 ? other.height : 0) *
                       size_t(other.channels > 0 ? other.channels : 0);
  const size_t count = std::min(size_t(other.bufferCount > 0 ? other.bufferCount : 0), other.frames.size());
  for (size_t i = 0; i < count; ++i) {
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    if (!copy) break;
    if (bytes && other.frames[i]) std::memcpy(copy, other.frames[i], bytes);
    // The copy is what is kept (the other picture is usually deleted right
    // after): the charge for these bytes goes with it, from the buffer that
    // held them (a frame inside a joint block: the block's first).
    const uint8_t* holder = i < other.framesInBlock ? other.frames[0] : other.frames[i];
    LOADBUDGET::Transfer(holder, copy, bytes);
    frames.push_back(copy);
  }
  width = other.width;
  height = other.height;
  channels = other.channels;
  bitsPerPixel = other.bitsPerPixel;
  frameCount = bufferCount = int(frames.size());
  return bufferCount;
}

void IMAGE::SplitIntoGrid(int columns, int rows, int marginX, int marginY, int spacingX, int spacingY) {
  if (columns < 1) columns = 1;
  if (rows < 1) rows = 1;
  frameCount = 1;
  cellTransforms.clear();
  gridColumns = columns;
  gridRows = rows;
  // A picture that never loaded has no texture space to divide.
  if (width == 0 || height == 0) return;
  // In 64 bits: margins and spacing come from texture descriptions.
  const int64_t cellWidth = (int64_t(width) - marginX - int64_t(spacingX) * (columns - 1)) / columns;
  const int64_t cellHeight = (int64_t(height) - marginY - int64_t(spacingY) * (rows - 1)) / rows;
  const float scaleX = float(cellWidth) / float(width);
  const float scaleY = float(cellHeight) / float(height);
  // A node without rotation would build the same translation x scale.
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      const float left = float(marginX + (spacingX + cellWidth) * column) / float(width);
      const float top = float(marginY + (spacingY + cellHeight) * row) / float(height);
      GRPMATRIX translation;
      GRPMATRIX scale;
      GRPMATRIX cell;
      translation.Translate(left, top, 0.0f);
      scale.Scale(scaleX, scaleY, 1.0f);
      cell.SetProduct(translation, scale);
      cellTransforms.push_back(cell);
    }
}

}  // namespace QUORL
