// The budget of a load: the most that every picture and sound decoded while
// it runs may come to together, so that content of many pictures each just
// under its own limit cannot take the load's memory and time without end.
//
// The game's load opens a LOADBUDGET::SCOPE for the time it runs; the
// picture decoders (QUORL::STB, the TIFF decoder, GRPIMAGE's Targa and DDS)
// and the whole-sound decoder charge what they are about to make, on any
// thread. A charge that would pass the budget is refused with one log line
// naming what was refused, and the decoder gives up as for bad input.
// Charges are never given back: the budget bounds the work of a load as well
// as its memory. Without a scope open nothing is counted.
#pragma once

#include <cstdint>

namespace QUORL {

namespace LOADBUDGET {

// 512 MiB: room for the largest picture (PICTURELIMIT.h, 256 MiB) and
// many times the game's own content, which decodes to about 19 MB.
inline constexpr uint64_t GAME_LOAD_BYTES = uint64_t(512) << 20;

// Opens a budget of bytes, counted from zero, for its lifetime; its end
// logs what was charged ("Pictures and sounds decoded: N of B bytes"). One
// at a time: a scope opened inside another replaces it, and the end of
// either closes the budget.
class SCOPE {
 public:
  explicit SCOPE(uint64_t bytes);
  ~SCOPE();
  SCOPE(const SCOPE&) = delete;
  SCOPE& operator=(const SCOPE&) = delete;
};

// Counts bytes about to be decoded for what (a file name or the decoder's
// name). True when no budget is open or the bytes fit in what is left;
// false, with an error line under source, when they would pass it.
bool Charge(uint64_t bytes, const char* what, const char* source);
// What was charged since the budget opened (0 when none is open).
uint64_t Charged();

}  // namespace LOADBUDGET

}  // namespace QUORL
