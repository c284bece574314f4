// The sequence parameter set reader: sizes and frame rates from hand-written
// parameter sets, the profile-dependent field order, cut-short and untrusted
// input, and the parameter sets x264 wrote into the fixtures.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "FACTORY.h"
#include "LOG.h"
#include "LogCapture.h"
#include "MEDIAFRAMEREADER.h"
#include "VIDEOCODEC.h"
#include "ZVECTOR.h"
#include "video_fixtures.h"

namespace {

// Writes bit fields most significant bit first, with Exp-Golomb codes.
class BITWRITER {
 public:
  // Writes the low bits of value and drops any above them. A count of 0 writes nothing, which UE
  // relies on for the value 0.
  void U(int bits, uint64_t value) {
    for (int i = bits - 1; i >= 0; --i) Bit((value >> i) & 1u);
  }
  // Writes value + 1 in binary after as many zeros as it has digits below its first 1. For 3 the
  // code is 100 with a length of 2, so 00100 goes out; for 0 it is the single bit 1.
  void UE(uint64_t value) {
    const uint64_t code = value + 1;
    int length = 0;
    while ((code >> length) > 1) ++length;
    U(length, 0);
    U(length + 1, code);
  }
  // Maps signed values onto the unsigned code, positives to odd numbers and the rest to even ones:
  // 1 becomes 1, -1 becomes 2, 2 becomes 3 and -8 becomes 16.
  void SE(int64_t value) { UE(value > 0 ? 2 * static_cast<uint64_t>(value) - 1 : 2 * static_cast<uint64_t>(-value)); }
  // The stop bit and the zero bits up to the byte's end.
  ZVECTOR<unsigned char> Finish() {
    // When the fields end on a byte boundary, the stop bit opens a new byte of 0x80. The bits go
    // into the writer itself, so Finish is called once, after the last field.
    Bit(1);
    while (used != 0) Bit(0);
    ZVECTOR<unsigned char> payload;
    for (unsigned char byte : bytes) payload.Add(byte);
    return payload;
  }

 private:
  void Bit(uint64_t bit) {
    // A byte is added only when a bit needs it, so bytes.back() below is valid even for the first
    // bit.
    if (used == 0) bytes.push_back(0);
    if (bit) bytes.back() |= static_cast<unsigned char>(0x80u >> used);
    used = (used + 1) % 8;
  }
  std::vector<unsigned char> bytes;
  // Bits filled in the last byte, 0 to 7; 0 means the next bit starts a new byte.
  int used = 0;
};

// A parameter set described field by field. The defaults give Baseline at 1280 by 720: (79 + 1) *
// 16 and (44 + 1) * 16. Write leaves out the NAL header byte and adds no emulation-prevention
// bytes, which is the form ReadSPS is given throughout these tests.
struct SPS {
  uint32_t profile = 66;
  bool scalingLists = false;
  uint32_t pocType = 0;
  uint32_t cycle = 0;  // num_ref_frames_in_pic_order_cnt_cycle (type 1)
  // How many offsets Write really puts out. Kept apart from cycle so that a set can claim more
  // than it holds.
  uint32_t cycleWritten = 0;
  uint32_t widthInMbsMinus1 = 79;
  uint32_t heightInMapUnitsMinus1 = 44;
  uint32_t frameMbsOnly = 1;
  uint32_t crop[4] = {0, 0, 0, 0};  // left, right, top, bottom
  bool vui = false;
  bool timing = false;
  uint32_t unitsInTick = 0;
  uint32_t timeScale = 0;

