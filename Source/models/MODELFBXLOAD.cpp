// QUORL::MODEL's FBX loaders: a new object from a file (LoadFBX) and the
// merge of a file into an existing object (Add, AddFBX).
//
// Each reads the whole file through the platform's file object, lets the
// format check refuse it, and parses a copy of its text with a reader made
// for this one file. A file holding a number that does not convert fails
// whole: one log line, no object (a new one is deleted), nothing cached.
#include <algorithm>
#include <cctype>

#include "ANIMATION.h"
#include "FACTORY.h"
#include "FILELIMITS.h"
#include "GRPFILE.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "MODEL.h"
#include "MODELFBX.h"
#include "OBJECT.h"
#include "TEXTURE.h"

namespace QUORL {

namespace {

// The file's bytes and its name without folders; false (logged with the
// shown name) when it cannot be opened, or logged with its path when it is
// larger than a model file may be.
bool ReadModelFile(const std::string& path, const char* source, const char* shownName, std::string& text,
                   std::string& fileName) {
  GRPFILE* file = FACTORY::Instance()->CreateFile();
  if (!file || file->Open(path, GRPFILE::MODE_READ) != 0) {
    DEBUG::Print(4, source, "Unable to open file: %s", shownName);
    delete file;
    return false;
  }
  if (!FileWithinLimit(*file, FILE_MODEL, source)) {
    delete file;
    return false;
  }
  fileName = file->GetFileName();
  const uint32_t size = file->ReadAll();
  if (size && file->GetData()) text.assign(reinterpret_cast<const char*>(file->GetData()), size);
  delete file;
  return true;
}

// The format check over the bytes (null for an empty file); the refusal is
// logged as the reader wrote it.
bool CheckReader(MODELFBX& reader, const std::string& text, const char* source) {
  std::string error;
  if (reader.CheckFormat(text.empty() ? nullptr : text.c_str(), error)) return true;
  DEBUG::Print(4, source, "%s", error.c_str());
  return false;
}

void LogMalformed(const MODELFBX& reader, const std::string& fileName, const char* source) {
  DEBUG::Print(4, source, "The file %s holds a malformed number: %s", fileName.c_str(),
               reader.GetConversion().token.c_str());
}

}  // namespace

int32_t MODEL::NextFreeClip(OBJECT* object) {
  ANIMATION* set = object ? object->GetPlayer().GetAnimation() : nullptr;
  if (!set || set->clips.empty()) return 0;
  return set->clips.rbegin()->first + 1;
}

OBJECT* MODEL::LoadFBX(const char* path, int32_t clip, int32_t buildMode) {
  const char* source = "QUORL::MODEL::LoadFBX";
  const std::string resolved = path ? path : "";
  std::string text;
  std::string name;
  if (!ReadModelFile(resolved, source, resolved.c_str(), text, name)) return nullptr;

  MODELFBX reader;
  reader.SetFileName(name);
  if (!CheckReader(reader, text, source)) return nullptr;
  reader.SetLoadFlags(buildMode);
  reader.CreateObject(clip);
  const bool converted = reader.Parse(text);
  OBJECT* object = reader.TakeObject();
  if (!converted) {
    LogMalformed(reader, name, source);
    delete object;
    return nullptr;
  }
  if (!object) {
    DEBUG::Print(4, source, "The file %s has no Objects or Connections block", name.c_str());
    return nullptr;
  }
  object->GetPlayer().SwitchTo(0);
  return object;
}

OBJECT* MODEL::Add(OBJECT* object, const char* name, int32_t clip, int32_t buildMode) {
  const std::string text = name ? name : "";
  const size_t dot = text.find_last_of('.');
  std::string extension = dot == std::string::npos ? std::string() : text.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  if (extension != ".fbx") {
    DEBUG::PrintW(1, "QUORL::MODEL::Add", u"Unknown format");
    return nullptr;
  }
  return AddFBX(object, name, buildMode, clip);
}

OBJECT* MODEL::AddFBX(OBJECT* object, const char* name, int32_t buildMode, int32_t clip) {
  const char* source = "QUORL::MODEL::AddFBX";
  const std::string given = name ? name : "";
  // Without an object the reader would make one nobody owns.
  if (!object) {
    DEBUG::Print(4, source, "No object to add %s to", given.c_str());
    return nullptr;
  }
  if (clip == -1) clip = NextFreeClip(object);
  MATERIAL::LIBRARY::Instance();  // sets the texture root
  const std::string path = TEXTURE::GetRoot() + given;

  std::string text;
  std::string fileName;
  if (!ReadModelFile(path, source, given.c_str(), text, fileName)) return nullptr;
  MODELFBX reader;
  reader.SetTarget(object);
  reader.SetLoadFlags(buildMode);
  reader.SetFileName(fileName);
  if (!CheckReader(reader, text, source)) return nullptr;
  reader.CreateObject(clip);
  const bool converted = reader.Parse(text);
  reader.TakeObject();
  if (!converted) {
    LogMalformed(reader, fileName, source);
    return nullptr;
  }
  return object;
}

}  // namespace QUORL
