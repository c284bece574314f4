// The platform factory, its cache, and the silent sound factory it makes
// while sound is off.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FACTORY.h"
#include "GRPFACTORY.h"
#include "GRPFILE.h"
#include "INPFACTORY.h"
#include "SNDELEMENT.h"
#include "SNDFACTORY.h"
#include "TIMER.h"
#include "VIDEOFACTORY.h"
#include "ZMUTEX.h"
#include "ZSYSTEM.h"
#include "platform/winapi/winapi_test.h"
#include "temp_folder.h"

namespace {
// Destroys the shared factory at both ends of a test, so no cached object comes in from an earlier
// test or leaks into a later one. Tests declare it first: locals go in reverse order, so the made
// objects that later unique_ptrs hold are deleted before the final Destroy.
struct FreshFactory {
  FreshFactory() { QUORL::FACTORY::Destroy(); }
  ~FreshFactory() { QUORL::FACTORY::Destroy(); }
};

// Collects debug output for as long as it lives. The sink holds this object's address, so a
// Capture must stay where it was built, and its destructor sets the sink to null rather than
// putting back an earlier one, so two must not overlap.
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
  // The bound is one second, wide enough for a slow machine but small enough to catch a timer that
  // counts from some much earlier moment.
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
  // The free function has to answer the object the factory caches, not a second system.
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

  // Every pointer fetched above is stale from here on. The new ones are checked for null and not
  // for a different address, since the allocator may hand the same memory out again.
  QUORL::FACTORY::Destroy();
  QUORL::FACTORY* again = QUORL::FACTORY::Instance();
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->GetSystem(), nullptr);
  EXPECT_NE(again->GetSoundFactory(), nullptr);
  EXPECT_NE(again->GetGraphicsFactory(), nullptr);
}

namespace {
// The real platform factory's objects, each cached maker counted and slowed
// so that racing first requests overlap.
struct CountingFactory : QUORL::FACTORY {
  // Supplies the real objects through its Create methods alone, so the caching under test is that
  // of this struct's own base class.
  std::unique_ptr<QUORL::FACTORY> real{QUORL::CreatePlatformFactory()};
  // Atomic because makers for different slots can run on different threads at the same time.
  std::atomic<int> made{0};

