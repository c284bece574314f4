// Text FBX files built into objects: the connection dispatch and its log
// lines, nodes, cameras, lights and materials; meshes with a vertex per
// corner and their layers; skins turned into bone weights and skeletons;
// animation curves, channels and clips.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "CAMERA.h"
#include "ENTITY.h"
#include "IMAGE.h"
#include "LIGHT.h"
#include "LogCapture.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "MODEL.h"
#include "MODELFBX.h"
#include "NODE.h"
#include "OBJECT.h"
#include "SHADER.h"
#include "SKELETON.h"
#include "TEXTURE.h"
#include "fbx_scenes.h"
#include "TempDirectory.h"

using QUORL::ANIMATION;
using QUORL::ENTITY;
using QUORL::MODEL;
using QUORL::NODE;
using QUORL::OBJECT;
namespace FBX = QUORL::FBX;

namespace {

// Level, source and text must match in full, so rewording a message in the loader fails the tests
// that ask for it. One matching line is enough: order, repeats and further lines play no part.
bool Logged(const LogCapture& log, int level, const std::string& source, const std::string& text) {
  for (const LogLine& line : log.lines)
    if (line.level == level && line.source == source && line.text == text) return true;
  return false;
}

// The libraries, caches and roots the loader uses are shared by the whole process, so SetUp points
// the material library at a new folder and TearDown takes the shared state down again. Without
// that, a material or an animation set of one test could be found by the next.
class FbxBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTempFolder("quorlfbxbuild");
    QUORL::MATERIAL::LIBRARY::Instance()->SetRoot(root);
  }
  void TearDown() override {
    // The objects go first, while the animation sets, entities, meshes and materials they were
    // built with still exist.
    for (OBJECT* object : loaded) delete object;  // with its cameras and lights
    // Sets are looked up by the name the file was loaded under. Deleting a null pointer does
    // nothing, so a lookup that gives null needs no test here.
    for (const std::string& name : names) delete ANIMATION::Find(name);
    ENTITY::DeleteAll();
    QUORL::MESH::LIBRARY::Destroy();
    QUORL::MATERIAL::LIBRARY::Destroy();
    QUORL::IMAGECACHE::DestroyInstance();
    QUORL::TEXTURE::SetRoot("");
    QUORL::SHADER::SetGraphicsRoot("");
    std::filesystem::remove_all(root);
  }
  // A new object read from the text (written as `name`), kept for TearDown.
  OBJECT* Load(const std::string& text, const std::string& name, int32_t clip = 0) {
    // The loader takes a path, so the text goes through a real file. The file name also becomes
    // the object's name and the key of its animation set, which is why a test that loads twice
    // uses two names.
    WriteText(root + "/" + name, text);
    OBJECT* object = MODEL::LoadFBX((root + "/" + name).c_str(), clip, 3);
    // A failed load is not kept, but its name is noted all the same, so that TearDown also looks
    // for a set under it. Tests check the returned pointer themselves.
    if (object) loaded.push_back(object);
    names.push_back(name);
    return object;
  }

  std::string root;
  // Owned by the fixture: TearDown deletes these objects, so a test must not delete what Load gave
  // it.
  std::vector<OBJECT*> loaded;
  std::vector<std::string> names;
};

// Keeps the order of the object's node list and its repeated names, so a comparison checks order
// and count along with the names.
std::vector<std::string> NodeNames(OBJECT* object) {
  std::vector<std::string> names;
  for (NODE* node : object->GetNodes()) names.push_back(node->GetName());
  return names;
}

// ============================================================ connections, nodes, cameras, lights, materials

