// Loader tasks, the loader and the loading screen without a GL context:
// progress figures, the relay of 12 / 17 / 20 with the original sender, a
// real synchronous load of an OBJ file written here, the loading screen's
// reactions and its listening (once per subject, never after it is gone),
// and the application's loader-interface hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GRPAPPLICATION.h"
#include "GRPELEMENT.h"
#include "GRPFILE3D.h"
#include "GRPLOADER.h"
#include "GRPLOADERINTERFACE.h"
#include "GRPMATERIAL.h"
#include "GRPOBJECT.h"
#include "GRPOBJECTBUILDER.h"
#include "GRPOBJECTLIBRARY.h"
#include "GRPPASS.h"
#include "GRPSCENE.h"
#include "GRPSHADERLIBRARY.h"
#include "LOG.h"
#include "LogCapture.h"
#include "RESOURCEFOLDERS.h"
#include "ZMUTEX.h"
#include "temp_folder.h"

namespace {

// Every message heard, with its sender.
class Recorder : public GRPOBSERVER {
 public:
  struct HEARD {
    int message;
    GRPSUBJECT* subject;
  };
  // Answering true lets the broadcast go on to the next observer.
  bool Notify(int message, GRPSUBJECT* subject) override {
    heard.push_back({message, subject});
    return answer;
  }
  int Count(int message) const {
    return static_cast<int>(
        std::count_if(heard.begin(), heard.end(), [&](const HEARD& h) { return h.message == message; }));
  }
  std::vector<HEARD> heard;
  bool answer = true;
};

// A subject of any kind, to send messages from.
class Sender : public GRPSUBJECT {
 public:
  // Receivers tell senders apart by GetSubjectType, so the kind alone lets this stand in for a
  // scene.
  explicit Sender(int kind) : kind(kind) {}
  int GetSubjectType() override { return kind; }
  int kind;
};

// How often the subject lists the observer.
int Listings(GRPSUBJECT* subject, GRPOBSERVER* observer) {
  // Counting instead of searching makes a double subscription show up as 2. The observer is
  // compared by address and never called, which lets the tests ask about a screen they have
  // already deleted.
  ZVECTOR<GRPOBSERVER*>& list = subject->GetObservers();
  int n = 0;
  for (uint32_t i = 0; i < list.GetSize(); ++i) n += list.Get(i) == observer;
  return n;
}

// A unit square cut along the diagonal from (0,0) to (1,1). OBJ indices start at 1, and each
// corner reads position/texture/normal, with one normal shared by all corners. The load test
// expects its two faces.
const char* const TwoTriangles =
    "# object quad\n"
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "vt 0 0 0\nvt 1 0 0\nvt 1 1 0\nvt 0 1 0\n"
    "vn 0 0 1\n"
    "f 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n";

// A resource root with "graphics" and "fonts", an empty shader library and a
// fresh object library (with its loader) for every test.
class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.Write("graphics/models/quad.obj", TwoTriangles);
    folder.Write("fonts/face.obj", TwoTriangles);
    // Names are resolved below this base: "models/quad.obj" is found in "graphics", while the
    // application's hook looks for "face.obj" in "fonts".
    RESOURCEFOLDERS::Instance()->SetBase(folder.path);
    GRPSHADERLIBRARY::Release();
  }
  // This runs after the locals of the test body are gone, so screens and scenes made there end
  // while the library still exists, unless the test destroys the library itself.
  void TearDown() override {
    GRPOBJECTBUILDER::DestroyInstance();
    GRPOBJECTLIBRARY::DestroyInstance();
    GRPMATERIALLIBRARY::DestroyInstance();
    GRPSHADERLIBRARY::Release();
    RESOURCEFOLDERS::Destroy();
  }
  // Asked for afresh on each call, because a test may destroy the library and its loader midway.
  GRPLOADER* Loader() { return GRPOBJECTLIBRARY::GetInstance()->GetLoader(); }

  TempFolder folder;
};

// ---- tasks -------------------------------------------------------------------------------------

