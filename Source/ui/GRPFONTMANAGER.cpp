// The font manager's lifecycle.
#include "GRPFONTMANAGER.h"

GRPFONTMANAGER::GRPFONTMANAGER() : defaultFamily("Arial") {}

GRPFONTMANAGER::~GRPFONTMANAGER() = default;
