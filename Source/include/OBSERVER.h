// Named objects and the observer pattern.
//
//   GRPNAMED     identifier, name and type code; a virtual base so that a class
//                reaching it along several paths holds one name
//   GRPSUBJECT   a list of observers and the synchronous broadcast of a
//                message code (CODES.h) with a subject pointer
//   GRPOBSERVER  the list of subjects it subscribed to and the reception of a
//                message; a false answer ends the broadcast
//
// Lifetime rules the two sides keep between them, whatever the callers do:
// - a broadcast never calls an observer that has been destroyed: an observer's
//   destructor takes itself out of every subject that still lists it, also
//   subjects it joined through GRPSUBJECT::AddObserver directly or forgot
//   through GRPOBSERVER::UnsubscribeAll;
// - a subject's destruction (or RemoveAllObservers) clears the link on the
//   observer side, so an observer never touches a subject that has gone;
// - observers may leave or join while a broadcast runs: leaving nulls the
//   slot (nobody is skipped or called twice) and the list is compacted when
//   the outermost broadcast ends.
#pragma once

#include <cstdint>
#include <string>

#include "ZVECTOR.h"

class GRPOBSERVER;
class GRPSUBJECT;

// One side's record of the joins between subjects and observers: each entry
// names the partner and the position of the partner's entry for the same
// join, so either side drops a join without searching the other's list (a
// controller observing thousands of states would otherwise search its list
// once for every state that goes). The first entry lives inline: most
// subjects have one observer. Private to the two classes below.
template <class PARTNER>
class GRPOBSERVERLINKS {
 public:
  struct ENTRY {
    PARTNER* partner;
    uint32_t mirror;  // position of the same join in the partner's list
  };

  GRPOBSERVERLINKS() = default;
  ~GRPOBSERVERLINKS() { delete[] spill; }
  GRPOBSERVERLINKS(const GRPOBSERVERLINKS&) = delete;
  GRPOBSERVERLINKS& operator=(const GRPOBSERVERLINKS&) = delete;

  uint32_t GetSize() const { return size; }
  bool IsEmpty() const { return size == 0; }
  ENTRY& operator[](uint32_t index) { return Entries()[index]; }

  // Appends; the position of the new entry.
  uint32_t Add(PARTNER* partner, uint32_t mirror) {
    if (size == capacity) Grow();
    Entries()[size] = ENTRY{partner, mirror};
    return size++;
  }
  // Removes the entry by moving the last one into its place; true when an
  // entry moved (its partner's mirror must then be told the new position).
  bool TakeOut(uint32_t index) {
    ENTRY* entries = Entries();
    const bool moved = index + 1 != size;
    if (moved) entries[index] = entries[size - 1];
    --size;
    return moved;
  }
  void Release() {
    delete[] spill;
    spill = nullptr;
    size = 0;
    capacity = 1;
  }

 private:
  ENTRY* Entries() { return spill != nullptr ? spill : &single; }
  // Past the inline entry straight to four (a state observes its few
  // steps), then doubling.
  void Grow() {
    const uint32_t larger = capacity < 4 ? 4 : capacity * 2;
    ENTRY* entries = new ENTRY[larger];
    for (uint32_t i = 0; i < size; ++i) entries[i] = Entries()[i];
    delete[] spill;
    spill = entries;
    capacity = larger;
  }

  ENTRY single{nullptr, 0};
  ENTRY* spill = nullptr;
  uint32_t size = 0;
  uint32_t capacity = 1;
};

class GRPNAMED {
 public:
  GRPNAMED() = default;
  // A null name leaves the name empty.
  explicit GRPNAMED(const char* name);
  virtual ~GRPNAMED() = default;

  virtual int64_t GetID();
  virtual void SetID(int64_t id);
  // The name itself, for reading and writing.
  virtual std::string& GetName();
  // A null name empties the name.
  virtual void SetName(const char* name);

  const std::string& GetName() const { return name; }
  int GetType() const { return type; }

 protected:
  int64_t id = 0;
  std::string name;
  int type = 0;  // a GRPKIND code stored by some constructors, else 0
};

class GRPSUBJECT : public virtual GRPNAMED {
 public:
  GRPSUBJECT() = default;
  // Broadcasts GRPMESSAGE::DESTROYED, then empties the list.
  ~GRPSUBJECT() override;

  // A copy is a new subject: it has the name but none of the observers,
  // which subscribed to the original only.
  GRPSUBJECT(const GRPSUBJECT& other) : GRPNAMED(other) {}
  GRPSUBJECT& operator=(const GRPSUBJECT&) { return *this; }

  // Broadcast with another subject as the sender; observers appended while
  // it runs are called too. True when every called observer answered true.
  virtual bool NotifyFrom(int message, GRPSUBJECT* subject);
  // Broadcast with this subject as the sender, to the observers listed when
  // it starts. After a complete DESTROYED broadcast every observer still
  // listed unsubscribes, so the list ends empty.
  virtual bool Notify(int message);

