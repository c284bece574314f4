// The most a picture from outside may decode to, all its frames together.
// Each reader works the size out from the file's header (and, for the
// animated formats, its frame count) before it decodes anything, and
// refuses a picture above the limit with a log line: a few hundred bytes of
// file must not make gigabytes of pixels.
#pragma once

#include <cstdint>

namespace QUORL {

// 256 MiB: a 4096 x 4096 RGBA texture is 64 MiB, a long sprite animation
// of 512 x 512 canvases a few hundred frames.
inline constexpr uint64_t PICTURE_MAX_DECODED_BYTES = uint64_t(256) << 20;

// frames x width x height x bytes per pixel, without overflow; true when it
// is within the limit, else false and an error line under source.
bool PictureWithinLimit(uint64_t frames, uint64_t width, uint64_t height, uint64_t bytesPerPixel,
                        const char* source);

}  // namespace QUORL
