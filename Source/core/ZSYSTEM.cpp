/*
 * Derives an adapter's IPv4 broadcast address by setting the bits outside its mask.
 */
#include "ZSYSTEM.h"

#include "BASE64.h"

std::string ZSYSTEM::GetBroadcast(const char* adapter) {
  return IPv4ToText(TextToIPv4(GetIp(adapter)) | ~TextToIPv4(GetMask(adapter)));
}
