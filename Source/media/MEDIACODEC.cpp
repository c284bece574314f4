// MEDIACODEC: the codec's life and the default packet decoding.
#include "MEDIACODEC.h"

#include "MEDIAFRAMEREADER.h"

MEDIACODEC::~MEDIACODEC() { delete reader; }

bool MEDIACODEC::DecodePacket(unsigned char**, MEDIAPACKET*, int*) { return true; }
