// The combat phase, one call per frame: the enemies' turn ending itself, the
// execution queue, the debug keys and the interface buttons, the hand laid
// out and greyed, target picking on the stage, picking up, dragging,
// reordering and playing hand cards, and last the drawing of the scenes.
//
// Sections: shared helpers; the frame (CombatPhase and its steps); the hand
// (HandleHand, SelectCard, ReleaseCard, OnCardDrag); playing a card
// (OnCardExecute); targets (CheckPickRange, a pick kept answerable, the card
// given back, the label's prompt); buttons and turns
// (UILogic, EndTurn); the label and the played card (ShowHoverInfo,
// ClearPlayedCard).
#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "CAMERA.h"
#include "CREATURESTATS.h"
#include "DECKCOVER.h"
#include "GLOAMWICK.h"
#include "INTERFACESCENE.h"
#include "GRPAPPLICATION.h"
#include "GRPBB.h"
#include "GRPGL.h"
#include "INPBUTTON.h"
#include "INPCURSOR.h"
#include "INPDEVICE.h"
#include "INPMANAGER.h"
#include "LOG.h"
#include "MESH.h"
#include "NODE.h"
#include "OBJECT.h"
#include "OVERLAY.h"
#include "PANELCOLUMNS.h"
#include "SCENE.h"

