// The loading screen.
//
//   construction and listening
//   AddTask, Init (the plane), Update (the bar's uniform)
//   Notify (the load's messages)
//   Abort, Close, the plane's end
#include "GRPLOADERINTERFACE.h"

#include <GL/glew.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "FACTORY.h"
#include "GRPCAMERA.h"
#include "GRPELEMENT.h"
#include "GRPFILE.h"
#include "GRPFILE3D.h"
#include "GRPLOADER.h"
#include "GRPMATERIAL.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "GRPOBJECTBUILDER.h"
#include "GRPOBJECTLIBRARY.h"
#include "GRPPASS.h"
#include "GRPSCENE.h"
#include "GRPSCREEN.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPTEXTURE.h"
#include "LOG.h"
#include "PROFILER.h"
#include "RESOURCEFOLDERS.h"

namespace {
GRPLOADER* LibraryLoader() {
  GRPOBJECTLIBRARY* library = GRPOBJECTLIBRARY::GetInstance();
  return library ? library->GetLoader() : nullptr;
}

bool GraphicsFileExists(const std::string& name) {
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  std::unique_ptr<GRPFILE> file(factory ? factory->CreateFile() : nullptr);
  return file && file->Exist(RESOURCEFOLDERS::Instance()->GetFolder("graphics") + name);
}
}  // namespace

// ---- construction and listening ----------------------------------------------------------------

GRPLOADERINTERFACE::GRPLOADERINTERFACE() {
  // Only listed: the interface takes the loader as its own in Init.
  if (GRPLOADER* libraryLoader = LibraryLoader()) Listen(libraryLoader);
}

GRPLOADERINTERFACE::GRPLOADERINTERFACE(GRPSCENE* sceneValue, const std::string& texture, GRPSHADERPROGRAM* programValue)
    : GRPLOADERINTERFACE() {
  SetScene(sceneValue);
  if (sceneValue) screen = sceneValue->GetScreen();
  textureName = texture;
  program = programValue;
}

GRPLOADERINTERFACE::~GRPLOADERINTERFACE() {
  LeaveSubjects();
  DeletePlane();
}

void GRPLOADERINTERFACE::SetScene(GRPSCENE* value) {
  scene = value;
  Listen(value);
}

void GRPLOADERINTERFACE::Listen(GRPSUBJECT* subject) {
  if (!subject) return;
  ZVECTOR<GRPOBSERVER*>& listed = subject->GetObservers();
  for (uint32_t i = 0; i < listed.GetSize(); ++i)
    if (listed.Get(i) == this) return;
  Subscribe(subject);
}

void GRPLOADERINTERFACE::LeaveSubjects(GRPSUBJECT* keep1, GRPSUBJECT* keep2) {
  // A copy: leaving edits the list being walked.
  ZVECTOR<GRPSUBJECT*> joined = GetSubjects();
  for (uint32_t i = 0; i < joined.GetSize(); ++i) {
    GRPSUBJECT* subject = joined.Get(i);
    if (subject && subject != keep1 && subject != keep2) Unsubscribe(subject);
  }
}

// ---- AddTask, Init, Update ---------------------------------------------------------------------

bool GRPLOADERINTERFACE::AddTask(const std::string& file, uint32_t) {
  GRPLOADER* target = LibraryLoader();
  if (!target) {
    QUORL::DEBUG::PrintLineW(4, "GRPLOADERINTERFACE::AddTask", u"Unable to add task, loader is not defined");
    return false;
  }
  GRPLOADERTASK* task = target->CreateTask(file);
  if (!task) return false;
  if (!target->AddTask(task)) {
    delete task;
    return false;
  }
  return true;
}

