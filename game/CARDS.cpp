// The cards' 3-D visuals, card instances and the hand's placement.
//
// A visual is the card model's body (back and class background), the card's
// picture from its class atlas and three texts. Library prototypes are built
// once at load; instances clone them. Both the body and the picture show
// their textures mirrored in u; the mirrored meshes are copies kept in the
// mesh library under names of their own, so the shared unit plane and the
// model's cached mesh are never changed and are mirrored exactly once.
#include <algorithm>

#include "CARDTEXT.h"
#include "GLOAMWICK.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "MODEL.h"
#include "NODE.h"
#include "OBJECT.h"
#include "SHADER.h"
#include "TEXT.h"

namespace {

constexpr const char* CardModel = "gloamwick/justcard.fbx";
constexpr int32_t CardPickMask = 2;
constexpr int32_t HandPickMask = 15;
constexpr float TextLift = -0.003f;

// The class atlases by class code; any other class has no picture material.
const char* AtlasName(int32_t cardClass) {
  switch (cardClass) {
    case CLASS_RANGER: return "card_atlas_r";
    case CLASS_WARRIOR: return "card_atlas_w";
    case CLASS_MAGE: return "card_atlas_m";
    case CLASS_CLERIC: return "card_atlas_c";
    default: return nullptr;
  }
}

QUORL::MATERIAL* FindMaterial(const char* name) {
  return name ? QUORL::MATERIAL::LIBRARY::Instance()->Find(name) : nullptr;
}

// A copy of the mesh with u mirrored, built once under the name and shared
// by every card.
QUORL::MESH* MirroredInU(QUORL::MESH* source, const std::string& name) {
  if (!source) return nullptr;
  return QUORL::MESH::LIBRARY::Instance()->FindOrBuild(name, [source](QUORL::MESH& mesh) {
    const QUORL::VERTEX* vertices = source->GetVertices();
    const uint32_t* indices = source->GetIndices();
    std::vector<QUORL::VERTEX> vertexCopy(vertices, vertices + (vertices ? source->GetVertexCount() : 0));
    std::vector<uint32_t> indexCopy(indices, indices + (indices ? source->GetIndexCount() : 0));
    mesh.TakeData(std::move(vertexCopy), std::move(indexCopy), false);
    mesh.SetMode(source->GetMode());
    mesh.AddAttributeFlags(source->GetAttributeFlags());
    mesh.SetColor(source->GetColor());
    mesh.FlipTexCoord(0);
  });
}

// A text's place on the card, in the card's own units: the face is 0.7
// wide and 1.1 tall, x from -0.35 (left) and v from -0.55 (bottom) to 0.55
// (top). The frames follow the strips the class background paints: the
// class name across the top tenth, the title's light strip below it (the
// cost at its right end) and the description's light panel at the bottom.
// The class name's band takes the top 0.115 of the card's height (1.1), so
// the title strip runs from v 0.4235 down to 0.341.
struct CARDFRAME {
  float left, right, bottom, top;
};
constexpr CARDFRAME TitleFrame{-0.27f, 0.15f, 0.345f, 0.42f};
constexpr CARDFRAME DescriptionFrame{-0.265f, 0.265f, -0.45f, -0.21f};

struct TEXTONCARD {
  std::string content;
  CARDFRAME frame;
  bool wrap;  // lines wrapped and centred, else one line from the left
  float cutoff;
  QUORL::COLOR colour;
  float largestScale;
};

// A text laid out to fit its frame: a wrapped one centred in it, a single
// line from its left edge, both centred in its height.
void AddCardText(QUORL::OBJECT* visual, const TEXTONCARD& text) {
  QUORL::BOUNDINGBOXFLAG box;
  box.width = CARDTEXT::kOneLineBox;
  QUORL::ENTITY* entity = QUORL::ENTITY::CreateText(text.content, box, 0);
  // The font's material is shared by every text of the font; its cutoff is
  // the last one set, as the texts are built in a fixed order.
  if (QUORL::MATERIAL* material = entity->GetMaterial()) material->cutoff = text.cutoff;
  entity->outlineColor = QUORL::COLOR::BLACK;
  entity->color = text.colour;
  auto* mesh = dynamic_cast<QUORL::TEXT*>(entity->GetMesh());
  const CARDTEXT::FIT fit =
      mesh ? CARDTEXT::Fit(*mesh, text.wrap, text.frame.right - text.frame.left, text.frame.top - text.frame.bottom,
                           text.largestScale)
           : CARDTEXT::FIT{text.largestScale, CARDTEXT::kOneLineBox};
  float x = text.frame.left;
  float v = (text.frame.bottom + text.frame.top) / 2;
  if (mesh) {
    const QUORL::BOUNDINGBOX& bounds = mesh->GetBounds();
    x = text.wrap ? (text.frame.left + text.frame.right - fit.boxWidth * fit.scale) / 2
                  : text.frame.left - bounds.minX * fit.scale;
    v -= (bounds.minY + bounds.maxY) / 2 * fit.scale;
  }
  QUORL::NODE* node = entity->GetNode();
  node->SetParent(visual->GetRootNode());
  node->SetUniformScale(fit.scale);
  node->Translate(x, TextLift, v);
  node->Rotate(90.0f, 0.0f, 0.0f);
  visual->AddEntity(entity);
}

// The cost stands at the title strip's right end, a black number on a gold
// diamond (as the heroes' power is shown): a number on the light strip
// itself got lost on a card in the deck browser's size, and in grey on a
// greyed card. The diamond spans the strip's height and reaches into the
// picture's panel below; the number fills its middle.
// The number stands at least 10 pixels tall on the smallest card shown (the
// hand's, about 145 pixels to the card's unit).
constexpr float CostCentreX = 0.225f, CostCentreV = 0.352f;
constexpr float CostHalfDiagonal = 0.07f;
constexpr float CostNumberWidth = 0.11f, CostNumberHeight = 0.11f, CostLargestScale = 0.006f;
const QUORL::COLOR CostDiamondColour{0.96f, 0.8f, 0.32f, 1.0f};
// The diamond lies between the card's face and its texts.
constexpr float BadgeLift = -0.002f;

void AddCostDiamond(QUORL::OBJECT* visual) {
  QUORL::ENTITY* diamond = QUORL::ENTITY::Create();
  diamond->name = "cost diamond";
  diamond->SetMesh(QUORL::MESH::UnitPlane());
  diamond->SetShader(QUORL::SHADER::Get("diffuse"));
  diamond->color = CostDiamondColour;
  diamond->doubleSided = true;
  diamond->CreateNode();
  QUORL::NODE* node = diamond->GetNode();
  node->SetParent(visual->GetRootNode());
  // The unit plane spans -1..1: a square of this half side, turned a quarter
  // of a right angle, has the half diagonal wanted.
  const float halfSide = CostHalfDiagonal / 1.41421356f;
  node->SetScale(halfSide, halfSide, halfSide);
  node->Translate(CostCentreX, BadgeLift, CostCentreV);
  node->Rotate(0.0f, 45.0f, 0.0f);
  visual->AddEntity(diamond);
}

void AddCostText(QUORL::OBJECT* visual, int32_t cost) {
  QUORL::BOUNDINGBOXFLAG box;
  box.width = CARDTEXT::kOneLineBox;
  QUORL::ENTITY* entity = QUORL::ENTITY::CreateText(std::to_string(cost), box, 0);
  if (QUORL::MATERIAL* material = entity->GetMaterial()) material->cutoff = 0.0f;
  // A black number on a light diamond: drawn this far below the font's
  // size, a light number's smoothed edges came out darker than its ground
  // and thinned it to a broken grey stroke; a black one keeps every pixel
  // of its strokes black.
  entity->outlineColor = QUORL::COLOR::BLACK;
  entity->color = QUORL::COLOR::BLACK;
  float scale = CostLargestScale;
  float x = CostCentreX, v = CostCentreV;
  if (auto* mesh = dynamic_cast<QUORL::TEXT*>(entity->GetMesh())) {
    scale = CARDTEXT::Fit(*mesh, false, CostNumberWidth, CostNumberHeight, CostLargestScale).scale;
    const QUORL::BOUNDINGBOX& bounds = mesh->GetBounds();
    x -= (bounds.minX + bounds.maxX) / 2 * scale;
    v -= (bounds.minY + bounds.maxY) / 2 * scale;
  }
  QUORL::NODE* node = entity->GetNode();
  node->SetParent(visual->GetRootNode());
  node->SetUniformScale(scale);
  node->Translate(x, TextLift, v);
  node->Rotate(90.0f, 0.0f, 0.0f);
  visual->AddEntity(entity);
}

}  // namespace

