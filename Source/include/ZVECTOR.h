// ZVECTOR: the engine's growable array.
//
// Elements are kept in the order they were added (with the moves Insert and
// Delete make), found by a linear scan and never sorted. A full array grows by
// its growth step (10 by default) or by its own size, whichever is larger: the
// first Add makes 10 slots, the eleventh 20, then 40, 80 ..., so n appends
// copy fewer than 2n elements. Code that knows its final size still reserves
// it with the capacity constructor, Resize or SetGrowthStep.
//
// The vector owns its array and nothing else: for pointer elements the
// pointed-to objects outlive the vector unless the owner calls
// DeleteContents. Indices are unsigned, so a negative index is simply a very
// large one and reads as out of range.
//
// ZSMALLVECTOR (at the end) is a ZVECTOR whose first few slots live inside
// the object, for the many lists that stay that short.
//
// Sections: construction and copying; adding and storing; reading; searching
// and removing; releasing; capacity; ZSMALLVECTOR.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

// Sets to null every pointer that equals an earlier one (ZVECTOR.cpp).
void ZVECTORClearRepeats(const void** pointers, uint32_t count);

template <class T>
class ZVECTOR {
 public:
  // --- construction and copying -----------------------------------------

  ZVECTOR() = default;

  // Reserves n slots; the vector stays empty.
  explicit ZVECTOR(uint32_t capacity) { Resize(capacity); }

  virtual ~ZVECTOR() { DeleteAll(); }

  // Copies hold their own array with copies of the elements (pointers are
  // copied as pointers, never the objects).
  ZVECTOR(const ZVECTOR& other) : growthStep(other.growthStep) { CopyFrom(other); }

  ZVECTOR& operator=(const ZVECTOR& other) {
    if (this != &other) {
      DeleteAll();
      growthStep = other.growthStep;
      CopyFrom(other);
    }
    return *this;
  }

  ZVECTOR(ZVECTOR&& other) noexcept { TakeFrom(other); }

  ZVECTOR& operator=(ZVECTOR&& other) noexcept {
    if (this != &other) {
      DeleteAll();
      TakeFrom(other);
    }
    return *this;
  }

  // --- adding and storing -----------------------------------------------

  // Appends the value, growing the array when full (GrownCapacity).
  // Always true: an exhausted heap propagates as std::bad_alloc.
  virtual bool Add(const T& value) {
    if (count >= capacity) {
      T copy = value;  // the value may live in the array about to be freed
      Resize(GrownCapacity());
      array[count] = std::move(copy);
    } else
      array[count] = value;
    ++count;
    return true;
  }

  // Inserts the value before the element at the index; an index past the end
  // appends, and on an empty vector the index is ignored.
  bool Insert(uint32_t index, const T& value) {
    if (count == 0) return Add(value);
    if (index > count) index = count;
    T copy = value;  // the value may be an element that moves or is freed below
    if (count >= capacity) Resize(GrownCapacity());
    for (uint32_t i = count; i > index; --i) array[i] = std::move(array[i - 1]);
    array[index] = std::move(copy);
    ++count;
    return true;
  }

  // Overwrites the slot at the index without changing the count. An index at
  // or past the capacity grows the array to exactly index + 1 slots; a slot
  // at or past the count stays outside the content (Get, Find and GetSize do
  // not see it). The one index that cannot be reached, 0xFFFFFFFF, is
  // refused since index + 1 would wrap to an empty array.
  bool Set(uint32_t index, const T& value) {
    if (index == UINT32_MAX) return false;
    if (index >= capacity) {
      T copy = value;  // the value may live in the array about to be freed
      Resize(index + 1);
      array[index] = std::move(copy);
    } else
      array[index] = value;
    return true;
  }

  // --- reading ----------------------------------------------------------