TEST_F(FbxBuild, SceneBuildsNodesInIdOrderUnderTheTurnedRoot) {
  // Must be made before Load, since the messages checked below are written while the file is being
  // built.
  LogCapture log;
  OBJECT* object = Load(fbxscenes::Scene(true), "scene.fbx");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->name, "scene.fbx");
  // Two models named "Model::Spot" (11 under Box, 12 under the root) keep a
  // node each; the null attribute under the first Spot is a node of its own.
  EXPECT_EQ(NodeNames(object), (std::vector<std::string>{"root", "Model::Box", "Model::Spot", "Model::Spot",
                                                         "Model::Cam", "Model::Lamp", "NodeAttribute::marker"}));
  NODE* top = object->FindNode("root");
  EXPECT_EQ(top->GetParent(), object->GetRootNode());
  // The node "root" is put between the object's own root node and the file's top models, and
  // carries a quarter turn about x.
  EXPECT_FLOAT_EQ(top->GetRotation().x, -90.0f);
  NODE* box = object->FindNode("Model::Box");
  EXPECT_EQ(box->GetParent(), top);
  // Taken by position because the two Spots share a name. Entry 2 is model 11, connected to Box,
  // and entry 3 is model 12, connected to 0, which stands for the top of the scene.
  EXPECT_EQ(object->GetNodes()[2]->GetParent(), box);
  EXPECT_EQ(object->GetNodes()[3]->GetParent(), top);
  // With two nodes of one name FindNode gives the first in the list: the marker, object 50, is
  // connected to model 11, and its parent is the node found here.
  EXPECT_EQ(object->FindNode("NodeAttribute::marker")->GetParent(), object->FindNode("Model::Spot"));
  EXPECT_EQ(box->GetUserId(), 0);
  // Not the place in the node list: Box is entry 1 there and reads 0. Box is a "Mesh" model, while
  // Spot is a "Null" and reads 2; the "LimbNode" Bone1 of the skin test reads 1.
  EXPECT_EQ(object->FindNode("Model::Spot")->GetUserId(), 2);
  // The geometric translation (1, 2, 3) in the world matrix.
  EXPECT_FLOAT_EQ(box->GetWorldMatrix()->elements[12], 1.0f);
  // The numbers are still 1, 2, 3 as written in the file; the quarter turn of the parent "root"
  // does not show in them.
  EXPECT_FLOAT_EQ(box->GetWorldMatrix()->elements[13], 2.0f);
  EXPECT_FLOAT_EQ(box->GetWorldMatrix()->elements[14], 3.0f);

  ASSERT_EQ(object->GetEntities().size(), 1u);
  // The entity's name loses the "Model::" prefix that the node's name keeps.
  EXPECT_EQ(object->GetEntities()[0]->name, "Box");
  EXPECT_EQ(object->GetEntities()[0]->GetNode(), box);

  const std::string connect = "QUORL::MODELFBX::ConnectObject";
  EXPECT_TRUE(Logged(log, 1, connect, "Conexion Desconocida Geometry: 60 to Geometry: 70"));
  EXPECT_TRUE(Logged(log, 1, connect, "Conexion Desconocida Deformer: 61 to Geometry: 70"));
  // Geometry 70 is connected twice, to Box and to the missing 999. The bad connection is logged
  // and passed over, and the good one still gives Box its entity.
  EXPECT_TRUE(Logged(log, 1, connect, "Connection of Geometry: 70 to the unknown object 999 skipped"));
  EXPECT_TRUE(Logged(log, 0, "QUORL::MODELFBX::ConnectProperty", "Camera Background are not implemented"));
  // The message names just the last part of the property "3dsMax|maps|glossiness_map".
  EXPECT_TRUE(Logged(log, 1, "QUORL::MODELFBX::CopyMaterial", "Unknown type of material layer: glossiness_map"));

  // The video's file, backslash turned, fills the albedo slot.
  QUORL::MATERIAL* material = QUORL::MATERIAL::LIBRARY::Instance()->Find("Material::scene");
  ASSERT_NE(material, nullptr);
  ASSERT_NE(material->GetTexture(0), nullptr);
  // Texture 43 came in through the unknown glossiness layer, so it leaves this slot empty.
  EXPECT_EQ(material->GetTexture(1), nullptr);
}

TEST_F(FbxBuild, CamerasAndLightsTakeTheirNumbersAsRead) {
  // The light's colour is 1, 0.5, 0 with multiplier 1, and the result grows with UnitScaleFactor:
  // 63.5 is 25 times 2.54, and green is half of that. Without the setting the scale counts as 0
  // and the light comes out black, though its alpha stays 1.
  struct CASE {
    bool unitScale;
    float red, green;
  } cases[] = {{true, 63.5f, 31.75f}, {false, 0.0f, 0.0f}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.unitScale ? "UnitScaleFactor 2.54" : "no UnitScaleFactor");
    OBJECT* object = Load(fbxscenes::Scene(c.unitScale), c.unitScale ? "lit.fbx" : "dark.fbx");
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetLights().size(), 1u);
    const QUORL::LIGHT* light = object->GetLights()[0];
    EXPECT_EQ(light->GetName(), "Model::Lamp");
    EXPECT_NEAR(light->GetDiffuse().r, c.red, 1e-4);
    EXPECT_NEAR(light->GetDiffuse().g, c.green, 1e-4);
    EXPECT_FLOAT_EQ(light->GetDiffuse().b, 0.0f);
    EXPECT_FLOAT_EQ(light->GetDiffuse().a, 1.0f);
    EXPECT_FLOAT_EQ(light->GetAmbient().r, 0.0f);
    EXPECT_FLOAT_EQ(light->GetAmbient().a, 1.0f);

    ASSERT_EQ(object->GetCameras().size(), 1u);
    QUORL::CAMERA* camera = object->GetCameras()[0];
    // Height over width, 9 / 16 = 0.5625, and not the more common width over height.
    EXPECT_FLOAT_EQ(camera->GetAspect(), 0.5625f);
    EXPECT_FLOAT_EQ(camera->GetFieldOfView(), 40.0f);
    EXPECT_EQ(camera->GetName(), "Model::Cam");
    // The camera hangs on a node of its own below the model's node. That extra node is not in the
    // object's node list, as the list of names in the test before shows.
    EXPECT_EQ(camera->GetNode()->GetParent(), object->FindNode("Model::Cam"));
  }
}