namespace {

// ================================================================ shared helpers

// The highlight colours and the outline width of a highlighted creature.
constexpr QUORL::COLOR kInRange{0.905f, 0.874f, 0.431f, 1.0f};
constexpr QUORL::COLOR kOutOfRange{1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kOutlineWidth = 2.0f;

// The masks the rays pick with: both sides on the stage, every hand card.
constexpr int32_t kStageHoverMask = SIDE_ALL;
constexpr int32_t kCardMask = 0xFFFFFF;

// A card whose root lies at or beyond this z is played when released.
constexpr float kPlayLine = -1.5f;

// Half a card's width and height on the table (the card body is 0.7 by 1.1).
constexpr float kCardHalfWidth = 0.35f;
constexpr float kCardHalfHeight = 0.55f;

// The played card waits for its discard record at a hand card's size, in the
// middle of the view, on the strip of table between the hand's top edge and
// the creatures' feet (z -1.78 is the view's middle, where the stage shows
// their feet at every window shape): at twice the size at the view's left it
// hid the heroes a card may ask for. It keeps a gap of 0.05 above the hand.
constexpr float kPlayedY = 0.0f, kPlayedScale = 1.0f, kPlayedGap = 0.05f;
constexpr float kPlayedZ = -(kCardHalfHeight + kPlayedGap + kPlayedScale * kCardHalfHeight);
constexpr float kSelectedScale = 2.0f;
constexpr float kHandStep = 0.8f;
constexpr float kDragHeight = 0.5f;
constexpr float kSelectedY = 0.5f, kSelectedZ = -0.7f;

// A card's records are one second apart, and so is its discard.
constexpr int32_t kCardRecordDelay = 1000;

// The targeting strip's arc.
constexpr float kStripHeight = 0.6f;
constexpr int32_t kStripSegments = 20;
constexpr float kStripWidth = 0.1f;

// The first three items of the UI overlay.
enum UIITEM : size_t { ITEM_LABEL = 0, ITEM_END_TURN = 1, ITEM_DECK = 2 };

// The devices the player plays with; null when the input manager lacks them.
INPDEVICE* Device(int32_t type) { return INPMANAGER::Instance()->GetDevice(type); }

// A button's state, idle without the device.
INPBUTTON::STATE ButtonState(INPDEVICE* device, int32_t code) {
  return device ? device->GetButtonState(code) : INPBUTTON::IDLE;
}

// The first camera of a scene's list, the one the game draws and picks with.
QUORL::CAMERA* FirstCamera(QUORL::SCENE& scene) {
  std::vector<QUORL::CAMERA*>& cameras = scene.GetCameras();
  return cameras.empty() ? nullptr : cameras.front();
}

// Makes the scene's first camera the one the entity layer draws and picks
// with; false (nothing changed) for a scene without cameras.
bool MakeCurrent(QUORL::SCENE& scene) {
  QUORL::CAMERA* camera = FirstCamera(scene);
  if (!camera) return false;
  QUORL::SCENE::SetProcessActiveCamera(camera);
  return true;
}

// Picks the scene along the ray through the cursor from the scene's first
// camera; no hits without a camera.
std::vector<QUORL::SCENE::HIT> PickAtCursor(QUORL::SCENE& scene, float x, float y, int32_t mask) {
  std::vector<QUORL::SCENE::HIT> hits;
  QUORL::CAMERA* camera = FirstCamera(scene);
  if (!camera) return hits;
  scene.Pick(camera->ScreenToWorldRay(x, y), hits, mask);
  return hits;
}

QUORL::ENTITY* FirstEntity(QUORL::OBJECT* object) {
  if (!object || object->GetEntities().empty()) return nullptr;
  return object->GetEntities().front();
}

void Outline(QUORL::ENTITY* entity) {
  if (!entity) return;
  entity->outlineOn = true;
  entity->outlineColor = kOutOfRange;
  entity->outlineWidth = kOutlineWidth;
}

void ClearOutlines(QUORL::SCENE& scene) {
  for (QUORL::OBJECT* object : scene.GetObjects())
    if (QUORL::ENTITY* entity = FirstEntity(object)) entity->outlineOn = false;
}

// The item of the overlay at the index, or null.
QUORL::OVERLAY::ITEM* OverlayItem(QUORL::OVERLAY* overlay, size_t index) {
  if (!overlay || index >= overlay->GetEntities().size()) return nullptr;
  return dynamic_cast<QUORL::OVERLAY::ITEM*>(overlay->GetEntities()[index]);
}

// The side an effect of a hero's card reaches, by its type code.
int32_t CardEffectSide(int32_t typeCode) {
  switch (typeCode) {
    case 2:
    case 3:
    case 5:
    case 6:
    case 8:
    case 10:
    case 15: return SIDE_ENEMIES;
    case 4:
    case 7:
    case 9:
    case 11:
    case 12:
    case 13:
    case 14: return SIDE_PARTY;
    default: return 0;
  }
}

constexpr int32_t kPickCode = 1;

bool Standing(const CREATURE* creature) {
  return creature && creature->state != CREATURE_DEAD && creature->state != CREATURE_DYING;
}

// The targeting strip's arc from the acting creature's figure to the entity
// under the cursor.
void AimStrip(QUORL::OBJECT* stripObject, const CREATURE* originator, QUORL::ENTITY* hitEntity) {
  QUORL::ENTITY* strip = FirstEntity(stripObject);
  auto* mesh = strip ? dynamic_cast<QUORL::STRIP*>(strip->GetMesh()) : nullptr;
  if (!mesh || !originator || !originator->figure || !hitEntity || !hitEntity->GetNode()) return;
  const GRPVECTOR from = originator->figure->GetRootNode()->GetWorldPosition();
  const GRPVECTOR to = hitEntity->GetNode()->GetWorldPosition();
  mesh->SetEnds(GRPPOINT(from.x, from.y, from.z), GRPPOINT(to.x, to.y, to.z), kStripHeight, kStripSegments,
                kStripWidth);
}

// Whether the table changes by itself from frame to frame: a record still
// to run (a pick that waits for the player changes nothing until answered),
// the enemies acting, a number rising, an effect's icon playing, a creature
// dying. A picture of the table kept behind the deck browser would fall
// behind it.
bool TableMoves(GLOAMWICK& game) {
  const std::deque<EXECUTION>& queue = game.executions;
  const bool pickWaits = game.pickWaiting == 1 && !queue.empty() && queue.front().kind == EXECUTION::PICK;
  if ((!queue.empty() && !pickWaits) || game.activeSide != 0) return true;
  for (const std::vector<CREATURE*>* side : {&game.heroes, &game.enemies}) {
    for (const CREATURE* creature : *side) {
      if (!creature) continue;
      if (creature->state == CREATURE_DYING) return true;
      // A number rises only over a figure shown (UpdateFigures).
      const QUORL::OVERLAY* toast = creature->floatingText;
      if (toast && toast->visible && creature->figure && creature->figure->visible) return true;
      QUORL::OVERLAY* fx = creature->fxOverlay;
      if (fx && fx->visible &&
          std::any_of(fx->GetEntities().begin(), fx->GetEntities().end(),
                      [](const QUORL::ENTITY* item) { return item && item->visible; }))
        return true;
    }
  }
  return false;
}

// Held over another hand card, the dragged card takes its place: the first
// hand card, in hand order, that one of the hits shows.
void SwapUnderDraggedCard(GLOAMWICK& game, const std::vector<QUORL::SCENE::HIT>& hits) {
  for (CARD* card : game.deck.hand) {
    for (const QUORL::SCENE::HIT& hit : hits) {
      if (hit.object != game.draggedCard->visual && hit.object == card->visual) {
        game.SwapHandCards(game.draggedCard, card);
        return;
      }
    }
  }
}

// The table as it stands, drawn in the frame whose work won the fight: it
// stays on the display until the screen that follows replaces it, where a
// frame of nothing but the cleared window would show between them.
void DrawTheTableLeft(GLOAMWICK& game) {
  QUORL::SCENE& stage = game.GetScene();
  MakeCurrent(stage);
  stage.Update();
  MakeCurrent(game.uiScene);
  game.uiScene.Update();
  GAMESCENES::ClearDepthForLayer();
  MakeCurrent(game.cardScene);
  game.cardScene.Update();
}

}  // namespace

// ================================================================ the frame

bool GLOAMWICK::CombatPhase() {
  INPDEVICE* keyboard = Device(INPDEVICE::TYPE_KEYBOARD);
  INPDEVICE* mouse = Device(INPDEVICE::TYPE_MOUSE);

  // 1-3: the enemies' turn ends once their records have run; the queue; a
  // pick ends once it holds its wanted targets (a waiting pick without its
  // record ends too), or once nobody is left to choose (a card's pick that
  // has nobody gives the card back).
  if (activeSide == 1 && executions.empty()) EndTurn();
  ProcessExecutions();
  if (pickWaiting == 1) KeepTargetPickAnswerable();
  if (pickWaiting == 1 &&
      (executions.empty() || static_cast<int32_t>(executions.front().targets.size()) >= executions.front().wanted))
    EndTargetPick();
  // END TURN pressed while a card resolved: the turn ends once it has. The
  // fight it wins (no enemy left to act) leaves the frame.
  if (endTurnWaiting && activeSide == 0 && executions.empty() && phase == PHASE::COMBAT) EndTurn();
  if (phase != PHASE::COMBAT) {
    DrawTheTableLeft(*this);
    return true;
  }

  // 4-5: the debug keys.
  if (ButtonState(keyboard, INPBUTTON::KEY_P) == INPBUTTON::RELEASED && !heroes.empty()) {
    EXECUTION pick;
    pick.kind = EXECUTION::PICK;
    pick.wanted = 2;
    pick.effect.range = 2;
    pick.originator = heroes.front();
    executions.push_back(pick);
    EXECUTION strike;
    strike.kind = EXECUTION::EFFECTSTEP;
    strike.effect.typeCode = 2;
    strike.effect.value = 5;
    strike.fxName = "holy_heal";
    strike.originator = heroes.front();
    executions.push_back(strike);
  }
  if (ButtonState(keyboard, INPBUTTON::KEY_O) == INPBUTTON::RELEASED) {
    const EXECUTION front = executions.empty() ? EXECUTION() : executions.front();
    for (const CREATURE* target : front.targets) {
      const char* name = target && target->figure ? target->figure->name.c_str() : "";
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "GLOAMWICK::CombatPhase", "Ex target %s", name);
    }
  }

