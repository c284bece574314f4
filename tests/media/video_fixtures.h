// What the video tests share: the MP4 fixtures made at test time in the
// "video" folder of a resource root (each checked one beside the reference
// planes of its first picture, "<name>.yuv", decoded by ffmpeg itself), a
// timer the test moves by hand, and codecs opened on the fixtures.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "TIMER.h"
#include "VIDEOCODEC.h"
#include "ZBUFFER.h"

inline std::string VideoRoot() { return QUORL_VIDEO_FIXTURES; }
inline std::string VideoFixture(const std::string& name) { return QUORL_VIDEO_FIXTURES "/video/" + name; }

inline std::vector<unsigned char> ReadVideoBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Y, U and V of the codec's last picture, one after the other.
inline std::vector<unsigned char> PlaneBytes(const VIDEOCODECH264FFMPEG& codec) {
  std::vector<unsigned char> bytes;
  for (int i = 0; i < 3; ++i) {
    const ZBUFFER* plane = codec.GetPlane(i);
    if (plane && plane->Get()) bytes.insert(bytes.end(), plane->Get(), plane->Get() + plane->GetSize());
  }
  return bytes;
}

// Microseconds that move only when told.
class HANDTIMER : public QUORL::TIMER {
 public:
  uint64_t GetMicroseconds() override { return now; }
  void Advance(uint64_t microseconds) { now += microseconds; }
  uint64_t now = 0;
};

// An FFmpeg codec driven by a hand timer; the timer belongs to the codec.
struct OPENEDVIDEO {
  std::unique_ptr<VIDEOCODECH264FFMPEG> codec = std::make_unique<VIDEOCODECH264FFMPEG>();
  HANDTIMER* timer = new HANDTIMER;

  // An empty name leaves the codec unopened, for a file of the test's own.
  explicit OPENEDVIDEO(const std::string& name, bool start = true) {
    codec->SetTimer(timer);
    if (name.empty()) return;
    codec->SetFile(VideoFixture(name));
    if (start) codec->Ini();
  }

  // One frame of the player: time moves by a frame period (40 ms before the
  // period is known), then Decode and ReadPackets.
  bool Frame() {
    timer->Advance(codec->GetFramePeriod() > 0 ? codec->GetFramePeriod() / 1000 : 40000);
    const bool decoded = codec->Decode();
    codec->ReadPackets();
    return decoded;
  }

  // Frames until a picture waits for its upload; false when none comes within
  // the frame budget.
  bool FrameUntilPending(int budget = 100) {
    for (int i = 0; i < budget; ++i) {
      timer->Advance(codec->GetFramePeriod() > 0 ? codec->GetFramePeriod() / 1000 : 40000);
      codec->Decode();
      if (codec->IsFramePending()) return true;
      codec->ReadPackets();
    }
    return false;
  }
};
