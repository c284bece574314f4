// GRPGL::TEXTURE: texture objects, uploads and the texture-unit table.
//
// Sections: units and binding, creation, uploads, special textures, the
// program's budget (LOADBUDGET.h), deletion.
#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "GRPGL.h"
#include "LOADBUDGET.h"
#include "LOG.h"
#include "PROFILER.h"
#include "STOPREQUEST.h"

namespace {

const GLenum cubeFaces[6] = {
    GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
    GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
};

bool IsCubeFace(GLenum target) {
  return target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
}

void SetFilterAndWrap(GLenum target, GLint minFilter, GLint magFilter, GLint wrap) {
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter);
  glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
}

void SetFloatImage(GLint internalFormat, GLenum format, int width, int height, const float* pixels) {
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_FLOAT, pixels);
  SetFilterAndWrap(GL_TEXTURE_2D, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE);
}

void FillDepth2D(int width, int height) {
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, width, height, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  SetFilterAndWrap(GL_TEXTURE_2D, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER);
}

// ---- uploads in pieces
//
// Past PieceBytes a level goes up in bands of rows with a look at the stop
// request between them: a band takes the software renderer a few
// milliseconds, a picture at the frame's upload line (96 MiB with its
// mipmaps) most of a second whole, and the program must end within a
// fraction of that once asked. A smaller level goes up in one band, without
// a look (a few milliseconds whole).
//
// Every 2-D texture's mipmaps are made here, each level from the one before
// by a band at a time, in place of GL's GenerateMipmap, which makes them all
// in one call: past PieceBytes that call is itself most of a second, and
// the first in the program, at any size, has the software renderer make the
// code of its blits (0.1 s in the release build, half a second in the
// sanitizer build, for the intro's first 1280 x 720 picture).
//
// The storage itself is made by a TexImage2D, one call that cannot look:
// the software renderer clears every resource it allocates, and the time
// goes in the kernel's first touch of each fresh page (3-7 ms a MiB on the
// virtual machines measured, bench/README.md). Given level 0 alone, the
// driver makes storage for that level, then, at level 1, for the whole
// chain, and copies level 0 across at the first draw; told the last level
// beforehand (GL_TEXTURE_MAX_LEVEL), it makes the chain once, at level 0:
// half the work, and no longer a call. The request is looked at as soon as
// the storage is made.
constexpr uint64_t PieceBytes = uint64_t(4) << 20;
// GL's own GL_TEXTURE_MAX_LEVEL, put back once the chain is filled.
constexpr GLint DefaultMaxLevel = 1000;

int BytesPerTexel(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 8: return 1;
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
  }
}

// The bytes from one row to the next as GL reads them (the unpack
// alignment; 0 in the cache is GL's default of 4).
size_t RowStride(int width, int bytesPerTexel) {
  const size_t alignment = size_t(GRPGL::UnpackAlignment > 0 ? GRPGL::UnpackAlignment : 4);
  const size_t row = size_t(width) * size_t(bytesPerTexel);
  return (row + alignment - 1) / alignment * alignment;
}

// Rows of `stride` bytes in a piece.
int RowsPerPiece(size_t stride, uint64_t pieceBytes) {
  return int(std::max<uint64_t>(1, pieceBytes / std::max<size_t>(stride, 1)));
}

// Level `level` of the texture bound to target, filled with `pixels` in
// bands, with a look at the stop request before each when `look` is set;
// false when the request came.
bool FillLevelInPieces(GLenum target, int level, GLenum format, int width, int height, int bytesPerTexel,
                       const uint8_t* pixels, bool look) {
  glTexImage2D(target, level, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE, nullptr);
  const size_t stride = RowStride(width, bytesPerTexel);
  const int rows = RowsPerPiece(stride, PieceBytes);
  for (int y = 0; y < height; y += rows) {
    if (look && QUORL::STOPREQUEST::Requested()) return false;
    glTexSubImage2D(target, level, 0, y, width, std::min(rows, height - y), format, GL_UNSIGNED_BYTE,
                    pixels + size_t(y) * stride);
  }
  return true;
}

