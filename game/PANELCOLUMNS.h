// Where a fight's status panels stand across the screen, as shares of its
// width: the heroes' column at the left, the enemies' at the right. The
// figures' builder places the panels by these, and the hand keeps to the
// band between the two columns, so no card is ever drawn over a panel.
#pragma once

namespace PANELCOLUMNS {

// The left of a hero's panel and of an enemy's.
constexpr float HeroLeft = 0.01f;
constexpr float EnemyLeft = 0.75f;
// A panel's life bar and name start this far right of its left, and the bar
// is this wide; a hero's power diamond takes the room before the bar, an
// enemy's panel leaves it empty. The status icons stay within the bar's span.
constexpr float BarStart = 0.05f;
constexpr float BarWidth = 0.15f;
// The room kept clear on each side of the hand.
constexpr float HandMargin = 0.01f;

// The band the hand keeps to, in pixels of a screen of that width: right of
// the heroes' bars, left of the enemies' bars and names.
inline float HandBandLeft(float width) { return width * (HeroLeft + BarStart + BarWidth + HandMargin); }
inline float HandBandRight(float width) { return width * (EnemyLeft + BarStart - HandMargin); }

}  // namespace PANELCOLUMNS
