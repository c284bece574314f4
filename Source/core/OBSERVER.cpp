// Named objects and the observer pattern (see OBSERVER.h for the lifetime
// rules).
//
// Sections: GRPNAMED; GRPSUBJECT broadcasts; GRPSUBJECT list and links;
// the subject index; GRPOBSERVER.
#include "OBSERVER.h"

#include <vector>

#include "CODES.h"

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

  const uint32_t mirror = observer->listedBy.GetSize();
  observer->listedBy.Add(this, links.Add(observer, mirror));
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
  // Both lists hold the join; the shorter one is searched (a state has one
  // observer, its controller observes every state).
  GRPOBSERVERLINKS<GRPSUBJECT>& other = observer->listedBy;
  if (links.GetSize() <= other.GetSize()) {
    for (uint32_t i = 0; i < links.GetSize(); ++i)
      if (links[i].partner == observer) return DropLink(i);
  } else {
    for (uint32_t i = 0; i < other.GetSize(); ++i)
      if (other[i].partner == this) return DropLink(other[i].mirror);
  }
}

void GRPSUBJECT::DropLink(uint32_t position) {
  GRPOBSERVER* observer = links[position].partner;
  const uint32_t mirror = links[position].mirror;
  // Every other join keeps its two positions right after each step, so the
  // entry moved into a freed place can tell its partner where it went.
  if (links.TakeOut(position)) links[position].partner->listedBy[links[position].mirror].mirror = position;
  GRPOBSERVERLINKS<GRPSUBJECT>& listedBy = observer->listedBy;
  if (listedBy.TakeOut(mirror)) listedBy[mirror].partner->links[listedBy[mirror].mirror].mirror = mirror;
}

void GRPSUBJECT::DropAllLinks(bool subjectGone) {
  while (!links.IsEmpty()) {
    const uint32_t last = links.GetSize() - 1;
    GRPOBSERVER* observer = links[last].partner;
    DropLink(last);
    observer->ForgetSubject(this, subjectGone);
  }
  links.Release();
}

// ---------------------------------------------------------------------------
// The subject index

// Open addressing with linear probing over a power-of-two table kept at most
// half full; each subject's slot holds its latest position in `subjects`,
// and `earlier` chains every position back to the one before it of the same
// subject. Only non-null entries are chained: entries are nulled only a whole
// subject at a time (or all at once), which empties the subject's chain.
struct GRPOBSERVER::SUBJECTINDEX {
  static constexpr uint32_t NONE = 0xFFFFFFFFu;
  struct SLOT {
    GRPSUBJECT* subject = nullptr;
    uint32_t latest = NONE;
  };

  std::vector<SLOT> slots = std::vector<SLOT>(64);
  std::vector<uint32_t> earlier;  // by position in `subjects`
  uint32_t keys = 0;

  uint32_t Home(const GRPSUBJECT* subject) const {
    // Fibonacci hashing of the address; the low bits are alignment.
    const uint64_t bits = reinterpret_cast<uintptr_t>(subject) >> 4;
    return static_cast<uint32_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & Mask();
  }
  uint32_t Mask() const { return static_cast<uint32_t>(slots.size()) - 1; }

  // The slot of the subject, or the empty slot where it would go.
  uint32_t Probe(const GRPSUBJECT* subject) const {
    uint32_t i = Home(subject);
    while (slots[i].subject != nullptr && slots[i].subject != subject) i = (i + 1) & Mask();
    return i;
  }

  void Add(GRPSUBJECT* subject, uint32_t position) {
    if (earlier.size() <= position) earlier.resize(position + 1, NONE);
    uint32_t i = Probe(subject);
    if (slots[i].subject == nullptr) {
      if ((keys + 1) * 2 > slots.size()) {
        Grow();
        i = Probe(subject);
      }
      slots[i].subject = subject;
      ++keys;
    }
    earlier[position] = slots[i].latest;
    slots[i].latest = position;
  }

  // The latest position of the subject, forgetting the subject; NONE when
  // it has no entry. Walk on through `earlier`.
  uint32_t Take(const GRPSUBJECT* subject) {
    uint32_t i = Probe(subject);
    if (slots[i].subject == nullptr) return NONE;
    const uint32_t latest = slots[i].latest;
    slots[i] = SLOT();
    --keys;
    // Moves back every later slot of the run that may now be found sooner,
    // so probing never stops at the hole.
    for (uint32_t j = (i + 1) & Mask(); slots[j].subject != nullptr; j = (j + 1) & Mask()) {
      const uint32_t home = Home(slots[j].subject);
      const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
      if (stays) continue;
      slots[i] = slots[j];
      slots[j] = SLOT();
      i = j;
    }
    return latest;
  }

  void Clear() {
    for (SLOT& slot : slots) slot = SLOT();
    keys = 0;
  }

  void Grow() {
    std::vector<SLOT> old(slots.size() * 2);
    old.swap(slots);
    for (const SLOT& slot : old)
      if (slot.subject != nullptr) slots[Probe(slot.subject)] = slot;
  }
};

namespace {

// Lists shorter than this are scanned; an index would cost more than it saves.
constexpr uint32_t INDEXED_FROM = 32;

}  // namespace

// ---------------------------------------------------------------------------
// GRPOBSERVER

GRPOBSERVER::~GRPOBSERVER() {
  UnsubscribeAll();
  // Leave every subject that still lists this observer, so no later
  // broadcast can call it. Each RemoveObserver drops one link; the fallback
  // keeps the loop finite even if a subject failed to.
  while (!listedBy.IsEmpty()) {
    const uint32_t before = listedBy.GetSize();
    GRPSUBJECT* subject = listedBy[before - 1].partner;
    subject->RemoveObserver(this);
    if (listedBy.GetSize() == before) subject->DropLink(listedBy[before - 1].mirror);
  }
  listedBy.Release();
  subjects.DeleteAll();
  delete index;
}

bool GRPOBSERVER::Subscribe(GRPSUBJECT* subject) {
  if (subject == nullptr) return false;
  if (!subject->AddObserver(this)) return false;
  subjects.Add(subject);
  const uint32_t position = subjects.GetSize() - 1;
  if (index != nullptr)
    index->Add(subject, position);
  else if (subjects.GetSize() >= INDEXED_FROM) {
    index = new SUBJECTINDEX();
    for (uint32_t i = 0; i <= position; ++i)
      if (GRPSUBJECT* listed = subjects.FastGet(i)) index->Add(listed, i);
  }
  return true;
}

bool GRPOBSERVER::Unsubscribe(GRPSUBJECT* subject) {
  if (subject == nullptr) return false;
  NullEntries(subject);
  return subject->RemoveObserver(this);
}

void GRPOBSERVER::UnsubscribeAll() {
  for (uint32_t i = 0; i < subjects.GetSize(); ++i) subjects.FastGet(i) = nullptr;
  if (index != nullptr) index->Clear();
}

void GRPOBSERVER::ForgetSubject(GRPSUBJECT* subject, bool subjectGone) {
  if (subjectGone) NullEntries(subject);
}

void GRPOBSERVER::NullEntries(GRPSUBJECT* subject) {
  if (index == nullptr) {
    for (uint32_t i = 0; i < subjects.GetSize(); ++i)
      if (subjects.FastGet(i) == subject) subjects.FastGet(i) = nullptr;
    return;
  }
  for (uint32_t i = index->Take(subject); i != SUBJECTINDEX::NONE; i = index->earlier[i]) subjects.FastGet(i) = nullptr;
}
