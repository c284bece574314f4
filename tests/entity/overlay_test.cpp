// QUORL::OVERLAY without a GL context, with an injected frame time and a
// scripted mouse: names, pinning to an anchor, the bar's fill rule, the
// button's hit test, icon play modes, texts, tags and what deleting an
// overlay releases.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CAMERA.h"
#include "ENTITY.h"
#include "FONT.h"
#include "GRPAPPLICATION.h"
#include "IMAGE.h"
#include "INPBUTTON.h"
#include "INPCURSOR.h"
#include "INPDEVICE.h"
#include "LogCapture.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "NODE.h"
#include "OVERLAY.h"
#include "SCENE.h"
#include "SHADER.h"
#include "TEXT.h"
#include "TEXTURE.h"
#include "font_fixture.h"

using QUORL::CAMERA;
using QUORL::COLOR;
using QUORL::ENTITY;
using QUORL::IMAGE;
using QUORL::MATERIAL;
using QUORL::MESH;
using QUORL::NODE;
using QUORL::OVERLAY;
using QUORL::SCENE;
using QUORL::SHADER;

namespace {

// A mouse whose cursor and left button the test sets.
class ScriptedMouse : public INPDEVICE {
 public:
  ScriptedMouse() {
    AddButton(0, INPBUTTON::MOUSE_LEFT_BUTTON);
    cursors.Add(new INPCURSOR);
  }
  // Both lists hold plain pointers, so emptying them is not enough: the button and cursor they
  // point to are deleted here.
  ~ScriptedMouse() override {
    buttons.DeleteContents();
    cursors.DeleteContents();
  }
  bool Attach(GRPSCREEN*) override { return true; }
  ZVECTOR<INPBUTTON*>* GetButtons() override { return &buttons; }
  ZVECTOR<INPCURSOR*>* GetCursors() override { return &cursors; }
  void Point(float x, float y) {
    GetCursor(0)->SetX(x);
    GetCursor(0)->SetY(y);
  }
  // The state stays as set until the next call; moving from pressed to held is up to the test.
  void Left(INPBUTTON::STATE state) { GetButton(INPBUTTON::MOUSE_LEFT_BUTTON)->SetState(state); }

  ZVECTOR<INPBUTTON*> buttons;
  ZVECTOR<INPCURSOR*> cursors;
};

// Records draws in place of GL.
class RecordingEntity : public ENTITY {
 public:
  // The count tells a culled overlay, which skips its items, from one that draws them.
  void Draw() override { draws++; }
  int draws = 0;
};

// A material whose albedo texture holds a solid image split into a grid.
struct SheetMaterial {
  // Example: 64 x 32 with 4 columns and 2 rows gives 8 cells of 16 x 16. The texture gets a bare
  // pointer, so the image stays owned by this struct.
  SheetMaterial(int width, int height, int columns, int rows) : image(IMAGE::CreateSolid(COLOR::WHITE, width, height)) {
    image->SplitIntoGrid(columns, rows, 0, 0, 0, 0);
    texture.SetImage(image.get());
    material.SetTexture(0, &texture);
  }
  // Members are destroyed in reverse order: the material goes before the texture it was given, and
  // the texture before its image.
  std::unique_ptr<IMAGE> image;
  QUORL::TEXTURE texture;
  MATERIAL material;
};

// Here the overlay is not added to the scene, so the fixture updates and deletes it itself. Time
// comes in through the global FrameMilliseconds, which Frame sets just before each update.
class EntityOverlay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { FontFolder::Make(); }
  static void TearDownTestSuite() { FontFolder::Remove(); }
  void SetUp() override { overlay = OVERLAY::Create(&scene, nullptr); }
  void TearDown() override {
    // The overlay goes first, while the meshes, fonts and materials its items use still exist. The
    // statics the tests change are then put back, so that no test depends on the one before it.
    delete overlay;
    FrameMilliseconds = 0;
    OVERLAY::TextSize = 16.0f;
    SCENE::SetProcessActiveCamera(nullptr);
    ENTITY::DeleteAll();
    MESH::LIBRARY::Destroy();
    QUORL::FONT::LIBRARY::Destroy();
    MATERIAL::LIBRARY::Destroy();
    QUORL::IMAGECACHE::DestroyInstance();
    SHADER::ClearAll();
    NODE::DeleteAll();
  }

  // One overlay update after frameMs milliseconds.
  void Frame(uint32_t frameMs) {
    FrameMilliseconds = frameMs;
    overlay->Update();
  }

