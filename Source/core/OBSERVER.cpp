// Named objects and the observer pattern (see OBSERVER.h for the lifetime
// rules).
//
// Sections: GRPNAMED; GRPSUBJECT broadcasts; GRPSUBJECT list; GRPOBSERVER.
#include "OBSERVER.h"

#include "CODES.h"

namespace {

// The link lists grow by their own size once past a few entries: a
// controller observing a thousand states would otherwise copy its lists a
// hundred times over (ZVECTOR grows by a fixed step).
template <class T>
void Append(ZVECTOR<T>& list, T value) {
  constexpr uint32_t FEW = 16;
  if (list.GetSize() >= FEW && list.GetSize() >= list.GetCapacity())
    list.SetGrowthStep(static_cast<int>(list.GetSize()));
  list.Add(value);
}

}  // namespace

// ---------------------------------------------------------------------------
// GRPNAMED

GRPNAMED::GRPNAMED(const char* text) : name(text != nullptr ? text : "") {}

int64_t GRPNAMED::GetID() { return id; }

void GRPNAMED::SetID(int64_t value) { id = value; }

std::string& GRPNAMED::GetName() { return name; }

void GRPNAMED::SetName(const char* text) { name = text != nullptr ? text : ""; }

// ---------------------------------------------------------------------------
// GRPSUBJECT broadcasts

GRPSUBJECT::~GRPSUBJECT() {
  // Broadcasts of this subject still on the stack (an observer deleted it
  // from inside one) must return without touching the object again.
  for (BROADCAST* frame = running; frame != nullptr; frame = frame->outer) frame->subjectGone = true;

  GRPSUBJECT::Notify(GRPMESSAGE::DESTROYED);
  DropAllLinks(true);
  observers.DeleteAll();
  vacatedSlots.DeleteAll();
}

bool GRPSUBJECT::NotifyFrom(int message, GRPSUBJECT* subject) {
  bool gone = false;
  return Broadcast(message, subject, true, gone);
}

bool GRPSUBJECT::Notify(int message) {
  bool gone = false;
  const bool everyoneAgreed = Broadcast(message, this, false, gone);
  if (gone) return everyoneAgreed;
  if (everyoneAgreed && message == GRPMESSAGE::DESTROYED) UnsubscribeEveryone();
  return everyoneAgreed;
}

int GRPSUBJECT::GetSubjectType() { return lastKnownKind; }

bool GRPSUBJECT::Broadcast(int message, GRPSUBJECT* subject, bool includeLate, bool& gone) {
  // Removals during the run only null their slots and additions append, so
  // an index keeps naming the same observer for the whole run: nobody is
  // skipped or called twice. Notify stops at the observers listed when it
  // started; NotifyFrom reads the size again and reaches late joiners.
  const uint32_t listedAtStart = observers.GetSize();
  BROADCAST frame;
  frame.outer = running;
  running = &frame;

  bool everyoneAgreed = true;
  for (uint32_t i = 0; i < (includeLate ? observers.GetSize() : listedAtStart); ++i) {
    GRPOBSERVER* observer = observers.Get(i);
    if (observer == nullptr) continue;
    const bool goOn = observer->Notify(message, subject);
    if (frame.subjectGone) {
      gone = true;
      return goOn;
    }
    if (!goOn) {
      everyoneAgreed = false;
      break;
    }
    if (frame.listCleared) break;
  }

  running = frame.outer;
  if (running == nullptr) CompactVacatedSlots();
  return everyoneAgreed;
}

void GRPSUBJECT::UnsubscribeEveryone() {
  // Each pass takes the first observer still listed; its Unsubscribe removes
  // exactly that entry, so every entry goes once and none is skipped, also
  // when an observer is listed twice.
  for (;;) {
    GRPOBSERVER* first = nullptr;
    for (uint32_t i = 0; i < observers.GetSize() && first == nullptr; ++i) first = observers.Get(i);
    if (first == nullptr) break;
    first->Unsubscribe(this);
  }
  // Only null slots are left; an enclosing broadcast drops its own vacated
  // slots when it ends, otherwise the list is emptied now.
  if (running == nullptr) observers.DeleteAll();
}

