// QUORL::MODEL: the base of the entity layer's model readers and the
// process-wide model cache.
//
// The cache maps the resolved path of a model file (the texture root + the
// name, or the name itself when it is absolute) to a prototype object it
// owns; Get and Load hand out clones that belong to the caller. Storing
// under a key that has an entry replaces it without deleting the old
// prototype. Nothing here locks: one thread at a time.
//
// Readers: a file is dispatched by its lower-case extension. No reader is
// built in yet, so every file, of a known format or not, loads nothing and
// answers null (logged); prototypes enter the cache through AddToCache.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace QUORL {

class OBJECT;

class MODEL {
 public:
  virtual ~MODEL() = default;

  // The reader's three steps: make sure a target object exists, parse the
  // whole text into it, and check the start of the file's bytes.
  virtual bool CreateObject(int32_t clip) = 0;
  virtual bool Parse(const std::string& text) = 0;
  virtual bool CheckFormat(const char* data, std::string& error) = 0;

  // ============================================================ the cache

  // A clone of a freshly read prototype (cached under its resolved path),
  // or null. Never looks into the cache first.
  static OBJECT* Load(const char* name, int32_t clip, int32_t unused);
  // A clone of the cached prototype of the name, loading it first when it
  // is not cached; null when it cannot be loaded.
  static OBJECT* Get(const std::string& name);
  // Stores a non-null prototype under its source path, or under the key.
  static bool AddToCache(OBJECT* prototype);
  static bool AddToCache(OBJECT* prototype, const std::string& key);
  static OBJECT* FindInCache(const std::string& key);
  // Deletes every prototype and empties the cache.
  static bool ClearCache();

  // The texture root + the name, or the name alone when it is absolute.
  static std::string ResolvePath(const std::string& name);

 protected:
  std::string fileName;
  std::string modelPath;
  OBJECT* object = nullptr;  // not owned

 private:
  static std::map<std::string, OBJECT*>& Cache();
};

}  // namespace QUORL