// Rows [first, end) of the level below `source` (sourceWidth x
// sourceHeight, each side halved, never below 1): every texel the rounded
// mean of the 2 x 2 it covers (an odd side's last row or column is left
// out, as the halving drops it).
void HalveRows(const uint8_t* source, int sourceWidth, int sourceHeight, int bytesPerTexel, uint8_t* target,
               int first, int end) {
  const int width = std::max(1, sourceWidth / 2);
  const size_t sourceStride = RowStride(sourceWidth, bytesPerTexel);
  const size_t stride = RowStride(width, bytesPerTexel);
  // A side of 1 halves to 1: its one row or column is taken twice.
  const size_t down = sourceHeight > 1 ? sourceStride : 0;
  const size_t across = sourceWidth > 1 ? size_t(bytesPerTexel) : 0;
  for (int y = first; y < end; ++y) {
    const uint8_t* top = source + size_t(2 * y) * sourceStride;
    const uint8_t* bottom = top + down;
    uint8_t* out = target + size_t(y) * stride;
    for (int x = 0; x < width; ++x) {
      const size_t left = size_t(2 * x) * size_t(bytesPerTexel);
      const size_t right = left + across;
      for (int c = 0; c < bytesPerTexel; ++c) {
        const unsigned sum = unsigned(top[left + size_t(c)]) + top[right + size_t(c)] + bottom[left + size_t(c)] +
                             bottom[right + size_t(c)];
        out[size_t(x * bytesPerTexel + c)] = uint8_t((sum + 2) / 4);
      }
    }
  }
}

// The last mipmap level of a width x height texture (its side of 1).
int LastLevel(int width, int height) {
  int level = 0;
  for (int side = std::max(width, height); side > 1; side /= 2) ++level;
  return level;
}

// Levels 1 to the last (1 x 1) of the 2-D texture bound, each made from the
// one before a band at a time and uploaded with it, with a look at the stop
// request before each band when `look` is set; false when the request came.
bool MakeMipmapsInPieces(GLenum format, int width, int height, int bytesPerTexel, const uint8_t* levelZero,
                         bool look) {
  std::vector<uint8_t> above, below;
  const uint8_t* source = levelZero;
  for (int level = 1; width > 1 || height > 1; ++level) {
    const int w = std::max(1, width / 2), h = std::max(1, height / 2);
    const size_t stride = RowStride(w, bytesPerTexel);
    below.resize(stride * size_t(h));
    glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(format), w, h, 0, format, GL_UNSIGNED_BYTE, nullptr);
    // A band reads four times what it writes.
    const int rows = RowsPerPiece(stride, PieceBytes / 4);
    for (int y = 0; y < h; y += rows) {
      if (look && QUORL::STOPREQUEST::Requested()) return false;
      const int end = std::min(h, y + rows);
      HalveRows(source, width, height, bytesPerTexel, below.data(), y, end);
      glTexSubImage2D(GL_TEXTURE_2D, level, 0, y, w, end - y, format, GL_UNSIGNED_BYTE,
                      below.data() + size_t(y) * stride);
    }
    above.swap(below);
    source = above.data();
    width = w;
    height = h;
  }
  return true;
}

}  // namespace

// ============================================================ units and binding

void GRPGL::TEXTURE::SetActiveUnit(unsigned int unit) {
  if (ActiveUnit == unit) return;
  ActiveUnit = unit;
  glActiveTexture(GL_TEXTURE0 + unit);
}

void GRPGL::TEXTURE::Bind(unsigned int unit, unsigned int target, unsigned int texture) {
  if (texture == 0) return;
  if (unit < TableSize) {
    UNIT& entry = Units[unit];
    if (entry.texture == texture && entry.target == target) return;
    entry.texture = texture;
    entry.target = target;
  }
  // Units past the table (the entity layer's sub-material samplers) are
  // bound every time: there is no entry to remember them in.
  SetActiveUnit(unit);
  glBindTexture(target, texture);
  GRPPROFILER::TextureBinds++;
}

