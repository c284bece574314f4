// The main object's cycle: Init, Run, End.
#include "ZMAIN.h"

#include "APPLICATION.h"
#include "FACTORY.h"
#include "GRPAPPLICATION.h"
#include "INPMANAGER.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"
#include "STOPREQUEST.h"

#include <cstdio>
#include <cstdlib>

namespace {
void Log(int level, const char* source, const char* text) {
  QUORL::LOG::GetInstance()->Print(source, level, "%s", text);
}
}  // namespace

const char* ZMAIN::ExitReasonText(int32_t reason) {
  static const char* const texts[] = {
      "Application Closed : No information provided",
      "Application Closed due to application critical error",
      "Application Closed after finishing execution",
      "Application Closed by User Request",
      "Application Closed due to SO Shutdown",
      "Application Closed by Version Updater",
      "Application Closed due to Restart",
  };
  if (reason < 0 || reason > 6) return nullptr;
  return texts[reason];
}

bool ZMAIN::Init() {
  exitReason = ZEXITREASON::NONE;
  ParseCommandLine();

  application = QUORL::APPLICATION::Instance();
  if (!application) {
    Log(4, "ZMAIN::Init", "Unable to start application!");
    exitReason = ZEXITREASON::CRITICAL_ERROR;
    return false;
  }
  application->SetMain(this);
  if (!application->Init()) {
    Log(4, "ZMAIN::Init", "Application Init failed!");
    application->SetExitReason(ZEXITREASON::CRITICAL_ERROR);
    return false;
  }
  QUORL::LOG::GetInstance()->Print("ZMAIN::Init", 0, "Engine Version %s Tambel", GRPAPPLICATION::BuildDate());
  return true;
}

bool ZMAIN::Run() {
  Log(1, "ZMAIN::Run", "Start run");
  while (Step()) {
  }
  Log(1, "ZMAIN::Run", "End run");
  return true;
}

bool ZMAIN::Step() { return application && application->Update(); }

bool ZMAIN::End() {
  Log(0, "ZMAIN::End", "Main end");
  // Without an application (it could not be made) the reason Init set stays.
  if (application) {
    exitReason = application->GetExitReason();
    application->End();
    if (application->ThreadsStillRunning()) {
      // A thread still works on the application's stores: destroying them,
      // or anything static, under it could crash. The process ends here, as
      // it would have, with its closing line and the entry's answer.
      if (const char* text = ExitReasonText(exitReason)) Log(4, "ZMAIN::End", text);
      std::fflush(nullptr);
      std::_Exit(EntryAnswer);
    }
  }
  QUORL::APPLICATION::DestroyAll();
  application = nullptr;
  INPMANAGER::Destroy();

  if (const char* text = ExitReasonText(exitReason)) Log(4, "ZMAIN::End", text);

  QUORL::LOG::DestroyInstance();
  QUORL::FACTORY::Destroy();
  RESOURCEFOLDERS::Destroy();
  // Everything the stop request was for has ended with the application; a
  // run that starts over (or a later one in the same process) starts
  // without it.
  QUORL::STOPREQUEST::Clear();

  if (exitReason == ZEXITREASON::SYSTEM_SHUTDOWN) return Shutdown(shutdownMode);
  return true;
}

bool ZMAIN::RequestRestart() {
  if (application) application->SetExitReason(ZEXITREASON::RESTART);
  return true;
}

bool ZMAIN::HasArgument(const std::string& argument) { return arguments.find(argument) != arguments.end(); }
