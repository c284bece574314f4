// QUORL::IMAGECACHE: images by name for the application's lifetime.
#include <set>

#include "FACTORY.h"
#include "IMAGE.h"
#include "ZLAZY.h"
#include "ZMUTEX.h"

namespace QUORL {

namespace {
ZLAZY<IMAGECACHE> instance;
}

IMAGECACHE::IMAGECACHE() {
  if (FACTORY* factory = FACTORY::Instance()) mutex = factory->CreateMutex();
}

IMAGECACHE::~IMAGECACHE() { delete mutex; }

IMAGECACHE* IMAGECACHE::GetInstance() {
  return instance.Get([] { return new IMAGECACHE; });
}

void IMAGECACHE::DestroyInstance() {
  // Taken out first, then emptied: the destructor deletes only the mutex, so the images need
  // Clear.
  IMAGECACHE* cache = instance.Take();
  if (!cache) return;
  cache->Clear();
  delete cache;
}

void IMAGECACHE::Add(IMAGE* image) {
  if (!image) return;
  ZMUTEXLOCK lock(mutex);
  images[image->GetName()] = image;
}

// The displaced image is no longer the cache's to delete. Passing the image already stored returns
// that same image, still cached, so compare before deleting.
IMAGE* IMAGECACHE::Replace(IMAGE* image) {
  if (!image) return nullptr;
  ZMUTEXLOCK lock(mutex);
  IMAGE*& slot = images[image->GetName()];
  IMAGE* displaced = slot;
  slot = image;
  return displaced;
}

// The first image under a name wins. Lookup and insertion share one lock, so two threads get the
// same image; a caller handed back another one still holds its own.
IMAGE* IMAGECACHE::Share(IMAGE* image) {
  if (!image) return nullptr;
  ZMUTEXLOCK lock(mutex);
  IMAGE*& slot = images[image->GetName()];
  if (!slot) slot = image;
  return slot;
}

IMAGE* IMAGECACHE::Find(const std::string& name) {
  ZMUTEXLOCK lock(mutex);
  const auto entry = images.find(name);
  return entry == images.end() ? nullptr : entry->second;
}

size_t IMAGECACHE::GetCount() {
  ZMUTEXLOCK lock(mutex);
  return images.size();
}

IMAGE* IMAGECACHE::Load(const std::string& path) {
  IMAGE* image = IMAGE::Create(path);
  if (image) {
    // Add files the image under its name, so the name must be set first.
    image->SetName(path);
    Add(image);
  }
  return image;
}

// The caller owns the result, which is not cached. Paths that fail are skipped, so frames may not
// line up with paths.
IMAGE* IMAGECACHE::LoadSequence(const std::vector<std::string>& paths) {
  IMAGE* sequence = new IMAGE;
  for (const std::string& path : paths) {
    IMAGE* image = IMAGE::Create(path);
    if (!image) continue;
    sequence->AppendFrames(*image);
    delete image;
  }
  return sequence;
}

void IMAGECACHE::Clear() {
  ZMUTEXLOCK lock(mutex);
  // One image can be stored under two names if renamed between calls; the set has it deleted once.
  std::set<IMAGE*> deleted;
  for (auto& entry : images)
    if (entry.second && deleted.insert(entry.second).second) delete entry.second;
  images.clear();
}

}  // namespace QUORL
