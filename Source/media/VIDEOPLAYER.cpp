// QUORL::VIDEO::PLAYER: the singleton and the per-frame step.
#include "VIDEOPLAYER.h"

#include <new>

#include "CODES.h"
#include "LOG.h"
#include "MEDIACODEC.h"

namespace QUORL {
namespace VIDEO {

PLAYER* PLAYER::GetInstance() {
  return instance.Get([] { return new (std::nothrow) PLAYER(); });
}

void PLAYER::DestroyInstance() { delete instance.Take(); }

// The subject part then tells the observers (message 2), so none keeps the
// address of a player that is gone.
PLAYER::~PLAYER() { Release(); }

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
  if (MEDIACODEC* dying = codec) {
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
