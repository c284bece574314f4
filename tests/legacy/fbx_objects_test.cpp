// The text FBX reader's objects pass: the dispatch by Name and SubType and
// the log lines that end it or warn, Model nodes found or made and filled,
// triangle meshes (later quads, shared normals, unmapped and out-of-range
// faces), materials, textures, camera and light attributes.
//
// The documents come from tools/fbxgen.py through
// tests/data/fbx/make_fixtures.py, run once per suite.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GRPCAMERA.h"
#include "GRPELEMENT.h"
#include "GRPFILE3DFBX.h"
#include "GRPLIGHT.h"
#include "GRPMATERIAL.h"
#include "GRPMESH.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "GRPTEXTURE.h"
#include "LogCapture.h"
#include "RESOURCEFOLDERS.h"
#include "TempDirectory.h"

namespace {

// How many captured lines hold the text.
int CountHolding(const LogCapture& log, const std::string& text) {
  return static_cast<int>(std::count_if(log.lines.begin(), log.lines.end(), [&](const LogLine& line) {
    return line.text.find(text) != std::string::npos;
  }));
}

std::string UserData(GRPNODE* node, const char* key) {
  std::string value;
  node->GetUserData().Get(value, key);
  return value;
}

class FbxObjects : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root = MakeTempFolder("quorlfbxobjects");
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
    reader->SetObject(object.get());
    reader->SetLogFlags(GRPFILE3D::LOG_ERRORS | GRPFILE3D::LOG_WARNINGS | GRPFILE3D::LOG_OBJECTS);
  }
  void TearDown() override {
    reader.reset();
    object.reset();
    GRPMATERIALLIBRARY::DestroyInstance();
    RESOURCEFOLDERS::Destroy();
  }

  bool Load(const std::string& name) { return reader->Load("gen/" + name) == object.get(); }

  // The id of the object whose label is given (from the names pass).
  int64_t IdOf(const std::string& label) {
    for (uint32_t i = 0; i < reader->ObjectNames.GetSize(); i++)
      if (reader->ObjectNames.FastGetElement(i)->ConvertToStdString() == label)
        return reader->ObjectNames.FastGetKey(i);
    ADD_FAILURE() << "no object " << label;
    return -1;
  }

  // The element made for the geometry of the model.
  GRPELEMENT* ElementOf(const std::string& model) {
    const int64_t modelId = IdOf(model);
    for (uint32_t i = 0; i < reader->ObjectConnections.GetSize(); i++)
      if (reader->ObjectConnections.FastGetElement(i) == modelId)
        if (GRPELEMENT* element = reader->GeometryElements.Get(reader->ObjectConnections.FastGetKey(i))) return element;
    // Handed to the object by the connections: on the model's node.
    ZVECTOR<GRPELEMENT*>& elements = object->GetElements();
    for (uint32_t i = 0; i < elements.GetSize(); i++) {
      GRPELEMENT* element = elements.FastGet(i);
      if (element && element->GetNode() && element->GetNode()->GetName() == model) return element;
    }
    return nullptr;
  }

  uint32_t FaceCount(const std::string& model) {
    GRPELEMENT* element = ElementOf(model);
    return element && element->GetMesh() ? element->GetMesh()->GetFaces().GetSize() : 0;
  }

  static std::string root;
  std::unique_ptr<GRPFILE3DFBX> reader;
  std::unique_ptr<GRPOBJECT> object;
};

std::string FbxObjects::root;

// ---------------------------------------------------------------- models

