// VIDEOFACTORY: the factory's life. No video player exists yet: the platform
// makes its factory without one, so there is nothing to release with it.
#include "VIDEOFACTORY.h"

VIDEOFACTORY::~VIDEOFACTORY() = default;
