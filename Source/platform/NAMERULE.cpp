// The rule for names read from inside files (see RESOURCEFOLDERS.h).
#include <filesystem>
#include <string>
#include <system_error>

#include "LOG.h"
#include "RESOURCEFOLDERS.h"

namespace {

namespace fs = std::filesystem;

// The canonical form of a path that exists; empty when it cannot be made
// (a missing path, or a dangling link on the way).
std::string Canonical(const fs::path& path) {
  std::error_code error;
  const fs::path canonical = fs::canonical(path, error);
  return error ? std::string() : canonical.string();
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

// The entry of the folder that a read of `step` opens: the step as spelled
// when it exists (a link included, dangling or not), else the first name in
// byte order that matches it ignoring ASCII case; empty when none does.
std::string EntryFor(const fs::path& folder, const std::string& step) {
  std::error_code error;
  if (fs::symlink_status(folder / step, error).type() != fs::file_type::not_found && !error) return step;
  std::string best;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string entry = it->path().filename().string();
    if (SameIgnoringCase(entry, step) && (best.empty() || entry < best)) best = entry;
  }
  return best;
}

bool Within(const std::string& path, const std::string& root) {
  return path.compare(0, root.size(), root) == 0 &&
         (path.size() == root.size() || path[root.size()] == '/' || root == "/");
}

}  // namespace

std::string NameFault(const std::string& folder, const std::string& name, const std::string& root) {
  if (name.empty()) return "an empty name";
  if (name.find('\0') != std::string::npos || name.find('\\') != std::string::npos)
    return "a zero byte or backslash in the name";
  const fs::path relative(name);
  if (relative.is_absolute() || relative.has_root_name() || name[0] == '/' || (name.size() > 1 && name[1] == ':'))
    return "an absolute name";
  for (const fs::path& step : relative)
    if (step == "..") return "a \"..\" step";

  const std::string& boundary = root.empty() ? folder : root;
  const std::string inside = boundary.empty() ? Canonical(".") : Canonical(boundary);
  if (inside.empty()) return {};  // no root there: nothing to reach below it
  fs::path reached = folder.empty() ? fs::path(".") : fs::path(folder);
  for (const fs::path& step : relative) {
    if (step.empty() || step == ".") continue;
    const std::string entry = EntryFor(reached, step.string());
    if (entry.empty()) break;  // nothing of the rest exists
    reached /= entry;
  }
  const std::string target = Canonical(reached);
  if (target.empty()) return {};  // a dangling link reaches nothing
  if (!Within(target, inside)) return "a link leading out of " + boundary;
  return {};
}

bool NameAccepted(const char* source, const std::string& file, const std::string& name, const std::string& folder,
                  const std::string& root) {
  const std::string fault = NameFault(folder, name, root);
  if (fault.empty()) return true;
  // A name of any length or content is shown cut and with its zero bytes
  // ending the text, as a log line takes it.
  QUORL::DEBUG::Print(3, source, "%s: \"%s\" refused: %s", file.c_str(), name.substr(0, 255).c_str(), fault.c_str());
  return false;
}
