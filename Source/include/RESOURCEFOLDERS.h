// The registry that tells every subsystem where its files are: the resource
// root and the path of each named sub-folder below it ("graphics", "sounds",
// "fonts", "video"), plus the path helpers the readers share.
//
// A registered path always ends with "/" and holds no backslash; the base
// stays exactly as set. No lock: the registry is filled on the main thread at
// start-up and only read afterwards (GetFolder with a name never registered
// inserts it, which must not happen while another thread reads).
#pragma once

#include <map>
#include <string>

class RESOURCEFOLDERS {
 public:
  // The registry, created empty on first request (once, whatever the
  // threads do); Destroy deletes it.
  static RESOURCEFOLDERS* Instance();
  static void Destroy();

  // Stores the base and registers "graphics", "sounds", "fonts" and "video".
  void SetBase(const std::string& base);
  const std::string& GetBase() const { return base; }
  // The registered path of the name; a name never registered is entered on
  // the spot with the empty path, which is returned.
  const std::string& GetFolder(const std::string& name);
  // Registers base + "/" + name + "/" (just name + "/" without a base),
  // backslashes turned into slashes, replacing an earlier path of the name.
  void AddFolder(const std::string& name);

  // The shared path helpers, also reachable through the registry.
  static std::string PathDirectory(const std::string& path);
  static std::string PathFileName(const std::string& path);
  static std::string PathExtension(const char* path);

 private:
  RESOURCEFOLDERS() = default;
  std::map<std::string, std::string> folders;
  std::string base;
};

// The path up to its last separator (excluded), backslashes turned into
// slashes; the whole normalised path when it has none.
std::string PathDirectory(const std::string& path);
// After the last "/", else after the last backslash, else the whole path.
std::string PathFileName(const std::string& path);
// The lower-case text after the last dot of the file name, without the dot;
// empty without a dot, when the dot belongs to a folder, when the name starts
// with it or ends with it.
std::string PathExtension(const char* path);
std::string PathExtension(const std::string& path);
std::string PathExtension(const char16_t* path);
// ASCII A-Z become a-z, byte by byte; every other byte stays.
void ToLowerInPlace(std::string& text);

// The one rule for a file name read from inside a file (a model naming
// another model, a material naming pictures, a scene naming models, a glTF
// naming its buffers): whatever a file holds, what it names stays below the
// folder it is looked up in.
//
// Empty when `name` may be joined to `folder`: not empty, relative (no
// leading "/", no drive as in "C:"), no ".." step, no backslash (a separator
// on Windows) or zero byte, and not leading out of `root` (`folder` when
// not given) through a link on the way or at its end. The steps are found
// as the file layer finds them when it reads (each as spelled, else its
// first match ignoring ASCII case), and the place they reach must lie in
// the root; a name of which nothing exists yet reaches nothing and passes.
// The root itself may be a link (an installation's choice). Else the fault,
// in words: "an empty name", "a zero byte or backslash in the name", "an
// absolute name", "a \"..\" step", "a link leading out of <root>".
std::string NameFault(const std::string& folder, const std::string& name, const std::string& root = std::string());
// NameFault, with the refusal logged: true when the name passes; else one
// line at level 3 under `source`: "<file>: \"<name>\" refused: <fault>",
// where `file` is the file the name was read from.
bool NameAccepted(const char* source, const std::string& file, const std::string& name, const std::string& folder,
                  const std::string& root = std::string());