bool GRPLOADERINTERFACE::Init() {
  DeletePlane();

  GRPOBJECTBUILDER::GetInstance();
  GRPELEMENT* built = GRPOBJECTBUILDER::CreatePlane(1, false);
  if (!built) return false;
  GRPNODE* node = new (std::nothrow) GRPNODE();
  if (!node) {
    delete built;
    return false;
  }
  plane = built;
  planeNode = node;
  plane->SetNode(node);
  node->SetScale(1.0f);
  plane->SetName("LoaderScreenPlane");
  node->SetName("LoaderScreenPlaneNode");
  // The scene deletes its elements when cleared; the interface must hear it.
  Subscribe(plane);

  if (!program) program = GRPSHADERLIBRARY::Find("LoadingBar");
  if (program && screen) {
    UseProgramTemporary(program->GetProgram());
    program->SetVector2("iResolution", static_cast<float>(screen->GetWidth()), static_cast<float>(screen->GetHeight()));
    program->SetFloat("iGlobalTime", 0.0f);
    RestoreProgram();
    plane->SetProgram(program);
  }

  // An empty name asks for no background: nothing to load, nothing to log.
  if (!textureName.empty()) {
    GRPMATERIALLIBRARY* materials = GRPMATERIALLIBRARY::GetInstance();
    // The library stands a blank picture in for a file it cannot read; the
    // loading screen would rather show no background than a blank square.
    const bool known = materials->FindMaterial(textureName.c_str()) || materials->FindTexture(textureName.c_str());
    if (!known && !GraphicsFileExists(textureName)) {
      QUORL::DEBUG::Print(4, "GRPLOADERINTERFACE::Init", "Error loading Texture data : %s", textureName.c_str());
    } else if (materials->CreateMaterialFromFile(textureName.c_str(), textureName.c_str()) == 0) {
      QUORL::DEBUG::Print(4, "GRPLOADERINTERFACE::Init", "Error loading Texture data : %s", textureName.c_str());
    }
    GRPMATERIAL* material = materials->FindMaterial(textureName.c_str());
    if (GRPTEXTURE* texture = material ? material->GetTexture(0) : nullptr) {
      if (program) {
        UseProgramTemporary(program->GetProgram());
        program->SetUniformVector2(program->GetLocation(GRPSHADERPROGRAM::TEXTURESIZE0), texture->GetWidth(),
                                   texture->GetHeight());
        RestoreProgram();
      }
      if (scene && scene->GetMainPass()) scene->GetMainPass()->SetClearMask(0x4500);
      node->SetMaterial(material);
      plane->SetVisible(true);
    }
  }

  if (scene)
    if (GRPCAMERA* camera = scene->GetActiveCamera()) camera->SetPosition(0.0f, 0.0f, 1.0f);

  if (!loader) loader = LibraryLoader();
  Listen(loader);
  if (scene) {
    Listen(scene);
    scene->AddElement(plane);
    LetMainPassDrawTheFarPlane(true);
  }
  return true;
}

void GRPLOADERINTERFACE::LetMainPassDrawTheFarPlane(bool on) {
  GRPPASS* main = scene ? scene->GetMainPass() : nullptr;
  if (!main) {
    mainPassDepthChanged = false;
    return;
  }
  // The plane's stage puts it on the far plane (depth 1), which the scene's
  // GL_LESS rejects against a cleared depth buffer. A pass that chose its
  // own depth function keeps it.
  if (on && !(main->GetRenderFlags() & GRPRENDERFLAG::DEPTH_FUNC)) {
    main->SetDepthFunc(GL_LEQUAL);
    main->AddRenderFlags(GRPRENDERFLAG::DEPTH_FUNC);
    mainPassDepthChanged = true;
  } else if (!on && mainPassDepthChanged) {
    main->RemoveRenderFlags(GRPRENDERFLAG::DEPTH_FUNC);
    mainPassDepthChanged = false;
  }
}

bool GRPLOADERINTERFACE::Update() {
  if (!program || !program->IsCompiled()) return true;
  if ((GRPPROFILER::FrameNumber & 1u) == 0) return true;
  const int whole = static_cast<int>(percent);
  if (whole == lastShownPercent) return true;
  UseProgramTemporary(program->GetProgram());
  program->SetFloat("iProgress", percent / 100.0f);
  RestoreProgram();
  lastShownPercent = whole;
  return true;
}

// ---- Notify ------------------------------------------------------------------------------------

