// The creatures' figures in combat and on the shelves, and their screen
// overlays: the status panel (life bar, name, a hero's power diamond, the
// status icons), the floating text, the effect icon and an enemy's intention
// icon. W and H are the screen's size in pixels when a figure is built.
//
// Sections: helpers; building the figures; the overlays; refresh and the
// per-frame work.
#include <algorithm>
#include <cmath>
#include <utility>

#include "CREATURESTATS.h"
#include "GLOAMWICK.h"
#include "GRPSCREEN.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "NODE.h"
#include "OBJECT.h"
#include "PANELCOLUMNS.h"
#include "TEXTPLATE.h"

// ============================================================ helpers

namespace {

const QUORL::COLOR Red{1.0f, 0.0f, 0.0f, 1.0f};
const QUORL::COLOR Black{0.0f, 0.0f, 0.0f, 1.0f};
const QUORL::COLOR BlockColour{0.4f, 0.6f, 0.6f, 1.0f};
const QUORL::COLOR PoisonColour{0.2f, 1.0f, 0.2f, 1.0f};

constexpr int32_t EnemyPickMask = 2;
constexpr int32_t HeroPickMask = 4;
constexpr int32_t FlyingClip = 7;
constexpr int32_t DeathClips[] = {8, 9, 10};

// The status icons in the order they are made: the stat, its cell of
// "status_icons" and its colour.
struct STATUSROW {
  const char* stat;
  int32_t cell;
  QUORL::COLOR colour;
};
const STATUSROW statusRows[] = {
    {"block", 1, BlockColour}, {"attack", 0, BlockColour},  {"magic", 2, BlockColour},
    {"stun", 8, BlockColour},  {"poison", 4, PoisonColour}, {"flight", 5, BlockColour},
};

// Where a hero's first status icon stands in its panel, as shares of the
// screen's width: right of the power diamond, above the name. An enemy's
// row stands above its name too, from the start of its bar.
constexpr float HeroIconRowX = 0.08f;
constexpr float EnemyIconRowX = 0.05f;
constexpr float IconRowY = 0.03f;

// The panels' columns: the first panel at the screen's foot, each next one
// this share of the screen's height above. A panel (bar, name, icon row) is
// 0.05 W tall, so four fit under END TURN (at 0.5 H) in any window from
// 4:3 to 21:9.
constexpr float PanelColumnFoot = 0.01f;
constexpr float PanelColumnStep = 0.12f;

// What a player reads on the table, the panels' names and the floating
// texts (damage numbers above all), stands out whatever the table shows
// under it: black glyphs on a light plate of their own, at a size that
// grows with the window but never below a floor. The floors keep glyphs at
// least 10 pixels tall on the narrowest window (4:3). Black, as the power
// and the costs are: drawn this small, a light text's smoothed edges come
// out darker than its strokes and grey it down, where a black text's edges
// only shade its ground.
constexpr float NameTextShare = 0.015f;
constexpr float NameTextFloor = 20.0f;
constexpr float ToastTextShare = 0.024f;
constexpr float ToastTextFloor = 26.0f;
// The plates lie this far behind their texts (TEXTPLATE.h).
constexpr float PlateBehind = 1.0f;
// The floating text's layout box: one line, however many words.
constexpr float ToastBoxWidth = 4096.0f;

// The cells of "combat_icons" for an intention: attack, block, spell, and
// the stunned cell for an action of any other kind.
constexpr int32_t StunnedCell = 3;

struct SCREENSIZE {
  float w;
  float h;
};

SCREENSIZE ScreenSize(GLOAMWICK& game) {
  if (GRPSCREEN* screen = game.GetScreen())
    return {static_cast<float>(screen->GetWidth()), static_cast<float>(screen->GetHeight())};
  return {static_cast<float>(QUORL::ScreenWidth), static_cast<float>(QUORL::ScreenHeight)};
}

QUORL::MATERIAL* UiMaterial(const GLOAMWICK& game, int32_t code) {
  const auto found = game.uiMaterials.find(code);
  return found != game.uiMaterials.end() ? found->second : nullptr;
}

// A new creature cloned from the book's template; an unknown book clones an
// empty template, which the lookup adds to the library.
CREATURE* CloneFromBook(const std::string& book) { return bookLibrary[book].Clone(); }

QUORL::OVERLAY::ITEM* FirstItem(QUORL::OVERLAY* overlay) {
  if (!overlay || overlay->GetEntities().empty()) return nullptr;
  return dynamic_cast<QUORL::OVERLAY::ITEM*>(overlay->GetEntities()[0]);
}

void Hide(QUORL::OVERLAY* overlay) {
  if (overlay) overlay->visible = false;
}

float ReadableTextSize(float screenWidth, float share, float floor) { return std::max(screenWidth * share, floor); }

// A light plate for a text of the overlay, fitted to it by FitPlate.
QUORL::OVERLAY::ITEM* AddPlate(QUORL::OVERLAY* overlay) { return TEXTPLATE::Add(overlay); }

// The plate round the text's glyphs as they are laid out now, just behind
// them; with no glyphs, none.
void FitPlate(QUORL::OVERLAY::ITEM* plate, const QUORL::OVERLAY::ITEM* text) {
  TEXTPLATE::Fit(plate, text, PlateBehind);
}

// The floating text: one hidden text item that follows the figure, on its
// plate (the overlay's second item).
void BuildFloatingText(GLOAMWICK& game, CREATURE* creature) {
  QUORL::OVERLAY* toast = QUORL::OVERLAY::Create(&game.uiScene, game.GetScene().GetSceneCamera());
  QUORL::OVERLAY::TextSize = ReadableTextSize(ScreenSize(game).w, ToastTextShare, ToastTextFloor);
  QUORL::BOUNDINGBOXFLAG line;
  line.width = ToastBoxWidth;
  line.flag = 1;
  QUORL::OVERLAY::TEXT* text = toast->AddText("Toast", &line);
  text->name = "Toast";
  text->color = QUORL::COLOR::BLACK;
  text->outlineColor = QUORL::COLOR::BLACK;
  AddPlate(toast);
  toast->SetAnchor(creature->figure->GetRootNode());
  game.uiScene.Add(toast);
  toast->visible = false;
  creature->floatingText = toast;
}

// The status panel with its life bar and the creature's name, at a fixed
// screen place.
QUORL::OVERLAY* BuildStatusPanel(GLOAMWICK& game, CREATURE* creature, float x, float y) {
  const SCREENSIZE screen = ScreenSize(game);
  QUORL::OVERLAY* panel = QUORL::OVERLAY::Create(&game.uiScene, game.GetScene().GetSceneCamera());
  QUORL::OVERLAY::BAR* bar = panel->AddBar();
  bar->position = GRPVECTOR(screen.w * PANELCOLUMNS::BarStart, 0.0f, 0.0f);
  bar->width = screen.w * PANELCOLUMNS::BarWidth;
  bar->height = 5.0f;
  bar->minimum = 0.0f;
  bar->maximum = creature->stats["maxhp"];
  bar->colours[QUORL::OVERLAY::BAR::Fill] = Red;
  bar->colours[QUORL::OVERLAY::BAR::Background] = Black;
  // The creature starts whole.
  creature->stats["life"] = creature->stats["maxhp"];

  QUORL::OVERLAY::TextSize = ReadableTextSize(screen.w, NameTextShare, NameTextFloor);
  QUORL::BOUNDINGBOXFLAG nameBox;
  nameBox.width = screen.w * 0.2f;
  nameBox.height = screen.h;
  nameBox.flag = 1;
  QUORL::OVERLAY::TEXT* name = panel->AddText(creature->figure->name, &nameBox);
  name->GetNode()->SetPosition(screen.w * PANELCOLUMNS::BarStart, screen.w * 0.01f, 0.0f);
  name->color = QUORL::COLOR::BLACK;
  name->outlineColor = QUORL::COLOR::BLACK;
  // The name's plate comes last of the panel's items (the builders add it
  // once the rest is made: the power number is the fourth item).

  game.uiScene.Add(panel);
  panel->GetRootNode()->SetPosition(x, y, 0.0f);
  creature->panel = panel;
  return panel;
}

// The plate under the panel's name (its second item), made last.
void AddNamePlate(CREATURE* creature) {
  QUORL::OVERLAY* panel = creature->panel;
  const std::vector<QUORL::ENTITY*>& items = panel->GetEntities();
  auto* name = items.size() > 1 ? dynamic_cast<QUORL::OVERLAY::ITEM*>(items[1]) : nullptr;
  FitPlate(AddPlate(panel), name);
}

// The power number stands in the middle of the diamond, on its light disc:
// lower down it crossed the disc's rim and could not be read. The diamond is
// the square turned about its corner, so its middle is half a diagonal up.
// A number wider than the disc (a power of absurd data, up to ten digits
// and a sign) is drawn smaller to fit it rather than across the panel.
constexpr float PowerDiamondSide = 0.05f;  // of the screen's width
constexpr float PowerDiscShare = 0.7f;     // of the diamond's side
void PlacePowerNumber(QUORL::OVERLAY::ITEM* number, float screenWidth) {
  const float diamondMiddle = screenWidth * PowerDiamondSide * 0.70710678f;
  const QUORL::MESH* mesh = number->GetMesh();
  if (!mesh || mesh->GetVertexCount() == 0) {
    number->GetNode()->SetPosition(0.0f, diamondMiddle - screenWidth * PowerDiamondSide / 2, 2.0f);
    return;
  }
  const QUORL::BOUNDINGBOX& bounds = mesh->GetBounds();
  const float width = bounds.maxX - bounds.minX;
  const float disc = screenWidth * PowerDiamondSide * PowerDiscShare;
  const float scale = width > disc ? disc / width : 1.0f;
  // Shrunk about its own middle.
  const float middleX = (bounds.minX + bounds.maxX) / 2, middleY = (bounds.minY + bounds.maxY) / 2;
  number->GetNode()->SetScale(scale, scale, 1.0f);
  number->GetNode()->SetPosition(middleX * (1.0f - scale), diamondMiddle - middleY * scale, 2.0f);
}

// The top of the panel's name plate, 0 without one.
float NamePlateTop(const QUORL::OVERLAY* panel) {
  const QUORL::OVERLAY::ITEM* plate = panel->Find("plate");
  if (!plate || !plate->GetNode()) return 0.0f;
  return plate->GetNode()->GetPosition().y + plate->GetNode()->GetScale().y;
}

}  // namespace