TEST_F(LoaderTest, TaskStartsEmptyAndPublishesProgress) {
  GRPLOADERTASK task("job");
  EXPECT_EQ(task.GetSubjectType(), 34);
  EXPECT_EQ(task.GetName(), "job");
  EXPECT_EQ(task.GetTotal(), 1.0f);
  EXPECT_EQ(task.GetProgress(), 0.0f);
  EXPECT_EQ(task.GetPercent(), 0.0f);
  EXPECT_EQ(task.GetLogFlags(), 1u);
  EXPECT_FALSE(task.IsFinished());

  Recorder recorder;
  recorder.Subscribe(&task);
  // Half of the default total of 1 gives 0.5 / 1 × 100 = 50 percent, and the change is published
  // once with the task as sender.
  task.AddProgress(0.5f);
  EXPECT_FLOAT_EQ(task.GetPercent(), 50.0f);
  ASSERT_EQ(recorder.heard.size(), 1u);
  EXPECT_EQ(recorder.heard[0].message, GRPMESSAGE::PROGRESS);
  EXPECT_EQ(recorder.heard[0].subject, &task);
}

TEST_F(LoaderTest, PercentWithItemsAveragesWithoutTheHundredFactor) {
  GRPLOADERTASK task("job");
  task.AddItem("meshes", 1);
  task.AddItem("textures", 2);
  task.SetProgress(30.0f);
  task.SetBase(60.0f);
  // With items the result stays on the scale of the progress given. The plain rule, progress /
  // total × 100, would turn 30 with a total of 1 into 3000.
  task.UpdatePercent();
  EXPECT_FLOAT_EQ(task.GetPercent(), 30.0f);

  // A zero total leaves the plain percentage alone.
  GRPLOADERTASK plain("plain");
  plain.SetTotal(0.0f);
  plain.SetPercent(12.0f);
  // 5 / 0 has no usable result, so UpdatePercent must leave the 12 set above.
  plain.SetProgress(5.0f);
  plain.UpdatePercent();
  EXPECT_FLOAT_EQ(plain.GetPercent(), 12.0f);
}

TEST_F(LoaderTest, StartKeepsAMutexAndNoTimer) {
  GRPLOADERTASK task("job");
  // Marked finished beforehand so that the check after Start proves the flag was cleared.
  task.SetFinished(true);
  EXPECT_TRUE(task.Start());
  EXPECT_FALSE(task.IsFinished());
  ZMUTEX* mutex = task.GetMutex();
  EXPECT_NE(mutex, nullptr);
  // Starting again must reuse the mutex; a new one would replace a lock that may already be in
  // use.
  EXPECT_TRUE(task.Start());
  EXPECT_EQ(task.GetMutex(), mutex);
}

TEST_F(LoaderTest, RunLoadsAnObjFileAndPublishesFinished) {
  LogCapture log;
  QUORL::DEBUG::SetLevel(0);
  GRPLOADERTASK task("models/quad.obj");
  task.SetPath("models/quad.obj");
  Recorder recorder;
  recorder.Subscribe(&task);

  // Called directly, Run does the whole load before it returns, so the checks can follow without
  // waiting.
  task.Run();

  // FINISHED may be heard more than once, so only a lower limit is checked. ENDED reports failure
  // and must not appear at all.
  ASSERT_GE(recorder.Count(GRPMESSAGE::FINISHED), 1);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::ENDED), 0);
  EXPECT_TRUE(task.IsFinished());
  // The reader exists only during the load; after Run the task holds no pointer to it.
  EXPECT_EQ(task.GetReader(), nullptr);
  GRPOBJECT* object = task.GetObject();
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->GetElements().GetSize(), 1u);
  EXPECT_EQ(object->GetElements().Get(0)->GetFaceCount(), 2);
  EXPECT_EQ(log.TextsFrom("GRPLOADERTASK::Run"), std::vector<std::string>{"Starting Load"});
  EXPECT_EQ(log.From("GRPLOADERTASK::Run").at(0).level, 1);
  // The loaded object is whoever took 20's; here nobody did.
  delete object;
}

