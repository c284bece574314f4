// ZMAP: the engine's small key/value table.
//
// Two ZVECTORs side by side, keys in one and values in the other, so the value
// of the key at index i is the value at index i. Lookup is a linear scan from
// the first entry and the first equal key wins everywhere; entries keep the
// order in which they were added and a key may be listed more than once.
//
// The map owns its two arrays and nothing else: owners of pointer keys or
// values call DeleteElementContents / DeleteKeyContents and then DeleteAll.
#pragma once

#include <cstdint>
#include <type_traits>

#include "ZVECTOR.h"

template <class K, class V>
class ZMAP {
 public:
  ZMAP() = default;

  // Appends the entry without looking for an equal key. Always true.
  bool Add(const K& key, const V& value) {
    keys.Add(key);
    values.Add(value);
    return true;
  }

  // Replaces the value of the first entry with an equal key, or adds the
  // entry when there is none. Later entries with the same key keep theirs.
  bool Set(const K& key, const V& value) {
    const int index = Find(key);
    if (index < 0) return Add(key, value);
    return values.Set(static_cast<uint32_t>(index), value);
  }

  // The value of the first entry with an equal key; the zero value (0, null,
  // 0.0, false, an empty text) when there is none.
  V Get(const K& key) const {
    const int index = Find(key);
    if (index < 0) return V{};
    return values.FastGet(static_cast<uint32_t>(index));
  }

  // The value slot of the first entry with an equal key, after adding the
  // key with the zero value when there is none. Valid until the map grows.
  V& GetOrAdd(const K& key) {
    int index = Find(key);
    if (index < 0) {
      Add(key, V{});
      index = static_cast<int>(keys.GetSize() - 1);
    }
    return values.FastGet(static_cast<uint32_t>(index));
  }

  // Index of the first entry with an equal key, -1 when there is none.
  int Find(const K& key) const { return keys.Find(key); }

  // Removes the first entry with an equal key, its key and its value at the
  // same index so every other key keeps its own value; false, with nothing
  // changed, when the key is absent.
  bool Delete(const K& key) {
    const int index = Find(key);
    if (index < 0) return false;
    keys.DeleteIndex(static_cast<uint32_t>(index));
    values.DeleteIndex(static_cast<uint32_t>(index));
    return true;
  }
  bool Remove(const K& key) { return Delete(key); }

  // The key / value at the index, or the zero value when the index is not
  // below the size.
  K GetKey(uint32_t index) const { return keys.Get(index); }
  V GetElement(uint32_t index) const { return values.Get(index); }

  // The key / value slot at the index with no check: the caller keeps the
  // index below the size.
  K& FastGetKey(uint32_t index) { return keys.FastGet(index); }
  const K& FastGetKey(uint32_t index) const { return keys.FastGet(index); }
  V& FastGetElement(uint32_t index) { return values.FastGet(index); }
  const V& FastGetElement(uint32_t index) const { return values.FastGet(index); }

  uint32_t GetSize() const { return keys.GetSize(); }
  bool IsEmpty() const { return keys.GetSize() == 0; }

  // Room for n entries in all, so a map filled with a known number of
  // entries does not grow step by step; never shrinks.
  void Reserve(uint32_t n) {
    if (n > keys.GetCapacity()) keys.Resize(n);
    if (n > values.GetCapacity()) values.Resize(n);
  }

  // Empties the key vector, then the value vector (arrays freed);
  // pointed-to objects are left alive.
  bool DeleteAll() {
    keys.DeleteAll();
    values.DeleteAll();
    return true;
  }

  // Pointer values only: deletes every value object (each distinct pointer
  // once) and empties the value vector alone; call DeleteAll right after.
  bool DeleteElementContents() requires std::is_pointer_v<V> { return values.DeleteContents(); }

  // Pointer keys only: deletes every key object and empties the key vector
  // alone; call DeleteAll right after.
  bool DeleteKeyContents() requires std::is_pointer_v<K> { return keys.DeleteContents(); }

 private:
  ZVECTOR<K> keys;
  ZVECTOR<V> values;
};