  // The order and the conditions follow the H.264 syntax. No field carries a label, so one bit too
  // many or too few shifts everything after it.
  ZVECTOR<unsigned char> Write() const {
    BITWRITER w;
    w.U(8, profile);
    w.U(8, 0);
    w.U(8, 40);
    w.UE(0);
    // Only profile 100 gets the chroma fields here; any other value is written with the Baseline
    // layout.
    if (profile == 100) {
      w.UE(1);  // 4:2:0
      w.UE(0);
      w.UE(0);
      w.U(1, 0);
      w.U(1, scalingLists);
      if (scalingLists) {
        // Eight lists: six of 16 entries, then two of 64. One of each kind is present, so both
        // lengths are read. The scale starts at 8, so list 0 climbs from 9 to 24 and never hits
        // the 0 that would end it.
        for (int list = 0; list < 8; ++list) {
          const bool present = list == 0 || list == 6;
          w.U(1, present);
          if (list == 0) {
            for (int j = 0; j < 16; ++j) w.SE(1);  // never reaches 0: all 16 deltas
          } else if (list == 6) {
            w.SE(-8);  // next scale 0: the list ends after one delta
          }
        }
      }
    }
    w.UE(0);
    w.UE(pocType);
    // Type 2 has no fields of its own and falls through both branches.
    if (pocType == 0) {
      w.UE(2);
    } else if (pocType == 1) {
      w.U(1, 0);
      w.SE(-1);
      w.SE(2);
      w.UE(cycle);
      for (uint32_t i = 0; i < cycleWritten; ++i) w.SE(0);
    }
    w.UE(1);
    w.U(1, 0);
    w.UE(widthInMbsMinus1);
    w.UE(heightInMapUnitsMinus1);
    w.U(1, frameMbsOnly);
    // The macroblock-adaptive flag exists only when the frame may be coded as fields.
    if (!frameMbsOnly) w.U(1, 1);
    w.U(1, 1);
    // The four offsets follow only if one of them is not 0; otherwise the flag alone is written.
    const bool cropping = crop[0] || crop[1] || crop[2] || crop[3];
    w.U(1, cropping);
    if (cropping) {
      for (uint32_t offset : crop) w.UE(offset);
    }
    w.U(1, vui);
    if (vui) {
      // Every optional group before the timing is switched on, so the reader must step over each
      // one correctly to find the timing fields.
      w.U(1, 1);  // aspect ratio: Extended_SAR with its two sizes
      w.U(8, 255);
      w.U(16, 4);
      w.U(16, 3);
      w.U(1, 1);  // overscan
      w.U(1, 0);
      w.U(1, 1);  // video signal type with colour description
      w.U(3, 5);
      w.U(1, 0);
      w.U(1, 1);
      w.U(8, 1);
      w.U(8, 1);
      w.U(8, 1);
      w.U(1, 1);  // chroma location
      w.UE(0);
      w.UE(1);
      w.U(1, timing);
      if (timing) {
        w.U(32, unitsInTick);
        w.U(32, timeScale);
        w.U(1, 1);
      }
    }
    return w.Finish();
  }
};

// One row of the table: a parameter set and what reading it must give. An empty printed list means
// that ReadVUI must log nothing.
struct SPSCASE {
  const char* what;
  SPS sps;
  int width;
  int height;
  float fps;
  std::vector<std::string> printed;
};

// Takes a plain function pointer, so the lambdas given to it can't capture anything.
SPS With(void (*edit)(SPS&)) {
  SPS sps;
  edit(sps);
  return sps;
}

}  // namespace

