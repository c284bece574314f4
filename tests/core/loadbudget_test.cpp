// The program's budget of held bytes: charges within it are taken, one past
// it is refused with a line naming what was refused (and the file being
// read) and leaves the count as it was; what a block holds is given back
// when it is released, so the same work can be done again and again; and
// nothing is counted while no budget is open.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "LOADBUDGET.h"
#include "LogCapture.h"
#include "STB.h"

namespace {

namespace BUDGET = QUORL::LOADBUDGET;

TEST(LoadBudget, ChargesUpToTheBudgetAndRefusesPastIt) {
  LogCapture log;
  EXPECT_TRUE(BUDGET::Charge(uint64_t(1) << 40, "anything", "test"));
  EXPECT_EQ(BUDGET::Charged(), 0u);
  {
    const BUDGET::SCOPE budget(1000);
    EXPECT_TRUE(BUDGET::Charge(600, "a.png", "test"));
    EXPECT_FALSE(BUDGET::Charge(401, "b.png", "test"));
    EXPECT_TRUE(BUDGET::Charge(400, "c.png", "test"));
    EXPECT_FALSE(BUDGET::Charge(uint64_t(-1), "d.png", "test"));
    EXPECT_EQ(BUDGET::Charged(), 1000u);
  }
  EXPECT_EQ(BUDGET::Charged(), 0u);
  EXPECT_TRUE(BUDGET::Charge(5000, "e.png", "test"));
  const std::vector<LogLine> lines = log.From("test");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, 4);
  EXPECT_EQ(lines[0].text,
            "b.png refused: its 401 bytes would take what the program holds past its budget of 1000 bytes "
            "(600 held)");
  EXPECT_EQ(lines[1].text.rfind("d.png refused: its 18446744073709551615 bytes", 0), 0u);
}

