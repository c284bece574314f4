// GRPSHADERLIBRARY: the older layer's process-wide list of programs, found by
// name. Its position in the list is a program's index.
//
// The renderer fills it once with the 55 built-in programs (CreateDefaults);
// render passes may append more (AddProgram). Nothing is compiled when a
// program is added: the first UseProgram or GetProgram compiles and links it.
// The library owns its programs. GL thread only; no lock.
//
// The built-in table is read at start-up from the embedded program list
// "legacy/programs.txt" (one line per program: name, vertex file, fragment
// file, quoted description) and the embedded GLSL files it names.
#pragma once

#include <cstdint>
#include <string>

#include "GRPSHADER.h"
#include "ZLAZY.h"
#include "ZVECTOR.h"

// One row of the built-in table: constant texts that live for the process.
struct GRPSHADERLIBRARYROW {
  const char* name;
  const char* vertexSource;
  const char* fragmentSource;
  const char* description;
};

class GRPSHADERLIBRARY : public ZVECTOR<GRPSHADERPROGRAM*> {
 public:
  GRPSHADERLIBRARY() = default;
  GRPSHADERLIBRARY(const GRPSHADERLIBRARY&) = delete;
  GRPSHADERLIBRARY& operator=(const GRPSHADERLIBRARY&) = delete;
  // Deletes the programs still listed.
  ~GRPSHADERLIBRARY();

  // ---------------------------------------------------------- the process-wide library
  // Made (empty) on first use.
  static GRPSHADERLIBRARY* Instance();
  // Destroys the library when there is one; the next Instance starts empty.
  static void Release();
  // FindByName on the library.
  static GRPSHADERPROGRAM* Find(const char* name);
  static GRPSHADERPROGRAM* Find(const std::string& name) { return Find(name.c_str()); }
  // The library as the list of its programs.
  static ZVECTOR<GRPSHADERPROGRAM*>* Self(GRPSHADERLIBRARY* library) { return library; }
  ZVECTOR<GRPSHADERPROGRAM*>* Self() { return this; }

  // ---------------------------------------------------------- look-up
  // The first program, in index order, whose name is exactly the text
  // (case-sensitive); null when none is, or for a null text.
  GRPSHADERPROGRAM* FindByName(const char* name);
  GRPSHADERPROGRAM* FindByName(const std::string& name) { return FindByName(name.c_str()); }
  // Null when empty; an index past the end gives the last program.
  GRPSHADERPROGRAM* GetByIndex(uint32_t index);

  // ---------------------------------------------------------- filling
  // Adds every row of the built-in table, in order, to an empty library; a
  // library that already holds programs is left as it is. True.
  bool CreateDefaults();
  // A program with two new stages from the texts, the description (kept by
  // pointer, not copied), the name and the index, appended. True.
  bool CreateProgram(int32_t index, const char* name, const char* vertexSource, const char* fragmentSource,
                     const char* description);
  // As CreateProgram with the index the program gets in the list and no
  // description; answers the new program.
  GRPSHADERPROGRAM* AddProgram(const char* name, const char* vertexSource, const char* fragmentSource);
  // A program read from two GLSL files, named by the vertex path, index 0.
  // Nothing is added when either file cannot be opened (logged). True.
  bool LoadProgram(const char* vertexPath, const char* fragmentPath);

  // Deletes every program, empties the list and, when this is the
  // process-wide library, forgets it.
  void Destroy();

  // ---------------------------------------------------------- the built-in table
  // The rows read from the embedded program list, ended by a row whose name
  // is null. Read once; a line that cannot be used is logged and skipped.
  static const GRPSHADERLIBRARYROW* GetBuiltInTable();
  static int GetBuiltInCount();

 private:
  static inline constinit ZLAZY<GRPSHADERLIBRARY> instance;
};
