// QUORL::FONT: one entry of the font library (a font file, its QUORL::TTF,
// and for the first font of each family the atlas texture and material the
// material library publishes as "sdf_atlas:" + family and "sdf:atlas:" +
// family), and QUORL::FONT::LIBRARY, the library singleton.
//
// The library lists every plain file of the "fonts" resource folder once,
// in name order (so "the first font of a family wins" is the same on every
// machine), tries each as a TrueType font and files the ones that open by
// lower-case family and style flags (1 bold, 2 italic). It keeps the current
// font, which the text builders use: the first font of the first family
// indexed, then whatever Find last found.
//
// The game's load thread indexes the fonts while the main thread plays the
// intro: the library's operations take its lock, and the current font is an
// atomic pointer. The atlas textures upload at their first draw, on the GL
// thread.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace QUORL {

class IMAGE;
class MATERIAL;
class TEXTURE;
class TTF;

class FONT {
 public:
  enum STYLE { STYLE_REGULAR = 0, STYLE_BOLD = 1, STYLE_ITALIC = 2 };

  // The space's advance and bearing in font units; ascent, descent and line
  // gap in pixels at 64, truncated; line height = ascent + line gap - descent.
  struct SPACEMETRICS {
    float advance = 0, leftSideBearing = 0;
    int32_t ascent = 0, descent = 0, lineGap = 0;
    int32_t lineHeight = 0;
  };

  FONT() = default;
  FONT(const FONT&) = delete;
  FONT& operator=(const FONT&) = delete;
  // Deletes the TTF (with its atlas, which frees the atlas pixels once) and
  // the file bytes.
  ~FONT();

  // The font text builders use; null until a font was indexed.
  static FONT* GetCurrent();
  static void SetCurrent(FONT* font);
  // ASCII A-Z to a-z byte by byte; UTF-8 sequences stay whole.
  static std::string LowerCase(std::string text);

  // Reads the library folder + name whole, once; true when loaded. A file
  // that cannot be read leaves the font empty, without a log line.
  bool Open(const std::string& fileName);
  // Opens the TrueType data and files the font under its family and style;
  // the first font of a family also gets the atlas, its texture and its
  // material. False when the data is no usable font (not indexed); a font
  // already indexed answers true at once.
  bool IndexFont();
  // A new TTF loaded from the fonts folder; false (and no TTF) on failure.
  bool OpenTTF(const std::string& fileName);
  // 1 bold | 2 italic, from the TTF; 0 without one.
  int32_t GetStyleFlags() const;
  // The space metrics from the TTF's U+0020.
  void ReadSpaceMetrics();

  const std::string& GetFileName() const { return fileName; }
  // The lower-case family; empty unless this font opened a new family.
  const std::string& GetFamily() const { return family; }
  int32_t GetFlags() const { return styleFlags; }
  bool IsLoaded() const { return loaded; }
  TTF* GetTTF() const { return ttf; }
  // The atlas's image, texture and material; null except for the first
  // font of a family.
  IMAGE* GetAtlasImage() const { return atlasImage; }
  TEXTURE* GetAtlasTexture() const { return atlasTexture; }
  MATERIAL* GetMaterial() const { return atlasMaterial; }
  const SPACEMETRICS& GetSpaceMetrics() const { return spaceMetrics; }
  // The atlas's font-unit-to-pixel scale and pixel height (64); 0 except for
  // the first font of a family.
  float GetAtlasScale() const { return atlasScale; }
  int32_t GetPixelHeight() const { return pixelHeight; }

  class LIBRARY;

 private:
  friend class LIBRARY;

  LIBRARY* library = nullptr;  // the library that listed it
  std::string fileName;
  std::string family;
  uint8_t* fileBytes = nullptr;  // new[], owned
  uint32_t fileSize = 0;
  int32_t styleFlags = 0;
  bool loaded = false;
  TTF* ttf = nullptr;                 // owned
  IMAGE* atlasImage = nullptr;        // the atlas's (it frees the pixels)
  TEXTURE* atlasTexture = nullptr;    // the material library's
  MATERIAL* atlasMaterial = nullptr;  // the material library's
  SPACEMETRICS spaceMetrics;
  float atlasScale = 0;
  int32_t pixelHeight = 0;
};

class FONT::LIBRARY {
 public:
  // The library, made on first use with its folder set to the "fonts"
  // resource folder; Init runs once, before any other thread sees it.
  static LIBRARY* Instance();
  // Deletes every font, then the library, and clears the current font; the
  // next Instance lists the folder again.
  static void Destroy();

  // Logs "Initializing font manager"; lists and indexes the folder once.
  void Init();
  // The font whose file name is name; else the first font of the family
  // name, preferring one whose style flags are flags (only the first font
  // of a family records the family, so other styles are found by file
  // name). A found font becomes the current font; null leaves it, and the
  // first miss of a name says so in one line, naming the font texts keep.
  FONT* Find(const std::string& name, int32_t flags = 0);
  // A new empty font appended to the list.
  FONT* NewFont();

  const std::string& GetFolder() const { return folder; }
  // The folder fonts are read from; "/" is appended.
  void SetFolder(const std::string& path) { folder = path + "/"; }
  bool IsInitialised() const { return initialised; }
  // Every listed file in folder order, indexed or not.
  const std::vector<FONT*>& GetFonts() const { return fonts; }
  // The font filed under the family and flags, or null.
  FONT* GetFiled(const std::string& family, int32_t flags) const;

 private:
  friend class FONT;
  LIBRARY();
  ~LIBRARY();
  LIBRARY(const LIBRARY&) = delete;
  LIBRARY& operator=(const LIBRARY&) = delete;

  std::vector<FONT*> fonts;  // owned, in folder order
  bool initialised = false;
  std::map<std::string, std::map<int32_t, FONT*>> families;  // not owned
  std::string folder;
  std::set<std::string> missing;  // names Find has said it lacks
};

}  // namespace QUORL