  SCENE scene;
  OVERLAY* overlay = nullptr;
};

// Gives the number after the prefix, so "Overlay Object 7" yields 7. A text that does not start
// with the prefix yields -1, which the caller's assertion rejects.
int NumberAfter(const std::string& prefix, const std::string& text) {
  if (text.rfind(prefix, 0) != 0) return -1;
  return std::stoi(text.substr(prefix.size()));
}

// Earlier tests in the same process also create overlays, so the first number is read rather than
// assumed, and only the steps of one after it are checked.
TEST_F(EntityOverlay, NamesCountUpFromOneProcessWideCounter) {
  const std::string prefix = "Overlay Object ";
  const int first = NumberAfter(prefix, overlay->name);
  ASSERT_GE(first, 0) << overlay->name;
  std::unique_ptr<OVERLAY> second(OVERLAY::Create(nullptr, nullptr));
  std::unique_ptr<OVERLAY> third(OVERLAY::Create(nullptr, nullptr));
  EXPECT_EQ(second->name, prefix + std::to_string(first + 1));
  EXPECT_EQ(third->name, prefix + std::to_string(first + 2));
  EXPECT_EQ(overlay->GetScene(), &scene);
  EXPECT_EQ(overlay->GetAnchor(), nullptr);
}

TEST_F(EntityOverlay, AnchorBehindTheCameraCullsYetMovesTheRoot) {
  CAMERA camera;  // at (0, 0, 6) looking down -z
  camera.SetViewport(640, 480);
  std::unique_ptr<OVERLAY> pinned(OVERLAY::Create(&scene, &camera));
  RecordingEntity marker;
  pinned->AddEntity(&marker);  // not the overlay's: it must survive the overlay
  NODE anchor;

  anchor.SetPosition(0, 0, 0);
  // The anchor belongs to no scene that would refresh its matrix, so the test does it by hand
  // after each move.
  anchor.UpdateLocalMatrix();
  pinned->SetAnchor(&anchor);
  pinned->Update();
  EXPECT_FALSE(pinned->culled);
  // A reference, so the later checks see the root's position after each further update. The world
  // origin lies on the camera's axis and so lands in the middle of 640 x 480, at 320, 240.
  const GRPVECTOR& root = pinned->GetRootNode()->GetPosition();
  EXPECT_NEAR(root.x, 320.0f, 1e-3f);
  EXPECT_NEAR(root.y, 240.0f, 1e-3f);
  pinned->Draw();
  EXPECT_EQ(marker.draws, 1);

  // The eye is at z = 6 looking towards lower z, so z = 10 is behind it. The anchor is also off
  // the axis, so a root that still moves cannot stay at the centre.
  anchor.SetPosition(50, 20, 10);  // behind the eye
  anchor.UpdateLocalMatrix();
  pinned->Update();
  EXPECT_TRUE(pinned->culled);
  EXPECT_TRUE(std::isfinite(root.x) && std::isfinite(root.y));
  EXPECT_NE(root.x, 320.0f);
  EXPECT_NE(root.y, 240.0f);
  EXPECT_EQ(root.z, 0.0f);
  pinned->Draw();
  EXPECT_EQ(marker.draws, 1);

  // Back in front: shown again. The offset's w never counts.
  anchor.SetPosition(1, 1, 0);
  anchor.UpdateLocalMatrix();
  pinned->anchorOffset = GRPVECTOR(0, 30, 0, 1);
  pinned->Update();
  EXPECT_FALSE(pinned->culled);
  const float x = root.x, y = root.y;
  EXPECT_GT(y, 240.0f);
  // Only w differs from the offset before. The same x and y, with w back at 1, show that the
  // update resets it before use.
  pinned->anchorOffset = GRPVECTOR(0, 30, 0, 7);
  pinned->Update();
  EXPECT_FLOAT_EQ(root.x, x);
  EXPECT_FLOAT_EQ(root.y, y);
  EXPECT_FLOAT_EQ(pinned->anchorOffset.w, 1.0f);

  // Unpinned: the root stays where it was last put.
  pinned->SetAnchor(nullptr);
  anchor.SetPosition(-3, -3, 0);
  anchor.UpdateLocalMatrix();
  pinned->Update();
  EXPECT_FLOAT_EQ(root.x, x);
}

