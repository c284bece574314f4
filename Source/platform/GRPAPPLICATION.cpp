// GRPAPPLICATION: construction, the frame state machine and the small
// operations. Start-up and shut-down are in GRPAPPLICATIONSTARTUP.cpp.
//
// Sections: shared values; construction; exit reason and observer entry;
// the frame; renderer and screen; version and crash log.
#include "GRPAPPLICATION.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "FACTORY.h"
#include "GRPCONTEXT.h"
#include "GRPFILE.h"
#include "GRPGL.h"
#include "GRPMATERIAL.h"
#include "GRPNODE.h"
#include "GRPRENDERER.h"
#include "GRPSCREEN.h"
#include "INPMANAGER.h"
#include "LOADBUDGET.h"
#include "LOG.h"
#include "PROFILER.h"
#include "RESOURCEFOLDERS.h"
#include "SNDFACTORY.h"
#include "STOPREQUEST.h"
#include "TIMER.h"

// ---- shared values ----------------------------------------------------------------------------

uint32_t FrameMilliseconds = 0;
int ScreenWidth = 640;
int ScreenHeight = 480;

namespace {
constexpr int LoaderTaskKind = 34;
constexpr int LoaderKind = 35;
constexpr int LoaderTaskFailedMessage = 12;
constexpr int LoaderFinishedMessage = 20;
constexpr int LoadingDoneMessage = 31;
}  // namespace

// ---- construction -----------------------------------------------------------------------------

GRPAPPLICATION::GRPAPPLICATION() {
  if (QUORL::FACTORY* factory = QUORL::FACTORY::Instance()) mainTimer = factory->CreateTimer();
  GRPCONFIG::Windowed = true;
  GRPCONFIG::PositionX = 0;
  GRPCONFIG::PositionY = 0;
  GRPCONFIG::ResolutionX = 960;
  GRPCONFIG::ResolutionY = 540;
}

GRPAPPLICATION::~GRPAPPLICATION() {
  // Normally gone with the renderer already; this finds nothing then.
  GRPMATERIALLIBRARY::DestroyInstance();
  delete mainTimer;
  mainTimer = nullptr;
}

// ---- exit reason and observer entry ------------------------------------------------------------

void GRPAPPLICATION::SetExitReason(int32_t reason) {
  if (exitReason == ZEXITREASON::NONE) exitReason = reason;
}

bool GRPAPPLICATION::Notify(int message, GRPSUBJECT* subject) {
  int kind = subject ? subject->GetSubjectType() : 0;
  if (message == LoaderTaskFailedMessage && kind == LoaderTaskKind) {
    OnLoaderTaskFailed(subject);
    return OnNotify(message, subject);
  }
  if (message == LoaderFinishedMessage && kind == LoaderKind) {
    OnLoadingDone();
    return OnNotify(message, subject);
  }
  if (message == LoadingDoneMessage) return OnLoadingDone();
  return OnNotify(message, subject);
}

// ---- the frame --------------------------------------------------------------------------------

bool GRPAPPLICATION::Update() {
  if (exitReason != ZEXITREASON::NONE) return false;
  switch (state) {
    case STATE_WAITING_FOR_WINDOW: return true;
    case STATE_FIRST_FRAME: return FirstFrame();
    case STATE_RUNNING: {
      RunFrame();
      INPMANAGER::Instance()->Update();
      if (QUORL::FACTORY* factory = QUORL::FACTORY::Instance())
        if (SNDFACTORY* sound = factory->GetSoundFactory()) sound->Update();
      return true;
    }
    default:  // logic only
      if (!UpdateLogic()) {
        SetExitReason(ZEXITREASON::FINISHED);
        return false;
      }
      return true;
  }
}

bool GRPAPPLICATION::FirstFrame() {
  if (!Start()) {
    SetExitReason(ZEXITREASON::CRITICAL_ERROR);
    return false;
  }
  if (!renderer) {
    state = STATE_LOGIC_ONLY;
    return true;
  }
  renderer->RefreshScenes();
  // Stencil too, used or not: depth and stencil share one buffer, and
  // clearing depth alone makes a software rasteriser keep every pixel's
  // stencil byte (a read, mask and write of the whole buffer each frame)
  // where clearing both writes it straight.
  renderer->SetClearMask(GRPGL::ClearAllBits);
  state = STATE_RUNNING;
  return OnStarted();
}

