// Named objects, subjects and observers: broadcast order and stops, changes
// to the list while a broadcast runs, and the lifetime links that keep a
// subject from calling a destroyed observer (run under AddressSanitizer).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CODES.h"
#include "OBSERVER.h"

namespace {

// Writes "name:message" to a shared log and answers through its reaction.
struct Probe : GRPOBSERVER {
  Probe(std::string probeName, std::vector<std::string>& callLog) : name(std::move(probeName)), log(callLog) {}

  bool Notify(int message, GRPSUBJECT* subject) override {
    log.push_back(name + ":" + std::to_string(message));
    kindSeen = subject->GetSubjectType();
    return reaction ? reaction(message, subject) : true;
  }

  std::string name;
  std::vector<std::string>& log;
  std::function<bool(int, GRPSUBJECT*)> reaction;
  int kindSeen = -1;
};

struct Scene : GRPSUBJECT {
  int GetSubjectType() override { return GRPKIND::SCENE; }
};

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : " ") + item;
  return text;
}

// Names of the observers listed by the subject, "-" for a null slot.
std::string Listed(GRPSUBJECT& subject) {
  std::vector<std::string> names;
  ZVECTOR<GRPOBSERVER*>& list = subject.GetObservers();
  for (uint32_t i = 0; i < list.GetSize(); ++i) {
    GRPOBSERVER* observer = list.Get(i);
    names.push_back(observer == nullptr ? "-" : static_cast<Probe*>(observer)->name);
  }
  return Joined(names);
}

int NonNullEntries(const ZVECTOR<GRPSUBJECT*>& list) {
  int n = 0;
  for (uint32_t i = 0; i < list.GetSize(); ++i) n += list.Get(i) != nullptr;
  return n;
}

class Observers : public ::testing::Test {
 protected:
  Probe& Make(const char* name) {
    probes.push_back(std::make_unique<Probe>(name, log));
    return *probes.back();
  }
  std::string Calls() {
    std::string text = Joined(log);
    log.clear();
    return text;
  }

  std::vector<std::string> log;
  std::vector<std::unique_ptr<Probe>> probes;
  Scene scene;  // declared after the probes: destroyed first
};

}  // namespace

TEST(Named, IdentifierNameAndType) {
  GRPNAMED named("hero");
  EXPECT_EQ(named.GetID(), 0);
  EXPECT_EQ(named.GetType(), 0);
  EXPECT_EQ(named.GetName(), "hero");
  named.SetID(-5);
  named.SetName(nullptr);
  EXPECT_EQ(named.GetID(), -5);
  EXPECT_EQ(named.GetName(), "");
  named.GetName() = "written";
  EXPECT_EQ(named.GetName(), "written");
  EXPECT_EQ(GRPNAMED(nullptr).GetName(), "");
}

TEST_F(Observers, EmptySubjectAnswersTrue) {
  EXPECT_TRUE(scene.Notify(GRPMESSAGE::PROGRESS));
  EXPECT_TRUE(scene.NotifyFrom(GRPMESSAGE::PROGRESS, &scene));
  EXPECT_TRUE(scene.Notify(GRPMESSAGE::DESTROYED));
}

TEST_F(Observers, BroadcastCallsInOrderWithTheSender) {
  Probe& a = Make("a");
  Probe& b = Make("b");
  ASSERT_TRUE(a.Subscribe(&scene));
  ASSERT_TRUE(b.Subscribe(&scene));

  GRPSUBJECT* sender = nullptr;
  b.reaction = [&](int, GRPSUBJECT* subject) {
    sender = subject;
    return true;
  };
  EXPECT_TRUE(scene.Notify(17));
  EXPECT_EQ(Calls(), "a:17 b:17");
  EXPECT_EQ(sender, &scene);
  EXPECT_EQ(b.kindSeen, GRPKIND::SCENE);

  Scene other;
  EXPECT_TRUE(scene.NotifyFrom(12, &other));
  EXPECT_EQ(Calls(), "a:12 b:12");
  EXPECT_EQ(sender, &other);
  // The scene's farewell reaches b after this body's locals are gone.
  b.reaction = nullptr;
}

