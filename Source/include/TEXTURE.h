// QUORL::TEXTURE: the entity layer's texture, a decoded image (QUORL::IMAGE)
// and the GL textures made from it, one per image frame (or one cube map).
//
// Making a texture only decodes on the CPU, on any thread; the GL textures
// are made at the first GetGLTexture, on the GL thread. A failed upload (no
// GL name, or an image of width 0) leaves the texture not uploaded, so the
// next request tries again.
//
// Texture descriptions name textures everywhere (files, scenes, the game):
//   "sprite(FILE,COLUMNS,ROWS,OFFSETX,OFFSETY,SPACINGX,SPACINGY)"  a sheet
//       cut into a grid; the numbers are optional (0 when missing), the
//       text after the first ')' is ignored;
//   "rgba(R,G,B,A)"  a 512 x 512 image of one colour (components 0 to 1);
//   anything else    an image file.
// Every file is relative to the texture root ("resources/graphics/" once the
// material library exists; empty before).
//
// A texture never owns its image (the image cache or the material library
// does) and never deletes its GL names; a copy shares both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class GRPMATRIX;

namespace QUORL {

class IMAGE;

class TEXTURE {
 public:
  // One GL texture of a texture.
  struct FRAME {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    int32_t channels = 4;
    int32_t bitsPerPixel = 8;
    const uint8_t* pixels = nullptr;  // the image frame it was filled from
    uint32_t glName = 0xFFFFFFFFu;
  };

  // What the fields of a sprite description give; fields the text lacks
  // are 0. False when the text is not a sprite description or has no ')'.
  struct SPRITE {
    std::string file;
    int32_t columns = 0, rows = 0;
    int32_t offsetX = 0, offsetY = 0;
    int32_t spacingX = 0, spacingY = 0;
  };
  static bool ParseSprite(const std::string& description, SPRITE& sprite);

  // The file a description names (a sprite sheet's file); empty for a
  // colour.
  static std::string FileOf(const std::string& description);
  // For a description read from the file `file`: true for a colour, or when
  // its file passes the rule for names read from files below the texture
  // root (NameFault, RESOURCEFOLDERS.h); else false, the refusal logged
  // under `source` naming `file` and the description.
  static bool DescriptionAccepted(const char* source, const std::string& file, const std::string& description);

  // The folder put in front of every file a description names.
  static const std::string& GetRoot();
  static void SetRoot(const std::string& root);

  TEXTURE() = default;
  TEXTURE(const TEXTURE&) = default;
  TEXTURE& operator=(const TEXTURE&) = default;
  virtual ~TEXTURE() = default;

  // Finds the description's image in the image cache, or makes it and adds
  // it there, and attaches it. False (with a log line) when no image could
  // be made: a sprite without ')', or a file name without '.'.
  bool Create(const std::string& description, int32_t kind = 0);
  // The image decoded from base64 pieces, named by path.
  bool CreateFromB64(const std::string& path, const std::vector<std::string>& chunks, int32_t kind = 0);
  // One image holding the frames of every file (kind 0: animation frames;
  // kind 1: cubes of six faces), owned by the material library. True.
  bool CreateFromFiles(const std::vector<std::string>& files, int32_t kind = 0);
  // Attaches an image: name := its path, not uploaded; kind 1 makes cube
  // maps of six frames each. True.
  bool SetImage(IMAGE* image, int32_t kind = 0);

  // Uploads first when needed; the GL name of the current frame (truncated,
  // taken as unsigned, modulo the frames), 0 without frames. GL thread.
  virtual uint32_t GetGLTexture();
  bool Upload();
  bool LoadAsImage();
  bool UploadCubeMap();
  // Unpack alignment 4 for a 4-channel image, else 1; then the GL name on
  // the unit (name 0 binds nothing). True.
  bool Bind(int32_t unit);

  void SetFrame(float frame) { currentFrame = frame; }
  float GetFrame() const { return currentFrame; }
  // Linear filtering from the next upload on.
  void SetSmooth(bool on) { smooth = on; }
  bool IsSmooth() const { return smooth; }
  // Two-channel images only: alpha a of frame 0 becomes 255 - a where
  // a / 255 lies above the threshold, else 0.
  void ThresholdAlpha(float threshold);

  // The sprite cell the current frame selects, when the image has cell
  // transforms; false otherwise.
  bool GetCell(GRPMATRIX& cell) const;

  const std::string& GetName() const { return name; }
  void SetName(const std::string& value) { name = value; }
  IMAGE* GetImage() const { return image; }
  const std::vector<FRAME>& GetFrames() const { return frames; }
  int32_t GetFrameCount() const { return frameCount; }
  bool IsUploaded() const { return uploaded; }
  // Code that makes the GL texture itself records it here.
  void SetUploaded(bool value) { uploaded = value; }
  void AddFrame(const FRAME& frame) { frames.push_back(frame); }
  uint32_t GetTarget() const { return target; }
  void SetTarget(uint32_t value) { target = value; }
  int32_t GetKind() const { return kind; }

  // The index that frame selects among count entries (count > 0).
  static uint32_t FrameIndex(float frame, size_t count);

 private:
  std::string name;
  float currentFrame = 0;
  int32_t frameCount = 0;
  std::vector<FRAME> frames;
  IMAGE* image = nullptr;
  bool uploaded = false;
  uint32_t target = 0;
  int32_t kind = 0;
  bool smooth = false;
  // The unit an upload binds on: the one Bind asked for, so a first upload
  // never hides what a draw bound on unit 0 just before.
  uint32_t uploadUnit = 0;
};

}  // namespace QUORL
