// A resource root of its own whose "fonts" folder holds DejaVuSans.ttf from
// Debian's fonts-dejavu-core; the root goes again with the object. The log
// file stays off. The
// folder path holds no '.' (image readers take the first '.' of a path).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "LOG.h"
#include "RESOURCEFOLDERS.h"
#include "TempDirectory.h"

class DejaVuFontsFolder {
 public:
  static constexpr const char* SystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

  DejaVuFontsFolder() {
    root = MakeTempFolder("quorlfonts");
    if (root.empty()) return;
    std::error_code error;
    std::filesystem::create_directory(root + "/fonts", error);
    std::filesystem::copy_file(SystemFont, root + "/fonts/DejaVuSans.ttf", error);
    ready = !error;
    QUORL::LOG::GetInstance()->SetEnabled(false);  // no log file inside the folder
    RESOURCEFOLDERS::Instance()->SetBase(root);
  }
  ~DejaVuFontsFolder() {
    if (root.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(root, error);
    RESOURCEFOLDERS::Destroy();
  }
  DejaVuFontsFolder(const DejaVuFontsFolder&) = delete;
  DejaVuFontsFolder& operator=(const DejaVuFontsFolder&) = delete;

  // Puts a file of the given bytes beside the font.
  void Write(const std::string& name, const std::string& bytes) const {
    FILE* file = std::fopen((root + "/fonts/" + name).c_str(), "wb");
    if (!file) return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }

  bool ready = false;
  std::string root;
};