// Threads charging at once never take more than the budget between them:
// 1000 charges of 10 in a budget of 9995 leave exactly one refused.
TEST(LoadBudget, ThreadsNeverTakeMoreThanTheBudgetTogether) {
  const BUDGET::SCOPE budget(9995);
  std::vector<std::thread> threads;
  std::vector<int> taken(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&taken, t] {
      for (int i = 0; i < 250; ++i) taken[t] += BUDGET::Charge(10, "piece", "test") ? 10 : 0;
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(taken[0] + taken[1] + taken[2] + taken[3], 9990);
  EXPECT_EQ(BUDGET::Charged(), 9990u);
}

// What a block holds comes back when it is released, once; a pending charge
// nobody took comes back at its end; a hold moves with Transfer. So work
// done over and over (a stage read at every fight) never fills the budget.
TEST(LoadBudget, HeldBytesComeBackWhenTheirBlockIsReleased) {
  const BUDGET::SCOPE budget(1000);
  int block = 0, other = 0;
  for (int round = 0; round < 50; ++round) {
    BUDGET::PENDING charge;
    ASSERT_TRUE(charge.Charge(300, "a.png", "test"));
    ASSERT_TRUE(charge.Charge(300, "a.png", "test"));
    charge.HeldBy(&block);
    EXPECT_EQ(BUDGET::Charged(), 600u);
    EXPECT_EQ(BUDGET::Transfer(&block, &other), 600u);
    EXPECT_EQ(BUDGET::Release(&block), 0u) << "moved away";
    EXPECT_EQ(BUDGET::Release(&other), 600u);
    EXPECT_EQ(BUDGET::Release(&other), 0u) << "given back once";
    EXPECT_EQ(BUDGET::Charged(), 0u);
  }
  {
    BUDGET::PENDING failed;
    ASSERT_TRUE(failed.Charge(700, "b.png", "test"));
    EXPECT_EQ(BUDGET::Charged(), 700u);
  }
  EXPECT_EQ(BUDGET::Charged(), 0u) << "work that made nothing gives its charge back";
}

// A joint buffer's charge split between the buffers made of it: a part of
// a hold moves (never more than the block held), a block shrunk keeps only
// what it still needs and gives the rest back, and what is left goes back
// with the block.
TEST(LoadBudget, PartsOfAHoldMoveAndAShrunkBlockKeepsItsOwn) {
  const BUDGET::SCOPE budget(1000);
  int joint = 0, second = 0, third = 0;
  {
    BUDGET::PENDING charge;
    ASSERT_TRUE(charge.Charge(400, "three frames", "test"));
    charge.HeldBy(&joint);
  }
  EXPECT_EQ(BUDGET::Transfer(&joint, &second, 120), 120u);
  EXPECT_EQ(BUDGET::Transfer(&joint, &third, 120), 120u);
  EXPECT_EQ(BUDGET::Transfer(&joint, &joint, 50), 0u) << "a block moves nothing to itself";
  EXPECT_EQ(BUDGET::Keep(&joint, 120), 40u) << "the shrunk block gives back what it no longer needs";
  EXPECT_EQ(BUDGET::Keep(&joint, 500), 0u) << "keeping more than it holds adds nothing";
  EXPECT_EQ(BUDGET::Charged(), 360u);
  EXPECT_EQ(BUDGET::Transfer(&second, &third, 1000), 120u) << "no more than the block held";
  EXPECT_EQ(BUDGET::Release(&second), 0u);
  EXPECT_EQ(BUDGET::Release(&third), 240u);
  EXPECT_EQ(BUDGET::Release(&joint), 120u);
  EXPECT_EQ(BUDGET::Charged(), 0u);
  EXPECT_EQ(BUDGET::Keep(&joint, 0), 0u);
}

// A held block grown or shrunk by realloc keeps its hold under the block
// realloc answers; the old pointer, which realloc may have freed, is never
// looked up afterwards (the hold is taken off before the call).
TEST(LoadBudget, AReallocatedBlockTakesItsHoldAlong) {
  const BUDGET::SCOPE budget(1000);
  void* block = std::malloc(16);
  ASSERT_NE(block, nullptr);
  {
    BUDGET::PENDING charge;
    ASSERT_TRUE(charge.Charge(300, "a picture", "test"));
    charge.HeldBy(block);
  }
  void* grown = BUDGET::Reallocate(block, 1 << 20);  // too large to grow in place
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(BUDGET::Charged(), 300u) << "still held while the block moves";
  void* shrunk = BUDGET::Reallocate(grown, 8);
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(BUDGET::Release(shrunk), 300u);
  EXPECT_EQ(BUDGET::Charged(), 0u);
  std::free(shrunk);
  void* fresh = BUDGET::Reallocate(nullptr, 32);  // a new block holds nothing
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(BUDGET::Release(fresh), 0u);
  std::free(fresh);
}

// A picture with a side past the largest a texture may have is refused
// from its header whatever its bytes, the side counted as the bound makes
// the texture (the texture detail scales byte pictures' sides, not floats').
// The largest side is GL's once a context says, 16384 before.
TEST(LoadBudget, APictureWithASidePastTheLargestTextureSideIsRefused) {
  ASSERT_EQ(BUDGET::LargestTextureSide(), BUDGET::DEFAULT_TEXTURE_SIDE);
  LogCapture log;
  EXPECT_TRUE(BUDGET::Uploadable(1, 16000000, 1, false, true, "a", "test")) << "no budget open";
  const BUDGET::SCOPE budget(BUDGET::GAME_LOAD_BYTES);
  struct Case {
    uint64_t largest;  // 0: the default
    double scale;
    uint64_t width, height;
    bool floats, uploadable;
  };
  const Case cases[] = {
      {0, 1.0, 16384, 1, false, true},     {0, 1.0, 16385, 1, false, false},   {0, 1.0, 1, 16385, false, false},
      {0, 1.0, 16000000, 1, false, false}, {0, 0.5, 32768, 2, false, true},    {0, 0.5, 32770, 2, false, false},
      {0, 0.5, 32768, 2, true, false},     {8192, 1.0, 8192, 8, false, true},  {8192, 1.0, 8193, 8, false, false},
      {4096, 1.0, 64, 4097, true, false},  {32768, 1.0, 20000, 1, false, true},
  };
  int refused = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.largest) + ": " + std::to_string(c.width) + " x " + std::to_string(c.height));
    BUDGET::SetLargestTextureSide(c.largest);
    const BUDGET::TEXTUREBOUND bound(false, c.scale);
    EXPECT_EQ(BUDGET::Uploadable(1, c.width, c.height, c.floats, true, "a", "test"), c.uploadable);
    refused += !c.uploadable;
  }
  BUDGET::SetLargestTextureSide(0);
  EXPECT_EQ(BUDGET::LargestTextureSide(), BUDGET::DEFAULT_TEXTURE_SIDE);
  {
    const BUDGET::READING reading("graphics/line.png");
    EXPECT_FALSE(BUDGET::Uploadable(1, 16000000, 1, false, true, "A 16000000 x 1 picture", "test"));
  }
  const std::vector<LogLine> lines = log.From("test");
  ASSERT_EQ(lines.size(), size_t(refused + 1));
  EXPECT_EQ(lines.back().level, 4);
  EXPECT_EQ(lines.back().text,
            "graphics/line.png: A 16000000 x 1 picture refused before its decode: its texture's side of 16000000 "
            "pixels is past the largest texture side of 16384");
  EXPECT_EQ(BUDGET::Charged(), 0u);
}