  // 6-7: the buttons; an encounter the queue just won leaves the frame.
  // A press that opens or closes the deck browser, and every press while it
  // is open, reaches nothing under it: no hand card, creature or pick.
  const bool browserWasOpen = deckScene.visible;
  UILogic();
  if (phase != PHASE::COMBAT) {
    DrawTheTableLeft(*this);
    return true;
  }
  const bool browsing = browserWasOpen || deckScene.visible;

  // 8-9: the board and the hand.
  RenumberCreatures();
  HandleHand();
  UpdateFigures();
  for (CARD* card : deck.hand) {
    uint8_t grey = 1;
    const std::vector<CREATURE*> payers = GetCreaturesByClass(card->cardClass, SIDE_PARTY);
    if (!payers.empty() && Standing(payers.front()) && CanPay(*payers.front(), card->cost)) grey = 0;
    if (!card->inPlay) card->unaffordable = grey;
    SetCardPlayable(card);
  }

  // 10-11: the cursor over the stage.
  float x = 0.0f, y = 0.0f;
  if (INPCURSOR* cursor = mouse ? mouse->GetCursor(0) : nullptr) {
    x = cursor->GetX();
    y = cursor->GetY();
  }
  const INPBUTTON::STATE left = browsing ? INPBUTTON::IDLE : ButtonState(mouse, INPBUTTON::MOUSE_LEFT_BUTTON);
  QUORL::SCENE& stage = GetScene();
  MakeCurrent(stage);
  if (browsing) {
    // Nothing on the table is hovered or aimed at through the browser.
  } else if (pickWaiting == 0) {
    const std::vector<QUORL::SCENE::HIT> hits = PickAtCursor(stage, x, y, kStageHoverMask);
    ClearOutlines(stage);
    if (!hits.empty()) {
      Outline(hits.front().entity);
      ShowHoverInfo(hits.front().object);
    } else {
      ShowHoverInfo(nullptr);
    }
  } else if (!executions.empty()) {
    // Only a creature still standing is aimed at: the figure of one that
    // fell (hidden, it is still hit where it stood) or is dying is passed
    // over. With none under the pointer the label asks for a target and the
    // strip is not drawn, rather than left on the last spot it reached.
    const EXECUTION& front = executions.front();
    const std::vector<QUORL::SCENE::HIT> hits = PickAtCursor(stage, x, y, front.pickMask);
    ClearOutlines(stage);
    bool aimed = false;
    for (const QUORL::SCENE::HIT& hit : hits) {
      CREATURE* creature = FindCreature(hit.object);
      if (!Standing(creature)) continue;
      Outline(hit.entity);
      ShowHoverInfo(hit.object);
      AimStrip(targetingStrip, front.originator, hit.entity);
      aimed = true;
      QUORL::ENTITY* strip = targetingStrip ? FirstEntity(targetingStrip) : nullptr;
      if (CheckPickRange(creature) == 1) {
        if (strip) strip->color = kInRange;
        if (left == INPBUTTON::PRESSED) AddToTarget(creature);
      } else if (strip) {
        strip->color = kOutOfRange;
      }
      break;
    }
    if (!aimed) AskForTarget(front.pickMask);
    if (targetingStrip) targetingStrip->visible = aimed;
  }

