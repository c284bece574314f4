// GRPLOADERINTERFACE: the retained layer's loading screen. A full-screen
// plane ("LoaderScreenPlane") in a scene, drawn with the library program
// "LoadingBar" whose "iProgress" follows a load, optionally over a
// background picture from "graphics". It adds its task to the object
// library's loader (GRPLOADER.h) and listens to the loader and the scene;
// when the task finishes it hands the loaded object to the scene, hides the
// plane and tells its own observers (20, with itself as sender).
//
// Listening: the interface is listed at most once by the loader and once by
// the scene, whichever constructor and Init ran, so each message reaches it
// once; its destructor leaves both (GRPOBSERVER's own rule), and it forgets
// a loader, scene or plane that goes before it.
//
// Ownership: the plane and its node are the interface's. The scene lists
// the plane too and deletes it when cleared; the interface hears that and
// forgets it. Main thread only; nothing is locked.
#pragma once

#include <string>

#include "CODES.h"
#include "OBSERVER.h"

class GRPELEMENT;
class GRPLOADER;
class GRPNODE;
class GRPSCENE;
class GRPSCREEN;
class GRPSHADERPROGRAM;

class GRPLOADERINTERFACE : public GRPOBSERVER, public GRPSUBJECT {
 public:
  // The object library's loader lists the interface.
  GRPLOADERINTERFACE();
  // As above; then the scene (which lists it), the scene's screen, the
  // background picture's name in "graphics" and the program (null: Init
  // takes "LoadingBar").
  GRPLOADERINTERFACE(GRPSCENE* scene, const std::string& textureName, GRPSHADERPROGRAM* program);
  // Leaves every subject and deletes the plane and its node.
  ~GRPLOADERINTERFACE() override;
  GRPLOADERINTERFACE(const GRPLOADERINTERFACE&) = delete;
  GRPLOADERINTERFACE& operator=(const GRPLOADERINTERFACE&) = delete;

  // ---------------------------------------------------------- virtual operations
  // 2: forgets a dying scene, loader or plane. 12 from kind 34: passed on,
  // answering false. 17: from the scene, Update; from a task, its percent;
  // from a reader, its progress (and the abort). 20 from a task: the object
  // goes into the scene. True otherwise.
  bool Notify(int message, GRPSUBJECT* subject) override;
  using GRPSUBJECT::Notify;
  // A task for the file in the object library's loader; false (logged) when
  // there is no loader, false when no task can be made. The flags are not
  // used.
  virtual bool AddTask(const std::string& file, uint32_t flags);
  // Builds the plane and puts it into the scene; false when no plane can be
  // built.
  virtual bool Init();
  // Sends "iProgress" when the whole percent changed, on odd frames only.
  // True.
  virtual bool Update();

  int GetSubjectType() override { return GRPKIND::LOADER; }

  // ---------------------------------------------------------- non-virtual
  // The first call publishes 12, aborts the loader's tasks and logs; later
  // calls do nothing.
  void Abort();
  // Abort, leave every subject, publish 2 and drop the observers, then take
  // the plane out of the scene and delete it with its node. True.
  bool Close();

  void SetScene(GRPSCENE* value);
  GRPSCENE* GetScene() const { return scene; }
  void SetScreen(GRPSCREEN* value) { screen = value; }
  GRPSCREEN* GetScreen() const { return screen; }
  void SetTextureName(const std::string& value) { textureName = value; }
  const std::string& GetTextureName() const { return textureName; }
  void SetProgram(GRPSHADERPROGRAM* value) { program = value; }
  GRPSHADERPROGRAM* GetProgram() const { return program; }
  GRPLOADER* GetLoader() const { return loader; }
  GRPELEMENT* GetPlane() const { return plane; }
  float GetPercent() const { return percent; }
  void SetPercent(float value) { percent = value; }
  bool IsAborted() const { return aborted; }

  // The whole percent last sent to a program, shared by every loading
  // screen of the process (0 at start).
  static int GetLastShownPercent() { return lastShownPercent; }
  static void SetLastShownPercent(int value) { lastShownPercent = value; }

 private:
  // Subscribes unless the subject lists this interface already.
  void Listen(GRPSUBJECT* subject);
  // Leaves every subject but the ones given (null: none kept).
  void LeaveSubjects(GRPSUBJECT* keep1 = nullptr, GRPSUBJECT* keep2 = nullptr);
  // Takes the plane out of the scene and deletes it and its node.
  void DeletePlane();
  // While the plane is shown, the main pass tests depth with GL_LEQUAL so
  // that the plane, on the far plane, is drawn; off restores the pass.
  void LetMainPassDrawTheFarPlane(bool on);

  float percent = 0.0f;
  std::string textureName;
  GRPLOADER* loader = nullptr;
  GRPSCENE* scene = nullptr;
  GRPELEMENT* plane = nullptr;   // owned
  GRPNODE* planeNode = nullptr;  // owned
  GRPSCREEN* screen = nullptr;
  GRPSHADERPROGRAM* program = nullptr;
  bool aborted = false;
  bool mainPassDepthChanged = false;  // LetMainPassDrawTheFarPlane set it

  static inline int lastShownPercent = 0;
};
