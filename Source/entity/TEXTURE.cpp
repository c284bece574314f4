// QUORL::TEXTURE: the texture root, reading descriptions, and attaching
// images (the CPU side; any thread).
#include "TEXTURE.h"

#include <GL/glew.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

#include "COLOR.h"
#include "GRPGL.h"
#include "GRPMATRIX.h"
#include "IMAGE.h"
#include "LOADBUDGET.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "RESOURCEFOLDERS.h"

namespace QUORL {

namespace {

std::string& Root() {
  static std::string root;
  return root;
}

constexpr int ColourImageSide = 512;

// One number field of a sprite description: blanks, a sign, digits, and
// whatever follows the digits ignored. A field without digits, or beyond
// 32 bits, counts as 0 with a log line.
int32_t SpriteField(const std::string& field, const std::string& description) {
  size_t at = 0;
  while (at < field.size() && std::isspace(static_cast<unsigned char>(field[at]))) at++;
  bool negative = false;
  if (at < field.size() && (field[at] == '+' || field[at] == '-')) negative = field[at++] == '-';
  int64_t value = 0;
  size_t digits = 0;
  for (; at < field.size() && field[at] >= '0' && field[at] <= '9'; at++, digits++) {
    value = value * 10 + (field[at] - '0');
    if (value > int64_t(INT32_MAX) + 1) break;
  }
  if (negative) value = -value;
  if (digits == 0 || value > INT32_MAX || value < INT32_MIN) {
    DEBUG::Print(3, "QUORL::TEXTURE::Create", "Invalid sprite field \"%s\" in %s", field.c_str(), description.c_str());
    return 0;
  }
  return int32_t(value);
}

// Past one pixel per cell (or past MaxSpriteCells cells) a grid means
// nothing, and one transform per cell would exhaust memory: such a sheet is
// one cell, with a log line. An image without pixels keeps its counts (it
// gets no transforms anyway).
constexpr int64_t MaxSpriteCells = 65536;

void LimitGrid(const IMAGE* image, TEXTURE::SPRITE& sprite, const std::string& description) {
  if (image->GetWidth() == 0 || image->GetHeight() == 0) return;
  const int64_t columns = sprite.columns < 1 ? 1 : sprite.columns;
  const int64_t rows = sprite.rows < 1 ? 1 : sprite.rows;
  if (columns <= image->GetWidth() && rows <= image->GetHeight() && columns * rows <= MaxSpriteCells) return;
  DEBUG::Print(3, "QUORL::TEXTURE::Create", "Sprite grid larger than its image: %s", description.c_str());
  sprite.columns = sprite.rows = 1;
}

void LogUnableToOpen(const char* source, const std::string& what) {
  DEBUG::Print(4, source, "GRPMATERIALLIBRARY::Create : Unable to open file %s", what.c_str());
}

}  // namespace

std::string TEXTURE::FileOf(const std::string& description) {
  if (description.compare(0, 5, "rgba(") == 0) return {};
  SPRITE sprite;
  if (description.compare(0, 7, "sprite(") == 0 && ParseSprite(description, sprite)) return sprite.file;
  return description;
}

bool TEXTURE::DescriptionAccepted(const char* source, const std::string& file, const std::string& description) {
  if (description.compare(0, 5, "rgba(") == 0) return true;
  return NameAccepted(source, file, FileOf(description), GetRoot());
}

const std::string& TEXTURE::GetRoot() { return Root(); }
void TEXTURE::SetRoot(const std::string& root) { Root() = root; }

uint32_t TEXTURE::FrameIndex(float frame, size_t count) {
  // Truncated toward zero and taken as unsigned: frame -1 is 4294967295.
  double whole = std::isfinite(frame) ? std::trunc(double(frame)) : 0.0;
  if (whole > double(INT32_MAX)) whole = double(INT32_MAX);
  if (whole < double(INT32_MIN)) whole = double(INT32_MIN);
  const uint32_t index = uint32_t(int32_t(whole));
  return count ? uint32_t(index % count) : 0;
}

bool TEXTURE::ParseSprite(const std::string& description, SPRITE& sprite) {
  static const std::string prefix = "sprite(";
  if (description.compare(0, prefix.size(), prefix) != 0) return false;
  const size_t close = description.find(')', prefix.size());
  if (close == std::string::npos) return false;
  const std::string inside = description.substr(prefix.size(), close - prefix.size());

  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t comma = inside.find(',', start);
    fields.push_back(inside.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  sprite = SPRITE();
  sprite.file = fields[0];
  int32_t* numbers[] = {&sprite.columns, &sprite.rows,     &sprite.offsetX,
                        &sprite.offsetY, &sprite.spacingX, &sprite.spacingY};
  for (size_t i = 0; i < 6 && i + 1 < fields.size(); i++) *numbers[i] = SpriteField(fields[i + 1], description);
  return true;
}

bool TEXTURE::Create(const std::string& description, int32_t newKind) {
  IMAGECACHE* cache = IMAGECACHE::GetInstance();
  IMAGE* found = cache->Find(description);
  if (found) return SetImage(found, newKind);

  // The picture goes whole into this texture (its frames, or its sprite
  // cells, as layers) with the mipmaps the GL wrapper makes: one that could
  // never be uploaded is refused before it is decoded.
  const LOADBUDGET::TEXTUREBOUND bound(GRPGL::TEXTURE::GenerateMipmaps);
  IMAGE* made = nullptr;
  if (description.compare(0, 7, "sprite(") == 0) {
    SPRITE sprite;
    if (!ParseSprite(description, sprite)) {
      DEBUG::Print(4, "QUORL::TEXTURE::Create", "Invalid texture string format %s", description.c_str());
      return false;
    }
    const std::string path = GetRoot() + sprite.file;
    made = IMAGE::Create(path);
    if (made) {
      LimitGrid(made, sprite, description);
      made->SplitIntoGrid(sprite.columns, sprite.rows, sprite.offsetX, sprite.offsetY, sprite.spacingX,
                          sprite.spacingY);
      made->SetName(path);
      // A sprite is cached under its file and decoded again each time; the
      // image it displaces may still be held by textures, so the library
      // keeps it until the end.
      IMAGE* displaced = cache->Replace(made);
      if (displaced && displaced != made) MATERIAL::LIBRARY::Instance()->AdoptImage(displaced);
      return SetImage(made, newKind);
    }
  } else if (description.compare(0, 5, "rgba(") == 0) {
    made = IMAGE::CreateSolid(COLOR(description), ColourImageSide, ColourImageSide);
    made->SetName(description);
  } else {
    made = IMAGE::Create(GetRoot() + description);
    if (made) made->SetName(description);
  }

  if (!made) {
    LogUnableToOpen("QUORL::TEXTURE::Create", description);
    return false;
  }
  // Pictures decode outside every lock: another thread may have cached the
  // same one meanwhile, and then every texture shares that.
  IMAGE* shared = cache->Share(made);
  if (shared != made) delete made;
  return SetImage(shared, newKind);
}

bool TEXTURE::CreateFromB64(const std::string& path, const std::vector<std::string>& chunks, int32_t newKind) {
  IMAGECACHE* cache = IMAGECACHE::GetInstance();
  // Looked up under the key it is stored by, so the same path decodes once.
  const std::string key = GetRoot() + path;
  IMAGE* found = cache->Find(key);
  if (!found) found = cache->Find(path);
  if (!found) {
    IMAGE* decoded = IMAGE::CreateFromBase64(chunks, key);  // cached, decoded or not
    decoded->SetPath(path);
    if (!decoded->GetFrames().empty()) found = decoded;
  }
  if (!found || found->GetFrames().empty()) {
    LogUnableToOpen("QUORL::TEXTURE::CreateFromB64", path);
    return false;
  }
  return SetImage(found, newKind);
}

bool TEXTURE::CreateFromFiles(const std::vector<std::string>& files, int32_t newKind) {
  IMAGE* sequence = IMAGE::CreateEmpty();
  image = sequence;
  sequence->SetName(name);
  MATERIAL::LIBRARY::Instance()->RegisterImage(sequence);
  // Each file is one of the six faces of a cube map (no mipmaps), or one of
  // the frames of a sequence: its texture holds that many layers of the
  // picture's size, and one that could never be uploaded is refused before
  // the decode.
  const bool cube = newKind == 1;
  const LOADBUDGET::TEXTUREBOUND bound(!cube && GRPGL::TEXTURE::GenerateMipmaps, 1.0,
                                       cube ? 6 : std::max<uint64_t>(files.size(), 1));
  for (const std::string& file : files) {
    IMAGE* part = IMAGE::Create(GetRoot() + file);
    if (!part) continue;
    sequence->AppendFrames(*part);
    delete part;
  }
  uploaded = false;
  if (newKind == 1) {
    frameCount = sequence->GetBufferCount() / 6;
    sequence->SetFrameCount(1);
    kind = 1;
    target = GL_TEXTURE_CUBE_MAP;
  } else if (newKind == 0) {
    frameCount = sequence->GetFrameCount();
    kind = 0;
    target = GL_TEXTURE_2D;
  }
  return true;
}

bool TEXTURE::SetImage(IMAGE* newImage, int32_t newKind) {
  uploaded = false;
  image = newImage;
  target = GL_TEXTURE_2D;
  name = newImage ? newImage->GetPath() : std::string();
  kind = newKind;
  if (kind == 0) {
    frameCount = newImage ? newImage->GetFrameCount() : 0;
  } else if (kind == 1) {
    frameCount = newImage ? newImage->GetFrameCount() / 6 : 0;
    target = GL_TEXTURE_CUBE_MAP;
  }
  return true;
}

bool TEXTURE::GetCell(GRPMATRIX& cell) const {
  if (!image || image->GetCellTransforms().empty()) return false;
  const std::vector<GRPMATRIX>& cells = image->GetCellTransforms();
  cell = cells[FrameIndex(currentFrame, cells.size())];
  return true;
}

void TEXTURE::ThresholdAlpha(float threshold) {
  if (!image || image->GetChannels() != 2) return;
  uint8_t* pixels = image->GetFrame(0);
  if (!pixels) return;
  const size_t count = size_t(image->GetWidth()) * size_t(image->GetHeight());
  for (size_t i = 0; i < count; i++) {
    uint8_t& alpha = pixels[i * 2 + 1];
    alpha = float(alpha) / 255.0f > threshold ? uint8_t(255 - alpha) : 0;
  }
}

}  // namespace QUORL