TEST(VideoSPS, SizesAndFrameRatesFromParameterSets) {
  const std::vector<SPSCASE> cases = {
      {"1080p, High, cropped by 4 at the bottom",
       With([](SPS& s) {
         s.profile = 100;
         s.widthInMbsMinus1 = 119;
         s.heightInMapUnitsMinus1 = 67;
         // 68 rows of macroblocks make 1088 lines, and each crop unit takes 2 of them: 1088 - 4 *
         // 2 = 1080.
         s.crop[3] = 4;
       }),
       1920,
       1080,
       25.0f,
       {}},
      {"720p Baseline without cropping nor VUI", SPS{}, 1280, 720, 25.0f, {}},
      {"High with scaling lists",
       With([](SPS& s) {
         s.profile = 100;
         s.scalingLists = true;
       }),
       1280,
       720,
       25.0f,
       {}},
      {"VUI without timing", With([](SPS& s) { s.vui = true; }), 1280, 720, 25.0f, {}},
      {"time scale 50, one unit a tick",
       With([](SPS& s) {
         s.vui = s.timing = true;
         // A frame lasts two ticks, so the rate is 50 / (2 * 1) = 25.
         s.timeScale = 50;
         s.unitsInTick = 1;
       }),
       1280,
       720,
       25.0f,
       {"FPS: 25"}},
      {"60000 / 1001",
       With([](SPS& s) {
         s.vui = s.timing = true;
         // 60000 / (2 * 1001) is about 29.97. The codec keeps the fraction, while the logged line
         // shows 29.
         s.timeScale = 60000;
         s.unitsInTick = 1001;
       }),
       1280,
       720,
       60000.0f / 2002.0f,
       {"FPS: 29"}},
      {"no units in a tick keeps 25 and prints nothing",
       With([](SPS& s) {
         s.vui = s.timing = true;
         // The units stay at 0, which would be the divisor, so the default rate of 25 has to
         // stand.
         s.timeScale = 50;
       }),
       1280,
       720,
       25.0f,
       {}},
      {"interlaced: map units are field pairs, crops count 2",
       With([](SPS& s) {
         s.frameMbsOnly = 0;
         s.heightInMapUnitsMinus1 = 33;
         s.crop[0] = 1;
         s.crop[2] = 2;
       }),
       1278,
       1084,
       25.0f,
       {}},
      {"picture order count type 1",
       With([](SPS& s) {
         s.pocType = 1;
         s.cycle = s.cycleWritten = 3;
       }),
       1280,
       720,
       25.0f,
       {}},
      {"a cycle count past 255 reads 255 offsets",
       With([](SPS& s) {
         s.pocType = 1;
         // The count claims four million, but only 255 offsets are there. A reader that went on
         // past 255 would swallow the size fields, and the width and height below would be wrong.
         s.cycle = 4000000;
         s.cycleWritten = 255;
       }),
       1280,
       720,
       25.0f,
       {}},
  };
  for (const SPSCASE& c : cases) {
    SCOPED_TRACE(c.what);
    ZVECTOR<unsigned char> payload = c.sps.Write();
    // A new codec for each row, so a rate read from one set can't pass for the default of 25 in
    // the next.
    VIDEOCODECH264FFMPEG codec;
    LogCapture log;
    EXPECT_TRUE(codec.ReadSPS(payload));
    EXPECT_EQ(codec.GetWidth(), c.width);
    EXPECT_EQ(codec.GetHeight(), c.height);
    EXPECT_FLOAT_EQ(codec.GetFrameRate(), c.fps);
    ASSERT_EQ(log.TextsFrom("VIDEOCODECH264::ReadVUI"), c.printed);
    if (!c.printed.empty()) {
      EXPECT_EQ(log.From("VIDEOCODECH264::ReadVUI")[0].level, 4);
    }
  }
  QUORL::FACTORY::Destroy();
}

TEST(VideoSPS, BaselineReadsNoChromaFieldsAndHighReadsThem) {
  // The same bits read under the other profile land on other fields.
  SPS high = With([](SPS& s) { s.profile = 100; });
  ZVECTOR<unsigned char> payload = high.Write();
  // Only the profile byte changes. The seven bits of chroma fields that Write put in for profile
  // 100 are now taken for the fields that follow them.
  payload.FastGet(0) = 66;
  VIDEOCODECH264FFMPEG codec;
  codec.ReadSPS(payload);
  EXPECT_FALSE(codec.GetWidth() == 1280 && codec.GetHeight() == 720);

  SPS baseline;
  ZVECTOR<unsigned char> plain = baseline.Write();
  // The other way round: the reader looks for chroma fields that were never written, and takes
  // them from the bits of later ones.
  plain.FastGet(0) = 100;
  codec.ReadSPS(plain);
  EXPECT_FALSE(codec.GetWidth() == 1280 && codec.GetHeight() == 720);
  QUORL::FACTORY::Destroy();
}

TEST(VideoSPS, EmptyAndCutShortInputReadsZeros) {
  VIDEOCODECH264FFMPEG codec;
  ZVECTOR<unsigned char> empty;
  LogCapture log;
  EXPECT_TRUE(codec.ReadSPS(empty));
  // With every field 0 the width is (0 + 1) * 16 = 16. The height is (0 + 1) * 32, because a
  // frame_mbs_only flag of 0 makes each map unit a pair of field rows.
  EXPECT_EQ(codec.GetWidth(), 16);
  EXPECT_EQ(codec.GetHeight(), 32);
  EXPECT_FLOAT_EQ(codec.GetFrameRate(), 25.0f);
  EXPECT_TRUE(log.TextsFrom("VIDEOCODECH264::ReadVUI").empty());

  // Only the profile byte: every later field is 0.
  ZVECTOR<unsigned char> profileOnly;
  profileOnly.Add(100);
  EXPECT_TRUE(codec.ReadSPS(profileOnly));
  EXPECT_EQ(codec.GetWidth(), 16);
  EXPECT_EQ(codec.GetHeight(), 32);
  QUORL::FACTORY::Destroy();
}

