// Textures without a GL context: the creation operations, the frames they
// keep, sprite frames and what image frames do before any upload.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "GRPIMAGE.h"
#include "GRPTEXTURE.h"

namespace {

// An image whose frames the test sets by hand: `buffers` of the `frameCount`
// frames hold pixels (value 1 + frame index), the rest have none.
class HANDIMAGE : public GRPIMAGE {
 public:
  HANDIMAGE(int w, int h, int c, int frameTotal, int buffers) {
    width = w;
    height = h;
    channels = c;
    bitsPerPixel = c * 8;
    AllocateFrames(buffers);
    for (int i = 0; i < buffers; i++) {
      frames[i] = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w * h * c)));
      std::memset(frames[i], 1 + i, static_cast<size_t>(w * h * c));
    }
    frameCount = frameTotal;
  }
};

// Float pixels, top-down, three channels.
class FLOATIMAGE : public GRPIMAGE {
 public:
  FLOATIMAGE(int w, int h, const std::vector<float>& values) {
    width = w;
    height = h;
    channels = 3;
    bitsPerPixel = 96;
    AllocateFrames(1);
    frames[0] = static_cast<uint8_t*>(std::malloc(values.size() * sizeof(float)));
    std::memcpy(frames[0], values.data(), values.size() * sizeof(float));
  }
  bool IsFloat() override { return true; }
};

std::vector<uint8_t> FrameBytes(const GRPTEXTURE& texture, int index) {
  const uint8_t* data = texture.GetFrameData(index);
  if (!data) return {};
  return std::vector<uint8_t>(data, data + texture.GetFrameByteSize());
}

}  // namespace

TEST(Texture, CreateSizesItsFrameAndCopiesOrZeroFills) {
  GRPTEXTURE blank;
  ASSERT_TRUE(blank.Create(nullptr, 0, 3, 2, 4, 32, 5));
  EXPECT_EQ(blank.GetFrameByteSize(), 24);
  EXPECT_EQ(FrameBytes(blank, 0), std::vector<uint8_t>(24, 0));
  EXPECT_EQ(blank.GetKind(), 5);
  EXPECT_FALSE(blank.IsUploaded());

  // A byte size given wins over the product.
  const uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
  GRPTEXTURE filled;
  ASSERT_TRUE(filled.Create(pixels, 6, 2, 1, 3, 24, 0));
  EXPECT_EQ(FrameBytes(filled, 0), std::vector<uint8_t>(pixels, pixels + 6));
  EXPECT_EQ(filled.GetBytesPerPixel(), 3);
  EXPECT_EQ(filled.GetBitsPerPixel(), 24);
  EXPECT_EQ(filled.GetFrameData(1), nullptr);
}

TEST(Texture, ImageFramesWithoutPixelsBecomeZeros) {
  // Three frames announced, one buffer held: frames 1 and 2 are never read
  // from the image.
  HANDIMAGE image(2, 2, 4, 3, 1);
  GRPTEXTURE texture;
  ASSERT_TRUE(texture.CreateFromImage(&image, 2));
  EXPECT_EQ(texture.GetFrameCount(), 3);
  EXPECT_EQ(texture.GetFrameByteSize(), 16);
  EXPECT_EQ(FrameBytes(texture, 0), std::vector<uint8_t>(16, 1));
  EXPECT_EQ(FrameBytes(texture, 1), std::vector<uint8_t>(16, 0));
  EXPECT_EQ(FrameBytes(texture, 2), std::vector<uint8_t>(16, 0));
  EXPECT_EQ(texture.GetBytesPerPixel(), 4);
  EXPECT_EQ(texture.GetBitsPerPixel(), 32);
  EXPECT_EQ(texture.GetKind(), 2);
  EXPECT_FLOAT_EQ(texture.GetWidth(), 2.0f);

  // An image without any buffer at all.
  HANDIMAGE empty(1, 1, 3, 2, 0);
  ASSERT_TRUE(texture.CreateFromImage(&empty, 0));
  EXPECT_EQ(FrameBytes(texture, 1), std::vector<uint8_t>(3, 0));
}

TEST(Texture, EmptyImageFailsAndLeavesNoPixels) {
  GRPTEXTURE texture;
  ASSERT_TRUE(texture.Create(nullptr, 0, 2, 2, 4, 32, 0));
  HANDIMAGE empty(0, 4, 4, 1, 0);
  EXPECT_FALSE(texture.CreateFromImage(&empty, 7));
  EXPECT_EQ(texture.GetFrameData(0), nullptr);
  EXPECT_EQ(texture.GetKind(), 7);
  EXPECT_FALSE(texture.CreateFromImage(nullptr, 0));
}

