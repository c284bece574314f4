// GRPFILE3D: the retained layer's model-file loader and the base of its file
// readers (Wavefront OBJ, text FBX, scenario XML).
//
// Used by itself it is a dispatcher: Load picks a reader by the path's
// extension ("obj", "fbx", "xml", any case), lends it its settings (object,
// scene, load mask, log flags, layer id), runs it and returns what it built.
// A reader derives from it, overrides Load and reads the settings from the
// protected fields.
//
// Ownership: the loader owns its reader (kept until the next Load or its own
// end) and its timer. It never owns the target object or the scene; the only
// object it deletes is one that Load made itself and whose read failed.
//
// Messages: the loader observes its reader and passes every message on to
// its own observers with the READER as sender, so an observer hears the
// reader's progress (GRPMESSAGE::PROGRESS, read through the sender's
// GetProgress). Loader and readers report kind 34 (GRPKIND::LOADER_TASK).
//
// Plugging a reader in: the built-in readers are listed by extension in
// GRPFILE3DREADERS.cpp (one line each; an entry without a maker is a format
// whose reader is not part of this build yet, refused with a log line).
// RegisterReader puts a maker in front of the built-in ones, which is how
// tests run scripted readers.
//
// No lock: one loader serves one thread at a time; the reader runs on the
// caller's thread and its messages arrive there.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "CODES.h"
#include "OBSERVER.h"
#include "ZVECTOR.h"

class GRPELEMENT;
class GRPOBJECT;
class GRPSCENE;
namespace QUORL {
class TIMER;
}

class GRPFILE3D : public GRPOBSERVER, public GRPSUBJECT {
 public:
  // Bits of the load mask: which kinds of content a reader loads.
  enum LOADMASK : uint32_t {
    LOAD_ALL = 0x1,
    LOAD_GEOMETRY = 0x2,
    LOAD_MATERIALS = 0x4,
    LOAD_ANIMATION = 0x8,
    LOAD_LOCATORS = 0x10,
    LOAD_LIGHTS = 0x40,
    LOAD_CAMERAS = 0x80,
    LOAD_DEFORMERS = 0x100,
    LOAD_DEFAULT = 0x3FD,  // every bit from 0x1 to 0x200 but 0x2
  };
  // Bits of the log flags: which messages a reader writes.
  enum LOGFLAGS : uint32_t {
    LOG_ERRORS = 0x1,
    LOG_WARNINGS = 0x2,
    LOG_OBJECT_CONNECTIONS = 0x4,
    LOG_PROPERTY_CONNECTIONS = 0x8,
    LOG_OBJECTS = 0x10,
    LOG_PROGRESS = 0x40,
  };

  // A function that makes a new reader; the loader owns what it returns.
  typedef std::function<GRPFILE3D*()> READERMAKER;

  // Load mask 0x3FD, log flags 1, layer id 0, no object, scene or reader,
  // a timer from the platform factory.
  GRPFILE3D();
  // Deletes the timer and the reader (whose end reaches this loader as
  // message 2 and goes on to its observers like any other message).
  ~GRPFILE3D() override;
  GRPFILE3D(const GRPFILE3D&) = delete;
  GRPFILE3D& operator=(const GRPFILE3D&) = delete;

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
  // The dispatcher: the path (relative to the "graphics" folder) is read by
  // the reader its extension selects; the filled object, or null when the
  // format is unknown or the reader fails. An object Load made is deleted
  // again when the read fails; the caller's object never is. With log flag
  // 0x40, "Loading Complete" follows every read, failed or not.
  virtual GRPOBJECT* Load(const std::string& path);
  // A word readers may take; kept for them, answers true and stores nothing.
  virtual bool SetExtraWord(uint32_t) { return true; }
  virtual void SetObject(GRPOBJECT* value) { object = value; }
  virtual void SetScene(GRPSCENE* value) { scene = value; }
  // Readers with pools or tables empty them; the base has none.
  virtual void Clear() {}
  virtual void SetAbort(bool flag) { aborted = flag; }
  virtual bool IsAborted() { return aborted; }
  // A hook readers may give meaning to; the base does nothing.
  virtual void Refresh() {}
  // The own progress (percent) plus every sub-load's, divided by the number
  // of sub-loads; the own progress alone without any.
  virtual float GetProgress();

  int GetSubjectType() override { return GRPKIND::LOADER_TASK; }

  // ---- plain accessors
  GRPOBJECT* GetObject() const { return object; }
  GRPSCENE* GetScene() const { return scene; }
  GRPFILE3D* GetReader() const { return reader; }
  uint32_t GetLoadFlags() const { return loadMask; }
  uint32_t GetLogFlags() const { return logFlags; }
  int32_t GetLayerId() const { return layerId; }
  const std::string& GetFileName() const { return fileName; }
  QUORL::TIMER* GetTimer() const { return timer.get(); }
  void SetProgress(float percent) { progress = percent; }
  // One entry per sub-load (the scenario readers add one per layer file).
  ZVECTOR<float>& GetSubLoadProgress() { return subLoadProgress; }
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
  static GRPFILE3D* MakeReader(const std::string& extension, bool& known);

 protected:
  GRPOBJECT* object = nullptr;           // the target; not owned
  GRPFILE3D* reader = nullptr;           // the reader of the last Load; owned
  GRPSCENE* scene = nullptr;             // not owned
  GRPELEMENT* currentElement = nullptr;  // the element a reader is filling
  std::unique_ptr<QUORL::TIMER> timer;
  uint32_t loadMask = LOAD_DEFAULT;
  int32_t layerId = 0;
  uint32_t logFlags = LOG_ERRORS;
  std::string path;
  std::string fileName;
  // Set by whoever stops a multi-file load, possibly from another thread.
  std::atomic<bool> aborted{false};
  float progress = 0.0f;
  ZVECTOR<float> subLoadProgress;
  uint32_t currentSubLoad = 0;

 private:
  // The built-in reader of the extension (GRPFILE3DREADERS.cpp).
  static GRPFILE3D* MakeBuiltInReader(const std::string& extension, bool& known);
};
