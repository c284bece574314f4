// QUORL::MODEL: the base of the entity layer's model readers and the
// process-wide model cache.
//
// The cache maps the resolved path of a model file (the texture root + the
// name, or the name itself when it is absolute) to a prototype object it
// owns, with the parts its reader made (OBJECT::Adopt); Get and Load hand
// out clones that belong to the caller and share the prototype's meshes,
// morphs and animation set. Load always reads the file again and stores the
// new prototype under its key; the one it replaces is kept (its clones may
// still draw) and deleted with the others by ClearCache. Nothing here
// locks: one thread at a time.
//
// Readers: a file is dispatched by the lower-case extension of its last
// component. ".fbx" goes to the text FBX reader (MODELFBX.h), ".gltf" to the
// glTF reader (MODELGLTF.h), ".glb" to the GLB reader (MODELGLB.h) and
// ".quorl" to the JSON model description (LoadFromJSON). A reader never makes
// a GL call: loading may run on a loader thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace QUORL {

class ENTITY;
class OBJECT;

class MODEL {
 public:
  virtual ~MODEL() = default;

  // The reader's three steps: make sure a target object exists, parse the
  // whole text into it, and check the start of the file's bytes. Parse
  // answers false only for a text holding a value the reader could not
  // convert; the loaders then drop the file.
  virtual bool CreateObject(int32_t clip) = 0;
  virtual bool Parse(const std::string& text) = 0;
  virtual bool CheckFormat(const char* data, std::string& error) = 0;

  // ============================================================ the cache

  // Model files one load may nest: a ".quorl" description naming another
  // one, and so on, down to the file with the geometry.
  static constexpr size_t MaxNesting = 8;
  // Entries a ".quorl" description's "animations" list may hold: a figure's
  // clips (idle, attack, hurt, death and the like) are a handful, and each
  // entry is a clip kept for the program's life. A longer list refuses the
  // description.
  static constexpr size_t MaxAnimationEntries = 64;

  // A clone of a freshly read prototype (cached under its resolved path),
  // or null. Never looks into the cache first. A file already being loaded
  // on this thread (a description that names itself, or a cycle of them),
  // or one that would nest deeper than MaxNesting files, is refused with one
  // line naming the chain of files, and answers null.
  static OBJECT* Load(const char* name, int32_t clip, int32_t unused);
  static OBJECT* Load(const char16_t* name, int32_t clip, int32_t unused);
  // A clone of the cached prototype of the name, loading it first when it
  // is not cached; null when it cannot be loaded.
  static OBJECT* Get(const std::string& name);
  // Get, then the clone's root node is put at (x, y, z).
  static OBJECT* Get(const std::string& name, float x, float y, float z);
  // A clone of the first entity of the (cached or loaded) prototype; null
  // when the file cannot be loaded or the prototype has no entity.
  static ENTITY* GetEntity(const std::string& name);
  // Merges what the file gives into an existing object (build mode 3
  // everything, 2 only the animation clip); ".fbx" only. The object, or
  // null.
  static OBJECT* Add(OBJECT* object, const char* name, int32_t clip, int32_t buildMode);
  // Add's FBX merge. The name is put behind the texture root as it stands;
  // clip -1 takes the next free clip id of the object's animation set (0
  // without one). The object's player is not switched.
  static OBJECT* AddFBX(OBJECT* object, const char* name, int32_t buildMode, int32_t clip);
  // The clip id AddFBX takes for -1: one more than the largest clip id of
  // the object's animation set, 0 without a set or clips.
  static int32_t NextFreeClip(OBJECT* object);
  // A new object read from the FBX file at the resolved path, its player
  // switched to clip 0; null when the file cannot be opened, is refused by
  // the format check, holds a malformed number or has no objects.
  static OBJECT* LoadFBX(const char* path, int32_t clip, int32_t buildMode);
  // A new object read from the glTF file at the resolved path (buffers and
  // images next to it), its player switched to clip 0; null when the file
  // cannot be opened or does not begin with "{".
  static OBJECT* LoadGLTF(const char* path, int32_t clip);
  // The same for a ".glb" file; a file whose chunks are not a JSON chunk
  // followed by a binary chunk gives an empty object (logged).
  static OBJECT* LoadGLB(const char* path, int32_t clip);
  // The object a ".quorl" description at the resolved path makes (another
  // model loaded, or one procedural mesh, then dressed; MODELJSON.cpp), or
  // null when the file cannot be opened or names neither a loadable
  // "model" nor a "mesh".
  static OBJECT* LoadFromJSON(const char* path);
  // Stores a non-null prototype under its source path, or under the key.
  static bool AddToCache(OBJECT* prototype);
  static bool AddToCache(OBJECT* prototype, const std::string& key);
  static OBJECT* FindInCache(const std::string& key);
  // Deletes every prototype, replaced ones included, each once, and empties
  // the cache. Clones outlive it but must not be drawn afterwards.
  static bool ClearCache();

  // The texture root + the name, or the name alone when it is absolute.
  static std::string ResolvePath(const std::string& name);
  // The lower-case extension of the last path component, from its last
  // "." (".fbx"); empty when that component has none.
  static std::string LowerExtension(const std::string& path);

 protected:
  std::string fileName;
  std::string modelPath;
  OBJECT* object = nullptr;  // not owned

 private:
  // False, logged, when the resolved path may not be loaded now (Load).
  static bool MayLoad(const std::string& path);
  static std::map<std::string, OBJECT*>& Cache();
  // Prototypes a later store under their key replaced; still owned.
  static std::vector<OBJECT*>& Replaced();
};

}  // namespace QUORL