void GRPGL::TEXTURE::SetUnpackAlignment(int alignment) {
  if (UnpackAlignment == alignment) return;
  UnpackAlignment = alignment;
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

// ============================================================ creation

unsigned int GRPGL::TEXTURE::Generate() {
  GLuint id = 0;
  glGenTextures(1, &id);
  if (id > HighestId) HighestId = id;
  GRPPROFILER::TexturesGenerated = HighestId;
  return id;
}

void GRPGL::TEXTURE::GenerateRaw(int count, unsigned int* ids) { glGenTextures(count, ids); }

unsigned int GRPGL::TEXTURE::Create(unsigned int target, int width, int height, int bitsPerPixel, const void* pixels) {
  unsigned int id = Generate();
  Bind(0, target, id);
  Set(target, width, height, bitsPerPixel, pixels);
  return id;
}

// ============================================================ uploads

bool GRPGL::TEXTURE::Set(unsigned int target, int width, int height, int bitsPerPixel, const void* pixels) {
  GLenum format = 0;
  switch (bitsPerPixel) {
    case 8: format = GL_RED; break;
    case 16: format = GL_LUMINANCE_ALPHA; break;
    case 24: format = GL_RGB; break;
    case 32: format = GL_RGBA; break;
    default: QUORL::DEBUG::Print(3, "GRPGL::TEXTURE::Set", "Unknown format!"); break;
  }
  const int texel = BytesPerTexel(bitsPerPixel);
  const bool known = pixels && texel > 0 && width > 0 && height > 0;
  const bool large = known && (target == GL_TEXTURE_2D || IsCubeFace(target)) &&
                     RowStride(width, texel) * size_t(height) > PieceBytes;
  const bool chain = known && target == GL_TEXTURE_2D && GenerateMipmaps;
  if (large || chain) {
    const auto* bytes = static_cast<const uint8_t*>(pixels);
    if (chain) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, LastLevel(width, height));
    if (!FillLevelInPieces(target, 0, format, width, height, texel, bytes, large)) return false;
    if (chain && !MakeMipmapsInPieces(format, width, height, texel, bytes, large)) return false;
    if (chain) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, DefaultMaxLevel);
  } else {
    glTexImage2D(target, 0, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    // No pixels (storage to draw into) or a cube map: GL's own mipmaps.
    if (target == GL_TEXTURE_2D || target == GL_TEXTURE_CUBE_MAP) GenerateMipmap(target);
  }

  // The minification filter is never a mipmap filter here: generated
  // mipmaps take part only when a caller changes the filter afterwards.
  GLint filter = LinearFiltering ? GL_LINEAR : GL_NEAREST;
  if (target == GL_TEXTURE_2D) {
    SetFilterAndWrap(GL_TEXTURE_2D, filter, filter, GL_REPEAT);
  } else if (target == GL_TEXTURE_CUBE_MAP || IsCubeFace(target)) {
    SetFilterAndWrap(GL_TEXTURE_CUBE_MAP, filter, filter, GL_REPEAT);
  }
  return true;
}

void GRPGL::TEXTURE::GenerateMipmap(unsigned int target) {
  if (GenerateMipmaps) glGenerateMipmap(target);
}

void GRPGL::TEXTURE::SetParameter(unsigned int target, unsigned int name, int value) {
  glTexParameteri(target, name, value);
}

void GRPGL::TEXTURE::SetFloatRGB(int width, int height, const float* pixels) {
  SetFloatImage(GL_RGB32F, GL_RGB, width, height, pixels);
}

void GRPGL::TEXTURE::SetFloatRGBA(int width, int height, const float* pixels) {
  SetFloatImage(GL_RGBA32F, GL_RGBA, width, height, pixels);
}

void GRPGL::TEXTURE::SetFloatRGBA2(int width, int height, const float* pixels) {
  SetFloatImage(GL_RGBA32F, GL_RGBA, width, height, pixels);
}

unsigned int GRPGL::TEXTURE::CreateFloatRGB(int, int width, int height, const float* pixels) {
  unsigned int id = Generate();
  Bind(0, GL_TEXTURE_2D, id);
  SetFloatRGB(width, height, pixels);
  return id;
}

