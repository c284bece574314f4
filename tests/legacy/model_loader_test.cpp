// The two model loaders, GRPFILE3D and GRPMODEL, driven through scripted
// readers registered in their dispatch: defaults, the choice of reader by
// extension, the settings handed over, the fate of the target object, the
// messages passed on, "Loading Complete" and the progress figure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GRPFILE3D.h"
#include "GRPMODEL.h"
#include "GRPOBJECT.h"
#include "LOG.h"
#include "LogCapture.h"

namespace {

// What every scripted reader made during a test did, in order.
struct SCRIPT {
  // Filled by the setters as well as by Load, so one list shows that the settings arrived before
  // the read. Tests clear it between loaders.
  std::vector<std::string> calls;  // "SetPath model.obj", "Load -1" ...
  bool fail = false;
  float publishProgress = -1.0f;  // >= 0: published as message 17 during Load
  // The target the reader held when its read began. It may point at an object deleted since, so
  // after Load tests only compare it.
  GRPOBJECT* seenObject = nullptr;
  int made = 0;
  int destroyed = 0;
};

// Records every message it hears with its sender.
class PROBE : public GRPOBSERVER {
 public:
  struct HEARD {
    int message;
    // Kept as an address for comparison; the sender may be gone by the time a test looks at it.
    GRPSUBJECT* sender;
    // -1 for messages other than PROGRESS, where the sender isn't asked.
    float senderProgress;
  };
  bool Notify(int message, GRPSUBJECT* subject) override {
    // The figure is read while the message is being delivered, because the sender can be deleted
    // before the test checks it. The sender may belong to either loader family, so both casts are
    // tried.
    float percent = -1.0f;
    if (message == GRPMESSAGE::PROGRESS) {
      if (auto* file = dynamic_cast<GRPFILE3D*>(subject)) percent = file->GetProgress();
      if (auto* model = dynamic_cast<GRPMODEL*>(subject)) percent = model->GetProgress();
    }
    heard.push_back({message, subject, percent});
    return true;
  }
  int Count(int message) const {
    int n = 0;
    for (const HEARD& h : heard) n += h.message == message;
    return n;
  }
  std::vector<HEARD> heard;
};

// The reader side is the same for both families; LOADER picks the base.
template <class LOADER>
class SCRIPTEDBASE : public LOADER {
 public:
  // The script is held by reference and must outlive the reader; the fixture owns it, and loaders
  // local to a test body end before the fixture does.
  SCRIPTEDBASE(SCRIPT& script, const std::string& kind) : script(script), kind(kind) { script.made++; }
  ~SCRIPTEDBASE() override { script.destroyed++; }

  // The comma operator records the call first and then forwards it, so the list keeps call order
  // and the base still stores the value.
  void SetPath(const std::string& value) override { Record("SetPath " + value), LOADER::SetPath(value); }
  void SetFileName(const std::string& value) override { Record("SetFileName " + value), LOADER::SetFileName(value); }
  // The record tells only null from non-null; which object it was is checked through seenObject.
  void SetObject(GRPOBJECT* value) override {
    Record(value ? "SetObject" : "SetObject null");
    LOADER::SetObject(value);
  }
  void SetScene(GRPSCENE* value) override { Record(value ? "SetScene" : "SetScene null"), LOADER::SetScene(value); }
  void SetLoadFlags(uint32_t mask) override {
    Record("SetLoadFlags " + std::to_string(mask)), LOADER::SetLoadFlags(mask);
  }
  void SetLogFlags(uint32_t flags) override {
    Record("SetLogFlags " + std::to_string(flags)), LOADER::SetLogFlags(flags);
  }
  void SetLayerId(int32_t id) override { Record("SetLayerId " + std::to_string(id)), LOADER::SetLayerId(id); }

