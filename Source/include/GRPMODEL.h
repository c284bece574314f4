// GRPMODEL: the second retained-layer model loader and the base of its
// readers (the FBX model reader, the newer scenario reader). The loading
// screen's loader pass owns one and loads its files through it on its own
// thread.
//
// The same design as GRPFILE3D (GRPFILE3D.h), with these differences: it
// knows "fbx" and "xml" only; Load takes a second integer, which it ignores,
// and runs the reader with Load(path, -1); an unknown format is an error
// (level 4); a failed read writes "Loading Failed! <path>" to the log file,
// and "Loading Complete" (log flag 0x40) goes to the log file too.
//
// Ownership and messages as GRPFILE3D: the loader owns its reader and its
// timer, never the target object (except one its own Load made and whose
// read failed), and passes every message of its reader on to its observers
// with the reader as sender; kind 34.
//
// Plugging a reader in: the built-in readers are listed by extension in
// GRPMODELREADERS.cpp (an entry without a maker is refused with a log line
// until its reader exists); RegisterReader puts a maker in front of them,
// which is how tests run scripted readers:
//
//   class SCRIPTED : public GRPMODEL {
//     GRPOBJECT* Load(const std::string& path, int32_t) override {
//       SetProgress(50.0f);
//       Notify(GRPMESSAGE::PROGRESS);     // heard as coming from this reader
//       return fail ? nullptr : object;  // the target the loader handed over
//     }
//   };
//   GRPMODEL::RegisterReader("fbx", [] { return new SCRIPTED; });
//   ...
//   GRPMODEL::RegisterReader("fbx", nullptr);  // back to the built-in reader
//
// No lock: one loader serves one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CODES.h"
#include "OBSERVER.h"

class GRPELEMENT;
class GRPOBJECT;
class GRPSCENE;
namespace QUORL {
class TIMER;
}

class GRPMODEL : public GRPOBSERVER, public GRPSUBJECT {
 public:
  // The load-mask and log-flag bits are GRPFILE3D's (GRPFILE3D.h).
  static constexpr uint32_t LOAD_DEFAULT = 0x3FD;
  static constexpr uint32_t LOG_ERRORS = 0x1;
  static constexpr uint32_t LOG_PROGRESS = 0x40;

  // A function that makes a new reader; the loader owns what it returns.
  typedef std::function<GRPMODEL*()> READERMAKER;

  // Load mask 0x3FD, log flags 1, layer id 0, no object, scene or reader,
  // a timer from the platform factory.
  GRPMODEL();
  ~GRPMODEL() override;
  GRPMODEL(const GRPMODEL&) = delete;
  GRPMODEL& operator=(const GRPMODEL&) = delete;

  // ---- virtual operations, in this order
  // Message 2 first drops every subscription; then every message goes on to
  // this loader's observers with the sender kept. True.
  bool Notify(int message, GRPSUBJECT* subject) override;
  using GRPSUBJECT::Notify;
  virtual void SetLogFlags(uint32_t flags) { logFlags = flags; }
  virtual void SetLoadFlags(uint32_t mask) { loadMask = mask; }
  virtual void SetPath(const std::string& value) { path = value; }
  virtual std::string GetPath() { return path; }
  virtual void SetFileName(const std::string& value) { fileName = value; }
  virtual void SetLayerId(int32_t id) { layerId = id; }
  // The dispatcher (GRPFILE3D::Load with the differences above); the integer
  // is ignored.
  virtual GRPOBJECT* Load(const std::string& path, int32_t ignored);
  // A word readers may take; kept for them, answers true and stores nothing.
  virtual bool SetExtraWord(uint32_t) { return true; }
  virtual void SetObject(GRPOBJECT* value) { object = value; }
  virtual void SetScene(GRPSCENE* value) { scene = value; }
  virtual void Clear() {}
  virtual void SetAbort(bool flag) { aborted = flag; }
  virtual bool IsAborted() { return aborted; }
  virtual void Refresh() {}
  // The own progress (percent) plus every sub-load's, divided by the number
  // of sub-loads; the own progress alone without any.
  virtual float GetProgress();

  int GetSubjectType() override { return GRPKIND::LOADER_TASK; }

  // ---- plain accessors
  GRPOBJECT* GetObject() const { return object; }
  GRPSCENE* GetScene() const { return scene; }
  GRPMODEL* GetReader() const { return reader; }
  uint32_t GetLoadFlags() const { return loadMask; }
  uint32_t GetLogFlags() const { return logFlags; }
  int32_t GetLayerId() const { return layerId; }
  const std::string& GetFileName() const { return fileName; }
  QUORL::TIMER* GetTimer() const { return timer.get(); }
  void SetProgress(float percent) { progress = percent; }
  std::vector<float>& GetSubLoadProgress() { return subLoadProgress; }
  uint32_t GetCurrentSubLoad() const { return currentSubLoad; }
  void SetCurrentSubLoad(uint32_t index) { currentSubLoad = index; }

  // ---- the dispatch table
  // Puts the maker in front of the built-in reader of the lower-case
  // extension (any extension may be added); a null maker takes it out again.
  // Safe from any thread; a Load already running keeps the reader it made.
  static void RegisterReader(const std::string& extension, READERMAKER maker);
  // A new reader for the lower-case extension: a registered maker first,
  // then the built-in table. `known` tells whether the extension is listed at
  // all; a listed format whose reader is not in this build gives null.
  static GRPMODEL* MakeReader(const std::string& extension, bool& known);

 protected:
  GRPOBJECT* object = nullptr;  // the target; not owned
  GRPMODEL* reader = nullptr;   // the reader of the last Load; owned
  GRPSCENE* scene = nullptr;    // not owned
  GRPELEMENT* currentElement = nullptr;
  std::unique_ptr<QUORL::TIMER> timer;
  uint32_t loadMask = LOAD_DEFAULT;
  int32_t layerId = 0;
  uint32_t logFlags = LOG_ERRORS;
  std::string path;
  std::string fileName;
  std::atomic<bool> aborted{false};
  float progress = 0.0f;
  std::vector<float> subLoadProgress;
  uint32_t currentSubLoad = 0;

 private:
  // The built-in reader of the extension (GRPMODELREADERS.cpp).
  static GRPMODEL* MakeBuiltInReader(const std::string& extension, bool& known);
};
