// The FFmpeg H.264 codec without a GL context: pictures copied into the
// planes byte for byte as ffmpeg decodes them, the frame period, the packet
// queue and its limit, the end of the file, audio kept out of the queue,
// dropped pictures, and the failures of opening.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FACTORY.h"
#include "LOG.h"
#include "LogCapture.h"
#include "MEDIAFRAMEREADER.h"
#include "VIDEOCODEC.h"
#include "ZBUFFER.h"
#include "video_fixtures.h"

namespace {

class VideoCodec : public ::testing::Test {
 protected:
  // Switches off the log object itself; LogCapture still receives the lines that the tests below
  // compare.
  void SetUp() override { QUORL::LOG::GetInstance()->SetEnabled(false); }
  void TearDown() override {
    QUORL::FACTORY::Destroy();
    QUORL::LOG::DestroyInstance();
  }
};

// A reader that hands out packets of a scripted kind and size, counting reads.
class SCRIPTEDREADER : public MEDIAFRAMEREADER {
 public:
  bool ReadPacket(MEDIAPACKET* packet) override {
    ++reads;
    // reads has already been raised, hence the -1: with a script of four kinds, reads 1 and 5 both
    // take entry 0.
    const int type = script.empty() ? MEDIAPACKET::TYPE_VIDEO : script[(reads - 1) % script.size()];
    packet->type = type;
    packet->size = packetSize;
    // The block is handed over with the packet and the reader keeps no pointer to it. The empty
    // parentheses zero it.
    packet->data = new unsigned char[packetSize]();
    return true;
  }
  // The stream never ends, so whenever ReadPackets stops it is by its own limits.
  bool IsEndOfStream() override { return false; }

  std::vector<int> script;  // packet kinds in turn; video only when empty
  int packetSize = 1024 * 1024;
  int reads = 0;
};

// A codec whose frame reader is a scripted one (no file, no decoder).
class SCRIPTEDCODEC : public VIDEOCODECH264FFMPEG {
 public:
  SCRIPTEDCODEC() {
    // The reader made by the base class is deleted before its pointer is overwritten, or it would
    // leak. The codec then owns the scripted one; `scripted` is a second pointer to it that must
    // not be deleted.
    delete reader;
    reader = scripted = new SCRIPTEDREADER;
    SetTimer(timer = new HANDTIMER);
  }
  SCRIPTEDREADER* scripted;
  HANDTIMER* timer;
};

}  // namespace

TEST_F(VideoCodec, FirstPictureEqualsFfmpegsOwnDecodeByteForByte) {
  // 320 and 64 pixels: rows as wide as the decoder's stride, one block per
  // plane; 330: padded rows, copied row by row.
  for (const std::string name : {"v320.mp4", "v330.mp4", "red.mp4"}) {
    SCOPED_TRACE(name);
    OPENEDVIDEO video(name);
    ASSERT_TRUE(video.codec->IsPlaying());
    ASSERT_TRUE(video.FrameUntilPending());
    const std::vector<unsigned char> reference = ReadVideoBytes(VideoFixture(name + ".yuv"));
    ASSERT_FALSE(reference.empty());
    // PlaneBytes joins Y, U and V in the order of the .yuv file, so a missing or wrongly sized
    // plane fails as surely as a wrong byte.
    EXPECT_TRUE(PlaneBytes(*video.codec) == reference) << "the planes differ from ffmpeg's first picture";
  }
}

TEST_F(VideoCodec, PlanesTakeThePicturesSizeAndAreReusedAfterwards) {
  OPENEDVIDEO video("v1280.mp4");
  ASSERT_TRUE(video.FrameUntilPending());
  EXPECT_EQ(video.codec->GetWidth(), 1280);
  EXPECT_EQ(video.codec->GetHeight(), 720);
  // 1280 x 720 is 921600 bytes for Y; U and V are halved both ways, 640 x 360 = 230400 each.
  EXPECT_EQ(video.codec->GetPlane(0)->GetSize(), 921600u);
  EXPECT_EQ(video.codec->GetPlane(1)->GetSize(), 230400u);
  EXPECT_EQ(video.codec->GetPlane(2)->GetSize(), 230400u);
  const uint8_t* block = video.codec->GetPlane(0)->Get();
  video.codec->ReadPackets();  // the upload step clears the pending picture
  ASSERT_TRUE(video.FrameUntilPending());
  EXPECT_EQ(video.codec->GetPlane(0)->Get(), block) << "a picture of the same size reuses the buffer";
}

