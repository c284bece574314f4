// Text FBX for the model tests: the files tools/fbxgen.py writes (the game's
// card and shelves, made once per test program by
// tests/data/gen/make_fbx.py), a wrapper that puts object lines into the
// usual seven-block layout, and a reader left split and indexed so that
// tests can ask for records one by one.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "MODELFBX.h"
#include "TempDirectory.h"

inline void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream << text;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

class FbxFiles {
 public:
  // The folder holding "card.fbx" and "shelves.fbx"; removed at exit.
  static const std::string& Root() {
    if (root.empty()) {
      root = MakeTempFolder("quorlfbx");
      const std::string command = "/usr/bin/python3 " QUORL_TEST_DATA_DIR "/gen/make_fbx.py " + root + " 2>&1";
      EXPECT_EQ(std::system(command.c_str()), 0) << command;
      std::atexit([] { std::filesystem::remove_all(root); });
    }
    return root;
  }
  static std::string Text(const std::string& name) { return ReadText(Root() + "/" + name); }

 private:
  static inline std::string root;
};

// Object and connection lines (each ending in a line feed) in the layout FBX
// 7 text files have: header extension, GlobalSettings, Documents,
// References, Definitions, Objects, Connections.
inline std::string FbxFile(const std::string& objects, const std::string& connections = "",
                           const std::string& settings = "") {
  return "; FBX 7.4.0 project file\n"
         "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n}\n"
         "GlobalSettings:  {\n\tVersion: 1000\n\tProperties70:  {\n" +
         settings +
         "\t}\n}\n"
         "Documents:  {\n\tCount: 1\n}\n"
         "References:  {\n}\n"
         "Definitions:  {\n\tVersion: 100\n}\n"
         "Objects:  {\n" +
         objects + "}\nConnections:  {\n" + connections + "}\n";
}

// A reader over a text split into blocks and indexed, as Parse leaves it
// before the connections.
class IndexedFbx {
 public:
  explicit IndexedFbx(const std::string& text, const std::string& fileName = "test.fbx") {
    reader.SetFileName(fileName);
    reader.CreateObject(0);
    reader.ReadBlocks(text);
    reader.IndexObjects(reader.FindTopLevel("Objects:", 6));
  }
  QUORL::FBX::BLOCK* Block(uint64_t id) const { return reader.FindBlock(id); }

  QUORL::MODELFBX reader;
};
