// The timing probe and the frame profiler.
#include "PROFILER.h"

#include <cinttypes>
#include <cstdio>
#include <deque>

#include "LOG.h"
#include "ZSYSTEM.h"

// ---- MEASURE -----------------------------------------------------------------------
std::atomic<int32_t> MEASURE::openProbes{0};

// The counter is raised before depth is taken, so an outermost probe has depth 1 and one opened
// inside it has depth 2. A null name counts as empty.
MEASURE::MEASURE(const char* name, const char* second)
    : depth(++openProbes), start(std::chrono::steady_clock::now()), text(name ? name : "") {
  if (second) {
    text += " ";
    text += second;
  }
  text += " us ";
}

MEASURE::~MEASURE() {
  // The time is read first, so this probe's own printing is not in its figure, though a probe
  // around it does include that.
  auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  --openProbes;
  Output(static_cast<int32_t>(elapsed.count()));
}

void MEASURE::Output(int32_t elapsed) {
  // One tab per open level; the test keeps a negative depth from turning into a huge unsigned
  // length.
  std::string line(depth > 0 ? depth : 0, '\t');
  line += text;
  // 2345678 microseconds print as "2s 345ms 678us".
  line += std::to_string(elapsed / 1000000) + "s " + std::to_string((elapsed % 1000000) / 1000) + "ms " +
          std::to_string(elapsed % 1000) + "us";
  QUORL::DEBUG::Print(0, "MEASURE::Output", "%s", line.c_str());
}

// ---- GRPPROFILER -------------------------------------------------------------------
namespace {

int64_t SteadyMicroseconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

GRPPROFILER::CLOCK profilerClock = SteadyMicroseconds;
bool started = false;
int64_t lastReport = 0;
std::deque<uint32_t> history;  // frames per second, oldest first, at most nine

}  // namespace

// Null brings back the steady clock. lastReport stays a reading of the earlier clock, so
// ResetReports belongs with a change between clocks that count from different points.
void GRPPROFILER::SetClock(CLOCK clock) { profilerClock = clock ? clock : SteadyMicroseconds; }

void GRPPROFILER::ResetReports() {
  started = false;
  lastReport = 0;
  history.clear();
  FramesInInterval = 0;
}

void GRPPROFILER::ShowStatistics() {
  ++FramesInInterval;
  ++FrameNumber;
  if (!Enabled) return;

  const int64_t now = profilerClock();
  // The first enabled call just sets the starting point, since its elapsed time is 0.
  if (!started) {
    started = true;
    lastReport = now;
  }
  const int64_t elapsed = now - lastReport;
  const int64_t seconds = elapsed / 1000 / 1000;
  // An interval of 0 turns reports off; past this line a positive interval means seconds is at
  // least 1, so it can be a divisor.
  if (ReportInterval == 0 || seconds < ReportInterval) return;
  lastReport = now;

  // 120 frames in 2000000 microseconds give 16.67 ms per frame and 60 frames per second.
  MillisecondsPerFrame = static_cast<double>(elapsed) / FramesInInterval / 1000.0;
  FramesPerSecond = static_cast<double>(FramesInInterval) / static_cast<double>(seconds);
  // Dropping the oldest reading first keeps the average to the last nine reports.
  if (history.size() == 9) history.pop_front();
  history.push_back(static_cast<uint32_t>(FramesPerSecond));
  double sum = 0;
  for (uint32_t reading : history) sum += reading;
  AverageFramesPerSecond = sum / static_cast<double>(history.size());

  uint64_t memory = 0, memorySecond = 0;
  // Without a system object both memory figures print as 0.
  if (ZSYSTEM* system = GetSystem()) system->GetProcessMemory(memory, memorySecond);

  char text[512];
  snprintf(text, sizeof(text),
           "F(t)[%2.2f/%2.2d], F(r)[%2.2f], F(a)[%2.2f] "
           " Loads:%d E:%d N:%d F:%d S:%d B:%d T:%d/%d Reg:%d Mo:%d Dc:%d P:%d VBO:%d/%d Mem:%" PRIu64 "-%" PRIu64
           " Rb:%d Fb:%d Msh:%u",
           MillisecondsPerFrame, static_cast<int>(FramesInInterval), FramesPerSecond, AverageFramesPerSecond, Loads,
           Elements, Nodes.load(), Faces, ShaderSwitches, BufferBinds, TextureBinds, TexturesGenerated, StateChanges,
           MatrixUpdates, DrawCalls, Passes, BuffersAlive, BuffersCreated, memory, memorySecond, RenderBuffersAlive,
           FramebuffersCreated, MeshCount ? MeshCount() : 0u);
  QUORL::DEBUG::Print(1, "GRPPROFILER::ShowStatistics", "%s", text);
  FramesInInterval = 0;
  FinishCount = 0;
  FlushCount = 0;
}

// The alive and created counts are left alone here, so they carry on across resets.
void GRPPROFILER::Reset() {
  Loads = Elements = Nodes = Faces = ShaderSwitches = BufferBinds = TextureBinds = 0;
  StateChanges = MatrixUpdates = DrawCalls = Passes = ScenesRendered = 0;
}
