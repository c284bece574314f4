// Targa pictures as stb_image reads them, decoded by the engine itself:
// stb_image's reader takes a dozen steps per pixel and passes over the whole
// picture three times (decode, flip, colour order), so a picture near the
// decoded-size limit took well over a second even when its file held a few
// bytes. This reader writes each pixel once, in the channel count asked for,
// and fills runs and the part the file leaves out in one go. Stored pixels
// (an uncompressed picture, a raw run-length packet) are converted a piece
// of a row at a time, by a loop made for the pair of stored kind and
// channels asked for (a copy where they are the same, a swap of red and
// blue in one word for colour with alpha); a bottom-up picture is written
// in its rows' order, never flipped afterwards.
//
// What it gives is what stb_image gives, byte for byte:
// - the channels: an index of 8 or 16 bits into a palette of 8-, 15-, 16-,
//   24- or 32-bit entries takes the entries' count; otherwise 8 bits are
//   grey, 16 bits grey with alpha in a grey picture (types 3 and 11) and
//   5-5-5 colour in any other, 24 and 32 bits colour and colour with alpha;
// - 5-bit colour is widened as c x 255 / 31; stored blue-green-red becomes
//   red-green-blue;
// - rows go bottom-up unless the descriptor's bit 5 says top-down; the
//   right-to-left bit and the origin are not read;
// - a palette index past the palette's end reads entry 0;
// - once the data ends every byte still to be read is 0 (a run-length
//   header of 0 is one raw pixel), so an indexed picture goes on in
//   entry 0. Where stb_image leaves the rest of an uncompressed picture
//   cut short as its memory happened to hold, this reader gives those
//   bytes 0 as well;
// - another channel count than the file's is made as stb_image converts:
//   grey is (77 r + 150 g + 29 b) / 256, an added alpha is 255.
// A palette that does not lie whole inside the file, or has no entries, is
// refused, as stb_image refuses it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace QUORL {
namespace TARGA {

// The picture of bytes stb_image takes for a Targa file (QUORL::STB tells
// which do) in `requestedChannels` (1 to 4; 0 for the file's count), from
// malloc, top row first; channels receives the file's count. Null, with a log line, for
// a header stb_image would refuse too, or when memory runs out. The caller
// checks the size against the limits first.
uint8_t* Decode(const uint8_t* data, size_t length, int* width, int* height, int* channels, int requestedChannels);

}  // namespace TARGA
}  // namespace QUORL