TEST_F(Observers, FirstFalseAnswerStopsTheBroadcast) {
  for (const char* name : {"a", "b", "c"}) Make(name).Subscribe(&scene);
  probes[1]->reaction = [](int, GRPSUBJECT*) { return false; };

  EXPECT_FALSE(scene.Notify(10));
  EXPECT_EQ(Calls(), "a:10 b:10");
  EXPECT_FALSE(scene.NotifyFrom(10, &scene));
  EXPECT_EQ(Calls(), "a:10 b:10");

  // Message 2 refused: nobody is unsubscribed.
  EXPECT_FALSE(scene.Notify(GRPMESSAGE::DESTROYED));
  EXPECT_EQ(Calls(), "a:2 b:2");
  EXPECT_EQ(Listed(scene), "a b c");
  for (auto& probe : probes) EXPECT_EQ(NonNullEntries(probe->GetSubjects()), 1);
}

TEST_F(Observers, CompleteDestroyedBroadcastEmptiesTheList) {
  for (const char* name : {"a", "b", "c"}) Make(name).Subscribe(&scene);

  EXPECT_TRUE(scene.Notify(GRPMESSAGE::DESTROYED));
  EXPECT_EQ(Calls(), "a:2 b:2 c:2");
  EXPECT_EQ(scene.GetObservers().GetSize(), 0u);
  for (auto& probe : probes) {
    ASSERT_EQ(probe->GetSubjects().GetSize(), 1u);
    EXPECT_EQ(probe->GetSubjects().Get(0), nullptr);
  }
  EXPECT_TRUE(scene.Notify(17));
  EXPECT_EQ(Calls(), "");

  // NotifyFrom carries message 2 without unsubscribing anyone.
  probes[0]->Subscribe(&scene);
  EXPECT_TRUE(scene.NotifyFrom(GRPMESSAGE::DESTROYED, &scene));
  EXPECT_EQ(Listed(scene), "a");
}

TEST_F(Observers, DoubleSubscriptionDeliversTwiceAndUnsubscribeRemovesOne) {
  Probe& a = Make("a");
  Probe& b = Make("b");
  a.Subscribe(&scene);
  b.Subscribe(&scene);
  a.Subscribe(&scene);
  EXPECT_EQ(Listed(scene), "a b a");

  scene.Notify(17);
  EXPECT_EQ(Calls(), "a:17 b:17 a:17");

  EXPECT_TRUE(a.Unsubscribe(&scene));
  EXPECT_EQ(Listed(scene), "b a");
  EXPECT_EQ(NonNullEntries(a.GetSubjects()), 0);
  scene.Notify(17);
  EXPECT_EQ(Calls(), "b:17 a:17");

  // A complete message 2 still removes both of its entries.
  a.Subscribe(&scene);
  scene.Notify(GRPMESSAGE::DESTROYED);
  EXPECT_EQ(Calls(), "b:2 a:2 a:2");
  EXPECT_EQ(scene.GetObservers().GetSize(), 0u);
}

TEST_F(Observers, NullSlotIsSkippedAndReused) {
  for (const char* name : {"a", "b", "c"}) Make(name).Subscribe(&scene);
  scene.GetObservers().Set(1, nullptr);

  EXPECT_TRUE(scene.Notify(17));
  EXPECT_EQ(Calls(), "a:17 c:17");

  Make("d").Subscribe(&scene);
  EXPECT_EQ(Listed(scene), "a d c");
  EXPECT_FALSE(scene.AddObserver(nullptr));
  EXPECT_EQ(Listed(scene), "a d c");
}

TEST_F(Observers, SubscribingToNullChangesNothing) {
  Probe& a = Make("a");
  EXPECT_FALSE(a.Subscribe(nullptr));
  EXPECT_FALSE(a.Unsubscribe(nullptr));
  EXPECT_EQ(a.GetSubjects().GetSize(), 0u);
}

