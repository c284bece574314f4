// Where tests put their scratch files: a fresh folder of their own, made by
// mkdtemp under $TMPDIR, so suites running side by side (even in separate
// pid namespaces, where process ids repeat) never share one.
#pragma once

#include <cstdlib>
#include <string>

// $TMPDIR, or /tmp when it is unset, empty or holds a '.': the image readers
// and writers take a path's extension from its first '.', so no scratch
// path may hold one before the file's own.
inline std::string TempDirectory() {
  const char* variable = std::getenv("TMPDIR");
  std::string folder = variable ? variable : "";
  if (folder.empty() || folder.find('.') != std::string::npos) return "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// A new empty folder "<TempDirectory()>/<prefix>XXXXXX"; empty when it could
// not be made. The prefix holds no '.' either.
inline std::string MakeTempFolder(const std::string& prefix) {
  std::string pattern = TempDirectory() + "/" + prefix + "XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}
