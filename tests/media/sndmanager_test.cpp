// The sound manager's groups and the animation sound listener, over a sound
// factory that records what reaches it instead of playing.
#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CODES.h"
#include "FACTORY.h"
#include "LogCapture.h"
#include "SNDELEMENT.h"
#include "SNDFACTORY.h"
#include "SNDMANAGER.h"

namespace {

using GRPANIMATION::LAYER;
using GRPANIMATION::STACK;
constexpr int64_t SECOND = GRPANIMATION::TICKS_PER_SECOND;

// Loads any name but those starting with "bad" (the same name gives the
// same element, as the back end does) and writes down every call.
class RECORDINGSOUND : public SNDFACTORY {
 public:
  // The recorder owns the elements AddFile makes, so the bare pointers the tests hold die with it.
  ~RECORDINGSOUND() override {
    for (SNDELEMENT* element : elements) delete element;
  }
  SNDELEMENT* AddFile(const char* name, bool) override {
    // Written down before the name is looked at, so refused and repeated loads count too: two
    // loads of "door.ogg" give two "add" lines but one element.
    calls.push_back(std::string("add ") + name);
    // rfind from position 0 can match only at the start of the string, which makes this a prefix
    // test.
    if (std::string(name).rfind("bad", 0) == 0) return nullptr;
    if (SNDELEMENT* found = Find(name)) return found;
    auto* element = new SNDELEMENT;
    element->SetName(name);
    elements.push_back(element);
    return element;
  }
  SNDELEMENT* AddFile(const std::string& name, bool stream) override { return AddFile(name.c_str(), stream); }
  // A lookup leaves no line in calls, so a test can tell a sound that was found from one that was
  // asked for again through AddFile.
  SNDELEMENT* GetFile(const char* name, bool) override { return Find(name); }
  SNDELEMENT* GetFile(const std::string& name, bool stream) override { return GetFile(name.c_str(), stream); }
  SNDINSTANCE* PlaySound(SNDELEMENT* element) override {
    // std::to_string writes six decimals, so a volume of 0.25 reads "play door.ogg at 0.250000". A
    // null element is written as "play null at 0.000000" instead of being dereferenced.
    calls.push_back("play " + Name(element) + " at " + std::to_string(element ? element->GetVolume() : 0.0f));
    return nullptr;
  }
  void StopSound(SNDELEMENT* element) override { calls.push_back("stop " + Name(element)); }

  // Counts by the start of the line: "play" takes in any sound at any volume, "stop card.ogg" one
  // sound.
  int Count(const std::string& prefix) const {
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
  }

  std::vector<std::string> calls;
  std::vector<SNDELEMENT*> elements;

