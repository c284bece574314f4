// The viewport's sizes, aspect lock, conversions and projection choice. The
// builders (BuildCenteredOrthographic, BuildPerspective, BuildOrthographic,
// UpdateProjection for types 1 to 3) and Apply set the GL viewport and need a
// context, so they are not exercised here.
#include <gtest/gtest.h>

#include <vector>

#include "GRPVIEWPORT.h"

// Checks the arithmetic of a viewport that works without GL: its default values, the pixel size
// derived from the requested one, conversions between pixel, normalized and view coordinates, and
// copying. SetSize records the requested size and derives the pixel size and aspect, which the
// conversions then use, so tests set a size first. An aspect lock changes the derived height but
// not the requested one.
TEST(Viewport, Defaults) {
  GRPVIEWPORT viewport;
  EXPECT_EQ(viewport.GetProjectionType(), 1);
  float a = 0, b = 0;
  viewport.GetNearFar(a, b);
  EXPECT_FLOAT_EQ(a, 0.1f);
  EXPECT_FLOAT_EQ(b, 10000.0f);
  EXPECT_FLOAT_EQ(viewport.GetHalfWidth(), 1.0f);
  EXPECT_FLOAT_EQ(viewport.GetFieldOfView(), 54.0f);
  viewport.GetExtent(a, b);
  EXPECT_FLOAT_EQ(a, 1.0f);
  EXPECT_FLOAT_EQ(b, 1.0f);
  // An index of -1 stands for no camera; setting 2 is enough for HasCamera to turn true.
  EXPECT_EQ(viewport.GetCameraIndex(), -1);
  EXPECT_FALSE(viewport.HasCamera());
  EXPECT_TRUE(viewport.GetUserFlag());
  viewport.SetCameraIndex(2);
  EXPECT_TRUE(viewport.HasCamera());
}

TEST(Viewport, SizeAndAspectLock) {
  GRPVIEWPORT viewport;
  viewport.SetSize(800.0f, 600.0f);
  float w = 0, h = 0;
  viewport.GetPixelSize(w, h);
  EXPECT_FLOAT_EQ(w, 800.0f);
  EXPECT_FLOAT_EQ(h, 600.0f);
  EXPECT_FLOAT_EQ(viewport.GetAspect(), 1.3333333f);

  viewport.LockAspect(false, 0.5f);  // false acts on nothing
  EXPECT_FALSE(viewport.IsAspectLocked());
  viewport.LockAspect(true, 0.5f);
  viewport.GetPixelSize(w, h);
  EXPECT_FLOAT_EQ(w, 800.0f);
  // The factor multiplies the height: 600 x 0.5 = 300, and the aspect becomes 800 / 300.
  EXPECT_FLOAT_EQ(h, 300.0f);
  EXPECT_FLOAT_EQ(viewport.GetAspect(), 2.6666667f);
  float x = 0, y = 0;
  viewport.GetPosition(x, y);
  EXPECT_FLOAT_EQ(y, 1.0f);
  viewport.GetSize(w, h);
  EXPECT_FLOAT_EQ(h, 600.0f);  // the requested size stays

  viewport.LockAspect(false, 0.25f);  // cannot unlock
  EXPECT_TRUE(viewport.IsAspectLocked());
  EXPECT_FLOAT_EQ(viewport.GetAspectFactor(), 0.5f);
  viewport.SetSize(400.0f, 400.0f);
  viewport.GetPixelSize(w, h);
  // The lock also applies to later sizes, and with the old factor: 400 x 0.5 = 200, where 0.25
  // would have given 100.
  EXPECT_FLOAT_EQ(h, 200.0f);
}

TEST(Viewport, ProjectionOfAnUnknownTypeIsNull) {
  GRPVIEWPORT viewport;
  EXPECT_NE(viewport.GetProjection(), nullptr);
  viewport.SetProjectionType(7);
  // Callers have to check for null here, because UpdateProjection does not report an unknown type.
  EXPECT_EQ(viewport.GetProjection(), nullptr);
  EXPECT_TRUE(viewport.UpdateProjection());  // builds nothing, still true
  for (int type : {1, 2, 3}) {
    viewport.SetProjectionType(type);
    EXPECT_NE(viewport.GetProjection(), nullptr) << type;
  }
}

