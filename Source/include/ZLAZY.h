// ZLAZY: the slot of an object made on first use (a singleton, or a cached
// object such as the platform factory's graphics factory).
//
// However many threads ask at once, `make` runs once and every caller gets
// the same object; once made, a request is a single atomic read. The owner
// may take the object out (shut-down, restart) and a later request makes a
// new one. A null from `make` leaves the slot empty, so the next request
// asks again.
//
// `make` must not ask for the same slot (a cycle would be a bug anyway: it
// waits for itself). Slots are constant-initialised, so a slot at namespace
// scope is ready before any static constructor of another file runs.
#pragma once

#include <atomic>
#include <mutex>

template <class T>
class ZLAZY {
 public:
  constexpr ZLAZY() = default;
  ZLAZY(const ZLAZY&) = delete;
  ZLAZY& operator=(const ZLAZY&) = delete;

  template <class MAKE>
  T* Get(MAKE&& make) {
    if (T* ready = object.load(std::memory_order_acquire)) return ready;
    std::lock_guard<std::mutex> guard(lock);
    T* current = object.load(std::memory_order_relaxed);
    if (!current) {
      current = make();
      object.store(current, std::memory_order_release);
    }
    return current;
  }

  // The object when one is made, without making it.
  T* Peek() const { return object.load(std::memory_order_acquire); }

  // Empties the slot and hands its object (or null) to the caller to delete.
  T* Take() {
    std::lock_guard<std::mutex> guard(lock);
    return object.exchange(nullptr, std::memory_order_acq_rel);
  }

  // Empties the slot only when it holds this object (a destructor forgetting
  // itself).
  void Forget(T* which) {
    std::lock_guard<std::mutex> guard(lock);
    object.compare_exchange_strong(which, nullptr, std::memory_order_acq_rel);
  }

 private:
  std::atomic<T*> object{nullptr};
  std::mutex lock;
};
