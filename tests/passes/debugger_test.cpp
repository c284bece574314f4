// The debug geometry without GL: what the debugger pass's Setup builds into
// its list and the scene, and the visual debugger's objects and lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GRPANIMATION.h"
#include "GRPCAMERA.h"
#include "GRPDEBUGGER.h"
#include "GRPELEMENT.h"
#include "GRPLIGHT.h"
#include "GRPMESH.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "GRPSCENE.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPSKIN.h"
#include "LOG.h"
#include "LogCapture.h"
#include "pass_probes.h"

namespace {

// Ends are compared with the array's own ==, so the expected coordinates in these tests must match
// the built ones exactly, not within a tolerance.
typedef std::array<float, 3> XYZ;
// One drawn segment: the two ends.
typedef std::array<XYZ, 2> SEGMENT;

XYZ At(const GRPMESH::VERTEX& v) { return {v.position[0], v.position[1], v.position[2]}; }

// The segments a line element draws, index pair by index pair.
std::vector<SEGMENT> Segments(GRPELEMENT* element) {
  // Only index pairs that name the same vertex are dropped. Two different vertices at the same
  // position still count as a segment, which is why a flat box has twelve edges and a bone without
  // length has one. An odd last index has no partner and is ignored by the loop bound.
  std::vector<SEGMENT> out;
  GRPMESH* mesh = element->GetMesh();
  for (int32_t i = 0; i + 1 < mesh->GetIndexCount(); i += 2) {
    const uint32_t a = mesh->GetIndices()[i], b = mesh->GetIndices()[i + 1];
    if (a == b) continue;  // the zeroed tail of an array
    out.push_back({At(mesh->GetVertices()[a]), At(mesh->GetVertices()[b])});
  }
  return out;
}

float Length(const SEGMENT& s) {
  return std::sqrt((s[1][0] - s[0][0]) * (s[1][0] - s[0][0]) + (s[1][1] - s[0][1]) * (s[1][1] - s[0][1]) +
                   (s[1][2] - s[0][2]) * (s[1][2] - s[0][2]));
}

// The fallback text lets an element without a program fail as a readable mismatch instead of a
// null dereference.
std::string ProgramOf(GRPELEMENT* element) {
  return element->GetProgram() ? element->GetProgram()->GetName() : std::string("(none)");
}

// A triangle fan of `count` vertices along x, each with normal +z, on a node.
GRPELEMENT* NewMeshElement(int count, const char* name, GRPNODE* node) {
  std::vector<GRPMESH::VERTEX> vertices(static_cast<size_t>(count));
  std::vector<uint32_t> indices;
  for (int i = 0; i < count; ++i) {
    // The points zigzag in the plane z = -1: count 4 gives (0,0), (1,1), (2,0), (3,1), so the
    // bounds are x 0..3 and y 0..1 with no depth. The box test relies on exactly these bounds.
    vertices[static_cast<size_t>(i)] = {{static_cast<float>(i), static_cast<float>(i % 2), -1.0f}, {0, 0, 1}, {0, 0}};
    indices.push_back(static_cast<uint32_t>(i));
  }
  GRPMESH* mesh = new GRPMESH();
  // There is one index per vertex, in order, so the same count serves for both arrays.
  mesh->LoadModel(count, vertices.data(), count, indices.data());
  GRPELEMENT* element = new GRPELEMENT();
  element->SetMesh(mesh);
  element->SetName(name);
  element->SetNode(node);
  return element;
}

// Holds what both debuggers need: a screen, a scene initialised on it and a fresh set of shader
// programs. The scene gets the address of the screen, so the screen is declared first and
// destroyed last.
class DebuggerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    QUORL::LOG::GetInstance()->SetEnabled(false);
    // Releasing before creating drops whatever an earlier test left in the shared library, so
    // program lookups start from the defaults.
    GRPSHADERLIBRARY::Release();
    GRPSHADERLIBRARY::Instance()->CreateDefaults();
    scene = std::make_unique<GRPSCENE>(&screen);
    // A fatal failure here keeps gtest from running the test body, so the bodies can use the scene
    // without checking it.
    ASSERT_TRUE(scene->Init(GRPSCENE::INIT_MAIN_PASS));
  }
  void TearDown() override {
    // The scene goes before the library, so the programs still exist while the scene is torn down.
    scene.reset();
    GRPSHADERLIBRARY::Release();
  }
  // A scene node with a name.
  GRPNODE* Node(const char* name) {
    GRPNODE* node = scene->CreateNode();
    node->SetName(name);
    return node;
  }

  PLAINSCREEN screen;
  std::unique_ptr<GRPSCENE> scene;
};

// ============================================================ the pass

class DebuggerPass : public DebuggerFixture {
 protected:
  // The base SetUp has to run first, because the pass is given the scene which that call creates.
  void SetUp() override {
    DebuggerFixture::SetUp();
    pass = std::make_unique<GRPDEBUGGERPASS>();
    pass->SetScene(scene.get());
  }
  void TearDown() override {
    // The order matters: the pass deletes the elements it built while their nodes still live in
    // the scene, then the source elements go, and the scene that listed them goes last.
    pass.reset();
    for (GRPELEMENT* element : owned) delete element;
    DebuggerFixture::TearDown();
  }
  // An element of the main list; the test deletes it.
  GRPELEMENT* MainElement(int vertices, const char* name) {
    // A count of 0 gives an element with a node but no mesh. In both branches the element and its
    // node get the same name; a test that must tell the two names apart renames the node
    // afterwards.
    GRPELEMENT* element = vertices > 0 ? NewMeshElement(vertices, name, Node(name)) : new GRPELEMENT();
    if (vertices == 0) {
      element->SetName(name);
      element->SetNode(Node(name));
    }
    owned.push_back(element);
    scene->GetMainPass()->AddDrawable(element);
    return element;
  }
  // Returns a copy of the list as it is now, so a test can compare before and after. The cast is
  // unchecked, so call it only while the pass lists nothing but elements.
  std::vector<GRPELEMENT*> Built() {
    std::vector<GRPELEMENT*> list;
    for (uint32_t i = 0; i < pass->GetDrawList()->GetSize(); ++i)
      list.push_back(static_cast<GRPELEMENT*>(pass->GetDrawList()->Get(i)));
    return list;
  }
  // Returns the first match in draw order, or null. With repeated names the later elements can't
  // be reached this way.
  GRPELEMENT* BuiltOnNodeNamed(const std::string& name) {
    for (GRPELEMENT* element : Built())
      if (element->GetNode() && element->GetNode()->GetName() == name) return element;
    return nullptr;
  }

