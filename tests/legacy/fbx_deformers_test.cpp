// The text FBX reader's skin, morph and animation loaders, the set-up after
// the connections and the clean-up after a failed load: skeleton sizes,
// clusters whose indices and weights stay paired, bind-pose entries, blend
// shapes, stacks, layers, curve nodes with their codes and defaults, curves
// with their attribute words, programs, cameras, unit scale and poses given
// to skins.
//
// The documents come from tools/fbxgen.py through
// tests/data/fbx/make_fixtures.py, run once per suite.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <memory>
#include <string>

#include "GRPANIMATION.h"
#include "GRPCAMERA.h"
#include "GRPELEMENT.h"
#include "GRPFILE3DFBX.h"
#include "GRPMATERIAL.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "LogCapture.h"
#include "RESOURCEFOLDERS.h"
#include "TempDirectory.h"

namespace {

// Loads generated text FBX files through GRPFILE3DFBX and checks the records that its deformer and
// animation loaders leave in the reader's public maps. The files are made once for the suite,
// while each test starts with a new reader and a new object lent to it. A test loads a file by
// name, finds records by name or map position, then checks their values, the log lines and who
// owns them: a record taken out of a map and given to the object outlives the reader's clean-up,
// the rest go with the reader. The mutation test at the end uses a reader and target of its own
// for every altered file.
int CountHolding(const LogCapture& log, const std::string& text) {
  return static_cast<int>(std::count_if(log.lines.begin(), log.lines.end(), [&](const LogLine& line) {
    return line.text.find(text) != std::string::npos;
  }));
}

// The first record of the map whose name is given.
template <class V>
V Named(ZMAP<int64_t, V>& map, const std::string& name) {
  // The maps are keyed by id, so a name has to be searched for one record at a time.
  for (uint32_t i = 0; i < map.GetSize(); i++)
    if (map.FastGetElement(i)->GetName() == name) return map.FastGetElement(i);
  // Callers assert on this null before they read the record.
  return nullptr;
}

// Holds the folder in a static, as the generator starts a Python process and its output can serve
// every test. The reader keeps a pointer to the object, which sets the order in which the two are
// let go.
class FbxDeformers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root = MakeTempFolder("quorlfbxdeformers");
    ASSERT_FALSE(root.empty());
    std::filesystem::create_directories(root + "/graphics");
    const std::string command =
        "/usr/bin/python3 " QUORL_TEST_DATA_DIR "/fbx/make_fixtures.py " + root + "/graphics/gen";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(root); }

  void SetUp() override {
    RESOURCEFOLDERS::Instance()->SetBase(root);
    reader = std::make_unique<GRPFILE3DFBX>();
    object = std::make_unique<GRPOBJECT>();
    // The object is lent, not given: the unique_ptr still owns it, and the reader must not delete
    // it, even after a failed load.
    reader->SetObject(object.get());
    reader->SetLogFlags(GRPFILE3D::LOG_ERRORS | GRPFILE3D::LOG_WARNINGS | GRPFILE3D::LOG_OBJECTS);
  }
  void TearDown() override {
    // The reader goes first, while the object it points to still exists.
    reader.reset();
    object.reset();
    GRPMATERIALLIBRARY::DestroyInstance();
    RESOURCEFOLDERS::Destroy();
  }

  // True only if the reader gives back the very object it was lent; any other result counts as a
  // failed load.
  bool Load(const std::string& name) { return reader->Load("gen/" + name) == object.get(); }

  static std::string root;
  std::unique_ptr<GRPFILE3DFBX> reader;
  std::unique_ptr<GRPOBJECT> object;
};

std::string FbxDeformers::root;

// ---------------------------------------------------------------- skins