TEST(VideoSPS, TheParameterSetsX264WroteGiveTheFixturesSizeAndRate) {
  QUORL::LOG::GetInstance()->SetEnabled(false);
  struct {
    const char* name;
    int width;
    int height;
  } files[] = {{"v1280.mp4", 1280, 720}, {"v330.mp4", 330, 240}};
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    MEDIAFRAMEREADERLIBAV reader;
    reader.SetVideo(true);
    ASSERT_TRUE(reader.OpenFile(VideoFixture(file.name)));
    // The avcC record: six bytes, the first parameter set's length, its NAL.
    ZVECTOR<unsigned char>* avcc = reader.GetExtradata();
    // Covers the reads of bytes 6, 7 and 8 below.
    ASSERT_GT(avcc->GetSize(), 9u);
    // The length is two bytes, high byte first, and counts the NAL header at index 8 as well.
    const uint32_t length = (avcc->Get(6) << 8) | avcc->Get(7);
    ASSERT_LE(8 + length, avcc->GetSize());
    ASSERT_EQ(avcc->Get(8) & 0x1f, 7) << "a sequence parameter set";
    // The reader takes the bytes as they stand, so the emulation-prevention
    // bytes (00 00 03) go first: x264's num_units_in_tick of 1 holds one.
    ZVECTOR<unsigned char> payload;
    int zeros = 0;
    // Starts at 9 to skip the NAL header, since ReadSPS expects the profile byte first.
    for (uint32_t i = 9; i < 8 + length; ++i) {
      const unsigned char byte = avcc->Get(i);
      // A 3 after two zeros is dropped and the count starts over: 00 00 03 01 becomes 00 00 01.
      if (zeros >= 2 && byte == 3) {
        zeros = 0;
        continue;
      }
      zeros = byte == 0 ? zeros + 1 : 0;
      payload.Add(byte);
    }
    // Without its header the set has length - 1 bytes. Fewer than that shows that at least one
    // byte was removed, so the loop above was put to use.
    ASSERT_LT(payload.GetSize(), length - 1) << "the fixture's parameter set holds an emulation-prevention byte";
    VIDEOCODECH264FFMPEG codec;
    LogCapture log;
    codec.ReadSPS(payload);
    // 330 is no multiple of 16: the coded width is 336, so that fixture also tests cropping on a
    // real stream.
    EXPECT_EQ(codec.GetWidth(), file.width);
    EXPECT_EQ(codec.GetHeight(), file.height);
    EXPECT_FLOAT_EQ(codec.GetFrameRate(), 25.0f);
    EXPECT_EQ(log.TextsFrom("VIDEOCODECH264::ReadVUI"), std::vector<std::string>{"FPS: 25"});
  }
  QUORL::FACTORY::Destroy();
  QUORL::LOG::DestroyInstance();
}

TEST(VideoSPS, TenThousandRandomPayloadsReadWithoutFault) {
  // A fixed seed, so a failing run can be repeated with the same payloads.
  std::mt19937 random(68);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> size(0, 48);
  // One codec reads all the payloads, so whatever one leaves behind is still there for the next.
  VIDEOCODECH264FFMPEG codec;
  LogCapture log;  // keeps the FPS lines off the output
  for (int run = 0; run < 10000; ++run) {
    ZVECTOR<unsigned char> payload;
    const int count = size(random);
    for (int i = 0; i < count; ++i) payload.Add(static_cast<unsigned char>(byte(random)));
    // Half of them look like the profiles with chroma fields and type 1 counts.
    if (count > 0 && run % 2) payload.FastGet(0) = 100;
    ASSERT_TRUE(codec.ReadSPS(payload));
    // Comparing the rate with itself fails only for NaN, which a division of zero by zero would
    // give.
    ASSERT_TRUE(codec.GetFrameRate() >= 0.0f && codec.GetFrameRate() == codec.GetFrameRate());
  }
  QUORL::FACTORY::Destroy();
}
