// GRPTEXTURE, CPU side: the creation operations, image frames and sprite
// frames. The GL side is in GRPTEXTUREGPU.cpp.
#include "GRPTEXTURE.h"

#include <algorithm>
#include <cstring>

#include "GRPIMAGE.h"
#include "LOADBUDGET.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"

namespace {
constexpr int32_t CubeFaces = 6;
constexpr int64_t MaxSpriteFrames = 65536;
}  // namespace

GRPTEXTURE::GRPTEXTURE() = default;

// ================================================================ frame buffers

void GRPTEXTURE::AllocateFrames(int32_t count, int64_t size) {
  frames.clear();
  QUORL::LOADBUDGET::Release(&frames);
  frames.resize(static_cast<size_t>(std::max(count, 0)));
  for (auto& frame : frames) frame.assign(static_cast<size_t>(std::max<int64_t>(size, 0)), 0);
}

void GRPTEXTURE::FillFrame(int32_t index, const uint8_t* pixels, int64_t size) {
  if (index < 0 || static_cast<size_t>(index) >= frames.size()) return;
  std::vector<uint8_t>& frame = frames[static_cast<size_t>(index)];
  frame.assign(static_cast<size_t>(std::max<int64_t>(size, 0)), 0);
  if (pixels && size > 0) std::memcpy(frame.data(), pixels, static_cast<size_t>(size));
}

const uint8_t* GRPTEXTURE::GetFrameData(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= frames.size()) return nullptr;
  return frames[static_cast<size_t>(index)].data();
}

// ================================================================ creation

bool GRPTEXTURE::Create(const void* pixels, int64_t byteSize, uint32_t w, uint32_t h, uint8_t bytes, uint8_t bits,
                        int32_t kindValue) {
  // The product is worked out in 32 bits, as the size field of the readers.
  if (byteSize == 0) byteSize = static_cast<int32_t>(w * h * bytes);
  width = static_cast<float>(w);
  height = static_cast<float>(h);
  bytesPerPixel = bytes;
  bitsPerPixel = bits;
  kind = kindValue;
  frameByteSize = byteSize;
  frameCount = 1;
  floatPixels = false;
  AllocateFrames(1, 0);
  FillFrame(0, static_cast<const uint8_t*>(pixels), byteSize);
  return true;
}

bool GRPTEXTURE::CreateFromImage(GRPIMAGE* image, int32_t kindValue) {
  frames.clear();
  QUORL::LOADBUDGET::Release(&frames);
  if (!image) return false;
  frameCount = image->GetFrameCount();
  width = static_cast<float>(image->GetWidth());
  height = static_cast<float>(image->GetHeight());
  frameByteSize = image->GetDataSize();
  kind = kindValue;
  if (frameByteSize == 0) return false;

  if (image->IsFloat()) {
    // The image's size counts floats; the texture holds the pixels itself,
    // as the image goes right after this.
    const int64_t bytes = frameByteSize * static_cast<int64_t>(sizeof(float));
    frameCount = 1;
    AllocateFrames(1, 0);
    FillFrame(0, image->GetData(0), bytes);
    floatPixels = true;
  } else {
    AllocateFrames(frameCount, 0);
    for (int32_t i = 0; i < frameCount; i++) FillFrame(i, image->GetData(i), frameByteSize);
    floatPixels = false;
  }
  bytesPerPixel = static_cast<uint8_t>(image->GetChannels());
  bitsPerPixel = static_cast<uint8_t>(image->GetBitsPerPixel());
  TakeCharge(image);
  return true;
}

void GRPTEXTURE::TakeCharge(GRPIMAGE* image) {
  for (int32_t i = 0; i < image->GetBufferCount(); i++) QUORL::LOADBUDGET::Transfer(image->GetData(i), &frames);
}

bool GRPTEXTURE::CreateCubeMapFromImage(GRPIMAGE* image, int32_t kindValue) {
  if (!image) return false;
  width = static_cast<float>(image->GetWidth());
  height = static_cast<float>(image->GetHeight());
  frameByteSize = image->GetDataSize();
  bytesPerPixel = static_cast<uint8_t>(image->GetChannels());
  bitsPerPixel = static_cast<uint8_t>(image->GetBitsPerPixel());
  kind = kindValue;
  floatPixels = false;
  frameCount = CubeFaces;
  AllocateFrames(CubeFaces, 0);
  // GetData answers null past the image's buffers, so a cube image with
  // fewer faces than six is never read out of bounds.
  for (int32_t face = 0; face < CubeFaces; face++) FillFrame(face, image->GetData(face), frameByteSize);
  TakeCharge(image);
  return true;
}

bool GRPTEXTURE::LoadCubeFace(int32_t face, const std::string& path) {
  GRPIMAGE* image = nullptr;
  {
    // One of six faces of its size, without mipmaps: a face whose cube map
    // could never be uploaded is refused before its decode.
    const QUORL::LOADBUDGET::TEXTUREBOUND bound(false, 1.0, CubeFaces);
    image = GRPIMAGEFACTORY::GetInstance()->CreateImage(path);
  }
  if (!image) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GRPTEXTURE::CreateCubeMap", "Unable to open file %s", path.c_str());
    return false;
  }
  width = static_cast<float>(image->GetWidth());
  height = static_cast<float>(image->GetHeight());
  frameByteSize = image->GetDataSize();
  bytesPerPixel = static_cast<uint8_t>(image->GetChannels());
  bitsPerPixel = static_cast<uint8_t>(image->GetBitsPerPixel());
  FillFrame(face, image->GetData(0), frameByteSize);
  TakeCharge(image);
  cubeMap = true;
  delete image;
  return true;
}

