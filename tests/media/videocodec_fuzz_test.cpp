// Damaged MP4 files through the whole codec: mutations of two fixtures
// (fixed seed) are opened, started and played for 50 frames. None may crash
// or upset the sanitizers; what each one shows does not matter. The count is
// held to what runs in a few seconds: nearly all the time goes to the two
// decoders FFmpeg opens for every file (20 to 70 ms a file under the
// sanitizers). Longer runs: raise `files` by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "FACTORY.h"
#include "LOG.h"
#include "LogCapture.h"
#include "video_fixtures.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

std::vector<unsigned char> Mutate(std::vector<unsigned char> bytes, std::mt19937& random) {
  std::uniform_int_distribution<size_t> at(0, bytes.size() - 1);
  std::uniform_int_distribution<int> value(0, 255);
  switch (random() % 4) {
    case 0:  // a few bytes anywhere
      for (int i = 1 + random() % 8; i > 0; --i) bytes[at(random)] = static_cast<unsigned char>(value(random));
      break;
    case 1:  // cut short
      bytes.resize(at(random));
      break;
    case 2: {  // a run of one byte (box sizes and counts become huge or zero)
      const size_t start = at(random);
      const unsigned char fill = random() % 2 ? 0xff : 0x00;
      for (size_t i = start; i < std::min(bytes.size(), start + 4 + random() % 12); ++i) bytes[i] = fill;
      break;
    }
    default: {  // a piece copied over another
      const size_t from = at(random), to = at(random), length = 1 + random() % 64;
      for (size_t i = 0; i < length && from + i < bytes.size() && to + i < bytes.size(); ++i)
        bytes[to + i] = bytes[from + i];
      break;
    }
  }
  return bytes;
}

}  // namespace

TEST(VideoCodecFuzz, DamagedFilesPlayFiftyFramesWithoutFault) {
  constexpr int files = 160;
  QUORL::LOG::GetInstance()->SetEnabled(false);
  const int previousLevel = av_log_get_level();
  av_log_set_level(AV_LOG_QUIET);
  LogCapture quiet;
  const int previousPrintLevel = QUORL::DEBUG::GetLevel();
  QUORL::DEBUG::SetLevel(5);  // the codec's lines for hundreds of files cost more than the files

  const std::vector<unsigned char> sources[2] = {ReadVideoBytes(VideoFixture("red.mp4")),
                                                 ReadVideoBytes(VideoFixture("av.mp4"))};
  ASSERT_FALSE(sources[0].empty());
  ASSERT_FALSE(sources[1].empty());
  const std::string folder = testing::TempDir() + "videofuzz";
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/damaged.mp4";

  std::mt19937 random(6868);
  int played = 0;
  for (int run = 0; run < files; ++run) {
    // Mostly the small video; every tenth the one with sound.
    const std::vector<unsigned char> bytes = Mutate(sources[run % 10 == 9 ? 1 : 0], random);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    OPENEDVIDEO video("", false);
    video.codec->SetFile(path);
    video.codec->Ini();
    played += video.codec->IsPlaying();
    for (int frame = 0; frame < 50; ++frame) video.Frame();
  }
  EXPECT_GT(played, files / 10) << "much damage leaves a file that still starts";

  std::filesystem::remove_all(folder);
  av_log_set_level(previousLevel);
  QUORL::DEBUG::SetLevel(previousPrintLevel);
  QUORL::FACTORY::Destroy();
  QUORL::LOG::DestroyInstance();
}