TEST_F(LoaderTest, RunOnAnUnknownFormatPublishesFailure) {
  GRPLOADERTASK task("model.xyz");
  task.SetPath("model.xyz");
  Recorder recorder;
  recorder.Subscribe(&task);
  task.Run();
  // Failure is published as a single ENDED, and the finished flag stays false, so a listener can
  // tell it from success by either.
  EXPECT_EQ(recorder.Count(GRPMESSAGE::ENDED), 1);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::FINISHED), 0);
  EXPECT_FALSE(task.IsFinished());
  EXPECT_EQ(task.GetObject(), nullptr);  // the one Run made is gone (LeakSanitizer)

  // An object the caller gave survives a failed load.
  GRPOBJECT given;
  GRPLOADERTASK second("missing.obj");
  second.SetPath("missing.obj");
  second.SetObject(&given);
  // The given object lives on the stack, so the task may only forget it: deleting it would be an
  // invalid free. An object made by Run itself is the task's to delete on failure.
  second.Run();
  EXPECT_EQ(second.GetObject(), nullptr);
  EXPECT_EQ(given.GetSubjectType(), GRPKIND::OBJECT);
}

// ---- the loader --------------------------------------------------------------------------------

TEST_F(LoaderTest, LoaderListsTasksAndSumsTheirProgress) {
  GRPLOADER loader;
  EXPECT_EQ(loader.GetName(), "unnamed");
  // With no tasks to sum, the percent has to stay 0.
  loader.UpdateProgress();
  EXPECT_EQ(loader.GetPercent(), 0.0f);

  GRPLOADERTASK* first = loader.CreateTask("a.obj");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetPath(), "a.obj");
  // CreateTask already subscribes the loader to the task but neither lists the task nor sets its
  // loader. Those two steps are AddTask's.
  EXPECT_EQ(Listings(first, &loader), 1);
  EXPECT_EQ(loader.GetTasks().GetSize(), 0u);
  EXPECT_EQ(first->GetLoader(), nullptr);

  ASSERT_TRUE(loader.AddTask(first));
  EXPECT_FALSE(loader.AddTask(first));  // owned once, deleted once
  EXPECT_EQ(first->GetLoader(), &loader);
  GRPLOADERTASK* second = loader.CreateTask("b.obj");
  ASSERT_TRUE(loader.AddTask(second));

  // The sum is 0.5 + 1.0 = 1.5 out of a total of 1 + 1 = 2, which is 75 percent. The second task
  // has reached its own total, so UpdateProgress also marks it finished.
  first->SetProgress(0.5f);
  second->SetProgress(1.0f);
  loader.UpdateProgress();
  EXPECT_FLOAT_EQ(loader.GetTotal(), 2.0f);
  EXPECT_FLOAT_EQ(loader.GetPercent(), 75.0f);
  EXPECT_FALSE(first->IsFinished());
  EXPECT_TRUE(second->IsFinished());

  // StartAll turns waiting file names into tasks before starting. The two tasks above and "c.obj"
  // make three, the new one last at index 2, and each has a mutex afterwards.
  loader.GetFileNames().Add("c.obj");
  EXPECT_TRUE(loader.StartAll());
  ASSERT_EQ(loader.GetTasks().GetSize(), 3u);
  EXPECT_EQ(loader.GetTasks().Get(2)->GetPath(), "c.obj");
  for (uint32_t i = 0; i < 3; ++i) EXPECT_NE(loader.GetTasks().Get(i)->GetMutex(), nullptr);

  // The return value is the number of tasks told to abort. The loader is marked as well as its
  // tasks.
  EXPECT_EQ(loader.Abort(), 3);
  EXPECT_TRUE(loader.IsAborted());
  EXPECT_TRUE(first->IsAborted());
}

TEST_F(LoaderTest, LoaderRelaysOnlyTaskMessagesWithTheirSender) {
  GRPLOADER loader;
  Recorder recorder;
  recorder.Subscribe(&loader);
  GRPLOADERTASK* task = loader.CreateTask("a.obj");
  loader.AddTask(task);
  Sender scene(GRPKIND::SCENE);

  struct CASE {
    int message;
    GRPSUBJECT* subject;
    bool relayed;
  } cases[] = {
      {GRPMESSAGE::PROGRESS, &scene, false}, {GRPMESSAGE::ENDED, &scene, false},
      {GRPMESSAGE::PROGRESS, task, true},    {GRPMESSAGE::ENDED, task, true},
      {GRPMESSAGE::FINISHED, task, true},    {GRPMESSAGE::ADDED_TO_SCENE, task, false},
  };
  for (const CASE& c : cases) {
    recorder.heard.clear();
    // Progress equal to the task's total of 1 makes UpdateProgress set the finished flag, which
    // serves below as the trace that it ran.
    task->SetProgress(1.0f);
    // Messages that are not relayed are answered with true as well, so ignoring one does not stop
    // the broadcast for other observers.
    EXPECT_TRUE(loader.Notify(c.message, c.subject));
    ASSERT_EQ(recorder.heard.size(), c.relayed ? 1u : 0u) << c.message;
    if (c.relayed) {
      EXPECT_EQ(recorder.heard[0].message, c.message);
      EXPECT_EQ(recorder.heard[0].subject, task);
      EXPECT_TRUE(task->IsFinished());  // UpdateProgress ran first
    }
    // Without this reset the flag set in the PROGRESS case would let the ENDED and FINISHED cases
    // pass even if UpdateProgress had not run.
    task->SetFinished(false);
  }
}