  // 12-15: the cards: release, pick-up, reordering.
  MakeCurrent(cardScene);
  if (left == INPBUTTON::RELEASED) ReleaseCard(draggedCard);
  if (!playedCard && left == INPBUTTON::PRESSED) {
    const std::vector<QUORL::SCENE::HIT> hits = PickAtCursor(cardScene, x, y, kCardMask);
    if (!hits.empty()) {
      for (const QUORL::SCENE::HIT& hit : hits) {
        QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "GLOAMWICK::CombatPhase", "Sweep %s %s",
                            hit.object ? hit.object->name.c_str() : "", hit.entity ? hit.entity->name.c_str() : "");
      }
      const auto card = std::find_if(deck.hand.begin(), deck.hand.end(),
                                     [&](const CARD* held) { return held->visual == hits.front().object; });
      if (card != deck.hand.end()) SelectCard(*card);
    } else {
      ClearPlayedCard(playedCard);
    }
  }
  if (left == INPBUTTON::HELD) {
    const std::vector<QUORL::SCENE::HIT> hits = PickAtCursor(cardScene, x, y, kCardMask);
    if (draggedCard && !hits.empty()) SwapUnderDraggedCard(*this, hits);
  }

  // 16: the scenes, one over another. The open deck browser takes the
  // wheel for its cards, and the table's camera stays as it is behind it.
  if (deckScene.visible) {
    ScrollDeckBrowser();
    MakeCurrent(stage);
  } else if (MakeCurrent(stage)) {
    FirstCamera(stage)->FlyByKeys(keyboard, mouse, static_cast<int32_t>(FrameMilliseconds));
  }
  // The open browser, once drawn whole, is kept: the fight is drawn round
  // its columns only (DECKCOVER.h). While the table moves it is drawn whole
  // every frame, and kept again from the first frame the table rests.
  const GAMESCENES::SCREENSIZE screen = GAMESCENES::ScreenSize(*this);
  const bool tableMoves = TableMoves(*this);
  if (tableMoves) DECKCOVER::Forget();
  const bool covered = deckScene.visible && DECKCOVER::IsKept(screen.width, screen.height);
  if (covered) DECKCOVER::CopyBack();
  stage.Update();
  MakeCurrent(uiScene);
  uiScene.Update();
  // The hand keeps to the band between the panels' columns, within the
  // browser's: a kept browser hides it whole, unless a card is dragged.
  if (!covered || draggedCard) {
    GAMESCENES::ClearDepthForLayer();
    if (covered) DECKCOVER::Mask();
    MakeCurrent(cardScene);
    cardScene.Update();
  }
  if (deckScene.visible && !covered) {
    GAMESCENES::ClearDepthForLayer();
    MakeCurrent(deckScene);
    deckScene.Update();
    if (!tableMoves) DECKCOVER::Keep(screen.width, screen.height);
  }
  return true;
}