TEST_F(VideoCodec, ThePeriodHoldsBackTheNextPictureWithoutTouchingTheQueue) {
  OPENEDVIDEO video("v320.mp4");
  EXPECT_EQ(video.codec->GetFramePeriod(), 0) << "no frame rate is known before the first picture";
  // Packets first, then the first Decode, which may run at once.
  for (int i = 0; i < 3; ++i) video.codec->ReadPackets();
  ASSERT_TRUE(video.codec->Decode());
  EXPECT_EQ(video.codec->GetFramePeriod(), 40000000) << "25 frames a second";
  // The timer counts microseconds and the codec nanoseconds, hence the factor of 1000. The clock
  // still stands at 0 here, so the next picture is due at 40000000.
  EXPECT_EQ(video.codec->GetNextFrameTime(), static_cast<int64_t>(video.timer->now) * 1000 + 40000000);

  const uint32_t queued = video.codec->GetQueue().GetSize();
  const int bytes = video.codec->GetQueuedBytes();
  // 39999 microseconds is one short of the 40 ms period, so Decode must refuse and leave its
  // packet queued. One more reaches the due time exactly, and that is enough.
  video.timer->Advance(39999);
  EXPECT_FALSE(video.codec->Decode());
  EXPECT_EQ(video.codec->GetQueue().GetSize(), queued);
  EXPECT_EQ(video.codec->GetQueuedBytes(), bytes);
  video.timer->Advance(1);
  EXPECT_TRUE(video.codec->Decode());
  EXPECT_EQ(video.codec->GetQueue().GetSize(), queued - 1);
}

TEST_F(VideoCodec, DecodeWaitsForPacketsUntilTheEndOfTheFile) {
  OPENEDVIDEO video("v320.mp4");
  EXPECT_FALSE(video.codec->Decode()) << "nothing queued yet";
  // A Decode that finds no packet must not push the due time on, or the first picture would come a
  // period late. An empty queue is not the end of the file either, so playing goes on.
  EXPECT_EQ(video.codec->GetNextFrameTime(), 0);
  EXPECT_TRUE(video.codec->IsPlaying());
}

TEST_F(VideoCodec, PlaysEveryPictureThenSaysPlayingFalseOnce) {
  LogCapture log;
  OPENEDVIDEO video("v320.mp4");
  EXPECT_EQ(log.TextsFrom("VIDEOCODECH264FFMPEG::Ini"), std::vector<std::string>{"Playing True"});
  EXPECT_TRUE(video.codec->IsStarted());
  int pictures = 0;
  int frames = 0;
  // The bound of 200 keeps the test from hanging should the codec never report its end.
  for (; video.codec->IsPlaying() && frames < 200; ++frames) {
    video.timer->Advance(40000);
    video.codec->Decode();
    // Counted between Decode and ReadPackets, because ReadPackets clears the pending picture.
    pictures += video.codec->IsFramePending();
    video.codec->ReadPackets();
    EXPECT_FALSE(video.codec->IsFramePending()) << "ReadPackets uploads the pending picture";
  }
  EXPECT_EQ(pictures, 25) << "one second at 25 frames a second, the decoder drained at the end";
  EXPECT_FALSE(video.codec->IsPlaying());
  EXPECT_TRUE(video.codec->IsEnded());
  ASSERT_EQ(log.TextsFrom("VIDEOCODECH264FFMPEG::Decode"), std::vector<std::string>{"Playing False"});
  EXPECT_EQ(log.From("VIDEOCODECH264FFMPEG::Decode")[0].level, 3);
  EXPECT_TRUE(video.codec->GetQueue().IsEmpty());
  // The byte count has to fall with each packet taken; a remainder would bring the queue limit
  // closer.
  EXPECT_EQ(video.codec->GetQueuedBytes(), 0);
}

TEST_F(VideoCodec, TheSoundtrackNeverReachesTheQueueNorStarvesThePictures) {
  OPENEDVIDEO video("av.mp4");
  ASSERT_TRUE(video.codec->IsPlaying());
  int pictures = 0;
  for (int frames = 0; video.codec->IsPlaying() && frames < 200; ++frames) {
    video.timer->Advance(40000);
    video.codec->Decode();
    pictures += video.codec->IsFramePending();
    video.codec->ReadPackets();
    for (auto* node = video.codec->GetQueue().GetFirst(); node; node = node->GetNext())
      ASSERT_EQ(node->GetData()->type, MEDIAPACKET::TYPE_VIDEO);
  }
  EXPECT_EQ(pictures, 25) << "audio packets between the video ones cost no picture";
}

TEST_F(VideoCodec, ReadingStopsAtTenMebibytesQueuedUntilDecodeTakesAPacket) {
  SCRIPTEDCODEC codec;
  // Each call stops at its first video packet, so ten calls queue ten packets of 1048576 bytes:
  // 10485760, exactly the limit.
  for (int frame = 0; frame < 10; ++frame) codec.ReadPackets();
  EXPECT_EQ(codec.scripted->reads, 10);
  EXPECT_EQ(codec.GetQueuedBytes(), 10485760);
  codec.ReadPackets();
  EXPECT_EQ(codec.scripted->reads, 10) << "at the limit nothing is read";
  // Without a decoder the packet is consumed unseen; reading resumes.
  EXPECT_TRUE(codec.Decode());
  // One packet less leaves 9437184 bytes, below the limit, so the next call makes the eleventh
  // read.
  EXPECT_EQ(codec.GetQueuedBytes(), 9 * 1048576);
  codec.ReadPackets();
  EXPECT_EQ(codec.scripted->reads, 11);
}

