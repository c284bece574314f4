// Mutation fuzz: flipped bytes and cut files through SNDFILE::Open. Every
// open either fails or yields whole frames of its channels; the sanitizers
// watch the rest. Fixed seed and count, so a failure repeats: 250 mutations
// of each fixture, a few seconds under the sanitizers (FFmpeg's own
// allocations make each open slow).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "LOG.h"
#include "MEDIAFILE.h"
#include "SNDFACTORY.h"
#include "ZBUFFER.h"
#include "sound_fixtures.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {
// A fixed count, not a time budget: what runs must not depend on how busy
// the machine is.
constexpr int mutationsPerFixture = 250;

struct Fixture {
  const char* name;
  // Whether some mutations must still open. Not for a refused 5.1 file, nor
  // for an Ogg whose sound sits in one page (any damage loses it all).
  bool someOpen;
};

void PrintTo(const Fixture& fixture, std::ostream* out) { *out << fixture.name; }

class SoundFuzz : public SoundOn, public ::testing::WithParamInterface<Fixture> {
 protected:
  void SetUp() override {
    SoundOn::SetUp();
    previousLevel = QUORL::DEBUG::GetLevel();
    QUORL::DEBUG::SetLevel(5);  // thousands of refusals would only be noise
    av_log_set_level(AV_LOG_QUIET);
  }
  void TearDown() override {
    av_log_set_level(AV_LOG_INFO);
    QUORL::DEBUG::SetLevel(previousLevel);
    SoundOn::TearDown();
  }
  int previousLevel = 0;
};

std::vector<unsigned char> Mutate(const std::vector<unsigned char>& original, std::mt19937& random) {
  std::vector<unsigned char> bytes = original;
  if (random() % 4 == 0) {
    bytes.resize(random() % bytes.size());  // cut anywhere, down to nothing
    return bytes;
  }
  const int flips = 1 + static_cast<int>(random() % 8);
  for (int i = 0; i < flips; ++i) {
    // Mostly near the start, where headers live; sometimes anywhere.
    size_t reach = random() % 2 ? std::min<size_t>(bytes.size(), 512) : bytes.size();
    bytes[random() % reach] ^= static_cast<unsigned char>(1 + random() % 255);
  }
  return bytes;
}
}  // namespace

TEST_P(SoundFuzz, MutatedFilesNeverBreakTheDecoder) {
  const Fixture fixture = GetParam();
  const std::vector<unsigned char> original = ReadBytes(SoundFixture(fixture.name));
  ASSERT_FALSE(original.empty());
  const std::string path = std::string(QUORL_SOUND_FIXTURES "/fuzz-") + fixture.name;
  std::mt19937 random(20261214u);
  SNDFACTORY* sound = QUORL::FACTORY::Instance()->GetSoundFactory();
  int opened = 0;
  for (int i = 0; i < mutationsPerFixture; ++i) {
    const std::vector<unsigned char> bytes = Mutate(original, random);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::unique_ptr<SNDFILE> file(sound->CreateSoundFile());
    if (!file->Open(path, "fuzz", false)) continue;
    ++opened;
    ASSERT_TRUE(file->GetChannels() == 1 || file->GetChannels() == 2) << "mutation " << i;
    ASSERT_NE(file->GetData(), nullptr) << "mutation " << i;
    EXPECT_EQ(file->GetData()->GetSize() % (2u * file->GetChannels()), 0u) << "mutation " << i;
  }
  std::remove(path.c_str());
  RecordProperty("opened", opened);
  if (fixture.someOpen) {
    EXPECT_GT(opened, 0) << "no mutation opened: the fuzz reached no decoding";
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SoundFuzz,
                         ::testing::Values(Fixture{"mono.mp3", true}, Fixture{"stereo.ogg", false},
                                           Fixture{"paged.ogg", true}, Fixture{"plain.wav", true},
                                           Fixture{"s51.flac", false}, Fixture{"cover.mp3", true},
                                           Fixture{"nodur.mka", true}, Fixture{"filedur.nut", true}),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == '.') c = '_';
                           return name;
                         });
