// GRPRENDERER: scene list, clear, draw and snapshot.
#include "GRPRENDERER.h"

#include "GRPFACTORY.h"
#include "GRPGL.h"
#include "GRPMATERIAL.h"
#include "GRPOBJECTBUILDER.h"
#include "GRPPASSMANAGER.h"
#include "GRPRENDERTARGET.h"
#include "GRPSCENE.h"
#include "GRPSCREEN.h"
#include "GRPSHADERLIBRARY.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"

namespace {
// Keeps a list of scenes and walks it to initialise, refresh, clear and draw them, with a snapshot
// on demand. Ini fills the shader library before it initialises the scenes already added, and
// Notify takes a scene off the list when that scene reports its destruction. RequestSnapShot only
// records what is wanted; DoSnapShot draws the scenes again and stores the picture. The destructor
// also tears down the shared pass, material, shader and builder objects.
constexpr uint32_t ColorAndDepth = GRPGL::ClearColorBit | GRPGL::ClearDepthBit;
constexpr int SceneKind = 27;
constexpr int DestroyedMessage = 2;
}  // namespace

GRPRENDERER::GRPRENDERER(GRPSCREEN* screenValue, GRPCONTEXT* contextValue)
    : clearMask(ColorAndDepth), screen(screenValue), context(contextValue) {
  // The retained layer's geometry service lives as long as the renderer.
  if (GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance()) builder->Init();
  snapshotFileName = "snapshot.png";
  GRPSHADERLIBRARY::Instance();
}

GRPRENDERER::~GRPRENDERER() {
  // The passes live on with their scenes; only the record of them goes.
  GRPPASSMANAGER::DestroyInstance();
  scenes.DeleteContents();
  scenes.DeleteAll();
  // Textures delete their GL names, so the library goes while the context lives.
  GRPMATERIALLIBRARY::DestroyInstance();
  GRPSHADERLIBRARY::Release();
  GRPOBJECTBUILDER::DestroyInstance();
  GRPFACTORY::ForgetRenderer(this);
}

// Returns true whether or not the message concerned a listed scene.
bool GRPRENDERER::Notify(int message, GRPSUBJECT* subject) {
  if (message != DestroyedMessage || !subject || subject->GetSubjectType() != SceneKind) return true;
  // Only the pointers are compared: the scene's derived part may be gone.
  for (uint32_t i = 0; i < scenes.GetSize(); ++i) {
    if (static_cast<GRPSUBJECT*>(scenes.FastGet(i)) == subject) {
      subject->RemoveObserver(this);
      scenes.DeleteIndex(i);
      // The list has just changed under the loop, so the walk ends here.
      break;
    }
  }
  return true;
}

// Stops at the first scene that fails, leaving the clear colour and mask below unset.
bool GRPRENDERER::Ini() {
  GRPSHADERLIBRARY::Instance()->CreateDefaults();
  for (uint32_t i = 0; i < scenes.GetSize(); ++i)
    if (!scenes.FastGet(i)->Init(GRPSCENE::INIT_ALL)) return false;
  // Replaces a colour set earlier, so SetClearColor has to come after Ini to last.
  GRPGL::SetClearColor(0.1f, 0.1f, 0.1f, 0.1f);
  clearMask = ColorAndDepth;
  QUORL::DEBUG::Print(1, "GRPRENDERER::Ini", "%s", "GRPREnderer Init");
  return true;
}

// The new scene is not listed yet; it is drawn here only after AddScene.
GRPSCENE* GRPRENDERER::CreateScene() { return new GRPSCENE(screen); }

void GRPRENDERER::AddScene(GRPSCENE* scene) {
  if (!scene) return;
  scenes.Add(scene);
  scene->SetRenderer(this);
}

void GRPRENDERER::SetClearColor(const GRPCOLOR& color) {
  clearColor = color;
  GRPGL::SetClearColor(color.r, color.g, color.b, color.a);
}

void GRPRENDERER::Clear() { GRPGL::Clear(clearMask); }

void GRPRENDERER::DrawScenes() {
  for (uint32_t i = 0; i < scenes.GetSize(); ++i) {
    GRPSCENE* scene = scenes.FastGet(i);
    if (scene && scene->IsActive()) scene->Render();
  }
}

void GRPRENDERER::ClearScenes() {
  for (uint32_t i = 0; i < scenes.GetSize(); ++i) scenes.FastGet(i)->Clear();
}

void GRPRENDERER::RefreshScenes() {
  for (uint32_t i = 0; i < scenes.GetSize(); ++i) scenes.FastGet(i)->Refresh();
}

// Requests do not queue: a second one before DoSnapShot overwrites the mode, and a null name keeps
// the previous file name.
void GRPRENDERER::RequestSnapShot(int32_t mode, const char* fileName) {
  snapshotRequested = true;
  snapshotMode = mode;
  if (fileName) snapshotFileName = fileName;
}

void GRPRENDERER::DoSnapShot() {
  if (!snapshotRequested) return;
  QUORL::LOG::GetInstance()->WriteW(0, u"Doing Snapshot", "GRPRENDERER::DoSnapShot");

  // The target is set up before the scenes are drawn and read back only afterwards.
  GRPRENDERTARGET target(screen ? screen->GetWidth() : 0, screen ? screen->GetHeight() : 0);
  DrawScenes();
  target.ReadPixels();
  if (snapshotMode == SNAPSHOT_PNG_FILE)
    target.SaveAsPNG(RESOURCEFOLDERS::Instance()->GetBase() + "/" + snapshotFileName);
  else if (snapshotMode == SNAPSHOT_BASE64)
    target.EncodePNGBase64(snapshotBase64);
  snapshotRequested = false;
}