TEST_F(VideoCodec, ReadPacketsReadsOnUntilAVideoPacketButAtMostSixteenPackets) {
  SCRIPTEDCODEC codec;
  codec.scripted->packetSize = 16;
  // Three audio packets are read and left out before the video packet ends the call: four reads,
  // one packet queued.
  codec.scripted->script = {MEDIAPACKET::TYPE_AUDIO, MEDIAPACKET::TYPE_AUDIO, MEDIAPACKET::TYPE_AUDIO,
                            MEDIAPACKET::TYPE_VIDEO};
  codec.ReadPackets();
  EXPECT_EQ(codec.scripted->reads, 4);
  EXPECT_EQ(codec.GetQueue().GetSize(), 1u);

  SCRIPTEDCODEC silent;
  silent.scripted->packetSize = 16;
  silent.scripted->script = {MEDIAPACKET::TYPE_AUDIO, MEDIAPACKET::TYPE_SUBTITLE};
  silent.ReadPackets();
  // With no video in the script and a reader that never ends, the cap of sixteen is what ends the
  // call.
  EXPECT_EQ(silent.scripted->reads, 16);
  EXPECT_TRUE(silent.GetQueue().IsEmpty());
}

TEST_F(VideoCodec, APictureArrivingWhileOneIsPendingIsDropped) {
  OPENEDVIDEO video("v320.mp4");
  // Packets are queued beforehand because a ReadPackets call further down would clear the pending
  // picture this test has to keep.
  for (int i = 0; i < 12; ++i) video.codec->ReadPackets();
  // Pictures come out one per due Decode; none is uploaded in between.
  int decodes = 0;
  // The decoder may take several packets before it gives a picture; Decode still answers true for
  // each one it consumes.
  while (!video.codec->IsFramePending() && decodes < 10) {
    video.timer->Advance(40000);
    ASSERT_TRUE(video.codec->Decode());
    ++decodes;
  }
  ASSERT_TRUE(video.codec->IsFramePending());
  for (int i = 0; i < 3; ++i) {
    video.timer->Advance(40000);
    EXPECT_TRUE(video.codec->Decode());
  }
  // The three later Decodes went on taking packets, yet the planes must still hold the first
  // picture.
  EXPECT_TRUE(PlaneBytes(*video.codec) == ReadVideoBytes(VideoFixture("v320.mp4.yuv")))
      << "the first picture stays until it is uploaded";
}

TEST_F(VideoCodec, PicturesInAnotherPixelFormatAreNeverShown) {
  OPENEDVIDEO video("v444.mp4");
  ASSERT_TRUE(video.codec->IsPlaying());
  int decoded = 0;
  for (int frames = 0; video.codec->IsPlaying() && frames < 200; ++frames) {
    decoded += video.Frame();
    EXPECT_FALSE(video.codec->IsFramePending());
  }
  EXPECT_GE(decoded, 25);
  // The planes get their size from a picture that is shown; here none is, so size and width stay 0
  // although the packets were decoded.
  EXPECT_EQ(video.codec->GetPlane(0)->GetSize(), 0u);
  EXPECT_EQ(video.codec->GetWidth(), 0);
}

TEST_F(VideoCodec, OpeningFailuresLeaveTheCodecStoppedWithTheirLines) {
  {
    LogCapture log;
    // The helper calls Ini even after SetFile has failed, so one missing file gives two lines, one
    // from each step.
    OPENEDVIDEO video("x.mp4");
    EXPECT_EQ(video.codec->GetFrameReader(), nullptr);
    EXPECT_FALSE(video.codec->IsPlaying());
    const std::vector<LogLine> open = log.From("VIDEOCODECH264::SetFile");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].text, "Can't Open File " + VideoFixture("x.mp4"));
    EXPECT_EQ(open[0].level, 4);
    ASSERT_EQ(log.TextsFrom("VIDEOCODECH264FFMPEG::Ini"), std::vector<std::string>{"No valid Frame Reader"});
    EXPECT_EQ(log.From("VIDEOCODECH264FFMPEG::Ini")[0].level, 4);
    EXPECT_FALSE(video.codec->Decode());
    video.codec->ReadPackets();  // nothing to read from, nothing happens
  }
  {
    LogCapture log;
    // This file opens and gets a reader; it is Ini that fails, for want of a video stream.
    OPENEDVIDEO video("audioonly.mp4");
    EXPECT_FALSE(video.codec->IsPlaying());
    EXPECT_FALSE(video.codec->IsStarted());
    EXPECT_EQ(log.TextsFrom("VIDEOCODECH264FFMPEG::Ini"), std::vector<std::string>{"No valid Video Codec"});
  }
}

TEST_F(VideoCodec, WithoutAGLContextNoTexturesAreMadeAndUploadsAreSkipped) {
  OPENEDVIDEO video("red.mp4");
  EXPECT_EQ(video.codec->GetTexture(), nullptr);
  ASSERT_TRUE(video.FrameUntilPending());
  video.codec->ReadPackets();
  // The pending picture is cleared even though nothing was uploaded; were it kept, each later
  // picture would be dropped.
  EXPECT_FALSE(video.codec->IsFramePending());
  EXPECT_EQ(video.codec->GetPlaneTexture(0), nullptr);
}