  std::unique_ptr<GRPDEBUGGERPASS> pass;
  std::vector<GRPELEMENT*> owned;
};

TEST_F(DebuggerPass, DefaultsAndParameters) {
  EXPECT_EQ(pass->GetName(), "DebuggerPass");
  EXPECT_EQ(pass->GetFlags(), 0xAE);
  EXPECT_EQ(pass->GetScale(), 1.0f);
  EXPECT_EQ(pass->GetIterations(), 1);
  EXPECT_TRUE(pass->IsEnabled());

  // Each id is taken by one setter only; the wrong one changes nothing.
  EXPECT_FALSE(pass->SetIntParameter(1, 5));
  // Id 0 is the integer flags and id 1 the real scale; asking for either through the other type is
  // refused, as are the unknown ids 2 and 7.
  EXPECT_FALSE(pass->SetFloatParameter(0, 5.0));
  EXPECT_FALSE(pass->SetIntParameter(2, 5));
  EXPECT_FALSE(pass->SetParameterReal(7, 5.0));
  EXPECT_EQ(pass->GetFlags(), 0xAE);
  EXPECT_EQ(pass->GetScale(), 1.0f);
  EXPECT_TRUE(pass->SetIntParameter(0, 0x22));
  // This is the same id 1 that the scale test sets through SetFloatParameter. The value 2.5 has an
  // exact float form, so plain equality holds after the conversion.
  EXPECT_TRUE(pass->SetParameterReal(1, 2.5));
  EXPECT_EQ(pass->GetFlags(), 0x22);
  EXPECT_EQ(pass->GetScale(), 2.5f);
}

TEST_F(DebuggerPass, NoFlagsBuildsNothingAndStillSwitchesOff) {
  MainElement(3, "tri");
  const uint32_t nodes = scene->GetNodes().GetSize();
  pass->SetIntParameter(0, 0);
  EXPECT_TRUE(pass->Setup());
  EXPECT_EQ(pass->GetDrawList()->GetSize(), 0u);
  EXPECT_EQ(scene->GetNodes().GetSize(), nodes);
  // The counter was 1 after construction, so Setup moved it on although it had nothing to build.
  // The pass also disables itself, which makes the build a single event.
  EXPECT_EQ(pass->GetIterations(), 2);
  EXPECT_FALSE(pass->IsEnabled());
}

TEST_F(DebuggerPass, BoxesAndNormalsOnlyForMeshedElements) {
  // The main list will hold three drawables: this probe, which is not an element, an element
  // without a mesh, and a quad. Only the quad may get debug geometry.
  PROBEDRAWABLE widget(100, GRPKIND::NONE);
  scene->GetMainPass()->AddDrawable(&widget);
  MainElement(0, "empty");
  GRPELEMENT* meshed = MainElement(4, "quad");
  // The node now differs in name from its element, which shows the source of each debug name: the
  // box takes the node's name, the normals take the element's.
  meshed->GetNode()->SetName("quadnode");
  pass->SetIntParameter(0, GRPDEBUGFLAG::BOXES | GRPDEBUGFLAG::NORMALS);
  LogCapture log;
  ASSERT_TRUE(pass->Setup());
  // The probe lives on this test's stack, so it must leave the main list before the test returns
  // and the fixture tears the scene down.
  scene->GetMainPass()->RemoveDrawable(&widget);

  ASSERT_EQ(pass->GetDrawList()->GetSize(), 2u);
  GRPELEMENT* box = BuiltOnNodeNamed("Debug::Dummy::BoundingBox::quadnode");
  GRPELEMENT* normals = BuiltOnNodeNamed("Debug::Normals::quad");
  ASSERT_NE(box, nullptr);
  ASSERT_NE(normals, nullptr);
  for (GRPELEMENT* element : {box, normals}) {
    EXPECT_EQ(element->GetRenderMode(), 1);  // GL_LINES
    EXPECT_EQ(ProgramOf(element), "Diffuse");
    // Being a child of the source node makes the debug node follow it, and the mesh can stay in
    // the source's local coordinates.
    EXPECT_EQ(element->GetNode()->GetParent(), meshed->GetNode());
    EXPECT_EQ(scene->GetNodes().Find(element->GetNode()) >= 0, true);
  }
  EXPECT_TRUE(box->GetColor() == GRPCOLOR(1.0f, 1.0f, 1.0f, 0.1f));
  EXPECT_TRUE(normals->GetColor() == GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
  EXPECT_TRUE(normals->GetNode()->GetMaterialAttributes().GetDiffuse() == GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f));

  // The box of x 0..3, y 0..1, z -1..-1: twelve edges in their fixed order,
  // in arrays of two vertices per point.
  EXPECT_EQ(box->GetMesh()->GetVertexCount(), 48);
  const std::vector<SEGMENT> edges = Segments(box);
  ASSERT_EQ(edges.size(), 12u);
  EXPECT_EQ(edges[0], (SEGMENT{XYZ{0, 0, -1}, XYZ{0, 1, -1}}));
  EXPECT_EQ(edges[4], (SEGMENT{XYZ{3, 1, -1}, XYZ{0, 1, -1}}));
  // This edge runs along z, where the quad has no depth, so both ends coincide. It is still
  // counted, because its two indices differ.
  EXPECT_EQ(edges[11], (SEGMENT{XYZ{3, 1, -1}, XYZ{3, 1, -1}}));
}