TEST_F(FbxDeformers, SkinsClustersAndSkeletonAttributes) {
  LogCapture log;
  ASSERT_TRUE(Load("deformers.fbx"));
  ASSERT_EQ(reader->LimbAttributes.GetSize(), 1u);
  EXPECT_EQ(reader->LimbAttributes.FastGetElement(0)->GetSize(), 2.5f);
  EXPECT_EQ(reader->GetKind(reader->LimbAttributes.FastGetKey(0)), GRPFILE3DFBX::KIND_SKELETON_ATTRIBUTE);

  ASSERT_EQ(reader->Skins.GetSize(), 1u);
  EXPECT_EQ(reader->Skins.FastGetElement(0)->GetName(), "Deformer::Body");
  // The record's own id has to agree with its key in the map, since either may be used to reach
  // it.
  EXPECT_EQ(reader->Skins.FastGetElement(0)->GetID(), reader->Skins.FastGetKey(0));

  // The zero weight goes with its index: the pairs stay (4, 0.5), (6, 0.5).
  GRPSKIN::CLUSTER* paired = Named(reader->SkinClusters, "SubDeformer::Paired");
  ASSERT_NE(paired, nullptr);
  ASSERT_EQ(paired->indices.GetSize(), 2u);
  ASSERT_EQ(paired->weights.GetSize(), 2u);
  EXPECT_EQ(paired->indices.Get(0), 4);
  EXPECT_EQ(paired->indices.Get(1), 6);
  EXPECT_EQ(paired->weights.Get(0), 0.5);
  EXPECT_EQ(paired->weights.Get(1), 0.5);
  // The matrix counts from 1 to 16, so an element read out of order or transposed shows up at
  // once.
  for (int i = 0; i < 16; i++) EXPECT_EQ(paired->transform[i], static_cast<float>(i + 1));
  EXPECT_EQ(paired->transformLink[0], 2.0f);
  EXPECT_EQ(paired->transformLink[15], 1.0f);

  // Unequal lists keep the pairs they have, with a warning each.
  GRPSKIN::CLUSTER* few = Named(reader->SkinClusters, "SubDeformer::FewWeights");
  GRPSKIN::CLUSTER* many = Named(reader->SkinClusters, "SubDeformer::ManyWeights");
  ASSERT_TRUE(few && many);
  // The shorter list decides: three indices with two weights keep two pairs, and one index with
  // three weights keeps one.
  EXPECT_EQ(few->indices.GetSize(), 2u);
  EXPECT_EQ(few->weights.GetSize(), 2u);
  EXPECT_EQ(few->weights.Get(1), 0.75);
  EXPECT_EQ(many->indices.GetSize(), 1u);
  ASSERT_EQ(many->weights.GetSize(), 1u);
  // This exact comparison holds only if the weight is kept in double precision; 0.1 rounded to a
  // float would differ.
  EXPECT_EQ(many->weights.Get(0), 0.1);
  EXPECT_EQ(CountHolding(log, "Cluster SubDeformer::FewWeights has 3 indices and 2 weights; 2 pairs kept"), 1);
  EXPECT_EQ(CountHolding(log, "Cluster SubDeformer::ManyWeights has 1 indices and 3 weights; 1 pairs kept"), 1);
}

TEST_F(FbxDeformers, APoseGivesOneEntryPerPoseNode) {
  ASSERT_TRUE(Load("deformers.fbx"));
  ASSERT_EQ(reader->PoseNodes.GetSize(), 3u);
  const char* names[] = {"Model::Hip", "Model::Spot", "Model::Body"};
  // Each entry's matrix begins with its place plus one, so the entry for "Model::Spot" must hold
  // 2. An entry paired with its neighbour's matrix or node fails.
  for (uint32_t i = 0; i < 3; i++) {
    GRPSKIN::POSE::NODE* entry = reader->PoseNodes.FastGetElement(i);
    ASSERT_NE(entry->GetNode(), nullptr) << i;
    EXPECT_EQ(entry->GetNode()->GetName(), names[i]);
    // Pose entries are filed under the id of the node they pose, not under one of their own.
    EXPECT_EQ(entry->GetNode()->GetID(), reader->PoseNodes.FastGetKey(i));
    EXPECT_EQ(entry->bindMatrix[0], static_cast<float>(i + 1));
    EXPECT_EQ(entry->bindMatrix[1], 0.0f);
  }
}