  // The object is already built when it arrives here. Counting it and then sleeping 5 ms delays
  // the moment the getter can store it, which leaves other threads time to find the slot still
  // empty and, without proper locking, to build a second one.
  template <class T>
  T* Slowly(T* object) {
    ++made;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return object;
  }
  // The makers of caller-owned objects pass straight through uncounted, so `made` covers just the
  // five cached kinds.
  GRPFILE* CreateFile() override { return real->CreateFile(); }
  GRPDIR* CreateDirectory() override { return real->CreateDirectory(); }
  ZTHREAD* CreateThread(const std::string& name, ZTHREADFUNCTION function, void* argument) override {
    return real->CreateThread(name, function, argument);
  }
  ZMUTEX* CreateMutex() override { return real->CreateMutex(); }
  QUORL::TIMER* CreateTimer() override { return real->CreateTimer(); }
  ZSYSTEM* CreateSystem() override { return Slowly(real->CreateSystem()); }
  GRPFACTORY* CreateGraphicsFactory() override { return Slowly(real->CreateGraphicsFactory()); }
  SNDFACTORY* CreateSoundFactory() override { return Slowly(real->CreateSoundFactory()); }
  INPFACTORY* CreateInputFactory() override { return Slowly(real->CreateInputFactory()); }
  VIDEOFACTORY* CreateVideoFactory() override { return Slowly(real->CreateVideoFactory()); }
};

// Runs `ask(thread)` on 16 threads released at once; the distinct answers.
template <class ASK>
auto AskFromSixteenThreads(ASK ask) {
  constexpr int count = 16;
  // The latch opens when its count reaches zero, so it must equal the number of threads; a larger
  // count would block them all for good.
  std::latch start(count);
  // Sized before any thread starts, so each thread writes its own element without a lock. An `ask`
  // that returns bool would break this, because vector<bool> packs neighbours into shared bytes.
  std::vector<decltype(ask(0))> answers(count);
  std::vector<std::thread> threads;
  for (int t = 0; t < count; ++t) {
    // `t` is copied because the loop goes on changing it; the rest may be references because the
    // threads are joined before this function returns.
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      answers[t] = ask(t);
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Equal answers collapse, so a size of 1 means that all threads agreed. The answer type needs an
  // ordering for this.
  return std::set<decltype(ask(0))>(answers.begin(), answers.end());
}
}  // namespace

TEST(Factory, RacingFirstRequestsBuildEachObjectOnce) {
  FreshFactory fresh;
  EXPECT_EQ(AskFromSixteenThreads([](int) { return QUORL::FACTORY::Instance(); }).size(), 1u);

  CountingFactory factory;
  const auto answers = AskFromSixteenThreads([&](int thread) {
    // Each thread starts with a different getter, so every slot sees racing makers.
    std::array<void*, 5> objects{};
    for (int i = 0; i < 5; ++i) {
      // Thread 3 asks in the order 3, 4, 0, 1, 2. Each result goes to a fixed index whatever the
      // order, so the arrays of two threads compare equal when their objects are the same.
      switch ((thread + i) % 5) {
        case 0: objects[0] = factory.GetSystem(); break;
        case 1: objects[1] = factory.GetGraphicsFactory(); break;
        case 2: objects[2] = factory.GetSoundFactory(); break;
        case 3: objects[3] = factory.GetInputFactory(); break;
        case 4: objects[4] = factory.GetVideoFactory(); break;
      }
    }
    return objects;
  });
  EXPECT_EQ(factory.made, 5) << "one system, graphics, sound, input and video factory";
  ASSERT_EQ(answers.size(), 1u) << "every thread got the same five objects";
  for (void* object : *answers.begin()) EXPECT_NE(object, nullptr);
}

TEST(SilentSound, PlayingByNameDoesNothingButTell) {
  FreshFactory fresh;
  SNDFACTORY* sound = QUORL::FACTORY::Instance()->GetSoundFactory();
  Capture capture;
  // The lookup by name finds nothing, so the call goes on to AddFile, which fails as well; the two
  // lines below appear in that order.
  EXPECT_EQ(sound->PlayByName("card.ogg"), nullptr);
  EXPECT_EQ(capture.output,
            "SNDFACTORY::GetFile\t--------- CALLING UNDEFINED----------- \n"
            "[VERBOSE] SNDFACTORY::AddFile\t--------- CALLING UNDEFINED----------- \n");
  capture.output.clear();
  // Stopping does the lookup but does not try to add the file, hence a single GetFile line before
  // the one from PlaySound.
  sound->StopByName("never.ogg");
  EXPECT_EQ(sound->PlaySound(nullptr), nullptr);
  EXPECT_EQ(capture.output,
            "SNDFACTORY::GetFile\t--------- CALLING UNDEFINED----------- \n"
            "[INFO] SNDFACTORY::PlaySound\t===================== \n");
  EXPECT_FALSE(sound->IsAnyPlaying());
  EXPECT_FALSE(sound->IsInitialised());
  sound->SetMasterVolume(0.5f);
  // The volume set just before is not kept: 0.5 goes in and 0 comes back.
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
  // Drops whatever the empty-folder call printed, so the comparison sees the second call alone.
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
    // Null entries are enough, as the tests look at how many instances are listed and not at what
    // they do.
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
  // The limit is exclusive: 100 instances stay quiet and 101 is the first number to warn.
  for (Case c : {Case{100, false}, Case{101, true}}) {
    READYSOUND sound(c.listed);
    capture.output.clear();
    sound.Update();
    // A second update shows that the warning repeats on each frame instead of appearing once.
    sound.Update();
    EXPECT_EQ(sound.backendUpdates, 2);
    const std::string warning = "SNDFACTORY::Update\tWARNING: too many SNDINSTANCES\n";
    EXPECT_EQ(capture.output, c.warns ? warning + warning : "") << c.listed << " instances, every frame";
    // Taking readiness away stops the back end again, so its count stays at 2.
    sound.SetReady(false);
    sound.Update();
    EXPECT_EQ(sound.backendUpdates, 2);
  }
}

TEST(SilentSound, QueuedInstancesGoWithTheFirstUpdateOfAReadyFactory) {
  READYSOUND sound(0);
  sound.SetReady(false);
  // The live count is shared by all instances, so the checks compare with this starting value
  // instead of with zero.
  const int live = SNDINSTANCE::GetLiveCount();
  sound.QueueDelete(SNDINSTANCE::Create(&sound, nullptr, nullptr));
  sound.QueueDelete(SNDINSTANCE::Create(&sound, nullptr, nullptr));
  // A null may be queued too; it adds nothing to the live count and the later updates must cope
  // with it.
  sound.QueueDelete(nullptr);
  sound.Update();
  EXPECT_EQ(SNDINSTANCE::GetLiveCount(), live + 2) << "kept while the factory is not initialised";
  sound.SetReady(true);
  sound.Update();
  EXPECT_EQ(SNDINSTANCE::GetLiveCount(), live);
  sound.Update();  // an emptied queue deletes nothing twice
  EXPECT_EQ(SNDINSTANCE::GetLiveCount(), live);
}