TEST_F(DebuggerPass, NormalLinesPerVertexCount) {
  struct CASE {
    int vertices;
    float scale;
    size_t lines;
  };
  // One line is expected per vertex, as long as the scale. Two vertices are below the minimum of
  // three, so that case expects a refusal and a log entry in place of lines.
  for (const CASE& c : {CASE{3, 1.0f, 3}, CASE{3, 2.0f, 3}, CASE{4, 0.5f, 4}, CASE{2, 1.0f, 0}}) {
    SCOPED_TRACE(c.vertices);
    GRPELEMENT* element = MainElement(c.vertices, "mesh");
    // Elements from earlier rounds stay in the pass, and the sources share the name "mesh", so the
    // new lines are found by comparing the list with this snapshot and not by name.
    const std::vector<GRPELEMENT*> before = Built();
    LogCapture log;
    EXPECT_EQ(pass->CreateNormals(element, c.scale), c.lines > 0);
    if (c.lines == 0) {
      EXPECT_EQ(log.TextsFrom("GRPDEBUGGERPASS::CreateNormals"),
                std::vector<std::string>{"El elemento mesh tiene menos de 3 vertices"});
      // Level 4 marks the refusal; the message for a created locator in the next test has level 3.
      EXPECT_EQ(log.From("GRPDEBUGGERPASS::CreateNormals")[0].level, 4);
      continue;
    }
    GRPELEMENT* lines = nullptr;
    for (GRPELEMENT* built : Built())
      if (std::find(before.begin(), before.end(), built) == before.end()) lines = built;
    ASSERT_NE(lines, nullptr);
    const std::vector<SEGMENT> segments = Segments(lines);
    ASSERT_EQ(segments.size(), c.lines);
    for (const SEGMENT& s : segments) {
      EXPECT_FLOAT_EQ(Length(s), c.scale);
      // With the length equal to the scale as well, a z difference of the full scale leaves no
      // room for a sideways part.
      EXPECT_FLOAT_EQ(s[1][2] - s[0][2], c.scale);  // along the normal, +z
    }
  }
  EXPECT_EQ(pass->CreateNormals(nullptr, 1.0f), false);
}

TEST_F(DebuggerPass, ScaleGrowsMarkersAndAxesAndDebugNodesGetNoAxes) {
  GRPLIGHT* light = scene->CreateLight();
  light->SetName("sun");
  MainElement(3, "tri");
  // Counted before Setup, since Setup adds nodes of its own. The count takes in the light, the
  // node of "tri" and whatever nodes the scene already had.
  const uint32_t sourceNodes = scene->GetNodes().GetSize();
  pass->SetFloatParameter(1, 2.0);
  LogCapture log;
  ASSERT_TRUE(pass->Setup());  // flags 0xAE: boxes, normals, lights, nodes

  // One box and one normal set, one marker, one cross per node of before.
  std::vector<GRPELEMENT*> markers, crosses;
  for (GRPELEMENT* element : Built()) {
    const std::string& name = element->GetNode()->GetName();
    // The marker's node has no name, so it is recognised by its parent. The light's cross hangs on
    // the same parent but is named, and the empty name keeps it out.
    if (element->GetNode()->GetParent() == light && name.empty()) markers.push_back(element);
    if (name.rfind("Debug::Locator::", 0) == 0) crosses.push_back(element);
  }
  // The 2 is the box and the normals of "tri", the 1 is the light's marker, and the rest are the
  // crosses. Crosses on debug nodes would push the total above this.
  EXPECT_EQ(pass->GetDrawList()->GetSize(), 2u + 1u + sourceNodes);
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(crosses.size(), sourceNodes);
  EXPECT_EQ(log.TextsFrom("GRPDEBUGGERPASS::CreateLocator").size(), sourceNodes);
  EXPECT_EQ(log.From("GRPDEBUGGERPASS::CreateLocator")[0].level, 3);
  // The message ends in an address that changes from run to run, so only its start is compared;
  // rfind with position 0 is a prefix test.
  EXPECT_EQ(log.TextsFrom("GRPDEBUGGERPASS::CreateLocator")[0].rfind("Created debug node: 0x", 0), 0u);

  // The marker: twelve edges, apexes at ±1.5 × scale, yellow on a white node.
  const std::vector<SEGMENT> edges = Segments(markers[0]);
  // At scale 2 the apexes are at y = 1.5 × 2 = 3 and -3, and the corners of the square between
  // them at ±2. Edge 0 starts at the upper apex, edge 4 lies in the square and edge 11 starts at
  // the lower apex.
  ASSERT_EQ(edges.size(), 12u);
  EXPECT_EQ(edges[0], (SEGMENT{XYZ{0, 3, 0}, XYZ{-2, 0, 2}}));
  EXPECT_EQ(edges[4], (SEGMENT{XYZ{-2, 0, -2}, XYZ{2, 0, -2}}));
  EXPECT_EQ(edges[11], (SEGMENT{XYZ{0, -3, 0}, XYZ{-2, 0, -2}}));
  EXPECT_TRUE(markers[0]->GetColor() == GRPCOLOR(0.905f, 0.874f, 0.431f, 1.0f));
  EXPECT_TRUE(markers[0]->GetNode()->GetMaterialAttributes().GetDiffuse() == GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f));

  // Axes from -2 to 2, blue, on a node that follows the light.
  GRPELEMENT* lightCross = BuiltOnNodeNamed("Debug::Locator::sun");
  ASSERT_NE(lightCross, nullptr);
  // The node is a child of the light and the axes are centred on its origin, so the cross needs no
  // rebuild when the light moves.
  EXPECT_EQ(lightCross->GetNode()->GetParent(), light);
  EXPECT_EQ(Segments(lightCross),
            (std::vector<SEGMENT>{
                {XYZ{-2, 0, 0}, XYZ{2, 0, 0}}, {XYZ{0, -2, 0}, XYZ{0, 2, 0}}, {XYZ{0, 0, -2}, XYZ{0, 0, 2}}}));
  EXPECT_TRUE(lightCross->GetColor() == GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f));
  EXPECT_TRUE(lightCross->GetNode()->GetMaterialAttributes().GetDiffuse() == GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f));
  // Setup made a node named "Debug::Normals::tri" in this same run; no cross may appear on it, or
  // debug geometry would breed more of itself.
  EXPECT_EQ(BuiltOnNodeNamed("Debug::Locator::Debug::Normals::tri"), nullptr);
}