// ============================================================ building the figures

CREATURE* GLOAMWICK::BuildEnemyFigure(const std::string& book, const std::string& figureName) {
  CREATURE* creature = CloneFromBook(book);
  if (!creature->figure) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GLOAMWICK::BuildEnemyFigure", "Book %s has no figure",
                        book.c_str());
    delete creature;
    return nullptr;
  }
  const SCREENSIZE screen = ScreenSize(*this);
  QUORL::SCENE& stage = GetScene();
  QUORL::OBJECT* figure = creature->figure;
  enemies.push_back(creature);
  if (!figure->GetEntities().empty()) figure->GetEntities()[0]->mode = 1;
  stage.Add(figure);
  creature->name = figureName;
  if (QUORL::NODE* spot = stage.FindNode(figureName))
    figure->GetRootNode()->SetParent(spot);
  else
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GLOAMWICK::BuildEnemyFigure", "No stage spot %s",
                        figureName.c_str());

  BuildFloatingText(*this, creature);
  // The column starts at the foot as the heroes' does: counted from the
  // first enemy's place, the fourth stood across END TURN.
  const float n = static_cast<float>(enemies.size() - 1);
  BuildStatusPanel(*this, creature, screen.w * PANELCOLUMNS::EnemyLeft, screen.h * (PanelColumnFoot + PanelColumnStep * n));

  QUORL::OVERLAY* intention = QUORL::OVERLAY::Create(&uiScene, stage.GetSceneCamera());
  intention->SetAnchor(figure->GetRootNode());
  intention->anchorOffset = GRPVECTOR(0.0f, 95.0f, 0.0f);
  QUORL::OVERLAY::ICON* icon = intention->AddIcon(UiMaterial(*this, 0), 0);
  icon->speed = 0.0f;  // a still cell: the intention's
  icon->GetNode()->SetPosition(-16.0f, -16.0f, 0.0f);
  icon->GetNode()->SetScale(32.0f, 32.0f, 1.0f);
  uiScene.Add(intention);
  creature->intentionOverlay = intention;

  BuildFxOverlay(creature);
  BuildStatusIcons(creature);
  AddNamePlate(creature);
  creature->enemy = 1;
  RefreshFigure(creature);
  // Its first intention shows at once.
  creature->ChooseIntention();
  creature->position = static_cast<int32_t>(enemies.size());
  figure->GetPlayer().AddObserver(this);
  figure->pickMask = EnemyPickMask;
  return creature;
}

