// The makers tests and outside code register in front of the loaders'
// built-in readers (GRPFILE3D::RegisterReader, GRPMODEL::RegisterReader),
// keyed by lower-case extension. One table per reader family, made once
// whatever the threads do, guarded by its own lock.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

template <class READER>
class READERTABLE {
 public:
  typedef std::function<READER*()> MAKER;

  static READERTABLE& Instance() {
    static READERTABLE table;
    return table;
  }

  void Set(const std::string& extension, MAKER maker) {
    std::lock_guard<std::mutex> hold(lock);
    if (maker)
      makers[extension] = std::move(maker);
    else
      makers.erase(extension);
  }

  // A copy, so the maker runs outside the lock.
  MAKER Find(const std::string& extension) {
    std::lock_guard<std::mutex> hold(lock);
    auto found = makers.find(extension);
    return found == makers.end() ? MAKER() : found->second;
  }

 private:
  std::mutex lock;
  std::map<std::string, MAKER> makers;
};
