// The font manager's lifecycle; its fonts are in GRPFONTMANAGERFONTS.cpp.
#include "GRPFONTMANAGER.h"

GRPFONTMANAGER::GRPFONTMANAGER() : defaultFamily("Arial") {}

GRPFONTMANAGER::~GRPFONTMANAGER() { Clear(); }