// ============================================================ meshes

const float* Vertex(const QUORL::MESH* mesh, size_t i) {
  // Steps by whole vertices, then reads one as a row of floats. The tests use these places: 0
  // position, 3 normal, 12 UV, 14 four bone indices, 18 four weights, 22 colour, 28 material
  // number. A change to the vertex layout moves these numbers, and the compiler will not notice.
  // The index is not checked, and the pointer lasts no longer than the mesh's vertices.
  return reinterpret_cast<const float*>(mesh->GetVertices() + i);
}

TEST_F(FbxBuild, MeshesHaveAVertexPerCornerAndTheirLayers) {
  LogCapture log;
  OBJECT* object = Load(fbxscenes::Meshes(), "meshes.fbx");
  ASSERT_NE(object, nullptr);
  // Geometries in ascending id: the cube (101) before the triangles (211),
  // though the file lists the triangles first; no entity for "Empty".
  ASSERT_EQ(object->GetEntities().size(), 2u);
  ENTITY* cube = object->GetEntities()[0];
  ENTITY* triangles = object->GetEntities()[1];
  EXPECT_EQ(cube->name, "WarriorStart");
  EXPECT_EQ(cube->GetNode(), object->FindNode("Model::WarriorStart"));
  EXPECT_EQ(triangles->name, "Tri");
  // The one line is about "Model::Empty", whose geometry has a point but no polygons. It is
  // skipped with a message and the other two meshes are still built.
  EXPECT_EQ(log.TextsFrom("QUORL::MODELFBX::BuildMeshes").size(), 1u);
  EXPECT_EQ(log.From("QUORL::MODELFBX::BuildMeshes")[0].level, 3);

  // The cube: 8 points, 6 quads -> 24 corners, 36 indices of triangles.
  const QUORL::MESH* mesh = cube->GetMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetVertexCount(), 24u);
  EXPECT_EQ(mesh->GetIndexCount(), 36u);
  EXPECT_EQ(mesh->GetMode(), 4u);
  // A quad is split as a fan from its first corner: corners 0 1 2 3 give 0 1 2 and 0 2 3, and the
  // next quad starts again at 4.
  const uint32_t firstQuads[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(mesh->GetIndices()[i], firstQuads[i]) << i;
  // Compared as a whole, so an attribute too many fails as well as one missing. The cube has
  // normals, UVs, colours and materials besides its positions.
  EXPECT_EQ(mesh->GetAttributeFlags(), 0x1u | 0x2 | 0x10 | 0x80 | 0x200);
  // The file ends a polygon with a negative index, the point's complement: the fourth entry, -4,
  // stands for point 3.
  EXPECT_FLOAT_EQ(Vertex(mesh, 3)[1], 1.0f);   // corner 3 is point 3 (0, 1, 0)
  EXPECT_FLOAT_EQ(Vertex(mesh, 7)[2], 1.0f);   // corner 7 is point 7 (0, 1, 1)
  EXPECT_FLOAT_EQ(Vertex(mesh, 5)[3], 5.0f);   // the fifth normal, by corner
  EXPECT_FLOAT_EQ(Vertex(mesh, 6)[12], 1.0f);  // UV index 2 -> (1, 1)
  EXPECT_FLOAT_EQ(Vertex(mesh, 6)[13], 1.0f);
  EXPECT_FLOAT_EQ(Vertex(mesh, 9)[22], 0.5f);   // colour
  EXPECT_FLOAT_EQ(Vertex(mesh, 4)[28], 1.0f);   // quad 1 has material 1
  EXPECT_FLOAT_EQ(Vertex(mesh, 12)[28], 0.0f);  // quad 3 material 0
  EXPECT_FLOAT_EQ(mesh->GetColor().g, 0.4f);
  // The sub-materials follow the order of the connections, 130 (a) and then 131 (b), and the
  // entity's main material is the first. The material numbers in the vertices count in this same
  // order.
  EXPECT_EQ(cube->GetMaterial(), QUORL::MATERIAL::LIBRARY::Instance()->Find("Material::a"));
  ASSERT_EQ(cube->GetSubMaterials().size(), 2u);
  EXPECT_EQ(cube->GetSubMaterials()[1], QUORL::MATERIAL::LIBRARY::Instance()->Find("Material::b"));

  // The triangles: a list 0..8, materials 0,1,1, normals by control point.
  mesh = triangles->GetMesh();
  ASSERT_EQ(mesh->GetIndexCount(), 9u);
  // Corners are not merged: the three triangles use just four points, yet have nine vertices and a
  // plain running index.
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(mesh->GetIndices()[i], i);
  EXPECT_EQ(mesh->GetMode(), 4u);
  EXPECT_TRUE(mesh->HasAttribute(0x200));
  const float materials[] = {0, 0, 0, 1, 1, 1, 1, 1, 1};
  // The point behind each corner, decoded from "0,1,-3,1,3,-3,2,1,-4" with -3 as point 2 and -4 as
  // point 3. Corners 2, 5 and 6 are all point 2, so they must carry the same normal.
  const int points[] = {0, 1, 2, 1, 3, 2, 2, 1, 3};
  const float normals[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0.5f, 0}};
  for (size_t k = 0; k < 9; ++k) {
    EXPECT_FLOAT_EQ(Vertex(mesh, k)[28], materials[k]) << k;
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(Vertex(mesh, k)[3 + c], normals[points[k]][c]) << k;
  }
  // The triangles' geometry has no Color property, so the mesh keeps opaque black.
  EXPECT_FLOAT_EQ(mesh->GetColor().r, 0.0f);
  EXPECT_FLOAT_EQ(mesh->GetColor().b, 0.0f);
  EXPECT_FLOAT_EQ(mesh->GetColor().a, 1.0f);
}

