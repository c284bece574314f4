// The FFmpeg frame reader: which packets it hands out and how, its end and
// rewind, and the I/O callbacks over the engine's file object.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "GRPFACTORY.h"
#include "GRPFILE.h"
#include "LogCapture.h"
#include "MEDIAFRAMEREADER.h"
#include "sound_fixtures.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
// A record whose every field says "untouched".
MEDIAPACKET Sentinel() {
  // The pointer value 0x1 is only ever compared, so a record that still holds it must not have its
  // data freed.
  MEDIAPACKET packet;
  packet.data = reinterpret_cast<unsigned char*>(0x1);
  packet.size = -7;
  packet.pts = packet.dts = -7;
  packet.duration = -7.0;
  packet.type = -7;
  return packet;
}

// Has to list the same values as Sentinel; a field added to one belongs in the other too, or a
// stray write to it goes unseen.
bool Untouched(const MEDIAPACKET& p) {
  return p.data == reinterpret_cast<unsigned char*>(0x1) && p.size == -7 && p.pts == -7 && p.dts == -7 &&
         p.duration == -7.0 && p.type == -7;
}
}  // namespace

using FrameReader = SoundOn;

// ReadPacket answers false both for a dropped packet and at the end, so the loop asks IsAtEnd
// again after each false to tell the two apart.
TEST_F(FrameReader, DropsTheCoverPictureOfASoundReader) {
  MEDIAFRAMEREADERLIBAV reader;
  reader.SetAudio(true);
  LogCapture log;
  ASSERT_TRUE(reader.OpenFile(SoundFixture("cover.mp3")));
  EXPECT_TRUE(log.From("MEDIAFRAMEREADERLIBAV::init_demuxer").empty()) << "no video wanted, no \"video enabled\"";

  int audio = 0, dropped = 0;
  while (!reader.IsAtEnd()) {
    // A fresh zeroed record each pass gives the null check below its meaning and makes the
    // delete[] harmless when nothing was handed out.
    MEDIAPACKET packet{};
    if (reader.ReadPacket(&packet)) {
      EXPECT_EQ(packet.type, MEDIAPACKET::TYPE_AUDIO);
      EXPECT_GT(packet.size, 0);
      // 1152 samples at 44,100 Hz last about 0.0261 seconds.
      EXPECT_NEAR(packet.duration, 1152.0 / 44100.0, 1e-6) << "an MP3 frame's length in seconds";
      ++audio;
    } else if (!reader.IsAtEnd()) {
      EXPECT_EQ(packet.data, nullptr) << "a dropped packet leaves the record alone";
      ++dropped;
    }
    // The caller owns the bytes of a packet it was handed and frees them as an array.
    delete[] packet.data;
  }
  EXPECT_EQ(dropped, 1) << "the picture's one packet";
  EXPECT_GT(audio, 15);
  // The reader counts the packets it hands out, so the dropped picture is missing from its total.
  EXPECT_EQ(reader.GetPacketCount(), audio);
}

TEST_F(FrameReader, TypesPacketsByStreamAndTimesOnlyForAudioReaders) {
  // Video alone: the picture comes out as type 1 without a duration, the
  // sound's packets are dropped.
  MEDIAFRAMEREADERLIBAV pictures;
  pictures.SetVideo(true);
  LogCapture log;
  ASSERT_TRUE(pictures.OpenFile(SoundFixture("cover.mp3")));
  EXPECT_EQ(log.TextsFrom("MEDIAFRAMEREADERLIBAV::init_demuxer"), std::vector<std::string>{"video enabled"});
  EXPECT_EQ(pictures.GetVideoWidth(), 16);
  EXPECT_EQ(pictures.GetVideoHeight(), 16);
  int video = 0, others = 0;
  while (!pictures.IsAtEnd()) {
    MEDIAPACKET packet{};
    if (pictures.ReadPacket(&packet)) {
      EXPECT_EQ(packet.type, MEDIAPACKET::TYPE_VIDEO);
      EXPECT_EQ(packet.duration, 0.0);
      ++video;
    } else {
      // Adds one for a dropped packet and nothing for the final false, which comes with the end
      // flag set.
      others += !pictures.IsAtEnd();
    }
    delete[] packet.data;
  }
  EXPECT_EQ(video, 1);
  EXPECT_GT(others, 15);

  // Both: the picture is still type 1, the sound type 2.
  MEDIAFRAMEREADERLIBAV both;
  both.SetVideo(true);
  both.SetAudio(true);
  ASSERT_TRUE(both.OpenFile(SoundFixture("cover.mp3")));
  // Four slots match the mask below, so even an unexpected type cannot index outside the array.
  int kinds[4] = {};
  MEDIAPACKET packet{};
  // With both streams wanted nothing is dropped, so here the first false can only mean the end; a
  // dropped packet would stop this loop early.
  while (both.ReadPacket(&packet)) {
    ++kinds[packet.type & 3];
    delete[] packet.data;
    // Clearing the record after the free keeps no stale pointer in it when the last read fails.
    packet = MEDIAPACKET{};
  }
  EXPECT_EQ(kinds[1], 1);
  EXPECT_GT(kinds[2], 15);
}