// ================================================================ the hand

void GLOAMWICK::HandleHand() {
  // The hand keeps to its band whatever changed since the last frame (a
  // fight's first frame, more cards than a full hand).
  SlideHand(0.0f);
  const HANDROOM room = HandRoom();
  const float step = room.step;
  for (CARD* card : deck.hand) {
    if (card->visual) card->visual->GetRootNode()->SetUniformScale(card->selected ? kSelectedScale : 1.0f);
  }
  float x = 0.0f;
  for (CARD* card : deck.hand) {
    QUORL::NODE* root = card->visual ? card->visual->GetRootNode() : nullptr;
    if (root && card->dragging) {
      // The held card slides over the table: the plane y = 0 seen from above.
      INPDEVICE* mouse = Device(INPDEVICE::TYPE_MOUSE);
      INPCURSOR* cursor = mouse ? mouse->GetCursor(0) : nullptr;
      QUORL::CAMERA* camera = FirstCamera(cardScene);
      float hitX = 0.0f, hitY = 0.0f, hitZ = 0.0f;
      if (cursor && camera &&
          camera->ScreenToWorldRay(cursor->GetX(), cursor->GetY()).IntersectPlane(0, -1, 0, 0, hitX, hitY, hitZ)) {
        root->SetPosition(hitX, kDragHeight, hitZ);
      }
      OnCardDrag(card);
    } else if (root && card->inPlay) {
      root->SetPosition(room.playedX, kPlayedY, kPlayedZ);
      root->SetUniformScale(kPlayedScale);
    } else if (root) {
      root->SetPosition(x, card->selected ? kSelectedY : 0.0f, card->selected ? kSelectedZ : 0.0f);
    }
    x += step;
  }
}

namespace {

// The card camera looks straight down on this x of the table: the middle of
// the view at its own place.
constexpr float kCardCameraX = 2.0f;

// Moves the card camera along x. The camera puts its node on its eye at
// every update, so the eye moves with the node: the hand then slides the
// other way on screen.
void MoveCardCamera(QUORL::SCENE& cardScene, float dx) {
  QUORL::CAMERA* camera = FirstCamera(cardScene);
  if (!camera || dx == 0.0f) return;
  camera->GetNode()->Translate(dx, 0, 0);
  const GRPVECTOR eye = camera->GetEye();
  camera->SetPosition(eye.x + dx, eye.y, eye.z);
}

// Screen pixels per unit of the table (the plane y = 0) along x, as the card
// camera shows it; 0 without a camera. The camera only ever moves along x,
// so one measure holds wherever it stands.
float PixelsPerTableUnit(QUORL::SCENE& cardScene) {
  QUORL::CAMERA* camera = FirstCamera(cardScene);
  if (!camera) return 0.0f;
  const GRPVECTOR eye = camera->GetEye();
  GRPVECTOR a, b;
  if (!camera->WorldToScreen(eye.x, 0.0f, eye.z, 1.0f, a) || !camera->WorldToScreen(eye.x + 1.0f, 0.0f, eye.z, 1.0f, b))
    return 0.0f;
  return b.x - a.x;
}

}  // namespace

