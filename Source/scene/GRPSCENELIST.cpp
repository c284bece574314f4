// A scene's member list with its entry counts (GRPSCENELIST.h).
#include "GRPSCENELIST.h"

#include "GRPCAMERA.h"
#include "GRPELEMENT.h"
#include "GRPLIGHT.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "GRPSPRITE.h"

template <class T>
const GRPSUBJECT* GRPSCENELIST<T>::Key(T* member) {
  return static_cast<GRPSUBJECT*>(member);
}

template <class T>
bool GRPSCENELIST<T>::Add(T* const& member) {
  Recount();
  T* value = member;  // the reference may be a slot of the array Add replaces
  ZVECTOR<T*>::Add(value);
  if (value != nullptr) ++entries[Key(value)];
  counted = this->GetSize();
  return true;
}

template <class T>
bool GRPSCENELIST<T>::Holds(const GRPSUBJECT* member) {
  Recount();
  return member != nullptr && entries.count(member) != 0;
}

template <class T>
void GRPSCENELIST<T>::Remove(const GRPSUBJECT* member) {
  Recount();
  const auto found = member != nullptr ? entries.find(member) : entries.end();
  if (found == entries.end()) return;
  uint32_t left = found->second;
  entries.erase(found);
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
  while (last == nullptr && !this->IsEmpty()) {
    last = this->GetLast();
    this->DeleteIndex(this->GetSize() - 1);
  }
  if (last != nullptr) {
    const auto found = entries.find(Key(last));
    if (found != entries.end() && --found->second == 0) entries.erase(found);
  }
  counted = this->GetSize();
  return last;
}

template <class T>
void GRPSCENELIST<T>::Recount() {
  if (counted == this->GetSize()) return;
  entries.clear();
  for (uint32_t i = 0; i < this->GetSize(); ++i)
    if (T* member = this->FastGet(i)) ++entries[Key(member)];
  counted = this->GetSize();
}

template class GRPSCENELIST<GRPCAMERA>;
template class GRPSCENELIST<GRPELEMENT>;
template class GRPSCENELIST<GRPLIGHT>;
template class GRPSCENELIST<GRPNODE>;
template class GRPSCENELIST<GRPOBJECT>;
template class GRPSCENELIST<GRPSPRITE>;
