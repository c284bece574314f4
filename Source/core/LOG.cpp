// The log file singleton.
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "FACTORY.h"
#include "GRPFACTORY.h"
#include "GRPFILE.h"
#include "GRPSTRING.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"
#include "UTF8.h"
#include "ZLAZY.h"
#include "ZMUTEX.h"

namespace QUORL {

namespace {

constinit ZLAZY<LOG> instance;

int64_t SystemClock() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::atomic<LOG::CLOCK> wallClock{SystemClock};

// "YYYY-MM-DD hh:mm:ss::mmm", 22 blanks, the source in 20 columns, a blank.
std::string LinePrefix(const char* source) {
  const int64_t now = wallClock.load()();
  time_t seconds = static_cast<time_t>(now / 1000);
  long long milliseconds = now % 1000;
  if (milliseconds < 0) {  // a clock before 1970 still splits into 0..999
    milliseconds += 1000;
    seconds -= 1;
  }
  tm local{};
  localtime_r(&seconds, &local);
  char stamp[96];
  snprintf(stamp, sizeof(stamp), "%04d-%02d-%02d %02d:%02d:%02d::%03lld %20s ", local.tm_year + 1900, local.tm_mon + 1,
           local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, milliseconds, "");
  std::string prefix = stamp;
  std::string name = source ? source : "";
  if (name.size() < 20) prefix.append(20 - name.size(), ' ');  // "%20s": a longer source is written whole
  prefix += name;
  prefix += ' ';
  return prefix;
}

}  // namespace

LOG* LOG::GetInstance() {
  return instance.Get([] { return new LOG; });
}

void LOG::DestroyInstance() { delete instance.Take(); }

void LOG::SetClock(CLOCK clock) { wallClock = clock ? clock : SystemClock; }

LOG::LOG() {
  if (FACTORY* factory = FACTORY::Instance()) {
    mutex = factory->CreateMutex();
    // The file comes from the graphics factory the platform factory keeps;
    // the platform factory's own file serves when there is none.
    if (GRPFACTORY* graphics = factory->GetGraphicsFactory()) file = graphics->CreateFile();
    if (!file) file = factory->CreateFile();
  }
}

LOG::~LOG() {
  delete file;
  delete mutex;
}

void LOG::Print(const char* source, int level, const char* format, ...) {
  char text[2000];
  va_list args;
  va_start(args, format);
  int written = format ? vsnprintf(text, sizeof(text), format, args) : -1;
  va_end(args);
  Write(level, written < 0 ? (format ? format : "") : text, source);
}

void LOG::PrintW(const char* source, int level, const char16_t* format, ...) {
  char16_t text[2000];
  va_list args;
  va_start(args, format);
  int written = format ? FormatUTF16(text, 2000, format, args) : -1;
  va_end(args);
  WriteW(level, written < 0 ? (format ? format : u"") : text, source);
}

void LOG::WriteW(int level, const char16_t* text, const char* source) {
  std::string utf8 = text ? UTF16ToUTF8(text, static_cast<size_t>(StringLength(text))) : std::string();
  Write(level, utf8.c_str(), source);
}

void LOG::Write(int level, const char* text, const char* source) {
  DEBUG::PrintLine(level, source, text);
  if (!enabled) return;

  // Held from the first-line set-up on, so two threads writing the first
  // lines at once fix the path once; the mutex lets Init's own line in again.
  ZMUTEXLOCK lock(mutex);
  if (!initialised) Init("log");

  std::string line = LinePrefix(source);
  line += text ? text : "";
  line += "\r\n";
  if (file && file->Open(path, GRPFILE::MODE_APPEND) == 0) {
    file->Write(line.data(), static_cast<uint32_t>(line.size()));
    file->Close();
  }
}

void LOG::Init(const std::string& name) {
  // Under the same (re-entrant) lock as the lines, so no thread writes to a
  // half-changed path; the line below enters it again from this thread.
  ZMUTEXLOCK lock(mutex);
  const std::string& base = RESOURCEFOLDERS::Instance()->GetBase();
  // Without a resource root the file goes to the working folder, not to the
  // root of the file system.
  path = (base.empty() ? std::string() : base + "/") + UTF8ToLowerCase(name) + ".log";
  // Set before the line below, which goes through Write and would otherwise
  // start Init again.
  initialised = true;
  Print("QUORL::LOG::Init", 0, "Initializing log %s", name.c_str());
}

std::string LOG::GetPath() const {
  ZMUTEXLOCK lock(mutex);
  return path;
}

void LOG::SetEnabled(bool flag) { enabled = flag; }

}  // namespace QUORL