TEST_F(FbxDeformers, BlendShapesAndTheirShapes) {
  ASSERT_TRUE(Load("deformers.fbx"));
  // Blend shapes have a map apart from the skins, although both are named "Deformer::" in the
  // file.
  ASSERT_EQ(reader->Deformers.GetSize(), 1u);
  EXPECT_EQ(reader->Deformers.FastGetElement(0)->GetName(), "Deformer::Smile");
  ASSERT_EQ(reader->SubDeformers.GetSize(), 1u);
  EXPECT_EQ(reader->SubDeformers.FastGetElement(0)->GetName(), "SubDeformer::Grin");
  ASSERT_EQ(reader->Shapes.GetSize(), 1u);
  GRPSUBDEFORMER::SHAPE* shape = reader->Shapes.FastGetElement(0);
  ASSERT_EQ(shape->indices.GetSize(), 2u);
  EXPECT_EQ(shape->indices.Get(1), 9);
  ASSERT_EQ(shape->vertices.GetSize(), 2u);
  // As written, no axis mapping; the one normal goes to the first vertex.
  EXPECT_EQ(shape->vertices.Get(1)->x, 4.0f);
  EXPECT_EQ(shape->vertices.Get(1)->z, 6.0f);
  EXPECT_EQ(shape->vertices.Get(0)->nz, 1.0f);
  // With fewer normals than vertices, the vertices left over have a zero normal.
  EXPECT_EQ(shape->vertices.Get(1)->nz, 0.0f);
}

// ---------------------------------------------------------------- animation

TEST_F(FbxDeformers, ChannelAndPropertyCodes) {
  // The whole label must match, prefix and case included: "d|X" gives 2, while "d|x" and a bare
  // "X" give 0, the code for a label that is not known. Two labels may share a code, as
  // "d|FieldOfViewX" and "d|FieldOfViewY" do with 20.
  const struct {
    const char16_t* name;
    int channel;
  } channels[] = {{u"d|X", 2},
                  {u"d|Y", 3},
                  {u"d|Z", 4},
                  {u"d|R", 15},
                  {u"d|G", 16},
                  {u"d|B", 17},
                  {u"d|Visibility", 1},
                  {u"d|DiffuseFactor", 11},
                  {u"d|SpecularFactor", 12},
                  {u"d|ShininessExponent", 10},
                  {u"d|Intensity", 14},
                  {u"d|FieldOfView", 19},
                  {u"d|FieldOfViewX", 20},
                  {u"d|FieldOfViewY", 20},
                  {u"d|TransparencyFactor", 13},
                  {u"d|DeformPercent", 8},
                  {u"d|UserValue", 9},
                  {u"d|value", 9},
                  {u"d|x", 0},
                  {u"X", 0},
                  {u"", 0}};
  for (const auto& row : channels)
    EXPECT_EQ(GRPFILE3DFBX::GetAnimationChannel(GRPSTRING(row.name)), row.channel)
        << GRPSTRING(row.name).ConvertToStdString();
  // Property types are numbered apart from channels, so the two codes must not be mixed:
  // Visibility is type 4 but channel 1. FieldOfViewX and FieldOfViewY, one channel above, are two
  // types here, 15 and 16. Again 0 means not known.
  const struct {
    const char16_t* name;
    int type;
  } types[] = {{u"T", 1},
               {u"R", 2},
               {u"S", 3},
               {u"Visibility", 4},
               {u"DiffuseColor", 5},
               {u"Color", 5},
               {u"DiffuseFactor", 6},
               {u"SpecularColor", 7},
               {u"EmissiveColor", 8},
               {u"AmbientColor", 9},
               {u"ShininessExponent", 10},
               {u"SpecularFactor", 11},
               {u"TransparencyFactor", 12},
               {u"FieldOfView", 14},
               {u"FieldOfViewX", 15},
               {u"FieldOfViewY", 16},
               {u"Intensity", 17},
               {u"Roll", 18},
               {u"DeformPercent", 21},
               {u"UserValue", 22},
               {u"value", 22},
               {u"lockInfluenceWeights", 0},
               {u"t", 0}};
  for (const auto& row : types)
    EXPECT_EQ(GRPFILE3DFBX::GetAnimationPropertyType(GRPSTRING(row.name)), row.type)
        << GRPSTRING(row.name).ConvertToStdString();
}

