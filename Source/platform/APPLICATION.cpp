// QUORL::APPLICATION: the engine's defaults, the quit key and the
// application singleton.
#include "APPLICATION.h"

#include <cstdarg>
#include <vector>

#include "ANIMATION.h"
#include "ENTITY.h"
#include "FONT.h"
#include "GRPCOLOR.h"
#include "GRPGL.h"
#include "GRPRENDERER.h"
#include "GRPSCREEN.h"
#include "GRPSTRING.h"
#include "IMAGE.h"
#include "INPBUTTON.h"
#include "INPDEVICE.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "MODEL.h"
#include "NODE.h"
#include "OBJECT.h"
#include "PARTICLE.h"
#include "STILLIMAGE.h"
#include "SHADER.h"
#include "SPRITE.h"
#include "ZLAZY.h"

namespace QUORL {

int ScreenWidth = 640;
int ScreenHeight = 480;

namespace {
constinit ZLAZY<APPLICATION> instance;
constexpr int LoadingDoneMessage = 31;
}  // namespace

APPLICATION::APPLICATION() { flags = FLAG_READ_CONFIG_FILE | FLAG_CREATE_MAIN_SCREEN | FLAG_CREATE_INPUT; }

APPLICATION* APPLICATION::Instance() { return instance.Get(CreateApplication); }

void APPLICATION::DestroyAll() {
  delete instance.Take();
  // The entity layer's shared stores: the mesh library first (its GL names
  // went with the context, so it makes no GL call), the entities, the material library
  // (its textures point at cached images), the cached images, then the shader registry, whose clearing also
  // lets the built-in programs be registered again after a restart, then
  // the nodes. Each is made again on first use.
  MESH::LIBRARY::Destroy();
  // The model cache's prototypes before the entities they hold.
  MODEL::ClearCache();
  ENTITY::DeleteAll();
  // Particle generators and affectors: entities of their own lists.
  PARTICLE::DeleteAll();
  MATERIAL::LIBRARY::Destroy();
  IMAGECACHE::DestroyInstance();
  // The animation sets the registry owns (those of the FBX models, shared
  // by file name); the cache's prototypes deleted their own sets above.
  // Objects still pointing at them are never updated again.
  ANIMATION::ClearRegistry();
  // The fonts after the material library, whose atlas textures point at
  // their images (without touching them when deleted).
  FONT::LIBRARY::Destroy();
  // Sprite sheets: their textures and materials stay with the retained
  // material library.
  SPRITE::SHEET::DestroyRegistry();
  SHADER::ClearAll();
  // A restart starts again without the lighting program, as the process did.
  ENTITY::DefaultShader = SHADER();
  NODE::DeleteAll();
  // Last: the object list only forgets its objects.
  OBJECT::ClearAll();
}

bool APPLICATION::OnWindowCreated() {
  if (screen) {
    ScreenWidth = screen->GetWidth();
    ScreenHeight = screen->GetHeight();
  }
  return GRPAPPLICATION::OnWindowCreated();
}

bool APPLICATION::Configure() {
  SetVersion(1, 0, 0);
  SetName("Quorl Engine");
  GRPCONFIG::PositionX = 0;
  GRPCONFIG::PositionY = 0;
  GRPCONFIG::ResolutionX = 640;
  GRPCONFIG::ResolutionY = 480;
  GRPCONFIG::Windowed = true;
  SetConfigFileName("quorl.ini");
  return true;
}

bool APPLICATION::Start() {
  if (renderer) renderer->SetClearColor(GRPCOLOR(0.2f, 0.2f, 0.2f, 1.0f));
  return GRPAPPLICATION::Start();
}

bool APPLICATION::UpdateLogic() {
  if (DEBUG::IsDebuggerAttached()) return true;
  if (keyboard && keyboard->GetButtonState(INPBUTTON::KEY_ESCAPE) == INPBUTTON::PRESSED) return false;
  return true;
}

bool APPLICATION::Present() {
  if (GRPGL::HasContext()) STILLIMAGE::FinishFrame();
  return GRPAPPLICATION::Present();
}

bool APPLICATION::OnNotify(int message, GRPSUBJECT*) {
  if (message == LoadingDoneMessage) return OnLoadingDone();
  return true;
}

bool APPLICATION::OnReboot() {
  LOG::GetInstance()->Print("QUORL::APPLICATION::OnReboot", 0, "%s", " QUORL::APPLICATION::OnReboot()");
  return GRPAPPLICATION::OnReboot();
}

bool APPLICATION::Trace(int level, const char16_t* format, ...) {
  if (!format) return false;
  std::vector<char16_t> text(2048, 0);
  va_list arguments;
  va_start(arguments, format);
  int length = FormatUTF16(text.data(), text.size(), format, arguments);
  va_end(arguments);
  // A format the formatter cannot handle is printed as it stands.
  DEBUG::PrintLineW(level, "QUORL::APPLICATION::Trace", length < 0 ? format : text.data());
  return false;
}

std::string APPLICATION::GetBuildDate() { return BuildDate(); }

}  // namespace QUORL
