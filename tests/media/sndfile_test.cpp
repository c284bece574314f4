// Sound files opened through FFmpeg: whole decoding against ffmpeg's own
// output, channels, durations, streamed opening, and the files refused.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LOADBUDGET.h"
#include "LogCapture.h"
#include "MEDIACODEC.h"
#include "MEDIAFILE.h"
#include "MEDIAFRAMEREADER.h"
#include "SNDFACTORY.h"
#include "STOPREQUEST.h"
#include "ZBUFFER.h"
#include "sound_fixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace {
std::vector<unsigned char> Pcm(const SNDFILE& file) {
  const ZBUFFER* pcm = file.GetData();
  if (!pcm || pcm->GetSize() == 0) return {};
  return std::vector<unsigned char>(pcm->Get(), pcm->Get() + pcm->GetSize());
}

// Opens a static sound through the sound factory, as the back end does.
std::unique_ptr<SNDFILE> OpenStatic(const std::string& name) {
  std::unique_ptr<SNDFILE> file(QUORL::FACTORY::Instance()->GetSoundFactory()->CreateSoundFile());
  if (!file || !file->Open(SoundFixture(name), name.c_str(), false)) return nullptr;
  return file;
}

bool HasLine(const LogCapture& log, int level, const std::string& source, const std::string& text) {
  for (const LogLine& line : log.lines)
    if (line.level == level && line.source == source && line.text == text) return true;
  return false;
}
}  // namespace

using SoundFile = SoundOn;

