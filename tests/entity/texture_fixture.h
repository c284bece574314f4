// A texture root of its own for each test: a fresh temporary folder (no '.'
// in its path: the image readers take the extension from the first '.'),
// PNG pictures written into it, the material library and the image cache
// emptied afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "IMAGE.h"
#include "MATERIAL.h"
#include "SHADER.h"
#include "TEXTURE.h"
#include "StbImageWrite.h"
#include "TempDirectory.h"

class TextureRootFixture {
 public:
  TextureRootFixture() {
    folder = MakeTempFolder("quorltextures");
    QUORL::MATERIAL::LIBRARY::Instance()->SetRoot(folder);
  }
  ~TextureRootFixture() {
    QUORL::MATERIAL::LIBRARY::Destroy();
    QUORL::IMAGECACHE::DestroyInstance();
    QUORL::TEXTURE::SetRoot("");
    QUORL::SHADER::SetGraphicsRoot("");
    std::filesystem::remove_all(folder);
  }
  TextureRootFixture(const TextureRootFixture&) = delete;
  TextureRootFixture& operator=(const TextureRootFixture&) = delete;

  // A width x height PNG of channels channels at name (folders made on the
  // way); byte i of pixel (x, y) is pixel(x, y, i).
  template <class PIXEL>
  void WritePNG(const std::string& name, int width, int height, int channels, PIXEL pixel) const {
    std::vector<unsigned char> bytes(size_t(width) * size_t(height) * size_t(channels));
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++)
        for (int c = 0; c < channels; c++)
          bytes[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels) + size_t(c)] =
              static_cast<unsigned char>(pixel(x, y, c));
    const std::filesystem::path path = folder + "/" + name;
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(stbi_write_png(path.c_str(), width, height, channels, bytes.data(), width * channels));
  }
  void WriteSolidPNG(const std::string& name, int width, int height, int channels, int value = 200) const {
    WritePNG(name, width, height, channels, [value](int, int, int) { return value; });
  }
  void WriteText(const std::string& name, const std::string& text) const {
    const std::filesystem::path path = folder + "/" + name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  std::string folder;
};
