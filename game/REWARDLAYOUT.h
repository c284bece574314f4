// Where the reward screen's parts stand in a window of any shape, in pixels
// with y up from the window's foot.
//
// The screen is laid out in three bands, one above another, so that its
// parts never meet whatever the window's shape:
// - the button "continuar" at the foot of the grey band: 0.45 W to 0.55 W
//   across, 0.25 H to 0.30 H up;
// - the card row above it, from 0.32 H to 0.75 H (the grey band's top): four
//   cards side by side, their middles one scale apart (a card's face is 0.7
//   by 1.1 of its scale, so 0.3 of it lies between two faces), the row
//   centred across the window and in the band. The scale is 0.2 W (the
//   row then spans 0.13 W to 0.87 W) where the band's height allows it
//   (every window up to 1.95 times as wide as tall, 16:9 among them), and
//   the band's height over 1.1 where it does not (a wider window): the
//   cards are sized by the smaller of the width's and the height's budgets,
//   as the hand is;
// - the title band above the cards, from 0.77 H to 0.94 H, inside the gold
//   frame that the background picture draws 0.047 of its size in from each
//   edge. "Victoria!" is drawn at 0.1 W, and smaller where that would not
//   fit the band's height or the frame's width, centred in the band.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

namespace REWARDLAYOUT {

inline constexpr int kCards = 4;

// The card's face's height in its own units, the largest scale as a share
// of the window's width, and the step from one card's middle to the next as
// a share of the scale.
inline constexpr float kCardHeight = 1.1f;
inline constexpr float kCardScaleByWidth = 0.2f;
inline constexpr float kCardStep = 1.0f;

// The bands, as shares of the window's height.
inline constexpr float kButtonBottom = 0.25f, kButtonTop = 0.30f;
inline constexpr float kCardsBottom = 0.32f, kCardsTop = 0.75f;
inline constexpr float kTitleBottom = 0.77f, kTitleTop = 0.94f;
// The button across, and the title's text size, as shares of the width.
inline constexpr float kButtonLeft = 0.45f, kButtonWidth = 0.1f;
inline constexpr float kTitleTextSize = 0.1f;
// The inner edge of the background's gold frame, as a share of each side.
inline constexpr float kFrameInner = 24.0f / 512.0f;

struct RECT {
  float left, bottom, width, height;
};

struct LAYOUT {
  // The grey band behind the button and the cards: 0.25 H to 0.75 H.
  RECT band;
  RECT button;
  // The title's band, and the widest the title may be (the frame's inside).
  RECT title;
  float titleTextSize;
  // Every card's scale and the middles of their faces.
  float cardScale;
  std::array<float, kCards> cardX;
  float cardY;
};

inline LAYOUT Lay(float w, float h) {
  LAYOUT layout{};
  layout.band = {0.0f, h * kButtonBottom, w, h * (kCardsTop - kButtonBottom)};
  layout.button = {w * kButtonLeft, h * kButtonBottom, w * kButtonWidth, h * (kButtonTop - kButtonBottom)};
  layout.title = {w * kFrameInner, h * kTitleBottom, w * (1.0f - 2.0f * kFrameInner), h * (kTitleTop - kTitleBottom)};
  layout.titleTextSize = w * kTitleTextSize;
  const float bandHeight = h * (kCardsTop - kCardsBottom);
  layout.cardScale = std::min(w * kCardScaleByWidth, bandHeight / kCardHeight);
  layout.cardY = h * (kCardsBottom + kCardsTop) / 2.0f;
  const float step = layout.cardScale * kCardStep;
  for (int i = 0; i < kCards; i++)
    layout.cardX[size_t(i)] = w / 2.0f + (static_cast<float>(i) - (kCards - 1) / 2.0f) * step;
  return layout;
}

}  // namespace REWARDLAYOUT