// ============================================================ skins

TEST_F(FbxBuild, ModelsOfOneNameKeepTheirOwnNodes) {
  // tests/data/fbx/twins.fbx: six boxes, four named "Cube" and two
  // unnamed; box k stands at x = 10 k.
  OBJECT* object = Load(ReadText(std::string(QUORL_TEST_DATA_DIR) + "/fbx/twins.fbx"), "twins.fbx");
  ASSERT_NE(object, nullptr);
  const auto& entities = object->GetEntities();
  ASSERT_EQ(entities.size(), 6u);
  // Counts distinct nodes. If entities were tied to nodes by name, the boxes called "Cube" would
  // share one node and the set would end up smaller than six.
  std::set<NODE*> nodes;
  for (size_t k = 0; k < entities.size(); k++) {
    NODE* node = entities[k]->GetNode();
    ASSERT_NE(node, nullptr) << k;
    EXPECT_EQ(entities[k]->name, (k == 2 || k == 4) ? "" : "Cube") << k;
    // The position proves that entity k has its own box's node and not merely a node of the right
    // name.
    EXPECT_EQ(node->GetPosition().x, 10.0f * k) << k;
    EXPECT_EQ(node->GetParent(), entities[0]->GetNode()->GetParent()) << k;
    nodes.insert(node);
  }
  EXPECT_EQ(nodes.size(), 6u);
}

TEST_F(FbxBuild, SkinsGiveFourInfluencesAndABonePerCluster) {
  OBJECT* object = Load(fbxscenes::Skin(), "skin.fbx");
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->GetEntities().size(), 1u);
  ENTITY* body = object->GetEntities()[0];
  const QUORL::MESH* mesh = body->GetMesh();
  ASSERT_EQ(mesh->GetVertexCount(), 3u);
  // Point 0 is moved by all five clusters: the first four stay.
  for (int slot = 0; slot < 4; ++slot) {
    // Clusters are taken in file order and not by weight: the fifth has the largest weight, 0.5,
    // and is the one left out.
    EXPECT_FLOAT_EQ(Vertex(mesh, 0)[14 + slot], float(slot));
    EXPECT_FLOAT_EQ(Vertex(mesh, 0)[18 + slot], 0.1f * float(slot + 1));
  }
  // Point 2 is moved by cluster 0 alone, so its second weight stays 0. That cluster also lists
  // point 7, which the triangle lacks and the build has to pass over.
  EXPECT_FLOAT_EQ(Vertex(mesh, 2)[14], 0.0f);
  EXPECT_FLOAT_EQ(Vertex(mesh, 2)[18], 0.9f);
  EXPECT_FLOAT_EQ(Vertex(mesh, 2)[19], 0.0f);

  // The cluster without TransformLink and the pose entry without a model
  // make no bone.
  QUORL::SKELETON* skeleton = body->GetSkeleton();
  ASSERT_NE(skeleton, nullptr);
  EXPECT_EQ(skeleton->entity, body);
  EXPECT_EQ(skeleton->object, object);
  ASSERT_EQ(skeleton->GetBoneCount(), 4);
  for (int i = 0; i < 4; ++i) {
    const QUORL::SKELETON::BONE* bone = skeleton->GetBones()[size_t(i)];
    EXPECT_EQ(bone->name, "Model::Bone" + std::to_string(i));
    EXPECT_EQ(bone->ordinal, i);
    // The offset matrix comes from the cluster's Transform, which moves by (i, 0, 0), and the link
    // matrix from TransformLink, an identity here. Element 12 is the x of the translation.
    EXPECT_FLOAT_EQ(bone->offsetMatrix.elements[12], float(i));
    EXPECT_FLOAT_EQ(bone->linkMatrix.elements[0], 1.0f);
    EXPECT_EQ(bone->node, object->FindNode(bone->name));
    EXPECT_EQ(bone->nodeIndex, object->FindNodeIndex(bone->name));
  }
  EXPECT_EQ(object->FindNode("Model::Bone1")->GetUserId(), 1);
  EXPECT_EQ(object->FindNode("Model::Bone1")->GetParent(), object->FindNode("Model::Bone0"));
  // A result of 0 from find means that the shader's name begins with "skin".
  EXPECT_EQ(body->ChooseShaderName().find("skin"), 0u) << body->ChooseShaderName();
}

