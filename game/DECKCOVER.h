// The deck browser open over a fight, kept as one picture. The browser's
// columns (the panel, the cards on it, and the table seen through the
// panel and below it) are drawn whole when the browser opens or scrolls,
// and kept; every later frame copies them back and draws the fight round
// them only: their depth is set to 0 after each clear, so every fragment of
// the fight's layers there fails its depth test before it is shaded. Drawn
// afresh every frame, the browser's panel and cards cost a software
// rasteriser as much again as the fight itself; kept, they cost one copy,
// and the fight less than alone. A picture is kept only while the table
// rests: while anything on it changes by itself (a record to run, the
// enemies' turn, a number rising, a creature dying) the combat frame draws
// the browser whole every frame, so that the table seen through and below
// the panel is the table as it stands. At rest, only the figures' own
// looping motion stands still behind it.
#pragma once

#include <cstdint>

namespace DECKCOVER {

// The browser's columns on a screen of that size, in pixels from the lower
// left: from its panel's left edge to its right edge, the whole height.
struct RECTANGLE {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
RECTANGLE Columns(float width, float height);

// The next frame draws the browser whole and keeps it.
void Forget();
// A picture is kept for a screen of that size.
bool IsKept(float width, float height);
// Once the browser is drawn whole: its columns kept from the framebuffer
// drawn into. False (nothing kept) when no picture can be made or the
// target is multisampled (no copy goes back into it).
bool Keep(float width, float height);
// The kept columns into the framebuffer drawn into, their depth at 0.
void CopyBack();
// The columns' depth at 0 again, after a layer cleared depth.
void Mask();

}  // namespace DECKCOVER