 private:
  static std::string Name(SNDELEMENT* element) { return element ? element->GetName() : "null"; }
  SNDELEMENT* Find(const char* name) {
    for (SNDELEMENT* element : elements)
      if (element->GetName() == name) return element;
    return nullptr;
  }
};

// Every test gets a fresh platform factory holding a recording sound
// factory, and a fresh manager.
class RecordedSound : public ::testing::Test {
 protected:
  void SetUp() override {
    // Destroy has to come before SetSoundFactory: the other way round it would take the recorder
    // down with the platform factory and leave `sound` dangling.
    QUORL::FACTORY::Destroy();
    QUORL::FACTORY::Instance()->SetSoundFactory(sound);
    SNDMANAGER::DestroyInstance();
  }
  void TearDown() override {
    // The manager goes first because its groups point at elements that the recorder deletes when
    // the platform factory is destroyed.
    SNDMANAGER::DestroyInstance();
    QUORL::FACTORY::Destroy();
  }
  RECORDINGSOUND* sound = new RECORDINGSOUND;  // owned by the platform factory
};

// Writes down the messages of the subjects it watches; may refuse one code.
class Watcher : public GRPOBSERVER {
 public:
  // The watcher writes into the recorder's own list, so messages and sound calls share one
  // sequence and a test can check which came first.
  explicit Watcher(RECORDINGSOUND* sound) : sound(sound) {}
  bool Notify(int message, GRPSUBJECT*) override {
    // Answered before anything is written, so a subject's end adds no line to calls and is never
    // refused.
    if (message == GRPMESSAGE::DESTROYED) return true;
    sound->calls.push_back("message " + std::to_string(message));
    // False is the refusal. With refuse left at -1, messages such as 10 and 33 are answered true.
    return message != refuse;
  }
  RECORDINGSOUND* sound;
  int refuse = -1;
};

TEST_F(RecordedSound, AGroupHoldsASoundOnceAndGroupsShareItsElement) {
  SNDMANAGER* manager = SNDMANAGER::GetInstance();
  manager->Add("door.ogg", "fx");
  manager->Add("door.ogg", "fx");
  manager->Add("door.ogg", "ui");
  ASSERT_NE(manager->FindGroup("fx"), nullptr);
  EXPECT_EQ(manager->FindGroup("fx")->GetSize(), 1u);
  EXPECT_EQ(manager->FindGroup("nope"), nullptr);
  SNDELEMENT* door = manager->FindElement("door.ogg", "fx");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(manager->FindElement("door.ogg", "ui"), door);
  EXPECT_EQ(manager->FindElement("door.ogg", "music"), nullptr);
  EXPECT_EQ(manager->FindElement("DOOR.OGG", "fx"), nullptr) << "names compare exactly";
  // Three Adds reach the factory twice: the repeat in "fx" stops at the group, while "ui" has to
  // ask for itself and gets the same element back.
  EXPECT_EQ(sound->Count("add door.ogg"), 2) << "once per group; the back end loads it once";

  manager->Play("door.ogg", "fx", 0.25f);
  // The sound was started through "fx" and is stopped through "ui"; this works because both groups
  // hold the same element.
  manager->Stop("door.ogg", "ui");
  EXPECT_EQ(sound->calls.back(), "stop door.ogg");
  EXPECT_EQ(sound->calls[sound->calls.size() - 2], "play door.ogg at 0.250000");

  // Destroying the manager drops its groups but not the recorder, which belongs to the platform
  // factory, so the element count below stays at 1.
  SNDMANAGER::DestroyInstance();
  EXPECT_EQ(SNDMANAGER::GetInstance()->FindGroup("fx"), nullptr) << "a new manager starts empty";
  EXPECT_EQ(sound->elements.size(), 1u) << "the sounds stay with the back end";
}

// A group added through one thread's manager must be there for every other:
// racing first requests get one manager (ThreadSanitizer in scripts/tsan sees
// the media suite run this too).
TEST_F(RecordedSound, RacingFirstRequestsMakeOneManager) {
  constexpr int count = 16;
  // The latch lets no thread go on until all 16 have arrived, so the first requests overlap. SetUp
  // has destroyed the manager, so there is none to find yet.
  std::latch start(count);
  std::vector<SNDMANAGER*> answers(count);
  std::vector<std::thread> threads;
  for (int t = 0; t < count; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      // Each thread writes its own slot of a vector sized beforehand, so no lock is needed; the
      // slots are read after the joins.
      answers[t] = SNDMANAGER::GetInstance();
    });
  }
  for (std::thread& thread : threads) thread.join();
  // The set folds equal pointers together, so a second manager would make its size 2.
  EXPECT_EQ(std::set<SNDMANAGER*>(answers.begin(), answers.end()).size(), 1u);
  EXPECT_EQ(answers[0], SNDMANAGER::GetInstance());
}

