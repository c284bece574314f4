// Sprite sheets without a display: loading through the "graphics" folder,
// the cell grid and its matrices, the registry, and the cell a sprite's clock
// shows.
#include <gtest/gtest.h>

#include <memory>

#include "GRPMATERIAL.h"
#include "GRPMESH.h"
#include "GRPNODE.h"
#include "LogCapture.h"
#include "SPRITE.h"
#include "sprite_fixture.h"

namespace {

using QUORL::SPRITE;

class Sprite : public ::testing::Test {
 protected:
  void TearDown() override { GRPNODE::FrameMilliseconds = 0; }
  SpriteRoot root;
};

}  // namespace

TEST_F(Sprite, SheetOf256By128As4By2HasEight64PixelCellsAndTheirTranslations) {
  root.WriteSolid("sheet.png", 256, 128, {255, 0, 0, 255});
  SPRITE::SHEET* sheet = SPRITE::SHEET::Create("sheet.png", 4, 2, 0);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->GetCellWidth(), 64);
  EXPECT_EQ(sheet->GetCellHeight(), 64);
  EXPECT_EQ(sheet->GetFrameCount(), 8);
  ASSERT_EQ(sheet->GetFrames().size(), 8u);
  EXPECT_FLOAT_EQ(sheet->GetColumnStep(), 0.25f);
  EXPECT_FLOAT_EQ(sheet->GetRowStep(), 0.5f);

  // Cell 5: column 1, row 1, so u = 0.25 and the t translation 1 - 0.5.
  const GRPMATRIX& frame = sheet->GetFrames()[5];
  EXPECT_FLOAT_EQ(frame[12], 0.25f);
  EXPECT_FLOAT_EQ(frame[13], 0.5f);
  EXPECT_FLOAT_EQ(frame[0], 0.25f);
  EXPECT_FLOAT_EQ(frame[5], 0.5f);
  // Cell 0 starts at t = 1, which the repeating wrap folds back to 0.
  EXPECT_FLOAT_EQ(sheet->GetFrames()[0][13], 1.0f);

  // The loaded picture is registered under the file name, and the material
  // of that name shows the sheet itself.
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  EXPECT_EQ(library->FindTexture("sheet.png"), sheet->GetTexture());
  GRPMATERIAL* material = library->FindMaterial("sheet.png");
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material, sheet->GetMaterial());
  EXPECT_EQ(material->GetTexture(0), static_cast<GRPTEXTURE*>(sheet));
  EXPECT_EQ(sheet->GetTexture()->GetNameText(), "sheet.png");
}

TEST_F(Sprite, FlippedAxesNegateTheCellScale) {
  root.WriteSolid("flip.png", 64, 64, {0, 0, 255, 255});
  SPRITE::SHEET* sheet = SPRITE::SHEET::Create("flip.png", 2, 2, 0);
  ASSERT_NE(sheet, nullptr);
  sheet->SetFlipY(true);
  sheet->SetupFrames(2, 2);
  EXPECT_FLOAT_EQ(sheet->GetFrames()[3][0], 0.5f);
  EXPECT_FLOAT_EQ(sheet->GetFrames()[3][5], -0.5f);
}

TEST_F(Sprite, GridBelowOneCellCountsAsOne) {
  root.WriteSolid("small.png", 30, 20, {0, 255, 0, 255});
  SPRITE::SHEET* sheet = SPRITE::SHEET::Create("small.png", 0, -3, 0);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->GetColumns(), 1);
  EXPECT_EQ(sheet->GetRows(), 1);
  EXPECT_EQ(sheet->GetCellWidth(), 30);
  EXPECT_EQ(sheet->GetCellHeight(), 20);
  EXPECT_EQ(sheet->GetFrameCount(), 1);
}

TEST_F(Sprite, MissingPictureLogsAndStaysRegisteredWithoutTexture) {
  LogCapture log;
  EXPECT_EQ(SPRITE::SHEET::Create("missing.png", 2, 2, 0), nullptr);
  const std::string expected =
      "GRPMATERIALLIBRARY::Create : Unable to open file " + root.root + "/graphics/missing.png";
  const std::vector<LogLine> lines = log.From("QUORL::SPRITE::SHEET::LoadSpriteSheet");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 4);
  EXPECT_EQ(lines[0].text, expected);
  SPRITE::SHEET::REGISTRY* registry = SPRITE::SHEET::Registry();
  ASSERT_EQ(registry->sheets.count("missing.png"), 1u);
  EXPECT_EQ(registry->sheets["missing.png"]->GetTexture(), nullptr);

  // A failed reload keeps the texture an earlier load made.
  root.WriteSolid("kept.png", 8, 8, {9, 9, 9, 255});
  SPRITE::SHEET* sheet = SPRITE::SHEET::Create("kept.png", 1, 1, 0);
  ASSERT_NE(sheet, nullptr);
  GRPTEXTURE* loaded = sheet->GetTexture();
  EXPECT_FALSE(sheet->LoadSpriteSheet("gone.png", 1, 1, 0));
  EXPECT_EQ(sheet->GetTexture(), loaded);
}