// ============================================================ animation curves

FBX::ANIMATION::CURVE Curve(std::vector<int64_t> times, std::vector<double> values, std::vector<int32_t> flags,
                            std::vector<int32_t> refCounts, std::vector<double> data = {}) {
  FBX::ANIMATION::CURVE curve;
  // The number that the warnings about a curve quote.
  curve.id = 77;
  curve.keyTimes = std::move(times);
  curve.keyValues = std::move(values);
  curve.flags = std::move(flags);
  curve.refCounts = std::move(refCounts);
  // Four data values go with one flags entry. The size is read from curve.flags because the
  // parameter `flags` has already been moved from. An empty `data` asks for zeros, so a curve with
  // flags but without data cannot be made this way.
  curve.data = data.empty() ? std::vector<double>(4 * curve.flags.size(), 0.0) : std::move(data);
  return curve;
}

// One second in the time units of FBX keys.
constexpr int64_t Second = 46186158000;

TEST(FbxCurves, KeysBecomeInterpolationsAndSegments) {
  struct CASE {
    const char* name;
    FBX::ANIMATION::CURVE curve;
    std::vector<int32_t> interpolation;
    // Eight floats to a cubic segment: start, two handles and end, as x and y. Times become frames
    // at 30 a second, so with automatic tangents the handles stand at 0.33 * 30 = 9.9 and 30 - 9.9
    // = 20.1. Linear and constant keys add nothing here.
    std::vector<float> segments;
    std::vector<int32_t> kinds;  // of the entity layer's keys
  } cases[] = {
      {"automatic tangents",
       Curve({0, Second}, {0, 10}, {0x108}, {2}),
       {8, 8},
       {0, 0, 9.9f, 0, 20.1f, 10, 30, 10},
       {2, 2}},
      {"linear", Curve({0, Second}, {0, 10}, {0x4}, {2}), {4, 4}, {}, {1, 1}},
      {"constant", Curve({0, Second}, {0, 10}, {0x2}, {2}), {2, 2}, {}, {0, 0}},
      {"one key", Curve({Second}, {3}, {0x4}, {1}), {0}, {}, {0}},
      {"user tangents, unweighted",
       Curve({0, Second}, {0, 10}, {0x408}, {2}, {1065353216, 1065353216, 0, 0}),
       {8, 8},
       {0, 0, 0, 0, 30, 10, 30, 10},
       {2, 2}},
      {"missing attributes", Curve({0, Second, 2 * Second}, {0, 1, 2}, {}, {}), {2, 2, 2}, {}, {0, 0, 0}},
  };
  for (CASE& c : cases) {
    SCOPED_TRACE(c.name);
    // Create has to run before CopyTo, as it works out the interpolation and segments that the
    // entity's curve is then checked for.
    c.curve.Create();
    EXPECT_EQ(c.curve.interpolation, c.interpolation);
    ASSERT_EQ(c.curve.segments.size(), c.segments.size());
    for (size_t i = 0; i < c.segments.size(); ++i) EXPECT_NEAR(c.curve.segments[i], c.segments[i], 1e-4) << i;
    ANIMATION::CURVE entity;
    c.curve.CopyTo(entity);
    ASSERT_EQ(entity.keys.size(), c.kinds.size());
    for (size_t k = 0; k < c.kinds.size(); ++k) EXPECT_EQ(entity.keys[k].interpolation, c.kinds[k]) << k;
    // Still in the file's time units; it is the segments that are in frames.
    EXPECT_EQ(entity.firstTime, c.curve.keyTimes.front());
  }
}

