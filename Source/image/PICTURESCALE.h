// Scaling a picture down by area: every new pixel is the mean of the part
// of the old picture it covers, each old pixel weighted by how much of it
// lies under the new one, rounded to the nearest byte. For whole factors
// this is the plain box mean: halving takes the mean of each 2 x 2 block,
// a quarter of each 4 x 4 block. The whole picture maps onto the new one,
// so a side that does not divide evenly spreads the leftover over every new
// pixel rather than dropping it at the edge.
//
// The work and memory are linear in the bytes read and written, whatever
// the picture's shape: a list of weights along a row (one for each old
// pixel a new one covers), those down the picture made a new row at a time,
// and two rows of sums. So what the decoders already
// bound (the picture's size, and on the main thread the bytes a frame may
// decode) bounds the scaling too; a picture 6 pixels wide and 55,000 high
// scales as fast as a square one of the same bytes.
//
// The stop request (STOPREQUEST.h) is read as the rows go, at least once
// every MiB read: once it is set the scaling gives up and makes nothing.
#pragma once

#include <cstdint>

namespace QUORL {

namespace PICTURESCALE {

// What tells the scaling to give up: STOPREQUEST::Requested unless a
// caller watches something else.
using STOPPED = bool (*)();

// How often, in bytes of the old picture, the stop request is read.
inline constexpr uint64_t STOP_READ_BYTES = uint64_t(1) << 20;

// The widest picture scaled: the weights along a row take about 12 bytes a
// column (48 MiB at this width), more than a low picture of one byte a
// pixel holds. No texture is a fraction as wide.
inline constexpr int MAX_WIDTH = 1 << 22;

// A new buffer (malloc) of newWidth x newHeight pixels of channels bytes,
// rows packed in the same order as the old ones, the old picture scaled
// down by area; the old buffer is left as it was. Null when a size is not
// positive, a new side is larger than the old one, the old width is past
// MAX_WIDTH, channels is not 1 to 4, no memory could be had, or stopped
// answered true before the last row.
uint8_t* ScaleDown(const uint8_t* pixels, int width, int height, int channels, int newWidth, int newHeight,
                   STOPPED stopped = nullptr);

}  // namespace PICTURESCALE

}  // namespace QUORL
