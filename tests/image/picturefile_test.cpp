// The image code's writers (QUORL::STB::WritePNG, GRPIMAGE::WriteRaw) go
// through the platform's file layer: a FIFO at the path is refused at once,
// not waited on (a wait would show as the suite's time-out), and a link
// planted at the path is not written through to the file it names.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GRPIMAGE.h"
#include "LogCapture.h"
#include "STB.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PictureFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quorlwritersXXXXXX";
    folder = mkdtemp(pattern);
    outside = folder + "/outside";
    inside = folder + "/pictures";
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(inside);
    std::ofstream(outside + "/kept.txt") << "kept";
    fifo = inside + "/fifo.png";
    link = inside + "/link.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink((outside + "/kept.txt").c_str(), link.c_str()), 0);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::string folder, outside, inside, fifo, link;
  const uint8_t pixels[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
};

TEST_F(PictureFile, WritePngRefusesAFifoAndALink) {
  LogCapture log;
  EXPECT_EQ(QUORL::STB::WritePNG(fifo.c_str(), 2, 2, 3, pixels, 6), 0);
  EXPECT_EQ(QUORL::STB::WritePNG(link.c_str(), 2, 2, 3, pixels, 6), 0);
  EXPECT_EQ(ReadFile(outside + "/kept.txt"), (Bytes{'k', 'e', 'p', 't'}));
  EXPECT_EQ(log.From("QUORL::STB::WritePNG").size(), 2u);

  const std::string plain = inside + "/plain.png";
  ASSERT_EQ(QUORL::STB::WritePNG(plain.c_str(), 2, 2, 3, pixels, 6), 1);
  const Bytes file = ReadFile(plain);
  int w = 0, h = 0, n = 0;
  uint8_t* read = QUORL::STB::LoadFromMemory(file.data(), int32_t(file.size()), &w, &h, &n, 3);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(Bytes(read, read + 12), Bytes(pixels, pixels + 12));
  QUORL::STB::Free(read);
}

TEST_F(PictureFile, WriteRawRefusesAFifoAndALink) {
  LogCapture log;
  GRPIMAGE image;
  image.CreateBlank(2, 2, 32);
  image.WriteRaw(fifo);
  image.WriteRaw(link);
  EXPECT_EQ(ReadFile(outside + "/kept.txt"), (Bytes{'k', 'e', 'p', 't'}));
  EXPECT_EQ(log.From("GRPIMAGE::WriteRaw").size(), 2u);
  struct stat info {};
  ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

}  // namespace