bool GRPAPPLICATION::RunFrame() {
  QUORL::LOADBUDGET::FrameBegins();
  // Once the end is asked for (or waits in the window's queue) the frame
  // draws nothing: a draw would begin the uploads and copies it had put off,
  // and nobody sees the picture. The logic still runs, to read the key.
  const bool ending = QUORL::STOPREQUEST::Requested();
  if (!ending) {
    if (renderer) renderer->Clear();
    DrawScenes();
  }
  if (!UpdateLogic()) {
    SetExitReason(ZEXITREASON::FINISHED);
    return false;
  }
  if (ending || QUORL::STOPREQUEST::Requested()) {
    EndFrame();
    return true;
  }
  Present();
  return true;
}

void GRPAPPLICATION::DrawScenes() {
  if (renderer) renderer->DrawScenes();
}

bool GRPAPPLICATION::Present() {
  if (context && context->IsActive()) {
    // Input made before the swap is taken in before it, so a press is known
    // to have been made while the frame before this one was on the display.
    INPMANAGER* input = INPMANAGER::Instance();
    input->TakeWaitingInput();
    if (!screen || !screen->SwapBuffers() || !context->Validate()) return false;
    input->FramePresented();
    if (renderer) renderer->DoSnapShot();
    GRPGL::BUFFER::ProcessDeletes();
  }
  EndFrame();
  return true;
}

void GRPAPPLICATION::EndFrame() {
  GRPPROFILER::ShowStatistics();
  GRPPROFILER::Reset();
  if (!mainTimer) return;
  FrameMilliseconds = static_cast<uint32_t>(mainTimer->GetElapsedMicroseconds() / 1000);
  GRPNODE::FrameMilliseconds = FrameMilliseconds;
  mainTimer->Reset();
}

// ---- renderer and screen ----------------------------------------------------------------------

bool GRPAPPLICATION::DeleteRenderer() {
  delete renderer;
  renderer = nullptr;
  mainScene = nullptr;
  return true;
}

bool GRPAPPLICATION::ClearScenes() {
  if (renderer) renderer->ClearScenes();
  return true;
}

bool GRPAPPLICATION::DeleteScreen() {
  delete screen;
  screen = nullptr;
  delete context;
  context = nullptr;
  return true;
}

bool GRPAPPLICATION::OnDropFiles(std::vector<std::string>&) { return false; }

// ---- version and crash log --------------------------------------------------------------------

bool GRPAPPLICATION::SetVersion(int32_t major, int32_t minor, int32_t patch) {
  versionMajor = major;
  versionMinor = minor;
  versionPatch = patch;
  return true;
}

std::string GRPAPPLICATION::GetVersionString() {
  // Built from the first caller's name and version and kept for the
  // process's life.
  static const std::string text = name + " " + std::to_string(versionMajor) + "." + std::to_string(versionMinor) + "." +
                                  std::to_string(versionPatch) + " " + BuildDate();
  return text;
}

const char* GRPAPPLICATION::BuildDate() { return __DATE__ " " __TIME__; }

bool GRPAPPLICATION::OnReboot() {
  QUORL::LOG::GetInstance()->Print("GRPAPPLICATION::OnReboot", 0, "%s", "OnReboot");
  return true;
}

bool GRPAPPLICATION::WriteCrashLog() {
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  std::unique_ptr<GRPFILE> file(factory ? factory->CreateFile() : nullptr);
  if (!file) return true;
  std::string path = RESOURCEFOLDERS::Instance()->GetBase() + "/zrash.log";
  if (file->Create(path) != 0) return true;

  char header[160];
  int length = std::snprintf(header, sizeof(header), "Quorl Engine %d.%d.%d %s\n", versionMajor, versionMinor,
                             versionPatch, BuildDate());
  if (length > 0) file->Write(header, static_cast<uint32_t>(std::min<int>(length, sizeof(header) - 1)));
  for (const std::string& line : crashLines) {
    file->Write(line.data(), static_cast<uint32_t>(line.size()));
    file->Write("\n", 1);
  }
  file->Close();
  return true;
}
