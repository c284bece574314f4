// Drawing the shelves ahead, while the menu waits.
//
// On a software rasteriser the first draw of each program with each texture
// kind and each set of GL state compiles code for it, and every texture is
// uploaded at its first bind: the shelves' first frame did all of that at
// once and took as long as a dozen ordinary frames. Once the load has ended,
// each menu frame draws a few of the shelves' objects (the model with its
// hover outline first), then the exploration's interface with a caption, into
// the frame's lower-left pixel alone, and clears that pixel again; the menu
// and intro drawn around it stay as they are. The shelves' first real frame
// then finds its programs compiled and its textures uploaded.
#include <algorithm>
#include <vector>

#include "CAMERA.h"
#include "GLOAMWICK.h"
#include "GRPGL.h"
#include "OBJECT.h"
#include "SCENE.h"

namespace {

// The model comes alone (it compiles the lit programs and the outline); then
// this many figures a frame, each with the upload of its cover.
constexpr size_t FiguresPerFrame = 8;

// A caption the interface's label holds while it is drawn ahead, so that its
// text is drawn too (the label is empty until the pointer rests on a shelf).
constexpr const char* SampleCaption = "Estante de los Heroes";

// Draws the scene through its first camera into the frame's lower-left pixel
// only, then clears that pixel's colour and depth, with the process-wide
// active camera put back afterwards: the intro draws with it.
void DrawIntoOnePixel(QUORL::SCENE& scene) {
  QUORL::CAMERA* drawing = QUORL::SCENE::GetActiveCamera();
  std::vector<QUORL::CAMERA*>& cameras = scene.GetCameras();
  if (!cameras.empty()) QUORL::SCENE::SetProcessActiveCamera(cameras.front());
  GRPGL::SetScissor(true, 0, 0, 1, 1);
  scene.Update();
  GRPGL::Clear(GRPGL::ClearColorBit | GRPGL::ClearDepthBit);
  GRPGL::SetScissor(false, 0, 0, 0, 0);
  QUORL::SCENE::SetProcessActiveCamera(drawing);
}

// Turns on or off the outline the pointer gives a shelf.
void OutlineShelves(QUORL::OBJECT* model, bool on) {
  if (!model) return;
  for (QUORL::ENTITY* entity : model->GetEntities()) {
    if (!entity || entity->tag == 0) continue;
    entity->outlineOn = on;
    entity->outlineColor = QUORL::COLOR{1.0f, 0.0f, 0.0f, 1.0f};
    entity->outlineWidth = 2.0f;
  }
}

}  // namespace

bool GLOAMWICK::WarmUpShelves() {
  if (shelvesWarm) return true;

  std::vector<QUORL::OBJECT*>& objects = shelvesScene.GetObjects();
  if (shelvesWarmNext < objects.size()) {
    const size_t first = shelvesWarmNext;
    const size_t end = std::min(objects.size(), first == 0 ? 1 : first + FiguresPerFrame);
    std::vector<bool> shown(objects.size(), false);
    for (size_t i = 0; i < objects.size(); ++i) {
      if (!objects[i]) continue;
      shown[i] = objects[i]->visible;
      objects[i]->visible = shown[i] && i >= first && i < end;
    }
    if (first == 0) OutlineShelves(objects.front(), true);
    DrawIntoOnePixel(shelvesScene);
    if (first == 0) OutlineShelves(objects.front(), false);
    for (size_t i = 0; i < objects.size(); ++i) {
      if (objects[i]) objects[i]->visible = shown[i];
    }
    shelvesWarmNext = end;
    return false;
  }

  // The interface last. The phase that opens the shelves builds it afresh;
  // this one is the UI scene's, which deletes it with its other overlays.
  BuildExploreUIScene();
  const auto caption = explore.exploreItems.find("mouseover");
  QUORL::OVERLAY::ITEM* label = caption == explore.exploreItems.end() ? nullptr : caption->second;
  if (label) label->SetText(SampleCaption);
  DrawIntoOnePixel(explore.exploreUIScene);
  if (label) label->SetText("");
  shelvesWarm = true;
  return true;
}