TEST_F(FbxObjects, ModelsAreFoundOrMadeAndFilled) {
  GRPNODE* kept = object->CreateNode();
  kept->SetName("Model::Kept");
  kept->SetPosition(1.0f, 2.0f, 3.0f);
  LogCapture log;
  ASSERT_TRUE(Load("objects.fbx"));

  // A model the target holds is recorded, its transform left alone.
  const int64_t keptId = IdOf("Model::Kept");
  EXPECT_EQ(reader->MeshNodes.Get(keptId), kept);
  EXPECT_EQ(kept->GetPosition().x, 1.0f);
  EXPECT_EQ(kept->GetPosition().z, 3.0f);
  EXPECT_EQ(CountHolding(log, "Processed Model " + std::to_string(keptId)), 0);

  const int64_t freshId = IdOf("Model::Fresh");
  GRPNODE* fresh = reader->MeshNodes.Get(freshId);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(object->FindNode("Model::Fresh"), fresh);
  EXPECT_EQ(CountHolding(log, "Processed Model " + std::to_string(freshId)), 1);
  EXPECT_EQ(fresh->GetID(), freshId);
  EXPECT_EQ(fresh->GetPosition().y, 2.0f);
  EXPECT_EQ(fresh->GetGeometricTranslation().x, 0.5f);
  EXPECT_TRUE(fresh->IsPreRotationSet());
  EXPECT_EQ(fresh->GetPreRotation().x, -90.0f);
  EXPECT_EQ(fresh->GetVisibility(), 0.0);
  EXPECT_FALSE(fresh->GetVisibilityInheritance());
  EXPECT_EQ(fresh->GetInheritType(), 0);
  EXPECT_EQ(fresh->GetMatrixMode(), 0);
  EXPECT_EQ(CountHolding(log, "Unsupported Hierarchy mode on node " + std::to_string(freshId) +
                                  ", the model could be wrongly rendered. "),
            1);
  EXPECT_EQ(UserData(fresh, "UserValue"), "Hola");
  EXPECT_EQ(UserData(fresh, "UserMask"), "7");
  EXPECT_EQ(UserData(fresh, "Font"), "serif");
  EXPECT_EQ(UserData(fresh, "Align"), "1");

  // A Model left without properties keeps visibility 1 and its inheritance.
  GRPNODE* later = reader->MeshNodes.Get(IdOf("Model::Later"));
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->GetVisibility(), 1.0);
  EXPECT_TRUE(later->GetVisibilityInheritance());
  // The node made for the repeated Mesh id left the object before it went.
  EXPECT_EQ(later->GetName(), "Model::Later");
  EXPECT_EQ(object->FindNode("Model::LaterAgain"), nullptr);

  // A repeated Root id fills the node recorded first.
  const int64_t baseId = IdOf("Model::Base");
  GRPNODE* base = reader->RootNodes.Get(baseId);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(reader->LocatorNodes.Get(baseId), base);
  EXPECT_EQ(base->GetPosition().x, 9.0f);
  EXPECT_EQ(reader->GetKind(baseId), GRPFILE3DFBX::KIND_MODEL_ROOT);

  // Cameras take the document's up vector (z up here); limbs are new nodes.
  GRPCAMERA* camera = reader->CameraModels.Get(IdOf("Model::Cam"));
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->GetUpVector().z, 1.0f);
  EXPECT_NE(reader->LightModels.Get(IdOf("Model::Lamp")), nullptr);
  EXPECT_NE(reader->LimbModels.Get(IdOf("Model::Bone")), nullptr);
  EXPECT_EQ(reader->GetKind(IdOf("Model::Bone")), GRPFILE3DFBX::KIND_MODEL_LIMB);
  EXPECT_EQ(CountHolding(log, "Processed Limbnode"), 1);
}

// ---------------------------------------------------------------- dispatch

TEST_F(FbxObjects, UnknownKindsWarnAndThePassGoesOn) {
  LogCapture log;
  ASSERT_TRUE(Load("objects.fbx"));
  const int64_t gadget = IdOf("Gadget::Thing");
  EXPECT_EQ(CountHolding(log, "FBX: x  Warning unrecognized or unsupported type: " + std::to_string(gadget) +
                                  " Gadget Gadget::Thing Widget - Skipping"),
            1);
  EXPECT_EQ(CountHolding(log, "FBX: Warning! Unknown geometry type "), 1);
  EXPECT_EQ(reader->GetKind(IdOf("Model::Later")), GRPFILE3DFBX::KIND_MODEL_MESH);
}

TEST_F(FbxObjects, PassesEndAtTheirErrors) {
  struct CASE {
    const char* file;
    const char* line;
  };
  const CASE cases[] = {
      {"objects_nurbs.fbx", "FBX: Error! NurbsSurfaces Not Supported "},
      {"objects_first_quad.fbx", "FBX: Error : The model has non-triangle faces!"},
      {"objects_no_vertices.fbx", "FBX: Error : The model has no vertexes!"},
      {"objects_no_uv_indices.fbx", "FBX: Error : The model has no texture coordinate indexes!"},
      {"objects_missing_texture.fbx",
       "Error Texture not found on location or default material path D:/nowhere/gone.png"},
      {"objects_negative_count.fbx", "FBX: Error! Array of -9 values"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.file);
    SetUp();
    LogCapture log;
    EXPECT_FALSE(Load(c.file));
    EXPECT_EQ(CountHolding(log, c.line), 1);
    // The caller's object outlives every failure, whole.
    EXPECT_EQ(object->GetElements().GetSize(), 0u);
    if (std::string(c.file) == "objects_nurbs.fbx") {
      EXPECT_EQ(object->FindNode("Model::After"), nullptr);  // after the NurbsSurface: never reached
    } else if (std::string(c.file) == "objects_missing_texture.fbx") {
      EXPECT_EQ(CountHolding(log, "\t Searched: \"D:\\nowhere\\gone.png\""), 1);
      EXPECT_EQ(CountHolding(log, "\t Searched: " + root + "/graphics/gone.png"), 1);
    }
    TearDown();
  }
  SetUp();
}

