// What the screens must look like, shared by the tests that check one
// screen (*_look_gltest.cpp) and the playthrough that passes them all: the
// regions to read and the checks on them. Pixels rows from the bottom.
#pragma once

#include <algorithm>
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

// A column through the first card of each row, 0.1 W + half a cell in.
constexpr REGION kFirstColumn{kWidth / 10 + 48, 100, 1, 520};
// One notch down moves the rows up a third of a row: a row is
// 0.075 W x 1.2 = 115.2 pixels.
constexpr int kNotchShift = 38;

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
    // The class name is written across the card's top tenth.
    const RECT2 className{card.body.left, card.body.top - 0.09f * height, card.body.right, card.body.top};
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

}  // namespace lookchecks