TEST_F(FbxDeformers, StacksLayersAndCurveNodes) {
  LogCapture log;
  // This has to come before the load, because it is the load that hands stacks over to the
  // control.
  object->SetAnimationControl(nullptr);  // the stack stays the reader's
  ASSERT_TRUE(Load("deformers.fbx"));
  ASSERT_EQ(reader->AnimationStacks.GetSize(), 1u);
  GRPANIMATION::STACK* stack = reader->AnimationStacks.FastGetElement(0);
  // The stack bears the name of the file, while the layer below keeps its label.
  EXPECT_EQ(stack->GetName(), "deformers.fbx");
  EXPECT_EQ(stack->GetRangeStart(), 0);
  EXPECT_EQ(stack->GetRangeEnd(), 0);
  ASSERT_EQ(reader->AnimationLayers.GetSize(), 1u);
  EXPECT_EQ(reader->AnimationLayers.FastGetElement(0)->GetName(), "AnimLayer::Base");

  // Visibility and S load; the unknown and the short labels fail.
  ASSERT_EQ(reader->AnimationNodes.GetSize(), 2u);
  GRPANIMATION::NODE* visibility = Named(reader->AnimationNodes, "AnimCurveNode::Visibility");
  ASSERT_NE(visibility, nullptr);
  EXPECT_EQ(visibility->GetPropertyType(), 4);
  // The reader's text is the label without its "AnimCurveNode::" prefix, the form that the
  // property type is looked up by.
  EXPECT_EQ(visibility->readerText, "Visibility");
  // The size is checked as well as the value: the default is zero, and a zero alone would not show
  // that an entry was stored.
  ASSERT_EQ(visibility->GetDefaultValues().GetSize(), 1u);
  EXPECT_EQ(visibility->GetDefaultValues().Get(1), 0.0f);
  EXPECT_EQ(reader->GetKind(visibility->GetID()), GRPFILE3DFBX::KIND_ANIMATION_CURVE_NODE);
  GRPANIMATION::NODE* scale = Named(reader->AnimationNodes, "AnimCurveNode::S");
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->GetPropertyType(), 3);
  // Only channel 1 takes a default, whatever the node animates.
  EXPECT_EQ(scale->GetDefaultValues().GetSize(), 1u);
  EXPECT_EQ(scale->GetDefaultValues().Get(1), 0.25f);

  EXPECT_EQ(CountHolding(log, "Unknown animation type lockInfluenceWeights"), 1);
  EXPECT_EQ(CountHolding(log, "Warning unrecognized or unsupported type"), 2);
  EXPECT_EQ(CountHolding(log, "ABC"), 1);  // the skip warning, with the label
}