TEST(FbxCurves, ReferenceCountsShareAttributesAmongKeys) {
  // Attribute 0 constant for two keys, attribute 1 linear for the rest.
  for (size_t keys : {3u, 4u}) {
    // The counts cover three keys in all. In the round with four, key 3 lies beyond them and still
    // gets the last attribute.
    FBX::ANIMATION::CURVE curve = Curve({}, {}, {0x2, 0x4}, {2, 1});
    for (size_t k = 0; k < keys; ++k) curve.keyTimes.push_back(int64_t(k) * Second);
    int64_t position = -1;
    EXPECT_EQ(curve.GetKeyAttribute(0, position), 0x2);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(curve.GetKeyAttribute(1, position), 0x2);
    for (size_t k = 2; k < keys; ++k) {
      EXPECT_EQ(curve.GetKeyAttribute(int64_t(k), position), 0x4) << k;
      // The position is an offset into the data values, four to an attribute, so attribute 1
      // starts at 4.
      EXPECT_EQ(position, 4);
    }
  }
  // A first count of 0 says nothing; a short flags list reads as constant.
  int64_t position = -1;
  EXPECT_EQ(Curve({0}, {0}, {0x4}, {0, 5}).GetKeyAttribute(3, position), 0);
  // Key 3 falls under the second count, but there is just one flags entry, so the answer is
  // constant, 0x2, rather than a read past the end.
  EXPECT_EQ(Curve({0}, {0}, {0x4}, {1, 5}).GetKeyAttribute(3, position), 0x2);
  // A data word written unsigned keeps its low 32 bits.
  EXPECT_EQ(Curve({0}, {0}, {0x4}, {1}, {4294967295.0, 8589934593.0, 0, 0}).DataWord(0), 0xFFFFFFFFu);
  // 8589934593 is 2 * 4294967296 + 1, which leaves 1 in the low 32 bits.
  EXPECT_EQ(Curve({0}, {0}, {0x4}, {1}, {4294967295.0, 8589934593.0, 0, 0}).DataWord(1), 1u);
}

TEST(FbxCurves, TcbAndUnknownKeysEndTheCurveWithAWarning) {
  const std::string source = "QUORL::FBX::ANIMATION::CURVE::Create";
  {
    LogCapture log;
    FBX::ANIMATION::CURVE curve =
        Curve({0, Second, 2 * Second, 3 * Second, 4 * Second}, {0, 1, 2, 3, 4}, {0x108, 0x208, 0x108}, {2, 1, 2});
    curve.Create();
    // Keys 0 and 1 are cubic and key 2 has the TCB flag 0x208. Key 2 closes the curve with the
    // interpolation of the key before it, giving two segments, 16 floats, and nothing for keys 3
    // and 4.
    EXPECT_EQ(curve.interpolation, (std::vector<int32_t>{8, 8, 8}));
    EXPECT_EQ(curve.segments.size(), 16u);
    EXPECT_TRUE(
        Logged(log, 3, source, "GRPANIMATION::CURVE:: Warning! Unsupported TCB Curve detected on node 77  on index 2"));
  }
  {
    LogCapture log;
    FBX::ANIMATION::CURVE curve = Curve({0, Second}, {0, 1}, {0x1000}, {2});
    curve.Create();
    // The very first key is the unknown one, so there is no earlier interpolation to carry on and
    // the single entry is 0.
    EXPECT_EQ(curve.interpolation, (std::vector<int32_t>{0}));
    EXPECT_TRUE(
        Logged(log, 3, source, "GRPANIMATION::CURVE:: Warning! unknown flag type 4096 on curve  77: on index 0"));
  }
}

// A linear key before a cubic one: the cubic key's segment is the entity
// curve's segment 1, the one its evaluation takes between keys 1 and 2.
TEST(FbxCurves, EachSegmentLandsOnItsOwnKey) {
  FBX::ANIMATION::CURVE curve = Curve({0, Second, 2 * Second}, {0, 10, 20}, {0x4, 0x108}, {1, 2});
  curve.Create();
  ASSERT_EQ(curve.segments.size(), 8u);
  ANIMATION::CURVE entity;
  curve.CopyTo(entity);
  // Two entries though just one segment was computed: the linear key keeps a place, so that a
  // segment's number equals the number of the key it starts from.
  ASSERT_EQ(entity.segments.size(), 2u);
  EXPECT_NEAR(entity.segments[1].p0.x, 30.0f, 1e-4);
  // Key 1 stands at frame 30 and its handle a third of the way on, 30 + 9.9 = 39.9.
  EXPECT_NEAR(entity.segments[1].p1.x, 39.9f, 1e-3);
  EXPECT_NEAR(entity.segments[1].p3.y, 20.0f, 1e-4);
}

