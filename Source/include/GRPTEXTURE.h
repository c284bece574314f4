// GRPTEXTURE: the retained layer's texture. It keeps the CPU pixels of one
// or more frames (or six cube faces) and makes the GL textures from them
// lazily, on the first Bind, GetGLName or GetGLNames, which must run on the
// main thread. Creation may happen on any thread.
//
// Two kinds of animation frames:
//   image frames   one GL texture per frame; SetFrame picks the one bound
//                  (frame mode 0 clamps at the last frame, anything else loops)
//   sprite frames  cells of a sprite sheet, each with its texture matrix,
//                  picked by the elements from the node's clock
//
// Kinds: 3 (reflection) is never uploaded, 8 gets depth storage; every other
// kind is a colour texture. The material library owns the textures
// registered in it.
//
// The CPU pixels and the GL storage are held against the program's budget
// (LOADBUDGET.h): an upload that would pass it is refused with a line, and
// the texture then binds nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GRPMATRIX.h"
#include "GRPNODE.h"
#include "ZVECTOR.h"

class GRPIMAGE;

class GRPTEXTURE : public GRPANIMATABLE {
 public:
  static constexpr int32_t KIND_REFLECTION = 3;
  static constexpr int32_t KIND_DEPTH = 8;

  struct SPRITEFRAME {
    float column = 0.0f;
    float row = 0.0f;
    float cellWidth = 1.0f;
    float cellHeight = 1.0f;
    GRPMATRIX matrix;  // maps the element's (u, v) into the cell
  };

  GRPTEXTURE();
  ~GRPTEXTURE() override;
  GRPTEXTURE(const GRPTEXTURE&) = delete;
  GRPTEXTURE& operator=(const GRPTEXTURE&) = delete;

  // Takes every property and does nothing.
  bool SetAnimatedProperty(GRPSUBJECT*, int32_t, int32_t, double, double) override { return true; }
  // Sets the unpack alignment, uploads when needed and binds the current
  // frame's GL name on the unit. A texture without a GL name binds nothing.
  virtual bool Bind(int32_t unit);
  virtual float GetFrame() { return requestedFrame; }
  virtual void SetFrame(float frame);
  virtual void SetFrameMode(uint8_t mode) { frameMode = mode; }
  // True once when a clamped sequence has reached its last frame.
  virtual bool TakeFrameChanged();

  // ------------------------------------------------------------ creation
  // One frame of byteSize bytes (width x height x bytesPerPixel when 0),
  // copied from pixels or zero-filled when pixels is null.
  bool Create(const void* pixels, int64_t byteSize, uint32_t width, uint32_t height, uint8_t bytesPerPixel,
              uint8_t bitsPerPixel, int32_t kind);
  // One frame per image frame (zeros where the image has none); a float
  // image gives one frame of its float pixels. False for an empty image.
  bool CreateFromImage(GRPIMAGE* image, int32_t kind);
  // Six faces from the image's frames 0-5 (zeros where it has none).
  bool CreateCubeMapFromImage(GRPIMAGE* image, int32_t kind);
  // Six faces from six files of the "graphics" folder; false at the first
  // file that does not load (the faces made so far stay).
  bool CreateCubeMap(const std::vector<std::string>& names, int32_t kind);
  // The same from six complete paths; the kind stays.
  bool CreateCubeMapFromFiles(const std::vector<std::string>& paths);
  // Six blank faces, counted as uploaded: whoever renders into the cube
  // makes its GL texture.
  bool CreateCubeMapEmpty(float width, float height, uint8_t bytesPerPixel, uint8_t bitsPerByte, int32_t kind);
  // Decodes a Base64 image file into fresh frames; the earlier GL textures
  // are deleted and the new pixels go up at the next bind. Text that is no
  // picture changes nothing and answers false.
  bool LoadFromBase64(const std::string& text);
  // Appends columns x rows sprite records, row by row from the top (v = 1)
  // down; e and f are accepted and unused. False for 0 columns or rows and
  // for sheets of more than 65536 cells.
  bool BuildSpriteFrames(int32_t columns, int32_t rows, int32_t columnOffset, int32_t rowOffset, int32_t e, int32_t f);