bool GRPTEXTURE::CreateCubeMap(const std::vector<std::string>& names, int32_t kindValue) {
  if (names.size() < static_cast<size_t>(CubeFaces)) return false;
  const std::string& folder = RESOURCEFOLDERS::Instance()->GetFolder("graphics");
  floatPixels = false;
  frameCount = CubeFaces;
  AllocateFrames(CubeFaces, 0);
  for (int32_t face = 0; face < CubeFaces; face++) {
    if (!LoadCubeFace(face, folder + names[static_cast<size_t>(face)])) return false;
    kind = kindValue;
  }
  return true;
}

bool GRPTEXTURE::CreateCubeMapFromFiles(const std::vector<std::string>& paths) {
  if (paths.size() < static_cast<size_t>(CubeFaces)) return false;
  floatPixels = false;
  frameCount = CubeFaces;
  AllocateFrames(CubeFaces, 0);
  for (int32_t face = 0; face < CubeFaces; face++) {
    if (!LoadCubeFace(face, paths[static_cast<size_t>(face)])) return false;
  }
  return true;
}

bool GRPTEXTURE::CreateCubeMapEmpty(float w, float h, uint8_t bytes, uint8_t bitsPerByte, int32_t kindValue) {
  width = w;
  height = h;
  bytesPerPixel = bytes;
  bitsPerPixel = static_cast<uint8_t>(bytes * bitsPerByte);
  kind = kindValue;
  frameByteSize = static_cast<int64_t>(static_cast<int32_t>(w * h)) * bytes;
  frameCount = CubeFaces;
  floatPixels = false;
  cubeMap = true;
  AllocateFrames(CubeFaces, frameByteSize);
  uploaded = true;
  return true;
}

bool GRPTEXTURE::LoadFromBase64(const std::string& text) {
  GRPIMAGE image;
  // Text that decodes to no picture leaves the texture as it was.
  if (!image.LoadFromBase64String(text) || image.GetDataSize() == 0) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GRPTEXTURE::LoadFromBase64", "Unable to decode the picture of %s",
                        nameText.c_str());
    return false;
  }
  DeleteGLNames();
  uploaded = false;
  return CreateFromImage(&image, kind);
}

// ================================================================ sprite frames

bool GRPTEXTURE::BuildSpriteFrames(int32_t columns, int32_t rows, int32_t columnOffset, int32_t rowOffset, int32_t,
                                   int32_t) {
  if (columns == 0 || rows == 0) return false;
  // Sheet sizes come from texture names in content files: a typo such as
  // 10000 x 10000 would ask for gigabytes of records.
  if (static_cast<int64_t>(columns) * rows > MaxSpriteFrames) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GRPTEXTURE::BuildSpriteFrames", "Too many sprite frames %d x %d",
                        columns, rows);
    return false;
  }
  const float cellWidth = static_cast<float>(1.0 / static_cast<double>(columns));
  const float cellHeight = static_cast<float>(1.0 / static_cast<double>(rows));
  const int32_t rowCount = std::max(rows, 0);
  const int32_t columnCount = std::max(columns, 0);
  spriteFrames.reserve(spriteFrames.size() + static_cast<size_t>(rowCount) * static_cast<size_t>(columnCount));
  for (int32_t i = 0; i < rowCount; i++) {
    for (int32_t j = 0; j < columnCount; j++) {
      // A node's matrix at the cell corner scaled to the cell, T x S, built
      // here without a node: readers build sprites on their own threads,
      // where a node would touch the profiler's counters.
      SPRITEFRAME frame;
      frame.column = static_cast<float>(j);
      frame.row = static_cast<float>(i);
      frame.cellWidth = cellWidth;
      frame.cellHeight = cellHeight;
      frame.matrix.LoadIdentity();
      frame.matrix[0] = cellWidth;
      frame.matrix[5] = cellHeight;
      frame.matrix[12] = static_cast<float>(j) * cellWidth + static_cast<float>(columnOffset);
      frame.matrix[13] = 1.0f - (static_cast<float>(i) * cellHeight + static_cast<float>(rowOffset));
      spriteFrames.push_back(frame);
    }
  }
  return true;
}

// ================================================================ image frames

void GRPTEXTURE::SetFrame(float frame) {
  const uint32_t count = glNames.GetSize();
  if (count <= 1) return;
  if (frameMode != 0) {
    requestedFrame = frame;
    currentFrame = static_cast<float>(static_cast<uint32_t>(static_cast<int32_t>(frame)) % count);
    return;
  }
  const float last = static_cast<float>(count - 1);
  if (currentFrame >= last && frame >= last) {
    endReached = false;
    return;
  }
  requestedFrame = frame;
  currentFrame = static_cast<float>(static_cast<int32_t>(frame));
  if (currentFrame >= last) {
    currentFrame = last;
    endReached = true;
  }
}

bool GRPTEXTURE::TakeFrameChanged() {
  if (frameMode != 0 || glNames.GetSize() < 2 || !endReached) return false;
  endReached = false;
  return true;
}
