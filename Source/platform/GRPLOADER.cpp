// The loader: its tasks, their summed progress and the relay of their
// messages.
#include "GRPLOADER.h"

#include <new>

// Keeps a list of load tasks, sums their figures into one percentage and relays their messages to
// its own observers. CreateTask makes a task that reports here but does not list it; AddTask lists
// it, and StartAll makes and lists one for each file name before starting the whole list. Listed
// tasks belong to the loader, which deletes them when it dies.
GRPLOADER::GRPLOADER() { SetName("unnamed"); }

GRPLOADER::~GRPLOADER() {
  // A dying task would still report to this loader; it is unlisted first.
  ZVECTOR<GRPLOADERTASK*> owned = std::move(tasks);
  for (uint32_t i = 0; i < owned.GetSize(); ++i) delete owned.Get(i);
}

bool GRPLOADER::Notify(int message, GRPSUBJECT* subject) {
  if (!subject) return true;
  if (message != GRPMESSAGE::ENDED && message != GRPMESSAGE::PROGRESS && message != GRPMESSAGE::FINISHED) return true;
  if (subject->GetSubjectType() != GRPKIND::LOADER_TASK) return true;
  // Summed before the relay, so observers find current totals.
  UpdateProgress();
  NotifyFrom(message, subject);
  return true;
}

GRPLOADERTASK* GRPLOADER::CreateTask(const std::string& name) {
  GRPLOADERTASK* task = new (std::nothrow) GRPLOADERTASK(name);
  if (!task) return nullptr;
  task->AddObserver(this);
  task->SetPath(name);
  return task;
}

void GRPLOADER::Report(int, const std::string&) {}

void GRPLOADER::UpdateProgress() {
  total = 0.0f;
  progress = 0.0f;
  percent = 0.0f;
  for (uint32_t i = 0; i < tasks.GetSize(); ++i) {
    GRPLOADERTASK* task = tasks.Get(i);
    if (!task) continue;
    total += task->GetTotal();
    progress += task->GetProgress();
    // A task with total and progress both 0 also counts as finished.
    if (task->GetProgress() >= task->GetTotal()) task->SetFinished(true);
  }
  // Tasks at 50 of 100 and 100 of 300 give 150 / 400, or 37.5.
  if (total != 0.0f) percent = progress / total * 100.0f;
}

// On false the caller still owns the task.
bool GRPLOADER::AddTask(GRPLOADERTASK* task) {
  // Listed twice, a task would be deleted twice.
  if (!task || tasks.Find(task) >= 0) return false;
  tasks.Add(task);
  task->SetLoader(this);
  UpdateProgress();
  return true;
}

bool GRPLOADER::StartAll() {
  for (uint32_t i = 0; i < fileNames.GetSize(); ++i) {
    GRPLOADERTASK* task = CreateTask(fileNames.Get(i));
    if (!task) continue;
    task->SetPath(fileNames.Get(i));
    tasks.Add(task);
  }
  bool allStarted = true;
  for (uint32_t i = 0; i < tasks.GetSize(); ++i)
    if (GRPLOADERTASK* task = tasks.Get(i)) allStarted = task->Start() && allStarted;
  return allStarted;
}

int GRPLOADER::Abort() {
  aborted = true;
  for (uint32_t i = 0; i < tasks.GetSize(); ++i)
    if (GRPLOADERTASK* task = tasks.Get(i)) task->Abort();
  return static_cast<int>(tasks.GetSize());
}
