// Two small instruments that report where time goes.
//
// MEASURE is a scoped probe: made at the start of a block, it prints the
// block's duration when it goes out of scope, indented by the number of
// probes open ("\tFONT_LIBRARY us 0s 12ms 345us", level 0).
//
// GRPPROFILER is a set of process-wide counters that the GL layer, scenes,
// passes and meshes increase while a frame is drawn, plus the frame number
// (also the clock of the deferred deletion of GL buffers). Once per frame the
// application frame calls ShowStatistics and then Reset; every ten seconds
// ShowStatistics prints one summary line at level 1. Everything is touched
// from the main thread only.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

class MEASURE {
 public:
  // text = name [+ " " + second] + " us ".
  explicit MEASURE(const char* name, const char* second = nullptr);
  MEASURE(const MEASURE&) = delete;
  MEASURE& operator=(const MEASURE&) = delete;
  virtual ~MEASURE();
  // Prints one tab per level of depth, the text and "Ns Nms Nus".
  virtual void Output(int32_t elapsed);

 protected:
  int32_t depth;
  std::chrono::steady_clock::time_point start;
  std::string text;

 private:
  // Shared by all threads; probes on other threads may show a wrong
  // indentation, never a torn count.
  static std::atomic<int32_t> openProbes;
};

class GRPPROFILER {
 public:
  // Advances the frame counters and, every ReportInterval seconds (or at the
  // first frame after that), prints the statistics line.
  static void ShowStatistics();
  // Zeroes the per-frame counters.
  static void Reset();
  // Off: no report; the frame number still advances.
  static void SetEnabled(bool flag) { Enabled = flag; }

  // ---- per-frame counters (zeroed by Reset) ----
  static inline int32_t Loads = 0;           // "Loads": GL buffer data uploads
  static inline int32_t Elements = 0;        // "E": drawables in the pass draw lists drawn; widget transitions
  // "N": nodes of the scenes rendered; +1 per node made, -1 per node deleted,
  // on whichever thread (loaders make nodes beside the main thread).
  static inline std::atomic<int32_t> Nodes = 0;
  static inline int32_t Faces = 0;           // "F": triangles drawn (index count / 3)
  static inline int32_t ShaderSwitches = 0;  // "S": program changes
  static inline int32_t BufferBinds = 0;     // "B"
  static inline int32_t TextureBinds = 0;    // "T"
  static inline int32_t StateChanges = 0;    // "Reg": GL state changes that reach GL
  static inline int32_t MatrixUpdates = 0;   // "Mo": local-matrix rebuilds
  static inline int32_t DrawCalls = 0;       // "Dc"
  static inline int32_t Passes = 0;          // "P": passes drawn
  static inline int32_t ScenesRendered = 0;  // not shown
  // GL finishes and flushes asked for since the last report (zeroed by it):
  // GRPGL::Finish calls glFinish only while FinishCount is 0.
  static inline int32_t FinishCount = 0;
  static inline int32_t FlushCount = 0;

  // ---- running totals (never reset) ----
  static inline int32_t TexturesGenerated = 0;    // after "T:" and "/"
  static inline int32_t BuffersAlive = 0;         // "VBO:"
  static inline int32_t BuffersCreated = 0;       // after "VBO:" and "/"
  static inline int32_t RenderBuffersAlive = 0;   // "Rb"
  static inline int32_t FramebuffersCreated = 0;  // "Fb"

  // ---- frame state ----
  static inline uint32_t FrameNumber = 0;  // advanced once per frame, never reset
  static inline uint32_t FramesInInterval = 0;
  static inline bool Enabled = true;
  static inline int32_t ReportInterval = 10;  // seconds; 0 turns reports off

  // ---- last results ----
  static inline double MillisecondsPerFrame = 0.0;
  static inline double FramesPerSecond = 0.0;
  static inline double AverageFramesPerSecond = 0.0;

  // The number of meshes alive in the retained layer ("Msh"), asked of
  // whoever keeps that registry; 0 while none is set.
  static inline uint32_t (*MeshCount)() = nullptr;

  // A steady clock in microseconds; tests set their own, null restores the
  // system's. Clearing the report state (ResetReports) starts over as at the
  // first frame.
  typedef int64_t (*CLOCK)();
  static void SetClock(CLOCK clock);
  static void ResetReports();
};