TEST_F(SoundFile, DecodesEveryGoodFixtureExactlyAsFfmpegDoes) {
  struct Case {
    const char* name;
    int channels;
  };
  // Short frames, delayed frames, a cover picture, a minute (sized from its
  // duration), a minute that has to grow the work array past one step, and
  // files whose duration is the file's or nobody's.
  const Case cases[] = {{"mono.mp3", 1}, {"stereo.ogg", 2},    {"plain.wav", 2}, {"cover.mp3", 1},  {"long.ogg", 2},
                        {"long.mp3", 2}, {"longnodur.mka", 2}, {"nodur.mka", 2}, {"filedur.nut", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<SNDFILE> file = OpenStatic(c.name);
    ASSERT_NE(file, nullptr);
    const std::vector<unsigned char> reference = ReferencePcm(c.name);
    ASSERT_FALSE(reference.empty());
    const std::vector<unsigned char> pcm = Pcm(*file);
    EXPECT_EQ(pcm.size(), reference.size());
    EXPECT_TRUE(pcm == reference) << "decoded bytes differ from ffmpeg's";
    EXPECT_EQ(file->GetChannels(), c.channels);
    EXPECT_EQ(file->GetRate(), 44100);
    EXPECT_EQ(file->GetName(), c.name);
    EXPECT_EQ(file->GetCodec(), nullptr) << "a static sound keeps no codec";
    // Whatever source the duration came from, it agrees with the samples.
    const double seconds = static_cast<double>(reference.size()) / (2.0 * c.channels * 44100);
    EXPECT_NEAR(file->GetDuration(), seconds, 0.06);
    EXPECT_NEAR(file->GetTotalSamples(), seconds * 44100 * c.channels, 0.06 * 44100 * c.channels);
  }
}

TEST_F(SoundFile, MonoToneKeepsItsPitch) {
  std::unique_ptr<SNDFILE> file = OpenStatic("mono.mp3");
  ASSERT_NE(file, nullptr);
  const ZBUFFER* pcm = file->GetData();
  ASSERT_NE(pcm, nullptr);
  const size_t count = pcm->GetSize() / 2;
  std::vector<int16_t> samples(count);
  std::memcpy(samples.data(), pcm->Get(), count * 2);
  int rises = 0;
  for (size_t i = 1; i < count; ++i) rises += samples[i - 1] < 0 && samples[i] >= 0;
  const double frequency = rises / (static_cast<double>(count) / 44100.0);
  EXPECT_NEAR(frequency, 440.0, 440.0 * 0.02);
}

TEST_F(SoundFile, DurationFallsBackToTheFileThenToTheDecodedSamples) {
  // NUT written to a pipe: no stream duration, a file duration (a little
  // short of the samples, which tells the two sources apart).
  std::unique_ptr<SNDFILE> nut = OpenStatic("filedur.nut");
  ASSERT_NE(nut, nullptr);
  EXPECT_GT(nut->GetDuration(), 0.4f);
  EXPECT_LT(nut->GetDuration(), 0.499f);
  // Matroska written to a pipe: no duration anywhere; the PCM decides.
  std::unique_ptr<SNDFILE> mka = OpenStatic("nodur.mka");
  ASSERT_NE(mka, nullptr);
  const uint32_t bytes = mka->GetData()->GetSize();
  EXPECT_EQ(mka->GetTotalSamples(), static_cast<int>(bytes / 2));
  EXPECT_FLOAT_EQ(mka->GetDuration(), static_cast<float>(bytes / 4) / 44100.0f);
}

TEST_F(SoundFile, ChannelLayoutThatSaysNothingTakesTheCount) {
  SNDCODECFFMPEG codec;
  ASSERT_TRUE(codec.SetFile(SoundFixture("plain.wav")));
  auto* reader = static_cast<MEDIAFRAMEREADERLIBAV*>(codec.GetFrameReader());
  EXPECT_EQ(reader->GetAudioContext()->ch_layout.order, AV_CHANNEL_ORDER_UNSPEC);
  ASSERT_TRUE(codec.Ini());
  EXPECT_EQ(codec.GetChannels(), 2);
  const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  EXPECT_EQ(av_channel_layout_compare(&reader->GetAudioContext()->ch_layout, &stereo), 0);
}

TEST_F(SoundFile, RefusedFilesSayWhy) {
  struct Case {
    const char* name;
    std::vector<LogLine> lines;  // level, source, text of the lines expected
  };
  const std::string noChannels = "AUDIO DECODE ERROR: no channel information";
  const Case cases[] = {
      {"s51.flac", {{4, "SNDCODECFFMPEG::Ini", noChannels}}},
      {"empty.mp3",
       {{4, "MEDIAFRAMEREADERLIBAV::init_demuxer", "format uninitialized"},
        {4, "SNDCODECFFMPEG::SetFile", "Can't Open File " + SoundFixture("empty.mp3")}}},
      {"x.mp3",
       {{4, "MEDIAFRAMEREADERLIBAV::init_demuxer", "format uninitialized"},
        {4, "SNDCODECFFMPEG::SetFile", "Can't Open File " + SoundFixture("x.mp3")}}},
      {"cover.png", {}},  // a picture: no audio stream, no line of its own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    std::unique_ptr<SNDFILE> file(QUORL::FACTORY::Instance()->GetSoundFactory()->CreateSoundFile());
    EXPECT_FALSE(file->Open(SoundFixture(c.name), c.name, false));
    EXPECT_EQ(file->GetData(), nullptr);
    EXPECT_EQ(file->GetCodec(), nullptr);
    std::vector<LogLine> warnings;
    for (const LogLine& line : log.lines)
      if (line.level >= 3) warnings.push_back(line);
    ASSERT_EQ(warnings.size(), c.lines.size());
    for (size_t i = 0; i < warnings.size(); ++i) {
      EXPECT_EQ(warnings[i].source, c.lines[i].source);
      EXPECT_EQ(warnings[i].text, c.lines[i].text);
    }
  }
}

TEST_F(SoundFile, MissingPathFailsWithoutALineOfItsOwn) {
  LogCapture log;
  std::unique_ptr<SNDFILE> file(QUORL::FACTORY::Instance()->GetSoundFactory()->CreateSoundFile());
  EXPECT_FALSE(file->Open(SoundFixture("absent.ogg"), "absent", false));
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(SoundFile, ReaderSaysWhatItOpens) {
  LogCapture log;
  ASSERT_NE(OpenStatic("mono.mp3"), nullptr);
  const std::string path = SoundFixture("mono.mp3");
  EXPECT_TRUE(HasLine(log, 1, "MEDIAFRAMEREADERLIBAV::OpenFile",
                      "File " + path + " " + std::to_string(ReadBytes(path).size())));
}

TEST_F(SoundFile, StreamedOpenKeepsTheCodecAndReopenStartsOver) {
  std::unique_ptr<SNDFILE> file(QUORL::FACTORY::Instance()->GetSoundFactory()->CreateSoundFile());
  ASSERT_TRUE(file->Open(SoundFixture("stereo.ogg"), "music", true));
  EXPECT_EQ(file->GetData(), nullptr);
  EXPECT_EQ(file->GetChannels(), 2);
  EXPECT_EQ(file->GetRate(), 44100);
  EXPECT_NEAR(file->GetDuration(), 0.5, 0.01);
  EXPECT_EQ(file->GetTotalSamples(), 44100);
  auto* codec = dynamic_cast<SNDCODECFFMPEG*>(file->GetCodec());
  ASSERT_NE(codec, nullptr);

  // Some of the stream is played...
  for (int i = 0; i < 3; ++i) {
    MEDIAPACKET packet{};
    codec->GetFrameReader()->ReadPacket(&packet);
    delete[] packet.data;
  }
  // ...then the element starts again: a new codec from the first packet.
  EXPECT_TRUE(file->Reopen());
  auto* again = dynamic_cast<SNDCODECFFMPEG*>(file->GetCodec());
  ASSERT_NE(again, nullptr);
  ZBUFFER all;
  ASSERT_TRUE(again->DecodeAll(&all));
  const std::vector<unsigned char> reference = ReferencePcm("stereo.ogg");
  ASSERT_EQ(all.GetSize(), reference.size());
  EXPECT_EQ(std::memcmp(all.Get(), reference.data(), reference.size()), 0);
}

TEST_F(SoundFile, PacketsDecodeOneByOneAsWhole) {
  // The stream element's road: packet after packet into a buffer, then the
  // empty packet at the end drains the decoder.
  SNDCODECFFMPEG codec;
  ASSERT_TRUE(codec.SetFile(SoundFixture("long.mp3")));
  ASSERT_TRUE(codec.Ini());
  std::vector<unsigned char> pcm;
  int packets = 0;
  while (!codec.GetFrameReader()->IsAtEnd()) {
    MEDIAPACKET packet{};
    packets += codec.GetFrameReader()->ReadPacket(&packet);
    ZBUFFER chunk;
    ASSERT_TRUE(codec.DecodePacketInto(&chunk, &packet));
    EXPECT_EQ(packet.data, nullptr) << "the codec releases the packet's bytes";
    pcm.insert(pcm.end(), chunk.Get(), chunk.Get() + chunk.GetSize());
  }
  EXPECT_GT(packets, 2000);
  EXPECT_TRUE(pcm == ReferencePcm("long.mp3"));
}

TEST_F(SoundFile, ForeignPacketsNeverReachTheAudioDecoder) {
  SNDCODECFFMPEG codec;
  ASSERT_TRUE(codec.SetFile(SoundFixture("mono.mp3")));
  ASSERT_TRUE(codec.Ini());
  MEDIAPACKET packet{};
  ASSERT_TRUE(codec.GetFrameReader()->ReadPacket(&packet));
  packet.type = 0;  // as a packet of a stream nobody chose is handed out
  unsigned char* bytes = nullptr;
  int size = -1;
  EXPECT_TRUE(codec.DecodePacket(&bytes, &packet, &size));
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(packet.data, nullptr);
}

TEST_F(SoundFile, SavesTheRawSamples) {
  std::unique_ptr<SNDFILE> file = OpenStatic("stereo.ogg");
  ASSERT_NE(file, nullptr);
  const std::string out = std::string(QUORL_SOUND_FIXTURES) + "/saved-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw";
  ASSERT_TRUE(file->SaveRaw(out));
  EXPECT_TRUE(ReadBytes(out) == ReferencePcm("stereo.ogg"));
  std::remove(out.c_str());
}

TEST_F(SoundFile, LoadThreadsDecodeSideBySide) {
  // Each file has its own codec, reader and file object: loads on several
  // threads at once give each its whole, exact PCM.
  // The platform's caches are filled from one thread, before the loads.
  QUORL::FACTORY::Instance()->GetSoundFactory();
  QUORL::FACTORY::Instance()->GetGraphicsFactory();
  const char* names[] = {"mono.mp3", "stereo.ogg", "plain.wav", "cover.mp3"};
  bool same[4] = {};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] {
      std::unique_ptr<SNDFILE> file = OpenStatic(names[i]);
      same[i] = file && Pcm(*file) == ReferencePcm(names[i]);
    });
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(same[i]) << names[i];
}

