// The OpenAL back end heard through OpenAL Soft's wave writer: each test
// plays, runs the update until nothing plays, closes the device (which
// completes the file) and measures what was written.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "LogCapture.h"
#include "RESOURCEFOLDERS.h"
#include "SNDOPENAL.h"
#include "WaveCapture.h"
#include "sound_fixtures.h"

namespace {

constexpr double Rate = 44100.0;

class OpenALSound : public SoundOn {
 protected:
  void SetUp() override {
    SoundOn::SetUp();
    RESOURCEFOLDERS::Instance()->SetBase(RESOURCEFOLDERS::PathDirectory(QUORL_SOUND_FIXTURES));
    backend = std::make_unique<SNDOPENAL>(QUORL::FACTORY::Instance()->GetSoundFactory());
    ASSERT_TRUE(backend->Init());
  }
  void TearDown() override {
    backend.reset();
    RESOURCEFOLDERS::Destroy();
    SoundOn::TearDown();
  }

  // Runs the update until nothing plays, at most the given seconds.
  bool PlayOut(double seconds = 5.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      backend->Update();
      if (!backend->IsAnyPlaying()) {
        backend->Update();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  void Run(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      backend->Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // Closes the device and reads what it wrote.
  WaveSamples Heard() {
    backend.reset();
    WaveSamples wave;
    EXPECT_TRUE(capture.Read(wave));
    EXPECT_EQ(wave.rate, 44100);
    EXPECT_EQ(wave.channels, 2);
    return wave;
  }

  static float Gain(SNDINSTANCE* instance) {
    ALfloat gain = -1.0f;
    alGetSourcef(static_cast<SNDOPENALSOURCE*>(instance->GetSource())->GetName(), AL_GAIN, &gain);
    return gain;
  }

  WaveCapture& capture = WaveCapture::Instance();  // first: set before Init
  std::unique_ptr<SNDOPENAL> backend;
};

TEST_F(OpenALSound, InitGivesTheDefaultPoolAndFullMaster) {
  EXPECT_EQ(backend->GetSourceCount(), 256);
  EXPECT_FLOAT_EQ(backend->GetMasterVolume(), 1.0f);
}

TEST_F(OpenALSound, ASoundIsHeardForItsLengthAtItsPitchInBothChannels) {
  SNDELEMENT* element = backend->AddFile("stereo.ogg", false);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->GetSamples(), 22050);
  ASSERT_NE(backend->PlaySound(element), nullptr);
  ASSERT_TRUE(PlayOut());
  const WaveSamples wave = Heard();
  for (int channel = 0; channel < 2; ++channel) {
    const WaveSpan span = NonSilentSpan(wave, channel);
    EXPECT_NEAR(span.Length() / Rate, 0.50, 0.03) << channel;
    EXPECT_NEAR(ZeroCrossingFrequency(wave, channel, span), 440.0, 440.0 * 0.02) << channel;
  }
}

TEST_F(OpenALSound, GainIsElementVolumeTimesMaster) {
  SNDELEMENT* element = backend->AddFile("stereo.ogg", false);
  ASSERT_NE(element, nullptr);
  SNDINSTANCE* full = backend->PlaySound(element);
  ASSERT_NE(full, nullptr);
  EXPECT_FLOAT_EQ(Gain(full), 1.0f);
  ASSERT_TRUE(PlayOut());
  Run(0.2);  // a silent gap between the two plays

  backend->SetMasterVolume(0.5f);
  element->SetVolume(0.8f);
  SNDINSTANCE* quiet = backend->PlaySound(element);
  ASSERT_NE(quiet, nullptr);
  EXPECT_FLOAT_EQ(Gain(quiet), 0.4f);
  ASSERT_TRUE(PlayOut());

  const WaveSamples wave = Heard();
  const std::vector<WaveSpan> spans = SoundSpans(wave, 0, 4410);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_NEAR(Rms(wave, 0, spans[1]) / Rms(wave, 0, spans[0]), 0.40, 0.02);
}

TEST_F(OpenALSound, MasterVolumeOverwritesEveryGain) {
  SNDELEMENT* element = backend->AddFile("stereo.ogg", false);
  ASSERT_NE(element, nullptr);
  element->SetVolume(0.5f);
  SNDINSTANCE* instance = backend->PlaySound(element);
  ASSERT_NE(instance, nullptr);
  backend->SetMasterVolume(0.3f);
  EXPECT_FLOAT_EQ(Gain(instance), 0.3f);
  EXPECT_FLOAT_EQ(backend->GetMasterVolume(), 0.3f);
}

TEST_F(OpenALSound, BuffersKeepTheFileChannelsAndPlayingSettersApplyAtOnce) {
  const struct {
    const char* name;
    ALint channels;
  } files[] = {{"mono.mp3", 1}, {"stereo.ogg", 2}, {"plain.wav", 2}};
  for (const auto& file : files) {
    auto* element = static_cast<SNDOPENALELEMENT*>(backend->AddFile(file.name, false));
    ASSERT_NE(element, nullptr) << file.name;
    ALint channels = 0;
    alGetBufferi(element->GetBuffer()->GetName(), AL_CHANNELS, &channels);
    EXPECT_EQ(channels, file.channels) << file.name;
  }
  backend->SetMasterVolume(0.5f);
  SNDELEMENT* element = backend->GetFile("stereo.ogg", false);
  SNDINSTANCE* instance = backend->PlaySound(element);
  ASSERT_NE(instance, nullptr);
  element->SetVolume(0.6f);
  element->SetPitch(1.5f);
  EXPECT_FLOAT_EQ(Gain(instance), 0.3f);
  EXPECT_FLOAT_EQ(instance->GetPitch(), 1.5f);
  EXPECT_FLOAT_EQ(instance->GetVolume(), 0.6f);
  backend->StopElement(element);
  backend->Update();
  EXPECT_FALSE(backend->IsAnyPlaying());
}

TEST_F(OpenALSound, ALoopingSoundPlaysUntilStopped) {
  SNDELEMENT* element = backend->AddFile("stereo.ogg", false);
  ASSERT_NE(element, nullptr);
  element->SetLoop(true);
  ASSERT_NE(backend->PlaySound(element), nullptr);
  const auto start = std::chrono::steady_clock::now();
  Run(1.2);
  EXPECT_TRUE(backend->IsAnyPlaying());
  backend->StopElement(element);
  const double played = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(PlayOut());
  const WaveSpan span = NonSilentSpan(Heard(), 0);
  EXPECT_GT(span.Length() / Rate, 1.0);
  EXPECT_NEAR(span.Length() / Rate, played, 0.05);
}

TEST_F(OpenALSound, APausedSoundSurvivesTheUpdateAndResumes) {
  SNDELEMENT* element = backend->AddFile("stereo.ogg", false);
  ASSERT_NE(element, nullptr);
  SNDINSTANCE* instance = backend->PlaySound(element);
  ASSERT_NE(instance, nullptr);
  Run(0.2);
  EXPECT_EQ(backend->PauseElement(element), instance);
  Run(0.3);
  EXPECT_TRUE(instance->IsActive());
  EXPECT_EQ(instance->GetSource()->GetElement(), element);
  EXPECT_TRUE(backend->IsAnyPlaying());
  instance->Play();
  ASSERT_TRUE(PlayOut());

  const WaveSamples wave = Heard();
  const std::vector<WaveSpan> spans = SoundSpans(wave, 0, 4410);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_NEAR((spans[0].Length() + spans[1].Length()) / Rate, 0.50, 0.03);
}

TEST_F(OpenALSound, AFullPoolRefusesUntilASourceIsFreed) {
  SNDELEMENT* longSound = backend->AddFile("long.ogg", false);
  SNDELEMENT* shortSound = backend->AddFile("mono.mp3", false);
  ASSERT_NE(longSound, nullptr);
  ASSERT_NE(shortSound, nullptr);
  for (int i = 0; i < backend->GetSourceCount() - 1; ++i) {
    ASSERT_NE(backend->PlaySound(longSound), nullptr) << i;
  }
  ASSERT_NE(backend->PlaySound(shortSound), nullptr);
  {
    LogCapture log;
    EXPECT_EQ(backend->PlaySound(longSound), nullptr);
    EXPECT_EQ(log.TextsFrom("SNDOPENAL::PlaySound"), std::vector<std::string>{"No available Source : long.ogg"});
  }
  SNDINSTANCE* later = nullptr;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!later && std::chrono::steady_clock::now() < end) {
    backend->Update();
    later = backend->PlaySound(longSound);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_NE(later, nullptr);
  backend->StopAll();
}

TEST_F(OpenALSound, ANameLoadsOnceAndARemovedElementStaysUsable) {
  SNDELEMENT* first = backend->AddFile("mono.mp3", false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(backend->AddFile(std::string("mono.mp3"), false), first);
  EXPECT_EQ(backend->GetFile("mono.mp3", false), first);
  EXPECT_EQ(backend->GetFile("MONO.MP3", false), nullptr);

  EXPECT_TRUE(backend->RemoveFile(first));
  backend->Update();
  EXPECT_EQ(backend->GetFile("mono.mp3", false), nullptr);
  EXPECT_NE(backend->PlaySound(first), nullptr);
  SNDELEMENT* again = backend->AddFile("mono.mp3", false);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, first);
  ASSERT_TRUE(PlayOut());
}

TEST_F(OpenALSound, ABadFileIsNamedAndGivesNothing) {
  LogCapture log;
  EXPECT_EQ(backend->AddFile("x.mp3", false), nullptr);
  EXPECT_EQ(backend->AddFile("missing.ogg", false), nullptr);
  const std::vector<std::string> lines = log.TextsFrom("SNDOPENAL::AddFile");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Couldn't load " + SoundFixture("x.mp3"));
  EXPECT_EQ(backend->PlaySound(nullptr), nullptr);
}

TEST_F(OpenALSound, ThreadsAddingTheSameNamesShareOneElementEach) {
  const char* names[] = {"mono.mp3", "stereo.ogg", "plain.wav", "paged.ogg", "filedur.nut"};
  auto load = [&] {
    for (const char* name : names) {
      backend->AddFile(name, false);
    }
  };
  std::thread a(load);
  std::thread b(load);
  for (int i = 0; i < 20; ++i) {
    if (SNDELEMENT* element = backend->GetFile("mono.mp3", false)) {
      backend->PlaySound(element);
    }
    backend->Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  a.join();
  b.join();
  for (const char* name : names) {
    SNDELEMENT* element = backend->GetFile(name, false);
    ASSERT_NE(element, nullptr) << name;
    EXPECT_EQ(backend->AddFile(name, false), element) << name;
    EXPECT_TRUE(backend->RemoveFile(element));
  }
  backend->Update();
  for (const char* name : names) {
    EXPECT_EQ(backend->GetFile(name, false), nullptr) << name;
  }
}

using OpenALInitDeathTest = SoundOn;

TEST_F(OpenALInitDeathTest, AMissingDriverFailsInitWithTheAlcError) {
  EXPECT_EXIT(
      {
        WaveCapture::Instance();
        setenv("ALSOFT_DRIVERS", "nosuchdriver", 1);
        LogCapture log;
        SNDOPENAL backend(QUORL::FACTORY::Instance()->GetSoundFactory());
        const bool ok = backend.Init();
        const std::vector<std::string> lines = log.TextsFrom("SNDOPENAL::Init");
        const bool named = lines.size() == 1 && lines[0] == "4 Unable to Initialize sound : ALC_INVALID_VALUE";
        const bool silent = backend.PlaySound(nullptr) == nullptr && backend.GetSourceCount() == 0;
        std::exit(!ok && named && silent ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