GLOAMWICK::HANDROOM GLOAMWICK::HandRoom() {
  // A full hand's places, or the hand's own when it holds more: the bound
  // does not move as cards are played.
  const size_t cards = std::max(deck.hand.size(), static_cast<size_t>(std::max(handSize, 1)));
  const float gaps = static_cast<float>(cards - 1);
  HANDROOM room;
  const float width = GAMESCENES::ScreenSize(*this).width;
  const float perUnit = PixelsPerTableUnit(cardScene);
  if (perUnit <= 0.0f || width <= 0.0f) {
    // Nothing to measure the screen by: the middle of the view between the
    // first and last cards' places.
    room.lowest = std::min(0.0f, -kCardCameraX);
    room.highest = std::max(0.0f, gaps * kHandStep - kCardCameraX);
    room.playedX = kCardCameraX + handSlide;
    return room;
  }
  // The band between the status panels' columns, in table units. A hand
  // wider than the band at the usual spacing closes up (a narrow window).
  const float bandLeft = PANELCOLUMNS::HandBandLeft(width), bandRight = PANELCOLUMNS::HandBandRight(width);
  const float band = (bandRight - bandLeft) / perUnit;
  if (gaps > 0.0f) room.step = std::clamp((band - 2.0f * kCardHalfWidth) / gaps, 0.0f, kHandStep);
  // With the camera slid by s, table x shows at w/2 + (x - kCardCameraX - s)
  // * perUnit: the first card's left edge stays right of the band's left,
  // the last one's right edge left of the band's right.
  const float middle = width / 2.0f;
  const float last = gaps * room.step;
  room.highest = (middle - bandLeft) / perUnit - kCardHalfWidth - kCardCameraX;
  room.lowest = last + kCardHalfWidth - kCardCameraX - (bandRight - middle) / perUnit;
  // Still too wide (a window narrower than 4:3): the hand stands in the band's middle.
  if (room.lowest > room.highest) room.lowest = room.highest = (room.lowest + room.highest) / 2.0f;
  // The played card waits in the view's middle, below the gap between the
  // heroes and the enemies, whatever the hand's slide.
  room.playedX = kCardCameraX + handSlide;
  return room;
}

void GLOAMWICK::SlideHand(float step) {
  // Held keys stop where the hand's end card meets a column of status
  // panels, in every state, whatever the hand holds now.
  const HANDROOM room = HandRoom();
  const float slide = std::clamp(handSlide + step, room.lowest, room.highest);
  // The hand behind a fight's open browser is drawn where it now stands.
  if (slide != handSlide && deckScene.visible) DECKCOVER::Forget();
  MoveCardCamera(cardScene, slide - handSlide);
  handSlide = slide;
}

void GLOAMWICK::ResetHandSlide() {
  MoveCardCamera(cardScene, -handSlide);
  handSlide = 0.0f;
}

void GLOAMWICK::SelectCard(CARD* card) {
  if (!card) return;
  for (CARD* other : deck.hand)
    if (other != card) other->selected = 0;
  card->selected = card->selected ? 0 : 1;
  card->dragging = 1;
  draggedCard = card;
}

void GLOAMWICK::ReleaseCard(CARD* card) {
  if (card) {
    card->dragging = 0;
    card->selected = 0;
    if (card->visual && card->visual->GetRootNode()->GetPosition().z <= kPlayLine) OnCardExecute(card);
  }
  draggedCard = nullptr;
}