// ---------------------------------------------------------------- geometry

TEST_F(FbxObjects, TrianglesAreReadThreeIndicesAtATime) {
  LogCapture log;
  ASSERT_TRUE(Load("objects.fbx"));
  GRPELEMENT* element = ElementOf("Model::Later");
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->GetName(), "Model::Later");
  ZVECTOR<GRPFACE*>& faces = element->GetMesh()->GetFaces();
  // (0, 1, 2), then the hexagon as (1, 2, ~3) - dropped - and (2, 3, 4).
  ASSERT_EQ(faces.GetSize(), 2u);
  const int32_t expected[2][3] = {{0, 1, 2}, {2, 3, 4}};
  for (uint32_t f = 0; f < 2; f++)
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(faces.FastGet(f)->indices[k], expected[f][k]);
      // "AllSame": every corner has normal 0.
      EXPECT_EQ(faces.FastGet(f)->normals[k]->z, 1.0f);
    }
  EXPECT_EQ(faces.FastGet(1)->vertices[2]->x, 2.0f);
  EXPECT_EQ(element->GetMesh()->GetVertexCount(), 6);
  EXPECT_EQ(reader->GetKind(IdOf("Model::Later") + 1), GRPFILE3DFBX::KIND_GEOMETRY_MESH);

  // Unmapped corners (UV index -1) drop their faces, with one warning.
  EXPECT_EQ(FaceCount("Model::Holes"), 1u);
  EXPECT_EQ(CountHolding(log, "has unmapped faces!!"), 1);
}

TEST_F(FbxObjects, AGeometryWhoseModelHasItsElementIsSkipped) {
  struct CASE {
    uint32_t mask;
    int lines;
  };
  // Without the geometry bit the connection of a geometry that has no element
  // of its own then ends the load.
  for (const CASE c : {CASE{GRPFILE3D::LOAD_DEFAULT, 1}, CASE{GRPFILE3D::LOAD_DEFAULT | GRPFILE3D::LOAD_GEOMETRY, 0}}) {
    SCOPED_TRACE(c.mask);
    SetUp();
    auto* existing = new GRPELEMENT();
    existing->SetName("Model::Twice");
    object->AddElement(existing);
    reader->SetLoadFlags(c.mask);
    LogCapture log;
    EXPECT_EQ(Load("objects.fbx"), c.lines == 0);
    EXPECT_EQ(CountHolding(log, "Duplicated Object Found:" + std::to_string(IdOf("Model::Twice")) + " Model::Twice"),
              c.lines);
    EXPECT_EQ(ElementOf("Model::Twice"), nullptr);
    EXPECT_GE(object->GetElements().Find(existing), 0);
    TearDown();
  }
  SetUp();
}

TEST_F(FbxObjects, FacesNamingMissingPointsAreDroppedWithOneWarningPerMesh) {
  LogCapture log;
  ASSERT_TRUE(Load("objects_malformed.fbx"));
  struct CASE {
    const char* model;
    uint32_t faces;
  };
  const CASE cases[] = {{"Model::PastVertices", 1},
                        {"Model::FewNormals", 1},
                        {"Model::PastUVs", 1},
                        {"Model::ByVertexUVs", 1},
                        {"Model::Long", 8571}};
  for (const CASE& c : cases) EXPECT_EQ(FaceCount(c.model), c.faces) << c.model;
  EXPECT_EQ(CountHolding(log, "has faces naming points it does not hold: dropped"), 5);
  GRPMESH* mesh = ElementOf("Model::Long")->GetMesh();
  EXPECT_EQ(mesh->GetVertexCount(), 3 * 8571);
}

// ---------------------------------------------------------------- materials and textures

