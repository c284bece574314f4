// GRPFONTMANAGER: the retained layer's registry of fonts, reached through
// the geometry builder, which makes it (GRPOBJECTBUILDER::CreateFontManager)
// and deletes it with itself. It owns every font it holds: fonts loaded on
// request under a name (Load), and the fonts of the "fonts" resource folder,
// scanned once (Init) and filed by family and style bits (1 bold, 2 italic).
// Callers keep plain pointers and never delete them. It takes no lock.
#pragma once

#include <map>
#include <string>

class GRPFONT;
struct GRPFONTDESCRIPTION;

class GRPFONTMANAGER {
 public:
  // Default family "Arial", status 0, not initialised.
  GRPFONTMANAGER();
  GRPFONTMANAGER(const GRPFONTMANAGER&) = delete;
  GRPFONTMANAGER& operator=(const GRPFONTMANAGER&) = delete;
  // Deletes every font (Clear).
  virtual ~GRPFONTMANAGER();

  // The folder scan, once: every file of "fonts" through IndexFont. True
  // when some file could not be indexed or when scanned already.
  bool Init();
  // Files one font of the folder under its lower-case family and style; a
  // second font of a family and style is dropped. False when the file is
  // no readable font.
  bool IndexFont(const std::string& name);
  // Loads the file (relative to "fonts") under the alias, else its name;
  // true at once when that name is loaded already. False, status 1 or 2 and
  // nothing filed, when the font cannot be made or read.
  bool Load(const std::string& name, const char* alias, const GRPFONTDESCRIPTION* description);
  // A loaded font whose name or file name is the text, else the scanned
  // family of that exact name (regular face first); null and status 2
  // when there is none.
  GRPFONT* GetFont(const std::string& name);
  // The family's font of those style bits, else its lowest; families
  // compare exactly. Null (status untouched) for an unknown family.
  GRPFONT* FindFont(const std::string& family, int style);
  std::map<std::string, GRPFONT*>& GetFonts() { return fonts; }
  std::map<std::string, std::map<int, GRPFONT*>>& GetFamilies() { return families; }
  // Deletes every font, empties both tables and allows a new scan.
  void Clear();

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
  std::map<std::string, GRPFONT*> fonts;
  std::map<std::string, std::map<int, GRPFONT*>> families;
};