  // ------------------------------------------------------------ GPU side (main thread)
  bool LoadToGPU();
  bool LoadToGPUTexture2D();
  bool LoadToGPUCubeMap();
  // Fills one face of the bound cube map; true only for a colour kind.
  bool CreateCubeMapFace(int32_t face, const uint8_t* pixels);
  // The current frame's GL name, -1 when there is none.
  int32_t GetGLName();
  ZVECTOR<int32_t>& GetGLNames();
  void DeleteGLNames();
  void ReleaseMemory();

  // ------------------------------------------------------------ accessors
  int32_t GetKind() const { return kind; }
  void SetKind(int32_t value) { kind = value; }
  // The text the upload logs; the material library sets it to the key.
  const std::string& GetNameText() const { return nameText; }
  void SetNameText(const std::string& text) { nameText = text; }
  const std::string& GetSource() const { return source; }
  void SetSource(const std::string& text) { source = text; }
  float GetWidth() const { return width; }
  float GetHeight() const { return height; }
  void SetWidth(float value) { width = value; }
  void SetHeight(float value) { height = value; }
  bool IsUploaded() const { return uploaded; }
  void SetUploaded(bool flag) { uploaded = flag; }
  bool IsCubeMap() const { return cubeMap; }
  void SetCubeMap(bool flag) { cubeMap = flag; }
  uint8_t GetBytesPerPixel() const { return bytesPerPixel; }
  uint8_t GetBitsPerPixel() const { return bitsPerPixel; }
  bool GetLinearSampling() const { return linearSampling; }
  void SetLinearSampling(bool flag) { linearSampling = flag; }
  bool GetMipmaps() const { return mipmaps; }
  void SetMipmaps(bool flag) { mipmaps = flag; }
  bool IsFloat() const { return floatPixels; }
  uint8_t GetFrameMode() const { return frameMode; }
  float GetCurrentFrame() const { return currentFrame; }
  bool IsEndReached() const { return endReached; }
  int32_t GetFrameCount() const { return frameCount; }
  int64_t GetFrameByteSize() const { return frameByteSize; }
  // The CPU pixels of a frame; null outside the frames or after ReleaseMemory.
  const uint8_t* GetFrameData(int32_t index) const;
  std::vector<SPRITEFRAME>& GetSpriteFrames() { return spriteFrames; }

 private:
  // Forgets the earlier frames and makes count zero-filled buffers of size bytes.
  void AllocateFrames(int32_t count, int64_t size);
  // Copies size bytes of source (zeros for a null source) into frame index.
  void FillFrame(int32_t index, const uint8_t* pixels, int64_t size);
  // Takes size, pixel format and kind of a loaded cube face image.
  bool LoadCubeFace(int32_t face, const std::string& path);
  // The picture's pixels were copied into the frames, and its callers drop
  // it right after: the budget's charge for them (LOADBUDGET.h) moves to
  // the frames, given back when they are released.
  void TakeCharge(GRPIMAGE* image);
  // Charges the GL storage of an upload of layers frames, held by the GL
  // names until DeleteGLNames; false (and the upload not made) when it is
  // refused or the program is ending.
  bool ChargeUpload(int32_t layers, bool mipmapped);
  // An upload the stop request cut short: logged, its GL names deleted;
  // false.
  bool GiveUpUpload();

  std::vector<SPRITEFRAME> spriteFrames;
  bool linearSampling = true;
  bool uploaded = false;
  std::vector<std::vector<uint8_t>> frames;  // empty: no pixels
  float width = 0.0f;
  float height = 0.0f;
  int64_t frameByteSize = 0;
  uint8_t bytesPerPixel = 0;
  uint8_t bitsPerPixel = 0;
  std::string nameText;
  std::string source;
  float requestedFrame = 0.0f;
  bool endReached = false;
  int32_t kind = 0;
  ZVECTOR<int32_t> glNames;
  bool cubeMap = false;
  uint8_t frameMode = 1;
  float currentFrame = 0.0f;
  int32_t frameCount = 0;
  bool mipmaps = true;
  bool floatPixels = false;
};
