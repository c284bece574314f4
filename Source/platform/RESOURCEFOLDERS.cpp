/*
 * Keeps a table of resource folder paths below one base, and splits paths into directory, file
 * name and extension. SetBase stores the base and registers the standard folders through
 * AddFolder, which builds each path from the base in force at that moment. The splitting functions
 * use no shared state, and the class's versions only forward to the free ones.
 */
#include "RESOURCEFOLDERS.h"

#include <algorithm>

#include "UTF8.h"
#include "ZLAZY.h"

namespace {
constinit ZLAZY<RESOURCEFOLDERS> instance;
}

RESOURCEFOLDERS* RESOURCEFOLDERS::Instance() {
  return instance.Get([] { return new RESOURCEFOLDERS; });
}

void RESOURCEFOLDERS::Destroy() { delete instance.Take(); }

// Folders added under other names keep the path built from the earlier base until they are added
// again.
void RESOURCEFOLDERS::SetBase(const std::string& text) {
  base = text;
  for (const char* name : {"graphics", "sounds", "fonts", "video"}) AddFolder(name);
}

const std::string& RESOURCEFOLDERS::GetFolder(const std::string& name) { return folders[name]; }

// Base "data\game" and name "fonts" give "data/game/fonts/"; an empty base gives the relative
// "fonts/".
void RESOURCEFOLDERS::AddFolder(const std::string& name) {
  std::string path;
  if (!base.empty()) path = base + "/";
  path += name + "/";
  std::replace(path.begin(), path.end(), '\\', '/');
  folders[name] = path;
}

// The leading :: picks the free function; without it this method would call itself without end.
std::string RESOURCEFOLDERS::PathDirectory(const std::string& path) { return ::PathDirectory(path); }
std::string RESOURCEFOLDERS::PathFileName(const std::string& path) { return ::PathFileName(path); }
std::string RESOURCEFOLDERS::PathExtension(const char* path) { return ::PathExtension(path); }

std::string PathDirectory(const std::string& path) {
  std::string normal = path;
  std::replace(normal.begin(), normal.end(), '\\', '/');
  size_t slash = normal.rfind('/');
  if (slash != std::string::npos) normal.resize(slash);
  return normal;
}

std::string PathFileName(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash != std::string::npos) return path.substr(slash + 1);
  size_t backslash = path.rfind('\\');
  if (backslash != std::string::npos) return path.substr(backslash + 1);
  return path;
}

std::string PathExtension(const char* path) {
  if (!path || !path[0]) return "";
  const std::string text = path;
  const size_t dot = text.rfind('.');
  const size_t separator = text.find_last_of("/\\");
  // Without this test dot + 1 would wrap to 0 and the whole path would be returned as the
  // extension.
  if (dot == std::string::npos) return "";
  if (separator != std::string::npos && separator > dot) return "";                     // the dot is in a folder name
  if (dot == 0 || (separator != std::string::npos && dot == separator + 1)) return "";  // ".hidden"
  // Only the part after the last dot counts: "a/B.TAR.GZ" gives "gz", and "name." gives an empty
  // text.
  std::string extension = text.substr(dot + 1);
  ToLowerInPlace(extension);
  return extension;
}

std::string PathExtension(const std::string& path) { return PathExtension(path.c_str()); }

std::string PathExtension(const char16_t* path) {
  if (!path) return "";
  size_t length = 0;
  while (path[length]) ++length;
  return PathExtension(UTF16ToUTF8(path, length));
}

// Changes ASCII letters only, whatever the locale, so the bytes of multi-byte UTF-8 characters
// stay intact.
void ToLowerInPlace(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}
