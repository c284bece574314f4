// The platform's sound factory: which one the platform makes, the forwarding
// to the OpenAL back end (on OpenAL Soft's silent driver) and loading a
// folder of sounds.
#include <gtest/gtest.h>

#include <string>

#include "../platform/temp_folder.h"
#include "FACTORY.h"
#include "GRPCONFIG.h"
#include "RESOURCEFOLDERS.h"
#include "SNDELEMENT.h"
#include "SNDOPENAL.h"
#include "platform/windows/SNDWINDOWSFACTORY.h"
#include "sound_fixtures.h"

namespace {

// A resource base whose "sounds" folder holds the given files: a name
// starting with "bad" is text, any other a copy of the mono fixture.
class SoundFolder : public SoundOn {
 protected:
  // The base class makes the platform factory anew with sound on; the resource base is then
  // pointed at this test's own folder, so names such as "card.mp3" are looked up there.
  void SetUp() override {
    SoundOn::SetUp();
    RESOURCEFOLDERS::Instance()->SetBase(base.path);
  }
  void TearDown() override {
    RESOURCEFOLDERS::Destroy();
    SoundOn::TearDown();
  }
  std::string Add(const std::string& name) {
    const std::vector<unsigned char> mono = ReadBytes(SoundFixture("mono.mp3"));
    const std::string bytes = name.rfind("bad", 0) == 0 ? "not a sound" : std::string(mono.begin(), mono.end());
    return base.Write("sounds/" + name, bytes);
  }
  // Gives the path without making the folder, so a test that wants it empty has to create it.
  std::string Folder() const { return base / "sounds"; }

  TempFolder base;
};

TEST(SoundFactoryChoice, SoundOffKeepsTheSilentFactory) {
  QUORL::FACTORY::Destroy();
  // Set while no platform factory exists, because the choice of sound factory is made when the
  // platform makes it.
  SoundEnabled = false;
  SNDFACTORY* sound = QUORL::FACTORY::Instance()->GetSoundFactory();
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(dynamic_cast<SNDWINDOWSFACTORY*>(sound), nullptr);
  EXPECT_FALSE(sound->IsInitialised());
  // Leaves no silent factory behind for a later test that wants sound.
  QUORL::FACTORY::Destroy();
}

TEST_F(SoundFolder, SoundOnForwardsToTheOpenALBackEnd) {
  auto* sound = dynamic_cast<SNDWINDOWSFACTORY*>(QUORL::FACTORY::Instance()->GetSoundFactory());
  ASSERT_NE(sound, nullptr);
  ASSERT_NE(sound->GetBackend(), nullptr);
  EXPECT_TRUE(sound->IsInitialised());
  EXPECT_EQ(sound->GetBackend()->GetOwner(), sound);
  EXPECT_FLOAT_EQ(sound->GetMasterVolume(), 1.0f);
  sound->SetMasterVolume(0.5f);
  EXPECT_FLOAT_EQ(sound->GetBackend()->GetMasterVolume(), 0.5f);

  Add("card.mp3");
  SNDINSTANCE* instance = sound->PlayByName("card.mp3");
  ASSERT_NE(instance, nullptr);
  SNDELEMENT* card = sound->GetFile(std::string("card.mp3"), false);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(instance->GetElement(), card);
  // The instance names the forwarding factory, not the back end that made the sound, so callers
  // keep dealing with the one they asked.
  EXPECT_EQ(instance->GetFactory(), sound);
  EXPECT_TRUE(sound->IsAnyPlaying());
  EXPECT_EQ(sound->PauseSound(card), instance);
  sound->StopByName("card.mp3");
  // Stopping and removing are each followed by an Update before the result is checked.
  sound->Update();
  EXPECT_FALSE(sound->IsAnyPlaying());
  EXPECT_TRUE(sound->RemoveFile(card));
  sound->Update();
  EXPECT_EQ(sound->GetFile("card.mp3", false), nullptr);
  SNDELEMENT* stream = sound->CreateStream();
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(stream->IsStream());

  SNDRESAMPLER* resampler = sound->CreateResampler();
  EXPECT_NE(resampler, nullptr);
  sound->DeleteObject(resampler);
  // The cast chooses among the DeleteObject overloads, which a bare nullptr could not do. Null has
  // to be accepted.
  sound->DeleteObject(static_cast<SNDFILE*>(nullptr));
}

TEST_F(SoundFolder, LoadingAFolderStopsAtTheFirstBadFile) {
  SNDFACTORY* sound = QUORL::FACTORY::Instance()->GetSoundFactory();
  std::filesystem::create_directories(Folder());
  EXPECT_FALSE(sound->LoadDirectory(Folder().c_str())) << "an empty folder";

  // In name order "bad.mp3" falls between "b.mp3" and "c.mp3", so the load fails with two sounds
  // in and one not reached. The two stay loaded; a failed folder is not undone.
  for (const char* name : {"a.mp3", "b.mp3", "bad.mp3", "c.mp3"}) Add(name);
  EXPECT_FALSE(sound->LoadDirectory(Folder().c_str()));
  EXPECT_NE(sound->GetFile("a.mp3", false), nullptr);
  EXPECT_NE(sound->GetFile("b.mp3", false), nullptr);
  EXPECT_EQ(sound->GetFile("c.mp3", false), nullptr) << "nothing after the bad file";

  std::filesystem::remove(base / "sounds/bad.mp3");
  // The second load meets "a.mp3" and "b.mp3" already loaded, which does not count as a failure,
  // and goes on to "c.mp3".
  EXPECT_TRUE(sound->LoadDirectory(Folder().c_str()));
  EXPECT_NE(sound->GetFile("c.mp3", false), nullptr);
}

}  // namespace