  // The element at the index, or the zero value (0, null, 0.0, false, an
  // empty text) when the index is not below the count.
  T Get(uint32_t index) const {
    if (array == nullptr || index >= count) return T{};
    return array[index];
  }

  // The slot at the index with no check of any kind: the caller keeps the
  // index below the capacity. Valid until the array is next reallocated.
  T& FastGet(uint32_t index) { return array[index]; }
  const T& FastGet(uint32_t index) const { return array[index]; }
  T& GetItem(uint32_t index) { return FastGet(index); }
  const T& GetItem(uint32_t index) const { return FastGet(index); }

  // The last element; the zero value on an empty vector.
  T GetLast() const { return count == 0 ? T{} : array[count - 1]; }

  uint32_t GetSize() const { return count; }
  bool IsEmpty() const { return count == 0; }
  uint32_t GetCapacity() const { return capacity; }
  int GetGrowthStep() const { return growthStep; }

  // The element array itself, null before the first growth.
  T* GetData() { return array; }
  const T* GetData() const { return array; }

  // --- searching and removing -------------------------------------------

  // Index of the first element equal to the value, -1 when there is none.
  int Find(const T& value) const {
    for (uint32_t i = 0; i < count; ++i)
      if (array[i] == value) return static_cast<int>(i);
    return -1;
  }

  // Removes the first element equal to the value; false, with nothing
  // changed, when there is none.
  bool Delete(const T& value) {
    const int index = Find(value);
    if (index < 0) return false;
    return DeleteIndex(static_cast<uint32_t>(index));
  }
  bool Remove(const T& value) { return Delete(value); }

  // Removes the element at the index, moving the tail down one slot. An
  // index not below the count removes nothing and answers false.
  bool DeleteIndex(uint32_t index) {
    // No array means no elements; said here (as Get does) so that g++ does
    // not take the move below for one through a null array (-Warray-bounds).
    if (array == nullptr || index >= count) return false;
    for (uint32_t i = index; i + 1 < count; ++i) array[i] = std::move(array[i + 1]);
    --count;
    array[count] = T{};  // drop what the vacated slot still holds (texts)
    return true;
  }

  // --- releasing --------------------------------------------------------

  // Frees the array; pointed-to objects are not touched.
  bool DeleteAll() {
    FreeArray();
    array = nullptr;
    count = 0;
    capacity = 0;
    return true;
  }

  // Pointer elements only: deletes every object the vector points to and
  // empties it. The same pointer listed in several slots is deleted once
  // (its later slots are only cleared) so owners that listed an object
  // twice do not free it twice. The array stays allocated until the next
  // growth, DeleteAll or the destructor.
  bool DeleteContents() requires std::is_pointer_v<T> {
    // A long list finds its repeats through a hash set, so freeing a mesh of
    // 100k faces stays linear; a short one compares pairs.
    if (count > kPairwiseRepeatLimit) ForgetRepeats();
    // A long list's objects have left the cache by the time it is freed (a
    // mesh's faces, written long before): each is fetched a few deletions
    // ahead of its own, its first two lines when it spans more than one.
    constexpr uint32_t kAhead = 8;
    for (uint32_t i = 0; i < count; ++i) {
      if (count > kPairwiseRepeatLimit && i + kAhead < count && array[i + kAhead] != nullptr) {
        const char* ahead = reinterpret_cast<const char*>(array[i + kAhead]);
        __builtin_prefetch(ahead);
        if constexpr (sizeof(*array[0]) > 64) __builtin_prefetch(ahead + 64);
      }
      T object = array[i];
      if (object == nullptr) continue;
      if (count <= kPairwiseRepeatLimit)
        for (uint32_t j = i + 1; j < count; ++j)
          if (array[j] == object) array[j] = nullptr;
      array[i] = nullptr;
      delete object;
    }
    count = 0;
    capacity = 0;
    return true;
  }

  // --- capacity ---------------------------------------------------------