// ---- the loading screen ------------------------------------------------------------------------

TEST_F(LoaderTest, LoadingScreenIsListedOnceAndLeavesWhenDeleted) {
  GRPSCENE scene;
  // Made with new so that the test decides when it dies. The constructor already subscribes it to
  // the loader and the scene, and Init must not add a second listing.
  auto* screen = new GRPLOADERINTERFACE(&scene, "", nullptr);
  EXPECT_EQ(screen->GetSubjectType(), 35);
  EXPECT_EQ(Listings(Loader(), screen), 1);
  EXPECT_EQ(Listings(&scene, screen), 1);
  ASSERT_TRUE(screen->Init());
  ASSERT_TRUE(screen->Init());  // a second Init replaces the plane
  EXPECT_EQ(Listings(Loader(), screen), 1);
  EXPECT_EQ(Listings(&scene, screen), 1);
  EXPECT_EQ(screen->GetLoader(), Loader());

  // Fetched after the second Init, because the first plane has been replaced by then. The scene's
  // single element shows that the old one was taken out.
  GRPELEMENT* plane = screen->GetPlane();
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->GetName(), "LoaderScreenPlane");
  EXPECT_EQ(plane->GetNode()->GetName(), "LoaderScreenPlaneNode");
  EXPECT_EQ(scene.GetElements().GetSize(), 1u);
  EXPECT_EQ(scene.GetElements().Get(0), plane);

  delete screen;
  EXPECT_EQ(Listings(Loader(), screen), 0);
  EXPECT_EQ(Listings(&scene, screen), 0);
  EXPECT_EQ(scene.GetElements().GetSize(), 0u);

  // The library (and its loader with its tasks) may go first.
  GRPLOADERINTERFACE survivor(&scene, "", nullptr);
  ASSERT_TRUE(survivor.Init());
  ASSERT_TRUE(survivor.AddTask("a.obj", 0));
  // Destroying the library deletes the loader while the screen still listens to it. The screen
  // must drop its pointer, or the Abort below would reach freed memory.
  GRPOBJECTLIBRARY::DestroyInstance();
  EXPECT_EQ(survivor.GetLoader(), nullptr);
  survivor.Abort();  // nothing left to abort; no dangling loader
}

TEST_F(LoaderTest, TaskFinishReachesTheApplicationAndFillsTheScene) {
  class App : public GRPAPPLICATION {
   public:
    bool OnLoadingDone() override {
      ++loadingDone;
      return true;
    }
    int loadingDone = 0;
  } app;
  GRPSCENE scene;
  // The main pass must exist before the screen's Init, which sets DEPTH_FUNC on it.
  ASSERT_TRUE(scene.Init(GRPSCENE::INIT_MAIN_PASS));
  GRPLOADERINTERFACE screen(&scene, "", nullptr);
  app.Subscribe(&screen);
  Recorder recorder;
  recorder.Subscribe(&screen);
  ASSERT_TRUE(screen.Init());
  // The plane lies on the far plane: the main pass lets depth 1 through
  // while it is shown.
  EXPECT_TRUE(scene.GetMainPass()->GetRenderFlags() & GRPRENDERFLAG::DEPTH_FUNC);
  ASSERT_TRUE(screen.AddTask("models/quad.obj", 0));
  // AddTask appends to the library's loader, so the last task is the one just added.
  GRPLOADERTASK* task = Loader()->GetTasks().GetLast();
  ASSERT_NE(task, nullptr);

  // FINISHED travels from the task through the loader to the screen, which passes it on to the
  // application and the recorder. All of this happens inside Run, so the results can be checked at
  // once.
  task->Run();

  EXPECT_EQ(app.loadingDone, 1);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::FINISHED), 1);  // once, not once per listing
  EXPECT_EQ(screen.GetPercent(), 100.0f);
  EXPECT_FALSE(screen.GetPlane()->IsVisible());
  EXPECT_FALSE(scene.GetMainPass()->GetRenderFlags() & GRPRENDERFLAG::DEPTH_FUNC);
  ASSERT_EQ(scene.GetAnimatedObjects().GetSize(), 1u);
  // The scene lists the task's own object, not a copy. Somebody has taken it here, so the test
  // does not delete it as the plain Run test does.
  EXPECT_EQ(scene.GetAnimatedObjects().Get(0), task->GetObject());
  // The load is over: the loader is left, the scene still watched for its end.
  EXPECT_EQ(Listings(Loader(), &screen), 0);
  EXPECT_EQ(Listings(&scene, &screen), 1);
}

