/*
 * Makes decoders for the factory's player; null when memory runs out.
 */
#include "platform/windows/VIDEOWINDOWSFACTORY.h"

#include <new>

#include "VIDEOCODEC.h"

VIDEOCODEC* VIDEOWINDOWSFACTORY::CreateDecoder() { return new (std::nothrow) VIDEOCODECH264FFMPEG(player); }