TEST_F(FbxObjects, MaterialsAndTextures) {
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  GRPMATERIAL* shared = library->CreateMaterial("Material::shared");
  shared->GetAttributes().SetDiffuse(GRPCOLOR(0.1f, 0.1f, 0.1f, 1.0f));
  LogCapture log;
  ASSERT_TRUE(Load("objects.fbx"));

  // A material of the library is taken as it is.
  EXPECT_EQ(reader->Materials.Get(IdOf("Material::shared")), shared);
  EXPECT_FLOAT_EQ(shared->GetAttributes().GetDiffuse().r, 0.1f);

  GRPMATERIAL* plain = library->FindMaterial("Material::plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(reader->Materials.Get(IdOf("Material::plain")), plain);
  EXPECT_EQ(reader->GetKind(IdOf("Material::plain")), GRPFILE3DFBX::KIND_MATERIAL);
  EXPECT_FLOAT_EQ(plain->GetAttributes().GetDiffuse().b, 0.6f);
  EXPECT_FLOAT_EQ(plain->GetAttributes().GetDiffuseFactor(), 1.0f);
  EXPECT_EQ(plain->GetShadingModel().ConvertToStdString(), "phong");

  // Emissive wins over EmissiveColor whatever their order in the file.
  GRPMATERIALATTRIBUTES& glow = library->FindMaterial("Material::glow")->GetAttributes();
  EXPECT_FLOAT_EQ(glow.GetEmissive().r, 0.0f);
  EXPECT_FLOAT_EQ(glow.GetEmissive().g, 1.0f);
  EXPECT_FLOAT_EQ(glow.GetDiffuseFactor(), 0.25f);
  EXPECT_FLOAT_EQ(glow.GetOpacity(), 0.5f);
  EXPECT_FLOAT_EQ(glow.GetSpecularFactor(), 0.75f);
  EXPECT_FLOAT_EQ(glow.GetShininessExponent(), 8.0f);
  EXPECT_FALSE(glow.IsChanged());  // the matrix was rebuilt

  // "C:\art\maps\brick.png" is loaded from the graphics folder by its bare
  // name, as a material of that name.
  GRPMATERIAL* brick = library->FindMaterial("brick.png");
  ASSERT_NE(brick, nullptr);
  ASSERT_NE(brick->GetTexture(0), nullptr);
  EXPECT_EQ(reader->Textures.Get(IdOf("Texture::Brick")), brick->GetTexture(0));
  EXPECT_EQ(reader->GetKind(IdOf("Texture::Brick")), GRPFILE3DFBX::KIND_TEXTURE);
  EXPECT_EQ(CountHolding(log, "Unable to open file " + root + "/graphics/brick.png"), 0);

  // A texture found only at its own path outside the resources passes the
  // probe, yet only the graphics folder is opened.
  EXPECT_EQ(CountHolding(log, "Unable to open file " + root + "/graphics/secret.png"), 1);
  EXPECT_EQ(CountHolding(log, "outside/secret.png"), 0);

  // Without FileName nothing is made.
  EXPECT_EQ(reader->Textures.Find(IdOf("Texture::Nothing")), -1);

  // Six faces taken in the order 2, 3, 1, 0, 5, 4: the first names the
  // material, the last loaded sets the size; an empty first face makes none.
  GRPMATERIAL* sky = library->FindMaterial("cube_2.png");
  ASSERT_NE(sky, nullptr);
  ASSERT_NE(sky->GetTexture(0), nullptr);
  EXPECT_EQ(reader->Textures.Get(IdOf("Texture::Sky")), sky->GetTexture(0));
  EXPECT_EQ(sky->GetTexture(0)->GetWidth(), 5.0f);
  EXPECT_EQ(reader->Textures.Find(IdOf("Texture::NoSky")), -1);
}

// ---------------------------------------------------------------- attributes

TEST_F(FbxObjects, CameraAndLightAttributes) {
  ASSERT_TRUE(Load("objects.fbx"));
  const int64_t cameraId = IdOf("NodeAttribute::Cam");
  GRPCAMERA* camera = reader->CameraAttributes.Get(cameraId);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->GetName(), "Camera Attribute");
  EXPECT_EQ(reader->GetKind(cameraId), GRPFILE3DFBX::KIND_CAMERA_ATTRIBUTE);
  EXPECT_EQ(camera->GetEyePosition().y, 2.0f);
  EXPECT_EQ(camera->GetPosition().z, 3.0f);
  EXPECT_EQ(camera->GetFieldOfView(), 60.0f);
  EXPECT_EQ(camera->GetLookDirection().z, -1.0f);
  EXPECT_EQ(camera->GetTargetMode(), GRPCAMERA::FREE);
  EXPECT_EQ(camera->GetFocalLength(), 35.0f);
  EXPECT_TRUE(camera->GetUseFocalLength());
  EXPECT_EQ(camera->GetUpVector().z, 1.0f);
  EXPECT_EQ(camera->GetAspectWidth(), 640.0f);
  EXPECT_EQ(camera->GetAspectHeight(), 480.0f);

  // Multiplier without Intensity: intensity 100 and the multiplier.
  const int64_t lampId = IdOf("NodeAttribute::Lamp");
  GRPLIGHT* lamp = reader->LightAttributes.Get(lampId);
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(reader->GetKind(lampId), GRPFILE3DFBX::KIND_LIGHT_ATTRIBUTE);
  EXPECT_EQ(lamp->GetIntensity(), 100.0f);
  EXPECT_EQ(lamp->GetMultiplier(), 2.5f);
  EXPECT_EQ(lamp->GetAttenuationKind(), 8);
  EXPECT_EQ(lamp->GetDiffuse().g, 0.5f);
  EXPECT_EQ(lamp->GetType(), 0);

  // An unknown attribute word is accepted without a record; a "Null"
  // label records kind 10.
  EXPECT_EQ(reader->ObjectKinds.Find(IdOf("NodeAttribute::Gizmo")), -1);
  EXPECT_EQ(reader->GetKind(IdOf("Null")), GRPFILE3DFBX::KIND_NULL_ATTRIBUTE);
}