// While a budget is open every picture is bound for a texture: one whose
// texture would pass what a frame may decode and upload is refused from its
// size alone, with a line naming the file. With no TEXTUREBOUND open the
// texture is mipmapped at the picture's own sides; a bound says how it is
// made. With no budget open nothing is refused.
TEST(LoadBudget, APictureWhoseTextureCouldNeverBeUploadedIsRefused) {
  constexpr uint64_t MiB = uint64_t(1) << 20;
  EXPECT_EQ(BUDGET::TextureBytes(4096, 6144, 1, false, false), 96 * MiB);
  EXPECT_EQ(BUDGET::TextureBytes(4096, 6144, 1, false, true), 128 * MiB);
  EXPECT_EQ(BUDGET::TextureBytes(1024, 1024, 6, true, false), 96 * MiB);
  EXPECT_EQ(BUDGET::TextureBytes(uint64_t(1) << 32, uint64_t(1) << 32, 2, false, false), UINT64_MAX);
  struct Case {
    bool mipmapped;
    double scale;
    uint64_t layers, width, height;
    bool floats, mipmapsPossible, uploadable, byDefault;
  };
  const Case cases[] = {
      {true, 1.0, 1, 4096, 6144, false, true, false, false},   // 96 MiB decoded, 128 MiB with its mipmaps
      {false, 1.0, 1, 4096, 6144, false, true, true, false},   // exactly a frame's share
      {true, 1.0, 1, 4096, 4096, false, true, true, true},     // 85 MiB with its mipmaps
      {true, 1.0, 1, 4096, 4608, false, true, true, true},     // 96 MiB with its mipmaps
      {true, 1.0, 1, 4096, 4609, false, true, false, false},   // a row more
      {true, 0.5, 1, 4096, 6144, false, true, true, false},    // the texture detail halves the sides first
      {true, 0.5, 1, 2048, 3072, true, true, false, false},    // but floats keep theirs
      {true, 1.0, 6, 2048, 2048, false, false, true, true},    // a cube map takes no mipmaps: 96 MiB
      {true, 1.0, 6, 2048, 2049, false, false, false, false},  // a row more is past the share
      {true, 1.0, 5, 2000, 2000, false, true, false, false},   // five frames, each a layer of the texture
  };
  LogCapture log;
  EXPECT_TRUE(BUDGET::Uploadable(1, 4096, 6144, false, true, "a", "test")) << "no budget open";
  {
    const BUDGET::TEXTUREBOUND bound(true);
    EXPECT_TRUE(BUDGET::Uploadable(1, 4096, 6144, false, true, "a", "test")) << "no budget open";
  }
  const BUDGET::SCOPE budget(1024 * MiB);
  int refused = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.layers) + " x " + std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_EQ(BUDGET::Uploadable(c.layers, c.width, c.height, c.floats, c.mipmapsPossible, "a", "test"), c.byDefault)
        << "with no bound open";
    const BUDGET::TEXTUREBOUND bound(c.mipmapped, c.scale);
    EXPECT_EQ(BUDGET::Uploadable(c.layers, c.width, c.height, c.floats, c.mipmapsPossible, "a", "test"), c.uploadable);
    refused += !c.byDefault + !c.uploadable;
  }
  {
    const BUDGET::READING reading("graphics/tall.png");
    EXPECT_FALSE(BUDGET::Uploadable(1, 4096, 6144, false, true, "A 4096 x 6144 picture", "test"));
  }
  std::vector<LogLine> lines = log.From("test");
  ASSERT_EQ(lines.size(), size_t(refused + 1));
  EXPECT_EQ(lines.back().level, 4);
  EXPECT_EQ(lines.back().text,
            "graphics/tall.png: A 4096 x 6144 picture refused before its decode: its texture of 134217728 bytes "
            "could never be uploaded within the 100663296 a frame may decode and upload");
  EXPECT_EQ(BUDGET::Charged(), 0u) << "nothing is charged for a refusal";
}

