// QUORL::VIDEO::PLAYER: the singleton, starting a file and the per-frame step.
#include "VIDEOPLAYER.h"

#include <new>
#include <string>

#include "CODES.h"
#include "FACTORY.h"
#include "GRPBACKGROUNDPASS.h"
#include "GRPPASSMANAGER.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPSTRING.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"
#include "UTF8.h"
#include "VIDEOCODEC.h"
#include "VIDEOFACTORY.h"

namespace QUORL {
namespace VIDEO {

namespace {
constexpr int VideoPassPriority = 101;
}  // namespace

PLAYER* PLAYER::GetInstance() {
  return instance.Get([] { return new (std::nothrow) PLAYER(); });
}

void PLAYER::DestroyInstance() { delete instance.Take(); }

PLAYER::PLAYER(const char16_t* file) {
  InitFactories();
  PlayFile(file);
}

// The subject part then tells the observers (message 2), so none keeps the
// address of a player that is gone.
PLAYER::~PLAYER() { Release(); }

bool PLAYER::InitFactories() {
  if (!factoriesFetched) {
    if (FACTORY* platform = FACTORY::Instance()) {
      videoFactory = platform->GetVideoFactory();
      soundFactory = platform->GetSoundFactory();
      factoriesFetched = true;
    }
  }
  return factoriesFetched;
}

void PLAYER::SetFactories(VIDEOFACTORY* video, SNDFACTORY* sound) {
  videoFactory = video;
  soundFactory = sound;
  factoriesFetched = true;
}

GRPPASS* PLAYER::PlayFile(const char16_t* file) {
  const char16_t* name = file ? file : u"";
  LOG::GetInstance()->PrintW("QUORL::VIDEO::PLAYER::PlayFile", 0, u"Playing video %ls", name);
  InitFactories();
  if (PathExtension(name) != "mp4") return nullptr;

  // The file that plays gives way to the new one.
  if (codec) Stop();
  VIDEOCODEC* created = videoFactory ? videoFactory->CreateCodec() : nullptr;
  if (!created) return nullptr;
  codec = created;

  size_t length = 0;
  while (name[length]) ++length;
  const std::u16string path =
      UTF8ToUTF16(RESOURCEFOLDERS::Instance()->GetFolder("video")) + std::u16string(name, length);
  codec->SetMode(mode);
  codec->SetFileW(path.c_str());
  // A codec that did not start is stopped by the first step.
  codec->Ini();
  playing = true;
  stopped = false;

  // The manager records the pass; the caller adds it to a scene.
  GRPPASS* made = GRPPASSMANAGER::GetInstance()->Create("video", VideoPassPriority);
  auto* pass = dynamic_cast<GRPVIDEOPASS*>(made);
  if (!pass) return made;
  pass->SetVideoSource(codec);
  pass->SetMaterial(codec->GetTexture());
  pass->SetProgram(GRPSHADERLIBRARY::Find("Video"));
  return pass;
}

GRPPASS* PLAYER::PlayFileString(const GRPSTRING& file) { return PlayFile(file.Get()); }

void PLAYER::Update() {
  if (!playing || stopped) return;
  if (codec && codec->IsPlaying()) {
    if (!paused) codec->Decode();
    codec->ReadPackets();
    return;
  }
  // End of file, or a codec that never started.
  Stop();
  GRPSUBJECT::Notify(GRPMESSAGE::FINISHED);
}

void PLAYER::Stop() {
  QUORL::DEBUG::PrintW(3, "QUORL::VIDEO::PLAYER::Stop", u"VideoPlayer False");
  stopped = true;
  playing = false;
  if (VIDEOCODEC* dying = codec) {
    codec = nullptr;
    dying->ReservedHook5();
    delete dying;
  }
}

bool PLAYER::Release() {
  delete codec;
  codec = nullptr;
  return true;
}

}  // namespace VIDEO
}  // namespace QUORL
