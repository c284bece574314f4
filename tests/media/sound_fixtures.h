// What the media tests share: the sound fixtures made at test time (each good
// one beside its reference PCM "<name>.pcm", decoded by ffmpeg itself), and
// a platform factory with sound switched on, so the sound factory makes
// resamplers and sound files (and opens its OpenAL device, the silent one
// under CTest).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FACTORY.h"
#include "GRPCONFIG.h"

inline std::string SoundFixture(const std::string& name) { return std::string(QUORL_SOUND_FIXTURES "/") + name; }

inline std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<unsigned char> ReferencePcm(const std::string& name) {
  return ReadBytes(SoundFixture(name + ".pcm"));
}

class SoundOn : public ::testing::Test {
 protected:
  void SetUp() override {
    QUORL::FACTORY::Destroy();
    SoundEnabled = true;
    // Made now, so the back end's start-up lines come before any capture.
    QUORL::FACTORY::Instance()->GetSoundFactory();
  }
  void TearDown() override {
    QUORL::FACTORY::Destroy();
    SoundEnabled = false;
  }
};