TEST(SoundFileWithSoundOff, SilentFactoryDecodesNothing) {
  QUORL::FACTORY::Destroy();
  SoundEnabled = false;
  SNDFACTORY* sound = QUORL::FACTORY::Instance()->GetSoundFactory();
  EXPECT_EQ(sound->CreateSoundFile(), nullptr);
  EXPECT_EQ(sound->CreateResampler(), nullptr);
  // A codec made directly opens the file but has no resampler to decode with.
  SNDCODECFFMPEG codec;
  ASSERT_TRUE(codec.SetFile(SoundFixture("mono.mp3")));
  EXPECT_FALSE(codec.Ini());
  QUORL::FACTORY::Destroy();
}

// A sound decoded whole keeps to its limit: refused from its header's
// duration before anything is decoded, or as soon as its PCM passes the
// limit when the header tells nothing; streamed, the same file opens. The
// load's budget and a stop request end a decode the same way.
TEST_F(SoundFile, WholeDecodeKeepsToItsLimitsAndStopsWhenAsked) {
  const std::string limit = std::to_string(SNDFILEFFMPEG::MAX_DECODED_BYTES);
  struct Case {
    const char* name;
    std::string line;  // the start of the one warning or error expected
  };
  const Case cases[] = {
      {"silence.flac", "Sound " + SoundFixture("silence.flac") + " refused: it lasts 600 s, more than the " + limit},
      {"silencenodur.mka", "Sound " + SoundFixture("silencenodur.mka") + " refused: it decodes to more than the " + limit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    std::unique_ptr<SNDFILE> file(QUORL::FACTORY::Instance()->GetSoundFactory()->CreateSoundFile());
    EXPECT_FALSE(file->Open(SoundFixture(c.name), c.name, false));
    EXPECT_EQ(file->GetData(), nullptr);
    const std::vector<LogLine> lines = log.From("SNDFILEFFMPEG::Open");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 4);
    EXPECT_EQ(lines[0].text.rfind(c.line, 0), 0u) << lines[0].text;
    std::unique_ptr<SNDFILE> streamed(QUORL::FACTORY::Instance()->GetSoundFactory()->CreateSoundFile());
    EXPECT_TRUE(streamed->Open(SoundFixture(c.name), c.name, true));
  }

  {
    // A minute of stereo (10,584,000 bytes) in a budget of a megabyte.
    LogCapture log;
    const QUORL::LOADBUDGET::SCOPE budget(1 << 20);
    EXPECT_EQ(OpenStatic("long.ogg"), nullptr);
    const std::vector<LogLine> lines = log.From("SNDFILEFFMPEG::Open");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("refused: its "), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find("past its budget of 1048576 bytes"), std::string::npos) << lines[0].text;
    EXPECT_LE(QUORL::LOADBUDGET::Charged(), uint64_t(1) << 20);
  }

  LogCapture log;
  QUORL::STOPREQUEST::Request();
  EXPECT_EQ(OpenStatic("long.ogg"), nullptr);
  QUORL::STOPREQUEST::Clear();
  EXPECT_EQ(log.TextsFrom("SNDFILEFFMPEG::Open"),
            std::vector<std::string>{"Sound " + SoundFixture("long.ogg") + " not decoded: the program is ending"});
  EXPECT_NE(OpenStatic("long.ogg"), nullptr);
}

// A request made while a minute of music decodes ends the decode.
TEST_F(SoundFile, AStopRequestDuringAWholeDecodeEndsIt) {
  LogCapture log;
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QUORL::STOPREQUEST::Request();
  });
  const bool decoded = OpenStatic("long.mp3") != nullptr;
  stopper.join();
  QUORL::STOPREQUEST::Clear();
  EXPECT_FALSE(decoded);
  EXPECT_EQ(log.TextsFrom("SNDFILEFFMPEG::Open"),
            std::vector<std::string>{"Sound " + SoundFixture("long.mp3") + " not decoded: the program is ending"});
}