 protected:
  // Stands in for a read: it notes the call, optionally publishes progress, and returns the target
  // it was given or null. It deletes nothing on failure, which leaves the target's fate to the
  // loader under test. The "this->" is needed because the members come from a base that depends on
  // the template parameter.
  GRPOBJECT* Run(const std::string& argument) {
    Record("Load " + kind + " " + argument);
    script.seenObject = this->object;
    if (script.publishProgress >= 0.0f) {
      // Set before Notify, since observers ask the sender for its figure during the message.
      this->SetProgress(script.publishProgress);
      this->Notify(GRPMESSAGE::PROGRESS);
    }
    return script.fail ? nullptr : this->object;
  }
  void Record(const std::string& call) { script.calls.push_back(call); }

  SCRIPT& script;
  std::string kind;
};

class SCRIPTEDFILE : public SCRIPTEDBASE<GRPFILE3D> {
 public:
  using SCRIPTEDBASE::SCRIPTEDBASE;
  GRPOBJECT* Load(const std::string& file) override { return Run(file); }
};

class SCRIPTEDMODEL : public SCRIPTEDBASE<GRPMODEL> {
 public:
  using SCRIPTEDBASE::SCRIPTEDBASE;
  // Records the number instead of the file name, so "Load fbx -1" shows which argument the loader
  // really passed.
  GRPOBJECT* Load(const std::string&, int32_t argument) override { return Run(std::to_string(argument)); }
};

// Scripted readers stand behind every extension each loader knows; the
// log file is off, so its lines reach only the debug printer.
class ModelLoaders : public ::testing::Test {
 protected:
  void SetUp() override {
    QUORL::LOG::GetInstance()->SetEnabled(false);
    for (const char* extension : {"obj", "fbx", "xml"}) {
      const std::string kind = extension;
      // The lambda copies kind because it runs long after this loop, and holds the fixture pointer
      // to reach script, so the registration must be removed before the fixture ends.
      GRPFILE3D::RegisterReader(kind, [this, kind] { return new SCRIPTEDFILE(script, kind); });
      // GRPMODEL gets no "obj" reader, which lets the tests see it refuse that extension by
      // itself.
      if (kind != "obj") GRPMODEL::RegisterReader(kind, [this, kind] { return new SCRIPTEDMODEL(script, kind); });
    }
  }
  // The registrations are static and would outlive this fixture, leaving makers with a dangling
  // pointer for later tests; registering nullptr takes them out.
  void TearDown() override {
    for (const char* extension : {"obj", "fbx", "xml"}) {
      GRPFILE3D::RegisterReader(extension, nullptr);
      GRPMODEL::RegisterReader(extension, nullptr);
    }
    QUORL::LOG::GetInstance()->SetEnabled(true);
  }

  SCRIPT script;
};

// A probe subscribed to the target while the reader runs hears whether the
// loader deletes it afterwards.
class TARGETWATCH : public GRPOBSERVER {
 public:
  bool Notify(int message, GRPSUBJECT*) override {
    destroyed += message == GRPMESSAGE::DESTROYED;
    return true;
  }
  int destroyed = 0;
};

}  // namespace

TEST_F(ModelLoaders, StartWithTheirDefaults) {
  GRPFILE3D file;
  GRPMODEL model;
  // 0x3FD sets bits 0 to 9 except bit 1.
  EXPECT_EQ(file.GetLoadFlags(), 0x3FDu);
  EXPECT_EQ(model.GetLoadFlags(), 0x3FDu);
  // Flag 1 lacks 0x40, so by default no "Loading Complete" line is written.
  EXPECT_EQ(file.GetLogFlags(), 1u);
  EXPECT_EQ(model.GetLogFlags(), 1u);
  EXPECT_EQ(file.GetLayerId(), 0);
  EXPECT_EQ(model.GetLayerId(), 0);
  EXPECT_EQ(file.GetSubjectType(), 34);
  EXPECT_EQ(model.GetSubjectType(), 34);
  EXPECT_NE(file.GetTimer(), nullptr);
  EXPECT_NE(model.GetTimer(), nullptr);
  EXPECT_EQ(file.GetObject(), nullptr);
  EXPECT_EQ(model.GetObject(), nullptr);
  EXPECT_EQ(file.GetReader(), nullptr);
  EXPECT_EQ(model.GetReader(), nullptr);
  EXPECT_FALSE(file.IsAborted());
  EXPECT_EQ(file.GetProgress(), 0.0f);
  EXPECT_TRUE(file.SetExtraWord(7));
  EXPECT_TRUE(model.SetExtraWord(7));
}