bool GRPLOADERINTERFACE::Notify(int message, GRPSUBJECT* subject) {
  if (!subject) return true;
  const int kind = subject->GetSubjectType();

  if (message == GRPMESSAGE::DESTROYED) {
    // Compared as pointers first: a dying member may be half destroyed.
    if (subject == static_cast<GRPSUBJECT*>(plane)) plane = nullptr;
    if (loader && subject == static_cast<GRPSUBJECT*>(loader)) loader = nullptr;
    if (kind == GRPKIND::SCENE && scene && subject == static_cast<GRPSUBJECT*>(scene)) {
      scene = nullptr;
      mainPassDepthChanged = false;
    }
    Unsubscribe(subject);
    return true;
  }

  if (message == GRPMESSAGE::ENDED) {
    if (kind != GRPKIND::LOADER_TASK) return true;
    NotifyFrom(GRPMESSAGE::ENDED, subject);
    return false;
  }

  if (message == GRPMESSAGE::PROGRESS) {
    if (kind == GRPKIND::SCENE) return Update();
    if (kind != GRPKIND::LOADER_TASK) return true;
    if (auto* task = dynamic_cast<GRPLOADERTASK*>(subject)) {
      task->UpdatePercent();
      percent = task->GetPercent();
      NotifyFrom(GRPMESSAGE::PROGRESS, task);
    } else if (auto* reader = dynamic_cast<GRPFILE3D*>(subject)) {
      if (aborted) reader->SetAbort(true);
      const float readerPercent = reader->GetProgress();
      if (static_cast<int>(readerPercent) != static_cast<int>(percent)) {
        percent = readerPercent;
        GRPSUBJECT::Notify(GRPMESSAGE::PROGRESS);
      }
    }
    return true;
  }

  if (message == GRPMESSAGE::FINISHED) {
    auto* task = kind == GRPKIND::LOADER_TASK ? dynamic_cast<GRPLOADERTASK*>(subject) : nullptr;
    if (!task) return true;
    percent = 100.0f;
    if (plane) plane->SetVisible(false);
    LetMainPassDrawTheFarPlane(false);
    if (scene) {
      if (GRPOBJECT* object = task->GetObject()) {
        scene->Add(object);
        // Add lists the object's passes already; listed twice, a pass would
        // run twice a frame.
        for (GRPPASS* pass : object->GetPasses()) {
          std::vector<GRPPASS*>& listed = scene->GetPasses();
          if (std::find(listed.begin(), listed.end(), pass) == listed.end()) scene->AddPass(pass, false);
        }
        scene->SelectCamera(scene->GetCameras().Find(object->GetDefaultCamera()));
      }
    }
    GRPSUBJECT::Notify(GRPMESSAGE::FINISHED);
    // The load is over. The scene and the plane stay watched only for their
    // end, which Close and the destructor must know of.
    LeaveSubjects(scene, plane);
    return true;
  }
  return true;
}

// ---- Abort, Close, the plane's end -------------------------------------------------------------

void GRPLOADERINTERFACE::Abort() {
  if (aborted) return;
  aborted = true;
  GRPSUBJECT::Notify(GRPMESSAGE::ENDED);
  if (loader) loader->Abort();
  QUORL::DEBUG::PrintLineW(1, "GRPLOADERINTERFACE::Abort", u" -------------- ABORTED -----------------");
}

bool GRPLOADERINTERFACE::Close() {
  Abort();
  // The plane goes below; its end is not news any more.
  GRPSCENE* drawnInto = scene;
  LeaveSubjects();
  GRPSUBJECT::Notify(GRPMESSAGE::DESTROYED);
  RemoveAllObservers();
  scene = drawnInto;
  DeletePlane();
  // Nothing of the loader or the scene is heard any more: forget both.
  scene = nullptr;
  loader = nullptr;
  return true;
}

void GRPLOADERINTERFACE::DeletePlane() {
  GRPELEMENT* element = plane;
  GRPNODE* node = planeNode;
  plane = nullptr;
  planeNode = nullptr;
  LetMainPassDrawTheFarPlane(false);
  if (element) {
    Unsubscribe(element);
    if (scene) scene->RemoveFromPasses(element);
    element->SetNode(nullptr);
    // Its death notice unlists it from the scene's element list.
    delete element;
  }
  if (node) {
    if (scene) scene->RemoveNode(node);
    delete node;
  }
}
