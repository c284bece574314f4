// Base64 decoding of any text, both forms, and the round trip of whatever
// the text decodes to.
#include <cstdlib>
#include <vector>

#include "BASE64.h"
#include "FUZZ.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<uint8_t> decoded = Base64Decode(text);

  size_t length = 0;
  uint8_t* buffer = Base64DecodeToBuffer(text.data(), text.size(), length);
  if (length > (text.size() + 3) / 4 * 3 || length != decoded.size() ||
      (length && std::memcmp(buffer, decoded.data(), length) != 0))
    std::abort();  // the two forms disagree, or the length overruns the array
  delete[] buffer;

  // Encoding is exact: decoding the encoded bytes gives them back.
  if (Base64Decode(Base64Encode(decoded)) != decoded) std::abort();
  return 0;
}
