// The shader sources are built into the engine, byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "EMBEDDED.h"

TEST(Embedded, FilesMatchTheirSourcesExactly) {
  // Guards against a build that embedded next to nothing, which the three sample paths might not
  // show.
  ASSERT_GT(QUORL::EMBEDDED::FileCount(), 100u);
  for (const char* path : {"legacy/programs.txt", "entity/programs.txt", "entity/common/camera.glsl"}) {
    const QUORL::EMBEDDED::FILE* file = QUORL::EMBEDDED::Find(path);
    ASSERT_NE(file, nullptr) << path;
    // Binary mode keeps line endings as they are on disk, which an exact comparison needs.
    std::ifstream stream(std::string(QUORL_TEST_DATA_DIR "/../../Source/gl/shaders/") + path, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    // Building the string from pointer and size also compares any bytes after a zero.
    EXPECT_EQ(std::string(file->text, file->size), text.str()) << path;
  }
  EXPECT_EQ(QUORL::EMBEDDED::Find("legacy/missing.vert"), nullptr);
  EXPECT_EQ(QUORL::EMBEDDED::Find(nullptr), nullptr);
}