// A reader that scales every picture it makes (the older layer's texture
// detail) keeps the bound its caller opened: a cube map's six faces, read
// one file each, without mipmaps.
TEST(LoadBudget, AReaderThatScalesItsPicturesKeepsTheBoundInForce) {
  constexpr uint64_t MiB = uint64_t(1) << 20;
  LogCapture log;
  const BUDGET::SCOPE budget(1024 * MiB);
  {
    const auto scaled = BUDGET::TEXTUREBOUND::Scaled(0.5);
    EXPECT_TRUE(BUDGET::Uploadable(1, 8192, 9216, false, true, "a", "test")) << "mipmapped: 96 MiB";
    EXPECT_FALSE(BUDGET::Uploadable(1, 8192, 9218, false, true, "a", "test"));
  }
  const BUDGET::TEXTUREBOUND faces(false, 1.0, 6);
  EXPECT_TRUE(BUDGET::Uploadable(1, 2048, 2048, false, true, "a", "test")) << "six faces: 96 MiB";
  EXPECT_FALSE(BUDGET::Uploadable(1, 2048, 2049, false, true, "a", "test"));
  {
    const auto scaled = BUDGET::TEXTUREBOUND::Scaled(0.5);
    EXPECT_TRUE(BUDGET::Uploadable(1, 4096, 4096, false, true, "a", "test"));
    EXPECT_FALSE(BUDGET::Uploadable(1, 4096, 4098, false, true, "a", "test"));
  }
  EXPECT_FALSE(BUDGET::Uploadable(1, 4096, 4096, false, true, "a", "test")) << "the scale ends with its scope";
  EXPECT_EQ(log.TextsFrom("test").size(), 4u);
}

// A decode that charges in steps is asked, from its headers, whether all of
// it fits what is left of the main thread's frame: refused with a line when
// not, and never on another thread. It takes nothing itself.
TEST(LoadBudget, ADecodeIsAskedWhetherItFitsTheFrame) {
  constexpr uint64_t MiB = uint64_t(1) << 20;
  LogCapture log;
  EXPECT_TRUE(BUDGET::DecodeFitsTheFrame(200 * MiB, "a", "test")) << "no budget open";
  const BUDGET::SCOPE budget(1024 * MiB);
  BUDGET::FrameBegins();
  EXPECT_TRUE(BUDGET::Charge(90 * MiB, "earlier", "test"));
  EXPECT_TRUE(BUDGET::DecodeFitsTheFrame(6 * MiB, "a", "test"));
  {
    const BUDGET::READING reading("graphics/moving.png");
    EXPECT_FALSE(BUDGET::DecodeFitsTheFrame(6 * MiB + 1, "A 10 x 10 animation", "test"));
  }
  bool elsewhere = false;
  std::thread([&elsewhere] { elsewhere = BUDGET::DecodeFitsTheFrame(200 * MiB, "b", "test"); }).join();
  EXPECT_TRUE(elsewhere);
  EXPECT_EQ(BUDGET::Charged(), 90 * MiB);
  EXPECT_EQ(log.TextsFrom("test"),
            std::vector<std::string>{"graphics/moving.png: A 10 x 10 animation refused before its decode: its "
                                     "6291457 bytes would take this frame past the 100663296 it may decode and "
                                     "upload (94371840 taken)"});
}

// A closed budget forgets its holds: a block released later (a cache
// emptied after the game's end) gives nothing back to the next budget.
TEST(LoadBudget, ABudgetsEndForgetsItsHolds) {
  int block = 0;
  {
    const BUDGET::SCOPE budget(1000);
    ASSERT_TRUE(BUDGET::Charge(400, "a.png", "test"));
    BUDGET::Hold(&block, 400);
  }
  const BUDGET::SCOPE budget(1000);
  ASSERT_TRUE(BUDGET::Charge(100, "b.png", "test"));
  EXPECT_EQ(BUDGET::Release(&block), 0u);
  EXPECT_EQ(BUDGET::Charged(), 100u);
}

