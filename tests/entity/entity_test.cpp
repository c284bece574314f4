// QUORL::ENTITY without a GL context: the shader table, clones, the shared
// default shader, the registry (locked, deleting derived entities whole),
// the update's clock and the tree print.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "APPLICATION.h"
#include "ENTITY.h"
#include "FONT.h"
#include "GRPAPPLICATION.h"
#include "IMAGE.h"
#include "LogCapture.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "MORPH.h"
#include "NODE.h"
#include "SHADER.h"
#include "SKELETON.h"
#include "TEXT.h"
#include "TEXTURE.h"
#include "TTF.h"
#include "font_fixture.h"

using QUORL::ENTITY;
using QUORL::MATERIAL;
using QUORL::MESH;
using QUORL::MORPH;
using QUORL::NODE;
using QUORL::SHADER;
using QUORL::SKELETON;
using QUORL::TEXTURE;

namespace {

// Base for the tests below. The entity registry, default shader and frame time are shared by the
// whole process, so each test must end with them emptied or exact counts such as 801 would depend
// on what ran before.
class EntityDrawable : public ::testing::Test {
 protected:
  void TearDown() override {
    // Entities go first, while the registered nodes, library meshes and shaders they may point at
    // still exist.
    ENTITY::DeleteAll();
    NODE::DeleteAll();
    MESH::LIBRARY::Destroy();
    SHADER::ClearAll();
    // Entities hold the address of this static object, so it is blanked by assignment. Sources
    // left in it would reach the next test, and one of them expects it to start empty.
    ENTITY::DefaultShader = SHADER();
    FrameMilliseconds = 0;
  }
};

TEST_F(EntityDrawable, SelectShaderFollowsTheTable) {
  // All bits set marks a row without a mesh. Zero cannot do that, because a mesh with no extra
  // attributes is a case of its own: it gives "diffuse", while no mesh gives "basic".
  enum : uint32_t { NoMesh = 0xFFFFFFFF };
  struct CASE {
    uint32_t meshFlags;
    std::vector<int32_t> slots;  // texture slots of the material
    bool material, skeleton, morph;
    const char* expected;
  };
  const uint32_t colours = MESH::ATTRIBUTE_COLORS, ids = MESH::ATTRIBUTE_MATERIALIDS;
  // Rows overlap on purpose to pin down precedence. Ids with slots 0 and 2 also fit
  // "multimaterial", yet "pbr" is expected. The same slots mean different things per family: 0 and
  // 2 give "pbr" and "skin_pbr", but with a morph only "morph_texture", since "morph_pbr" takes 2
  // and 14.
  const CASE cases[] = {
      {NoMesh, {}, false, false, false, "basic"},
      {0, {}, false, false, false, "diffuse"},
      {0, {}, true, false, false, "diffuse"},
      {colours, {}, false, false, false, "vertexcolor"},
      // Later rows win without a skeleton or morph.
      {colours, {0}, true, false, false, "light"},
      {ids, {0}, true, false, false, "multimaterial"},
      {ids, {}, false, false, false, "diffuse"},  // multi-material needs a material
      {ids, {0, 2}, true, false, false, "pbr"},
      {0, {2, 14}, true, false, false, "specular_glossiness"},
      // A skeleton decides alone, first match first.
      {0, {2, 14}, true, true, false, "skin_specular_glossiness"},
      {0, {}, false, true, false, "skindiffuse"},
      {ids, {14}, true, true, false, "skin_mm"},
      {0, {0, 2}, true, true, false, "skin_pbr"},
      {0, {0}, true, true, false, "skintexture"},
      {colours, {}, true, true, false, "skindiffuse"},
      {0, {0}, true, true, true, "skintexture"},  // the skeleton beats the morph
      // Without a skeleton a morph does.
      {0, {}, false, false, true, "morph_diffuse"},
      {0, {0, 2}, true, false, true, "morph_texture"},
      {0, {2, 14}, true, false, true, "morph_pbr"},
      {0, {14}, true, false, true, "morph_diffuse"},
  };
  // One texture fills every slot, as the choice depends on which slots are occupied and not on
  // what they hold.
  TEXTURE texture;
  for (const CASE& c : cases) {
    // Fresh objects for each row keep flags and slots from leaking into the next. The entity is
    // declared last, so it is destroyed before the parts it points at.
    MESH mesh;
    MATERIAL material;
    SKELETON skeleton;
    MORPH morph;
    ENTITY entity;
    if (c.meshFlags != NoMesh) {
      mesh.AddAttributeFlags(c.meshFlags);
      entity.SetMesh(&mesh);
    }
    for (int32_t slot : c.slots) material.SetTexture(slot, &texture);
    material.SetTexture(5, nullptr);  // an empty slot counts for nothing
    if (c.material) entity.SetMaterial(&material);
    if (c.skeleton) entity.SetSkeleton(&skeleton);
    if (c.morph) entity.SetMorph(&morph);
    EXPECT_EQ(entity.ChooseShaderName(), c.expected) << c.expected;
    // The name alone is not enough: the entity must also end up with the very object the shader
    // table returns for it, hence the pointer comparison.
    entity.SelectShader();
    EXPECT_EQ(entity.GetShader(), SHADER::Get(c.expected)) << c.expected;
  }
}

TEST_F(EntityDrawable, CloneHasItsOwnNodeAndSkeletonButSharesTheRest) {
  // These locals end with the test body, before TearDown deletes the source and its clone.
  // Deleting an entity therefore must not reach through pointers to parts it does not own.
  MESH mesh;
  MATERIAL material, sub;
  SKELETON skeleton;
  skeleton.AddBone()->name = "hip";
  ENTITY* source = ENTITY::Create();
  source->name = "card";
  source->CreateNode();
  source->GetNode()->SetName("card node");
  source->GetNode()->SetPosition(1, 2, 3);
  source->SetMesh(&mesh);
  source->SetMaterial(&material);
  source->AddSubMaterial(&sub);
  source->SetSkeleton(&skeleton);
  source->color = QUORL::COLOR(0.5f, 0.25f, 1, 1);
  source->tag = 7;
  // The back pointer is set before cloning so the checks below can tell that the copied skeleton
  // is bound to the clone while this one keeps its source.
  skeleton.entity = source;

  // Counted after the source was registered, so the one extra entry can only be the clone
  // registering itself.
  const int before = ENTITY::GetRegistryCount();
  ENTITY* clone = ENTITY::Clone(source);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(ENTITY::GetRegistryCount(), before + 1);
  EXPECT_EQ(clone->name, "card");
  EXPECT_EQ(clone->GetMesh(), &mesh);
  EXPECT_EQ(clone->GetMaterial(), &material);
  EXPECT_EQ(clone->GetSubMaterials(), std::vector<MATERIAL*>{&sub});
  EXPECT_EQ(clone->color.b, 1.0f);
  EXPECT_EQ(clone->tag, 7);

  ASSERT_NE(clone->GetNode(), source->GetNode());
  EXPECT_EQ(clone->GetNode()->GetName(), "card node");
  // With a shared node this would turn the source's x from 1 into 9.
  clone->GetNode()->SetPosition(9, 9, 9);
  EXPECT_EQ(source->GetNode()->GetPosition().x, 1.0f);

  ASSERT_NE(clone->GetSkeleton(), &skeleton);
  ASSERT_EQ(clone->GetSkeleton()->GetBoneCount(), 1);
  EXPECT_NE(clone->GetSkeleton()->GetBones()[0], skeleton.GetBones()[0]);
  EXPECT_EQ(clone->GetSkeleton()->GetBones()[0]->name, "hip");
  EXPECT_EQ(clone->GetSkeleton()->entity, clone);
  EXPECT_EQ(skeleton.entity, source);
  // The clone's skeleton goes with the clone (DeleteAll in TearDown);
  // the source's stays its maker's.
  EXPECT_EQ(ENTITY::Clone(nullptr), nullptr);
}

TEST_F(EntityDrawable, EveryEntityKeepingTheDefaultSeesItReplaced) {
  ENTITY* first = ENTITY::Create();
  ENTITY* second = ENTITY::Create();
  ENTITY* own = ENTITY::Create();
  own->SetShader(SHADER::Get("basic"));
  EXPECT_EQ(first->GetShader(), &ENTITY::DefaultShader);
  EXPECT_TRUE(ENTITY::DefaultShader.sources.empty());

  SHADER::RegisterDefaults();
  // Copies the contents and leaves the address alone, so the two entities still pointing at the
  // default see the new program without being touched, while the third keeps "basic".
  ENTITY::DefaultShader = *SHADER::Get("light");  // as a light's first update does
  EXPECT_EQ(first->GetShader(), second->GetShader());
  EXPECT_EQ(second->GetShader()->name, "light");
  EXPECT_FALSE(second->GetShader()->sources.empty());
  EXPECT_EQ(own->GetShader(), SHADER::Get("basic"));
}

// An entity kind of its own, as the scene, overlay items and particles are.
class Derived : public ENTITY {
 public:
  explicit Derived(std::vector<std::string>* log) : log(log) {}
  // Runs on deletion through an ENTITY pointer only because the base destructor is virtual. The
  // log is borrowed and must outlive the object.
  ~Derived() override { log->push_back("derived gone"); }
  std::vector<std::string>* log;
};

TEST_F(EntityDrawable, RegistryIsLockedAndDeletesDerivedEntitiesWhole) {
  LogCapture capture;
  std::vector<std::string> log;
  // Allocated with new because the registry deletes what is registered with it.
  auto* derived = new Derived(&log);
  derived->name = "overlay";
  // Registered ahead of the threads so that it is the first entity deleted and its line is the
  // first one logged.
  ENTITY::Register(derived);

  std::vector<std::thread> threads;
  // Four threads adding 200 entities each, plus the derived one, make 801. An unlocked registry
  // could lose entries or corrupt its storage here.
  for (int t = 0; t < 4; t++)
    threads.emplace_back([] {
      for (int i = 0; i < 200; i++) ENTITY::Create();
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(ENTITY::GetRegistryCount(), 801);

  // Called here and not left to TearDown, because the log and the capture are locals that would be
  // gone by then.
  ENTITY::DeleteAll();
  EXPECT_EQ(ENTITY::GetRegistryCount(), 0);
  EXPECT_EQ(log, std::vector<std::string>{"derived gone"});
  const std::vector<LogLine> lines = capture.From("QUORL::ENTITY::~ENTITY");
  ASSERT_EQ(lines.size(), 801u);
  EXPECT_EQ(lines[0].level, QUORL::DEBUG::LEVEL_VERBOSE);  // a line for every entity
  // The whole 64-bit address, then the name.
  char expected[64];
  // The prefix takes 16 characters, a 64-bit address with 0x at most 18 and the name with its
  // space 8, so 42 fit the buffer. Formatting with %p keeps the expectation in the platform's own
  // pointer notation.
  std::snprintf(expected, sizeof(expected), "Deleting Entity %p overlay", static_cast<void*>(derived));
  EXPECT_EQ(lines[0].text, expected);
}

TEST_F(EntityDrawable, ApplicationTeardownReleasesEntitiesAndTheDefaultProgram) {
  ENTITY::Create();
  // Gives the node registry something to release as well.
  ENTITY::Create()->CreateNode();
  SHADER::RegisterDefaults();
  // Filled first, since the last check would otherwise pass on a default shader that had been
  // empty all along.
  ENTITY::DefaultShader = *SHADER::Get("light");
  QUORL::APPLICATION::DestroyAll();
  EXPECT_EQ(ENTITY::GetRegistryCount(), 0);
  EXPECT_EQ(NODE::GetRegistryCount(), 0);
  EXPECT_TRUE(ENTITY::DefaultShader.sources.empty());
}

TEST_F(EntityDrawable, UpdateAddsTheApplicationFrameTimeTimesSpeedAndMovesTheNode) {
  ENTITY entity;
  entity.CreateNode();
  entity.GetNode()->SetPosition(2, 0, 0);
  entity.SetSpeed(0.5f);
  // Each update adds frame time times speed: 16 x 0.5 = 8, then 16 after the second. The bare
  // entity below gets 16 from a single update, so the initial speed is 1.
  FrameMilliseconds = 16;
  entity.Update();
  EXPECT_FLOAT_EQ(entity.time, 8.0f);
  entity.Update();
  EXPECT_FLOAT_EQ(entity.time, 16.0f);
  // Element 12 is the x translation. The test never refreshes the node's matrix itself, so Update
  // must have done it.
  EXPECT_FLOAT_EQ(entity.GetModelMatrix().elements[12], 2.0f);

  ENTITY bare;  // no node: the clock still runs, the model is the identity
  bare.Update();
  EXPECT_FLOAT_EQ(bare.time, 16.0f);
  EXPECT_FLOAT_EQ(bare.GetModelMatrix().elements[0], 1.0f);
}

TEST_F(EntityDrawable, ShowTreePutsOneTabPerLevel) {
  LogCapture capture;
  ENTITY entity;
  entity.name = "hero";
  entity.ShowTree(2);
  entity.ShowTree(0);
  const std::vector<LogLine> lines = capture.From("QUORL::ENTITY::ShowTree");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "\t\tName: hero");
  EXPECT_EQ(lines[0].level, 1);
  EXPECT_EQ(lines[1].text, "Name: hero");
}

TEST_F(EntityDrawable, OutlineBoundsAndModelMatrix) {
  ENTITY entity;
  entity.outlineColor = QUORL::COLOR(1, 0, 0, 1);
  entity.outlineWidth = 3;
  // The argument is the state asked about: an entity not yet outlined answers true for 0 and false
  // for 1.
  EXPECT_TRUE(entity.IsOutlined(0));
  EXPECT_FALSE(entity.IsOutlined(1));
  EXPECT_TRUE(entity.SetOutline(true));
  EXPECT_TRUE(entity.IsOutlined(1));
  // Switching the outline on resets its colour and width, here green from 0 to 1 and width from 3
  // to 1. Custom values must be set after SetOutline.
  EXPECT_EQ(entity.outlineColor.g, 1.0f);
  EXPECT_EQ(entity.outlineWidth, 1.0f);

  MESH* box = MESH::Box(false);
  entity.SetMesh(box);
  entity.UpdateBounds();
  EXPECT_FLOAT_EQ(entity.GetBounds().width, box->GetBounds().maxX - box->GetBounds().minX);
  // Keeps the comparison above from passing with both widths at zero.
  EXPECT_GT(entity.GetBounds().width, 0.0f);

  // The node's geometry matrix follows its world (here local) matrix.
  NODE node;
  node.SetPosition(1, 0, 0);
  node.SetGeometryTransform(0, 5, 0, 0, 0, 0, 1, 1, 1);
  // No entity update runs in this part, so the node's matrix has to be refreshed by hand before
  // the model matrix is read.
  node.UpdateLocalMatrix();
  entity.SetNode(&node);
  // The geometry offset moves the origin to (0, 5, 0) and the node's position then adds 1 in x.
  const GRPVECTOR origin = entity.GetModelMatrix().TransformPoint(0, 0, 0);
  EXPECT_FLOAT_EQ(origin.x, 1.0f);
  EXPECT_FLOAT_EQ(origin.y, 5.0f);
}

// ---------------------------------------------------------------- text entities

class EntityDrawableText : public EntityDrawable {
 protected:
  static void SetUpTestSuite() { FontFolder::Make(); }
  static void TearDownTestSuite() { FontFolder::Remove(); }
  void TearDown() override {
    // The distance field switch is global and would change the shader of text made by later tests.
    // The base teardown then deletes entities and meshes before the fonts and materials they use.
    QUORL::TTF::SetSignedDistanceField(false);
    EntityDrawable::TearDown();
    QUORL::FONT::LIBRARY::Destroy();
    QUORL::MATERIAL::LIBRARY::Destroy();
    QUORL::IMAGECACHE::DestroyInstance();
  }
};

TEST_F(EntityDrawableText, TextOfTheCurrentFontAtItsPixelHeight) {
  QUORL::BOUNDINGBOXFLAG box;
  box.width = 400;
  // Bit 0 asks for the text to be laid out, and the whole value comes back as the alignment, 3.
  box.flag = 3;
  ENTITY* entity = ENTITY::CreateText("Victoria!", box, 0);
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(ENTITY::GetRegistryCount(), 1);
  EXPECT_EQ(entity->name, "text");

  QUORL::FONT* font = QUORL::FONT::GetCurrent();
  ASSERT_NE(font, nullptr);
  auto* text = dynamic_cast<QUORL::TEXT*>(entity->GetMesh());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetText(), "Victoria!");
  // The caller passes no size: it is taken from the current font's pixel height.
  EXPECT_EQ(text->GetSize(), 64.0f);
  EXPECT_EQ(font->GetPixelHeight(), 64);
  EXPECT_EQ(text->GetLayoutBox().width, 400.0f);
  EXPECT_EQ(text->GetAlignment(), 3);
  EXPECT_GT(text->GetVertexCount(), 0u);

  EXPECT_EQ(entity->GetShader(), SHADER::Get("text"));
  ASSERT_NE(entity->GetNode(), nullptr);
  EXPECT_EQ(entity->GetNode()->GetScale().x, 1.0f);
  EXPECT_EQ(entity->GetNode()->GetScale().z, 1.0f);
  ASSERT_NE(entity->GetMaterial(), nullptr);
  // The material is the font's own object, not a copy, so changing it through one text entity
  // affects the others using that font.
  EXPECT_EQ(entity->GetMaterial(), font->GetMaterial());
  EXPECT_EQ(entity->GetMaterial()->colour1.g, 1.0f);
  EXPECT_EQ(entity->GetMaterial()->colour1.a, 1.0f);
  EXPECT_FLOAT_EQ(entity->outlineWidth, 0.03f);

  QUORL::TTF::SetSignedDistanceField(true);
  EXPECT_EQ(ENTITY::CreateText("x", box, 0)->GetShader(), SHADER::Get("textsdf"));
}

TEST_F(EntityDrawableText, FlagBitZeroGivesAnEmptyMeshTheLibraryKeeps) {
  // Taken beforehand so that the check below shows the empty mesh was added to the library, whose
  // Destroy in TearDown then releases it.
  const int meshes = MESH::LIBRARY::Instance()->GetCount();
  ENTITY* entity = ENTITY::CreateText("never laid out", QUORL::BOUNDINGBOXFLAG(), 1);
  ASSERT_NE(entity->GetMesh(), nullptr);
  // A plain MESH stands in for the TEXT, so callers must test this cast before using text methods.
  // Shader and outline width are set up all the same.
  EXPECT_EQ(dynamic_cast<QUORL::TEXT*>(entity->GetMesh()), nullptr);
  EXPECT_EQ(entity->GetMesh()->GetVertexCount(), 0u);
  EXPECT_EQ(MESH::LIBRARY::Instance()->GetCount(), meshes + 1);
  EXPECT_EQ(entity->GetShader(), SHADER::Get("text"));
  EXPECT_FLOAT_EQ(entity->outlineWidth, 0.03f);
}

}  // namespace