CREATURE* GLOAMWICK::BuildHeroFigure(const std::string& book, const std::string& spot) {
  CREATURE* creature = CloneFromBook(book);
  if (!creature->figure) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GLOAMWICK::BuildHeroFigure", "Book %s has no figure", book.c_str());
    delete creature;
    return nullptr;
  }
  const SCREENSIZE screen = ScreenSize(*this);
  QUORL::SCENE& stage = GetScene();
  QUORL::OBJECT* figure = creature->figure;
  stage.Add(figure);
  creature->name = spot;
  if (QUORL::NODE* node = stage.FindNode(spot))
    figure->GetRootNode()->SetParent(node);
  else
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GLOAMWICK::BuildHeroFigure", "No stage spot %s", spot.c_str());

  BuildFloatingText(*this, creature);
  const float n = static_cast<float>(heroes.size());
  QUORL::OVERLAY* panel =
      BuildStatusPanel(*this, creature, screen.w * PANELCOLUMNS::HeroLeft, screen.h * (PanelColumnFoot + PanelColumnStep * n));

  // The power diamond: the class's cell turned into a diamond, the power
  // number over it.
  QUORL::OVERLAY::ICON* diamond = panel->AddIcon(UiMaterial(*this, 2), creature->classCode);
  diamond->speed = 0.0f;
  diamond->GetNode()->SetPosition(screen.w * 0.025f, 0.0f, -2.0f);
  diamond->GetNode()->SetScale(screen.w * 0.05f, screen.w * 0.05f, 1.0f);
  diamond->GetNode()->SetRotation(0.0f, 0.0f, 45.0f);
  QUORL::BOUNDINGBOXFLAG powerBox;
  powerBox.width = powerBox.height = powerBox.depth = screen.w * 0.05f;
  powerBox.flag = 3;
  QUORL::OVERLAY::TEXT* power = panel->AddText("3", &powerBox);
  PlacePowerNumber(power, screen.w);
  // Black on the light disc: a light number's smoothed edges come out
  // darker than its ground, and at this size they are most of its strokes.
  power->color = QUORL::COLOR::BLACK;
  power->outlineColor = QUORL::COLOR::BLACK;

  creature->enemy = 0;
  creature->position = static_cast<int32_t>(heroes.size());
  BuildStatusIcons(creature);
  BuildFxOverlay(creature);
  AddNamePlate(creature);
  RefreshFigure(creature);
  figure->GetPlayer().AddObserver(this);
  figure->pickMask = HeroPickMask;
  return creature;
}