TEST_F(DebuggerPass, OddPointIsLeftOutAndArraysAreZeroed) {
  GRPDEBUGPOINTS points;
  // The segment and the single point after it make three points: one complete pair and one point
  // without a partner.
  points.AddSegment(GRPPOINT(1, 2, 3), GRPPOINT(4, 5, 6));
  points.AddPoint(7, 8, 9);
  std::unique_ptr<GRPELEMENT> element(pass->ConstructDummy(points, 2.0f));
  ASSERT_NE(element, nullptr);
  GRPMESH* mesh = element->GetMesh();
  // The arrays are sized from the points, 3 × 2 = 6, although just one pair is written. The other
  // four entries must therefore hold defined values.
  ASSERT_EQ(mesh->GetVertexCount(), 6);
  ASSERT_EQ(mesh->GetIndexCount(), 6);
  // Positions are multiplied by the scale argument: (4, 5, 6) × 2 = (8, 10, 12).
  EXPECT_EQ(At(mesh->GetVertices()[1]), (XYZ{8, 10, 12}));
  // Zero indices turn the leftovers into pairs 0-0, lines without length. The odd point (7, 8, 9)
  // would show up here as (14, 16, 18) if it were kept.
  for (int i = 2; i < 6; ++i) {
    EXPECT_EQ(At(mesh->GetVertices()[i]), (XYZ{0, 0, 0}));
    EXPECT_EQ(mesh->GetIndices()[i], 0u);
  }
  EXPECT_EQ(mesh->GetIndices()[1], 1u);
  EXPECT_EQ(mesh->GetVertices()[0].normal[2], 0.0f);
  EXPECT_TRUE(element->GetColor() == GRPCOLOR(1.0f, 1.0f, 1.0f, 0.1f));
}

TEST_F(DebuggerPass, PassDeletesWhatItBuiltAndLeavesTheNodes) {
  MainElement(3, "tri");
  pass->SetIntParameter(0, GRPDEBUGFLAG::BOXES);
  ASSERT_TRUE(pass->Setup());
  ASSERT_EQ(pass->GetDrawList()->GetSize(), 1u);
  // Taken before the probe drawable is added, because Built casts what it finds to an element. The
  // node is remembered too, since the box can't be asked for it once the pass is gone.
  GRPELEMENT* box = Built()[0];
  GRPNODE* node = box->GetNode();
  MESSAGEPROBE probe;
  probe.Subscribe(box);
  // Something else listed in the pass is not the pass's to delete.
  PROBEDRAWABLE stranger(100);
  pass->AddDrawable(&stranger);
  pass.reset();
  EXPECT_EQ(probe.Count(GRPMESSAGE::DESTROYED), 1);
  // Just the pointer is looked up. The scene still lists the node, so a pass that is destroyed
  // leaves its debug nodes behind.
  EXPECT_GE(scene->GetNodes().Find(node), 0);
}

// ============================================================ the visual debugger

class VisualDebugger : public DebuggerFixture {
 protected:
  void SetUp() override {
    DebuggerFixture::SetUp();
    debugger.SetScene(scene.get());
  }
  // An object of the scene whose elements hang on nodes under its root.
  GRPOBJECT* SceneObject(const char* rootName, std::vector<int> vertexCounts) {
    // Element i is named after the root plus its index, so the second element of "tiny" is "tiny1"
    // in log messages. A count of 0 gives an element with a node but neither mesh nor name.
    GRPOBJECT* object = new GRPOBJECT();
    GRPNODE* root = object->CreateNode();
    root->SetName(rootName);
    object->SetRootNode(root);
    for (size_t i = 0; i < vertexCounts.size(); ++i) {
      GRPNODE* node = object->CreateNode();
      node->LinkTo(root);
      std::string name = std::string(rootName) + std::to_string(i);
      GRPELEMENT* element =
          vertexCounts[i] > 0 ? NewMeshElement(vertexCounts[i], name.c_str(), node) : new GRPELEMENT();
      element->SetNode(node);
      object->AddElement(element);
    }
    // This enters the object in the animated list. The other list, GetObjects, is filled by the
    // debugger or by a test directly, and InBothLists tells the two cases apart.
    scene->Add(object);
    return object;
  }
  bool InBothLists(GRPOBJECT* object) {
    return scene->GetAnimatedObjects().Find(object) >= 0 && scene->GetObjects().Find(object) >= 0;
  }

  GRPVISUALDEBUGGER debugger;
};