// Changes made to the list from inside a broadcast, by the observer that is
// being called. Observers a b c d listed in that order.
TEST_F(Observers, ListChangesDuringABroadcast) {
  struct Case {
    const char* what;
    int actor;  // the observer that acts, on its first call
    std::function<void(std::vector<std::unique_ptr<Probe>>&, Scene&)> action;
    const char* calls;   // of Notify(17)
    const char* listed;  // after the broadcast
  };
  const std::vector<Case> cases = {
      {"leaves itself", 1, [](auto& p, Scene& s) { p[1]->Unsubscribe(&s); }, "a:17 b:17 c:17 d:17", "a c d"},
      {"removes a later one", 1, [](auto& p, Scene& s) { p[2]->Unsubscribe(&s); }, "a:17 b:17 d:17", "a b d"},
      {"removes an earlier one", 2, [](auto& p, Scene& s) { p[0]->Unsubscribe(&s); }, "a:17 b:17 c:17 d:17", "b c d"},
      {"removes everyone", 0, [](auto&, Scene& s) { s.RemoveAllObservers(); }, "a:17", ""},
      {"destroys itself", 1, [](auto& p, Scene&) { p[1].reset(); }, "a:17 b:17 c:17 d:17", "a c d"},
      {"destroys a later one", 0, [](auto& p, Scene&) { p[2].reset(); }, "a:17 b:17 d:17", "a b d"},
      {"leaves and rejoins", 1,
       [](auto& p, Scene& s) {
         p[1]->Unsubscribe(&s);
         p[1]->Subscribe(&s);
       },
       "a:17 b:17 c:17 d:17", "a c d b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> calls;
    std::vector<std::unique_ptr<Probe>> p;
    bool acted = false;  // outlives s, whose farewell reaches the actor
    Scene s;
    for (const char* name : {"a", "b", "c", "d"}) {
      p.push_back(std::make_unique<Probe>(name, calls));
      p.back()->Subscribe(&s);
    }
    Probe* actor = p[c.actor].get();
    actor->reaction = [&](int, GRPSUBJECT*) {
      if (!acted) {
        acted = true;
        c.action(p, s);
      }
      return true;
    };

    EXPECT_TRUE(s.Notify(17));
    EXPECT_EQ(Joined(calls), c.calls);
    EXPECT_EQ(Listed(s), c.listed);
    // Compacted: the next broadcast calls each remaining observer once.
    calls.clear();
    s.NotifyFrom(12, &s);
    std::string expected = c.listed;
    for (size_t at = 0; (at = expected.find_first_of(" ", at)) != std::string::npos; at += 4)
      expected.replace(at, 1, ":12 ");
    EXPECT_EQ(Joined(calls), expected.empty() ? "" : expected + ":12");
  }
}

TEST_F(Observers, JoinersDuringABroadcast) {
  Probe& a = Make("a");
  Probe& late = Make("late");
  a.Subscribe(&scene);
  a.reaction = [&](int, GRPSUBJECT*) {
    if (NonNullEntries(late.GetSubjects()) == 0) late.Subscribe(&scene);
    return true;
  };

  // Notify calls only the observers listed when it started.
  scene.Notify(17);
  EXPECT_EQ(Calls(), "a:17");
  late.Unsubscribe(&scene);

  // NotifyFrom also reaches observers appended while it runs.
  scene.NotifyFrom(17, &scene);
  EXPECT_EQ(Calls(), "a:17 late:17");
}

TEST_F(Observers, UnsubscribeInsideANestedBroadcast) {
  for (const char* name : {"a", "b", "c"}) Make(name).Subscribe(&scene);
  // a answers 17 by broadcasting 9, during which b leaves.
  probes[0]->reaction = [&](int message, GRPSUBJECT*) {
    if (message == 17) scene.Notify(9);
    return true;
  };
  probes[1]->reaction = [&](int message, GRPSUBJECT*) {
    if (message == 9) probes[1]->Unsubscribe(&scene);
    return true;
  };

  scene.Notify(17);
  EXPECT_EQ(Calls(), "a:17 a:9 b:9 c:9 c:17");
  EXPECT_EQ(Listed(scene), "a c");
}

TEST_F(Observers, DestroyedObserverLeavesEverySubject) {
  Scene other;
  auto gone = std::make_unique<Probe>("gone", log);
  gone->Subscribe(&scene);
  gone->Subscribe(&scene);
  gone->Subscribe(&other);
  Make("a").Subscribe(&scene);

  gone.reset();
  EXPECT_EQ(Listed(scene), "a");
  EXPECT_EQ(Listed(other), "");
  scene.Notify(17);
  other.Notify(17);
  EXPECT_EQ(Calls(), "a:17");
}

TEST_F(Observers, ForgottenOrDirectlyAddedObserversAreStillRemoved) {
  // UnsubscribeAll forgets the subject without telling it: it keeps calling.
  auto forgetful = std::make_unique<Probe>("forgetful", log);
  forgetful->Subscribe(&scene);
  forgetful->UnsubscribeAll();
  EXPECT_EQ(NonNullEntries(forgetful->GetSubjects()), 0);
  scene.Notify(17);
  EXPECT_EQ(Calls(), "forgetful:17");

  // Joined through the subject alone.
  auto direct = std::make_unique<Probe>("direct", log);
  EXPECT_TRUE(scene.AddObserver(direct.get()));
  EXPECT_EQ(direct->GetSubjects().GetSize(), 0u);

  forgetful.reset();
  direct.reset();
  EXPECT_EQ(Listed(scene), "");
  scene.Notify(17);
  EXPECT_EQ(Calls(), "");
}

TEST_F(Observers, DestroyedSubjectTellsItsKindAndIsForgotten) {
  Probe& a = Make("a");
  Probe& refuses = Make("refuses");
  auto first = std::make_unique<Scene>();
  auto second = std::make_unique<Scene>();
  a.Subscribe(first.get());
  a.Subscribe(second.get());
  refuses.Subscribe(second.get());
  refuses.reaction = [](int message, GRPSUBJECT*) { return message != GRPMESSAGE::DESTROYED; };

  // The base destructor broadcasts when the derived part is gone; the kind
  // is still the one the subject reported.
  first.reset();
  EXPECT_EQ(Calls(), "a:2");
  EXPECT_EQ(a.kindSeen, GRPKIND::SCENE);
  EXPECT_EQ(a.GetSubjects().Get(0), nullptr);

  // Refused: nobody unsubscribes, yet both forget the dead subject, and
  // destroying them later touches nothing that has gone.
  second.reset();
  EXPECT_EQ(Calls(), "a:2 refuses:2");
  EXPECT_EQ(NonNullEntries(a.GetSubjects()), 0);
  EXPECT_EQ(NonNullEntries(refuses.GetSubjects()), 0);
  probes.clear();
}

TEST_F(Observers, ObserverTakenOutByEditingTheListOutlivesTheSubject) {
  auto element = std::make_unique<Scene>();
  Probe& object = Make("object");
  object.Subscribe(element.get());
  element->GetObservers().Delete(&object);
  element.reset();
  EXPECT_EQ(Calls(), "");
  probes.clear();  // must not reach the dead subject
}

TEST_F(Observers, SubjectDestroyedByOneOfItsObservers) {
  auto doomed = std::make_unique<Scene>();
  Probe& a = Make("a");
  Probe& b = Make("b");
  a.Subscribe(doomed.get());
  b.Subscribe(doomed.get());
  a.reaction = [&](int message, GRPSUBJECT*) {
    if (message == 17) doomed.reset();
    return true;
  };

  EXPECT_TRUE(doomed->Notify(17));
  EXPECT_EQ(Calls(), "a:17 a:2 b:2");
  EXPECT_EQ(doomed, nullptr);
  EXPECT_EQ(NonNullEntries(a.GetSubjects()) + NonNullEntries(b.GetSubjects()), 0);
}

// Past a few dozen subscriptions an observer finds its entries through an
// index, and either side drops a join without searching the other's list:
// a fixed-seed run of joins, leaves, direct removals and destructions over
// one observer of many subjects, checked against a plain model of its list
// and of the calls each subject makes.
TEST_F(Observers, ManyJoinsKeepTheListAndTheLinks) {
  constexpr int SUBJECTS = 60;
  Probe& many = Make("many");
  Probe& few = Make("few");
  std::vector<std::unique_ptr<Scene>> scenes;
  std::vector<int> joins(SUBJECTS, 0);  // entries of `many` in each scene's list
  std::vector<Scene*> expected;         // the model of many.GetSubjects()
  for (int i = 0; i < SUBJECTS; ++i) scenes.push_back(std::make_unique<Scene>());
  auto forget = [&expected](Scene* scene) {
    for (Scene*& entry : expected)
      if (entry == scene) entry = nullptr;
  };

  std::mt19937 random(7);
  for (int step = 0; step < 3000; ++step) {
    const int i = static_cast<int>(random() % SUBJECTS);
    Scene* scene = scenes[i].get();
    switch (random() % 10) {
      case 0:
      case 1:
      case 2:
      case 3:
        ASSERT_TRUE(many.Subscribe(scene));
        expected.push_back(scene);
        ++joins[i];
        if (i % 7 == 0) few.Subscribe(scene);
        break;
      case 4:
        many.Unsubscribe(scene);
        forget(scene);
        joins[i] -= joins[i] > 0;
        break;
      case 5:  // the subject alone lets go: the entry stays in the list
        scene->RemoveObserver(&many);
        joins[i] -= joins[i] > 0;
        break;
      case 6:
        scene->AddObserver(&many);
        ++joins[i];
        break;
      case 7:
      case 8:  // only a subject that still lists the observer tells it
        scenes[i] = std::make_unique<Scene>();
        if (joins[i] > 0) forget(scene);
        joins[i] = 0;
        break;
      default:
        if (step % 5 == 0) {
          many.UnsubscribeAll();
          for (Scene*& entry : expected) entry = nullptr;
        }
    }
    const ZVECTOR<GRPSUBJECT*>& listed = many.GetSubjects();
    ASSERT_EQ(listed.GetSize(), expected.size()) << "step " << step;
    for (uint32_t e = 0; e < listed.GetSize(); ++e)
      ASSERT_EQ(listed.Get(e), static_cast<GRPSUBJECT*>(expected[e])) << "step " << step << " entry " << e;
  }

  for (int i = 0; i < SUBJECTS; ++i) {
    scenes[i]->Notify(17);
    int calls = 0;
    for (const std::string& call : log) calls += call == "many:17";
    log.clear();
    EXPECT_EQ(calls, joins[i]) << "scene " << i;
  }

  // The observer goes first: no subject calls it again, and the subjects
  // then go without touching it.
  probes.clear();
  for (auto& scene : scenes) {
    EXPECT_EQ(scene->GetObservers().GetSize(), 0u);
    scene->Notify(17);
  }
  EXPECT_EQ(Calls(), "");
}

// One subject of many observers, which leave in a scrambled order, some
// twice listed; each leaves only its own entries.
TEST_F(Observers, ManyObserversLeaveOneSubject) {
  std::vector<std::unique_ptr<Probe>> crowd;
  for (int i = 0; i < 50; ++i) {
    crowd.push_back(std::make_unique<Probe>(std::string("p").append(std::to_string(i)), log));  // not "p" + (g++ 12)
    crowd.back()->Subscribe(&scene);
    if (i % 5 == 0) crowd.back()->Subscribe(&scene);
  }
  std::shuffle(crowd.begin(), crowd.end(), std::mt19937(11));
  while (crowd.size() > 3) crowd.pop_back();
  std::vector<std::string> left;
  for (auto& probe : crowd) left.push_back(probe->name);
  scene.Notify(17);
  int calls = 0;
  for (const std::string& call : log) calls += call.back() == '7';
  log.clear();
  int expectedCalls = 0;
  for (const std::string& name : left) expectedCalls += std::stoi(name.substr(1)) % 5 == 0 ? 2 : 1;
  EXPECT_EQ(calls, expectedCalls);
  crowd.clear();
  EXPECT_EQ(scene.GetObservers().GetSize(), 0u);
}
