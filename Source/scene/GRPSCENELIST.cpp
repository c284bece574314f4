// A scene's member list with its entry counts (GRPSCENELIST.h).
#include "GRPSCENELIST.h"

#include <cstdint>

#include "GRPCAMERA.h"
#include "GRPELEMENT.h"
#include "GRPLIGHT.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "GRPSPRITE.h"

// ---------------------------------------------------------------- counts

uint32_t GRPSCENELISTCOUNTS::Home(const GRPSUBJECT* member) const {
  // Fibonacci hashing of the address; the low bits are alignment.
  const uint64_t bits = reinterpret_cast<uintptr_t>(member) >> 4;
  // The mask works as an index because the table's size is a power of two: Grow starts at 16 slots
  // and doubles from there. An empty table has no home to give, so callers check for that or grow
  // first.
  return static_cast<uint32_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & static_cast<uint32_t>(slots.size() - 1);
}

// Returns the slot that holds the member or, if it is not listed, the empty slot where it belongs.
// The walk ends because Increase keeps at least half the slots empty.
uint32_t GRPSCENELISTCOUNTS::Probe(const GRPSUBJECT* member) const {
  const uint32_t mask = static_cast<uint32_t>(slots.size() - 1);
  uint32_t i = Home(member);
  while (slots[i].member != nullptr && slots[i].member != member) i = (i + 1) & mask;
  return i;
}

uint32_t GRPSCENELISTCOUNTS::Get(const GRPSUBJECT* member) const {
  if (slots.empty() || member == nullptr) return 0;
  return slots[Probe(member)].count;
}

void GRPSCENELISTCOUNTS::Increase(const GRPSUBJECT* member) {
  if (member == nullptr) return;
  // Runs before the probe, since Grow moves the slots. With 16 slots the eighth member still fits
  // (8 * 2 = 16), the ninth (18) doubles the table to 32.
  if ((used + 1) * 2 > slots.size()) Grow();
  SLOT& slot = slots[Probe(member)];
  if (slot.member == nullptr) {
    slot.member = member;
    ++used;
  }
  ++slot.count;
}

void GRPSCENELISTCOUNTS::Decrease(const GRPSUBJECT* member) {
  if (slots.empty() || member == nullptr) return;
  const uint32_t i = Probe(member);
  if (slots[i].member != nullptr && --slots[i].count == 0) Erase(i);
}

uint32_t GRPSCENELISTCOUNTS::Take(const GRPSUBJECT* member) {
  if (slots.empty() || member == nullptr) return 0;
  const uint32_t i = Probe(member);
  // Read before Erase, which may move another member into this slot.
  const uint32_t count = slots[i].count;
  if (slots[i].member != nullptr) Erase(i);
  return count;
}

void GRPSCENELISTCOUNTS::Erase(uint32_t i) {
  // Moves back every later slot of the run that its probe would otherwise
  // no longer reach past the hole.
  const uint32_t mask = static_cast<uint32_t>(slots.size() - 1);
  slots[i] = SLOT();
  --used;
  for (uint32_t j = (i + 1) & mask; slots[j].member != nullptr; j = (j + 1) & mask) {
    const uint32_t home = Home(slots[j].member);
    // A slot stays if its home lies after the hole and up to itself. With the hole at 3, a member
    // in slot 5 stays for home 4 but moves for home 3. The second form covers a wrapped run: hole
    // 14, slot 1, homes 15, 0 and 1 stay.
    const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
    if (stays) continue;
    slots[i] = slots[j];
    slots[j] = SLOT();
    i = j;
  }
}

void GRPSCENELISTCOUNTS::Grow() {
  std::vector<SLOT> old(slots.empty() ? 16 : slots.size() * 2);
  // After the swap the new empty table is in place and the old entries are rehashed with their
  // counts, so used stays right.
  old.swap(slots);
  for (const SLOT& slot : old)
    if (slot.member != nullptr) slots[Probe(slot.member)] = slot;
}

void GRPSCENELISTCOUNTS::Clear() {
  slots.clear();
  used = 0;
}

// ---------------------------------------------------------------- the list

template <class T>
const GRPSUBJECT* GRPSCENELIST<T>::Key(T* member) {
  return static_cast<GRPSUBJECT*>(member);
}

template <class T>
bool GRPSCENELIST<T>::Add(T* const& member) {
  // Must come before the append: a recount after it would already include the new entry, and
  // Increase would count it twice.
  Recount();
  T* value = member;  // the reference may be a slot of the array Add replaces
  ZVECTOR<T*>::Add(value);
  entries.Increase(Key(value));
  counted = this->GetSize();
  return true;
}

template <class T>
bool GRPSCENELIST<T>::Holds(const GRPSUBJECT* member) {
  Recount();
  return entries.Get(member) != 0;
}

template <class T>
void GRPSCENELIST<T>::Remove(const GRPSUBJECT* member) {
  Recount();
  // Take gives the number of copies, so the walk from the end can stop at the last one left.
  uint32_t left = entries.Take(member);
  for (uint32_t i = this->GetSize(); i-- > 0 && left > 0;) {
    if (Key(this->FastGet(i)) != member) continue;
    this->DeleteIndex(i);
    --left;
  }
  counted = this->GetSize();
}

template <class T>
T* GRPSCENELIST<T>::PopLast() {
  Recount();
  T* last = nullptr;
  // Null entries at the end are dropped on the way; the result is null only when no member is
  // left.
  while (last == nullptr && !this->IsEmpty()) {
    last = this->GetLast();
    this->DeleteIndex(this->GetSize() - 1);
  }
  entries.Decrease(Key(last));
  counted = this->GetSize();
  return last;
}

template <class T>
void GRPSCENELIST<T>::Recount() {
  // A differing size is the sign that the array was changed past this class.
  if (counted == this->GetSize()) return;
  entries.Clear();
  for (uint32_t i = 0; i < this->GetSize(); ++i) entries.Increase(Key(this->FastGet(i)));
  counted = this->GetSize();
}

// The template bodies are in this source file, so a list of another type needs its own line here
// to link.
template class GRPSCENELIST<GRPCAMERA>;
template class GRPSCENELIST<GRPELEMENT>;
template class GRPSCENELIST<GRPLIGHT>;
template class GRPSCENELIST<GRPNODE>;
template class GRPSCENELIST<GRPOBJECT>;
template class GRPSCENELIST<GRPSPRITE>;