TEST_F(LoaderTest, LoadingScreenFailureAndProgressMessages) {
  GRPLOADERINTERFACE screen;
  Recorder recorder;
  recorder.Subscribe(&screen);
  Sender scene(GRPKIND::SCENE);
  GRPLOADERTASK task("job");

  // 12: only from kind 34, which is passed on and stops the broadcast.
  EXPECT_TRUE(screen.Notify(GRPMESSAGE::ENDED, &scene));
  EXPECT_TRUE(recorder.heard.empty());
  EXPECT_FALSE(screen.Notify(GRPMESSAGE::ENDED, &task));
  ASSERT_EQ(recorder.heard.size(), 1u);
  EXPECT_EQ(recorder.heard[0].subject, &task);

  // 17 from a task: its percent, passed on with the task as sender.
  recorder.heard.clear();
  // A task's progress is a share of its total: 0.25 of 1 becomes 25 percent. A reader's progress,
  // used further down, is already in percent.
  task.SetProgress(0.25f);
  EXPECT_TRUE(screen.Notify(GRPMESSAGE::PROGRESS, &task));
  EXPECT_FLOAT_EQ(screen.GetPercent(), 25.0f);
  ASSERT_EQ(recorder.heard.size(), 1u);
  EXPECT_EQ(recorder.heard[0].subject, &task);

  // 17 from a reader: published as the screen's own when the whole percent
  // changes.
  recorder.heard.clear();
  GRPFILE3D reader;
  // The screen stands at 25 and 25.6 has the same whole part, so nothing is published. 42 differs
  // and is sent.
  reader.SetProgress(25.6f);
  screen.Notify(GRPMESSAGE::PROGRESS, &reader);
  EXPECT_TRUE(recorder.heard.empty());
  reader.SetProgress(42.0f);
  screen.Notify(GRPMESSAGE::PROGRESS, &reader);
  EXPECT_FLOAT_EQ(screen.GetPercent(), 42.0f);
  ASSERT_EQ(recorder.heard.size(), 1u);
  EXPECT_EQ(recorder.heard[0].subject, &screen);
  EXPECT_FALSE(reader.IsAborted());
  // Aborting the screen does not reach the reader directly. The reader is told when it next
  // reports progress, so a load in course stops at that point.
  screen.Abort();
  screen.Notify(GRPMESSAGE::PROGRESS, &reader);
  EXPECT_TRUE(reader.IsAborted());
}

TEST_F(LoaderTest, AbortActsOnce) {
  LogCapture log;
  QUORL::DEBUG::SetLevel(0);
  // A screen without a scene is allowed; Init still succeeds and tasks can be added.
  GRPLOADERINTERFACE screen(nullptr, "", nullptr);
  ASSERT_TRUE(screen.Init());
  ASSERT_TRUE(screen.AddTask("a.obj", 0));
  Recorder recorder;
  recorder.Subscribe(&screen);

  screen.Abort();
  // The second call must change nothing: one ENDED and one log line in all, although both calls
  // come after the task was added.
  screen.Abort();
  EXPECT_EQ(recorder.Count(GRPMESSAGE::ENDED), 1);
  EXPECT_TRUE(Loader()->IsAborted());
  EXPECT_TRUE(Loader()->GetTasks().Get(0)->IsAborted());
  const std::vector<LogLine> lines = log.From("GRPLOADERINTERFACE::Abort");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, " -------------- ABORTED -----------------");
  EXPECT_EQ(lines[0].level, 1);
}

