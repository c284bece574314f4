// The retained layer's fonts.
//
//   GRPFONTDESCRIPTION  how a font's glyphs are to be built (curve quality,
//                       faces, extrusion, stroke), copied by value.
//   GRPFILETTF          one TrueType file read whole from the "fonts"
//                       resource folder. It is the entity layer's reader
//                       (QUORL::TTF, which checks every table it hands
//                       stb_truetype against the file), so both layers read
//                       the same bytes the same way.
//   GRPFONT             a loaded font: its file, the name the font manager
//                       files it under, its style and the space metrics in
//                       scene units (font units / 6853).
//
// Fonts are owned by the font manager (GRPFONTMANAGER.h); callers keep plain
// pointers.
#pragma once

#include <cstdint>
#include <string>

#include "TTF.h"

// ---------------------------------------------------------------- GRPFONTDESCRIPTION

struct GRPFONTDESCRIPTION {
  int32_t quality = 3;  // curve subdivision steps
  float strokedepth = 0.0f;
  float strokeouterwidth = 0.0f;
  float strokeinnerwidth = 0.0f;
  bool front = true;
  bool back = false;
  float extrude = 0.0f;  // font units
  bool unifynormals = false;
  bool reversenormals = false;
};

// ---------------------------------------------------------------- GRPFILETTF

class GRPFILETTF : public QUORL::TTF {
 public:
  GRPFILETTF() = default;
  virtual ~GRPFILETTF() = default;

  // Reads the fonts folder + the name as given (the recorded path gains
  // ".ttf" when it has none), then parses it; false at the first failure.
  bool Open(const std::string& name) { return Load(name); }
  // 1 bold, 2 italic.
  int32_t GetStyleBits() const { return (IsBold() ? 1 : 0) | (IsItalic() ? 2 : 0); }
};

// ---------------------------------------------------------------- GRPFONT

class GRPFONT {
 public:
  enum STATUS : int32_t { STATUS_OK = 0, STATUS_MEMORY = 1, STATUS_UNREADABLE = 2, STATUS_NO_OUTLINE = 3 };
  static constexpr int32_t SpaceCodePoint = 32;

  GRPFONT() = default;
  GRPFONT(const GRPFONT&) = delete;
  GRPFONT& operator=(const GRPFONT&) = delete;
  // Logs "Destroy font : %s" with the file name.
  virtual ~GRPFONT();

  // Opens and parses the file, reads the vertical and space metrics and
  // keeps the file name. False with status 2 and no file when the file
  // cannot be read or is no TrueType font.
  bool Open(const std::string& name);
  // The space's advance, bearing and vertical metrics (zeros without a
  // space glyph); line height = ascent - descent + line gap.
  bool ReadSpaceMetrics();
  bool SetDescription(const GRPFONTDESCRIPTION& value) {
    description = value;
    return true;
  }
  const GRPFONTDESCRIPTION& GetDescription() const { return description; }

  // Bold 1, italic 2, as the file declares; also stored.
  int32_t GetStyle();
  int32_t GetStatus() const { return status; }
  void SetStatus(int32_t value) { status = value; }
  GRPFILETTF* GetFile() const { return file; }
  std::string GetFileName() const { return fileName; }
  const std::string& GetName() const { return name; }
  void SetName(const std::string& value) { name = value; }

  float GetLineHeight() const { return lineHeight; }
  float GetLineGap() const { return spaceLineGap; }
  float GetSpaceAdvance() const { return spaceAdvance; }
  float GetSpaceWidth() const { return spaceWidth; }

 private:
  std::string name;
  float lineHeight = 0.0f;
  float spaceAdvance = 0.0f;
  float spaceWidth = 0.0f;
  float spaceLeftSideBearing = 0.0f;
  float spaceAscent = 0.0f;
  float spaceDescent = 0.0f;
  float spaceLineGap = 0.0f;
  int32_t style = 0;
  std::string fileName;
  GRPFILETTF* file = nullptr;
  int32_t status = STATUS_OK;
  GRPFONTDESCRIPTION description;
};
