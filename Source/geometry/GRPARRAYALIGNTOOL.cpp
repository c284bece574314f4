// The array align tool: row and wrapped layouts of an object's elements.
#include "GRPARRAYALIGNTOOL.h"

#include "GRPBB.h"
#include "GRPELEMENT.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"

namespace {

// The running position, moved along one axis: x grows on 0, y falls on 1,
// z grows on 2; other axes stay put.
struct CURSOR {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  int32_t axis = 0;

  void Move(float amount) {
    switch (axis) {
      case 0: x += amount; break;
      case 1: y -= amount; break;
      case 2: z += amount; break;
      default: break;
    }
  }
  // The component of a per-axis triple that belongs to the axis (0 for none).
  float Pick(float alongX, float alongY, float alongZ) const {
    switch (axis) {
      case 0: return alongX;
      case 1: return alongY;
      case 2: return alongZ;
      default: return 0.0f;
    }
  }
};

// Half an extent, taken in double precision as the tool always has.
float Half(float value) { return static_cast<float>(static_cast<double>(value) / 2.0); }

}  // namespace

void GRPARRAYALIGNTOOL::Align(GRPOBJECT* object) {
  if (!object) return;
  ZVECTOR<GRPELEMENT*>& elements = object->GetElements();
  if (elements.IsEmpty()) return;

  CURSOR at;
  at.axis = axis;
  if (flags & STARTOFFSET) {
    at.x += startOffset.x;
    at.y += startOffset.y;
    at.z += startOffset.z;
  }

  for (uint32_t i = 0; i < elements.GetSize(); i++) {
    GRPELEMENT* element = elements.FastGet(i);
    if (!element) continue;
    GRPBB& box = element->GetBoundingBox();

    if ((flags & MARGINS) && i > 0) at.Move(at.Pick(box.marginbeforex, box.marginbeforey, box.marginbeforez));

    // Centring moves half the extent before the placement and takes the
    // same half back after it along x; along y and z both halves go the same
    // way and the advance below cancels them.
    if (flags & CENTER) {
      if (axis == 0) at.x += Half(box.advancewidth);
      if (axis == 1) at.y += Half(box.height);
      if (axis == 2) at.z -= Half(box.depth);
    }
    if (element->GetNode()) element->GetNode()->SetPosition(at.x, at.y, at.z);
    if (flags & CENTER) {
      if (axis == 0) at.x -= Half(box.advancewidth);
      if (axis == 1) at.y += Half(box.height);
      if (axis == 2) at.z -= Half(box.depth);
    }

    if (flags & SPACING) at.Move(at.Pick(spacing.x, spacing.y, spacing.z));

    if (flags & FIXEDSTEP) {
      at.Move(at.Pick(fixedStep.x, fixedStep.y, fixedStep.z));
    } else if (flags & ADVANCEWIDTH) {
      at.x = box.advancewidth + box.kerning + at.x;  // along x whatever the axis
    } else {
      at.Move(at.Pick(box.width, box.height, box.depth));
    }

    if (flags & MARGINS) at.Move(at.Pick(box.marginafterx, box.marginaftery, box.marginafterz));
  }

  if (flags & ENDOFFSET) {
    at.x += endOffset.x;
    at.y += endOffset.y;
    at.z += endOffset.z;
  }

  if (axis != 0 || (finalAlignment != ALIGN_RIGHT && finalAlignment != ALIGN_CENTER)) return;
  const float shift = finalAlignment == ALIGN_RIGHT ? at.x : at.x / 2.0f;
  for (uint32_t i = 0; i < elements.GetSize(); i++) {
    GRPELEMENT* element = elements.FastGet(i);
    GRPNODE* node = element ? element->GetNode() : nullptr;
    if (!node) continue;
    GRPVECTOR& position = node->GetPosition();
    node->SetPosition(position.x - shift, position.y, position.z);
  }
}

void GRPARRAYALIGNTOOL::AlignWrapped(GRPOBJECT* object, GRPBB* box) {
  if (!box) {
    Align(object);
    return;
  }
  if (!object) return;
  ZVECTOR<GRPELEMENT*>& elements = object->GetElements();
  float x = 0.0f, y = 0.0f;
  for (uint32_t i = 0; i < elements.GetSize(); i++) {
    GRPELEMENT* element = elements.FastGet(i);
    if (!element) continue;
    GRPBB& glyph = element->GetBoundingBox();
    if (element->GetNode()) element->GetNode()->SetPosition(x, y, 0.0f);
    x += glyph.advancewidth + glyph.kerning;
    // The element that passed the width keeps its place on this row.
    if (x > box->width) {
      x = 0.0f;
      y += glyph.lineheight;
    }
  }
}
