// The loader's construction and destruction.
#include "GRPLOADER.h"

GRPLOADER::GRPLOADER() { SetName("unnamed"); }

GRPLOADER::~GRPLOADER() = default;

bool GRPLOADER::Notify(int, GRPSUBJECT*) { return true; }