void GLOAMWICK::OnCardDrag(CARD* card) {
  if (card && card->visual && card->visual->GetRootNode()->GetPosition().z <= kPlayLine)
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_VERBOSE, "GLOAMWICK::OnCardDrag", "%s", ".");
}

// ================================================================ playing a card

void GLOAMWICK::OnCardExecute(CARD* card) {
  if (!card) return;
  const std::vector<CREATURE*> payers = GetCreaturesByClass(card->cardClass, SIDE_PARTY);
  if (payers.empty()) return;
  CREATURE* hero = payers.front();
  // A greyed card of a fallen class is not played by its dead hero.
  if (!Standing(hero)) return;
  if (!CanPay(*hero, card->cost)) return;

  AddToStat(*hero, "power", -static_cast<int64_t>(card->cost));
  RefreshFigure(hero);
  card->inPlay = 1;

  for (const EFFECT& effect : card->effects) {
    const bool pick = effect.typeCode == kPickCode;
    const int32_t side = CardEffectSide(effect.typeCode);
    EXECUTION record;
    record.name = card->id;
    record.animation = card->animation;
    record.originator = hero;
    record.kind = pick ? EXECUTION::PICK : EXECUTION::EFFECTSTEP;
    record.effect = effect;
    record.targets = GetTargets(hero, side, effect.range);
    record.fxName = card->fx;
    record.delay = kCardRecordDelay;
    record.wanted = 1;
    record.pickMask = pick ? effect.flag : side;
    executions.push_back(record);
  }
  EXECUTION discard;
  discard.kind = EXECUTION::DISCARD;
  discard.name = "[discard]";
  discard.delay = kCardRecordDelay;
  executions.push_back(discard);

  playedCard = card;
  QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_VERBOSE, "GLOAMWICK::OnCardExecute", "%s", "Execute");
}

// ================================================================ targets

namespace {

// What the information label asks for while a pick waits, by its side (the
// label's text is UTF-8: \xC3\xA9 is "é").
const char* TargetPrompt(int32_t pickMask) {
  if (pickMask == SIDE_ENEMIES) return "Elige un enemigo";
  if (pickMask == SIDE_PARTY) return "Elige un h\xC3\xA9roe";
  return "Elige un objetivo";
}

// The word over the hero whose card came back for want of a target.
constexpr const char* kNoTarget = "Sin objetivo";

}  // namespace

void GLOAMWICK::AskForTarget(int32_t pickMask) {
  QUORL::OVERLAY::ITEM* label = OverlayItem(uiOverlay, ITEM_LABEL);
  if (!label) return;
  label->visible = true;
  label->SetText(TargetPrompt(pickMask));
}

void GLOAMWICK::KeepTargetPickAnswerable() {
  if (executions.empty() || executions.front().kind != EXECUTION::PICK) return;
  EXECUTION& pick = executions.front();
  // A creature taken that has fallen since is no target any more.
  std::vector<CREATURE*>& taken = pick.targets;
  taken.erase(std::remove_if(taken.begin(), taken.end(), [](const CREATURE* creature) { return !Standing(creature); }),
              taken.end());
  // Who may still be taken, on the board as it stands now (a creature that
  // left it moves those behind it up).
  RenumberCreatures();
  const std::vector<CREATURE*> reachable = GetTargets(pick.originator, pick.pickMask, pick.effect.range);
  const bool open = std::any_of(reachable.begin(), reachable.end(), [&](const CREATURE* creature) {
    return Standing(creature) && std::find(taken.begin(), taken.end(), creature) == taken.end();
  });
  if (open) return;
  // Nobody left to choose: the pick ends with those it has, and a card's
  // pick that has none gives the card back.
  if (taken.empty() && GiveBackPlayedCard()) return;
  EndTargetPick();
}

