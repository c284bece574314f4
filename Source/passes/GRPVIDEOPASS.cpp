// GRPVIDEOPASS: the background pass that shows the video player's pictures.
#include "GRPBACKGROUNDPASS.h"
#include "VIDEOPLAYER.h"

void GRPVIDEOPASS::Begin() {
  if (QUORL::VIDEO::PLAYER* player = QUORL::VIDEO::PLAYER::GetInstance()) player->Update();
  GRPBACKGROUNDPASS::Begin();
}