TEST_F(FbxDeformers, CurvesKeepTheirKeysAndAttributeWords) {
  LogCapture log;
  ASSERT_TRUE(Load("deformers.fbx"));
  GRPANIMATION::CURVE* bits = Named(reader->AnimationCurves, "AnimCurve::Bits");
  ASSERT_NE(bits, nullptr);
  ASSERT_EQ(bits->keyTimes.size(), 2u);
  // 46186158000 FBX time units are one second, so the second key lies one second after the start.
  EXPECT_EQ(bits->keyTimes[1], 46186158000);
  EXPECT_EQ(bits->keyValues[1], 2.5);
  ASSERT_EQ(bits->attributeFlags.size(), 1u);
  EXPECT_EQ(bits->attributeFlags[0], 24836);
  // One set of attributes serves both keys: its reference count is 2, equal to the number of keys,
  // and its four data words follow.
  EXPECT_EQ(bits->attributeRefCounts, std::vector<int32_t>{2});
  ASSERT_EQ(bits->attributeData.size(), 4u);
  const float expected[] = {0.5f, -1.0f, -1.0f, 3.25f};
  // The words are integers that carry the bits of floats, so they are reinterpreted, not
  // converted: 0.5f is held as 1056964608, and a numeric cast would give that large number instead
  // of 0.5.
  for (size_t i = 0; i < 4; i++)
    EXPECT_EQ(std::bit_cast<float>(static_cast<uint32_t>(bits->attributeData[i])), expected[i]) << i;

  // Three times and two values: the keys that pair up stay.
  GRPANIMATION::CURVE* uneven = Named(reader->AnimationCurves, "AnimCurve::Uneven");
  ASSERT_NE(uneven, nullptr);
  EXPECT_EQ(uneven->keyTimes.size(), 2u);
  EXPECT_EQ(uneven->keyValues.size(), 2u);
  EXPECT_EQ(CountHolding(log, "has 3 key times and 2 key values; 2 keys kept"), 1);
}

// ---------------------------------------------------------------- setup

TEST_F(FbxDeformers, SetupPicksTheDefaultCameraAndScalesTheRoot) {
  // The cameras are added by hand before the load, Cam0 at index 0 and Cam1 at index 1. The first
  // file selects Cam1; the second selects none, so the first camera is taken, or -1 when the
  // object has no camera.
  const struct {
    const char* file;
    bool cameras;
    int index;
  } cases[] = {
      {"deformers.fbx", true, 1}, {"deformers_no_camera.fbx", true, 0}, {"deformers_no_camera.fbx", false, -1}};
  for (const auto& row : cases) {
    // Each row needs a fresh pair. SetUp replaces the reader before the object, so the old reader
    // is deleted while its object still exists.
    SetUp();
    if (row.cameras)
      for (const char* name : {"Model::Cam0", "Model::Cam1"}) {
        auto* camera = new GRPCAMERA();
        camera->SetName(name);
        object->AddCamera(camera);
      }
    ASSERT_TRUE(Load(row.file)) << row.file;
    EXPECT_EQ(object->GetDefaultCameraIndex(), row.index) << row.file << " " << row.cameras;
    ASSERT_NE(object->GetRootNode(), nullptr);
    EXPECT_FLOAT_EQ(object->GetRootNode()->GetScale().x, 4.0f);  // 2 / 0.5
  }
}

