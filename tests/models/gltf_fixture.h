// A glTF reader test: files written by GltfWriter below a graphics root of
// the test's own, read by readers that the fixture keeps; each target object
// is deleted after, and with it everything its reader built.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ENTITY.h"
#include "GltfWriter.h"
#include "IMAGE.h"
#include "LogCapture.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "MODEL.h"
#include "MODELGLTF.h"
#include "MORPH.h"
#include "NODE.h"
#include "OBJECT.h"
#include "SHADER.h"
#include "SKELETON.h"
#include "TEXTURE.h"
#include "TempDirectory.h"

class GltfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTempFolder("quorlgltf-");
    ASSERT_FALSE(root.empty());
    QUORL::MATERIAL::LIBRARY::Instance()->SetRoot(root);
  }
  void TearDown() override {
    for (auto& reader : readers) FreeBuilt(*reader);
    readers.clear();
    QUORL::MODEL::ClearCache();
    QUORL::MATERIAL::LIBRARY::Destroy();
    QUORL::IMAGECACHE::DestroyInstance();
    QUORL::TEXTURE::SetRoot("");
    QUORL::SHADER::SetGraphicsRoot("");
    QUORL::ENTITY::DeleteAll();
    QUORL::NODE::DeleteAll();
    std::filesystem::remove_all(root);
  }

  // Writes root/m/<name>.gltf (+ .bin) and reads it with a reader of its own.
  QUORL::MODELGLTF& Read(const GltfWriter& writer, const std::string& name = "model") {
    writer.Write(root + "/m", name);
    return ReadText(writer.Json(name + ".bin"), name);
  }
  // Reads a JSON text as if it were root/m/<name>.gltf.
  QUORL::MODELGLTF& ReadText(const std::string& text, const std::string& name = "model") {
    readers.push_back(std::make_unique<QUORL::MODELGLTF>());
    QUORL::MODELGLTF& reader = *readers.back();
    reader.SetFileName(name + ".gltf");
    reader.SetModelPath("m/" + name + ".gltf");
    reader.CreateObject(0);
    reader.Parse(text);
    return reader;
  }

  // The object owns its entities, meshes, morphs, skeletons and animation
  // set; a reader without one frees what it built itself.
  static void FreeBuilt(QUORL::MODELGLTF& reader) { delete reader.TakeObject(); }

  static bool Logged(const LogCapture& log, const std::string& text) {
    for (const LogLine& line : log.lines)
      if (line.text.find(text) != std::string::npos) return true;
    return false;
  }

  std::string root;
  std::vector<std::unique_ptr<QUORL::MODELGLTF>> readers;
};