unsigned int GRPGL::TEXTURE::CreateFloatRGBA(int, int width, int height, const float* pixels) {
  unsigned int id = Generate();
  Bind(0, GL_TEXTURE_2D, id);
  SetFloatRGBA(width, height, pixels);
  return id;
}

unsigned int GRPGL::TEXTURE::CreateFloatRGBA2(int width, int height, const float* pixels) {
  unsigned int id = Generate();
  Bind(0, GL_TEXTURE_2D, id);
  SetFloatRGBA2(width, height, pixels);
  return id;
}

void GRPGL::TEXTURE::SetAsTextureBuffer(unsigned int internalFormat, unsigned int buffer) {
  glTexBuffer(GL_TEXTURE_BUFFER, internalFormat, buffer);
}

// ============================================================ special textures

void GRPGL::TEXTURE::SetDepth(int width, int height) {
  QUORL::DEBUG::Print(1, "GRPGL::TEXTURE::SetDepth", "Attaching depth size %d x %d", width, height);
  FillDepth2D(width, height);
  const float border[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
}

// Goes through Generate and Bind so that the unit table names the texture
// that is really bound and the highest id stays right.
unsigned int GRPGL::TEXTURE::CreateDepth(int width, int height) {
  unsigned int id = Generate();
  Bind(0, GL_TEXTURE_2D, id);
  FillDepth2D(width, height);
  return id;
}

unsigned int GRPGL::TEXTURE::CreateDepthCubemap(int width, int height) {
  unsigned int id = Generate();
  QUORL::DEBUG::Print(1, "GRPGL::TEXTURE::CreateDepthCubemap", "Attaching depth cubemap size %d x %d", width, height);
  Bind(0, GL_TEXTURE_CUBE_MAP, id);
  for (GLenum face : cubeFaces) {
    glTexImage2D(face, 0, GL_DEPTH_COMPONENT, width, height, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  }
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  return id;
}

unsigned int GRPGL::TEXTURE::CreateCubemapFloat(int width, int height, bool mipmapped) {
  unsigned int id = Generate();
  Bind(0, GL_TEXTURE_CUBE_MAP, id);
  for (GLenum face : cubeFaces) {
    glTexImage2D(face, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
  }
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (mipmapped) {
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    GenerateMipmap(GL_TEXTURE_CUBE_MAP);
  } else {
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  }
  return id;
}

// ============================================================ the program's budget

uint64_t GRPGL::TEXTURE::StorageBytes(int width, int height, int layers, bool floats, bool mipmaps) {
  return QUORL::LOADBUDGET::TextureBytes(uint64_t(std::max(width, 0)), uint64_t(std::max(height, 0)),
                                         uint64_t(std::max(layers, 0)), floats, mipmaps);
}

GRPGL::TEXTURE::UPLOAD GRPGL::TEXTURE::ChargeUpload(uint64_t bytes, int width, int height, const std::string& name,
                                                    const char* source) {
  // An upload that could fit a frame of its own waits for one; a larger one
  // is refused by the charge below, with its line.
  if (QUORL::STOPREQUEST::Requested()) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, source, "The texture %s is not uploaded: the program is ending",
                        name.c_str());
    return UPLOAD::LATER;
  }
  if (bytes <= QUORL::LOADBUDGET::FRAME_BYTES && !QUORL::LOADBUDGET::FitsTheFrame(bytes)) return UPLOAD::LATER;
  char what[96];
  std::snprintf(what, sizeof(what), "A %d x %d texture", width, height);
  const QUORL::LOADBUDGET::READING reading(name);
  return QUORL::LOADBUDGET::Charge(bytes, what, source) ? UPLOAD::NOW : UPLOAD::REFUSED;
}

// ============================================================ deletion

void GRPGL::TEXTURE::Delete(unsigned int texture) {
  glDeleteTextures(1, &texture);
  // GL may hand the same id to the next texture: no unit may keep it.
  for (UNIT& entry : Units) {
    if (entry.texture == texture) entry = {};
  }
}
