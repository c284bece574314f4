// QUORL::OVERLAY: the entity layer's heads-up display, an object whose
// entities are flat items (icons, buttons, bars, texts, tags and panels)
// laid out in screen pixels on unit quads, optionally pinned to a node of
// the 3-D world.
//
// The scene that holds an overlay is expected to draw it with a camera that
// is orthographic over the whole screen: one unit is one pixel, the origin
// is the lower-left corner and y points up, as the input layer's cursor.
//
// Ownership: the overlay owns the items its Add operations made (they are
// not in the entity registry) and deletes them with itself; bars and tags
// own their parts. Item nodes stay with the scene's node list or the node
// registry; anchor, scene, camera, input device and materials belong to
// others.
//
// Sections: OVERLAY; ITEM; the item kinds (ICON, BUTTON, CONTAINER, BAR,
// TEXT, TAG).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "COLOR.h"
#include "ENTITY.h"
#include "GRPVECTOR.h"
#include "OBJECT.h"

class INPDEVICE;

namespace QUORL {

class CAMERA;
class MATERIAL;
class NODE;
class SCENE;

// ================================================================ OVERLAY

class OVERLAY : public OBJECT {
 public:
  class ITEM;
  class ICON;
  class BUTTON;
  class CONTAINER;
  class BAR;
  class TEXT;
  class TAG;

  // The pixel size of every text item added from now on (truncated).
  static float TextSize;

  // Named "Overlay Object <n>" from one process-wide counter; the camera may
  // be null for an overlay that is never pinned. Joins the object list.
  static OVERLAY* Create(SCENE* scene, CAMERA* camera);
  // Deletes the items still in the list (and with them their parts).
  ~OVERLAY() override;

  // Projection of the anchor, the object's update, then the finished items
  // deleted and removed.
  void Update() override;
  void Draw() override;
  // Null unpins; the root stays where it was last put.
  virtual void SetAnchor(NODE* node) { anchor = node; }
  // Play on every item, in list order.
  virtual void PlayAll();

  // First item of the name, or null.
  ITEM* Find(const std::string& itemName) const;

  ICON* AddIcon(MATERIAL* material, int32_t startCell);
  ICON* AddColorQuad(float red, float green, float blue, float alpha);
  BUTTON* AddButton(MATERIAL* material, INPDEVICE* device);
  BAR* AddBar();
  TEXT* AddText(const std::string& text, const BOUNDINGBOXFLAG* box);
  TAG* AddTag(const std::string& text, MATERIAL* iconMaterial, MATERIAL* backdropMaterial);
  CONTAINER* AddContainer(float width, float height);

  NODE* GetAnchor() const { return anchor; }
  SCENE* GetScene() const { return scene; }
  CAMERA* GetCamera() const { return camera; }

  // Point in the anchor's own space that is projected; w becomes 1 at
  // every update.
  GRPVECTOR anchorOffset;

 private:
  OVERLAY(SCENE* scene, CAMERA* camera);
  void PinToAnchor();
  void RemoveFinishedItems();
  void DetachSceneNodes();
  // Appends an item the overlay made and will delete.
  void AdoptItem(ITEM* item);
  template <class KIND>
  KIND* Adopt(KIND* item) {
    AdoptItem(item);
    return item;
  }

  NODE* anchor = nullptr;  // not owned
  SCENE* scene = nullptr;  // not owned
  CAMERA* camera = nullptr;
  std::vector<ITEM*> items;  // owned: the ones the Add operations made
};

// ================================================================ ITEM

class OVERLAY::ITEM : public ENTITY {
 public:
  ITEM() = default;
  virtual void SetText(const std::string&) {}
  virtual void Play() {}
  virtual int32_t GetState() const { return state; }
  virtual int32_t Query() const { return 0; }
  void SetColor(float red, float green, float blue, float alpha) { color = COLOR{red, green, blue, alpha}; }

  int32_t state = 0;      // a button's pointer state: 0 outside, 1 hover, 2 pressed
  bool finished = false;  // the overlay deletes the item at its next removal walk
  GRPVECTOR position;     // where a bar puts its node at every update
};

// ================================================================ ICON

class OVERLAY::ICON : public ITEM {
 public:
  enum PLAYMODE : int32_t { LOOP = 0, ONCE_THEN_FINISH = 1, ONCE_THEN_HIDE = 2 };

  // The entity's update, then, while visible, the cells recounted and the
  // end of the cells handled by the play mode (the time back at 0).
  void Update() override;
  // Recounts, logs the count, restarts at time 0 and shows.
  void Play() override;
  // The cells of the sprite grid of the albedo image; false (count kept)
  // without a material, albedo texture or image.
  bool RecountCells();

  int32_t playMode = LOOP;
  int32_t cellCount = 0;
};

// ================================================================ BUTTON

class OVERLAY::BUTTON : public ITEM {
 public:
  // While visible and with a device: state 0 outside the node's rectangle
  // (edges inside), 1 inside, 2 inside with the left button pressed; the
  // time shows the cell of the state.
  void Update() override;
  // Whether the pixel (y up from the bottom) lies in the node's rectangle,
  // edges included.
  bool Covers(float x, float y) const;

  INPDEVICE* device = nullptr;  // not owned
};

// ================================================================ CONTAINER

class OVERLAY::CONTAINER : public ITEM {};

// ================================================================ BAR

class OVERLAY::BAR : public ITEM {
 public:
  static constexpr int32_t Background = 0;
  static constexpr int32_t Fill = 1;

  ~BAR() override;
  // Parts in key order, each with its own program, then itself.
  void Draw() override;
  // The fill rule: the bound value, clamped to the minimum then the
  // maximum, as a ratio of the maximum (0 for a maximum of 0).
  void Update() override;
  // The fill's share of the bar after the last update.
  float GetRatio() const { return ratio; }

  std::map<int32_t, ENTITY*> parts;  // owned
  std::map<int32_t, COLOR> colours;
  float width = 100.0f;
  float height = 10.0f;
  float value = 0.0f;
  float minimum = 0.0f;
  float maximum = 1.0f;
  const float* boundValue = nullptr;  // not owned; copied into value at every update

 private:
  float ratio = 0.0f;
};

// ================================================================ TEXT

class OVERLAY::TEXT : public ITEM {
 public:
  // Hands the text to the text mesh; nothing without one.
  void SetText(const std::string& text) override;
};

// ================================================================ TAG

class OVERLAY::TAG : public TEXT {
 public:
  static constexpr int32_t Backdrop = 0;
  static constexpr int32_t Icon = 1;
  static constexpr int32_t Label = 2;

  ~TAG() override;
  void Draw() override;
  // Parts in key order, then itself.
  void Update() override;

  std::map<int32_t, ENTITY*> parts;  // owned
};

}  // namespace QUORL
