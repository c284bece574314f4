// Load jobs of the retained layer and the list that follows them.
//
//   GRPLOADERTASK  one model file loaded into a GRPOBJECT through the
//                  GRPFILE3D dispatcher, with a progress figure; it passes
//                  every message of its reader on with the reader as sender
//   GRPLOADER      the tasks (owned) and their summed progress; it relays
//                  the tasks' failure (12), progress (17) and finish (20)
//                  with the original sender. The object library
//                  (GRPOBJECTLIBRARY.h) owns one; the loading screen
//                  (GRPLOADERINTERFACE.h) adds its task there and listens.
//
// Nothing here starts a thread: Start and StartAll only prepare the tasks,
// and Run loads synchronously on the caller's thread. Whoever runs a task
// decides on which thread its messages arrive.
//
// Ownership of the loaded object: a task gives its object to the reader to
// fill. An object the task made itself is deleted again when the load fails;
// after a successful load (message 20) it belongs to whoever takes it from
// the task (the loading screen hands it to its scene), never to the task.
#pragma once

#include <cstdint>
#include <string>

#include "CODES.h"
#include "OBSERVER.h"
#include "ZMAP.h"
#include "ZVECTOR.h"

class GRPFILE3D;
class GRPLOADER;
class GRPOBJECT;
class ZMUTEX;
namespace QUORL {
class TIMER;
}

// ============================================================ GRPLOADERTASK

class GRPLOADERTASK : public GRPSUBJECT, public GRPOBSERVER {
 public:
  explicit GRPLOADERTASK(const std::string& name = "");
  // Deletes a reader still held, the mutex, and an object it made itself
  // that no successful load handed on.
  ~GRPLOADERTASK() override;
  GRPLOADERTASK(const GRPLOADERTASK&) = delete;
  GRPLOADERTASK& operator=(const GRPLOADERTASK&) = delete;

  int GetSubjectType() override { return GRPKIND::LOADER_TASK; }
  using GRPSUBJECT::Notify;

  // ---------------------------------------------------------- virtual operations
  // A named part of the job; with n parts UpdatePercent averages over n + 1.
  virtual void AddItem(const std::string& name, uint32_t value);
  // Loads the path into the object (made when there is none) on the
  // caller's thread: 20 and finished on success, 12 on failure.
  virtual void Run();
  // progress += amount, UpdatePercent, then message 17.
  virtual void AddProgress(float amount);
  // percent = progress / total × 100 (total not 0); with n > 0 items,
  // (progress + base) / (n + 1) instead, without the factor of 100.
  virtual void UpdatePercent();
  virtual void SetProgress(float value) { progress = value; }
  virtual void SetPath(const std::string& value) { path = value; }
  virtual std::string GetPath() { return path; }
  virtual void SetTotal(float value) { total = value; }
  virtual float GetTotal() { return total; }
  virtual float GetProgress() { return progress; }
  virtual void SetPercent(float value) { percent = value; }
  virtual float GetPercent() { return percent; }
  virtual void Abort() { aborted = true; }
  virtual bool IsAborted() { return aborted; }
  // Hands both to the loader's Report, when the task has a loader.
  virtual void Report(int level, const std::string& text);

  // Every message goes on to this task's observers with its sender kept.
  // True.
  bool Notify(int message, GRPSUBJECT* subject) override;

  // ---------------------------------------------------------- non-virtual
  // Clears finished, makes (and deletes again) a timer and keeps a mutex,
  // both from the platform factory; false when either cannot be made.
  bool Start();
  // printf-style text handed to Report with the level.
  void Reportf(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

  GRPOBJECT* GetObject() const { return object; }
  // The caller keeps the object; the task never deletes one it was given.
  void SetObject(GRPOBJECT* value);
  GRPFILE3D* GetReader() const { return reader; }
  GRPLOADER* GetLoader() const { return loader; }
  void SetLoader(GRPLOADER* value) { loader = value; }
  void SetLoadFlags(uint32_t value) { loadFlags = value; }
  uint32_t GetLoadFlags() const { return loadFlags; }
  void SetLogFlags(uint32_t value) { logFlags = value; }
  uint32_t GetLogFlags() const { return logFlags; }
  void SetBase(float value) { base = value; }
  float GetBase() const { return base; }
  bool IsFinished() const { return finished; }
  void SetFinished(bool value) { finished = value; }
  ZMAP<std::string, uint32_t>& GetItems() { return items; }
  ZMUTEX* GetMutex() const { return mutex; }

 private:
  GRPOBJECT* object = nullptr;
  GRPFILE3D* reader = nullptr;  // owned; only while a load runs
  GRPLOADER* loader = nullptr;
  std::string path;
  ZMAP<std::string, uint32_t> items;
  uint32_t loadFlags = 0;
  uint32_t logFlags = 1;
  float base = 0.0f;
  bool aborted = false;
  float total = 1.0f;
  float progress = 0.0f;
  float percent = 0.0f;
  QUORL::TIMER* timer = nullptr;
  ZMUTEX* mutex = nullptr;  // owned; never taken
  bool finished = false;
  bool ownsObject = false;  // the object was made by Run and not handed on yet
};

// ============================================================ GRPLOADER

class GRPLOADER : public GRPOBSERVER, public GRPSUBJECT {
 public:
  // Named "unnamed", not aborted, no progress, no tasks, no queued files.
  GRPLOADER();
  // Deletes every task.
  ~GRPLOADER() override;
  GRPLOADER(const GRPLOADER&) = delete;
  GRPLOADER& operator=(const GRPLOADER&) = delete;

  // ---------------------------------------------------------- virtual operations
  // 12, 17 and 20 from a kind-34 subject: UpdateProgress, then passed on
  // with the sender kept. Everything else is ignored. True.
  bool Notify(int message, GRPSUBJECT* subject) override;
  using GRPSUBJECT::Notify;
  // A task named and pointed at the name, which the loader observes; not
  // listed (AddTask lists it). Null when memory runs out.
  virtual GRPLOADERTASK* CreateTask(const std::string& name);
  // Does nothing.
  virtual void Report(int level, const std::string& text);
  // Sums the tasks' totals and progress, marks a task whose progress
  // reached its total finished; percent = progress / total × 100.
  virtual void UpdateProgress();
  // Lists the task (the loader owns it from now on), records itself on it
  // and updates the progress. False for null or a task already listed.
  virtual bool AddTask(GRPLOADERTASK* task);
  virtual ZVECTOR<GRPLOADERTASK*>& GetTasks() { return tasks; }

  int GetSubjectType() override { return GRPKIND::LOADER; }

  // ---------------------------------------------------------- non-virtual
  // Makes and lists a task for each queued file name, then Starts every
  // task. True when every task started.
  bool StartAll();
  // Sets aborted and aborts every task; the number of tasks.
  int Abort();

  bool IsAborted() const { return aborted; }
  float GetTotal() const { return total; }
  float GetProgress() const { return progress; }
  float GetPercent() const { return percent; }
  // File names queued for loading.
  ZVECTOR<std::string>& GetFileNames() { return fileNames; }

 private:
  bool aborted = false;
  float total = 0.0f;
  float progress = 0.0f;
  float percent = 0.0f;
  ZVECTOR<std::string> fileNames;
  ZVECTOR<GRPLOADERTASK*> tasks;
};
