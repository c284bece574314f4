// GRPLOADERPASS: the program, the per-frame uniforms, and the loading thread
// with the messages it sends.
#include "GRPLOADERPASS.h"

#include "CODES.h"
#include "EMBEDDED.h"
#include "FACTORY.h"
#include "GRPMATERIAL.h"
#include "GRPOBJECT.h"
#include "GRPSCENE.h"
#include "GRPSCREEN.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "LOG.h"
#include "ZMUTEX.h"
#include "ZTHREAD.h"

namespace {

constexpr char ProgramName[] = "Loader";
constexpr char ThreadName[] = "loaderpassthread";
constexpr float StartTime = 0.4f;
constexpr float BarColour[3] = {0.65f, 0.07f, 0.4f};

// Advanced by every loader pass's Begin, on the main thread.
std::atomic<float> frameCounter{0.0f};

// The embedded stage of that name; an empty text (which fails to compile,
// logged by the program) if the build lost it.
const char* Stage(const char* path) {
  const QUORL::EMBEDDED::FILE* file = QUORL::EMBEDDED::Find(path);
  return file ? file->text : "";
}

}  // namespace

GRPLOADERPASS::GRPLOADERPASS() : GRPBACKGROUNDPASS("background") {
  files.SetGrowthStep(10);
  // Once for the whole run: its progress messages reach the pass once each.
  Subscribe(&model);
}

GRPLOADERPASS::GRPLOADERPASS(const char* imagePath, const std::vector<std::string>& paths) : GRPLOADERPASS() {
  CreateProgram(imagePath, paths);
}

GRPLOADERPASS::~GRPLOADERPASS() {
  // The thread reads the files and the model and writes to the pass: it ends
  // before any of them does.
  Stop();
  Unsubscribe(&model);
  // What a failed or stopped run built never reached the scene.
  if (!objectHandedOver) {
    GRPOBJECT* unclaimed = model.GetObject();
    model.SetObject(nullptr);
    delete unclaimed;
  }
}

float GRPLOADERPASS::GetFrameCounter() { return frameCounter.load(); }

// ============================================================ program

void GRPLOADERPASS::CreateProgram(const char* imagePath, const std::vector<std::string>& paths) {
  percent = 0.0f;
  for (const std::string& path : paths) files.Add(GRPSTRING(path));
  if (imagePath) {
    // A second material of a taken name would be the caller's to delete:
    // loader passes showing one picture share its material instead.
    GRPMATERIALLIBRARY* materials = GRPMATERIALLIBRARY::GetInstance();
    GRPMATERIAL* picture = materials->FindMaterial(imagePath);
    if (!picture) picture = materials->CreateMaterialWithTexture(imagePath, imagePath);
    SetMaterial(picture);
  }
  GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::Instance();
  GRPSHADERPROGRAM* loader = library->FindByName(ProgramName);
  if (!loader) loader = library->AddProgram(ProgramName, Stage("legacy/Loader.vert"), Stage("legacy/Loader.frag"));
  SetProgram(loader);
}

// ============================================================ drawing

bool GRPLOADERPASS::Setup() {
  GRPSCREEN* screen = scene ? scene->GetScreen() : nullptr;
  if (!GRPBACKGROUNDPASS::Setup()) return false;
  if (program) {
    UseProgram(program);
    if (screen)
      program->SetVector2("iResolution", static_cast<float>(screen->GetWidth()),
                          static_cast<float>(screen->GetHeight()));
    program->SetFloat("fGlobalTime", StartTime);
    program->SetFloat("percent", 0.0f);
    program->SetVector3("barcolor", BarColour[0], BarColour[1], BarColour[2]);
  }
  if (runStarted) return true;
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  ZTHREAD* made = factory ? factory->CreateThread(ThreadName, Thread, this) : nullptr;
  if (!made || !made->Start()) {
    delete made;
    QUORL::DEBUG::Print(4, "GRPLOADERPASS::Setup", "%s", "Unable to start the loading thread");
    return false;
  }
  thread = made;
  runStarted = true;
  return true;
}

void GRPLOADERPASS::Begin() {
  const float counter = frameCounter.load() + 1.0f;
  frameCounter.store(counter);
  if (program) {
    UseProgram(program);
    program->SetFloat("fGlobalTime", counter);
    program->SetFloat("percent", percent.load());
    // Not declared by "Loader": the setter finds no location and sets nothing.
    program->SetFloat("iTime", counter);
  }
  GRPBACKGROUNDPASS::Begin();
}

// ============================================================ loading

void GRPLOADERPASS::Stop() {
  stopRequested = true;
  if (!thread) return;
  thread->Wait();
  thread->Kill();
  delete thread;
  thread = nullptr;
}

bool GRPLOADERPASS::Notify(int message, GRPSUBJECT* subject) {
  switch (message) {
    case GRPMESSAGE::ENDED: GRPSUBJECT::NotifyFrom(GRPMESSAGE::LOADING_FAILED, this); break;
    case GRPMESSAGE::PROGRESS:
      if (auto* reader = dynamic_cast<GRPMODEL*>(subject)) percent = reader->GetProgress() / 100.0f;
      break;
    case GRPMESSAGE::FINISHED: {
      SetEnabled(false);
      // An empty list loads nothing: no object to add.
      GRPOBJECT* loaded = model.GetObject();
      if (loaded && scene) {
        objectHandedOver = true;
        scene->Add(loaded);
      }
      GRPSUBJECT::NotifyFrom(GRPMESSAGE::LOADING_DONE, this);
      break;
    }
    case GRPMESSAGE::DESTROYED:
      // Only what the drawing part observes (the plane's node, the pass
      // camera, listed elements): the model's readers die at every load.
      if (subject && subject->GetSubjectType() != GRPKIND::LOADER_TASK) GRPBACKGROUNDPASS::Notify(message, subject);
      break;
    default: break;
  }
  return true;
}

uint32_t GRPLOADERPASS::Thread(void* argument) {
  auto* pass = static_cast<GRPLOADERPASS*>(argument);
  bool failed = false;
  for (uint32_t i = 0; i < pass->files.GetSize() && !pass->stopRequested; ++i) {
    const std::string path = pass->files.Get(i).ConvertToStdString();
    QUORL::DEBUG::Print(1, "GRPLOADERPASS::Thread", "----- loading %s", path.c_str());
    if (!pass->model.Load(path, -1)) {
      failed = true;
      break;
    }
  }
  if (pass->stopRequested) return 0;
  pass->Finish(failed);
  return 0;
}

void GRPLOADERPASS::Finish(bool failed) {
  ZMUTEXLOCK lock(scene ? scene->GetMutex() : nullptr);
  Notify(failed ? GRPMESSAGE::ENDED : GRPMESSAGE::FINISHED, &model);
  SetEnabled(false);
}
