// What every fuzz target shares: the fuzzer's entry points, and a reader
// that splits the fuzzer's bytes into the values a target needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// For readers that only take a path: a folder of the process's own under the
// system's temporary folder, made on the first call for each name (the
// working folder when none can be made), and the input written as a file.
std::string FuzzFolder(const std::string& name);
void WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size);

// Takes values from the front of the input; past the end every value is 0
// or empty, so any input is a valid one.
class FUZZINPUT {
 public:
  FUZZINPUT(const uint8_t* data, size_t size) : data(data), size(size) {}

  template <class T>
  T Take() {
    T value{};
    const size_t n = sizeof(T) < size ? sizeof(T) : size;
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
  }
  // A text of at most `most` bytes: its length is the next byte.
  std::string TakeText(size_t most) {
    size_t length = Take<uint8_t>();
    if (length > most) length = most;
    return TakeBytes(length);
  }
  std::string TakeBytes(size_t length) {
    if (length > size) length = size;
    std::string text(reinterpret_cast<const char*>(data), length);
    data += length;
    size -= length;
    return text;
  }
  std::string Rest() { return TakeBytes(size); }
  // The rest as 16-bit units (the last odd byte dropped), zero-terminated.
  std::u16string RestAsUTF16() {
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);
    data += size;
    size = 0;
    return text;
  }

 private:
  const uint8_t* data;
  size_t size;
};
