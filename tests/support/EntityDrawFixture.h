// The base of the tests that draw with the entity layer's built-in programs
// and read the result back: an 8 x 8 float colour target with a depth
// texture, the built-in programs registered, a camera with identity matrices
// (positions are clip coordinates) and a zeroed light block. Meshes and
// textures made through it are deleted after each test.
//
// A derived fixture that needs more in SetUp/TearDown calls these first
// (and returns when HasFatalFailure() says there was no window).
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GLFixture.h"
#include "GRPGL.h"
#include "OffscreenTarget.h"

class GRPMATRIX;
namespace QUORL {
class SHADER;
}

class EntityDrawFixture : public GLFixture {
 public:
  using PIXEL = std::array<float, 4>;

  static constexpr int Size = 8;  // framebuffer side in pixels
  static constexpr PIXEL clearColour = {0, 0, 1, 1};
  static constexpr std::size_t lightBlockSize = 832;

  // Centre of pixel i in clip coordinates; with identity camera matrices it
  // is also the world coordinate of the fragment drawn there.
  static float Clip(int i) { return -1.0f + (static_cast<float>(i) + 0.5f) * 2.0f / Size; }
  static GRPMATRIX Identity();

 protected:
  EntityDrawFixture() : GLFixture(16, 16) {}

  void SetUp() override;
  void TearDown() override;

  // Clears colour to `clearColour` and depth to 1.
  void ClearTarget();

  // A full-screen quad (counter-clockwise) facing +z; `edit` changes each corner.
  using CornerEdit = std::function<void(GRPGLVERTEX124&, int corner)>;
  const GRPGL::BUFFER::MESH& Quad(const CornerEdit& edit = nullptr);

  // Makes the program current with identity model, normal, texture, view
  // and projection matrices, as the entity draw and camera would.
  static QUORL::SHADER* Program(const std::string& name);

  static void Draw(const GRPGL::BUFFER::MESH& mesh);

  // A float texture on a unit, filled with `texel(x, y)`; `repeat` wraps its
  // coordinates instead of clamping them to the edge. Units past 31 go round
  // the wrapper's unit table.
  unsigned int Texture(unsigned int unit, int width, int height, const std::function<PIXEL(int x, int y)>& texel,
                       bool repeat = false);
  unsigned int Texel(unsigned int unit, float r, float g, float b, float a = 1);

  PIXEL Pixel(int x = 4, int y = 4) const { return target->ReadRGBA32F(x, y); }

  // Zeroes every record and forgets the slots in use: the programs read
  // every slot, as for a block nobody counted.
  void ClearLights();
  // How many point and spot slots the programs read, and whether they read
  // the directional record (1) or not (0), as the light code counts them.
  static void SetSlotsInUse(int points, int spots, int directional);
  void SetLight(std::size_t offset, float x, float y, float z, float w = 0);
  void SetEye(float x, float y, float z);

  std::unique_ptr<OffscreenTarget> target;
  unsigned int camera = 0, lights = 0;
  std::vector<GRPGL::BUFFER::MESH> meshes;
  std::vector<unsigned int> textures;
};