CARD GLOAMWICK::BuildCardVisual(const CARD& card) {
  CARD built = card;
  built.visual = nullptr;
  // The cached model: its prototype is read once for all the cards.
  QUORL::OBJECT* visual = QUORL::MODEL::Get(CardModel);
  if (!visual) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GLOAMWICK::BuildCardVisual", "No card model %s for %s", CardModel,
                        card.id.c_str());
    return built;
  }
  visual->pickMask = CardPickMask;
  QUORL::NODE* root = visual->GetRootNode();
  root->Translate(0.0f, 0.0f, 0.0f);
  root->Rotate(0.0f, 0.0f, 0.0f);
  root->SetUniformScale(1.0f);

  QUORL::MATERIAL* backcard = FindMaterial("backcard");
  if (!visual->GetEntities().empty()) {
    QUORL::ENTITY* body = visual->GetEntities()[0];
    body->SetMesh(MirroredInU(body->GetMesh(), "justcard body, u mirrored"));
    std::vector<QUORL::MATERIAL*>& subMaterials = body->GetSubMaterials();
    subMaterials.resize(std::max<size_t>(subMaterials.size(), 2));
    subMaterials[0] = backcard;
    subMaterials[1] = FindMaterial("card_background");
    // Sub-materials are bound only for an entity with a material.
    if (!body->GetMaterial()) body->SetMaterial(backcard);
    body->time = static_cast<float>(card.cardClass);
    body->speed = 0.0f;
  } else {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GLOAMWICK::BuildCardVisual", "%s", "card model has no body");
  }

  QUORL::ENTITY* picture = QUORL::ENTITY::Create();
  picture->name = "picture";
  picture->SetMesh(MirroredInU(QUORL::MESH::UnitPlane(), "card picture plane, u mirrored"));
  picture->speed = 0.0f;
  picture->time = static_cast<float>(card.iconindex);
  picture->SetShader(QUORL::SHADER::Get("texture"));
  picture->SetMaterial(FindMaterial(AtlasName(card.cardClass)));
  picture->CreateNode();
  QUORL::NODE* pictureNode = picture->GetNode();
  pictureNode->SetParent(root);
  pictureNode->SetScale(0.35f, 0.26f, 0.26f);
  // Its top meets the title strip's foot (v 0.341), leaving the title whole.
  pictureNode->Translate(0.0f, -0.001f, 0.08f);
  pictureNode->Rotate(0.0f, 0.0f, 180.0f);
  visual->AddEntity(picture);

  root->Rotate(180.0f, 0.0f, 0.0f);

  // The texts are sized by their node scales: a text entity is laid out at
  // the font's own pixel height, whatever the overlays' text size says, so
  // that size (which later overlay texts read) is left alone. Each shrinks
  // below its usual size only as far as its frame needs.
  const QUORL::COLOR black{0, 0, 0, 1};
  AddCardText(visual, {card.title, TitleFrame, false, 0.0f, black, 0.0012f});
  AddCardText(visual, {card.description, DescriptionFrame, true, 1.0f, black, 0.0015f});
  // The diamond before its number: a text's quads hide what is drawn
  // behind them later.
  AddCostDiamond(visual);
  AddCostText(visual, card.cost);

  visual->keep = true;
  built.visual = visual;
  return built;
}