TEST_F(VisualDebugger, BuildNothingStillAppliesTheObjectFlags) {
  // Both objects are in the animated list, but "listed" is put in GetObjects as well, where debug
  // objects go. With flags 0 Build builds nothing, shows the elements of the first and hides those
  // of the second.
  GRPOBJECT* model = SceneObject("model", {3});
  GRPOBJECT* listed = SceneObject("listed", {3});
  scene->GetObjects().Add(listed);
  // Hidden beforehand, so that a visibility of 1 afterwards can only come from Build.
  model->GetElements().Get(0)->SetVisible(false);
  const uint32_t objects = scene->GetAnimatedObjects().GetSize();
  const uint32_t nodes = scene->GetNodes().GetSize();

  EXPECT_TRUE(debugger.Build(0));
  EXPECT_EQ(scene->GetAnimatedObjects().GetSize(), objects);
  EXPECT_EQ(scene->GetNodes().GetSize(), nodes);
  EXPECT_EQ(model->GetElements().Get(0)->GetVisibility(), 1.0f);
  EXPECT_EQ(listed->GetElements().Get(0)->GetVisibility(), 0.0f);

  // Without a scene there is nowhere to put debug objects: Build returns false even with many
  // flags set, and a create call returns null.
  GRPVISUALDEBUGGER sceneless;
  EXPECT_FALSE(sceneless.Build(0xFF));
  EXPECT_EQ(sceneless.CreateLocator(model->GetRootNode()), nullptr);
}

