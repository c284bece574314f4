#include "platform/windows/VIDEOWINDOWSFACTORY.h"

// The H.264 decoder is not part of the engine yet.
VIDEOCODEC* VIDEOWINDOWSFACTORY::CreateDecoder() { return nullptr; }