TEST_F(EntityOverlay, BarClampsToTheMinimumThenTheMaximumAndFillsByTheMaximum) {
  OVERLAY::BAR* bar = overlay->AddBar();
  ASSERT_EQ(bar->parts.size(), 2u);
  EXPECT_EQ(bar->GetNode()->GetScale().y, 20.0f);  // until the first update
  EXPECT_EQ(bar->GetNode()->GetParent(), overlay->GetRootNode());
  EXPECT_EQ(bar->parts[1]->GetNode()->GetParent(), bar->GetNode());
  // The background sits at 0.1 and the fill at 0.2, so the two parts do not share a depth.
  EXPECT_FLOAT_EQ(bar->parts[0]->GetNode()->GetPosition().z, 0.1f);
  EXPECT_FLOAT_EQ(bar->parts[1]->GetNode()->GetPosition().z, 0.2f);
  EXPECT_EQ(scene.GetNodes().size(), 3u);  // the bar's and its parts' nodes
  // The two parts belong to the bar and are not items of the overlay, so the list holds the bar
  // alone.
  ASSERT_EQ(overlay->GetEntities().size(), 1u);

  // The value is raised to the minimum, then cut to the maximum, and divided by the maximum. With
  // 50..40 and value 20 it goes to 50, then 40, a full bar. With 10..40 and value 20 the ratio is
  // 20 / 40 = 0.5, not 10 / 30.
  const struct {
    float minimum, maximum, value;
    float expectedValue, expectedFill;
  } cases[] = {
      {0, 40, 50, 40, 1.0f},  {0, 40, -5, 0, 0.0f},
      {0, 40, 20, 20, 0.5f},  {10, 40, 20, 20, 0.5f},  // the minimum is not in the ratio
      {50, 40, 20, 40, 1.0f},                          // the maximum wins
      {0, 0, 5, 0, 0.0f},                              // no maximum: no fill rather than not a number
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " value " << c.value);
    bar->minimum = c.minimum;
    bar->maximum = c.maximum;
    bar->value = c.value;
    Frame(16);
    EXPECT_FLOAT_EQ(bar->value, c.expectedValue);
    EXPECT_FLOAT_EQ(bar->GetRatio(), c.expectedFill);
    // The fill's node is a child of the bar's, whose scale is the size in pixels, so its own x
    // scale is just the ratio: 0.5 in a bar 200 wide covers 100 pixels.
    const GRPVECTOR& fill = bar->parts[1]->GetNode()->GetScale();
    EXPECT_FLOAT_EQ(fill.x, c.expectedFill);
    EXPECT_FLOAT_EQ(fill.y, 1.0f);
    EXPECT_FLOAT_EQ(fill.z, 0.0f);
  }

  // Placement, size and colours are applied at every update.
  bar->position = GRPVECTOR(12, 34, 0.5f);
  bar->width = 200;
  bar->height = 8;
  bar->colours[1] = COLOR::GREEN;
  Frame(16);
  const GRPVECTOR& at = bar->GetNode()->GetPosition();
  EXPECT_FLOAT_EQ(at.x, 12);
  EXPECT_FLOAT_EQ(at.y, 34);
  EXPECT_FLOAT_EQ(at.z, 0.5f);
  const GRPVECTOR& size = bar->GetNode()->GetScale();
  EXPECT_FLOAT_EQ(size.x, 200);
  EXPECT_FLOAT_EQ(size.y, 8);
  EXPECT_FLOAT_EQ(size.z, 1);
  EXPECT_FLOAT_EQ(bar->parts[1]->color.g, 1.0f);
  EXPECT_FLOAT_EQ(bar->parts[0]->color.a, 0.5f);

  // A bound value beats one written directly.
  float health = 10;
  bar->minimum = 0;
  bar->maximum = 40;
  bar->boundValue = &health;
  bar->value = 30;
  Frame(16);
  EXPECT_FLOAT_EQ(bar->value, 10);
  EXPECT_FLOAT_EQ(bar->GetRatio(), 0.25f);
}