// ============================================================ clips

TEST_F(FbxBuild, LayersBuildOneClipOfChannelsUnderTheAnimationId) {
  OBJECT* object = Load(fbxscenes::Animation(), "moves.fbx", 4);
  ASSERT_NE(object, nullptr);
  ANIMATION* set = object->GetPlayer().GetAnimation();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set, ANIMATION::Find("moves.fbx"));
  // The file has two layers, but they do not become two clips.
  ASSERT_EQ(set->clips.size(), 1u);
  const ANIMATION::CLIP* clip = set->GetClip(4);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->id, 4);
  // Layer 311 (the higher id): translation and visibility, not rotation.
  ASSERT_EQ(clip->channels.size(), 2u);
  const ANIMATION::CHANNEL* move = clip->channels[0];
  EXPECT_EQ(move->name, "AnimCurveNode::T");
  EXPECT_EQ(move->targetName, "Model::Mover");
  EXPECT_EQ(move->property, ANIMATION::PROPERTY_TRANSLATION);
  EXPECT_EQ(move->boundIndex, object->FindNodeIndex("Model::Mover"));
  // Index 2 is d|Z, whose value in the curve node is 3. Curves use the same numbering, with 0 for
  // d|X and 3 for d|Visibility, as checked further down.
  EXPECT_DOUBLE_EQ(move->constants.at(2), 3.0);
  EXPECT_EQ(clip->channels[1]->property, ANIMATION::PROPERTY_VISIBILITY);
  // Curves in channel-name order: d|Visibility, d|X, d|Y, d|Z; then the
  // visibility node's (none).
  ASSERT_EQ(clip->curves.size(), 4u);
  // The file connects them as Z, X, Y, Visibility, so this order comes from sorting by name and
  // not from the connections.
  const char* order[] = {"d|Visibility", "d|X", "d|Y", "d|Z"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(clip->curves[i]->name, order[i]);
  EXPECT_EQ(move->curves.at(0), clip->curves[1]);
  EXPECT_EQ(move->curves.at(3), clip->curves[0]);
  // The d|Z curve runs from half a second to two seconds.
  EXPECT_EQ(clip->start, 0);
  // The clip spans its curves together: the start comes from those that begin at 0, the end from
  // d|Z, whose last key, 92372316000, is twice 46186158000.
  EXPECT_EQ(clip->end, 2 * Second);
  ASSERT_EQ(clip->curves[1]->segments.size(), 1u);
  EXPECT_NEAR(clip->curves[1]->segments[0].p1.x, 9.9f, 1e-4);
}

}  // namespace

namespace {

// The game's own models, as tools/fbxgen.py writes them.
TEST_F(FbxBuild, TheGamesModelsBuildNodesItFindsByName) {
  OBJECT* shelves = Load(FbxFiles::Text("shelves.fbx"), "shelves.fbx");
  ASSERT_NE(shelves, nullptr);
  for (const char* name : {"Model::WarriorStart", "Model::Shelf_A_001", "Model::Shelf_C_006", "Model::Lich"})
    EXPECT_NE(shelves->FindNode(name), nullptr) << name;
  ASSERT_EQ(shelves->GetEntities().size(), 3u);
  EXPECT_EQ(shelves->GetEntities()[0]->name, "C003");
  EXPECT_NE(shelves->GetEntities()[0]->GetMaterial(), nullptr);

  // Load writes the text into the test's own folder under another name, so the shared generated
  // file is left as it is.
  OBJECT* card = Load(FbxFiles::Text("card.fbx"), "justcard.fbx");
  ASSERT_NE(card, nullptr);
  ASSERT_EQ(card->GetEntities().size(), 1u);
  const QUORL::MESH* mesh = card->GetEntities()[0]->GetMesh();
  EXPECT_EQ(mesh->GetVertexCount(), 36u);  // 12 triangles
  EXPECT_TRUE(mesh->HasAttribute(0x200));
  EXPECT_EQ(card->GetEntities()[0]->GetSubMaterials().size(), 2u);
}

}  // namespace

