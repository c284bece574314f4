// VIDEOFACTORY: the factory's life. The player it serves is the singleton,
// which goes with the factory.
#include "VIDEOFACTORY.h"

#include "VIDEOCODEC.h"
#include "VIDEOPLAYER.h"

VIDEOFACTORY::~VIDEOFACTORY() { QUORL::VIDEO::PLAYER::DestroyInstance(); }

void VIDEOFACTORY::DeleteCodec(VIDEOCODEC* codec) { delete codec; }
