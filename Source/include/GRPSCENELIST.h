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
// too; a caller that edits the list otherwise changes its size, and the
// count is then made again from the list before its next use.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "ZVECTOR.h"

class GRPSUBJECT;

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

  std::unordered_map<const GRPSUBJECT*, uint32_t> entries;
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