void GRPSUBJECT::CompactVacatedSlots() {
  if (vacatedSlots.IsEmpty()) return;
  // From the end, so that the indices still to visit do not move. Slots that
  // were null before the broadcast are not ours to drop: they stay for the
  // next AddObserver.
  for (uint32_t i = observers.GetSize(); i-- > 0;)
    if (observers.Get(i) == nullptr && vacatedSlots.Find(i) >= 0) observers.DeleteIndex(i);
  vacatedSlots.DeleteAll();
}

// ---------------------------------------------------------------------------
// GRPSUBJECT list

bool GRPSUBJECT::AddObserver(GRPOBSERVER* observer) {
  if (observer == nullptr) return false;

  // Remember what this subject is while it is whole (see GetSubjectType).
  lastKnownKind = GetSubjectType();

  const int freeSlot = running == nullptr ? observers.Find(nullptr) : -1;
  if (freeSlot >= 0)
    observers.Set(static_cast<uint32_t>(freeSlot), observer);
  else
    observers.Add(observer);

  Append(links, observer);
  Append(observer->listedBy, static_cast<GRPSUBJECT*>(this));
  return true;
}

bool GRPSUBJECT::RemoveObserver(GRPOBSERVER* observer) {
  if (observer == nullptr) return true;

  const int index = observers.Find(observer);
  if (index >= 0) {
    if (running != nullptr) {
      observers.Set(static_cast<uint32_t>(index), nullptr);
      vacatedSlots.Add(static_cast<uint32_t>(index));
    } else
      observers.DeleteIndex(static_cast<uint32_t>(index));
  }
  Unlink(observer);
  return true;
}

bool GRPSUBJECT::RemoveAllObservers() {
  for (BROADCAST* frame = running; frame != nullptr; frame = frame->outer) frame->listCleared = true;
  DropAllLinks(false);
  observers.DeleteAll();
  vacatedSlots.DeleteAll();
  return true;
}

void GRPSUBJECT::Unlink(GRPOBSERVER* observer) {
  if (links.Delete(observer)) observer->listedBy.Delete(this);
}

void GRPSUBJECT::DropAllLinks(bool subjectGone) {
  while (!links.IsEmpty()) {
    GRPOBSERVER* observer = links.GetLast();
    links.DeleteIndex(links.GetSize() - 1);
    observer->ForgetSubject(this, subjectGone);
  }
}

// ---------------------------------------------------------------------------
// GRPOBSERVER

GRPOBSERVER::~GRPOBSERVER() {
  UnsubscribeAll();
  // Leave every subject that still lists this observer, so no later
  // broadcast can call it. Each RemoveObserver drops one link; the fallback
  // keeps the loop finite even if a subject failed to.
  while (!listedBy.IsEmpty()) {
    const uint32_t before = listedBy.GetSize();
    listedBy.GetLast()->RemoveObserver(this);
    if (listedBy.GetSize() == before) listedBy.DeleteIndex(before - 1);
  }
  subjects.DeleteAll();
}

bool GRPOBSERVER::Subscribe(GRPSUBJECT* subject) {
  if (subject == nullptr) return false;
  if (!subject->AddObserver(this)) return false;
  Append(subjects, subject);
  return true;
}

bool GRPOBSERVER::Unsubscribe(GRPSUBJECT* subject) {
  if (subject == nullptr) return false;
  for (uint32_t i = 0; i < subjects.GetSize(); ++i)
    if (subjects.FastGet(i) == subject) subjects.FastGet(i) = nullptr;
  return subject->RemoveObserver(this);
}

void GRPOBSERVER::UnsubscribeAll() {
  for (uint32_t i = 0; i < subjects.GetSize(); ++i) subjects.FastGet(i) = nullptr;
}

void GRPOBSERVER::ForgetSubject(GRPSUBJECT* subject, bool subjectGone) {
  listedBy.Delete(subject);
  if (!subjectGone) return;
  for (uint32_t i = 0; i < subjects.GetSize(); ++i)
    if (subjects.FastGet(i) == subject) subjects.FastGet(i) = nullptr;
}