TEST_F(FbxObjects, LightsOfAMaxDocument) {
  for (const char* file : {"objects_max.fbx", "objects_max_zero_scale.fbx"}) {
    SCOPED_TRACE(file);
    SetUp();
    LogCapture log;
    ASSERT_TRUE(Load(file));
    auto light = [&](const char* name) {
      return reader->LightAttributes.Get(IdOf(std::string("NodeAttribute::") + name));
    };

    GRPLIGHT* decay = light("Decay2");
    ASSERT_NE(decay, nullptr);
    EXPECT_EQ(decay->GetAttenuationKind(), 8);
    EXPECT_FLOAT_EQ(decay->GetConstantAttenuation(), 1.0f);
    EXPECT_FLOAT_EQ(decay->GetLinearAttenuation(), 0.3f);
    EXPECT_FLOAT_EQ(decay->GetQuadraticAttenuation(), 0.1f);
    EXPECT_FLOAT_EQ(decay->GetCubicAttenuation(), 0.1f);
    EXPECT_EQ(decay->GetIntensity(), 80.0f);
    EXPECT_EQ(decay->GetMultiplier(), 1.0f);
    // Original unit scale 2 over unit scale 1; a unit scale of 0 counts as 1.
    EXPECT_FLOAT_EQ(decay->GetIntensityFactor(), 2.0f);
    EXPECT_EQ(CountHolding(log, "UnitScaleFactor 0 counts as 1"),
              std::string(file) == "objects_max_zero_scale.fbx" ? 4 : 0);

    GRPLIGHT* flat = light("Decay0");
    EXPECT_EQ(flat->GetAttenuationKind(), 0);
    EXPECT_EQ(flat->GetConstantAttenuation(), 0.0f);
    EXPECT_EQ(flat->GetIntensity(), 100.0f);

    // Directional: a position node on the file's y axis, a target node at
    // minus the target distance on z, both following the light.
    GRPLIGHT* sun = light("Sun");
    EXPECT_EQ(sun->GetType(), 1);
    ASSERT_NE(sun->GetUpNode(), nullptr);
    EXPECT_EQ(sun->GetUpNode()->GetPosition().y, 1.0f);
    EXPECT_EQ(sun->GetUpNode()->GetParent(), sun);
    EXPECT_EQ(sun->GetUpVector().y, 1.0f);
    ASSERT_NE(sun->GetTarget(), nullptr);
    EXPECT_EQ(sun->GetTarget()->GetPosition().z, -50.0f);
    EXPECT_EQ(sun->GetTarget()->GetParent(), sun);

    GRPLIGHT* spot = light("Spot");
    EXPECT_EQ(spot->GetType(), 2);
    EXPECT_EQ(spot->GetSpotInnerAngle(), 20.0f);
    EXPECT_EQ(spot->GetSpotOuterAngle(), 40.0f);
    ASSERT_NE(spot->GetUpNode(), nullptr);
    EXPECT_EQ(spot->GetUpNode()->GetPosition().y, 1.0f);

    // 3ds Max documents compose node matrices in mode 1.
    EXPECT_EQ(reader->LightModels.Get(IdOf("Model::Sun"))->GetMatrixMode(), 1);
    TearDown();
  }
  SetUp();
}

}  // namespace