TEST_F(VisualDebugger, BoxesPerElementAndNormalsOnlyForOwners) {
  GRPOBJECT* model = SceneObject("model", {3, 3});
  GRPELEMENT* owner = model->GetElements().Get(0);
  GRPELEMENT* instance = model->GetElements().Get(1);
  // The second element now borrows the first one's mesh. An owner and an instance get boxes with
  // different programs, and only the owner gets normals.
  instance->ShareMeshOf(owner);
  ASSERT_TRUE(instance->IsInstance());

  GRPOBJECT* boxes = debugger.CreateBoundingBox(model);
  ASSERT_NE(boxes, nullptr);
  EXPECT_TRUE(InBothLists(boxes));
  EXPECT_EQ(boxes->GetRootNode()->GetName(), "Debug Object::BoundingBox::model");
  EXPECT_EQ(boxes->GetRootNode()->GetParent(), model->GetRootNode());
  ASSERT_EQ(boxes->GetElements().GetSize(), 2u);
  EXPECT_EQ(ProgramOf(boxes->GetElements().Get(0)), "Basic");
  EXPECT_EQ(ProgramOf(boxes->GetElements().Get(1)), "Yellow");
  // Unlike the pass, which makes a node for each box, this debugger hangs the box directly on the
  // source element's own node. Only the debug object's root is a new node, linked under the
  // model's root.
  EXPECT_EQ(boxes->GetElements().Get(0)->GetNode(), owner->GetNode());
  EXPECT_EQ(boxes->GetElements().Get(1)->GetNode(), instance->GetNode());
  EXPECT_EQ(Segments(boxes->GetElements().Get(0)).size(), 12u);
  EXPECT_TRUE(boxes->GetElements().Get(0)->GetColor() == GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
  // The scene's current pass draws the debug elements.
  EXPECT_GE(scene->GetMainPass()->GetDrawList()->Find(boxes->GetElements().Get(1)), 0);

  GRPOBJECT* normals = debugger.CreateNormalViewer(model);
  ASSERT_NE(normals, nullptr);
  // The blank after the second pair of colons is part of the name, so a lookup must include it.
  EXPECT_EQ(normals->GetRootNode()->GetName(), "Debug Object::NormalViewer:: model");
  ASSERT_EQ(normals->GetElements().GetSize(), 1u);
  EXPECT_EQ(normals->GetElements().Get(0)->GetNode(), owner->GetNode());
  EXPECT_EQ(Segments(normals->GetElements().Get(0)).size(), 3u);
}

TEST_F(VisualDebugger, ElementThatCannotBeBuiltFailsTheWholeObject) {
  // In both objects the first element is valid and the second is not. Null therefore means that
  // one bad element discards the whole debug object, and the unchanged counts below mean nothing
  // partial reaches the scene.
  GRPOBJECT* meshless = SceneObject("meshless", {3, 0});
  GRPOBJECT* tiny = SceneObject("tiny", {3, 2});
  const uint32_t objects = scene->GetAnimatedObjects().GetSize();
  LogCapture log;
  EXPECT_EQ(debugger.CreateBoundingBox(meshless), nullptr);
  EXPECT_EQ(debugger.CreateNormalViewer(meshless), nullptr);
  EXPECT_EQ(debugger.CreateNormalViewer(tiny), nullptr);
  EXPECT_EQ(scene->GetAnimatedObjects().GetSize(), objects);
  EXPECT_EQ(scene->GetObjects().GetSize(), 0u);
  // The one entry comes from "tiny"; the element without a mesh fails without a message from this
  // function.
  EXPECT_EQ(log.TextsFrom("GRPVISUALDEBUGGER::CreateNormalViewerElement"),
            std::vector<std::string>{"El elemento tiny1 tiene menos de 3 vertices"});
  EXPECT_EQ(log.From("GRPVISUALDEBUGGER::CreateNormalViewerElement")[0].level, 4);
}

TEST_F(VisualDebugger, ShapesAndTheirLineCounts) {
  debugger.SetScale(2.0);
  struct CASE {
    const char* shape;
    GRPELEMENT* element;
    size_t lines;
  };
  GRPDEBUGPOINTS spline;
  // The points are (0,0), (1,1), (2,4) and (3,9), so no two segments of the spline could be
  // mistaken for each other.
  for (int i = 0; i < 4; ++i) spline.AddPoint(static_cast<float>(i), static_cast<float>(i * i), 0);
  std::vector<CASE> cases = {
      {"cube", debugger.ConstructCube(), 12},
      {"locator", debugger.ConstructLocator(), 3},
      {"light", debugger.ConstructLightLocator(), 12},
      {"line", debugger.ConstructLine(GRPPOINT(1, 2, 3), GRPPOINT(4, 5, 6)), 1},
      {"spline", debugger.ConstructSpline(spline), 2},
  };
  for (CASE& c : cases) {
    SCOPED_TRACE(c.shape);
    ASSERT_NE(c.element, nullptr);
    EXPECT_EQ(Segments(c.element).size(), c.lines);
    EXPECT_EQ(c.element->GetRenderMode(), 1);
    EXPECT_EQ(ProgramOf(c.element), "Basic");
  }
  // The locator follows the debugger's scale: its half length is 2.
  EXPECT_EQ(Segments(cases[1].element)[0], (SEGMENT{XYZ{-2, 0, 0}, XYZ{2, 0, 0}}));
  // The light's shape ignores the scale of 2 set above and has a fixed factor: its apexes are at
  // 1.5 × 0.3 = 0.45 and -0.45.
  EXPECT_EQ(Segments(cases[2].element)[0][0][1], 1.5f * 0.3f);
  EXPECT_EQ(Segments(cases[2].element)[8][0][1], -1.5f * 0.3f);
  // A line keeps the ends it was given; the scale does not touch them.
  EXPECT_EQ(Segments(cases[3].element)[0], (SEGMENT{XYZ{1, 2, 3}, XYZ{4, 5, 6}}));
  // The spline joins 0-1 and 1-2 and leaves 2-3 out, in arrays for 8.
  EXPECT_EQ(cases[4].element->GetMesh()->GetVertexCount(), 8);
  EXPECT_EQ(Segments(cases[4].element),
            (std::vector<SEGMENT>{{XYZ{0, 0, 0}, XYZ{1, 1, 0}}, {XYZ{1, 1, 0}, XYZ{2, 4, 0}}}));
  // The Construct calls return loose elements that no scene object holds, so the caller deletes
  // them.
  for (CASE& c : cases) delete c.element;
}

TEST_F(VisualDebugger, CameraBodyTargetAndUpLines) {
  debugger.SetScale(2.0);
  GRPCAMERA* camera = scene->CreateCamera();
  camera->SetName("eye");
  camera->SetPosition(0, 0, 10);
  camera->SetUpVector(0, 1, 0);
  GRPNODE* target = Node("aim");
  camera->SetTarget(target);

  GRPOBJECT* body = debugger.CreateCamera(camera);
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(InBothLists(body));
  EXPECT_EQ(body->GetRootNode()->GetName(), "Debug Object::Camera::eye");
  EXPECT_EQ(body->GetRootNode()->GetParent(), camera);
  ZVECTOR<GRPELEMENT*>& parts = body->GetElements();
  // Target and up vector give four parts in fixed order: the body, the line to the target, a part
  // on the target's node and the up line.
  ASSERT_EQ(parts.GetSize(), 4u);
  EXPECT_EQ(parts.Get(0)->GetNode(), camera);
  EXPECT_EQ(Segments(parts.Get(0)).size(), 12u);
  // The line is the target's position minus the camera's: (0,0,0) - (0,0,10) = (0,0,-10).
  EXPECT_EQ(Segments(parts.Get(1)), (std::vector<SEGMENT>{{XYZ{0, 0, 0}, XYZ{0, 0, -10}}}));
  EXPECT_EQ(parts.Get(2)->GetNode(), target);
  // The up line follows the up vector (0,1,0) and starts at 2, the scale, not at the camera's
  // centre.
  EXPECT_EQ(Segments(parts.Get(3)), (std::vector<SEGMENT>{{XYZ{0, 2, 0}, XYZ{0, 5, 0}}}));
  for (uint32_t i = 0; i < parts.GetSize(); ++i) EXPECT_EQ(ProgramOf(parts.Get(i)), "Blue");
  EXPECT_TRUE(camera->GetMaterialAttributes().GetDiffuse() == GRPCOLOR(0.0f, 0.0f, 1.0f, 0.0f));

  // A camera whose up direction follows a node draws a second cube and a
  // line up to that node's height instead.
  GRPCAMERA* follower = scene->CreateCamera();
  GRPNODE* up = Node("up");
  up->SetPosition(0, 7, 0);
  follower->SetUpNode(up);
  GRPOBJECT* freeBody = debugger.CreateCamera(follower);
  ASSERT_NE(freeBody, nullptr);
  // No target is set here, so the aim line and the target's part are missing. What remains is the
  // body, the second cube and the line to height 7.
  ASSERT_EQ(freeBody->GetElements().GetSize(), 3u);
  EXPECT_EQ(Segments(freeBody->GetElements().Get(1)).size(), 12u);
  EXPECT_EQ(Segments(freeBody->GetElements().Get(2)), (std::vector<SEGMENT>{{XYZ{0, 0, 0}, XYZ{0, 7, 0}}}));
}

TEST_F(VisualDebugger, BoneLinesForLimbsThatFollowNodes) {
  GRPOBJECT* model = SceneObject("model", {3});
  GRPELEMENT* element = model->GetElements().Get(0);
  GRPSKIN* skin = new GRPSKIN();
  skin->SetName("skin");
  element->SetSkin(skin);
  // Two limbs follow a node and one does not, spread over two clusters, so the test covers both
  // the skipping of a limb and the walk from cluster to cluster.
  GRPSKIN::LIMB withParent, orphan, alsoWithParent;
  GRPNODE* hip = Node("hip");
  GRPNODE* knee = Node("knee");
  withParent.LinkTo(hip);
  alsoWithParent.LinkTo(knee);
  GRPSKIN::CLUSTER* first = new GRPSKIN::CLUSTER();
  GRPSKIN::CLUSTER* second = new GRPSKIN::CLUSTER();
  first->AddLimb(&withParent);
  first->AddLimb(&orphan);
  second->AddLimb(&alsoWithParent);
  skin->AddCluster(first);
  skin->AddCluster(second);

  GRPOBJECT* bones = debugger.CreateSkin(element);
  ASSERT_NE(bones, nullptr);
  EXPECT_EQ(bones->GetRootNode()->GetName(), "Debug Object::Skin::skin");
  EXPECT_EQ(bones->GetRootNode()->GetParent(), element->GetNode());
  // The orphan has no node to carry a line and is passed over. The order is that of the clusters,
  // then of the limbs inside them.
  ASSERT_EQ(bones->GetElements().GetSize(), 2u);
  EXPECT_EQ(bones->GetElements().Get(0)->GetNode(), hip);
  EXPECT_EQ(bones->GetElements().Get(1)->GetNode(), knee);
  EXPECT_EQ(Segments(bones->GetElements().Get(0)), (std::vector<SEGMENT>{{XYZ{0, 0, 0}, XYZ{15, 0, 0}}}));
  EXPECT_EQ(ProgramOf(bones->GetElements().Get(1)), "Pink");
  EXPECT_EQ(debugger.CreateSkin(SceneObject("plain", {3})->GetElements().Get(0)), nullptr);

  // A bone line reaches the followed node, scaled by the limb's length.
  hip->SetPosition(1, 2, 0);
  hip->Update();
  withParent.SetSize(2.0f);
  // The end is the followed node's position times the limb's size: (1, 2, 0) × 2 = (2, 4, 0). The
  // returned element belongs to the caller.
  std::unique_ptr<GRPELEMENT> bone(debugger.ConstructBone(&withParent));
  EXPECT_EQ(Segments(bone.get()), (std::vector<SEGMENT>{{XYZ{0, 0, 0}, XYZ{2, 4, 0}}}));
  std::unique_ptr<GRPELEMENT> stub(debugger.ConstructBone(&orphan));
  // CreateSkin skips this limb, but ConstructBone still returns an element for it, with both ends
  // at the origin.
  EXPECT_EQ(Segments(stub.get()), (std::vector<SEGMENT>{{XYZ{0, 0, 0}, XYZ{0, 0, 0}}}));
  EXPECT_EQ(debugger.ConstructBone(nullptr), nullptr);
}

TEST_F(VisualDebugger, BuildMakesOneDebugObjectPerKindAndStartsThemHidden) {
  GRPOBJECT* model = SceneObject("model", {3});
  GRPLIGHT* light = scene->CreateLight();
  light->SetName("lamp");
  // The counts are taken before Build because Build adds nodes and objects itself. Cameras are
  // counted rather than assumed, as the scene may hold some of its own.
  const uint32_t nodes = scene->GetNodes().GetSize();
  const uint32_t cameras = scene->GetCameras().GetSize();
  const uint32_t objects = scene->GetAnimatedObjects().GetSize();

  EXPECT_TRUE(debugger.Build(GRPDEBUGFLAG::BOXES | GRPDEBUGFLAG::NORMALS | GRPDEBUGFLAG::LIGHTS |
                             GRPDEBUGFLAG::CAMERAS | GRPDEBUGFLAG::NODES));
  // The 2 is the box and normals object of the model, the 1 is the lamp; then follow one object
  // per camera and one pair of axes per node, cameras and lights being nodes too.
  const uint32_t expected = 2 + 1 + cameras + nodes;
  EXPECT_EQ(scene->GetAnimatedObjects().GetSize(), objects + expected);
  EXPECT_EQ(scene->GetObjects().GetSize(), expected);
  // Objects are found by names that start with "DebugObject::", while the root nodes in the other
  // tests start with "Debug Object::", with a blank. The two can't be swapped in a lookup.
  EXPECT_NE(scene->FindObject("DebugObject::LightLocator::lamp"), nullptr);
  EXPECT_NE(scene->FindObject("DebugObject::Locator::lamp"), nullptr);
  EXPECT_EQ(ProgramOf(scene->FindObject("DebugObject::Locator::lamp")->GetElements().Get(0)), "Green");
  EXPECT_EQ(ProgramOf(scene->FindObject("DebugObject::LightLocator::lamp")->GetElements().Get(0)), "Yellow");
  // Debug nodes of this build get no axes.
  EXPECT_EQ(scene->FindObject("DebugObject::Locator::Debug Object::BoundingBox::model"), nullptr);
  // This list holds only what Build added, so the loop reaches each debug object. They start
  // hidden, while the model's own element stays visible.
  for (uint32_t i = 0; i < scene->GetObjects().GetSize(); ++i) {
    GRPOBJECT* debug = scene->GetObjects().Get(i);
    for (uint32_t e = 0; e < debug->GetElements().GetSize(); ++e)
      EXPECT_EQ(debug->GetElements().Get(e)->GetVisibility(), 0.0f);
  }
  EXPECT_EQ(model->GetElements().Get(0)->GetVisibility(), 1.0f);
}

TEST_F(VisualDebugger, GridPaper) {
  GRPANIMATION::CONTROL empty;
  EXPECT_EQ(debugger.CreateGrid(&empty), nullptr);
  EXPECT_EQ(debugger.CreateGrid(nullptr), nullptr);
  GRPANIMATION::CONTROL control;
  // One stack is enough for a grid, even one without a set length; a control without stacks gets
  // null, like a null control.
  control.AddStack(new GRPANIMATION::STACK(), 0);
  std::unique_ptr<GRPOBJECT> grid(debugger.CreateGrid(&control));
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->GetElements().GetSize(), 2u);
  // The grid is not entered in the scene, so the test owns it and the scene will not delete it a
  // second time.
  EXPECT_EQ(scene->GetAnimatedObjects().Find(grid.get()), -1);
  GRPELEMENT* axes = grid->GetElements().Get(0);
  GRPELEMENT* lines = grid->GetElements().Get(1);
  EXPECT_EQ(ProgramOf(axes), "Basic");
  EXPECT_EQ(ProgramOf(lines), "Gray");
  EXPECT_EQ(axes->GetNode(), grid->GetRootNode());
  EXPECT_EQ(Segments(axes), (std::vector<SEGMENT>{{XYZ{0, -100, 0}, XYZ{0, 100, 0}}, {XYZ{0, 0, 0}, XYZ{100, 0, 0}}}));
  int horizontal = 0, vertical = 0;
  for (const SEGMENT& s : Segments(lines)) {
    // The comparison adds 1 when both ends share a height, and the next line does the same for x,
    // so the counts don't depend on the order of the lines.
    horizontal += s[0][1] == s[1][1];
    vertical += s[0][0] == s[1][0];
  }
  EXPECT_EQ(horizontal, 19);
  EXPECT_EQ(vertical, 9);
}

