// GRPLOADER: the retained layer's list of load tasks and their overall
// progress, owned by the object library (GRPOBJECTLIBRARY.h); the loading
// screen adds its task to it and listens to it. So far the loader is made
// and destroyed with its fields; its tasks and progress come with the task
// class.
#pragma once

#include <string>

#include "CODES.h"
#include "OBSERVER.h"
#include "ZVECTOR.h"

class GRPLOADER : public GRPOBSERVER, public GRPSUBJECT {
 public:
  // Named "unnamed", not aborted, no progress, no queued files.
  GRPLOADER();
  ~GRPLOADER() override;

  // Ignores every message and lets the broadcast go on.
  bool Notify(int message, GRPSUBJECT* subject) override;
  int GetSubjectType() override { return GRPKIND::LOADER; }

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
};