bool GLOAMWICK::GiveBackPlayedCard() {
  CARD* card = playedCard;
  if (!card || executions.empty()) return false;
  CREATURE* payer = executions.front().originator;
  if (!payer || executions.front().name != card->id) return false;
  // The card's records from the front, one per effect (none has run yet),
  // then its discard.
  size_t records = 0;
  while (records < executions.size() && executions[records].kind != EXECUTION::DISCARD &&
         executions[records].name == card->id && executions[records].originator == payer)
    records++;
  if (records != card->effects.size() || records >= executions.size() ||
      executions[records].kind != EXECUTION::DISCARD)
    return false;
  executions.erase(executions.begin(), executions.begin() + static_cast<std::ptrdiff_t>(records) + 1);
  pickWaiting = 0;
  if (targetingStrip) targetingStrip->visible = false;
  AddToStat(*payer, "power", card->cost);
  RefreshFigure(payer);
  if (payer->floatingText) ShowFloatingText(payer, kNoTarget);
  ClearPlayedCard(card);
  QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "GLOAMWICK::GiveBackPlayedCard", "%s has no target left: back to the hand",
                      card->id.c_str());
  return true;
}

int32_t GLOAMWICK::CheckPickRange(CREATURE* creature) {
  if (executions.empty()) return 0;
  const EXECUTION& front = executions.front();
  // Nothing to measure from: every creature is within reach.
  if (!front.originator || !creature) return 1;
  return front.effect.range < GetRange(front.originator, creature) ? 2 : 1;
}

// ================================================================ buttons and turns

void GLOAMWICK::UILogic() {
  QUORL::OVERLAY::ITEM* label = OverlayItem(uiOverlay, ITEM_LABEL);
  QUORL::OVERLAY::ITEM* endTurn = OverlayItem(uiOverlay, ITEM_END_TURN);
  QUORL::OVERLAY::ITEM* deckButton = OverlayItem(uiOverlay, ITEM_DECK);
  if (label && label->GetState() == 2)
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "GLOAMWICK::UILogic", "%s", "mouseover");
  if (endTurn && endTurn->GetState() == 2) {
    // A pick waits for its target: the turn ends only once it is answered
    // and its card has run. The fight's browser, which takes no press on
    // the table, gives way to the pick, and the label asks for the target.
    if (activeSide == 0 && pickWaiting == 1 && !executions.empty()) {
      CloseFightBrowser();
      AskForTarget(executions.front().pickMask);
    }
    // A press while cards still resolve is kept, not dropped: the player
    // asked for the turn to end, and it ends as soon as the queue is empty.
    if (activeSide == 0 && !executions.empty() && !endTurnWaiting) {
      endTurnWaiting = true;
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "GLOAMWICK::UILogic",
                          "END TURN waits for %zu queued records to run", executions.size());
    }
    if (activeSide == 0) EndTurn();
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "GLOAMWICK::UILogic", "%s", "END TURN");
  }
  if (deckButton && deckButton->GetState() == 2) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "GLOAMWICK::UILogic", "%s", "DECK");
    ShowDeck(0);
  }
}

void GLOAMWICK::EndTurn() {
  // Once the game is won the table stands still: no hand is dealt again.
  if (!executions.empty() || gameWon) return;
  CloseFightBrowser();
  endTurnWaiting = false;
  DiscardHand();
  activeSide = activeSide == 0 ? 1 : 0;
  StartTurn();
}

// ================================================================ the label and the played card

void GLOAMWICK::ShowHoverInfo(QUORL::OBJECT* object) {
  QUORL::OVERLAY::ITEM* label = OverlayItem(uiOverlay, ITEM_LABEL);
  if (!object) {
    if (label) {
      label->SetText("");
      label->visible = false;
    }
    return;
  }
  const CREATURE* creature = FindCreature(object);
  if (!creature) {
    // The figure of a creature that has left the board (hidden, it is still
    // picked where it stood) takes the label with it; any other object
    // leaves the label as it was.
    const bool fallen = std::any_of(encounterCreatures.begin(), encounterCreatures.end(),
                                    [object](const CREATURE* gone) { return gone && gone->figure == object; });
    if (fallen) ShowHoverInfo(nullptr);
    return;
  }
  std::string text = object->name;
  if (creature->enemy) text += " : " + creature->intention.name;
  if (label) {
    label->visible = true;
    label->SetText(text);
  }
}

void GLOAMWICK::ClearPlayedCard(CARD* card) {
  if (card) card->inPlay = 0;
  playedCard = nullptr;
}
