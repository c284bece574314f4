// One cold OBJ load: a fresh process loads one OBJ file once, with the
// engine's reader (GRPFILE3D::Load, the whole object with its faces and mesh
// arrays) or with tinyobjloader (its flat arrays), then frees what it made.
// This is what a program that loads a model pays: every page the load
// writes is a fresh one. Printed, one line: the reader, the file's
// megabytes, the load's wall and CPU milliseconds, the same with the release,
// the minor page faults of the load and the peak resident megabytes beyond
// what was resident before. bench/obj_cold_load.sh runs it many times,
// interleaved, and takes medians.
//
//   obj_cold_load quorl|tinyobj FOLDER/graphics/NAME.obj
//   obj_cold_load write SIDE PATH     (a SIDE x SIDE grid, obj_grid.h)
//   obj_cold_load pages MEGABYTES     (the first touch of a fresh page, µs)
#include <sys/mman.h>
#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tiny_obj_loader.h>

#include "GRPELEMENT.h"
#include "GRPFILE3D.h"
#include "GRPMESH.h"
#include "GRPOBJECT.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"
#include "obj_grid.h"
#include "process_status.h"

namespace {

double Clock(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Faces and corners, so that a load that read nothing is seen.
struct COUNTS {
  std::size_t faces = 0;
  std::size_t corners = 0;
};

struct ENGINE {
  std::unique_ptr<GRPOBJECT> object;
  bool Load(const std::filesystem::path& file) {
    RESOURCEFOLDERS::Instance()->SetBase(file.parent_path().parent_path().string());
    GRPFILE3D loader;
    object.reset(loader.Load(file.filename().string()));
    return object != nullptr;
  }
  COUNTS Count() const {
    COUNTS counts;
    for (uint32_t i = 0; i < object->GetElements().GetSize(); i++) {
      GRPMESH* mesh = object->GetElements().Get(i)->GetMesh();
      counts.faces += mesh->GetFaces().GetSize();
      counts.corners += std::size_t(mesh->GetIndexCount());
    }
    return counts;
  }
  void Release() { object.reset(); }
};

struct TINYOBJ {
  std::unique_ptr<tinyobj::ObjReader> reader;
  bool Load(const std::filesystem::path& file) {
    tinyobj::ObjReaderConfig config;
    config.triangulate = false;
    reader = std::make_unique<tinyobj::ObjReader>();
    return reader->ParseFromFile(file.string(), config);
  }
  COUNTS Count() const {
    COUNTS counts;
    for (const tinyobj::shape_t& shape : reader->GetShapes()) {
      counts.faces += shape.mesh.num_face_vertices.size();
      counts.corners += shape.mesh.indices.size();
    }
    return counts;
  }
  void Release() { reader.reset(); }
};

template <class READER>
int Run(const char* name, const std::filesystem::path& file) {
  READER reader;
  const std::size_t before = Status("VmRSS:");
  std::ofstream("/proc/self/clear_refs") << "5";
  const long faults = MinorFaults();
  const double wall = Clock(CLOCK_MONOTONIC), cpu = Clock(CLOCK_PROCESS_CPUTIME_ID);
  const bool ok = reader.Load(file);
  const double loadWall = Clock(CLOCK_MONOTONIC) - wall, loadCpu = Clock(CLOCK_PROCESS_CPUTIME_ID) - cpu;
  const long took = MinorFaults() - faults;
  const std::size_t peak = Status("VmHWM:");
  const COUNTS counts = ok ? reader.Count() : COUNTS{};
  const double wall2 = Clock(CLOCK_MONOTONIC), cpu2 = Clock(CLOCK_PROCESS_CPUTIME_ID);
  reader.Release();
  const double releaseWall = Clock(CLOCK_MONOTONIC) - wall2, releaseCpu = Clock(CLOCK_PROCESS_CPUTIME_ID) - cpu2;
  std::printf("%s %.2f %.3f %.3f %.3f %.3f %ld %.1f %zu %zu%s\n", name,
              double(std::filesystem::file_size(file)) / double(1 << 20), loadWall, loadCpu, loadWall + releaseWall,
              loadCpu + releaseCpu, took, double(peak - before) / double(1 << 20), counts.faces, counts.corners,
              ok ? "" : " FAILED");
  return ok ? 0 : 1;
}

// What the first write to a fresh 4 KB page costs on this machine now: a
// block of small pages mapped anew, one byte written per page.
int FirstTouch(std::size_t megabytes) {
  const std::size_t bytes = megabytes << 20, page = 4096;
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return 1;
  madvise(block, bytes, MADV_NOHUGEPAGE);
  volatile char* bytesAt = static_cast<char*>(block);
  const double start = Clock(CLOCK_MONOTONIC);
  for (std::size_t at = 0; at < bytes; at += page) bytesAt[at] = 1;
  const double ms = Clock(CLOCK_MONOTONIC) - start;
  std::printf("%.2f\n", ms * 1e3 / double(bytes / page));
  munmap(block, bytes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "write") == 0) {
    const int side = std::atoi(argv[2]);
    WriteObjGrid(argv[3], side, side);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "pages") == 0) return FirstTouch(std::strtoull(argv[2], nullptr, 10));
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s quorl|tinyobj FOLDER/graphics/NAME.obj | write SIDE PATH\n", argv[0]);
    return 2;
  }
  QUORL::DEBUG::SetLevel(2);  // the reader's per-line trace is not what is measured
  const std::string reader = argv[1];
  if (reader == "quorl") return Run<ENGINE>("quorl", argv[2]);
  if (reader == "tinyobj") return Run<TINYOBJ>("tinyobj", argv[2]);
  std::fprintf(stderr, "unknown reader %s\n", argv[1]);
  return 2;
}
