// Cards on screen: a card built from the generated model and atlases shows
// its atlas cell on the picture and its class cell on the body (told by
// their own pixels against the generated sheets' cells), greys out
// both, draws its texts (accented ones included) at their node scales, and
// hand cards stand where the hand puts them. The card scene is set up as
// the load task sets it: a camera at (2, 6, -1.9) looking straight down.
#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "CAMERA.h"
#include "CARDTEXT.h"
#include "DrawnCells.h"
#include "DATAFILELIMITS.h"
#include "DATAFILES.h"
#include "JSON.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "SHADER.h"
#include "GameHarness.h"
#include "NODE.h"
#include "OBJECT.h"
#include "TEXT.h"
#include "TTF.h"

namespace {

using gameharness::PixelAt;
using gameharness::ScriptedGame;

// One process per suite: the card tests run apart from the other game runs.
class CardsOnScreen : public gameharness::GameHarness {};

struct SCREENPOINT {
  int x = -1;
  int y = -1;
};

// The card scene as the load task sets it up, and its text switch.
void SetUpCardScene(GLOAMWICK& game) {
  QUORL::TTF::SetSignedDistanceField(true);
  QUORL::SCENE& scene = game.cardScene;
  scene.name = "cards";
  scene.Init();
  QUORL::CAMERA* camera = scene.GetCameras()[0];
  camera->SetName("card_Cam");
  camera->SetViewport(1280, 720);
  camera->SetPosition(2.0f, 6.0f, -1.9f);
  camera->SetAngles(270.0f, -90.0f, 0.0f);
  camera->SetDistance(10.0f);
  scene.GetGrid().SetFlag(0);
}

// Where a point of an entity's own space lands on screen after the last draw.
SCREENPOINT OnScreen(GLOAMWICK& game, QUORL::ENTITY* entity, float x, float y, float z) {
  const GRPVECTOR world = entity->GetModelMatrix().TransformVector4(x, y, z, 1.0f);
  GRPVECTOR screen;
  if (!game.cardScene.GetCameras()[0]->WorldToScreen(world.x, world.y, world.z, 1.0f, screen)) return {};
  return {static_cast<int>(screen.x), static_cast<int>(screen.y)};
}

// A card's picture is told by the backdrop in its corners, its body by the
// middle of its class background, against the cells of the generated sheets.
std::vector<sheetcells::COLOUR> WarriorPictures() {
  return drawncells::SheetSignatures("gloamwick/WarriorAtlas.png", 4, 4, sheetcells::kCorners);
}
std::vector<sheetcells::COLOUR> ClassBackgrounds() {
  return drawncells::SheetSignatures("gloamwick/CardsBackground.png", 2, 2, sheetcells::kMiddle);
}

sheetcells::COLOUR PictureSeen(GLOAMWICK& game, CARD* card) {
  return drawncells::DrawnSignature(game.cardScene.GetCameras()[0], card->visual->GetEntities()[1],
                                    sheetcells::kCorners);
}

// The cell nearest to what was seen, with both named when it is not the one
// expected.
::testing::AssertionResult ShowsCell(const std::vector<sheetcells::COLOUR>& cells, const sheetcells::COLOUR& seen,
                                     int expected) {
  const int nearest = sheetcells::NearestCell(cells, seen);
  if (nearest == expected) return ::testing::AssertionSuccess();
  auto cell = [&](int k) { return k >= 0 ? sheetcells::Show(cells[size_t(k)]) : std::string("none"); };
  return ::testing::AssertionFailure() << "seen " << sheetcells::Show(seen) << ", nearest cell " << nearest << " ("
                                       << cell(nearest) << "), expected cell " << expected << " (" << cell(expected)
                                       << ")";
}

bool Grey(const sheetcells::COLOUR& colour, double tolerance = 6) {
  return *std::max_element(colour.begin(), colour.end()) - *std::min_element(colour.begin(), colour.end()) <=
         tolerance;
}

CARD WarriorCard(const std::string& id, const std::string& title, int iconindex) {
  CARD card;
  card.id = id;
  card.title = title;
  card.description = "Golpea al primero\npor 6";
  card.cost = 2;
  card.iconindex = iconindex;
  card.cardClass = CLASS_WARRIOR;
  return card;
}

// A new instance of the library card, drawn into the hand.
CARD* Draw(GLOAMWICK& game, const std::string& id) {
  CARD* card = game.CreateCardInstance(game.deck.allCards, id);
  if (!card) return nullptr;
  game.deck.hand.push_back(card);
  game.LayoutHandCard(card);
  game.SetCardPlayable(card);
  return card;
}

TEST_F(CardsOnScreen, ACardShowsItsAtlasCellItsClassBackgroundAndGreysOut) {
  struct SEEN {
    sheetcells::COLOUR picture{}, body{}, greyPicture{}, greyBody{}, colourAgain{};
    SCREENPOINT pictureAt;
  } seen;
  CARD* card = nullptr;
  auto body = [&](GLOAMWICK& game) {
    return drawncells::DrawnSignature(game.cardScene.GetCameras()[0], card->visual->GetEntities()[0],
                                      sheetcells::kMiddle);
  };
  Run([&](ScriptedGame& game, int frame) {
    switch (frame) {
      case 1:
        gameharness::RegisterGameMaterials(game);
        SetUpCardScene(game);
        cardLibrary["test_card"] = game.BuildCardVisual(WarriorCard("test_card", "Espada", 5));
        card = Draw(game, "test_card");
        return card != nullptr;
      case 2:
        gameharness::DrawScene(game.cardScene);
        seen.pictureAt = OnScreen(game, card->visual->GetEntities()[1], 0, 0, 0);
        seen.picture = PictureSeen(game, card);
        gameharness::SaveFrameIfAsked("card");
        return true;
      case 3:
        // The picture covers the body's middle: hidden, the body shows there.
        card->visual->GetEntities()[1]->visible = false;
        gameharness::DrawScene(game.cardScene);
        seen.body = body(game);
        card->visual->GetEntities()[1]->visible = true;
        card->unaffordable = 1;
        game.SetCardPlayable(card);
        return true;
      case 4:
        gameharness::DrawScene(game.cardScene);
        seen.greyPicture = PictureSeen(game, card);
        card->visual->GetEntities()[1]->visible = false;
        return true;
      case 5:
        gameharness::DrawScene(game.cardScene);
        seen.greyBody = body(game);
        card->visual->GetEntities()[1]->visible = true;
        card->unaffordable = 0;
        game.SetCardPlayable(card);
        return true;
      default:
        gameharness::DrawScene(game.cardScene);
        seen.colourAgain = PictureSeen(game, card);
        return false;
    }
  });

  ASSERT_GE(framesRun, 6);
  EXPECT_GT(seen.pictureAt.x, 0);
  EXPECT_LT(seen.pictureAt.x, 1280);
  EXPECT_GT(seen.pictureAt.y, 0);
  EXPECT_LT(seen.pictureAt.y, 720);
  const std::vector<sheetcells::COLOUR> pictures = WarriorPictures(), backgrounds = ClassBackgrounds();
  ASSERT_EQ(pictures.size(), 16u);
  ASSERT_EQ(backgrounds.size(), 4u);
  EXPECT_TRUE(ShowsCell(pictures, seen.picture, 5)) << "atlas cell 5";
  EXPECT_TRUE(ShowsCell(backgrounds, seen.body, 1)) << "background cell 1 (warrior)";
  EXPECT_TRUE(Grey(seen.greyPicture)) << sheetcells::Show(seen.greyPicture);
  EXPECT_TRUE(Grey(seen.greyBody)) << sheetcells::Show(seen.greyBody);
  EXPECT_FALSE(Grey(seen.picture));
  EXPECT_TRUE(ShowsCell(pictures, seen.colourAgain, 5)) << "colour again";
}

TEST_F(CardsOnScreen, AVisualHoldsBodyPictureAndThreeTextsAndTheCopyKeepsEveryField) {
  Run([&](ScriptedGame& game, int) -> bool {
    gameharness::RegisterGameMaterials(game);
    QUORL::MATERIAL::LIBRARY* materials = QUORL::MATERIAL::LIBRARY::Instance();
    CARD source = WarriorCard("full", "Hacha", 5);
    source.cost = 12;
    source.animation = 1;
    source.fx = "slash2";
    source.effects.resize(2);
    source.effects[1].type = "strike";
    source.unusedMap["kept"] = 3;
    const CARD built = cardLibrary["full"] = game.BuildCardVisual(source);
    EXPECT_EQ(source.visual, nullptr) << "the source is left as it was";
    EXPECT_EQ(built.id, "full");
    EXPECT_EQ(built.title, "Hacha");
    EXPECT_EQ(built.cost, 12);
    EXPECT_EQ(built.animation, 1);
    EXPECT_EQ(built.fx, "slash2");
    EXPECT_EQ(built.iconindex, 5);
    EXPECT_EQ(built.cardClass, CLASS_WARRIOR);
    EXPECT_EQ(built.description, source.description);
    EXPECT_EQ(built.unusedMap, source.unusedMap);
    EXPECT_EQ(built.effects.size(), 2u);
    if (built.effects.size() == 2) {
      EXPECT_EQ(built.effects[1].type, "strike");
    }

    QUORL::OBJECT* visual = built.visual;
    if (!visual) {
      ADD_FAILURE() << "no visual";
      return false;
    }
    EXPECT_TRUE(visual->keep) << "owned by its card, not by a scene";
    EXPECT_EQ(visual->pickMask, 2);
    EXPECT_FLOAT_EQ(visual->GetRootNode()->GetRotation().x, 180.0f);
    const std::vector<QUORL::ENTITY*>& entities = visual->GetEntities();
    EXPECT_EQ(entities.size(), 6u);
    if (entities.size() < 6) return false;

    QUORL::ENTITY* body = entities[0];
    EXPECT_GE(body->GetSubMaterials().size(), 2u);
    if (body->GetSubMaterials().size() >= 2) {
      EXPECT_EQ(body->GetSubMaterials()[0], materials->Find("backcard"));
      EXPECT_EQ(body->GetSubMaterials()[1], materials->Find("card_background"));
    }
    EXPECT_FLOAT_EQ(body->time, 1.0f) << "the warrior's background cell";
    EXPECT_FLOAT_EQ(body->speed, 0.0f);

    QUORL::ENTITY* picture = entities[1];
    EXPECT_EQ(picture->GetMaterial(), materials->Find("card_atlas_w"));
    EXPECT_FLOAT_EQ(picture->time, 5.0f);
    EXPECT_FLOAT_EQ(picture->speed, 0.0f);
    EXPECT_EQ(picture->GetShader(), QUORL::SHADER::Get("texture"));
    EXPECT_EQ(picture->GetNode()->GetParent(), visual->GetRootNode());
    EXPECT_FLOAT_EQ(picture->GetNode()->GetScale().x, 0.35f);
    EXPECT_NE(picture->GetMesh(), QUORL::MESH::UnitPlane()) << "the shared unit plane is never mirrored";

    const struct {
      std::string text;
      float scale;
      float red;
    } texts[] = {{"Hacha", 0.0012f, 0}, {source.description, 0.0015f, 0}, {"12", 0.0026f, 0}};  // all black
    for (int k = 0; k < 3; ++k) {
      QUORL::ENTITY* text = entities[k < 2 ? 2 + k : 5];
      auto* mesh = dynamic_cast<QUORL::TEXT*>(text->GetMesh());
      EXPECT_NE(mesh, nullptr) << k;
      if (mesh) {
        EXPECT_EQ(mesh->GetText(), texts[k].text);
      }
      // Each text's usual scale, or less where its frame on the card needs.
      EXPECT_LE(text->GetNode()->GetScale().y, texts[k].scale);
      EXPECT_GE(text->GetNode()->GetScale().y, 0.4f * texts[k].scale);
      EXPECT_FLOAT_EQ(text->color.r, texts[k].red);
      EXPECT_EQ(text->GetNode()->GetParent(), visual->GetRootNode());
    }

    // A card of no class has no picture; every card shares one mirrored body.
    CARD plain = WarriorCard("plain", "Nada", 0);
    plain.cardClass = CLASS_NO_CARD_CLASS;
    const CARD other = cardLibrary["plain"] = game.BuildCardVisual(plain);
    EXPECT_EQ(other.visual->GetEntities()[1]->GetMaterial(), nullptr);
    EXPECT_EQ(other.visual->GetEntities()[0]->GetMesh(), body->GetMesh());
    EXPECT_EQ(other.visual->GetEntities()[1]->GetMesh(), picture->GetMesh());
    return false;
  });
}

// The fit as the card builder found it before it searched: every box width
// of the row laid out and built, the narrowest with the largest scale kept.
CARDTEXT::FIT ScanEveryBox(QUORL::TEXT& mesh, bool wrap, float frameWidth, float frameHeight, float largest) {
  auto scaleFor = [&](float boxWidth) {
    QUORL::BOUNDINGBOXFLAG box;
    box.width = boxWidth;
    box.flag = wrap ? QUORL::TEXT::MODE_CENTRE : QUORL::TEXT::MODE_LEFT;
    mesh.SetLayoutBox(box);
    mesh.SetAlignment(box.flag);
    mesh.Build();
    return CARDTEXT::ScaleFor(mesh.GetBounds(), boxWidth, wrap, frameWidth, frameHeight, largest);
  };
  if (!wrap) return {scaleFor(CARDTEXT::kOneLineBox), CARDTEXT::kOneLineBox};
  CARDTEXT::FIT best;
  for (float boxWidth = CARDTEXT::kNarrowestBox; boxWidth <= CARDTEXT::kWidestBox; boxWidth += CARDTEXT::kBoxStep) {
    const float scale = scaleFor(boxWidth);
    if (scale > best.scale) best = {scale, boxWidth};
  }
  scaleFor(best.boxWidth);  // the chosen layout is the one kept
  return best;
}

QUORL::TEXT* NewText(const std::string& content) {
  QUORL::BOUNDINGBOXFLAG box;
  box.width = CARDTEXT::kOneLineBox;
  QUORL::ENTITY* entity = QUORL::ENTITY::CreateText(content, box, 0);
  return dynamic_cast<QUORL::TEXT*>(entity->GetMesh());
}

// Words of the shipped descriptions strung together to the length asked.
std::string LongText(size_t bytes, unsigned seed) {
  const char* words[] = {"Golpea", "al", "primero", "por", "6", "enemigo", "que", "tienes", "delante.",
                         "Te", "cubres:", "bloqueas", "daño", "hasta", "tu", "próximo", "turno.", "envenenada"};
  std::string text;
  unsigned state = seed;
  while (text.size() < bytes) {
    state = state * 1103515245u + 12345u;
    text += words[(state >> 16) % 18];
    text += (state >> 8) % 11 == 0 ? "\n" : " ";
  }
  return text.substr(0, bytes);
}

// The search gives the box and scale the scan of every width gave, on the
// game's own cards and on long texts of their words; a single line keeps
// its one box.
TEST_F(CardsOnScreen, TheTextFitFindsTheBoxTheScanOfEveryWidthFound) {
  std::vector<std::pair<std::string, bool>> texts;
  std::json::node root;
  ASSERT_TRUE(DATAFILES::ReadDataFile(std::string(QUORL_GAME_RESOURCES) + "/cards.json", "cards", root));
  for (std::json::node& element : root["cards"].elements) {
    const CARD card = DATAFILES::ReadCard(element);
    texts.push_back({card.title, false});
    texts.push_back({card.description, true});
  }
  ASSERT_GE(texts.size(), 34u);
  for (size_t bytes : {40u, 150u, 400u, 2000u})
    for (unsigned seed = 1; seed <= 3; seed++) texts.push_back({LongText(bytes, seed), true});
  texts.push_back({LongText(2000, 9), false});
  texts.push_back({"", true});
  // The card's frames (title strip, description panel) and usual scales.
  const float titleFrame[2] = {0.45f, 0.09f}, descriptionFrame[2] = {0.53f, 0.24f};
  size_t compared = 0;
  Run([&](ScriptedGame& game, int) -> bool {
    gameharness::RegisterGameMaterials(game);
    for (const auto& [content, wrap] : texts) {
      SCOPED_TRACE(content.substr(0, 60) + (wrap ? " (wrapped)" : " (one line)"));
      const float* frame = wrap ? descriptionFrame : titleFrame;
      const float largest = wrap ? 0.0015f : 0.0012f;
      QUORL::TEXT* searched = NewText(content);
      QUORL::TEXT* scanned = NewText(content);
      if (!searched || !scanned) {
        ADD_FAILURE() << "no text mesh";
        return false;
      }
      const CARDTEXT::FIT fit = CARDTEXT::Fit(*searched, wrap, frame[0], frame[1], largest);
      const CARDTEXT::FIT scan = ScanEveryBox(*scanned, wrap, frame[0], frame[1], largest);
      EXPECT_EQ(fit.boxWidth, scan.boxWidth);
      EXPECT_EQ(fit.scale, scan.scale);
      // The mesh is left laid out in the chosen box.
      EXPECT_EQ(searched->GetLayoutBox().width, fit.boxWidth);
      EXPECT_EQ(searched->GetBounds().minY, scanned->GetBounds().minY);
      EXPECT_EQ(searched->GetBounds().maxY, scanned->GetBounds().maxY);
      compared++;
    }
    return false;
  });
  EXPECT_EQ(compared, texts.size());
}

TEST_F(CardsOnScreen, CardTextsDrawTheirGlyphsAccentsIncluded) {
  int changed = 0;
  float tildeWidth = 0.0f;
  size_t titleVertices = 0;
  Run([&](ScriptedGame& game, int frame) {
    static std::vector<std::array<uint8_t, 4>> withText;
    CARD* card = game.deck.hand.empty() ? nullptr : game.deck.hand[0];
    if (frame == 1) {
      gameharness::RegisterGameMaterials(game);
      SetUpCardScene(game);
      cardLibrary["test_card"] = game.BuildCardVisual(WarriorCard("test_card", "Señal", 3));
      return Draw(game, "test_card") != nullptr;
    }
    QUORL::ENTITY* title = card->visual->GetEntities()[2];
    gameharness::DrawScene(game.cardScene);
    const SCREENPOINT at = OnScreen(game, title, 0, 0, 0);
    // The block of pixels to the right of the title's origin, where a
    // left-aligned line lies.
    std::vector<std::array<uint8_t, 4>> block;
    for (int dy = -30; dy <= 30; dy += 2)
      for (int dx = -80; dx <= 80; dx += 2) block.push_back(PixelAt(at.x + dx, at.y + dy));
    if (frame == 2) {
      withText = block;
      auto* text = dynamic_cast<QUORL::TEXT*>(title->GetMesh());
      if (text && text->GetVertexCount() >= 18) {
        titleVertices = text->GetVertexCount();
        // Glyph quads follow the code points: the third is the "ñ".
        const QUORL::VERTEX* v = text->GetVertices();
        float low = v[12].position[0], high = v[12].position[0];
        for (int k = 12; k < 18; ++k) {
          low = std::min(low, v[k].position[0]);
          high = std::max(high, v[k].position[0]);
        }
        tildeWidth = high - low;
      }
      title->visible = false;
      return true;
    }
    for (size_t k = 0; k < block.size(); ++k) changed += block[k] != withText[k];
    return false;
  });
  EXPECT_EQ(titleVertices, 5u * 6u) << "one quad per glyph of \"Señal\"";
  EXPECT_GT(tildeWidth, 0.0f) << "the font has the glyph";
  EXPECT_GT(changed, 20) << "the title draws on the card";
}

TEST_F(CardsOnScreen, HandCardsStandSideBySideAndASwapWithAnOutsiderChangesNothing) {
  std::vector<GRPVECTOR> places;
  std::vector<sheetcells::COLOUR> pictures;
  std::vector<CARD*> handBefore, handAfter;
  Run([&](ScriptedGame& game, int frame) {
    if (frame == 1) {
      gameharness::RegisterGameMaterials(game);
      SetUpCardScene(game);
      for (int cell = 0; cell < 3; ++cell) {
        const std::string id = "card" + std::to_string(cell);
        cardLibrary[id] = game.BuildCardVisual(WarriorCard(id, "Carta", cell));
        if (!Draw(game, id)) return false;
      }
      CARD* outsider = game.CreateCardInstance(game.deck.allCards, "card0");
      handBefore = game.deck.hand;
      game.SwapHandCards(game.deck.hand[1], outsider);
      game.SwapHandCards(outsider, game.deck.hand[0]);
      handAfter = game.deck.hand;
      return true;
    }
    gameharness::DrawScene(game.cardScene);
    for (CARD* card : game.deck.hand) {
      places.push_back(card->visual->GetRootNode()->GetPosition());
      pictures.push_back(PictureSeen(game, card));
    }
    gameharness::SaveFrameIfAsked("hand");
    return false;
  });
  EXPECT_EQ(handAfter, handBefore);
  ASSERT_EQ(places.size(), 3u);
  const std::vector<sheetcells::COLOUR> atlas = WarriorPictures();
  for (int n = 1; n <= 3; ++n) {
    EXPECT_FLOAT_EQ(places[n - 1].x, 0.8f * n);
    EXPECT_FLOAT_EQ(places[n - 1].y, 0.01f * n);
    EXPECT_FLOAT_EQ(places[n - 1].z, 0.0f);
    EXPECT_TRUE(ShowsCell(atlas, pictures[n - 1], n - 1)) << "card " << n;
  }
}

}  // namespace