TEST_F(FbxDeformers, SetupGivesEverySkinItsOwnPose) {
  ASSERT_TRUE(Load("deformers.fbx"));
  // What the connections will do: the skin handed to an element of the
  // object leaves the reader's map. Two elements share the one skin record
  // here through a second skin made by hand.
  GRPSKIN* skin = reader->Skins.FastGetElement(0);
  // Delete drops the map's entry but not the skin itself, which is why the pointer is fetched
  // first and is still good afterwards.
  reader->Skins.Delete(reader->Skins.FastGetKey(0));
  auto* element = new GRPELEMENT();
  element->SetSkin(skin);
  object->AddElement(element);
  auto* other = new GRPELEMENT();
  other->SetSkin(new GRPSKIN());
  object->AddElement(other);

  // Load has already run the set-up once, but then the skin was still in the reader's map and no
  // element carried it. The second run finds both skins on the object's elements.
  EXPECT_TRUE(reader->Setup(object.get()));
  ASSERT_EQ(object->GetPoses().GetSize(), 2u);
  for (GRPSKIN* each : {skin, other->GetSkin()}) {
    ASSERT_NE(each->GetPose(), nullptr);
    ZVECTOR<GRPSKIN::POSE::NODE*>* entries = each->GetPoseNodes();
    ASSERT_EQ(entries->GetSize(), 3u);
    EXPECT_EQ(entries->Get(0)->GetNode(), reader->PoseNodes.FastGetElement(0)->GetNode());
    // The third entry's matrix begins with 3 in the reader, so the skin's copy must as well.
    EXPECT_EQ(entries->Get(2)->bindMatrix[0], 3.0f);
  }
  // The skins name the same nodes through entries of their own, so changing a bind matrix in one
  // pose does not alter the other.
  EXPECT_NE(skin->GetPoseNodes()->Get(0), other->GetSkin()->GetPoseNodes()->Get(0));

  // The reader's own entries go with it; the limb they name stays where it is.
  GRPNODE* hip = object->FindNode("Model::Hip");
  ASSERT_NE(hip, nullptr);
  // A parent given by hand makes a detach visible: if deleting the reader's entries touched the
  // hip, GetParent would no longer return this node.
  GRPNODE* parent = object->CreateNode();
  hip->AttachTo(parent);
  reader.reset();
  EXPECT_EQ(hip->GetParent(), parent);
  // Read after the reader is gone, this shows that the skin's entry does not borrow from the
  // reader's records.
  EXPECT_EQ(skin->GetPoseNodes()->Get(0)->GetNode(), hip);
}

TEST_F(FbxDeformers, SetupInitialisesTheCurves) {
  ASSERT_TRUE(Load("deformers.fbx"));
  GRPANIMATION::CURVE* bits = Named(reader->AnimationCurves, "AnimCurve::Bits");
  ASSERT_NE(bits, nullptr);
  // The key count and the end times are worked out from the key list: two keys, at 0 and at
  // 46186158000.
  EXPECT_EQ(bits->keyCount, 2);
  EXPECT_EQ(bits->firstKeyTime, 0);
  EXPECT_EQ(bits->lastKeyTime, 46186158000);
}

// ---------------------------------------------------------------- failures

TEST_F(FbxDeformers, BrokenRecordsFailCleanly) {
  LogCapture log;
  EXPECT_FALSE(Load("shape_no_vertices.fbx"));
  EXPECT_EQ(CountHolding(log, "FBX: Error loading geometry morph shape "), 1);
  EXPECT_TRUE(reader->Shapes.IsEmpty());

  // A failed load makes the reader forget its object, so each further case starts with a new pair.
  // The log capture runs on across them.
  SetUp();
  EXPECT_FALSE(Load("cluster_negative_count.fbx"));
  EXPECT_TRUE(reader->SkinClusters.IsEmpty());

  // Records made before the pass failed are the reader's, deleted by the
  // clean-up; the object is forgotten, not deleted.
  SetUp();
  GRPOBJECT* target = object.get();
  EXPECT_FALSE(Load("deformers_late_failure.fbx"));
  // The maps must be emptied along with the records: a pointer left behind in one would be deleted
  // a second time when the reader goes.
  for (uint32_t size : {reader->Skins.GetSize(), reader->SkinClusters.GetSize(), reader->PoseNodes.GetSize(),
                        reader->LimbAttributes.GetSize(), reader->Shapes.GetSize(), reader->AnimationStacks.GetSize(),
                        reader->AnimationNodes.GetSize(), reader->AnimationCurves.GetSize()})
    EXPECT_EQ(size, 0u);
  EXPECT_EQ(reader->GetObject(), nullptr);
  EXPECT_EQ(object.get(), target);
}

TEST_F(FbxDeformers, ClearLeavesWhatWasHandedOver) {
  ASSERT_TRUE(Load("deformers.fbx"));
  GRPSKIN* skin = reader->Skins.FastGetElement(0);
  reader->Skins.Delete(reader->Skins.FastGetKey(0));
  auto* element = new GRPELEMENT();
  element->SetSkin(skin);
  object->AddElement(element);
  // Clear deletes what the maps still hold. The skin was taken out above, so it is passed over and
  // stays with its element.
  reader->Clear();
  EXPECT_TRUE(reader->Skins.IsEmpty());
  EXPECT_TRUE(reader->SkinClusters.IsEmpty());
  EXPECT_TRUE(reader->AnimationCurves.IsEmpty());
  EXPECT_EQ(element->GetSkin(), skin);  // alive: ASan would see a freed skin
  EXPECT_EQ(skin->GetName(), "Deformer::Body");
}