CARD* GLOAMWICK::CreateCardInstance(std::vector<CARD*>& cards, const std::string& id) {
  const auto found = cardLibrary.find(id);
  if (found == cardLibrary.end()) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GLOAMWICK::CreateCardInstance", "No card %s in the library",
                        id.c_str());
    return nullptr;
  }
  CARD* card = new CARD(found->second);
  card->visual = found->second.visual ? found->second.visual->clone() : nullptr;
  // A clone does not copy the flags: the instance owns its visual too.
  if (card->visual) {
    card->visual->keep = true;
    card->visual->pickMask = found->second.visual->pickMask;
  }
  card->unaffordable = 0;
  cards.push_back(card);
  return card;
}

void GLOAMWICK::DeleteCardInstance(CARD* card) {
  if (!card) return;
  if (QUORL::OBJECT* visual = card->visual) {
    for (QUORL::SCENE* scene : {&cardScene, &deckScene, &rewardScene}) {
      std::vector<QUORL::OBJECT*>& objects = scene->GetObjects();
      objects.erase(std::remove(objects.begin(), objects.end(), visual), objects.end());
    }
    delete visual;
  }
  delete card;
}

void GLOAMWICK::LayoutHandCard(CARD* card) {
  if (!card || !card->visual) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GLOAMWICK::LayoutHandCard", "%s", "no card visual");
    return;
  }
  GLOAMWICK* game = GetGame() ? GetGame() : this;
  QUORL::OBJECT* visual = card->visual;
  visual->name = card->id;
  const float n = static_cast<float>(game->deck.hand.size());
  QUORL::NODE* root = visual->GetRootNode();
  root->SetParent(nullptr);
  root->SetRotation(-180.0f, 0.0f, 0.0f);
  root->SetPosition(n * 0.8f, n * 0.01f, 0.0f);
  root->SetUniformScale(1.0f);
  visual->pickMask = HandPickMask;
  game->cardScene.Add(visual);
}

void GLOAMWICK::SetCardPlayable(CARD* card) {
  if (!card || !card->visual) return;
  const std::vector<QUORL::ENTITY*>& entities = card->visual->GetEntities();
  const bool grey = card->unaffordable != 0;
  if (entities.size() > 0) entities[0]->SetShader(QUORL::SHADER::Get(grey ? "multimaterial_bn" : "multimaterial"));
  if (entities.size() > 1) entities[1]->SetShader(QUORL::SHADER::Get(grey ? "blackandwhite" : "texture"));
}