TEST_F(ModelLoaders, ChooseTheReaderByTheLowerCaseExtension) {
  struct Case {
    const char* path;
    const char* fileReader;   // nullptr: GRPFILE3D refuses
    const char* modelReader;  // nullptr: GRPMODEL refuses
  };
  // The extension is what follows the last dot of the last path part, with both slashes as
  // separators: "archive.fbx.obj" gives "obj", while "a.b/model" has none. A dot that opens the
  // name doesn't count, so "folder/.fbx" is refused although "fbx" is known.
  const Case cases[] = {
      {"model.obj", "obj", nullptr},
      {"Folder/MODEL.OBJ", "obj", nullptr},
      {"scene.XML", "xml", "xml"},
      {"dir\\figure.Fbx", "fbx", "fbx"},
      {"archive.fbx.obj", "obj", nullptr},
      {"a.b/model", nullptr, nullptr},
      {"a.fbx\\model", nullptr, nullptr},
      {".hidden", nullptr, nullptr},
      {"folder/.fbx", nullptr, nullptr},
      {"noext", nullptr, nullptr},
      {"model.", nullptr, nullptr},
      {"model.txt", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A fresh capture for each case, so the expected single error line can't come from an earlier
    // path.
    LogCapture log;
    script.calls.clear();
    GRPFILE3D file;
    GRPOBJECT* loaded = file.Load(c.path);
    if (c.fileReader) {
      EXPECT_NE(loaded, nullptr);
      // The settings are recorded before the read, so Load is the last entry. The path keeps its
      // own case: "Folder/MODEL.OBJ" picks "obj" but is handed over unchanged.
      EXPECT_EQ(script.calls.back(), std::string("Load ") + c.fileReader + " " + c.path);
      // No target was set, so Load made this one and the caller has to delete it.
      delete loaded;
    } else {
      EXPECT_EQ(loaded, nullptr);
      EXPECT_TRUE(script.calls.empty());
      EXPECT_EQ(file.GetObject(), nullptr);  // nothing made for an unknown format
      EXPECT_EQ(file.GetReader(), nullptr);
      ASSERT_EQ(log.From("GRPFILE3D::Load").size(), 1u);
      EXPECT_EQ(log.From("GRPFILE3D::Load")[0].text, "GRPFILE3D::Load : Error, unknown format!");
      EXPECT_EQ(log.From("GRPFILE3D::Load")[0].level, 1);
    }

    // Without this the GRPFILE3D run above would still be in the list when emptiness is checked.
    script.calls.clear();
    GRPMODEL model;
    loaded = model.Load(c.path, 5);
    if (c.modelReader) {
      EXPECT_NE(loaded, nullptr);
      // The reader always runs with -1, whatever the caller gave.
      EXPECT_EQ(script.calls.back(), std::string("Load ") + c.modelReader + " -1");
      delete loaded;
    } else {
      EXPECT_EQ(loaded, nullptr);
      EXPECT_TRUE(script.calls.empty());
      EXPECT_EQ(model.GetObject(), nullptr);
      ASSERT_EQ(log.From("GRPMODEL::Load").size(), 1u);
      EXPECT_EQ(log.From("GRPMODEL::Load")[0].text, "GRPMODEL::Load : Error, unknown format!");
      // The same refusal is logged at level 4 here and at level 1 by GRPFILE3D.
      EXPECT_EQ(log.From("GRPMODEL::Load")[0].level, 4);
    }
  }
}

// The whole list is compared, so an extra, missing or swapped call fails. The three numbers differ
// so that one setting passed in place of another would show.
TEST_F(ModelLoaders, HandTheirSettingsOverInOrder) {
  const std::vector<std::string> expected = {"SetPath m.fbx",  "SetFileName m.fbx", "SetObject",    "SetScene null",
                                             "SetLoadFlags 8", "SetLogFlags 3",     "SetLayerId 12"};
  GRPOBJECT target;
  {
    GRPFILE3D file;
    file.SetObject(&target);
    file.SetLoadFlags(8);
    file.SetLogFlags(3);
    file.SetLayerId(12);
    EXPECT_EQ(file.Load("m.fbx"), &target);
    std::vector<std::string> wanted = expected;
    wanted.push_back("Load fbx m.fbx");
    EXPECT_EQ(script.calls, wanted);
    EXPECT_EQ(file.GetPath(), "m.fbx");
    EXPECT_EQ(script.seenObject, &target);
  }
  script.calls.clear();
  {
    GRPMODEL model;
    model.SetObject(&target);
    model.SetLoadFlags(8);
    model.SetLogFlags(3);
    model.SetLayerId(12);
    EXPECT_EQ(model.Load("m.fbx", 0), &target);
    std::vector<std::string> wanted = expected;
    wanted.push_back("Load fbx -1");
    EXPECT_EQ(script.calls, wanted);
  }
}

// The target doesn't exist until Load makes it, so the watch can't subscribe beforehand. The
// reader publishes progress, the loader passes it to the joiner, and the joiner subscribes the
// watch to seenObject, which Run has set by then. The watch then counts the deletion that follows
// the failed read.
TEST_F(ModelLoaders, DeleteOnlyATargetTheyMadeForAFailedRead) {
  script.fail = true;
  TARGETWATCH watch;
  // The watch joins the target the loader made, from inside the reader's run.
  script.publishProgress = 1.0f;
  struct JOINER : GRPOBSERVER {
    SCRIPT* script;
    TARGETWATCH* watch;
    bool Notify(int message, GRPSUBJECT*) override {
      if (message == GRPMESSAGE::PROGRESS && script->seenObject) watch->Subscribe(script->seenObject);
      return true;
    }
  } joiner;
  joiner.script = &script;
  joiner.watch = &watch;

  GRPFILE3D file;
  file.AddObserver(&joiner);
  EXPECT_EQ(file.Load("a.obj"), nullptr);
  ASSERT_NE(script.seenObject, nullptr);
  EXPECT_EQ(watch.destroyed, 1);
  // A pointer left here would make the next Load fill a deleted object.
  EXPECT_EQ(file.GetObject(), nullptr);
  EXPECT_EQ(file.GetReader()->GetObject(), nullptr);  // the reader forgot it too

  // The next Load makes a new target, deleted again when that read fails.
  script.seenObject = nullptr;
  EXPECT_EQ(file.Load("b.obj"), nullptr);
  // It was reset to null before this Load, so a non-null value proves that the second reader was
  // given a target as well.
  EXPECT_NE(script.seenObject, nullptr);
  // One watch serves all three failed reads, so the count runs 1, 2, 3.
  EXPECT_EQ(watch.destroyed, 2);

  GRPMODEL model;
  model.AddObserver(&joiner);
  script.seenObject = nullptr;
  EXPECT_EQ(model.Load("a.fbx", -1), nullptr);
  EXPECT_NE(script.seenObject, nullptr);
  EXPECT_EQ(watch.destroyed, 3);
  EXPECT_EQ(model.GetObject(), nullptr);
  EXPECT_EQ(model.GetReader()->GetObject(), nullptr);
}

TEST_F(ModelLoaders, KeepATargetTheyMadeWhenTheReadSucceeds) {
  GRPFILE3D file;
  GRPOBJECT* loaded = file.Load("a.obj");
  ASSERT_NE(loaded, nullptr);
  // After a successful read the loader keeps the object as its target, though the caller is the
  // one to delete it.
  EXPECT_EQ(file.GetObject(), loaded);
  // The next Load fills the same object.
  EXPECT_EQ(file.Load("b.obj"), loaded);
  // Two Loads returned the same object, so there is one delete.
  delete loaded;
}

TEST_F(ModelLoaders, NeverDeleteTheCallersObject) {
  for (bool fail : {true, false}) {
    SCOPED_TRACE(fail ? "failed read" : "read");
    script.fail = fail;
    TARGETWATCH watch;
    GRPOBJECT target;
    watch.Subscribe(&target);
    {
      // The inner block ends both loaders before the count is checked, so their destructors are
      // covered too.
      GRPFILE3D file;
      file.SetObject(&target);
      EXPECT_EQ(file.Load("a.obj"), fail ? nullptr : &target);
      // A caller's object stays set even after a failed read, unlike one the loader made, which is
      // reset to null.
      EXPECT_EQ(file.GetObject(), &target);
      GRPMODEL model;
      model.SetObject(&target);
      EXPECT_EQ(model.Load("a.xml", 1), fail ? nullptr : &target);
      EXPECT_EQ(model.GetObject(), &target);
    }
    // Checked while target is still alive, because its own end would be announced as well.
    EXPECT_EQ(watch.destroyed, 0);
  }
}

TEST_F(ModelLoaders, WriteLoadingCompleteWithTheProgressFlagAlsoAfterAFailure) {
  // 0x41 contains the 0x40 bit that asks for "Loading Complete"; 0x1 doesn't.
  for (uint32_t flags : {0x1u, 0x41u}) {
    for (bool fail : {false, true}) {
      SCOPED_TRACE(testing::Message() << "flags " << flags << (fail ? " failed" : " read"));
      script.fail = fail;
      LogCapture log;
      GRPOBJECT target;
      GRPFILE3D file;
      file.SetObject(&target);
      file.SetLogFlags(flags);
      file.Load("a.obj");
      GRPMODEL model;
      model.SetObject(&target);
      model.SetLogFlags(flags);
      model.Load("a.fbx", -1);

      std::vector<std::string> fileLines, modelLines;
      for (const LogLine& line : log.From("GRPFILE3D::Load")) fileLines.push_back(line.text);
      for (const LogLine& line : log.From("GRPMODEL::Load")) modelLines.push_back(line.text);
      std::vector<std::string> wantFile, wantModel;
      // Only GRPMODEL reports the failure, whatever the flags, and before the completion line.
      // With 0x41 and a failed read it writes two lines and GRPFILE3D one.
      if (fail) wantModel.push_back("Loading Failed! a.fbx");
      if (flags & 0x40) {
        wantFile.push_back("Loading Complete");
        wantModel.push_back("Loading Complete");
      }
      EXPECT_EQ(fileLines, wantFile);
      EXPECT_EQ(modelLines, wantModel);
      for (const LogLine& line : log.From("GRPMODEL::Load"))
        EXPECT_EQ(line.level, line.text == "Loading Complete" ? 1 : 4);
    }
  }
}

TEST_F(ModelLoaders, PassTheirReadersMessagesOnWithTheReaderAsSender) {
  script.publishProgress = 40.0f;
  // Declared outside the block so that it is still listening when the model is destroyed.
  PROBE probe;
  {
    GRPMODEL model;
    model.AddObserver(&probe);
    GRPOBJECT target;
    model.SetObject(&target);
    ASSERT_EQ(model.Load("a.fbx", -1), &target);
    GRPMODEL* first = model.GetReader();
    ASSERT_EQ(probe.heard.size(), 1u);
    EXPECT_EQ(probe.heard[0].message, GRPMESSAGE::PROGRESS);
    EXPECT_EQ(probe.heard[0].sender, static_cast<GRPSUBJECT*>(first));
    EXPECT_EQ(probe.heard[0].senderProgress, 40.0f);

    // The next Load deletes the first reader: its end is passed on as well,
    // and the loader hears the new reader once, not twice.
    ASSERT_EQ(model.Load("b.fbx", -1), &target);
    // One message from the first Load, then the old reader's DESTROYED and the new reader's
    // PROGRESS. A loader subscribed twice would give four.
    ASSERT_EQ(probe.heard.size(), 3u);
    EXPECT_EQ(probe.heard[1].message, GRPMESSAGE::DESTROYED);
    EXPECT_EQ(probe.heard[1].sender, static_cast<GRPSUBJECT*>(first));
    EXPECT_EQ(probe.heard[2].message, GRPMESSAGE::PROGRESS);
    EXPECT_EQ(probe.heard[2].sender, static_cast<GRPSUBJECT*>(model.GetReader()));
    EXPECT_EQ(script.destroyed, 1);
    // Leaves only what the loader's destructor sends for the check after the block.
    probe.heard.clear();
  }
  // The loader's end deletes its reader (passed on), then announces itself.
  EXPECT_EQ(script.destroyed, 2);
  ASSERT_EQ(probe.heard.size(), 2u);
  EXPECT_EQ(probe.Count(GRPMESSAGE::DESTROYED), 2);

  probe.heard.clear();
  GRPFILE3D file;
  file.AddObserver(&probe);
  GRPOBJECT target;
  file.SetObject(&target);
  ASSERT_EQ(file.Load("a.obj"), &target);
  ASSERT_EQ(probe.heard.size(), 1u);
  EXPECT_EQ(probe.heard[0].sender, static_cast<GRPSUBJECT*>(file.GetReader()));
  EXPECT_EQ(probe.heard[0].senderProgress, 40.0f);
}

// The own progress joins the sum but not the divisor: 20 with entries 50 and 100 gives (20 + 150)
// / 2 = 85, not 95. Without entries the own figure is returned as it is, which also avoids
// dividing by zero.
TEST(ModelLoaderProgress, AveragesTheSubLoadsWithTheOwnProgressOnTop) {
  struct Case {
    float own;
    std::vector<float> entries;
    float expected;
  };
  const Case cases[] = {
      {0.0f, {}, 0.0f},        {30.0f, {}, 30.0f}, {0.0f, {50.0f, 100.0f}, 75.0f}, {20.0f, {50.0f, 100.0f}, 85.0f},
      {10.0f, {40.0f}, 50.0f},
  };
  for (const Case& c : cases) {
    GRPFILE3D file;
    GRPMODEL model;
    file.SetProgress(c.own);
    model.SetProgress(c.own);
    for (float entry : c.entries) {
      // The two loaders keep their entries in different containers, hence Add here and push_back
      // below.
      file.GetSubLoadProgress().Add(entry);
      model.GetSubLoadProgress().push_back(entry);
    }
    EXPECT_FLOAT_EQ(file.GetProgress(), c.expected);
    EXPECT_FLOAT_EQ(model.GetProgress(), c.expected);
  }
}

// No fixture here, so no scripted readers are registered. The maker returns null on purpose:
// known, not the pointer, tells whether the extension has a reader.
TEST(ModelLoaderDispatch, RegisteredReadersGiveWayToTheBuiltInOnesWhenRemoved) {
  int made = 0;
  GRPMODEL::RegisterReader("dae", [&made] {
    made++;
    return nullptr;
  });
  bool known = false;
  EXPECT_EQ(GRPMODEL::MakeReader("dae", known), nullptr);
  EXPECT_TRUE(known);
  EXPECT_EQ(made, 1);
  // Also needed because the maker refers to the local counter, which ends with this test.
  GRPMODEL::RegisterReader("dae", nullptr);
  EXPECT_EQ(GRPMODEL::MakeReader("dae", known), nullptr);
  // The flag was true before the call, so MakeReader must write it for unknown extensions too.
  EXPECT_FALSE(known);
  EXPECT_EQ(made, 1);
  GRPMODEL::MakeReader("obj", known);
  EXPECT_FALSE(known);                         // GRPMODEL never knows "obj"
  delete GRPFILE3D::MakeReader("xml", known);  // null until the scenario reader is built
  EXPECT_TRUE(known);
}
