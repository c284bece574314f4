// Drawing the shelves ahead, while the menu waits.
//
// On a software rasteriser the first draw of each program with each texture
// kind and each set of GL state compiles code for it, and every texture is
// uploaded at its first bind: the shelves' first frame did all of that at
// once and took as long as a dozen ordinary frames. Once the load has ended,
// each frame of the intro and menu draws a part of the shelves (the model,
// the model with its hover outline, then a few figures at a time), and last
// the exploration's interface with a caption, into the frame's lower-left
// pixel alone, and clears that pixel again; the intro and menu drawn around
// it stay as they are. The shelves' first real frame then finds its
// programs compiled and its textures uploaded.
//
// Each part of a step (an entity of the model, a figure) is drawn alone,
// with a look at the stop request between two parts: a draw that compiles
// its programs takes the software renderer a good part of a frame, and a
// step drawn whole held an Escape or a close that came during it for a
// quarter of a second and more.
//
// The drawing ahead takes spare time only. A frame that has already run long
// (the menu page built, its pictures uploaded) draws nothing ahead, nor does
// the frame after a long one: input that waited in the window's queue through
// the long frame is read into the devices at the end of the next, and Escape
// then ends the program one short frame later instead of after another step
// of drawing ahead.
#include <algorithm>
#include <chrono>
#include <vector>

#include "CAMERA.h"
#include "GLOAMWICK.h"
#include "GRPGL.h"
#include "OBJECT.h"
#include "SCENE.h"
#include "STOPREQUEST.h"

namespace {

// After the model (alone, then with its outline) this many figures a frame,
// each with the upload of its cover.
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

// Draws each item of [first, end) that was visible alone (the list's others
// hidden: a model's entities, or the scene's objects), the stop request
// looked at between two; false when it came (the rest is not drawn).
template <class ITEM>
bool DrawOneByOne(QUORL::SCENE& scene, std::vector<ITEM*>& items, size_t first, size_t end) {
  std::vector<bool> shown(items.size(), false);
  for (size_t i = 0; i < items.size(); ++i) shown[i] = items[i] && items[i]->visible;
  bool drawnAll = true, drawnOne = false;
  for (size_t part = first; part < end; ++part) {
    if (!shown[part]) continue;
    if (drawnOne && QUORL::STOPREQUEST::Requested()) {
      drawnAll = false;
      break;
    }
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i]) items[i]->visible = i == part;
    DrawIntoOnePixel(scene);
    drawnOne = true;
  }
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i]) items[i]->visible = shown[i];
  return drawnAll;
}

bool DrawEntitiesOneByOne(QUORL::SCENE& scene, QUORL::OBJECT* model) {
  return DrawOneByOne(scene, model->GetEntities(), 0, model->GetEntities().size());
}

bool DrawObjectsOneByOne(QUORL::SCENE& scene, size_t first, size_t end) {
  return DrawOneByOne(scene, scene.GetObjects(), first, end);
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
  if (lastFrameLong || std::chrono::steady_clock::now() - frameBegan > LongFrame) return false;

  // Step 0 draws the model (its lit programs and shadow map), step 1 the
  // model again with the outline, each in a frame of its own; then each step
  // draws the next figures.
  std::vector<QUORL::OBJECT*>& objects = shelvesScene.GetObjects();
  const size_t step = shelvesWarmStep;
  const size_t first = step < 2 ? 0 : 1 + (step - 2) * FiguresPerFrame;
  if (first < objects.size()) {
    bool drawn = true;
    if (step < 2) {
      QUORL::OBJECT* model = objects.front();
      std::vector<bool> shown(objects.size(), false);
      for (size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i]) continue;
        shown[i] = objects[i]->visible;
        objects[i]->visible = shown[i] && i == 0;
      }
      const bool outline = step == 1;
      if (outline) OutlineShelves(model, true);
      if (model && model->visible) drawn = DrawEntitiesOneByOne(shelvesScene, model);
      if (outline) OutlineShelves(model, false);
      for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i]) objects[i]->visible = shown[i];
    } else {
      drawn = DrawObjectsOneByOne(shelvesScene, first, std::min(objects.size(), first + FiguresPerFrame));
    }
    // A step cut short by the stop request is not taken again: the program
    // is ending.
    if (drawn) ++shelvesWarmStep;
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
