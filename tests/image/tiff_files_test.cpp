// The TIFF decoder on files made by ImageMagick, tiffcp and fax2tiff
// (tests/data/tiff/make-fixtures.sh), each compared with libtiff's own
// decode, and on the hand-written malformed files of
// tests/data/tiff/malformed/ (make-malformed.py), each of which must fail.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "GRPIMAGE.h"
#include "GRPSTRING.h"
#include "LogCapture.h"
#include "tiff_decode.h"

using namespace tifffixture;

namespace {

const std::string kFolder = std::string(QUORL_TEST_DATA_DIR) + "/tiff";

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// libtiff's picture in the layout of the engine's format: its RGBA
// conversion, or the stored samples for CMYK (which libtiff's RGBA turns
// into colours).
Bytes Libtiff(const std::string& path, int format) {
  TIFFSetWarningHandler(nullptr);
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return {};
  uint32_t width = 0;
  uint32_t height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  Bytes out;
  if (format == TIFF_FORMAT_CMYK || format == TIFF_FORMAT_CMYKA) {
    Bytes row(size_t(TIFFScanlineSize(tif)));
    for (uint32_t y = 0; y < height; ++y) {
      TIFFReadScanline(tif, row.data(), y, 0);
      out.insert(out.end(), row.begin(), row.end());
    }
  } else {
    std::vector<uint32_t> raster(size_t(width) * height);
    if (TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
      for (uint32_t pixel : raster) {
        if (format == TIFF_FORMAT_GREY_ALPHA)
          out.insert(out.end(), {uint8_t(TIFFGetR(pixel)), uint8_t(TIFFGetA(pixel))});
        else
          out.insert(out.end(), {uint8_t(TIFFGetR(pixel)), uint8_t(TIFFGetG(pixel)), uint8_t(TIFFGetB(pixel)),
                                 uint8_t(TIFFGetA(pixel))});
      }
    }
  }
  TIFFClose(tif);
  return out;
}

std::vector<std::string> Files(const std::string& folder) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".tif") paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(TiffFiles, EveryFixtureDecodesAsLibtiffDoes) {
  const std::vector<std::string> paths = Files(kFolder);
  ASSERT_GE(paths.size(), 12u);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const Decoded decoded = Decode(ReadFile(path));
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, 37);
    EXPECT_EQ(decoded.height, 23);
    EXPECT_EQ(decoded.pixels, Libtiff(path, decoded.format));
  }
}

TEST(TiffFiles, EveryMalformedFileFailsThroughBothFrontEnds) {
  const std::vector<std::string> paths = Files(kFolder + "/malformed");
  ASSERT_GE(paths.size(), 15u);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const Bytes file = ReadFile(path);
    EXPECT_FALSE(ThroughFile(file).ok);
    EXPECT_FALSE(ThroughMemory(file).ok);
  }
}

// The older layer's TIFF loader refuses every malformed file with a line
// that names it and says what is wrong, never with the material library's
// bare "Unable to open file" alone; its image factory, which loads ".tif"
// files through the base class's load (stb_image reads no TIFF), says so.
TEST(TiffFiles, TheOlderLayerSaysWhyEachMalformedFileIsRefused) {
  const std::map<std::string, std::string> reasons = {
      {"bad-byte-order.tif", "TIFF picture refused: it does not begin with a TIFF header"},
      {"directory-past-end.tif", "TIFF picture refused: its image directory at "},
      {"strip-past-end.tif", "TIFF picture refused: a piece of its pixel data lies past the end of the file"},
      {"tile-length-zero.tif", "TIFF picture refused: its tiles have no width or no length"},
      {"lzw-garbage.tif", "TIFF picture refused: an LZW-coded piece of its data is damaged (compression 5)"},
      {"deflate-garbage.tif", "TIFF picture refused: a Deflate-coded piece of its data is damaged (compression 8)"},
      {"empty.tif", "picture refused: the file is empty"},
  };
  size_t explained = 0;
  for (const std::string& path : Files(kFolder + "/malformed")) {
    SCOPED_TRACE(path);
    LogCapture log;
    EXPECT_FALSE(GRPIMAGETIF().LoadTIF(GRPSTRING(path)));
    std::vector<std::string> refusals;
    for (const LogLine& line : log.lines)
      if (line.level == 4 && line.text.rfind(path + ": ", 0) == 0 && line.text.find("refused") != std::string::npos)
        refusals.push_back(line.text);
    ASSERT_EQ(refusals.size(), 1u) << "one line names the file and what is wrong";
    const auto reason = reasons.find(std::filesystem::path(path).filename().string());
    if (reason == reasons.end()) continue;
    EXPECT_NE(refusals[0].find(reason->second), std::string::npos) << refusals[0];
    ++explained;
  }
  EXPECT_EQ(explained, reasons.size());

  const std::string sound = kFolder + "/palette.tif";
  LogCapture log;
  EXPECT_EQ(GRPIMAGEFACTORY::GetInstance()->CreateImage(sound), nullptr);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].text, sound + ": picture refused: a TIFF file, which the image factory's load does not read "
                                       "(GRPIMAGETIF::LoadTIF does)");
  GRPIMAGEFACTORY::DestroyInstance();
}

}  // namespace