TEST_F(RecordedSound, UnknownSoundsAreToldAndNothingPlays) {
  SNDMANAGER* manager = SNDMANAGER::GetInstance();
  LogCapture log;
  manager->Add("bad.ogg", "fx");
  ASSERT_NE(manager->FindGroup("fx"), nullptr) << "the group is made before the load";
  EXPECT_EQ(manager->FindGroup("fx")->GetSize(), 0u);
  manager->Play("door.ogg", "fx", 1.0f);
  manager->Stop("door.ogg", "music");

  // The lines come in the order of the calls: one for Add, two for Play, one for Stop. Play fails
  // on a group that exists but is empty, Stop on a group that was never made.
  const std::vector<std::string> expected = {
      "SNDMANAGER::Add(bad.ogg,fx) : unable to add sound",
      "SNDANIMATIONMANAGER::Play sonido desconocido",
      "fx::door.ogg",
      "SNDMANAGER::Stop sonido desconocido music::door.ogg",
  };
  std::vector<std::string> texts;
  for (const LogLine& line : log.lines) {
    // Chosen by source, not by text, since the second and third lines do not begin with the
    // manager's name. Lines from other sources would upset the exact comparison.
    if (line.source.rfind("SNDMANAGER::", 0) != 0) continue;
    EXPECT_EQ(line.level, 4) << line.text;
    texts.push_back(line.text);
  }
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(sound->Count("play"), 0);
  EXPECT_EQ(sound->Count("stop"), 0);
}

TEST_F(RecordedSound, AListenerPlaysOnEveryRepeatCountthStartAfterTellingSo) {
  SNDANIMATIONLISTENER listener;
  Watcher watcher(sound);
  watcher.Subscribe(&listener);
  EXPECT_EQ(listener.GetSubjectType(), 49);
  listener.SetType(SNDANIMATIONLISTENER::PLAY_AT_START);
  listener.SetSoundName("card.ogg");
  listener.SetVolume(0.5f);
  listener.SetLoop(true);
  listener.SetLocal(true);
  // With an interval of 3 the listener acts on starts 3, 6 and 9 of the ten; start 10 is merely
  // counted.
  listener.SetPassInterval(3);
  ASSERT_TRUE(listener.LoadSound());
  ASSERT_EQ(sound->elements.size(), 1u);
  EXPECT_TRUE(sound->elements[0]->GetLoop());
  EXPECT_EQ(listener.GetPlaylistIndex(), 0);
  EXPECT_STREQ(listener.GetCurrentSoundName(), "card.ogg");

  std::vector<int> playedOn;
  for (int start = 1; start <= 10; ++start) {
    // Cleared for each start, so the list holds what that pass alone caused. A start in between
    // must leave it empty: a message without a play would fail the comparison below.
    sound->calls.clear();
    listener.OnPass(0);
    if (sound->calls.empty()) continue;
    EXPECT_EQ(sound->calls, (std::vector<std::string>{"message 10", "message 33", "play card.ogg at 0.500000"}))
        << start;
    playedOn.push_back(start);
  }
  EXPECT_EQ(playedOn, (std::vector<int>{3, 6, 9}));
}

TEST_F(RecordedSound, AListenerPlaysOnlyWhenLocalAndNotRefused) {
  struct Case {
    bool local;
    int refuse;
    bool plays;
  };
  for (Case c : {Case{false, -1, false}, Case{true, GRPMESSAGE::SOUND_STARTED, false}, Case{true, -1, true}}) {
    // The three cases share one recorder, so what the last one left must go before the counts mean
    // anything.
    sound->calls.clear();
    SNDANIMATIONLISTENER listener;
    Watcher watcher(sound);
    watcher.refuse = c.refuse;
    watcher.Subscribe(&listener);
    listener.SetType(SNDANIMATIONLISTENER::PLAY_AT_START);
    listener.SetSoundName("card.ogg");
    listener.SetLocal(c.local);
    ASSERT_TRUE(listener.LoadSound());
    listener.OnPass(0);
    // The message goes out in all three cases, even for a listener that is not local, so observers
    // hear of a start that makes no sound here.
    EXPECT_EQ(sound->Count("message 33"), 1) << c.local << c.refuse;
    EXPECT_EQ(sound->Count("play"), c.plays ? 1 : 0) << c.local << c.refuse;
    listener.Stop();
    EXPECT_EQ(sound->Count("stop card.ogg"), 1) << "stopping does not need the local flag";
  }
}

