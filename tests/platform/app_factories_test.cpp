// The graphics, input and video factories and their place in the platform
// factory's cache.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FACTORY.h"
#include "GRPFACTORY.h"
#include "GRPFILE.h"
#include "GRPGL.h"
#include "GRPSHADERLIBRARY.h"
#include "INPFACTORY.h"
#include "INPMANAGER.h"
#include "VIDEOCODEC.h"
#include "VIDEOFACTORY.h"
#include "VIDEOPLAYER.h"
#include "platform/windows/GRPWINDOWSFACTORY.h"
#include "platform/windows/INPWINDOWSDEVICEGAMEPAD.h"
#include "platform/windows/INPWINDOWSFACTORY.h"
#include "platform/windows/VIDEOWINDOWSFACTORY.h"

TEST(Factories, ThePlatformFactoryMakesAndKeepsEachFactoryOnce) {
  // Drops a platform factory an earlier test may have left, so that the first Get calls below
  // start from an empty cache.
  QUORL::FACTORY::Destroy();
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  GRPFACTORY* graphics = factory->GetGraphicsFactory();
  INPFACTORY* input = factory->GetInputFactory();
  VIDEOFACTORY* video = factory->GetVideoFactory();
  // The getters return base pointers; the casts show that the Windows variants stand behind them.
  // These are ASSERTs because the pointers are used further down.
  ASSERT_NE(dynamic_cast<GRPWINDOWSFACTORY*>(graphics), nullptr);
  ASSERT_NE(dynamic_cast<INPWINDOWSFACTORY*>(input), nullptr);
  ASSERT_NE(dynamic_cast<VIDEOWINDOWSFACTORY*>(video), nullptr);
  EXPECT_EQ(factory->GetGraphicsFactory(), graphics);
  EXPECT_EQ(factory->GetInputFactory(), input);
  EXPECT_EQ(factory->GetVideoFactory(), video);
  EXPECT_EQ(graphics->GetDPI(), 96.0f);
  // The video factory serves the player singleton with FFmpeg H.264 codecs.
  EXPECT_EQ(video->GetPlayer(), QUORL::VIDEO::PLAYER::GetInstance());
  // The caller owns a created decoder, unlike the player, which is a singleton and must not be
  // deleted here.
  std::unique_ptr<VIDEOCODEC> codec(video->CreateDecoder());
  EXPECT_NE(dynamic_cast<VIDEOCODECH264FFMPEG*>(codec.get()), nullptr);
  // Releases the decoder while the factory that made it still exists; the next line ends the
  // factories.
  codec.reset();
  QUORL::FACTORY::Destroy();  // deletes all three, and the player with the video factory
}

TEST(Factories, TheGraphicsBaseMakesOnlyProgramLists) {
  // The base class can be used by itself and answers null or zero for whatever depends on a
  // platform, so a caller holding a plain GRPFACTORY has to check for null.
  GRPFACTORY base;
  EXPECT_EQ(base.CreateFile(), nullptr);
  EXPECT_EQ(base.CreateScreen(), nullptr);
  EXPECT_EQ(base.CreateContext(), nullptr);
  EXPECT_EQ(base.CreateRenderer(nullptr, nullptr), nullptr);
  EXPECT_EQ(base.GetRenderer(), nullptr) << "no renderer was made yet";
  EXPECT_EQ(base.GetDPI(), 0.0f);
  // The list belongs to the caller and is freed by the unique_ptr, separately from the shared
  // library released at the end.
  std::unique_ptr<GRPSHADERLIBRARY> list(base.CreateShaderProgramList());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetSize(), 0u);
  EXPECT_NE(list.get(), GRPSHADERLIBRARY::Instance()) << "a list of its own, not the process-wide library";
  // The comparison above asked for the process-wide library through Instance, so it is released
  // here and not left to the next test.
  GRPSHADERLIBRARY::Release();
}

TEST(Factories, TheWindowsGraphicsFactoryFillsTheTextureFormats) {
  GRPWINDOWSFACTORY factory;
  // Must come before the lookups: GetTextureFormat is static and reads the table filled here, not
  // anything kept in this factory object.
  factory.FillTextureFormats();
  // Samples mostly the edges of format groups, where a shifted entry would show. Codes 56 to 69,
  // for instance, span the 14 ASTC block sizes from 4x4 to 12x12, and 70 begins their sRGB
  // counterparts.
  const std::vector<std::pair<int, unsigned int>> cases = {
      {0, GL_RED},
      {11, GL_RGBA16F},
      {41, GL_SRGB_ALPHA},
      {42, GL_COMPRESSED_RGB_S3TC_DXT1_EXT},
      {55, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC},
      {56, GL_COMPRESSED_RGBA_ASTC_4x4_KHR},
      {69, GL_COMPRESSED_RGBA_ASTC_12x12_KHR},
      {70, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR},
      {87, GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT},
      {92, GL_DEPTH_STENCIL},
  };
  for (const auto& [code, format] : cases) EXPECT_EQ(GRPGL::GetTextureFormat(code), format) << code;
  std::unique_ptr<GRPFILE> file(factory.CreateFile());
  EXPECT_NE(file, nullptr);
}

TEST(Factories, TheInputFactoryMatchesNamesExactlyAndNumbersGamepads) {
  // Pads are numbered from the manager's list, so the list must be empty for the first pad to get
  // index 0.
  INPMANAGER::Destroy();
  INPWINDOWSFACTORY factory;
  // A capital letter is enough to miss, and an unknown or null name also gives a null device, not
  // an error of another kind.
  EXPECT_EQ(factory.CreateDevice(u"Keyboard", nullptr), nullptr);
  EXPECT_EQ(factory.CreateDevice(u"joystick", nullptr), nullptr);
  EXPECT_EQ(factory.CreateDevice(nullptr, nullptr), nullptr);

  std::vector<std::unique_ptr<INPDEVICE>> pads;
  // Creating a pad also enters it in the manager's list, but that list holds plain pointers; the
  // unique_ptrs here are the owners.
  for (int i = 0; i < 3; ++i) pads.emplace_back(factory.CreateDevice(u"gamepad", nullptr));
  std::vector<INPGAMEPAD*>& listed = INPMANAGER::Instance()->GetGamepads();
  ASSERT_EQ(listed.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    auto* pad = dynamic_cast<INPWINDOWSDEVICEGAMEPAD*>(pads[i].get());
    ASSERT_NE(pad, nullptr);
    // The index a pad reports equals its place in the list, 0, 1 and 2 in order of creation.
    EXPECT_EQ(pad->GetPadIndex(), i);
    EXPECT_EQ(listed[i], pad);
  }
  // The pads go before the manager does, since deleting one has to take its pointer out of the
  // manager's list.
  pads.clear();
  EXPECT_TRUE(INPMANAGER::Instance()->GetGamepads().empty()) << "a deleted pad leaves the list";
  INPMANAGER::Destroy();
}