// A frame of the main thread decodes and uploads at most FRAME_BYTES (96
// MiB): a charge past what is left of it is refused with a line, even the
// frame's first, other threads are not held to it, and the next frame
// starts afresh.
TEST(LoadBudget, AFrameOfTheMainThreadDoesOnlyItsShare) {
  constexpr uint64_t MiB = uint64_t(1) << 20;
  LogCapture log;
  const BUDGET::SCOPE budget(1024 * MiB);
  BUDGET::FrameBegins();
  EXPECT_FALSE(BUDGET::FitsTheFrame(97 * MiB)) << "larger than a whole frame";
  EXPECT_FALSE(BUDGET::Charge(124 * MiB, "large.png", "test")) << "a frame's first charge too";
  EXPECT_TRUE(BUDGET::FitsTheFrame(96 * MiB));
  EXPECT_TRUE(BUDGET::Charge(70 * MiB, "a.png", "test"));
  EXPECT_TRUE(BUDGET::Charge(26 * MiB, "b.png", "test"));
  EXPECT_FALSE(BUDGET::FitsTheFrame(1));
  EXPECT_FALSE(BUDGET::Charge(1, "c.png", "test"));
  bool elsewhere = false;
  std::thread([&elsewhere] { elsewhere = BUDGET::Charge(300 * MiB, "d.png", "test"); }).join();
  EXPECT_TRUE(elsewhere) << "the load's thread keeps to the budget alone";
  BUDGET::FrameBegins();
  EXPECT_TRUE(BUDGET::Charge(90 * MiB, "e.png", "test"));
  EXPECT_EQ(BUDGET::Charged(), 486 * MiB);
  const std::vector<LogLine> lines = log.From("test");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "large.png refused: its 130023424 bytes would take this frame past the 100663296 it may "
                           "decode and upload (0 taken)");
  EXPECT_EQ(lines[1].text, "c.png refused: its 1 bytes would take this frame past the 100663296 it may decode and "
                           "upload (100663296 taken)");
}

// A picture decoded through QUORL::STB is held by its buffer until Free;
// one past the budget is refused from its header, its line naming the
// file being read.
TEST(LoadBudget, PicturesAreHeldUntilFreedAndRefusalsNameTheirFile) {
  // A 64 x 64 RGBA picture: 16384 bytes decoded.
  std::vector<uint8_t> pixels(64 * 64 * 4, 200);
  int length = 0;
  uint8_t* png = QUORL::STB::WritePNGToMemory(64, 64, 4, pixels.data(), &length);
  ASSERT_NE(png, nullptr);
  LogCapture log;
  const BUDGET::SCOPE budget(40000);
  int w = 0, h = 0, n = 0;
  uint8_t* first = QUORL::STB::LoadFromMemory(png, length, &w, &h, &n, 4);
  uint8_t* second = QUORL::STB::LoadFromMemory(png, length, &w, &h, &n, 4);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(BUDGET::Charged(), 32768u);
  {
    const BUDGET::READING reading("graphics/third.png");
    EXPECT_EQ(QUORL::STB::LoadFromMemory(png, length, &w, &h, &n, 4), nullptr);
  }
  EXPECT_EQ(BUDGET::Charged(), 32768u);
  QUORL::STB::Free(first);
  EXPECT_EQ(BUDGET::Charged(), 16384u);
  uint8_t* third = QUORL::STB::LoadFromMemory(png, length, &w, &h, &n, 4);
  EXPECT_NE(third, nullptr) << "the freed picture's bytes are there again";
  QUORL::STB::Free(second);
  QUORL::STB::Free(third);
  EXPECT_EQ(BUDGET::Charged(), 0u);
  std::free(png);
  const std::vector<LogLine> lines = log.From("QUORL::STB");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text,
            "graphics/third.png: A 64 x 64 picture refused: its 16384 bytes would take what the program holds past "
            "its budget of 40000 bytes (32768 held)");
}

}  // namespace
