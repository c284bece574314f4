// The text FBX file as 16-bit lines.
#include <cstring>

#include "FACTORY.h"
#include "GRPFACTORY.h"
#include "GRPFILE.h"
#include "GRPFILE3DFBX.h"

namespace {

// Lines of a common file: the list is given this room before the split.
constexpr uint32_t kUsualLineCount = 15000;

}  // namespace

FBXLINEREADER::~FBXLINEREADER() {
  Clear();
  delete file;
}

bool FBXLINEREADER::Open(const GRPSTRING& path) {
  if (file == nullptr) {
    GRPFACTORY* graphics = QUORL::FACTORY::Instance()->GetGraphicsFactory();
    file = graphics ? graphics->CreateFile() : nullptr;
    if (file == nullptr) return false;
  }
  return file->Open(path.ConvertToStdString(), GRPFILE::MODE_READ) == 0;
}

bool FBXLINEREADER::ReadAll() {
  if (file == nullptr) return false;
  if (file->GetFileSize() == 0) return true;
  const uint32_t read = file->ReadAll();
  unsigned char* data = file->ReleaseData();
  if (data == nullptr) return false;
  const bool done = SetText(data, read);
  delete[] data;
  return done;
}

bool FBXLINEREADER::SetText(const uint8_t* bytes, uint32_t size) {
  Clear();
  if (size == 0) return true;
  GRPSTRING whole(nullptr);
  if (!whole.ConvertFromUTF8(bytes, static_cast<int>(size))) return false;

  // Room for every line at once: a file of many lines would otherwise grow
  // the list ten slots at a time.
  const char16_t* units = whole.Get();
  const int length = whole.GetSize();
  uint32_t pieces = 1;
  for (int i = 0; i < length; ++i)
    if (units[i] == u'\n') ++pieces;
  lines.Resize(pieces > kUsualLineCount ? pieces : kUsualLineCount);
  int start = 0;
  for (int i = 0; i <= length; ++i) {
    if (i < length && units[i] != u'\n') continue;
    if (i > start) {
      auto* line = new GRPSTRING(nullptr);
      whole.Copy(start, i, *line);
      lines.Add(line);
    }
    start = i + 1;
  }
  return true;
}

void FBXLINEREADER::Close() {
  if (file) file->Close();
}

void FBXLINEREADER::Clear() { lines.DeleteContents(); }