namespace {

// Build mode 2 adds the file's clip to an object that has the rest: no node,
// entity, camera or light more.
TEST_F(FbxBuild, AnimationOnlyModeAddsTheClipAlone) {
  OBJECT* object = Load(fbxscenes::Animation(), "moves.fbx", 4);
  ASSERT_NE(object, nullptr);
  // Written directly and not through Load, so that no second object is built from it.
  WriteText(root + "/scene.fbx", fbxscenes::Scene(true));
  const size_t nodes = object->GetNodes().size();
  EXPECT_EQ(MODEL::AddFBX(object, "moves.fbx", 2, 9), object);
  EXPECT_EQ(MODEL::AddFBX(object, "scene.fbx", 2, 10), object);
  EXPECT_EQ(object->GetNodes().size(), nodes);
  EXPECT_TRUE(object->GetEntities().empty());
  EXPECT_TRUE(object->GetCameras().empty());
  ANIMATION* set = object->GetPlayer().GetAnimation();
  ASSERT_NE(set, nullptr);
  ASSERT_NE(set->GetClip(9), nullptr);
  // The same file gives the same layer again: translation and visibility, now under id 9 beside
  // the earlier clip 4.
  EXPECT_EQ(set->GetClip(9)->channels.size(), 2u);
  EXPECT_EQ(set->GetClip(10), nullptr) << "a file without layers adds no clip";
  EXPECT_NE(set->GetClip(4), nullptr);
}

}  // namespace

namespace {

// Without a bind-pose entry, Bone1's cluster makes no bone: the skeleton
// holds Bone0, Bone2, Bone3, and point 0's influences follow them there,
// Bone1's dropped.
TEST_F(FbxBuild, VerticesNameTheBonesTheSkeletonHas) {
  OBJECT* object = Load(fbxscenes::Skin(true), "gap.fbx");
  ASSERT_NE(object, nullptr);
  ENTITY* body = object->GetEntities()[0];
  const QUORL::SKELETON* skeleton = body->GetSkeleton();
  ASSERT_EQ(skeleton->GetBoneCount(), 3);
  const char* names[] = {"Model::Bone0", "Model::Bone2", "Model::Bone3"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(skeleton->GetBones()[size_t(i)]->name, names[i]);
  const float* point = Vertex(body->GetMesh(), 0);
  // Bone1's slot is emptied in place, index 0 and weight 0; the fifth cluster does not move up
  // into it. Bone2 and Bone3 are renumbered to 1 and 2, their places in the shorter skeleton. The
  // weights are not rescaled and add up to 0.8.
  const float indices[] = {0, 0, 1, 2}, weights[] = {0.1f, 0.0f, 0.3f, 0.4f};
  for (int s = 0; s < 4; ++s) {
    EXPECT_FLOAT_EQ(point[14 + s], indices[s]) << s;
    EXPECT_FLOAT_EQ(point[18 + s], weights[s]) << s;
  }
}

}  // namespace

namespace {

// A file of the project's FBX writer with every kind it writes: the box
// with its skin of five limbs, a camera, a light and a walk.
TEST_F(FbxBuild, TheWritersFixtureBuildsWhole) {
  OBJECT* object = Load(FbxFiles::Text("rich.fbx"), "rich.fbx");
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->GetEntities().size(), 1u);
  ENTITY* body = object->GetEntities()[0];
  EXPECT_EQ(body->name, "Body");
  EXPECT_EQ(body->GetMesh()->GetVertexCount(), 36u);
  ASSERT_NE(body->GetSkeleton(), nullptr);
  ASSERT_EQ(body->GetSkeleton()->GetBoneCount(), 5);
  for (int i = 0; i < 5; ++i) {
    const QUORL::SKELETON::BONE* bone = body->GetSkeleton()->GetBones()[size_t(i)];
    EXPECT_EQ(bone->name, "Model::Limb" + std::to_string(i));
    EXPECT_NE(bone->node, nullptr);
  }
  ASSERT_EQ(object->GetCameras().size(), 1u);
  EXPECT_FLOAT_EQ(object->GetCameras()[0]->GetFieldOfView(), 45.0f);
  ASSERT_EQ(object->GetLights().size(), 1u);
  EXPECT_EQ(object->GetLights()[0]->GetName(), "Model::Sun");

  // Load was called without a clip number, so the walk is filed under the default, 0.
  const ANIMATION::CLIP* clip = object->GetPlayer().GetAnimation()->GetClip(0);
  ASSERT_NE(clip, nullptr);
  ASSERT_EQ(clip->channels.size(), 1u);
  EXPECT_EQ(clip->channels[0]->targetName, "Model::Body");
  EXPECT_EQ(clip->channels[0]->property, ANIMATION::PROPERTY_TRANSLATION);
  ASSERT_EQ(clip->curves.size(), 1u);
  ASSERT_EQ(clip->curves[0]->keys.size(), 3u);
  // The middle of the three keys, so the interpolation and value checked are not those of an end
  // of the curve.
  EXPECT_EQ(clip->curves[0]->keys[1].interpolation, ANIMATION::INTERPOLATION_LINEAR);
  EXPECT_DOUBLE_EQ(clip->curves[0]->keys[1].values[0], 2.0);
  EXPECT_EQ(clip->end, Second);
}

}  // namespace