CREATURE* GLOAMWICK::PlaceShelfHero(const std::string& book, const std::string& nodeName) {
  CREATURE* creature = CloneFromBook(book);
  QUORL::OBJECT* figure = creature->figure;
  if (!figure) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GLOAMWICK::PlaceShelfHero", "Book %s has no figure",
                        book.c_str());
    return creature;
  }
  shelvesScene.Add(figure);
  std::vector<QUORL::OBJECT*>& objects = shelvesScene.GetObjects();
  QUORL::NODE* node = objects.empty() ? nullptr : objects[0]->FindNode(nodeName);
  if (!node) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GLOAMWICK::PlaceShelfHero", "No shelves node %s",
                        nodeName.c_str());
  } else {
    figure->GetRootNode()->SetParent(node);
    node->SetUniformScale(10.0f);
  }
  figure->GetRootNode()->Rotate(90.0f, 0.0f, 0.0f);
  return creature;
}

CREATURE* GLOAMWICK::PlaceShelfBook(const std::string& book, const std::string& nodeName) {
  return PlaceShelfHero(book, nodeName);
}

// ============================================================ the overlays

void GLOAMWICK::BuildStatusIcons(CREATURE* creature) {
  if (!creature || !creature->panel) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GLOAMWICK::BuildStatusIcons", "%s", "no status panel");
    return;
  }
  const SCREENSIZE screen = ScreenSize(*this);
  QUORL::OVERLAY* panel = creature->panel;
  for (const STATUSROW& row : statusRows) {
    QUORL::OVERLAY::ICON* icon = panel->AddIcon(UiMaterial(*this, 1), row.cell);
    icon->speed = 0.0f;
    icon->GetNode()->SetScale(16.0f, 16.0f, 1.0f);
    icon->color = row.colour;
    QUORL::OVERLAY::TextSize = screen.w * 0.01f;
    QUORL::OVERLAY::TEXT* number = panel->AddText("10", nullptr);
    number->GetNode()->SetScale(0.2f, 0.2f, 1.0f);
    number->color = row.colour;
    creature->statusIcons[row.stat] = CREATURE::STATUSITEMS(icon, number);
  }
}

