// Fitting a card's text to its frame by a search over the box widths.
#include "CARDTEXT.h"

#include <algorithm>
#include <array>

namespace CARDTEXT {

namespace {

void SetBox(QUORL::TEXT& mesh, float boxWidth, bool wrap) {
  QUORL::BOUNDINGBOXFLAG box;
  box.width = boxWidth;
  box.flag = wrap ? QUORL::TEXT::MODE_CENTRE : QUORL::TEXT::MODE_LEFT;
  mesh.SetLayoutBox(box);
  mesh.SetAlignment(box.flag);
}

}  // namespace

float ScaleFor(const QUORL::BOUNDINGBOX& bounds, float boxWidth, bool wrap, float frameWidth, float frameHeight,
               float largestScale) {
  const float width = wrap ? boxWidth : bounds.maxX - bounds.minX;
  const float height = bounds.maxY - bounds.minY;
  float scale = largestScale;
  if (width > 0) scale = std::min(scale, frameWidth / width);
  if (height > 0) scale = std::min(scale, frameHeight / height);
  return scale;
}

FIT Fit(QUORL::TEXT& mesh, bool wrap, float frameWidth, float frameHeight, float largestScale) {
  if (!wrap) {
    SetBox(mesh, kOneLineBox, false);
    mesh.Build();
    return {ScaleFor(mesh.GetBounds(), kOneLineBox, false, frameWidth, frameHeight, largestScale), kOneLineBox};
  }

  // Box i is kNarrowestBox + i x kBoxStep. The frame's width allows a scale
  // that falls with i; its height (and the text's own size) one that rises
  // with i, as a wider box never takes more lines. The scale of box i is the
  // smaller of the two.
  auto boxWidth = [](int i) { return kNarrowestBox + static_cast<float>(i) * kBoxStep; };
  auto byWidth = [&](int i) { return std::min(largestScale, frameWidth / boxWidth(i)); };
  std::array<float, kBoxCount> measured;
  measured.fill(-1.0f);
  auto byHeight = [&](int i) {
    if (measured[size_t(i)] < 0) {
      SetBox(mesh, boxWidth(i), true);
      const QUORL::BOUNDINGBOX bounds = mesh.Measure();
      const float height = bounds.maxY - bounds.minY;
      measured[size_t(i)] = height > 0 ? std::min(largestScale, frameHeight / height) : largestScale;
    }
    return measured[size_t(i)];
  };
  // The first box at which the height allows at least what the width does
  // (kBoxCount when none): before it the height decides and the scale
  // rises, from it on the width decides and the scale falls.
  int low = 0, high = kBoxCount;
  while (low < high) {
    const int middle = (low + high) / 2;
    if (byHeight(middle) >= byWidth(middle))
      high = middle;
    else
      low = middle + 1;
  }
  const int meet = low;
  int chosen = meet;
  if (meet > 0) {
    // The last box before the meeting, and the first box that allows as much
    // (several widths wrap the same lines).
    const float before = byHeight(meet - 1);
    if (meet == kBoxCount || !(byWidth(meet) > before)) {
      low = 0;
      high = meet - 1;
      while (low < high) {
        const int middle = (low + high) / 2;
        if (byHeight(middle) >= before)
          high = middle;
        else
          low = middle + 1;
      }
      chosen = low;
    }
  }
  SetBox(mesh, boxWidth(chosen), true);
  mesh.Build();
  return {std::min(byWidth(chosen), byHeight(chosen)), boxWidth(chosen)};
}

}  // namespace CARDTEXT
