// MEDIAFILE and SNDFILE: ownership and the raw PCM dump.
#include "MEDIAFILE.h"

#include <memory>

#include "FACTORY.h"
#include "GRPFACTORY.h"
#include "GRPFILE.h"
#include "LOADBUDGET.h"
#include "MEDIACODEC.h"
#include "ZBUFFER.h"

MEDIAFILE::~MEDIAFILE() { delete codec; }

SNDFILE::~SNDFILE() {
  // The budget is handed the pointer while the buffer still exists, so this must stay ahead of the
  // delete.
  QUORL::LOADBUDGET::Release(pcm);
  delete pcm;
}

bool SNDFILE::SaveRaw(const char* path) {
  QUORL::FACTORY* platform = QUORL::FACTORY::Instance();
  GRPFACTORY* graphics = platform ? platform->GetGraphicsFactory() : nullptr;
  std::unique_ptr<GRPFILE> file(graphics ? graphics->CreateFile() : nullptr);
  if (!file || !path) return false;
  // An existing file is opened first, and Create runs only when Open returns non-zero. A null or
  // empty pcm still gives an opened file and a true result.
  if (file->Open(path, GRPFILE::MODE_READWRITE) != 0 && file->Create(std::string(path)) != 0) return false;
  if (pcm && pcm->GetSize() > 0) file->Write(pcm->Get(), pcm->GetSize());
  file->Close();
  return true;
}
