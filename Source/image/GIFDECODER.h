// GIF pictures, read by the engine itself: the GIF reader compiled into
// stb_image crashes on frames that restore the previous picture (disposal
// method 3) and sizes nothing before it allocates.
//
// The frames are composed as Pillow composes them, each delivered as a full
// RGBA canvas:
// - The first frame's canvas is its transparent colour index (alpha 0)
//   where it has one, else palette entry 0, opaque; its transparent pixels
//   stay transparent.
// - A later frame draws its opaque pixels over the canvas; its transparent
//   ones leave the canvas as it was.
// - After a frame, its disposal method (kept from the last frame that named
//   one) acts on its region before the next frame: 2 fills the region with
//   the frame's transparent colour at alpha 0, or with the background colour
//   when the frame has none; 3 puts back what the region held before the
//   frame; 0 and 1 leave it, and so do the reserved methods 4 to 7.
// - When the first frame has no transparent colour, the canvas is opaque
//   from then on: what would be alpha 0 keeps only its colour.
// Regions are clipped to the canvas. A frame whose data ends early or holds
// a code the table does not know ends the file there; the frames before it
// are kept.
//
// Each frame is drawn into its own slot of the output as its codes are read:
// no canvas or index plane besides the output, and the indices of a region
// that fall off the canvas are counted, never made. A stop request
// (STOPREQUEST.h) ends the decode with a null result.
#pragma once

#include <cstddef>
#include <cstdint>

namespace QUORL {
namespace GIF {

struct SUMMARY {
  int width = 0;
  int height = 0;
  int frames = 0;
  // Whether a frame asks for its region to be put back after it (disposal
  // method 3): the decode then keeps a copy of it.
  bool restores = false;
  // The LZW minimum code size, outside the 1 to 11 read, of the frame that
  // ended the walk; -1 when none did.
  int unreadCodeSize = -1;
};

// Walks the blocks without decoding a pixel: the canvas and the number of
// frames (at most maxFrames when that is above 0). False when the data is
// no GIF.
bool Scan(const uint8_t* data, size_t length, SUMMARY& summary, int maxFrames = 0);

// Every frame as RGBA, back to back in one buffer from malloc, frame i at
// i x width x height x 4; the delays in milliseconds in a malloc'd array
// (may be null). Refuses, with a log line, a file whose frames together
// (and the copy of a region a frame may restore) pass the decoded-size limit. maxFrames above 0 stops after that many.
// The frames' codes are read through before any canvas is made: a frame
// that does not decode ends the frames handed out (a file whose first frame
// does not is refused), at a cost in proportion to the data, not to the
// canvases.
uint8_t* Decode(const uint8_t* data, size_t length, int* width, int* height, int* frames, int** delays,
                int maxFrames = 0);

}  // namespace GIF
}  // namespace QUORL
