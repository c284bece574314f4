// GRPSHADERLIBRARY: the process-wide list of older-layer programs.
#include "GRPSHADERLIBRARY.h"

#include "FACTORY.h"
#include "FILELIMITS.h"
#include "GRPFILE.h"
#include "LOG.h"

// Owns a list of shader programs shared by the whole process, created on the first call to
// Instance and looked up by name or index. Programs come from the built-in table, from source
// strings or from a pair of files, and all three routes end in CreateProgram, which appends to the
// list. Nothing is compiled while the list is filled, since a program compiles on first use.
// Release empties the list before deleting the library, and a later Instance call builds a new,
// empty one.
GRPSHADERLIBRARY::~GRPSHADERLIBRARY() {
  DeleteContents();
  instance.Forget(this);
}

// ============================================================ the process-wide library

GRPSHADERLIBRARY* GRPSHADERLIBRARY::Instance() {
  return instance.Get([] { return new GRPSHADERLIBRARY(); });
}

void GRPSHADERLIBRARY::Release() {
  // Peek is used because Instance would create a library just to delete it.
  GRPSHADERLIBRARY* library = instance.Peek();
  if (!library) return;
  library->Destroy();
  delete library;
}

GRPSHADERPROGRAM* GRPSHADERLIBRARY::Find(const char* name) { return Instance()->FindByName(name); }

void GRPSHADERLIBRARY::Destroy() {
  DeleteContents();  // each program through its virtual destructor
  DeleteAll();
  instance.Forget(this);
}

// ============================================================ look-up

GRPSHADERPROGRAM* GRPSHADERLIBRARY::FindByName(const char* name) {
  if (!name) return nullptr;
  for (uint32_t i = 0; i < GetSize(); i++) {
    GRPSHADERPROGRAM* program = Get(i);
    if (program && program->GetName() == name) return program;
  }
  return nullptr;
}

GRPSHADERPROGRAM* GRPSHADERLIBRARY::GetByIndex(uint32_t index) {
  if (IsEmpty()) return nullptr;
  // An index past the end gives the last program: with 5 programs, index 9 returns the one at 4.
  if (index >= GetSize()) return GetLast();
  return Get(index);
}

// ============================================================ filling

bool GRPSHADERLIBRARY::CreateDefaults() {
  // Only an empty list is filled, so a repeated call adds no duplicates, and programs added
  // beforehand keep the defaults out.
  if (!IsEmpty()) return true;
  const GRPSHADERLIBRARYROW* rows = GetBuiltInTable();
  // The table ends at the row whose name is null.
  for (int32_t i = 0; rows[i].name; i++)
    CreateProgram(i, rows[i].name, rows[i].vertexSource, rows[i].fragmentSource, rows[i].description);
  return true;
}

bool GRPSHADERLIBRARY::CreateProgram(int32_t index, const char* name, const char* vertexSource,
                                     const char* fragmentSource, const char* description) {
  GRPSHADERPROGRAM* program = new GRPSHADERPROGRAM();
  // A null source becomes an empty string, as a std::string cannot be built from null.
  program->AttachShader(new GRPSHADER(GRPSHADER::VERTEX, vertexSource ? vertexSource : ""));
  program->AttachShader(new GRPSHADER(GRPSHADER::FRAGMENT, fragmentSource ? fragmentSource : ""));
  program->SetDescription(description);
  program->SetName(name);
  program->SetIndex(index);
  Add(program);
  return true;
}

GRPSHADERPROGRAM* GRPSHADERLIBRARY::AddProgram(const char* name, const char* vertexSource, const char* fragmentSource) {
  // The size is read before the append, so the index equals the new position: with 5 programs
  // listed, the new one gets 5.
  CreateProgram(static_cast<int32_t>(GetSize()), name, vertexSource, fragmentSource, nullptr);
  return GetLast();
}

bool GRPSHADERLIBRARY::LoadProgram(const char* vertexPath, const char* fragmentPath) {
  const char* const source = "GRPSHADERLIBRARY::LoadProgram";
  if (!vertexPath || !fragmentPath) return true;
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  GRPFILE* vertexFile = factory ? factory->CreateFile() : nullptr;
  GRPFILE* fragmentFile = nullptr;
  if (!vertexFile || vertexFile->Open(vertexPath, GRPFILE::MODE_READ) != 0) {
    QUORL::DEBUG::Print(3, source, "Unable to open %s", vertexPath);
  } else if (!(fragmentFile = factory->CreateFile()) || fragmentFile->Open(fragmentPath, GRPFILE::MODE_READ) != 0) {
    QUORL::DEBUG::Print(3, source, "Unable to open %s", fragmentPath);
  } else if (QUORL::FileWithinLimit(*vertexFile, QUORL::FILE_SHADER, source) &&
             QUORL::FileWithinLimit(*fragmentFile, QUORL::FILE_SHADER, source)) {
    vertexFile->ReadText();
    fragmentFile->ReadText();
    // The vertex path becomes the program's name, so FindByName finds it by that path.
    CreateProgram(0, vertexPath, reinterpret_cast<const char*>(vertexFile->GetData()),
                  reinterpret_cast<const char*>(fragmentFile->GetData()), nullptr);
  }
  // Reached on success and failure alike; a file that was not created is null, which delete
  // ignores.
  delete vertexFile;
  delete fragmentFile;
  return true;
}
