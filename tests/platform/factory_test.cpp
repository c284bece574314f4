// The platform factory, its cache, and the silent sound factory it makes
// while sound is off.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FACTORY.h"
#include "GRPFACTORY.h"
#include "GRPFILE.h"
#include "INPFACTORY.h"
#include "SNDFACTORY.h"
#include "TIMER.h"
#include "VIDEOFACTORY.h"
#include "ZMUTEX.h"
#include "ZSYSTEM.h"
#include "platform/winapi/winapi_test.h"
#include "temp_folder.h"

namespace {
struct FreshFactory {
  FreshFactory() { QUORL::FACTORY::Destroy(); }
  ~FreshFactory() { QUORL::FACTORY::Destroy(); }
};

struct Capture {
  std::string output;
  Capture() {
    winapi::test::SetDebugOutputSink([this](const std::string& text) { output += text; });
  }
  ~Capture() { winapi::test::SetDebugOutputSink(nullptr); }
};
}  // namespace

TEST(Factory, MakesNewObjectsThatBelongToTheCaller) {
  FreshFactory fresh;
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(QUORL::FACTORY::Instance(), factory);

  std::unique_ptr<GRPFILE> file(factory->CreateFile());
  std::unique_ptr<GRPFILE> other(factory->CreateFile());
  ASSERT_TRUE(file && other);
  EXPECT_NE(file.get(), other.get());
  EXPECT_FALSE(file->IsOpen());
  std::unique_ptr<GRPDIR> dir(factory->CreateDirectory());
  EXPECT_NE(dir, nullptr);
  std::unique_ptr<ZMUTEX> mutex(factory->CreateMutex());
  ASSERT_NE(mutex, nullptr);
  EXPECT_FALSE(mutex->IsLocked());
  std::unique_ptr<QUORL::TIMER> timer(factory->CreateTimer());
  ASSERT_NE(timer, nullptr);
  EXPECT_LT(timer->GetElapsedMicroseconds(), 1000000u) << "a new timer runs from its creation";
  std::unique_ptr<ZTHREAD> thread(factory->CreateThread("load", nullptr, nullptr));
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(thread->GetName(), "load");

  file.reset();
  mutex.reset();
  EXPECT_EQ(QUORL::FACTORY::Instance(), factory) << "deleting made objects leaves the factory alone";
}

TEST(Factory, CachesTheSystemAndTheSoundFactory) {
  FreshFactory fresh;
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  ZSYSTEM* system = factory->GetSystem();
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(factory->GetSystem(), system);
  EXPECT_EQ(GetSystem(), system);
  SNDFACTORY* sound = factory->GetSoundFactory();
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(factory->GetSoundFactory(), sound);
  GRPFACTORY* graphics = factory->GetGraphicsFactory();
  ASSERT_NE(graphics, nullptr);
  EXPECT_EQ(factory->GetGraphicsFactory(), graphics);
  INPFACTORY* input = factory->GetInputFactory();
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(factory->GetInputFactory(), input);
  VIDEOFACTORY* video = factory->GetVideoFactory();
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(factory->GetVideoFactory(), video);

  QUORL::FACTORY::Destroy();
  QUORL::FACTORY* again = QUORL::FACTORY::Instance();
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->GetSystem(), nullptr);
  EXPECT_NE(again->GetSoundFactory(), nullptr);
  EXPECT_NE(again->GetGraphicsFactory(), nullptr);
}

TEST(SilentSound, PlayingByNameDoesNothingButTell) {
  FreshFactory fresh;
  SNDFACTORY* sound = QUORL::FACTORY::Instance()->GetSoundFactory();
  Capture capture;
  EXPECT_EQ(sound->PlayByName("card.ogg"), nullptr);
  EXPECT_EQ(capture.output,
            "SNDFACTORY::GetFile\t--------- CALLING UNDEFINED----------- \n"
            "[VERBOSE] SNDFACTORY::AddFile\t--------- CALLING UNDEFINED----------- \n");
  capture.output.clear();
  sound->StopByName("never.ogg");
  EXPECT_EQ(sound->PlaySound(nullptr), nullptr);
  EXPECT_EQ(capture.output,
            "SNDFACTORY::GetFile\t--------- CALLING UNDEFINED----------- \n"
            "[INFO] SNDFACTORY::PlaySound\t===================== \n");
  EXPECT_FALSE(sound->IsAnyPlaying());
  EXPECT_FALSE(sound->IsInitialised());
  sound->SetMasterVolume(0.5f);
  EXPECT_EQ(sound->GetMasterVolume(), 0.0f);
  EXPECT_EQ(sound->CreateResampler(), nullptr);
  EXPECT_EQ(sound->CreateSoundFile(), nullptr);
  sound->Update();
}

TEST(SilentSound, LoadDirectoryFailsOnEmptyAndOnTheFirstFile) {
  FreshFactory fresh;
  SNDFACTORY* sound = QUORL::FACTORY::Instance()->GetSoundFactory();
  TempFolder folder;
  Capture capture;
  EXPECT_FALSE(sound->LoadDirectory(folder.path.c_str())) << "an empty folder";
  folder.Write("a.ogg", "x");
  folder.Write("b.ogg", "x");
  capture.output.clear();
  EXPECT_FALSE(sound->LoadDirectory(folder.path.c_str()));
  EXPECT_EQ(capture.output, "[VERBOSE] SNDFACTORY::AddFile\t--------- CALLING UNDEFINED----------- \n")
      << "stops at the first file";
}

namespace {
// A silent factory that a back end has made ready and that lists a given
// number of instances, to show what the per-frame update does with them.
class READYSOUND : public SNDFACTORY {
 public:
  explicit READYSOUND(int listed) {
    initialised = true;
    for (int i = 0; i < listed; ++i) instances.Add(nullptr);
  }
  void UpdateBackend() override { ++backendUpdates; }
  void SetReady(bool ready) { initialised = ready; }
  int backendUpdates = 0;
};
}  // namespace

TEST(SilentSound, UpdateRunsTheBackEndAndWarnsPastAHundredInstances) {
  Capture capture;
  SNDFACTORY silent;
  silent.Update();
  EXPECT_EQ(capture.output, "") << "a factory that is not initialised does nothing";

  struct Case {
    int listed;
    bool warns;
  };
  for (Case c : {Case{100, false}, Case{101, true}}) {
    READYSOUND sound(c.listed);
    capture.output.clear();
    sound.Update();
    sound.Update();
    EXPECT_EQ(sound.backendUpdates, 2);
    const std::string warning = "SNDFACTORY::Update\tWARNING: too many SNDINSTANCES\n";
    EXPECT_EQ(capture.output, c.warns ? warning + warning : "") << c.listed << " instances, every frame";
    sound.SetReady(false);
    sound.Update();
    EXPECT_EQ(sound.backendUpdates, 2);
  }
}