TEST_F(Sprite, RegistryFindsOrCreatesAndKeepsReplacedSheetsUntilItIsDestroyed) {
  root.WriteSolid("twice.png", 16, 16, {1, 2, 3, 255});
  SPRITE::SHEET* first = SPRITE::SHEET::Create("twice.png", 2, 2, 0);
  SPRITE::SHEET* second = SPRITE::SHEET::Create("twice.png", 4, 1, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(SPRITE::SHEET::Registry()->sheets["twice.png"], second);
  // Get finds the registered sheet whatever grid it is asked for.
  EXPECT_EQ(SPRITE::SHEET::Get("twice.png", 1, 1, 1, 1), second);
  // The first sheet still works for its sprites: its own picture and a
  // material of its own (the library kept the first one of the name).
  EXPECT_EQ(first->GetFrameCount(), 4);
  ASSERT_NE(first->GetMaterial(), nullptr);
  ASSERT_NE(second->GetMaterial(), nullptr);
  EXPECT_NE(first->GetMaterial(), second->GetMaterial());
  EXPECT_EQ(second->GetMaterial()->GetTexture(0), static_cast<GRPTEXTURE*>(second));

  root.WriteSolid("fresh.png", 8, 8, {1, 2, 3, 255});
  SPRITE::SHEET* fresh = SPRITE::SHEET::Get("fresh.png", 2, 1, 2, 1);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetFrameCount(), 2);

  // Each sheet dies once (ASan would tell), and a second destruction is a
  // no-op; afterwards the registry starts empty.
  SPRITE::SHEET::DestroyRegistry();
  SPRITE::SHEET::DestroyRegistry();
  EXPECT_TRUE(SPRITE::SHEET::Registry()->sheets.empty());
}

TEST_F(Sprite, SpriteOwnsItsQuadAndNodeAndShowsTheCellOfItsClock) {
  root.WriteSolid("clock.png", 64, 16, {5, 5, 5, 255});
  SPRITE::SHEET* sheet = SPRITE::SHEET::Create("clock.png", 4, 1, 0);
  ASSERT_NE(sheet, nullptr);
  std::unique_ptr<SPRITE> sprite(sheet->CreateSprite(20.0f, 10.0f));
  ASSERT_NE(sprite, nullptr);
  ASSERT_NE(sprite->GetNode(), nullptr);
  EXPECT_EQ(sprite->GetNode()->GetMaterial(), sheet->GetMaterial());
  EXPECT_EQ(sprite->GetSheet(), sheet);
  EXPECT_FLOAT_EQ(sprite->GetNode()->GetSpeed(), 1.0f);
  ASSERT_NE(sprite->GetMesh(), nullptr);
  EXPECT_EQ(sprite->GetMesh()->GetVertexCount(), 6);
  // Every corner lies in the quad with coordinates x / w, y / h.
  GRPMESH::VERTEX* vertices = sprite->GetMesh()->GetVertices();
  for (int i = 0; i < 6; i++) {
    EXPECT_FLOAT_EQ(vertices[i].texCoord[0] * 20.0f, vertices[i].position[0]);
    EXPECT_FLOAT_EQ(vertices[i].texCoord[1] * 10.0f, vertices[i].position[1]);
    EXPECT_FLOAT_EQ(vertices[i].normal[2], 1.0f);
  }

  // 6.5 s over 4 cells shows cell 2; a clock running backwards stays inside
  // the cells; the frame time advances the clock by the node's speed.
  struct CASE {
    float clock;
    uint32_t frameMilliseconds;
    int cell;
  };
  const CASE cases[] = {{6.5f, 0, 2}, {-1.5f, 0, 3}, {-5.0f, 0, 3}, {0.9f, 200, 1}, {3.0f, 0, 3}};
  GRPMATRIX view, projection;
  view.LoadIdentity();
  projection.LoadIdentity();
  for (const CASE& c : cases) {
    sprite->GetNode()->SetClock(c.clock);
    GRPNODE::FrameMilliseconds = c.frameMilliseconds;
    sprite->SetUniforms(view, nullptr, projection, nullptr);
    EXPECT_FLOAT_EQ(sprite->GetTextureMatrix()[12], 0.25f * static_cast<float>(c.cell)) << "clock " << c.clock;
  }
}

TEST_F(Sprite, FrameIndexIsATrueModulo) {
  EXPECT_EQ(SPRITE::FrameAt(6.5f, 4), 2);
  EXPECT_EQ(SPRITE::FrameAt(-1.5f, 4), 3);
  EXPECT_EQ(SPRITE::FrameAt(-8.0f, 4), 0);
  EXPECT_EQ(SPRITE::FrameAt(3.0f, 0), 0);
}
