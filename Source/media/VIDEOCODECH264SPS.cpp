// VIDEOCODECH264::ReadSPS and ReadVUI: picture size and frame rate from an
// H.264 sequence parameter set, without a decoder.
//
// The payload is read as given (no emulation-prevention bytes removed); past
// its end every bit and every Exp-Golomb code reads as 0, so a cut-short set
// still yields a size and a rate. Arithmetic on the fields is done in 64 bits:
// the codes are untrusted and may be as large as 2^32 - 1.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "LOG.h"
#include "VIDEOCODEC.h"
#include "ZBUFFER.h"

namespace {

constexpr float DefaultFrameRate = 25.0f;
// The largest num_ref_frames_in_pic_order_cnt_cycle the standard allows.
constexpr uint32_t MaxRefFramesInCycle = 255;

// The profiles whose parameter sets carry the chroma format and scaling lists.
bool HasChromaFields(uint32_t profile) {
  switch (profile) {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
    case 118:
    case 128:
    case 138:
    case 139:
    case 134: return true;
    default: return false;
  }
}

// One scaling list of the given size: deltas are read while the next scale
// is not 0.
void SkipScalingList(ZBUFFERBITS& bits, int size) {
  int64_t lastScale = 8;
  int64_t nextScale = 8;
  for (int j = 0; j < size; ++j) {
    if (nextScale != 0) {
      const int64_t delta = bits.GetSE();
      nextScale = ((lastScale + delta) % 256 + 256) % 256;
    }
    if (nextScale != 0) lastScale = nextScale;
  }
}

int ClampToInt(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

}  // namespace

bool VIDEOCODECH264::ReadSPS(ZVECTOR<unsigned char>& payload) {
  width = 1920;
  height = 1080;

  ZBUFFER scratch;
  if (payload.GetSize() > 0) scratch.Set(&payload.FastGet(0), payload.GetSize());
  ZBUFFERBITS bits(&scratch);

  const uint32_t profile = bits.GetBits(8);
  bits.GetBits(8);  // constraint flags and reserved bits
  bits.GetBits(8);  // level_idc
  bits.GetUE();     // seq_parameter_set_id

  if (HasChromaFields(profile)) {
    const uint32_t chromaFormat = bits.GetUE();
    if (chromaFormat == 3) bits.GetBits(1);  // separate_colour_plane_flag
    bits.GetUE();                            // bit_depth_luma_minus8
    bits.GetUE();                            // bit_depth_chroma_minus8
    bits.GetBits(1);                         // qpprime_y_zero_transform_bypass_flag
    if (bits.GetBits(1)) {                   // seq_scaling_matrix_present_flag
      const int lists = chromaFormat == 3 ? 12 : 8;
      for (int i = 0; i < lists; ++i) {
        if (bits.GetBits(1)) SkipScalingList(bits, i < 6 ? 16 : 64);
      }
    }
  }

  bits.GetUE();  // log2_max_frame_num_minus4
  const uint32_t pocType = bits.GetUE();
  if (pocType == 0) {
    bits.GetUE();  // log2_max_pic_order_cnt_lsb_minus4
  } else if (pocType == 1) {
    bits.GetBits(1);  // delta_pic_order_always_zero_flag
    bits.GetSE();     // offset_for_non_ref_pic
    bits.GetSE();     // offset_for_top_to_bottom_field
    const uint32_t cycle = std::min(bits.GetUE(), MaxRefFramesInCycle);
    for (uint32_t i = 0; i < cycle; ++i) bits.GetSE();  // offset_for_ref_frame
  }

  bits.GetUE();     // max_num_ref_frames
  bits.GetBits(1);  // gaps_in_frame_num_value_allowed_flag
  const int64_t widthInMbsMinus1 = bits.GetUE();
  const int64_t heightInMapUnitsMinus1 = bits.GetUE();
  const int64_t frameMbsOnly = bits.GetBits(1);
  if (!frameMbsOnly) bits.GetBits(1);  // mb_adaptive_frame_field_flag
  bits.GetBits(1);                     // direct_8x8_inference_flag
  int64_t cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;
  if (bits.GetBits(1)) {
    cropLeft = bits.GetUE();
    cropRight = bits.GetUE();
    cropTop = bits.GetUE();
    cropBottom = bits.GetUE();
  }

  // The crop unit is taken as 2 pixels whatever the chroma format.
  width = ClampToInt((widthInMbsMinus1 + 1) * 16 - 2 * (cropLeft + cropRight));
  height = ClampToInt((2 - frameMbsOnly) * (heightInMapUnitsMinus1 + 1) * 16 - 2 * cropTop - 2 * cropBottom);

  const bool vuiPresent = bits.GetBits(1) != 0;
  frameRate = DefaultFrameRate;
  if (vuiPresent) ReadVUI(bits);
  return true;
}

void VIDEOCODECH264::ReadVUI(ZBUFFERBITS& bits) {
  if (bits.GetBits(1)) {                           // aspect_ratio_info_present_flag
    if (bits.GetBits(8) == 255) bits.GetBits(32);  // Extended_SAR: sar_width, sar_height
  }
  if (bits.GetBits(1)) bits.GetBits(1);     // overscan_info_present_flag, overscan_appropriate_flag
  if (bits.GetBits(1)) {                    // video_signal_type_present_flag
    bits.GetBits(3);                        // video_format
    bits.GetBits(1);                        // video_full_range_flag
    if (bits.GetBits(1)) bits.GetBits(24);  // colour primaries, transfer, matrix
  }
  if (bits.GetBits(1)) {  // chroma_loc_info_present_flag
    bits.GetUE();
    bits.GetUE();
  }
  if (!bits.GetBits(1)) return;  // timing_info_present_flag
  const uint32_t unitsInTick = bits.GetBits(32);
  const uint32_t timeScale = bits.GetBits(32);
  bits.GetBits(1);  // fixed_frame_rate_flag
  // A tick of 0 units is outside the standard: the rate stays as it was.
  if (unitsInTick == 0) return;
  const double rate = static_cast<double>(timeScale) / (2.0 * static_cast<double>(unitsInTick));
  frameRate = static_cast<float>(rate);
  const int whole = rate >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(rate);
  QUORL::DEBUG::PrintW(4, "VIDEOCODECH264::ReadVUI", u"FPS: %d", whole);
}
