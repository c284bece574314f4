/*
 * Stores a thread's name, function and argument; Prepare and Confirm here just return true.
 */
#include "ZTHREAD.h"

ZTHREAD::ZTHREAD(const std::string& name, ZTHREADFUNCTION function, void* argument)
    : function(function), argument(argument), name(name) {}

bool ZTHREAD::Prepare() { return true; }

bool ZTHREAD::Confirm() { return true; }