TEST_F(EntityOverlay, ButtonHitTestCountsEdgesInsideAndKeepsItsStateWhileHidden) {
  ScriptedMouse mouse;
  OVERLAY::BUTTON* button = overlay->AddButton(nullptr, &mouse);
  EXPECT_EQ(button->speed, 0.0f);
  EXPECT_EQ(button->GetShader(), SHADER::Get("texture"));
  // The button covers x 100 to 164 and y 50 to 114, and both ends count as inside: 164 hits,
  // 164.01 misses.
  button->GetNode()->SetPosition(100, 50, 0);  // 64 x 64 without a material

  // The states are 0 outside, 1 under the cursor and 2 clicked. A press at x = 99.9 gives 0, since
  // the position counts before the button does.
  const struct {
    float x, y;
    INPBUTTON::STATE left;
    int32_t state;
  } cases[] = {
      {130, 80, INPBUTTON::IDLE, 1},     {164, 80, INPBUTTON::IDLE, 1},  // right edge
      {130, 114, INPBUTTON::IDLE, 1},    {100, 50, INPBUTTON::IDLE, 1},  // top edge, corner
      {164.01f, 80, INPBUTTON::IDLE, 0}, {130, 114.01f, INPBUTTON::IDLE, 0}, {99.9f, 80, INPBUTTON::PRESSED, 0},
      {130, 80, INPBUTTON::PRESSED, 2},  {130, 80, INPBUTTON::HELD, 1},  // only the pressed state clicks
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "cursor " << c.x << ", " << c.y);
    mouse.Point(c.x, c.y);
    mouse.Left(c.left);
    Frame(16);
    EXPECT_EQ(button->GetState(), c.state);
    // The state is also written to the time, which icons use as their position in the cells; with
    // a speed of 0 nothing moves it on from there.
    EXPECT_EQ(button->time, static_cast<float>(c.state));
  }

  mouse.Point(130, 80);
  mouse.Left(INPBUTTON::PRESSED);
  Frame(16);
  ASSERT_EQ(button->state, 2);
  // A hidden button is not tested again at the update, so the 2 from the click remains although
  // the cursor has left. Query does not return that stored value.
  button->visible = false;
  mouse.Point(0, 0);
  Frame(16);
  EXPECT_EQ(button->state, 2);
  EXPECT_EQ(button->Query(), 0);
}

TEST_F(EntityOverlay, IconPlayModesAtTheEndOfTheirCells) {
  SheetMaterial sheet(64, 32, 4, 2);  // 8 cells
  const struct {
    int32_t mode;
    bool visibleAfter;
  } cases[] = {
      {OVERLAY::ICON::LOOP, true}, {OVERLAY::ICON::ONCE_THEN_FINISH, false}, {OVERLAY::ICON::ONCE_THEN_HIDE, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    OVERLAY::ICON* icon = overlay->AddIcon(&sheet.material, 0);
    EXPECT_FLOAT_EQ(icon->GetNode()->GetScale().x, 64);  // the whole image
    EXPECT_FLOAT_EQ(icon->GetNode()->GetScale().y, 32);
    icon->playMode = c.mode;
    // At 0.01 cells per millisecond a frame of 100 ms advances one cell: seven frames reach 7.0,
    // still inside the 8 cells, and the eighth reaches the end, where the mode decides.
    icon->speed = 0.01f;
    const size_t items = overlay->GetEntities().size();
    for (int frame = 1; frame < 8; frame++) Frame(100);
    EXPECT_EQ(icon->cellCount, 8);
    EXPECT_NEAR(icon->time, 7.0f, 1e-4f);
    Frame(100);  // 800 ms: the time reaches 8.0
    // The overlay has dropped the finished icon from its list, so the pointer must not be read
    // again and the checks below are skipped.
    if (c.mode == OVERLAY::ICON::ONCE_THEN_FINISH) {
      EXPECT_EQ(overlay->GetEntities().size(), items - 1);
      continue;
    }
    EXPECT_EQ(overlay->GetEntities().size(), items);
    EXPECT_EQ(icon->visible, c.visibleAfter);
    EXPECT_EQ(icon->time, 0.0f);
    // The icon was added last, so this takes it out of the list and later cases do not update it.
    overlay->GetEntities().pop_back();
  }
}

// Removing an item while walking the list can easily skip the next one, so two finished icons
// stand side by side between two containers that have to stay, in order.
TEST_F(EntityOverlay, AdjacentFinishedIconsLeaveInTheSameUpdate) {
  SheetMaterial sheet(32, 16, 2, 1);  // 2 cells
  OVERLAY::CONTAINER* before = overlay->AddContainer(10, 10);
  OVERLAY::ICON* first = overlay->AddIcon(&sheet.material, 0);
  OVERLAY::ICON* second = overlay->AddIcon(&sheet.material, 1);
  OVERLAY::CONTAINER* after = overlay->AddContainer(20, 20);
  for (OVERLAY::ICON* icon : {first, second}) {
    icon->playMode = OVERLAY::ICON::ONCE_THEN_FINISH;
    // 2000 ms at 0.001 adds 2.0 cells. The first icon goes from 0 to 2 and the second from 1 to 3,
    // so the end is met exactly in one case and passed in the other.
    icon->speed = 0.001f;
  }
  Frame(2000);  // both reach the end of their two cells
  EXPECT_EQ(overlay->GetEntities(), (std::vector<ENTITY*>{before, after}));
  EXPECT_EQ(overlay->Find("text"), nullptr);
}

TEST_F(EntityOverlay, PlayRecountsLogsRestartsAndShows) {
  SheetMaterial sheet(30, 10, 3, 1);
  // The last argument is the starting cell, so the time begins at 2 and the restart by Play is
  // visible as a drop to 0.
  OVERLAY::ICON* icon = overlay->AddIcon(&sheet.material, 2);
  EXPECT_EQ(icon->time, 2.0f);
  EXPECT_EQ(icon->GetShader(), SHADER::Get("texture_tint"));
  icon->visible = false;
  // The capture has to exist before Play is called, since it is what collects the line Play logs.
  LogCapture capture;
  icon->Play();
  EXPECT_EQ(icon->cellCount, 3);
  EXPECT_EQ(icon->time, 0.0f);
  EXPECT_TRUE(icon->visible);
  const std::vector<LogLine> lines = capture.From("QUORL::OVERLAY::ICON::Play");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 1);
  EXPECT_EQ(lines[0].text, "Play Overlay : 3");

  // A colour quad has no cells: it stays at its first cell while visible.
  OVERLAY::ICON* quad = overlay->AddColorQuad(1, 0, 0, 1);
  EXPECT_EQ(quad->GetShader(), SHADER::Get("diffuse"));
  EXPECT_EQ(quad->GetNode()->GetScale().x, 64.0f);
  Frame(30);
  EXPECT_EQ(quad->time, 0.0f);
  EXPECT_TRUE(quad->visible);
}

