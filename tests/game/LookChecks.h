// What the screens must look like, shared by the tests that check one
// screen (*_look_gltest.cpp) and the playthrough that passes them all: the
// regions to read and the checks on them. Pixels rows from the bottom.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CAMERA.h"
#include "ScreenRun.h"

namespace lookchecks {

using screenrun::kHeight;
using screenrun::kWidth;
using screenrun::REGION;
using screenrun::ScriptedGame;

// ================================================================ the shelves

// The back panel of the middle bookcase's middle section, left of its books.
constexpr REGION kMiddlePanel{505, 300, 60, 60};
// The frame below the caption: the bookcases and what stands before them.
constexpr REGION kBookcases{0, 0, kWidth, 640};
// A pixel above the bookcases, where the pointer outlines nothing.
constexpr screenrun::SPOT kAboveTheBookcases{640, 700};

// The outline's red, and the white it must not be drawn in.
inline int RedPixels(const REGION& region) { return screenrun::CountNear(region, 255, 0, 0, 40); }
inline int WhitePixels(const REGION& region) { return screenrun::CountNear(region, 255, 255, 255, 10); }

// ================================================================ the reward screen

// "Victoria!" in the overlay's white text, across the top fifth.
inline int BannerPixels() { return screenrun::CountNear({0, 540, kWidth, 180}, 255, 255, 255, 40); }
constexpr int kBannerShown = 2000;

// ================================================================ the deck browser

// A column through the first card of each row, 0.1 W + a quarter of a cell in.
constexpr REGION kFirstColumn{kWidth / 10 + 48, 100, 1, 520};
// One notch down moves the rows up a third of a row: a row is
// 0.15 W x 1.2 = 230.4 pixels.
constexpr int kNotchShift = 77;

// ================================================================ the hand

// A row across the hand, through the cards' pictures.
constexpr REGION kHandRow{0, 110, kWidth, 1};
constexpr WORD kVirtualKeyLeft = 0x25;
constexpr WORD kVirtualKeyRight = 0x27;
// An arrow held for six frames slides the hand by more than this, where it
// has the room (Left at 16:9).
constexpr int kArrowSlide = 30;

// A rectangle on screen, y up from the bottom.
struct RECT2 {
  float left = 1e9f, bottom = 1e9f, right = -1e9f, top = -1e9f;
  bool Inside(const RECT2& outer, float slack = 0.5f) const {
    return left >= outer.left - slack && right <= outer.right + slack && bottom >= outer.bottom - slack &&
           top <= outer.top + slack;
  }
  bool Overlaps(const RECT2& other) const {
    return left < other.right && other.left < right && bottom < other.top && other.bottom < top;
  }
  std::string Show() const {
    return "[" + std::to_string(int(left)) + ".." + std::to_string(int(right)) + "] x [" + std::to_string(int(bottom)) +
           ".." + std::to_string(int(top)) + "]";
  }
};

// Where the entity's mesh bounds land on screen through the camera.
inline RECT2 OnScreen(QUORL::CAMERA* camera, QUORL::ENTITY* entity) {
  RECT2 rect;
  for (const GRPVECTOR& world : screenrun::WorldCorners(entity)) {
    GRPVECTOR screen;
    camera->WorldToScreen(world.x, world.y, world.z, 1.0f, screen);
    rect.left = std::min(rect.left, screen.x);
    rect.right = std::max(rect.right, screen.x);
    rect.bottom = std::min(rect.bottom, screen.y);
    rect.top = std::max(rect.top, screen.y);
  }
  return rect;
}

// A hand card's body and texts on screen.
struct CARDSEEN {
  std::string id;
  RECT2 body, title, description, cost, costDiamond;
};

// The hand's cards as the card scene's camera shows them; empty when a card
// is not made of its six parts (body, picture, title, description, the
// cost's diamond and number).
inline std::vector<CARDSEEN> SeeHand(ScriptedGame& game) {
  std::vector<CARDSEEN> seen;
  QUORL::CAMERA* camera = game.cardScene.GetCameras().front();
  for (CARD* card : game.deck.hand) {
    const std::vector<QUORL::ENTITY*>& parts = card->visual->GetEntities();
    if (parts.size() != 6) return {};
    seen.push_back({card->id, OnScreen(camera, parts[0]), OnScreen(camera, parts[2]), OnScreen(camera, parts[3]),
                    OnScreen(camera, parts[5]), OnScreen(camera, parts[4])});
  }
  return seen;
}

// Every card whole in the window, its title off the class name, its texts
// on the card and its description on its panel.
inline void ExpectTextsOnTheirCards(const std::vector<CARDSEEN>& seen) {
  for (const CARDSEEN& card : seen) {
    SCOPED_TRACE(card.id + " on " + card.body.Show());
    EXPECT_GE(card.body.bottom, 10.0f) << "cut by the window's edge";
    const float height = card.body.top - card.body.bottom;
    // The class name is written across the card's top band.
    const RECT2 className{card.body.left, card.body.top - 0.115f * height, card.body.right, card.body.top};
    EXPECT_TRUE(card.title.Inside(card.body)) << "title " << card.title.Show();
    EXPECT_FALSE(card.title.Overlaps(className)) << "title " << card.title.Show() << " over the class name";
    EXPECT_TRUE(card.description.Inside(card.body)) << "description " << card.description.Show();
    EXPECT_LE(card.description.top, card.body.bottom + 0.33f * height)
        << "description " << card.description.Show() << " off its panel";
    EXPECT_TRUE(card.cost.Inside(card.body)) << "cost " << card.cost.Show();
    EXPECT_TRUE(card.cost.Inside(card.costDiamond)) << "cost " << card.cost.Show() << " off its diamond";
    EXPECT_FALSE(card.costDiamond.Overlaps(className)) << "the cost's diamond over the class name";
    EXPECT_FALSE(card.costDiamond.Overlaps(card.title)) << "the cost's diamond over the title";
  }
}

// ================================================================ legibility

// What every number and label a player reads must reach, at 1280 by 720
// and at every window shape the fight is checked at:
// glyphs at least 10 pixels tall, and a contrast of 4.5:1 (the lighter
// relative luminance + 0.05 over the darker + 0.05) between the glyphs and
// what lies under them.
constexpr int kLegibleHeight = 10;
constexpr double kLegibleContrast = 4.5;

using PIXELS = std::vector<std::array<uint8_t, 3>>;

// Which pixels differ between two frames of the same size (this and the
// next two: harness/PixelScans.cpp).
std::vector<bool> Changed(const PIXELS& a, const PIXELS& b);

// The pixels of the mask inside the rectangle (clipped to the frame).
int MaskedIn(const std::vector<bool>& mask, int width, const RECT2& rect);

// The rectangle the mask's pixels span (rows from the bottom).
RECT2 Extent(const std::vector<bool>& mask, int width);

inline double Luminance(const std::array<uint8_t, 3>& pixel) {
  auto linear = [](uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(pixel[0]) + 0.7152 * linear(pixel[1]) + 0.0722 * linear(pixel[2]);
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
  return values[values.size() / 2];
}

// A number or label as drawn: the rows its glyphs span, and the median
// luminance of all its glyph pixels (the smoothed edges and any outline
// count, not only the lightest of them) against that of what is under them.
struct GLYPHSEEN {
  std::string what;
  int height = 0;
  int pixels = 0;
  double glyph = 0, ground = 0;
  double Contrast() const { return (std::max(glyph, ground) + 0.05) / (std::min(glyph, ground) + 0.05); }
};

// The size of a whole-window read: the window the tests mostly run, or
// another shape.
struct FRAMESIZE {
  int width = kWidth, height = kHeight;
};

// A frame's pixel at (x, y), rows from the bottom, of a whole-window read.
inline const std::array<uint8_t, 3>& At(const PIXELS& frame, int x, int y, int width = kWidth) {
  return frame[static_cast<size_t>(y * width + x)];
}

// Counts the rows the glyph's pixels span and their luminances.
struct GLYPHPIXELS {
  int lowest = 1 << 30, highest = -1;
  std::vector<double> glyph, ground;
  void Add(int y, const std::array<uint8_t, 3>& drawn, const std::array<uint8_t, 3>& under) {
    lowest = std::min(lowest, y);
    highest = std::max(highest, y);
    glyph.push_back(Luminance(drawn));
    ground.push_back(Luminance(under));
  }
  GLYPHSEEN Seen(const std::string& what) const {
    return {what, highest >= lowest ? highest - lowest + 1 : 0, static_cast<int>(glyph.size()), Median(glyph),
            Median(ground)};
  }
};

inline bool Differ(const std::array<uint8_t, 3>& a, const std::array<uint8_t, 3>& b, int by) {
  return std::abs(a[0] - b[0]) > by || std::abs(a[1] - b[1]) > by || std::abs(a[2] - b[2]) > by;
}

// A text drawn by the game: the window read with and without it; its glyph
// pixels are those of the box that it changes.
inline GLYPHSEEN GlyphByDifference(const std::string& what, const PIXELS& with, const PIXELS& without,
                                   const RECT2& box, FRAMESIZE frame = {}) {
  GLYPHPIXELS seen;
  for (int y = std::max(0, int(box.bottom)); y <= std::min(frame.height - 1, int(box.top)); y++)
    for (int x = std::max(0, int(box.left)); x <= std::min(frame.width - 1, int(box.right)); x++) {
      const auto& drawn = At(with, x, y, frame.width);
      const auto& under = At(without, x, y, frame.width);
      if (Differ(drawn, under, 16)) seen.Add(y, drawn, under);
    }
  return seen.Seen(what);
}

// A label painted into a picture, in a box of its plain ground: the ground
// is the box's median colour, the glyph pixels are those that stand off it.
inline GLYPHSEEN GlyphOnGround(const std::string& what, const PIXELS& frame, const RECT2& box) {
  std::array<std::vector<int>, 3> channels;
  for (int y = std::max(0, int(box.bottom)); y <= std::min(kHeight - 1, int(box.top)); y++)
    for (int x = std::max(0, int(box.left)); x <= std::min(kWidth - 1, int(box.right)); x++)
      for (size_t c = 0; c < 3; c++) channels[c].push_back(At(frame, x, y)[c]);
  if (channels[0].empty()) return {what};
  std::array<uint8_t, 3> ground{};
  for (size_t c = 0; c < 3; c++) {
    std::nth_element(channels[c].begin(), channels[c].begin() + long(channels[c].size() / 2), channels[c].end());
    ground[c] = static_cast<uint8_t>(channels[c][channels[c].size() / 2]);
  }
  GLYPHPIXELS seen;
  for (int y = std::max(0, int(box.bottom)); y <= std::min(kHeight - 1, int(box.top)); y++)
    for (int x = std::max(0, int(box.left)); x <= std::min(kWidth - 1, int(box.right)); x++)
      if (Differ(At(frame, x, y), ground, 16)) seen.Add(y, At(frame, x, y), ground);
  return seen.Seen(what);
}

inline void ExpectLegible(const GLYPHSEEN& seen) {
  SCOPED_TRACE(seen.what);
  EXPECT_GT(seen.pixels, 10) << "nothing drawn";
  EXPECT_GE(seen.height, kLegibleHeight) << "glyphs too small to read";
  EXPECT_GE(seen.Contrast(), kLegibleContrast) << "glyphs " << seen.glyph << " on " << seen.ground;
}

// The class name's band across a card's top: inside the card's frame,
// clear of its light edge and of the title strip below.
inline RECT2 ClassBand(const RECT2& body) {
  const float width = body.right - body.left, height = body.top - body.bottom;
  return {body.left + 0.1f * width, body.top - 0.112f * height, body.right - 0.1f * width, body.top - 0.035f * height};
}

}  // namespace lookchecks
