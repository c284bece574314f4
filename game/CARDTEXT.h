// Fitting a card's text to its frame: the largest scale (up to the text's
// own) at which the laid-out text fits, and for a wrapped text the layout
// box width, among a fixed row of widths, that allows it.
//
// Wider boxes take fewer, longer lines: the width a frame allows falls as
// the box grows, the height it allows rises, so the best box is where the
// two meet. Fit finds it by two binary searches over the row, measuring at
// most 13 layouts (QUORL::TEXT::Measure, no mesh built), and builds the
// chosen one once: a text of any length costs a few layouts, not 41.
#pragma once

#include "TEXT.h"

namespace CARDTEXT {

// Box widths tried for a wrapped text, in the font's pixels: 200, 225, ...
// 1200 (41 widths).
inline constexpr float kNarrowestBox = 200.0f;
inline constexpr float kWidestBox = 1200.0f;
inline constexpr float kBoxStep = 25.0f;
inline constexpr int kBoxCount = 41;
// The box of a single line, however long.
inline constexpr float kOneLineBox = 1.0e6f;

struct FIT {
  float scale = 0;
  float boxWidth = 0;
};

// The scale at which the text, laid out in a box of this width (its flag
// centred lines when wrapped, else one line from the left), fits a frame of
// this size, at most `largestScale`: the frame's width over the box's (a
// wrapped text) or over the laid-out width (a single line), and its height
// over the laid-out height.
float ScaleFor(const QUORL::BOUNDINGBOX& bounds, float boxWidth, bool wrap, float frameWidth, float frameHeight,
               float largestScale);

// The fit of the text to the frame: for a wrapped text the narrowest box
// of the row with the largest scale, for a single line the one-line box.
// The mesh is left built with the chosen box and alignment.
FIT Fit(QUORL::TEXT& mesh, bool wrap, float frameWidth, float frameHeight, float largestScale);

}  // namespace CARDTEXT