TEST_F(EntityOverlay, PlayAllOverBarsAndTextsChangesNothing) {
  OVERLAY::BAR* bar = overlay->AddBar();
  OVERLAY::TEXT* text = overlay->AddText("Vida", nullptr);
  // Both values are ones that an icon's Play would change: it would show the bar and set the
  // text's time back to 0.
  bar->visible = false;
  text->time = 5;
  overlay->PlayAll();
  EXPECT_FALSE(bar->visible);
  EXPECT_EQ(text->time, 5.0f);
  EXPECT_EQ(bar->time, 0.0f);
}

TEST_F(EntityOverlay, TextsTakeTheTruncatedSizeAndKeepTheirMeshForTheSameText) {
  // The fraction is cut off, not rounded: 16.9 gives a mesh of size 16.
  OVERLAY::TextSize = 16.9f;
  OVERLAY::TEXT* item = overlay->AddText("Ataque", nullptr);
  auto* mesh = dynamic_cast<QUORL::TEXT*>(item->GetMesh());
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetSize(), 16.0f);
  EXPECT_EQ(item->name, "text");
  EXPECT_FLOAT_EQ(item->outlineWidth, 0.03f);
  ASSERT_NE(item->GetMaterial(), nullptr);
  EXPECT_EQ(item->GetMaterial()->colour1.r, 1.0f);
  EXPECT_EQ(item->GetNode()->GetParent(), overlay->GetRootNode());

  // Taken before the call because the flag may already be set; setting the same text must leave
  // both the flag and the vertex count as they were, while a different text rebuilds the mesh.
  const bool changedBefore = mesh->IsChanged();
  const uint32_t vertices = mesh->GetVertexCount();
  item->SetText("Ataque");
  EXPECT_EQ(mesh->IsChanged(), changedBefore);
  EXPECT_EQ(mesh->GetVertexCount(), vertices);
  item->SetText("Defensa total");
  EXPECT_EQ(mesh->GetText(), "Defensa total");
  EXPECT_NE(mesh->GetVertexCount(), vertices);

  // Items without a text mesh ignore the call.
  OVERLAY::ICON* icon = overlay->AddIcon(nullptr, 0);
  icon->SetText("nada");
  EXPECT_EQ(icon->GetMesh(), MESH::ScreenQuad());
}