  // Reallocates the array to exactly n slots, keeping the first
  // min(count, n) elements; a smaller n also brings the count down to n so
  // the count never exceeds the capacity. New slots hold the zero value.
  bool Resize(uint32_t n) {
    if (n == 0) return DeleteAll();
    T* fresh = new T[n]();
    const uint32_t kept = count < n ? count : n;
    for (uint32_t i = 0; i < kept; ++i) fresh[i] = std::move(array[i]);
    FreeArray();
    array = fresh;
    capacity = n;
    count = kept;
    return true;
  }

  // Slots added when a full array grows; 0 (or less) becomes 1.
  void SetGrowthStep(int step) { growthStep = step < 1 ? 1 : step; }
  void SetStep(int step) { SetGrowthStep(step); }

 protected:
  // For ZSMALLVECTOR: slots (zero-filled) that the vector fills before it
  // first takes an array from the heap, and never frees.
  void UseInlineSlots(T* slots, uint32_t n) {
    array = slots;
    capacity = n;
    inlineSlots = true;
  }

 private:
  void FreeArray() {
    if (!inlineSlots) delete[] array;
    inlineSlots = false;
  }

  static constexpr uint32_t kPairwiseRepeatLimit = 64;

  // The size of a full array after it grows: one growth step more, or twice
  // the size once that is larger (from 10 slots on with the default step),
  // so appending stays linear however long the list gets.
  uint32_t GrownCapacity() const {
    const uint64_t stepped = uint64_t{capacity} + static_cast<uint32_t>(growthStep);
    const uint64_t doubled = uint64_t{capacity} * 2;
    const uint64_t grown = stepped > doubled ? stepped : doubled;
    return grown < UINT32_MAX ? static_cast<uint32_t>(grown) : UINT32_MAX;
  }

  // Clears every slot that repeats an earlier slot's pointer.
  void ForgetRepeats() requires std::is_pointer_v<T> {
    const void** pointers = new const void*[count];
    for (uint32_t i = 0; i < count; ++i) pointers[i] = array[i];
    ZVECTORClearRepeats(pointers, count);
    for (uint32_t i = 0; i < count; ++i)
      if (pointers[i] == nullptr) array[i] = nullptr;
    delete[] pointers;
  }

  void CopyFrom(const ZVECTOR& other) {
    if (other.capacity == 0) return;
    array = new T[other.capacity]();
    capacity = other.capacity;
    for (uint32_t i = 0; i < other.count; ++i) array[i] = other.array[i];
    count = other.count;
  }

  void TakeFrom(ZVECTOR& other) {
    growthStep = other.growthStep;
    if (other.inlineSlots) {
      // Slots inside the other object cannot change hands: copied instead.
      CopyFrom(other);
      other.count = 0;
      return;
    }
    count = std::exchange(other.count, 0);
    array = std::exchange(other.array, nullptr);
    capacity = std::exchange(other.capacity, 0);
  }

  uint32_t count = 0;
  bool inlineSlots = false;  // `array` is a ZSMALLVECTOR's own slots
  T* array = nullptr;
  uint32_t capacity = 0;
  int growthStep = 10;
};

// A ZVECTOR whose first N elements live inside the object: lists that
// mostly stay that short (a subject's observers, a state's tracks) take
// nothing from the heap. Past N it grows as any ZVECTOR, onto the heap for
// good. Plain values only; not copied or moved as a whole (the ZVECTOR
// assignments through a base reference still work, onto the heap).
template <class T, uint32_t N>
class ZSMALLVECTOR : public ZVECTOR<T> {
  static_assert(std::is_trivially_copyable_v<T> && N > 0);

 public:
  ZSMALLVECTOR() { this->UseInlineSlots(slots, N); }
  ZSMALLVECTOR(const ZSMALLVECTOR&) = delete;
  ZSMALLVECTOR& operator=(const ZSMALLVECTOR&) = delete;

 private:
  T slots[N] = {};
};