void GLOAMWICK::BuildFxOverlay(CREATURE* creature) {
  if (!creature || !creature->figure) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GLOAMWICK::BuildFxOverlay", "%s", "no figure");
    return;
  }
  QUORL::OVERLAY* fx = QUORL::OVERLAY::Create(&uiScene, GetScene().GetSceneCamera());
  fx->SetAnchor(creature->figure->GetRootNode());
  fx->anchorOffset = GRPVECTOR(0.0f, 30.0f, 0.0f);
  // The queue swaps in the material of the effect that hits; until then the
  // first effect's, or none when no effect was read.
  QUORL::MATERIAL* first = fxMaterials.empty() ? nullptr : fxMaterials.begin()->second;
  QUORL::OVERLAY::ICON* icon = fx->AddIcon(first, 0);
  icon->speed = 0.01f;
  icon->GetNode()->SetPosition(-32.0f, -32.0f, 0.0f);
  icon->GetNode()->SetScale(64.0f, 64.0f, 1.0f);
  icon->playMode = QUORL::OVERLAY::ICON::ONCE_THEN_HIDE;
  icon->visible = false;
  uiScene.Add(fx);
  creature->fxOverlay = fx;
}

void GLOAMWICK::ShowIntention(CREATURE* creature) {
  if (!creature) return;
  QUORL::OVERLAY::ITEM* icon = FirstItem(creature->intentionOverlay);
  if (!icon) return;
  const int32_t kind = creature->intention.kind;
  const int32_t cell = kind >= 2 && kind <= 4 ? kind - 2 : StunnedCell;
  icon->time = static_cast<float>(cell);
}

void GLOAMWICK::ShowFloatingText(CREATURE* creature, const std::string& text) {
  if (!creature || !creature->floatingText) return;
  QUORL::OVERLAY* toast = creature->floatingText;
  if (QUORL::OVERLAY::ITEM* item = FirstItem(toast)) {
    item->SetText(text);
    // Centred over the figure, on its plate.
    if (const QUORL::MESH* mesh = item->GetMesh(); mesh && mesh->GetVertexCount() > 0) {
      const QUORL::BOUNDINGBOX& bounds = mesh->GetBounds();
      item->GetNode()->SetPosition(-(bounds.minX + bounds.maxX) / 2, 0.0f, 0.0f);
    }
    const std::vector<QUORL::ENTITY*>& items = toast->GetEntities();
    if (items.size() > 1) FitPlate(dynamic_cast<QUORL::OVERLAY::ITEM*>(items[1]), item);
  }
  toast->anchorOffset.y = 0.0f;
  toast->visible = true;
}

// ============================================================ refresh and the per-frame work