TEST_F(RecordedSound, APlaylistLoadsByNameAndPlaysTheEntryUnderTheIndex) {
  SNDANIMATIONLISTENER listener;
  listener.SetType(SNDANIMATIONLISTENER::PLAY_PLAYLIST);
  listener.SetLocal(true);
  listener.SetVolume(0.75f);
  EXPECT_TRUE(listener.LoadSound()) << "a playlist needs no sound of its own";
  EXPECT_TRUE(listener.AddToPlaylist(4, "intro.mp3"));
  EXPECT_TRUE(listener.AddToPlaylist(7, "loop.mp3"));
  // A sound that fails to load gets no entry, which is why the size below is 2 and not 3.
  EXPECT_FALSE(listener.AddToPlaylist(9, "bad.mp3"));
  EXPECT_EQ(listener.GetPlaylist().GetSize(), 2u);
  EXPECT_EQ(sound->Count("add intro.mp3"), 1);

  listener.OnPass(0);
  EXPECT_EQ(sound->Count("play"), 0) << "no entry under index -1";
  // The index is the key given to AddToPlaylist, not a position: 7 picks "loop.mp3", the second
  // entry added.
  listener.SetPlaylistIndex(7);
  EXPECT_STREQ(listener.GetCurrentSoundName(), "loop.mp3");
  listener.OnPass(0);
  EXPECT_EQ(sound->calls.back(), "play loop.mp3 at 0.750000");
  EXPECT_TRUE(listener.AddToPlaylist(5, "loop.mp3"));
  // The recorder would have written a repeated AddFile, so a count still at 1 shows that the
  // second entry did not go that way.
  EXPECT_EQ(sound->Count("add loop.mp3"), 1) << "a loaded sound is found, not loaded again";
}

TEST_F(RecordedSound, ASoundThatCannotLoadLeavesTheListenerSilent) {
  SNDANIMATIONLISTENER listener;
  listener.SetType(SNDANIMATIONLISTENER::PLAY_AT_START);
  listener.SetSoundName("bad.ogg");
  listener.SetLocal(true);
  EXPECT_FALSE(listener.LoadSound());
  listener.OnPass(0);
  // A null element handed to PlaySound would be written as "play null", so a count of 0 means the
  // factory was not called at all.
  EXPECT_EQ(sound->Count("play"), 0);
}

// On a playing stack: a stop-at-end listener over frames 30 to 60 of a
// 4-second looping layer stops its sound as the clock leaves the span, and
// its start does nothing; re-arming keeps it armed.
TEST_F(RecordedSound, AStopAtEndListenerStopsWhenTheAnimationLeavesItsSpan) {
  auto stack = std::make_unique<STACK>();
  auto* layer = new LAYER;
  stack->SetLocalStop(4 * SECOND);
  stack->AddLayer(layer);
  stack->SetLoopMode(LAYER::LOOP);
  auto* listener = new SNDANIMATIONLISTENER;
  listener->SetType(SNDANIMATIONLISTENER::STOP_AT_END);
  listener->SetSoundName("music.ogg");
  ASSERT_TRUE(listener->LoadSound());
  listener->SetStart(30);
  listener->SetEnd(60);
  stack->AddEvent(listener);
  listener->Reset(false);
  EXPECT_FALSE(listener->IsDisarmed()) << "the listener stays armed whatever the reset says";
  stack->Reset();
  // Drops the lines left by loading and resetting, so the counts below cover the steps alone.
  sound->calls.clear();

  // The events see the clock before each step moves it, a hair short of
  // each half second.
  for (int step = 0; step < 4; ++step) stack->Update(SECOND / 2);  // into the span
  // Four steps move the clock to 2 s, but the last check saw it just short of 1.5 s, inside the
  // span. The next two see just short of 2 s and 2.5 s, and by then it has left.
  EXPECT_TRUE(listener->IsInside());
  EXPECT_EQ(sound->Count("stop"), 0);
  for (int step = 0; step < 2; ++step) stack->Update(SECOND / 2);  // past its end
  EXPECT_FALSE(listener->IsInside());
  EXPECT_EQ(sound->Count("stop music.ogg"), 1);
  EXPECT_EQ(sound->Count("play"), 0);
}

}  // namespace
