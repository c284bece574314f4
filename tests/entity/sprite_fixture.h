// A "graphics" folder of its own for the sprite tests: a fresh temporary
// resource root, PNG pictures written into its graphics folder, and the
// sheet registry, material library and shader library emptied afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GRPMATERIAL.h"
#include "GRPSHADERLIBRARY.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"
#include "SPRITE.h"
#include "StbImageWrite.h"
#include "TempDirectory.h"

class SpriteRoot {
 public:
  SpriteRoot() {
    root = MakeTempFolder("quorlsprites");
    RESOURCEFOLDERS::Instance()->SetBase(root);
    std::filesystem::create_directories(root + "/graphics");
  }
  ~SpriteRoot() {
    QUORL::SPRITE::SHEET::DestroyRegistry();
    GRPMATERIALLIBRARY::DestroyInstance();
    RESOURCEFOLDERS::Destroy();
    std::filesystem::remove_all(root);
  }
  SpriteRoot(const SpriteRoot&) = delete;
  SpriteRoot& operator=(const SpriteRoot&) = delete;

  // A width x height RGBA picture of one colour in graphics/name.
  void WriteSolid(const std::string& name, int width, int height, std::vector<unsigned char> rgba) const {
    std::vector<unsigned char> bytes(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = rgba[i % 4];
    const std::string path = root + "/graphics/" + name;
    ASSERT_TRUE(stbi_write_png(path.c_str(), width, height, 4, bytes.data(), width * 4));
  }

  std::string root;
};
