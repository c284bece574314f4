// GRPAPPLICATION: start-up and shut-down.
//
// Init: resource root → Configure → configuration file → main screen (window,
// context, renderer with the main scene, input) or input alone.
// InitLoaderInterface: the loading screen over the main scene and its task.
// End: Teardown → renderer, screen, context, loading screen → the exit
// reason's line.
#include <new>
#include <string>

#include "FACTORY.h"
#include "GRPAPPLICATION.h"
#include "GRPCONTEXT.h"
#include "GRPFACTORY.h"
#include "GRPIMAGE.h"
#include "GRPLOADER.h"
#include "GRPLOADERINTERFACE.h"
#include "GRPRENDERER.h"
#include "GRPSCENE.h"
#include "GRPSCREEN.h"
#include "GRPSHADERLIBRARY.h"
#include "INPDEVICE.h"
#include "INPFACTORY.h"
#include "INPMANAGER.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"
#include "SNDFACTORY.h"
#include "SNDMANAGER.h"
#include "ZSYSTEM.h"

namespace {
void Log(int level, const char* source, const char* text) {
  QUORL::LOG::GetInstance()->Print(source, level, "%s", text);
}

GRPFACTORY* GraphicsFactory() {
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  return factory ? factory->GetGraphicsFactory() : nullptr;
}
}  // namespace

// ---- start-up ---------------------------------------------------------------------------------

bool GRPAPPLICATION::Init() {
  if (!SetResourceRoot()) return false;
  if (!Configure()) return false;
  if ((flags & FLAG_READ_CONFIG_FILE) && !LoadConfigurationFromFile()) return false;

  state = (flags & FLAG_CREATE_MAIN_SCREEN) ? STATE_WAITING_FOR_WINDOW : STATE_FIRST_FRAME;
  if (flags & FLAG_CREATE_MAIN_SCREEN) {
    if (!InitMainScreen()) return false;
  } else if (flags & FLAG_CREATE_INPUT) {
    if (!InitInput()) return false;
  }
  Log(0, "GRPAPPLICATION::Init", "Graphics initialized");
  return true;
}

bool GRPAPPLICATION::SetResourceRoot() {
  ZSYSTEM* system = GetSystem();
  if (!system) {
    Log(4, "GRPAPPLICATION::SetResourceRoot", "No system service");
    return false;
  }
  RESOURCEFOLDERS::Instance()->SetBase(system->GetWorkingDirectory() + "/resources");
  return true;
}

bool GRPAPPLICATION::LoadConfigurationFromFile() {
  if (configFileName.empty()) return true;
  if (!config.Load(configFileName)) {
    QUORL::LOG::GetInstance()->Print("GRPAPPLICATION::LoadConfigurationFromFile", 4, "Unable to open config file: %s",
                                     configFileName.c_str());
    return false;
  }
  SoundEnabled = GRPCONFIG::SoundActive;
  if (SoundEnabled) {
    // The first request makes the sound factory, so the file's setting
    // decides which one the program gets.
    QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
    if (SNDFACTORY* sound = factory ? factory->GetSoundFactory() : nullptr)
      sound->SetMasterVolume(static_cast<float>(GRPCONFIG::GeneralVolume / 100.0));
  }
  GRPCONFIG::Lighting = GRPCONFIG::LightningDetail > 0;
  return OnConfigurationLoaded();
}

bool GRPAPPLICATION::InitMainScreen() {
  const char* source = "GRPAPPLICATION::InitMainScreen";
  GRPFACTORY* graphics = GraphicsFactory();
  screen = graphics ? graphics->CreateScreen() : nullptr;
  if (!screen) {
    Log(4, source, "Could not initialize the screen ...");
    return false;
  }
  context = graphics->CreateContext();
  if (!context) {
    Log(4, source, "Could not initialize the Graphics Context ...");
    return false;
  }

  // Full screen at the desktop's resolution keeps the size the screen
  // measured when it was made.
  if (GRPCONFIG::Windowed || !GRPCONFIG::UseDesktopResolution) {
    screen->SetWidth(GRPCONFIG::ResolutionX);
    screen->SetHeight(GRPCONFIG::ResolutionY);
  }
  screen->SetFullScreen(!GRPCONFIG::Windowed);
  if (GRPCONFIG::Windowed) screen->SetPosition(GRPCONFIG::PositionX, GRPCONFIG::PositionY);
  screen->SetVisible(GRPCONFIG::ShowWindow);
  screen->SetTitle(windowTitle);
  context->SetScreen(screen);
  context->SetMultisampling(GRPCONFIG::Multisampling);

  if (!context->Create(screen)) {
    Log(4, source, "Create main context failed!");
    return false;
  }
  QUORL::LOG::GetInstance()->Print(source, 0, "%s ScreenX %d ScreenY %d",
                                   screen->IsFullScreen() ? "FULLSCREEN" : "WINDOWED", screen->GetWidth(),
                                   screen->GetHeight());
  ScreenWidth = screen->GetWidth();
  ScreenHeight = screen->GetHeight();
  return WindowCreated();
}

