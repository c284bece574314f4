// A game object with its clock and random draw in the test's hands, and
// creatures without overlays (an optional bare figure object shows which
// clips were played). Nothing here needs a window.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GLOAMWICK.h"
#include "OBJECT.h"

// Answers the scripted values in order, then the lower bound; records
// every range it was asked for.
struct SCRIPTEDDRAWS {
  std::deque<int> values;
  std::vector<std::pair<int, int>> asked;

  int operator()(int a, int b) {
    asked.emplace_back(a, b);
    if (values.empty()) return a;
    const int value = values.front();
    values.pop_front();
    return value;
  }
};

class CombatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game = std::make_unique<GLOAMWICK>();
    GLOAMWICK::SetGame(game.get());
    GLOAMWICK::SetExecutionClock([this] { return now; });
    GLOAMWICK::SetRandomSource([this](int a, int b) { return draws(a, b); });
  }

  void TearDown() override {
    GLOAMWICK::SetExecutionClock(nullptr);
    GLOAMWICK::SetRandomSource(nullptr);
    GLOAMWICK::SetGame(nullptr);
    game.reset();
  }

  // A creature on its side at the given position, listed by the game.
  CREATURE* AddCreature(bool enemy, int32_t position, std::map<std::string, float> stats, bool withFigure = false) {
    auto creature = std::make_unique<CREATURE>();
    creature->enemy = enemy ? 1 : 0;
    creature->position = position;
    creature->stats = std::move(stats);
    creature->name = (enemy ? "enemy" : "hero") + std::to_string(position);
    if (withFigure) {
      figures.push_back(std::make_unique<QUORL::OBJECT>());
      figures.back()->name = creature->name + "_figure";
      creature->figure = figures.back().get();
    }
    (enemy ? game->enemies : game->heroes).push_back(creature.get());
    creatures.push_back(std::move(creature));
    return creatures.back().get();
  }
  CREATURE* AddHero(int32_t position, std::map<std::string, float> stats = {}, bool withFigure = false) {
    return AddCreature(false, position, std::move(stats), withFigure);
  }
  CREATURE* AddEnemy(int32_t position, std::map<std::string, float> stats = {}, bool withFigure = false) {
    return AddCreature(true, position, std::move(stats), withFigure);
  }

  static EXECUTION StrikeRecord(CREATURE* originator, std::vector<CREATURE*> targets, int32_t value,
                                int32_t delay = 0) {
    EXECUTION record;
    record.originator = originator;
    record.targets = std::move(targets);
    record.effect.typeCode = 2;
    record.effect.value = value;
    record.delay = delay;
    return record;
  }

  // Whether the clip was started on the creature's figure.
  static bool Played(CREATURE* creature, int32_t clip) { return creature->figure->GetPlayer().GetState(clip) == 2; }

  std::unique_ptr<GLOAMWICK> game;
  int64_t now = 1000;
  SCRIPTEDDRAWS draws;
  std::vector<std::unique_ptr<CREATURE>> creatures;
  std::vector<std::unique_ptr<QUORL::OBJECT>> figures;
};
