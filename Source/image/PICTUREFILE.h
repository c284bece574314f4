// Writing the files the image code makes (PNG pictures, raw frames) through
// the platform's file layer, as every other file of the engine is written:
// a FIFO at the path is refused at once rather than waited on, and a
// symbolic link there is refused rather than written through to a file
// elsewhere.
#pragma once

#include <cstddef>
#include <string>

namespace QUORL {

// Creates (or empties) the file and writes the bytes; false, with an error
// line under source, when the file cannot be made or does not take every byte.
bool WritePictureFile(const std::string& path, const void* bytes, size_t length, const char* source);

}  // namespace QUORL