TEST(Viewport, Conversions) {
  GRPVIEWPORT viewport;
  viewport.SetSize(800.0f, 600.0f);  // aspect 4/3
  struct CASE {
    const char* what;
    GRPPOINT actual;
    GRPPOINT expected;
  };
  // View x runs from -1 to 1 and y from -0.75 to 0.75, the inverse of the aspect. Pixel (800, 600)
  // gives x = 2 x 800 / 800 - 1 = 1 and y = 1 / (4/3) = 0.75. The pixel conversion drops z (9
  // becomes 0), the normalized ones keep it, and the flipped ones change the sign of y.
  const std::vector<CASE> cases = {
      {"pixel centre", viewport.PixelToView(400.0f, 300.0f), {0.0f, 0.0f, 0.0f}},
      {"pixel corner", viewport.PixelToView(GRPPOINT(800.0f, 600.0f, 9.0f)), {1.0f, 0.75f, 0.0f}},
      {"normalized", viewport.NormalizedToView(1.0f, 1.0f, 5.0f), {1.0f, 0.75f, 5.0f}},
      {"normalized point", viewport.NormalizedToView(GRPPOINT(0.0f, 0.0f, 2.0f)), {-1.0f, -0.75f, 2.0f}},
      {"flipped", viewport.NormalizedToViewFlipped(1.0f, 1.0f, 5.0f), {1.0f, -0.75f, 5.0f}},
      {"back", viewport.ViewToNormalized(1.0f, 0.75f), {1.0f, 1.0f, 0.0f}},
      {"back flipped", viewport.ViewToNormalizedFlipped(1.0f, -0.75f), {1.0f, 1.0f, 0.0f}},
  };
  for (const CASE& c : cases) {
    EXPECT_NEAR(c.actual.x, c.expected.x, 1e-6f) << c.what;
    EXPECT_NEAR(c.actual.y, c.expected.y, 1e-6f) << c.what;
    EXPECT_NEAR(c.actual.z, c.expected.z, 1e-6f) << c.what;
    EXPECT_EQ(c.actual.index, 0) << c.what;
  }

  // Origin and extent place the rectangle inside the pixel area.
  viewport.SetPosition(0.5f, 0.0f);
  viewport.SetExtent(0.5f, 1.0f);
  // The rectangle starts at 0.5 x 800 = 400 and is 400 wide, so its centre is at pixel 600.
  GRPPOINT centre = viewport.PixelToView(600.0f, 300.0f);
  EXPECT_NEAR(centre.x, 0.0f, 1e-6f);
  EXPECT_NEAR(centre.y, 0.0f, 1e-6f);
}

TEST(Viewport, AssignmentCopiesEverything) {
  GRPVIEWPORT source;
  source.SetName("main");
  source.SetSize(640.0f, 480.0f);
  source.LockAspect(true, 0.5f);
  source.SetProjectionType(2);
  source.SetCameraIndex(3);
  source.SetUserFlag(false);
  source.SetFieldOfView(70.0f);
  // The values set on the source differ from a new viewport's, such as type 2 against 1 or 70
  // degrees against 54, so a field left out of the copy shows up.
  GRPVIEWPORT copy;
  copy = source;
  EXPECT_EQ(copy.GetName(), "main");
  EXPECT_TRUE(copy.IsAspectLocked());
  EXPECT_EQ(copy.GetProjectionType(), 2);
  EXPECT_EQ(copy.GetCameraIndex(), 3);
  EXPECT_FALSE(copy.GetUserFlag());
  EXPECT_FLOAT_EQ(copy.GetFieldOfView(), 70.0f);
  EXPECT_FLOAT_EQ(copy.GetAspect(), source.GetAspect());
}

TEST(Viewport, ZeroHeightKeepsTheLastAspect) {
  GRPVIEWPORT viewport;
  viewport.SetSize(800.0f, 600.0f);
  // A height of zero cannot be divided by, so the aspect stays at 4/3 while the pixel height does
  // become zero.
  viewport.SetSize(800.0f, 0.0f);
  EXPECT_FLOAT_EQ(viewport.GetAspect(), 800.0f / 600.0f);
  // Starts at 1 so that the zero read below must have been written by the call.
  float width = 0, height = 1;
  viewport.GetPixelSize(width, height);
  EXPECT_FLOAT_EQ(height, 0.0f);
}
