// GRPFONTMANAGER: the retained layer's registry of fonts, reached through
// the geometry builder, which makes it (GRPOBJECTBUILDER::CreateFontManager)
// and deletes it with itself. So far it holds its default family and its
// status; the font tables and their loading come with the font classes.
#pragma once

#include <string>

class GRPFONTMANAGER {
 public:
  // Default family "Arial", status 0, not initialised.
  GRPFONTMANAGER();
  GRPFONTMANAGER(const GRPFONTMANAGER&) = delete;
  GRPFONTMANAGER& operator=(const GRPFONTMANAGER&) = delete;
  virtual ~GRPFONTMANAGER();

  // Whether the "fonts" folder has been scanned.
  bool IsInitialised() const { return initialised; }
  // The family asked for when a text names none; never changes.
  const std::string& GetDefaultFamily() const { return defaultFamily; }
  // 0 fine, 1 a font object could not be made, 2 a font could not be
  // opened or found.
  int GetStatus() const { return status; }
  void SetStatus(int value) { status = value; }

 private:
  std::string defaultFamily;
  int status = 0;
  bool initialised = false;
};
