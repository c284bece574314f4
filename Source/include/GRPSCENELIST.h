// GRPSCENELIST: one of a scene's member lists (nodes, objects, cameras ...)
// with a count of each member's entries kept beside it.
//
// It is the ZVECTOR the scene's accessors hand out, in the same order, so
// readers see nothing new. What the count buys: asking whether a member is
// listed, appending and taking the last entry cost the same however long the
// list is, and taking a member out stops at its last entry (searched from
// the end) instead of reading the whole list. A scene of n members is then
// built, and cleared in the order it was built, in linear time.
//
// Entries are counted by the member's subject part, as the scene compares
// members (a dying one is never asked anything). Add keeps the count through
// ZVECTOR's virtual slot, so a caller appending through the accessor does
// too; any other edit that changes the list's size makes the list count
// again before its next use. An entry overwritten in place (Set, FastGet)
// is not followed: the scene's lists change by adding and removing.
#pragma once

#include <cstdint>
#include <vector>

#include "ZVECTOR.h"

class GRPSUBJECT;

// Entries per member: an open-addressed table (linear probing, kept at most
// half full) of 16-byte slots, so a look-up is mostly one cache line and an
// addition takes nothing from the heap until the table doubles.
class GRPSCENELISTCOUNTS {
 public:
  // The member's count, 0 when it has none.
  uint32_t Get(const GRPSUBJECT* member) const;
  void Increase(const GRPSUBJECT* member);
  // Lowers the count by one, forgetting the member at 0.
  void Decrease(const GRPSUBJECT* member);
  // Forgets the member; answers the count it had.
  uint32_t Take(const GRPSUBJECT* member);
  void Clear();

 private:
  struct SLOT {
    const GRPSUBJECT* member = nullptr;
    uint32_t count = 0;
  };
  uint32_t Home(const GRPSUBJECT* member) const;
  // The member's slot, or the empty slot where it would go.
  uint32_t Probe(const GRPSUBJECT* member) const;
  void Erase(uint32_t slot);
  void Grow();

  std::vector<SLOT> slots;
  uint32_t used = 0;
};

template <class T>
class GRPSCENELIST : public ZVECTOR<T*> {
 public:
  GRPSCENELIST() = default;
  GRPSCENELIST(const GRPSCENELIST&) = delete;
  GRPSCENELIST& operator=(const GRPSCENELIST&) = delete;

  bool Add(T* const& member) override;
  // Whether any entry is the member.
  bool Holds(const GRPSUBJECT* member);
  // Removes every entry that is the member, keeping the order of the rest.
  void Remove(const GRPSUBJECT* member);
  // Takes out the last entry, dropping null ones; null when none is left.
  T* PopLast();

 private:
  static const GRPSUBJECT* Key(T* member);
  // Counts the entries again when the list was changed past Add.
  void Recount();

  GRPSCENELISTCOUNTS entries;
  uint32_t counted = 0;  // the list's size the counts describe
};

class GRPCAMERA;
class GRPELEMENT;
class GRPLIGHT;
class GRPNODE;
class GRPOBJECT;
class GRPSPRITE;
// Made once, in GRPSCENELIST.cpp, where the member classes are whole.
extern template class GRPSCENELIST<GRPCAMERA>;
extern template class GRPSCENELIST<GRPELEMENT>;
extern template class GRPSCENELIST<GRPLIGHT>;
extern template class GRPSCENELIST<GRPNODE>;
extern template class GRPSCENELIST<GRPOBJECT>;
extern template class GRPSCENELIST<GRPSPRITE>;