// A curve that rises linearly from 0 to 10 over two seconds, and a control
// whose stack 0 lasts the given whole seconds.
struct CURVESETUP {
  explicit CURVESETUP(int64_t seconds) {
    // Key times are in ticks. The curve climbs 5 per second, so half a second is worth 2.5.
    curve.keyTimes = {0, 2 * GRPANIMATION::TICKS_PER_SECOND};
    curve.keyValues = {0.0, 10.0};
    curve.attributeFlags = {GRPANIMATION::CURVE::LINEAR, GRPANIMATION::CURVE::LINEAR};
    curve.attributeRefCounts = {1, 1};
    curve.attributeData = std::vector<uint64_t>(8, 0);
    curve.Init();
    // A negative length stands for a control without any stack, while 0 gives a stack that lasts
    // no time. The last test needs both.
    if (seconds < 0) return;
    GRPANIMATION::STACK* stack = new GRPANIMATION::STACK();
    stack->SetLocalStop(seconds * GRPANIMATION::TICKS_PER_SECOND);
    control.AddStack(stack, 0);
  }
  GRPANIMATION::CURVE curve;
  GRPANIMATION::CONTROL control;
};

TEST_F(VisualDebugger, CurveGraphOfTwoSecondsHasFourHalfSecondSegments) {
  CURVESETUP setup(2);
  setup.curve.SetName("d|Y");
  std::unique_ptr<GRPELEMENT> graph(debugger.CreateCurveGraph(&setup.curve, &setup.control));
  ASSERT_NE(graph, nullptr);
  const std::vector<SEGMENT> segments = Segments(graph.get());
  ASSERT_EQ(segments.size(), 4u);
  for (size_t i = 0; i < segments.size(); ++i) {
    EXPECT_FLOAT_EQ(segments[i][0][0], 0.5f * static_cast<float>(i));
    EXPECT_FLOAT_EQ(segments[i][1][0], 0.5f * static_cast<float>(i + 1));
    // Segment i ends at time 0.5 × (i + 1) with value 2.5 × (i + 1), so the last one ends at 2
    // seconds and 10. The value is interpolated, hence the tolerance.
    EXPECT_NEAR(segments[i][1][1], 2.5f * static_cast<float>(i + 1), 1e-3);
  }
  EXPECT_EQ(ProgramOf(graph.get()), "Gray");  // "d|Y" at the first character
  EXPECT_NEAR(debugger.GetGraphMaximum(), 10.0, 1e-3);
  // The minimum is 2.5 and not 0: the range covers the ends of the segments, and the starting
  // value at time 0 does not enter it.
  EXPECT_NEAR(debugger.GetGraphMinimum(), 2.5, 1e-3);
}

