// QUORL::MODEL::LoadGLTF: a new object from a ".gltf" file.
//
// The model path handed to the reader is the resolved path less the texture
// root, so that the reader finds buffers and images next to the model. A
// parse that fails half-way still gives its partly built object.
#include "FACTORY.h"
#include "FILELIMITS.h"
#include "GRPFILE.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "MODEL.h"
#include "MODELGLTF.h"
#include "OBJECT.h"
#include "TEXTURE.h"

namespace QUORL {

OBJECT* MODEL::LoadGLTF(const char* path, int32_t clip) {
  const char* source = "QUORL::MODEL::LoadGLTF";
  const std::string resolved = path ? path : "";
  MODELGLTF reader;
  GRPFILE* file = reader.OpenModelFile(resolved, source);
  if (!file) return nullptr;
  std::string text;
  const uint32_t size = file->ReadAll();
  if (size && file->GetData()) text.assign(reinterpret_cast<const char*>(file->GetData()), size);
  delete file;

  std::string error;
  if (!reader.CheckFormat(text.empty() ? nullptr : text.c_str(), error)) {
    DEBUG::Print(4, source, "%s", error.c_str());
    return nullptr;
  }
  reader.CreateObject(clip);
  reader.Parse(text);
  OBJECT* object = reader.TakeObject();
  if (object) object->GetPlayer().SwitchTo(0);
  return object;
}

GRPFILE* MODELGLTF::OpenModelFile(const std::string& path, const char* source) {
  GRPFILE* file = FACTORY::Instance()->CreateFile();
  if (!file || file->Open(path, GRPFILE::MODE_READ) != 0) {
    DEBUG::Print(4, source, "Unable to open file: %s", path.c_str());
    delete file;
    return nullptr;
  }
  if (!FileWithinLimit(*file, FILE_MODEL, source)) {
    delete file;
    return nullptr;
  }
  SetFileName(file->GetFileName());
  MATERIAL::LIBRARY::Instance();  // sets the texture root
  const std::string& root = TEXTURE::GetRoot();
  if (!root.empty() && path.compare(0, root.size(), root) == 0) SetModelPath(path.substr(root.size()));
  return file;
}

}  // namespace QUORL