  // Every concrete subject answers its GRPKIND code. This base answers the
  // kind the subject last reported while it was whole: a call that reaches
  // it from the DESTROYED broadcast of the base destructor (the derived part
  // is gone by then) still tells observers what is dying.
  virtual int GetSubjectType();

  // Stores the observer in the first null slot, else appends it; twice
  // listed means called twice. While a broadcast runs it always appends, so
  // Notify's set of callees stays the one it started with. False for null.
  bool AddObserver(GRPOBSERVER* observer);
  // Removes the first entry equal to the observer (later entries move down;
  // during a broadcast the slot is nulled instead). True.
  bool RemoveObserver(GRPOBSERVER* observer);
  // Empties the list without calling anybody. True.
  bool RemoveAllObservers();

  // The list itself (entries may be null). Take an observer out with
  // RemoveObserver rather than by editing the list; an entry removed or
  // nulled here is still known to the subject as a link and is cleared
  // when either side goes.
  ZVECTOR<GRPOBSERVER*>& GetObservers() { return observers; }

 private:
  friend class GRPOBSERVER;

  // One running broadcast of this subject; broadcasts nest (an observer may
  // make the subject broadcast again), innermost first.
  struct BROADCAST {
    BROADCAST* outer = nullptr;
    bool listCleared = false;  // RemoveAllObservers ran: nobody left to call
    bool subjectGone = false;  // the subject was destroyed: touch nothing
  };

  // Calls the observers in list order; `gone` tells the caller that the
  // subject was destroyed by one of them and must not be touched.
  bool Broadcast(int message, GRPSUBJECT* subject, bool includeLate, bool& gone);
  void UnsubscribeEveryone();
  void CompactVacatedSlots();
  void Unlink(GRPOBSERVER* observer);
  void DropAllLinks(bool subjectGone);
  // Drops the join at `position` of `links` from both sides.
  void DropLink(uint32_t position);

  // Most subjects have one observer (a step its state, a state its
  // controller): it lives in the object.
  ZSMALLVECTOR<GRPOBSERVER*, 1> observers;
  // Every observer joined through AddObserver and not yet removed, once per
  // join; the mirror of the observers' `listedBy`. Unlike `observers` it is
  // private, so edits through GetObservers cannot break the lifetime links.
  GRPOBSERVERLINKS<GRPOBSERVER> links;
  // Slots nulled by removals while broadcasts run, dropped after the
  // outermost one.
  ZVECTOR<uint32_t> vacatedSlots;
  BROADCAST* running = nullptr;
  int lastKnownKind = 0;
};

class GRPOBSERVER {
 public:
  GRPOBSERVER() = default;
  // Nulls its own entries and leaves every subject that still lists it.
  virtual ~GRPOBSERVER();

  // A copy starts with no subscriptions; subjects list the original only.
  GRPOBSERVER(const GRPOBSERVER&) {}
  GRPOBSERVER& operator=(const GRPOBSERVER&) { return *this; }

  // The reaction to a message; true lets the broadcast go on.
  virtual bool Notify(int message, GRPSUBJECT* subject) = 0;

  // False for a null subject or when the subject refuses; otherwise the
  // subject lists this observer and this observer appends the subject.
  bool Subscribe(GRPSUBJECT* subject);
  // Nulls every own entry equal to the subject, then asks the subject to
  // remove one entry of this observer; the subject's answer (false for null).
  bool Unsubscribe(GRPSUBJECT* subject);
  // Nulls every own entry; the subjects are not told and keep calling.
  void UnsubscribeAll();

  // The subjects subscribed to, in subscription order; left subjects are
  // null entries (the list is never compacted).
  const ZVECTOR<GRPSUBJECT*>& GetSubjects() const { return subjects; }

 private:
  friend class GRPSUBJECT;

  // Positions of `subjects` by subject (defined with the observer's code).
  struct SUBJECTINDEX;

  // Called by a subject that has dropped its link; a subject that is going
  // is also nulled in the visible list, which then holds no dangling entry.
  void ForgetSubject(GRPSUBJECT* subject, bool subjectGone);
  // Nulls every entry of `subjects` equal to the subject.
  void NullEntries(GRPSUBJECT* subject);

  // A state observes its few steps without a heap array.
  ZSMALLVECTOR<GRPSUBJECT*, 4> subjects;
  // Made once `subjects` grows long, so that leaving one subject of many
  // does not scan the whole list; null while the list is short. Owned.
  SUBJECTINDEX* index = nullptr;
  // Every subject whose list holds this observer, once per entry.
  GRPOBSERVERLINKS<GRPSUBJECT> listedBy;
};
