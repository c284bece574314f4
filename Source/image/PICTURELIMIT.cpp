#include "image/PICTURELIMIT.h"

#include "image/PICTUREREFUSAL.h"

namespace QUORL {

bool PictureWithinLimit(uint64_t frames, uint64_t width, uint64_t height, uint64_t bytesPerPixel,
                        const char* source) {
  // Each factor is at most 2^32, so the product is taken step by step and
  // stops as soon as it passes the limit.
  const uint64_t factors[] = {frames, width, height, bytesPerPixel};
  uint64_t bytes = 1;
  bool within = true;
  for (uint64_t factor : factors) {
    if (factor == 0) return true;
    if (within && factor > PICTURE_MAX_DECODED_BYTES / bytes) within = false;
    if (within) bytes *= factor;
  }
  if (within) return true;
  // Named by the file being read, when there is one, as the budget's refusals are.
  return PictureRefused(source, "Picture", "%llu frames of %llu x %llu pixels decode to more than %llu bytes",
                        (unsigned long long)frames, (unsigned long long)width, (unsigned long long)height,
                        (unsigned long long)PICTURE_MAX_DECODED_BYTES);
}

}  // namespace QUORL