TEST_F(VisualDebugger, CurveGraphProgramByChannelName) {
  CURVESETUP setup(1);
  struct CASE {
    const char* name;
    const char* program;
  };
  // The program depends on the name alone. "d|X" counts even at the start of the name, whereas
  // "d|Y" and "d|Z" count only after a prefix; a name without a match, the empty one included,
  // gets Gray.
  for (const CASE& c :
       {CASE{"d|X", "Red"}, CASE{"Lcl Translation|d|X", "Red"}, CASE{"T|d|Y", "Green"}, CASE{"T|d|Z", "Blue"},
        CASE{"n|d|Visibility", "Basic"}, CASE{"d|Z", "Gray"}, CASE{"weight", "Gray"}, CASE{"", "Gray"}}) {
    SCOPED_TRACE(c.name);
    setup.curve.SetName(c.name);
    std::unique_ptr<GRPELEMENT> graph(debugger.CreateCurveGraph(&setup.curve, &setup.control));
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(ProgramOf(graph.get()), c.program);
  }
}

TEST_F(VisualDebugger, CurveGraphWithoutStackOrWholeSecondIsNull) {
  // -1 leaves the control without a stack and 0 gives one shorter than a whole second; neither has
  // a graph.
  for (int64_t seconds : {-1, 0}) {
    CURVESETUP setup(seconds);
    EXPECT_EQ(debugger.CreateCurveGraph(&setup.curve, &setup.control), nullptr) << seconds;
    EXPECT_EQ(debugger.CreateCurveGraph(nullptr, &setup.control), nullptr);
  }
}

}  // namespace