// Cluster, pose, shape and curve arrays cut, repeated and given wild
// counts: every mutant loads or fails, never reads outside its records.
TEST_F(FbxDeformers, MutantsNeverCrash) {
  // Binary mode keeps every byte and line end as written, so offsets found in the string match the
  // file.
  std::ifstream in(root + "/graphics/gen/deformers.fbx", std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string original = buffer.str();
  ASSERT_GT(original.size(), 1000u);
  const size_t objects = original.find("Objects:");
  ASSERT_NE(objects, std::string::npos);

  // The seed is fixed and the numbers are reduced with a plain remainder, not a library
  // distribution, whose results may vary between implementations. A mutant's number therefore
  // stands for the same text on each run.
  std::mt19937 random(73);
  // These are mostly characters that carry structure in the text format, so a replacement tends to
  // break a block, list or number, not just a name.
  const std::string alphabet = "{}*,:-.0123456789\n \tPa";
  // A fixed count, not a time budget: what runs must not depend on how
  // busy the machine is.
  for (int mutant = 0; mutant < 200; mutant++) {
    // Each mutant starts from the untouched text, so edits do not pile up from one to the next.
    std::string text = original;
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; e++) {
      // Inside the Objects block, where the loaders read.
      const size_t at = objects + random() % (text.size() - objects);
      switch (random() % 4) {
        case 0: text[at] = alphabet[random() % alphabet.size()]; break;
        // An erase that reaches past the end is cut short by the string, so no bound is needed
        // here.
        case 1: text.erase(at, 1 + random() % 30); break;
        case 2: {
          // Copies the line around the chosen place in front of itself. With line ends at 19 and
          // 29 and a place between them, start is 20 and ten characters are copied, line end
          // included. If the place is itself a line end, say 29, start is 30, the length comes to
          // 0 and nothing changes.
          const size_t start = text.rfind('\n', at) + 1;
          const size_t end = text.find('\n', at);
          text.insert(start, text.substr(start, (end == std::string::npos ? text.size() : end + 1) - start));
          break;
        }
        default:
          // Puts a number from -8 to 55 between the star and the count already there: "*3" becomes
          // "*123" with 12, or "*-83" with -8. The cast to int comes before the subtraction so
          // that the number can be negative. Without a later star the text stays as it is.
          if (size_t star = text.find('*', at); star != std::string::npos)
            text.insert(star + 1, std::to_string(static_cast<int>(random() % 64) - 8));
      }
      // The next edit takes a remainder by the length left after objects, which must not be zero,
      // so the edits stop once almost nothing is left.
      if (text.size() <= objects + 1) break;
    }
    // The stream is a temporary, closed at the end of this statement, so the whole text is on disk
    // before the reader opens it.
    std::ofstream(root + "/graphics/gen/mutant.fbx", std::ios::binary) << text;
    // Declared before the reader and so destroyed after it, which keeps the lent object in place
    // for the reader's whole life.
    GRPOBJECT target;
    GRPFILE3DFBX mutantReader;
    mutantReader.SetObject(&target);
    mutantReader.SetLogFlags(0);
    // The result is dropped on purpose: a mutant may load or fail.
    mutantReader.Load("gen/mutant.fbx");
    // The index may equal the count, which is the end of the file, but never pass it. The mutant's
    // number is printed so that a failure can be found again.
    ASSERT_LE(mutantReader.GetLineIndex(), mutantReader.GetLineCount()) << "mutant " << mutant;
  }
}

}  // namespace