bool GRPAPPLICATION::WindowCreated() {
  const char* source = "GRPAPPLICATION::WindowCreated";
  Log(4, source, "Create main renderer...");
  if (!CreateRenderer()) {
    Log(4, source, "Create main renderer failed!");
    return false;
  }
  if ((flags & FLAG_CREATE_INPUT) && !InitInput()) {
    Log(4, source, "Init input failed!");
    return false;
  }
  state = STATE_FIRST_FRAME;
  Log(4, source, "Main renderer created");
  return OnWindowCreated();
}

bool GRPAPPLICATION::CreateRenderer() {
  DeleteRenderer();
  GRPFACTORY* graphics = GraphicsFactory();
  renderer = graphics ? graphics->CreateRenderer(screen, context) : nullptr;
  if (!renderer) return false;
  QUORL::DEBUG::Print(1, "GRPAPPLICATION::CreateRenderer", "%s", "Creating Renderer");

  GRPSCENE* scene = renderer->CreateScene();
  if (!scene) {
    DeleteRenderer();
    return false;
  }
  mainScene = scene;
  mainScene->SetName("MainScene");
  renderer->SetScreen(screen);
  renderer->AddScene(mainScene);
  return renderer->Ini();
}

bool GRPAPPLICATION::InitInput() {
  INPMANAGER* manager = INPMANAGER::Instance();
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  INPFACTORY* input = factory ? factory->GetInputFactory() : nullptr;

  // The keyboard and the mouse are made once per input manager; gamepads
  // are added on every call.
  const auto findOrMake = [&](int32_t type, const char16_t* name) {
    INPDEVICE* device = manager->GetDevice(type);
    if (!device && input) {
      device = input->CreateDevice(name, screen);
      if (device) manager->AddDevice(device);
    }
    return device;
  };
  keyboard = findOrMake(INPDEVICE::TYPE_KEYBOARD, u"keyboard");
  mouse = findOrMake(INPDEVICE::TYPE_MOUSE, u"mouse");
  for (int i = 0; i < 4 && input; ++i)
    if (INPDEVICE* pad = input->CreateDevice(u"gamepad", screen)) manager->AddDevice(pad);
  return true;
}

// ---- the loading screen ------------------------------------------------------------------------

bool GRPAPPLICATION::InitLoaderInterface(const std::string& fontFile, int number, const std::string& programName) {
  const std::string path = RESOURCEFOLDERS::Instance()->GetFolder("fonts") + fontFile;
  delete loadingScreen;
  loadingScreen =
      new (std::nothrow) GRPLOADERINTERFACE(mainScene, std::to_string(number), GRPSHADERLIBRARY::Find(programName));
  if (!loadingScreen) return false;
  Subscribe(loadingScreen);
  if (!loadingScreen->Init()) return false;
  if (!loadingScreen->AddTask(path, 1021)) return false;
  GRPLOADER* loader = loadingScreen->GetLoader();
  if (!loader) return false;
  loader->StartAll();
  return true;
}

// ---- shut-down --------------------------------------------------------------------------------

bool GRPAPPLICATION::End() {
  const char* source = "GRPAPPLICATION::End";
  Log(0, source, "Closing the application ...");
  Teardown();
  static const char* const texts[] = {
      "No information provided.",    "Application closed by a serious error.", "Completed application.",
      "Application closed by user.", "Application closed by S.O. shutdown.",
  };
  if (threadsStillRunning) {
    // A thread still decodes into the image and sound stores and draws on
    // the scenes: they stay as they are for the process's last moments.
    Log(3, source, "A thread of the application is still running: nothing is torn down");
    if (exitReason >= 0 && exitReason <= 4) Log(0, source, texts[exitReason]);
    return false;
  }
  GRPIMAGEFACTORY::DestroyInstance();
  SNDMANAGER::DestroyInstance();

  DeleteRenderer();
  // The window goes with the screen (and a full-screen display mode is
  // restored); the GL context itself is not deleted with its object.
  DeleteScreen();
  delete loadingScreen;
  loadingScreen = nullptr;

  if (exitReason >= 0 && exitReason <= 4) Log(0, source, texts[exitReason]);
  return OnEnd();
}