TEST_F(FrameReader, AfterTheEndAnswersFalseAndRewindClearsOnlyEndOfStream) {
  MEDIAFRAMEREADERLIBAV reader;
  reader.SetAudio(true);
  ASSERT_TRUE(reader.OpenFile(SoundFixture("stereo.ogg")));
  MEDIAPACKET first{};
  ASSERT_TRUE(reader.ReadPacket(&first));
  // The first packet is kept aside for the comparison after the rewind; the rest are freed as they
  // come.
  for (MEDIAPACKET packet{}; reader.ReadPacket(&packet); packet = MEDIAPACKET{}) delete[] packet.data;
  EXPECT_TRUE(reader.IsAtEnd());
  EXPECT_TRUE(reader.IsEndOfStream());

  MEDIAPACKET after = Sentinel();
  EXPECT_FALSE(reader.ReadPacket(&after));
  EXPECT_TRUE(Untouched(after));

  // A rewind makes packets available again, but a loop conditioned on IsAtEnd would not run once;
  // after a rewind go by the result of ReadPacket.
  reader.Rewind();
  EXPECT_FALSE(reader.IsEndOfStream());
  EXPECT_TRUE(reader.IsAtEnd()) << "the end flag outlives a rewind";
  MEDIAPACKET again{};
  ASSERT_TRUE(reader.ReadPacket(&again));
  EXPECT_EQ(again.pts, first.pts);
  ASSERT_EQ(again.size, first.size);
  EXPECT_EQ(std::memcmp(again.data, first.data, first.size), 0);
  delete[] first.data;
  delete[] again.data;
}

TEST_F(FrameReader, UnopenedReaderAndNullRecord) {
  MEDIAFRAMEREADERLIBAV reader;
  MEDIAPACKET packet = Sentinel();
  EXPECT_FALSE(reader.ReadPacket(&packet)) << "nothing open";
  EXPECT_TRUE(Untouched(packet));
  EXPECT_TRUE(reader.IsAtEnd());

  MEDIAFRAMEREADERLIBAV open;
  open.SetAudio(true);
  ASSERT_TRUE(open.OpenFile(SoundFixture("mono.mp3")));
  // A missing record is not the end: the call fails, the count stays at zero and the reader can go
  // on.
  EXPECT_FALSE(open.ReadPacket(nullptr)) << "without a record the packet is dropped";
  EXPECT_EQ(open.GetPacketCount(), 0);
  EXPECT_FALSE(open.IsAtEnd());

  EXPECT_FALSE(reader.OpenFile(SoundFixture("absent.mp3")));
  // The version comes from the linked libavformat, so it is available even though this reader
  // never opened a file.
  EXPECT_EQ(reader.GetVersion(), static_cast<int>(avformat_version()));
}

TEST_F(FrameReader, CallbacksReadAndSeekTheEngineFile) {
  const std::string path = SoundFixture("x.mp3");
  const int64_t size = static_cast<int64_t>(ReadBytes(path).size());
  std::unique_ptr<GRPFILE> file(QUORL::FACTORY::Instance()->GetGraphicsFactory()->CreateFile());
  ASSERT_EQ(file->Open(path, GRPFILE::MODE_READ), 0u);

  struct Seek {
    int64_t offset;
    int whence;
    int64_t expected;  // the answer; the position afterwards too when >= 0
  };
  // The rows run in order on one file, each starting where the last one left it: 10, then 10 + 5 =
  // 15, and so on. AVSEEK_FORCE is a flag added to whence and must not hide the SEEK_SET under it.
  // Cut to 32 bits, the offset 2^33 would become 0 and pass for a valid seek to the start.
  const Seek seeks[] = {
      {10, SEEK_SET, 10},
      {5, SEEK_CUR, 15},
      {-4, SEEK_END, size - 4},
      {3, SEEK_SET | AVSEEK_FORCE, 3},
      {-1, SEEK_SET, AVERROR(EINVAL)},                // before the start: refused, nothing moves
      {int64_t{1} << 33, SEEK_SET, AVERROR(EINVAL)},  // beyond 32-bit distances
  };
  int64_t position = 0;
  for (const Seek& s : seeks) {
    SCOPED_TRACE(s.offset);
    EXPECT_EQ(MEDIAFRAMEREADERLIBAV::SeekCallback(file.get(), s.offset, s.whence), s.expected);
    // A refused seek leaves the expected position at 3, where the last good row put it.
    if (s.expected >= 0) position = s.expected;
    EXPECT_EQ(static_cast<int64_t>(file->GetPosition()), position);
  }
  EXPECT_EQ(MEDIAFRAMEREADERLIBAV::SeekCallback(file.get(), 0, AVSEEK_SIZE), size);
  EXPECT_EQ(static_cast<int64_t>(file->GetPosition()), position) << "the size query does not move";
  EXPECT_EQ(MEDIAFRAMEREADERLIBAV::SeekCallback(file.get(), 0, 77), position) << "unknown whence: where it is";

  // Only 3 bytes remain for a buffer of 8, so the first read is short; the next must answer
  // AVERROR_EOF, because FFmpeg does not take 0 as the end.
  uint8_t buffer[8];
  ASSERT_EQ(MEDIAFRAMEREADERLIBAV::SeekCallback(file.get(), -3, SEEK_END), size - 3);
  EXPECT_EQ(MEDIAFRAMEREADERLIBAV::ReadCallback(file.get(), buffer, sizeof buffer), 3);
  EXPECT_EQ(MEDIAFRAMEREADERLIBAV::ReadCallback(file.get(), buffer, sizeof buffer), AVERROR_EOF);
}