TEST_F(EntityOverlay, TagLaysOutIconTextAndBackdropOutsideTheRoot) {
  // The count has to be the same after AddTag, so neither the tag nor its three parts end up in
  // the entity registry.
  const int registered = ENTITY::GetRegistryCount();
  OVERLAY::TAG* tag = overlay->AddTag("Veneno", nullptr, nullptr);
  EXPECT_EQ(ENTITY::GetRegistryCount(), registered);
  EXPECT_EQ(tag->GetNode()->GetParent(), nullptr);
  ASSERT_EQ(tag->parts.size(), 3u);
  ENTITY* label = tag->parts[OVERLAY::TAG::Label];
  const float textWidth = label->GetBounds().width, textHeight = label->GetBounds().height;
  ASSERT_GT(textWidth, 0.0f);
  // The padding is 2% of the content's width on each side. For a text 100 wide that is 2, so the
  // label starts at 2 and the backdrop is 104 wide.
  const float padX = 0.02f * textWidth;
  EXPECT_FLOAT_EQ(label->GetNode()->GetPosition().x, padX);
  EXPECT_FLOAT_EQ(label->GetNode()->GetPosition().y, 0.0f);
  // Without a material the icon takes no width, which leaves the text alone to set the layout.
  EXPECT_FLOAT_EQ(tag->parts[OVERLAY::TAG::Icon]->GetNode()->GetScale().x, 0.0f);
  const GRPVECTOR& backdrop = tag->parts[OVERLAY::TAG::Backdrop]->GetNode()->GetScale();
  EXPECT_FLOAT_EQ(backdrop.x, textWidth + 2 * padX);
  EXPECT_FLOAT_EQ(backdrop.y, textHeight * 1.04f);

  // With a 4 x 2 sheet of 64 x 32 the icon is one 16 x 16 cell.
  SheetMaterial sheet(64, 32, 4, 2);
  OVERLAY::TAG* withIcon = overlay->AddTag("Veneno", &sheet.material, nullptr);
  ENTITY* icon = withIcon->parts[OVERLAY::TAG::Icon];
  EXPECT_FLOAT_EQ(icon->GetNode()->GetScale().x, 16.0f);
  EXPECT_FLOAT_EQ(icon->GetNode()->GetPosition().x, 10.0f);
  // The padding now follows icon and text together: for a text 100 wide it is 0.02 x 116 = 2.32,
  // and the label starts at 16 + 2.32 = 18.32.
  const float total = 16.0f + textWidth;
  EXPECT_FLOAT_EQ(withIcon->parts[OVERLAY::TAG::Label]->GetNode()->GetPosition().x, 16.0f + 0.02f * total);
  EXPECT_EQ(overlay->Find("text"), nullptr);  // the tag's text is a part, not an item
}

TEST_F(EntityOverlay, DeletingAnOverlayReleasesItsItemsAndTheirParts) {
  ScriptedMouse mouse;
  SheetMaterial sheet(16, 16, 1, 1);
  // Holds one item of each kind the overlay can create, plus one entity it was merely given, and
  // runs one update so that they are released after use and not just after creation.
  std::unique_ptr<OVERLAY> doomed(OVERLAY::Create(&scene, nullptr));
  doomed->AddIcon(&sheet.material, 0);
  doomed->AddColorQuad(0, 1, 0, 1);
  doomed->AddButton(&sheet.material, &mouse);
  doomed->AddContainer(30, 40);
  doomed->AddText("Turno", nullptr);
  doomed->AddBar();
  doomed->AddTag("Escudo", &sheet.material, nullptr);
  // Lives on the stack, so an overlay that deleted entities passed to AddEntity would free memory
  // that was not allocated with new.
  RecordingEntity outsider;
  doomed->AddEntity(&outsider);
  FrameMilliseconds = 16;
  doomed->Update();
  // The bar's node is the first in the scene's list although other items were added earlier, so
  // those did not register their nodes with the scene.
  NODE* barNode = scene.GetNodes().front();
  ASSERT_EQ(barNode->GetParent(), doomed->GetRootNode());
  doomed.reset();  // the sanitizer reports any item or part left behind
  EXPECT_EQ(outsider.draws, 0);
  // The scene keeps the bar's nodes and goes on updating them.
  EXPECT_EQ(barNode->GetParent(), nullptr);
  // The root node went with the overlay. A bar node still pointing to it as parent would make this
  // update read freed memory.
  scene.UpdateNodes();

  // A scene clearing itself releases its nodes before its objects.
  SCENE clearing;
  // Tests the opposite order: by the time this overlay is released the bar's nodes are already
  // gone, so its clean-up must not touch them. The scene owns it after Add, hence no delete here.
  OVERLAY* held = OVERLAY::Create(&clearing, nullptr);
  held->AddBar();
  held->AddTag("Furia", nullptr, nullptr);
  clearing.Add(held);
  clearing.Clear();
  EXPECT_TRUE(clearing.GetNodes().empty());
}

}  // namespace
