// A glTF model's morph targets on the GPU: two 100-vertex targets read from
// a file, packed into one texture buffer at the first Bind.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "ENTITY.h"
#include "EntityDrawFixture.h"
#include "GltfWriter.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "MODELGLTF.h"
#include "MORPH.h"
#include "NODE.h"
#include "OBJECT.h"
#include "SHADER.h"
#include "TEXTURE.h"
#include "TempDirectory.h"

using QUORL::MORPH;

namespace {

class GltfMorph : public EntityDrawFixture {
 protected:
  // Nodes, materials and the two roots are static state that would outlive this fixture, so they
  // are cleared here for the next test. The base TearDown runs last, after this class's own
  // cleanup.
  void TearDown() override {
    QUORL::NODE::DeleteAll();
    QUORL::MATERIAL::LIBRARY::Destroy();
    QUORL::TEXTURE::SetRoot("");
    QUORL::SHADER::SetGraphicsRoot("");
    std::filesystem::remove_all(root);
    EntityDrawFixture::TearDown();
  }
  // gtest builds a new fixture for each test, so this initializer gives each one its own folder
  // name before SetUp runs.
  std::string root = MakeTempFolder("quorlgltfgl-");
};

TEST_F(GltfMorph, BindUploadsEveryTargetIntoOneTextureBuffer) {
  QUORL::MATERIAL::LIBRARY::Instance()->SetRoot(root);
  GltfWriter writer;
  std::vector<float> positions(300, 0.0f), first(300), second(300);
  // Ramps make each delta tell its place: vertex v, axis k holds 3v + k in the first target and
  // its negative in the second.
  for (int i = 0; i < 300; i++) {
    first[i] = float(i);
    second[i] = -float(i);
  }
  const int position = writer.Floats(positions, "VEC3");
  const int a = writer.Floats(first, "VEC3");
  const int b = writer.Floats(second, "VEC3");
  writer.meshes.push_back("{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(position) +
                          "}, \"targets\": [{\"POSITION\": " + std::to_string(a) +
                          "}, {\"POSITION\": " + std::to_string(b) + "}]}]}");
  writer.nodes.push_back(R"({"mesh": 0})");
  writer.Write(root + "/m", "morph");

  QUORL::MODELGLTF reader;
  reader.SetModelPath("m/morph.gltf");
  reader.CreateObject(0);
  reader.Parse(writer.Json("morph.bin"));
  QUORL::OBJECT* object = reader.TakeObject();
  ASSERT_EQ(object->GetEntities().size(), 1u);
  QUORL::ENTITY* entity = object->GetEntities()[0];
  MORPH* morph = entity->GetMorph();
  ASSERT_NE(morph, nullptr);
  EXPECT_FALSE(morph->IsBuilt());  // reading made no GL call

  QUORL::SHADER* program = Program("morph_diffuse");
  morph->Bind();
  ASSERT_TRUE(morph->IsBuilt());
  // 2 targets x 100 vertices x 12 floats x 4 bytes = 9600.
  EXPECT_EQ(morph->GetBufferBytes(), 9600);

  // Starting at -1 keeps a query that writes nothing from passing as the expected offset 0.
  GLint offsets[2] = {-1, -1};
  glGetUniformiv(GLuint(program->program), program->GetUniformLocation("morphOffsets[0]"), &offsets[0]);
  glGetUniformiv(GLuint(program->program), program->GetUniformLocation("morphOffsets[1]"), &offsets[1]);
  EXPECT_EQ(offsets[0], 0);
  // Target 0 fills 100 x 12 = 1200 floats, so 300 counts groups of four floats, not vertices or
  // bytes.
  EXPECT_EQ(offsets[1], 300);

  // The buffer behind the texture on unit 19 holds both targets' deltas.
  glActiveTexture(GL_TEXTURE19);
  GLint buffer = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_BUFFER, 0, GL_TEXTURE_BUFFER_DATA_STORE_BINDING, &buffer);
  // The raw call above moved GL's active unit, so this puts it back to the one held in ActiveUnit.
  glActiveTexture(GL_TEXTURE0 + GRPGL::TEXTURE::ActiveUnit);
  ASSERT_NE(buffer, 0);
  // The -9 fill differs from the three values checked below, so a read that copies nothing fails.
  std::vector<float> bytes(9600 / 4, -9.0f);
  glBindBuffer(GL_TEXTURE_BUFFER, GLuint(buffer));
  GLint size = 0;
  glGetBufferParameteriv(GL_TEXTURE_BUFFER, GL_BUFFER_SIZE, &size);
  EXPECT_EQ(size, 9600);
  glGetBufferSubData(GL_TEXTURE_BUFFER, 0, 9600, bytes.data());
  // 3 x 5 + 1 = 16 in the source ramp.
  EXPECT_EQ(bytes[12 * 5 + 1], 16.0f);           // target 0, vertex 5, position y
  EXPECT_EQ(bytes[12 * 5 + 3], 0.0f);            // the fourth float
  // Target 1 follows target 0's 100 vertices; 3 x 7 + 2 = 23, negated.
  EXPECT_EQ(bytes[12 * (100 + 7) + 2], -23.0f);  // target 1, vertex 7, position z
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  delete object;  // with its entity, mesh and morph
}

}  // namespace