TEST_F(LoaderTest, CloseTakesThePlaneOutAndSurvivesTheScene) {
  auto scene = std::make_unique<GRPSCENE>();
  GRPLOADERINTERFACE screen(scene.get(), "", nullptr);
  ASSERT_TRUE(screen.Init());
  Recorder recorder;
  recorder.Subscribe(&screen);
  // Close announces DESTROYED first and empties its list of observers afterwards; in the other
  // order the recorder would hear nothing.
  EXPECT_TRUE(screen.Close());
  EXPECT_EQ(recorder.Count(GRPMESSAGE::DESTROYED), 1);
  EXPECT_EQ(screen.GetObservers().GetSize(), 0u);
  EXPECT_EQ(screen.GetPlane(), nullptr);
  EXPECT_EQ(scene->GetElements().GetSize(), 0u);
  EXPECT_EQ(Listings(scene.get(), &screen), 0);

  // A scene deleted under a live screen takes the plane; the screen forgets
  // both and ends cleanly afterwards (AddressSanitizer).
  GRPLOADERINTERFACE second(scene.get(), "", nullptr);
  ASSERT_TRUE(second.Init());
  // The scene owns the plane once it is added, so both go together. The screen has to clear both
  // pointers, or its own destructor would use freed memory.
  scene.reset();
  EXPECT_EQ(second.GetScene(), nullptr);
  EXPECT_EQ(second.GetPlane(), nullptr);
}

TEST_F(LoaderTest, MissingBackgroundIsLogged) {
  LogCapture log;
  QUORL::DEBUG::SetLevel(0);
  GRPSCENE scene;
  GRPLOADERINTERFACE screen(&scene, "nothere.png", nullptr);
  // A missing picture does not make Init fail: the screen goes on without it and leaves one log
  // line.
  ASSERT_TRUE(screen.Init());
  const std::vector<LogLine> lines = log.From("GRPLOADERINTERFACE::Init");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "Error loading Texture data : nothere.png");
  EXPECT_EQ(lines[0].level, 4);
}

// ---- the application's hook --------------------------------------------------------------------

TEST_F(LoaderTest, InitLoaderInterfaceStartsOneTaskAndEndDeletesTheScreen) {
  class App : public GRPAPPLICATION {
   public:
    // InitLoaderInterface takes the scene for its screen from mainScene, so it is set before the
    // call.
    explicit App(GRPSCENE* scene) { mainScene = scene; }
  };
  GRPSCENE scene;
  App app(&scene);
  // The hook looks for the file in "fonts", turns the number 7 into the texture name "7",
  // subscribes the application to the new screen and starts the task, as its mutex shows.
  ASSERT_TRUE(app.InitLoaderInterface("face.obj", 7, "LoadingBar"));
  GRPLOADERINTERFACE* screen = app.GetLoadingScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->GetTextureName(), "7");
  EXPECT_EQ(screen->GetScene(), &scene);
  EXPECT_EQ(Listings(screen, &app), 1);
  ASSERT_EQ(Loader()->GetTasks().GetSize(), 1u);
  GRPLOADERTASK* task = Loader()->GetTasks().Get(0);
  EXPECT_EQ(task->GetPath(), RESOURCEFOLDERS::Instance()->GetFolder("fonts") + "face.obj");
  EXPECT_NE(task->GetMutex(), nullptr);

  QUORL::DEBUG::SetLevel(5);
  // End deletes the screen, which leaves the loader's list and takes its plane out of the scene.
  // The local scene outlives it, so both can still be checked.
  app.End();
  EXPECT_EQ(app.GetLoadingScreen(), nullptr);
  EXPECT_EQ(Listings(Loader(), screen), 0);
  EXPECT_EQ(scene.GetElements().GetSize(), 0u);
  // The log level is shared by all tests, so it is set back to 0 after End.
  QUORL::DEBUG::SetLevel(0);
}

}  // namespace
