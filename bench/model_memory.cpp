// Peak memory of one model load, for the model kinds the file limit names:
// what a file within its limit may cost while it is read and refused or
// built. One load per process: see model_memory.sh.
//
//   model_memory READER ROOT NAME
//
// READER: model (QUORL::MODEL::Load: ".quorl", ".gltf", ".glb", ".fbx"),
// scene (QUORL::SCENE::Load), material (QUORL::MATERIAL::LIBRARY::LoadFile),
// file3d (the retained layer's GRPFILE3D::Load: OBJ, FBX), grpmodel
// (GRPMODEL::Load: FBX). ROOT holds the file NAME, below "graphics" for the
// retained layer's readers. Printed, one line: the reader, the name, the
// file's megabytes, the peak resident size beyond the size before the load
// in megabytes, the seconds it took and whether it gave a model.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "GRPFILE3D.h"
#include "GRPMODEL.h"
#include "GRPOBJECT.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "MODEL.h"
#include "OBJECT.h"
#include "RESOURCEFOLDERS.h"
#include "SCENE.h"
#include "process_status.h"

namespace {

bool Load(const std::string& reader, const std::string& root, const std::string& name) {
  if (reader == "model" || reader == "scene" || reader == "material") {
    QUORL::MATERIAL::LIBRARY::Instance()->SetRoot(root);
    if (reader == "model") return std::unique_ptr<QUORL::OBJECT>(QUORL::MODEL::Load(name.c_str(), 0, 0)) != nullptr;
    if (reader == "material") return QUORL::MATERIAL::LIBRARY::Instance()->LoadFile(name) != nullptr;
    QUORL::SCENE scene;
    return scene.Load(name);
  }
  RESOURCEFOLDERS::Instance()->SetBase(root);
  if (reader == "file3d") {
    GRPFILE3D loader;
    return std::unique_ptr<GRPOBJECT>(loader.Load(name)) != nullptr;
  }
  GRPMODEL loader;
  return std::unique_ptr<GRPOBJECT>(loader.Load(name, 0)) != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: model_memory model|scene|material|file3d|grpmodel ROOT NAME\n");
    return 2;
  }
  const std::string reader = argv[1], root = argv[2], name = argv[3];
  const std::string file = root + (reader == "file3d" || reader == "grpmodel" ? "/graphics/" : "/") + name;
  QUORL::DEBUG::SetLevel(3);  // refusals, not every line of a reader's trace
  const std::size_t before = Status("VmRSS:");
  const auto start = std::chrono::steady_clock::now();
  const bool loaded = Load(reader, root, name);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::size_t peak = Status("VmHWM:");
  std::printf("%s %s %.1f %.1f %.2f %s\n", reader.c_str(), name.c_str(),
              double(std::filesystem::file_size(file)) / double(1 << 20), double(peak - before) / double(1 << 20),
              seconds, loaded ? "loaded" : "refused");
  std::fflush(stdout);
  std::_Exit(0);  // the registries' teardown is not what is measured
}