void GLOAMWICK::RefreshFigure(CREATURE* creature) {
  if (!creature) return;
  if (creature->state == CREATURE_DEAD) {
    Hide(creature->intentionOverlay);
    return;
  }
  if (!creature->panel) return;
  std::map<std::string, float>& stats = creature->stats;

  if (creature->figure)
    creature->figure->GetPlayer().SetCurrentClip(ReadStat(*creature, "flight") != 0 ? FlyingClip : 0);

  std::vector<QUORL::ENTITY*>& items = creature->panel->GetEntities();
  if (!creature->enemy && items.size() > 3) {
    if (auto* power = dynamic_cast<QUORL::OVERLAY::ITEM*>(items[3])) {
      power->SetText(std::to_string(ReadStat(*creature, "power")));
      PlacePowerNumber(power, ScreenSize(*this).w);
    }
  }

  if (auto* bar = items.empty() ? nullptr : dynamic_cast<QUORL::OVERLAY::BAR*>(items[0])) {
    bar->value = stats["life"];
    bar->maximum = stats["maxhp"];
    QUORL::COLOR fill = Red;
    if (stats["block"] > 0.0f) fill = BlockColour;
    if (stats["poison"] > 0.0f) fill = PoisonColour;
    bar->colours[QUORL::OVERLAY::BAR::Fill] = fill;
  }

  const float screenWidth = ScreenSize(*this).w;
  const int32_t step = static_cast<int32_t>(screenWidth * 0.02f);
  const float size = screenWidth * 0.02f;
  // A hero's power diamond takes the panel's start: its icons line up
  // above its name, right of the diamond, and clear of the hand. An enemy's
  // line up above its name from its bar's start, clear of the bar and name.
  const float rowStart = screenWidth * (creature->enemy ? EnemyIconRowX : HeroIconRowX) - static_cast<float>(step);
  // Above the name's plate, however tall the name is drawn.
  const float rowY = std::max(screenWidth * IconRowY, NamePlateTop(creature->panel));
  int32_t shown = 0;
  for (auto& [stat, icons] : creature->statusIcons) {
    QUORL::OVERLAY::ITEM* icon = icons.first;
    QUORL::OVERLAY::ITEM* number = icons.second;
    if (number) number->visible = false;
    if (!icon) continue;
    if (ReadStat(*creature, stat) == 0) {
      icon->visible = false;
      continue;
    }
    ++shown;
    icon->visible = true;
    QUORL::NODE* node = icon->GetNode();
    const GRPVECTOR at = node->GetPosition();
    node->SetPosition(rowStart + static_cast<float>(shown * step), rowY, at.z);
    node->SetScale(size, size, size);
  }

  if (!creature->enemy) classStats[creature->classCode] = stats;
}

void GLOAMWICK::UpdateFigures() {
  const float screenHeight = ScreenSize(*this).h;
  const float rise = screenHeight * 0.002f;
  // Judged half a step early, so that float rounding of the summed steps
  // cannot move the end by a frame: the text rises 125 steps, then hides.
  const float top = screenHeight * 0.25f + rise * 0.5f;

  std::vector<CREATURE*> creatures = enemies;
  creatures.insert(creatures.end(), heroes.begin(), heroes.end());
  for (CREATURE* creature : creatures) {
    if (!creature) continue;
    QUORL::OBJECT* figure = creature->figure;
    if (creature->state == CREATURE_DYING) {
      if (!figure) {
        RemoveDeadCreature(creature);
      } else {
        QUORL::ANIMATION::PLAYER& player = figure->GetPlayer();
        bool finished = false, allStopped = true;
        for (int32_t clip : DeathClips) {
          // A clip the figure's model lacks is never advanced, so it counts
          // as stopped: a figure without death animations leaves at once.
          const QUORL::ANIMATION* clips = player.GetAnimation();
          const bool present = clips && clips->GetClip(clip);
          const int32_t state = present ? player.GetState(clip) : QUORL::ANIMATION::STATE_STOPPED;
          finished = finished || state == QUORL::ANIMATION::STATE_FINISHED;
          allStopped = allStopped && state == QUORL::ANIMATION::STATE_STOPPED;
        }
        if (finished) RemoveDeadCreature(creature);
        if (allStopped) RemoveDeadCreature(creature);
      }
    }
    if (creature->state == CREATURE_DEAD) {
      Hide(creature->floatingText);
      if (figure) figure->visible = false;
      Hide(creature->panel);
      Hide(creature->fxOverlay);
      Hide(creature->intentionOverlay);
    }
    QUORL::OVERLAY* toast = creature->floatingText;
    if (figure && figure->visible && toast && toast->visible) {
      toast->anchorOffset.y += rise;
      if (toast->anchorOffset.y > top) {
        toast->anchorOffset.y = 0.0f;
        toast->visible = false;
      }
    }
  }
}