TEST(Texture, FloatImageKeepsEveryFloat) {
  const std::vector<float> values = {0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f};
  GRPTEXTURE texture;
  {
    FLOATIMAGE image(2, 1, values);
    ASSERT_TRUE(texture.CreateFromImage(&image, 0));
  }  // the image goes at once, as the callers delete it
  EXPECT_TRUE(texture.IsFloat());
  EXPECT_EQ(texture.GetFrameCount(), 1);
  const float* pixels = reinterpret_cast<const float*>(texture.GetFrameData(0));
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(std::vector<float>(pixels, pixels + 6), values);
}

TEST(Texture, CubeMapsFromImageAndEmpty) {
  HANDIMAGE image(1, 1, 4, 1, 2);
  GRPTEXTURE cube;
  ASSERT_TRUE(cube.CreateCubeMapFromImage(&image, 0));
  EXPECT_EQ(cube.GetFrameCount(), 6);
  EXPECT_EQ(FrameBytes(cube, 0), std::vector<uint8_t>(4, 1));
  EXPECT_EQ(FrameBytes(cube, 1), std::vector<uint8_t>(4, 2));
  for (int face = 2; face < 6; face++) EXPECT_EQ(FrameBytes(cube, face), std::vector<uint8_t>(4, 0)) << face;

  GRPTEXTURE empty;
  ASSERT_TRUE(empty.CreateCubeMapEmpty(2.5f, 2.0f, 4, 8, 8));
  EXPECT_TRUE(empty.IsCubeMap());
  EXPECT_TRUE(empty.IsUploaded());
  EXPECT_EQ(empty.GetFrameCount(), 6);
  EXPECT_EQ(empty.GetFrameByteSize(), 5 * 4);
  EXPECT_EQ(empty.GetBitsPerPixel(), 32);
  EXPECT_NE(empty.GetFrameData(5), nullptr);
}

TEST(Texture, SpriteFramesGoRowByRowFromTheTop) {
  GRPTEXTURE texture;
  EXPECT_FALSE(texture.BuildSpriteFrames(0, 2, 0, 0, 0, 0));
  EXPECT_FALSE(texture.BuildSpriteFrames(2, 0, 0, 0, 0, 0));
  EXPECT_TRUE(texture.GetSpriteFrames().empty());

  ASSERT_TRUE(texture.BuildSpriteFrames(2, 2, 0, 0, 9, 9));
  auto& frames = texture.GetSpriteFrames();
  ASSERT_EQ(frames.size(), 4u);
  const float order[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(frames[k].column, order[k][0]) << k;
    EXPECT_EQ(frames[k].row, order[k][1]) << k;
    EXPECT_EQ(frames[k].cellWidth, 0.5f);
    EXPECT_EQ(frames[k].cellHeight, 0.5f);
  }
  // (u, v) -> (u cw + j cw, v ch + 1 - i ch).
  GRPVECTOR corner = frames[3].matrix.TransformPoint(0.0f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(corner.x, 0.5f);
  EXPECT_FLOAT_EQ(corner.y, 0.5f);
  GRPVECTOR far = frames[0].matrix.TransformPoint(1.0f, 1.0f, 0.0f);
  EXPECT_FLOAT_EQ(far.x, 0.5f);
  EXPECT_FLOAT_EQ(far.y, 1.5f);

  // Offsets move every cell; new records are appended to the old ones.
  ASSERT_TRUE(texture.BuildSpriteFrames(3, 1, 1, 2, 0, 0));
  ASSERT_EQ(frames.size(), 7u);
  EXPECT_FLOAT_EQ(frames[4].cellWidth, static_cast<float>(1.0 / 3.0));
  GRPVECTOR shifted = frames[6].matrix.TransformPoint(0.0f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(shifted.x, 2.0f * static_cast<float>(1.0 / 3.0) + 1.0f);
  EXPECT_FLOAT_EQ(shifted.y, -1.0f);

  // Each matrix is exactly the world matrix of a node placed at the cell.
  GRPNODE node;
  node.SetPosition(2.0f * frames[6].cellWidth + 1.0f, 1.0f - (0.0f + 2.0f), 0.0f);
  node.SetScale(frames[6].cellWidth, 1.0f, 1.0f);
  node.Update();
  for (int e = 0; e < 16; e++) EXPECT_EQ(frames[6].matrix[e], node.GetWorldMatrix()[e]) << e;

  // A sheet far beyond any real one is refused rather than allocated.
  EXPECT_FALSE(texture.BuildSpriteFrames(100000, 100000, 0, 0, 0, 0));
  EXPECT_EQ(frames.size(), 7u);
}

TEST(Texture, ImageFramesNeedTwoGLNames) {
  // Before any upload there are no GL names: frames are ignored.
  GRPTEXTURE texture;
  texture.SetFrameMode(0);
  texture.SetFrame(7.0f);
  EXPECT_EQ(texture.GetFrame(), 0.0f);
  EXPECT_EQ(texture.GetCurrentFrame(), 0.0f);
  EXPECT_FALSE(texture.TakeFrameChanged());
}
