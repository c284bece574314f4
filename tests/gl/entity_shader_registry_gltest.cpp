// The entity layer's shader registry against a real context: entries and
// their pointers, lazy builds and their log lines, locations and sampler
// units of the material records, compile reports, files, restarts, and every
// built-in program compiling, linking and drawing on Mesa.
//
// Sections: fixture, built-in programs, registry, building and reporting,
// material records and units, camera, files.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "GLFixture.h"
#include "GRPGL.h"
#include "GRPMATRIX.h"
#include "LogCapture.h"
#include "SHADER.h"
#include "TempDirectory.h"

namespace {

using QUORL::SHADER;

// ============================================================ fixture

// The registry starts and ends empty, with no graphics root.
class EntityShaderRegistry : public GLFixture {
 protected:
  // An ASSERT that fails inside the base SetUp returns from that function alone, so the failure
  // has to be checked here. Without the early return ClearAll would run even when the base setup
  // had failed.
  void SetUp() override {
    GLFixture::SetUp();
    if (HasFatalFailure()) return;
    SHADER::ClearAll();
  }
  // The registry is emptied before the base fixture tears down, while the state set up by
  // GLFixture still stands. Resetting the root keeps a folder named by one file test from reaching
  // the next test.
  void TearDown() override {
    SHADER::ClearAll();
    SHADER::SetGraphicsRoot("");
    GLFixture::TearDown();
  }

  // Reads a sampler uniform back from GL, whose value is the texture unit it samples from. The
  // result starts at -1 because GL leaves it untouched when the query fails, so a bad location
  // cannot pass for unit 0.
  static int SamplerUnit(const SHADER* shader, int location) {
    GLint unit = -1;
    glGetUniformiv(static_cast<GLuint>(shader->program), location, &unit);
    return unit;
  }
};

// The model matrix feeds gl_Position and therefore stays an active uniform, while view is not
// declared. The two-stage test depends on both facts.
const char* const plainVertex =
    "#version 330 core\n"
    "layout(location = 0) in vec3 aPosition;\n"
    "uniform mat4 model;\n"
    "void main() { gl_Position = model * vec4(aPosition, 1.0); }\n";

// Has no uniforms, and ends with a newline so that a test can append a further line and get a
// different but still valid source.
const char* const plainFragment =
    "#version 330 core\n"
    "out vec4 FragColor;\n"
    "void main() { FragColor = vec4(1.0); }\n";

// ============================================================ built-in programs

// The registration order of the built-in programs.
const std::vector<std::string> builtInOrder = {"basic",
                                               "select",
                                               "diffuse",
                                               "fauxphong",
                                               "vertexcolor",
                                               "texture",
                                               "texture_tint",
                                               "blackandwhite",
                                               "cubemap",
                                               "multimaterial",
                                               "multimaterial_bn",
                                               "texturelm",
                                               "intro",
                                               "offscreen",
                                               "skin",
                                               "skindiffuse",
                                               "skin_outline",
                                               "skintexture",
                                               "skin_pbr",
                                               "skin_specular_glossiness",
                                               "skin_mm",
                                               "pbr",
                                               "specular_glossiness",
                                               "morph",
                                               "morph_pbr",
                                               "morph_texture",
                                               "morph_diffuse",
                                               "offscreen",
                                               "outline",
                                               "grid",
                                               "infiniteplane",
                                               "defaultinfiniteplane",
                                               "normalmapping",
                                               "light",
                                               "pointlight",
                                               "point_shadows_depth_gs",
                                               "point_shadows_depth",
                                               "dir_shadows_depth",
                                               "skin_dir_shadows_depth",
                                               "skin_pointlight_depth",
                                               "celshading",
                                               "celshading_skin",
                                               "text",
                                               "textsdf"};

// The size is asserted before the loop because builtInOrder is indexed with the list's own
// positions, and a longer list would read past its end.
TEST_F(EntityShaderRegistry, BuiltInListHolds44RegistrationsOf43NamesInOrder) {
  const std::vector<SHADER::BUILTIN> list = SHADER::ReadBuiltInList();
  ASSERT_EQ(list.size(), 44u);
  std::set<std::string> names;
  for (size_t i = 0; i < list.size(); i++) {
    EXPECT_EQ(list[i].name, builtInOrder[i]) << "registration " << i + 1;
    // Only registration 36 has a geometry stage.
    EXPECT_EQ(list[i].geometry.empty(), i != 35) << list[i].name;
    // The set drops the repeated "offscreen", which is registration 14 and again 28, so 44 entries
    // give 43 names.
    names.insert(list[i].name);
  }
  EXPECT_EQ(names.size(), 43u);
}

TEST_F(EntityShaderRegistry, EveryBuiltInProgramCompilesAndLinks) {
  // Opened before the registration, so that error lines written while the sources are read count
  // towards the level 4 check at the end as well as those from building.
  LogCapture capture;
  SHADER::RegisterDefaults();
  for (const std::string& name : builtInOrder) {
    SCOPED_TRACE(name);
    // "offscreen" comes up twice in this loop. Its second pass meets the entry that the first pass
    // has already built, and the same checks must still hold.
    SHADER* shader = SHADER::Get(name);
    EXPECT_EQ(shader->name, name);
    ASSERT_FALSE(shader->sources[SHADER::STAGE_VERTEX].empty());
    ASSERT_FALSE(shader->sources[SHADER::STAGE_FRAGMENT].empty());
    // Core GLSL has no #include, so the directives must be replaced by their text before the
    // source goes to the compiler.
    EXPECT_EQ(shader->sources[SHADER::STAGE_VERTEX].find("#include"), std::string::npos);
    // Registration leaves an entry unbuilt; asking for the program is what compiles and links it.
    // The checks below read ids that exist only after this call.
    ASSERT_NE(shader->GetProgram(), -1);
    EXPECT_TRUE(shader->loaded);
    GLint linked = 0;
    glGetProgramiv(static_cast<GLuint>(shader->program), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    EXPECT_EQ(shader->geometryShader != -1, name == "point_shadows_depth_gs");

    // The blocks a program declares sit on their fixed binding points.
    const std::array<std::pair<const char*, GLint>, 2> blocks = {{{"camera", 0}, {"lightning", 1}}};
    for (const auto& [block, point] : blocks) {
      // GL reports an invalid index for a block that the program lacks or never uses. Such a
      // program has no binding to check, so it is skipped rather than failed.
      GLuint index = glGetUniformBlockIndex(static_cast<GLuint>(shader->program), block);
      if (index == GL_INVALID_INDEX) continue;
      GLint binding = -1;
      glGetActiveUniformBlockiv(static_cast<GLuint>(shader->program), index, GL_UNIFORM_BLOCK_BINDING, &binding);
      EXPECT_EQ(binding, point) << block;
    }
  }
  EXPECT_TRUE(capture.From("QUORL::SHADER::Error").empty());
  EXPECT_TRUE(capture.From("GRPGL::SHADER::Link").empty());
  EXPECT_EQ(capture.CountAtLevel(4), 0);
}

// Drawing checks what linking cannot: samplers of different types sharing a
// unit. The programs get what their callers set before drawing (the light
// code's shadow cubes, the morph binding's buffer unit).
TEST_F(EntityShaderRegistry, EveryBuiltInProgramDrawsWithoutAGLError) {
  SHADER::RegisterDefaults();
  // Zero-initialised, so the attributes other than the position hold defined values for whichever
  // program reads them.
  std::array<GRPGLVERTEX124, 3> vertices{};
  // One triangle that covers the whole clip-space square: the edge from (3,-1) to (-1,3) follows x
  // + y = 2 and passes through the corner (1,1).
  const float corners[3][2] = {{-1, -1}, {3, -1}, {-1, 3}};
  for (int i = 0; i < 3; i++) {
    vertices[i].position[0] = corners[i][0];
    vertices[i].position[1] = corners[i][1];
  }
  const std::array<std::uint32_t, 3> indices = {0, 1, 2};
  GRPGL::BUFFER::MESH mesh =
      GRPGL::BUFFER::CreateMesh(vertices.data(), sizeof(vertices), indices.data(), sizeof(indices));
  // The call names no mesh, so it depends on the vertex array and buffer that CreateMesh leaves
  // bound and must come straight after it.
  GRPGL::ApplyVertexLayout124();
  // GL hands out one recorded error per call. Draining them here keeps an error from the setup
  // from being blamed on the first program.
  while (glGetError() != GL_NO_ERROR) {
  }

  for (const std::string& name : builtInOrder) {
    SCOPED_TRACE(name);
    SHADER* shader = SHADER::Get(name);
    // Must precede the SetInt calls, since glUniform writes to the program in use.
    SHADER::Use(shader);
    // A sampler starts on unit 0, where a cube sampler would clash with a 2D one and make the draw
    // fail. The two cube arrays take units 21 to 24 and 25 to 28, clear of the directional map on
    // 20 and the morph buffer on 19. A program without one of these names must accept the call
    // without a GL error, or the check after the draw reports it.
    for (int i = 0; i < 4; i++) shader->SetInt("pointDepthMap[" + std::to_string(i) + "]", 21 + i);
    for (int i = 0; i < 4; i++) shader->SetInt("spotDepthMap[" + std::to_string(i) + "]", 25 + i);
    shader->SetInt("dirDepthMap", 20);
    shader->SetInt("morphTex", 19);
    GRPGL::DrawElements(GL_TRIANGLES, 3, GRPGL::IndexType);
    // Reading the error also clears it, so each pass judges its own program.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  // The mesh is a plain set of GL names that the test has to free itself; the array is unbound
  // first so that no deleted object stays bound.
  GRPGL::BUFFER::UnbindVertexArray();
  GRPGL::BUFFER::DeleteVertexArray(mesh.vertexArray);
  GRPGL::BUFFER::Delete(mesh.vertexBuffer);
  GRPGL::BUFFER::Delete(mesh.indexBuffer);
}

TEST_F(EntityShaderRegistry, ExpandedBuiltInSourcesAndMissingOnes) {
  const std::string texture = SHADER::ReadBuiltInSource("texture.frag");
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. GLSL wants the version line ahead of any other code, so expanding the snippets may not
  // push text above it.
  EXPECT_EQ(texture.rfind("#version 330 core\n", 0), 0u);
  EXPECT_EQ(texture.find("#include"), std::string::npos);
  EXPECT_NE(texture.find("#define MATERIAL_DIFFUSE"), std::string::npos);  // the snippet's text is in

  LogCapture capture;
  // A missing source is reported through an empty string and one log line, not through an
  // exception.
  EXPECT_EQ(SHADER::ReadBuiltInSource("nothing.vert"), "");
  const std::vector<LogLine> lines = capture.From("QUORL::SHADER::ReadBuiltInSource");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 4);
  EXPECT_EQ(lines[0].text, "Missing built-in shader source nothing.vert");
}

// ============================================================ registry

TEST_F(EntityShaderRegistry, GetOfAnUnknownNameGivesTheSameEmptyEntryTwice) {
  // Get never returns null for an unknown name, so callers can use the pointer unchecked. The
  // placeholder's name stays empty instead of taking the name that was asked for.
  SHADER* first = SHADER::Get("never registered");
  SHADER* second = SHADER::Get("never registered");
  EXPECT_EQ(first, second);
  EXPECT_TRUE(first->name.empty());
  EXPECT_TRUE(first->sources.empty());
  EXPECT_EQ(first->program, -1);
  EXPECT_FALSE(first->loaded);

  // It never builds, and says why.
  LogCapture capture;
  SHADER::Use(first);
  EXPECT_EQ(first->program, -1);
  EXPECT_FALSE(first->loaded);
  // Nothing stands between "Shader:" and "has" because the entry's name is empty; a registered
  // entry prints its name there. The single line also shows that the build stops at the vertex
  // stage.
  EXPECT_EQ(capture.TextsFrom("QUORL::SHADER::Compile"), std::vector<std::string>{"Shader: has no vertex source"});
}

TEST_F(EntityShaderRegistry, RegisteringANameAgainUpdatesTheEntryInPlace) {
  SHADER* first = SHADER::CreateFromSources("probe", plainVertex, plainFragment);
  // Built first so that there is a program to drop. Otherwise the -1 expected after the second
  // registration would prove nothing.
  ASSERT_NE(first->GetProgram(), -1);
  const std::string otherFragment = std::string(plainFragment) + "// second\n";
  SHADER* second = SHADER::CreateFromSources("probe", plainVertex, otherFragment);
  // Callers hold on to entry pointers, so registering again has to refill the same object and may
  // not replace it.
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->sources[SHADER::STAGE_FRAGMENT], otherFragment);
  EXPECT_EQ(first->program, -1);
  EXPECT_FALSE(first->loaded);
  // count asks without changing the map, whereas operator[] would insert an empty geometry stage
  // and so alter what is being tested.
  EXPECT_EQ(first->sources.count(SHADER::STAGE_GEOMETRY), 0u);

  // Create on a known name also returns the existing entry, but strips its sources and leaves only
  // the name.
  SHADER* created = SHADER::Create("probe");
  EXPECT_EQ(created, first);
  EXPECT_EQ(created->name, "probe");
  EXPECT_TRUE(created->sources.empty());
}

TEST_F(EntityShaderRegistry, RenameCopiesTheEntryAndKeepsTheOldOne) {
  SHADER* original = SHADER::CreateFromSources("old", plainVertex, plainFragment);
  // The new name comes first, then the entry. Afterwards two separate entries exist with equal
  // sources, and the one still stored under "old" says "new" in its name field, so key and field
  // may differ.
  SHADER::Rename("new", original);
  SHADER* renamed = SHADER::Get("new");
  EXPECT_NE(renamed, original);
  EXPECT_EQ(renamed->name, "new");
  EXPECT_EQ(renamed->sources, original->sources);
  EXPECT_EQ(SHADER::Get("old"), original);
  EXPECT_EQ(original->name, "new");  // the entry's own name field changed too
}

TEST_F(EntityShaderRegistry, RegisterDefaultsRegistersOncePerRun) {
  SHADER::RegisterDefaults();
  // Replacing "basic" by hand leaves a marker: if the second RegisterDefaults registered again,
  // the built-in source would overwrite this one.
  SHADER* basic = SHADER::CreateFromSources("basic", plainVertex, plainFragment);
  SHADER::RegisterDefaults();
  EXPECT_EQ(SHADER::Get("basic"), basic);
  EXPECT_EQ(basic->sources[SHADER::STAGE_VERTEX], plainVertex);
}

// A restart empties the registry; the built-ins must come back with their
// sources rather than as empty entries.
TEST_F(EntityShaderRegistry, AfterClearAllTheBuiltInsRegisterAndLoadAgain) {
  SHADER::RegisterDefaults();
  SHADER* before = SHADER::Get("basic");
  // Makes the entry current as well as building it, so that ClearAll has a current pointer to
  // reset. That pointer would otherwise outlive the emptied registry.
  SHADER::Use(before);
  ASSERT_NE(before->program, -1);
  EXPECT_EQ(SHADER::GetCurrent(), before);

  SHADER::ClearAll();
  EXPECT_EQ(SHADER::GetCurrent(), nullptr);
  SHADER::RegisterDefaults();
  // A sample of the list: its first entry, a later one, and the one with a geometry stage. They
  // are looked up afresh, since the pointer taken before ClearAll no longer counts.
  for (const char* name : {"basic", "light", "point_shadows_depth_gs"}) {
    SHADER* after = SHADER::Get(name);
    EXPECT_FALSE(after->sources[SHADER::STAGE_VERTEX].empty()) << name;
    EXPECT_NE(after->GetProgram(), -1) << name;
  }
}

// ============================================================ building and reporting

TEST_F(EntityShaderRegistry, LoadLogsEachStageAndTheLink) {
  SHADER::RegisterDefaults();
  LogCapture capture;
  // Chosen because it has a geometry stage, so one build yields three compile lines instead of
  // two.
  SHADER* shader = SHADER::Get("point_shadows_depth_gs");
  ASSERT_NE(shader->GetProgram(), -1);
  const std::vector<LogLine> compiled = capture.From("QUORL::SHADER::Compile");
  ASSERT_EQ(compiled.size(), 3u);
  // Large enough for the longest line: the fragment text takes 40 characters without its number,
  // an int at most 11 more, and the terminator one, 52 in all.
  char expected[3][64];
  // The ids are read from the entry after the build, so the shader objects' ids must still be
  // stored once the program is linked. The padding before the colon lines up the three messages.
  std::snprintf(expected[0], sizeof(expected[0]), "[%d] Vertex Shader Compilation   : Success", shader->vertexShader);
  std::snprintf(expected[1], sizeof(expected[1]), "[%d] Fragment Shader Compilation : Success", shader->fragmentShader);
  std::snprintf(expected[2], sizeof(expected[2]), "[%d] Geometry Shader Compilation : Success", shader->geometryShader);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(compiled[i].text, expected[i]);
    EXPECT_EQ(compiled[i].level, 1);
  }
  const std::vector<LogLine> linked = capture.From("QUORL::SHADER::Load");
  ASSERT_EQ(linked.size(), 1u);
  EXPECT_EQ(linked[0].text, "\t\t...Linking shader point_shadows_depth_gs [" + std::to_string(shader->program) + "]");
  EXPECT_EQ(linked[0].level, 1);

  // Built once: using it again compiles nothing.
  SHADER::Use(shader);
  // Enable is the member counterpart of Use. Either one on a built entry has to leave the compile
  // count at the three lines from the first build.
  shader->Enable();
  EXPECT_EQ(capture.From("QUORL::SHADER::Compile").size(), 3u);
  // The current program is recorded twice, as a GL id in the wrapper and as an entry pointer in
  // the registry. The two must agree.
  EXPECT_EQ(GRPGL::CurrentProgram, shader->program);
  EXPECT_EQ(SHADER::GetCurrent(), shader);
}

TEST_F(EntityShaderRegistry, AProgramWithoutGeometrySourceAttachesTwoStages) {
  SHADER* shader = SHADER::CreateFromSources("two", plainVertex, plainFragment);
  ASSERT_NE(shader->GetProgram(), -1);
  EXPECT_EQ(shader->geometryShader, -1);
  GLint attached = 0;
  glGetProgramiv(static_cast<GLuint>(shader->program), GL_ATTACHED_SHADERS, &attached);
  // Counting the attached shaders in GL confirms that the absent geometry stage is left out, not
  // attached as an empty one. It also requires the two stages to stay attached after linking.
  EXPECT_EQ(attached, 2);
  // A uniform location of -1 means that the program has no such active uniform: the plain vertex
  // stage uses model and has no view.
  EXPECT_NE(shader->matrices.model, -1);
  EXPECT_EQ(shader->matrices.view, -1);

  // Release returns 0 and sets the ids back to -1, yet loaded stays true. The flag alone therefore
  // does not tell whether a program exists; the program id does.
  EXPECT_EQ(shader->Release(), 0);
  EXPECT_EQ(shader->program, -1);
  EXPECT_EQ(shader->vertexShader, -1);
  EXPECT_EQ(shader->fragmentShader, -1);
  EXPECT_TRUE(shader->loaded);  // left as it was
}

// Pairs a compiler message with the line number expected from it, where 0 stands for no line
// found.
struct ERRORLINECASE {
  const char* log;
  int line;
};

// The number after the colon wins over the one in parentheses: "0:3(10)" gives 3, as 10 is the
// column there. "0(12)" has no colon form, so 12 is the line. "0:(x)" shows both marks but no
// digits and gives 0, like an empty log.
TEST_F(EntityShaderRegistry, ErrorLineReadsMesaAndParenthesisForms) {
  const std::vector<ERRORLINECASE> cases = {
      {"0:12(5): error: `x' undeclared", 12},
      {"0:3(10): error: syntax error", 3},
      {"0(12) : error C1008: undefined variable", 12},
      {"ERROR: no line here", 0},
      {"", 0},
      {"0:(x) broken", 0},
  };
  for (const ERRORLINECASE& c : cases) EXPECT_EQ(SHADER::ErrorLine(c.log), c.line) << c.log;
}

// A fragment stage whose line 12 is wrong: the log, the source and lines 10
// to 14 are printed, line 12 as an error and its neighbours as verbose lines.
TEST_F(EntityShaderRegistry, AFailedCompilePrintsTheLinesAroundTheError) {
  std::string fragment = "#version 330 core\nout vec4 FragColor;\n";
  for (int line = 3; line <= 11; line++) fragment += "// line " + std::to_string(line) + "\n";
  fragment += "void main() { FragColor = undeclaredThing; }\n";
  for (int line = 13; line <= 16; line++) fragment += "// line " + std::to_string(line) + "\n";

  LogCapture capture;
  SHADER* shader = SHADER::CreateFromSources("broken", plainVertex, fragment);
  EXPECT_EQ(shader->Load(), -1);
  EXPECT_EQ(shader->program, -1);
  EXPECT_FALSE(shader->loaded);

  const std::vector<LogLine> printed = capture.From("QUORL::SHADER::Error");
  // Eight lines per failure: the shader's name, the compiler log, the whole source as one message,
  // and five numbered source lines.
  ASSERT_EQ(printed.size(), 8u);
  EXPECT_EQ(printed[0].text, "Shader:broken");
  // Only the start is compared because the rest of the wording belongs to the driver. The prefix
  // "0:12(" is Mesa's form.
  EXPECT_EQ(printed[1].text.rfind("0:12(", 0), 0u) << printed[1].text;
  EXPECT_EQ(printed[2].text, fragment);
  const std::vector<std::pair<int, std::string>> near = {{0, "\t\t[10] // line 10"},
                                                         {0, "\t\t[11] // line 11"},
                                                         {4, "\t\t[12] void main() { FragColor = undeclaredThing; }"},
                                                         {0, "\t\t[13] // line 13"},
                                                         {0, "\t\t[14] // line 14"}};
  for (size_t i = 0; i < near.size(); i++) {
    EXPECT_EQ(printed[3 + i].level, near[i].first);
    EXPECT_EQ(printed[3 + i].text, near[i].second);
  }

  // Still unloaded: the next use tries (and reports) again.
  SHADER::Use(shader);
  // A second full report of eight lines, so 16 in total: the failure is not remembered, and a
  // broken shader reports on every use.
  EXPECT_EQ(capture.From("QUORL::SHADER::Error").size(), 16u);
  // The vertex stage itself was valid. Its id is -1 all the same, because a failed build keeps no
  // stage ids from the part that succeeded.
  EXPECT_EQ(shader->vertexShader, -1);
}

// ============================================================ material records and units

TEST_F(EntityShaderRegistry, DiffuseFallsBackToSTexture) {
  // Both samplers feed the output, since the linker may drop unused uniforms. "second" is there as
  // a name that no material field picks up.
  const char* fragment =
      "#version 330 core\n"
      "uniform sampler2D s_texture;\n"
      "uniform sampler2D second;\n"
      "out vec4 FragColor;\n"
      "void main() { FragColor = texture(s_texture, vec2(0.5)) + texture(second, vec2(0.5)); }\n";
  SHADER* shader = SHADER::CreateFromSources("fallback", plainVertex, fragment);
  ASSERT_NE(shader->GetProgram(), -1);
  EXPECT_NE(shader->material.diffuse, -1);
  EXPECT_EQ(shader->material.diffuse, shader->GetUniformLocation("s_texture"));
  EXPECT_EQ(SamplerUnit(shader, shader->material.diffuse), 0);
  // Starts at 1 because index 0 is the diffuse location just checked; the fallback may fill that
  // field and no other.
  for (int index = 1; index < SHADER::MATERIALLOCATIONS::Count; index++) EXPECT_EQ(shader->material[index], -1);
}

TEST_F(EntityShaderRegistry, SingleMaterialSamplersGetTheirUnits) {
  SHADER::RegisterDefaults();
  SHADER* pbr = SHADER::Get("pbr");
  ASSERT_NE(pbr->GetProgram(), -1);
  // Pairs of a location in the record and the unit expected there. The unit is not stored in the
  // record; it is the uniform's value, which building the program has to write.
  const std::vector<std::pair<int32_t, int>> units = {{pbr->material.albedo, 0},     {pbr->material.normal, 1},
                                                      {pbr->material.metallic, 2},   {pbr->material.roughness, 3},
                                                      {pbr->material.emissive, 5},   {pbr->material.opacity, 6},
                                                      {pbr->material.ao, 7},         {pbr->material.irradiance, 10},
                                                      {pbr->material.prefilter, 11}, {pbr->material.brdf, 12}};
  for (const auto& [location, unit] : units) {
    // A missing sampler stops the test here, before its location of -1 is used in a GL query.
    ASSERT_NE(location, -1) << unit;
    EXPECT_EQ(SamplerUnit(pbr, location), unit);
  }
  SHADER* outline = SHADER::Get("outline");
  ASSERT_NE(outline->GetProgram(), -1);
  EXPECT_EQ(SamplerUnit(outline, outline->material.selection), 21);
  SHADER* light = SHADER::Get("light");
  ASSERT_NE(light->GetProgram(), -1);
  EXPECT_EQ(SamplerUnit(light, light->material.specular), 14);
  EXPECT_NE(light->material.color, -1);
  EXPECT_NE(light->material.cutoff, -1);
}

// Ten declared slots with three samplers each: only slots 0 to 7 are linked,
// each logged once, with units 22 n apart.
TEST_F(EntityShaderRegistry, MultiMaterialSlotsTakeUnitsTwentyTwoApart) {
  // The body is generated with literal slot numbers because GLSL 3.30 requires constant indices
  // into sampler arrays. Each field contributes to the sum, which keeps it active. The 30 samplers
  // exceed the 16 per stage that GL 3.3 guarantees, so the driver must offer more.
  std::string fragment =
      "#version 330 core\n"
      "struct Slot { sampler2D diffuse; sampler2D normal; sampler2D specular; mat4 matrix; float cutoff; };\n"
      "uniform Slot material[10];\n"
      "out vec4 FragColor;\n"
      "void main() {\n"
      "  vec4 sum = vec4(0.0);\n";
  for (int slot = 0; slot < 10; slot++) {
    const std::string prefix = "material[" + std::to_string(slot) + "]";
    fragment += "  sum += texture(" + prefix + ".diffuse, vec2(0.5)) + texture(" + prefix +
                ".normal, vec2(0.5)) + texture(" + prefix + ".specular, vec2(0.5)) * " + prefix + ".matrix[0][0] * " +
                prefix + ".cutoff;\n";
  }
  fragment += "  FragColor = sum;\n}\n";

  LogCapture capture;
  SHADER* shader = SHADER::CreateFromSources("slots", plainVertex, fragment);
  ASSERT_NE(shader->GetProgram(), -1);
  // The message carries no slot number, so the slots are counted by its repetitions: eight equal
  // lines for the slots 0 to 7.
  EXPECT_EQ(capture.TextsFrom("QUORL::SHADER::LinkMultiMaterial"),
            std::vector<std::string>(8, "Linking multimaterial slots"));
  // Runs over the entry's whole slot array. Slots 8 and 9 exist in the shader but must keep -1
  // here, just like slots the shader never declared.
  for (int slot = 0; slot < SHADER::MaterialSlots; slot++) {
    EXPECT_EQ(shader->materials[slot].diffuse != -1, slot < 8) << slot;
    EXPECT_EQ(shader->materials[slot].matrix != -1, slot < 8) << slot;
  }
  // A slot's units start at 22 times its index, and each field adds a fixed offset. For slot 3
  // that is 66 for diffuse, 66 + 1 = 67 for normal and 66 + 14 = 80 for specular; slot 7 starts at
  // 7 * 22 = 154.
  const SHADER::MATERIALLOCATIONS& third = shader->materials[3];
  EXPECT_EQ(SamplerUnit(shader, third.diffuse), 66);
  EXPECT_EQ(SamplerUnit(shader, third.normal), 67);
  EXPECT_EQ(SamplerUnit(shader, third.specular), 80);
  EXPECT_EQ(SamplerUnit(shader, shader->materials[7].diffuse), 154);
  EXPECT_EQ(shader->material.diffuse, -1);  // no single material, no "s_texture"

  std::array<float, 16> matrix{};
  glGetUniformfv(static_cast<GLuint>(shader->program), third.matrix, matrix.data());
  // Indices 0, 5, 10 and 15 form the diagonal, so this expects an identity matrix. GL itself
  // starts uniforms at zero, hence linking the slot must have written it.
  for (int i = 0; i < 16; i++) EXPECT_EQ(matrix[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
}

TEST_F(EntityShaderRegistry, ThreeSlotsAreLoggedThreeTimes) {
  SHADER::RegisterDefaults();
  std::string fragment =
      "#version 330 core\n"
      "struct Slot { sampler2D diffuse; };\n"
      "uniform Slot material[3];\n"
      "out vec4 FragColor;\n"
      "void main() { FragColor = texture(material[0].diffuse, vec2(0.5)) + texture(material[1].diffuse, "
      "vec2(0.5)) + texture(material[2].diffuse, vec2(0.5)); }\n";
  LogCapture capture;
  SHADER* shader = SHADER::CreateFromSources("three", plainVertex, fragment);
  ASSERT_NE(shader->GetProgram(), -1);
  // Counted before "multimaterial" is built below, because the capture is still open and that
  // build adds lines of its own.
  EXPECT_EQ(capture.TextsFrom("QUORL::SHADER::LinkMultiMaterial").size(), 3u);
  for (int slot = 3; slot < SHADER::MaterialSlots; slot++) {
    for (int index = 0; index < SHADER::MATERIALLOCATIONS::Count; index++)
      EXPECT_EQ(shader->materials[slot][index], -1);
  }
  // The built-in multi-material stage declares 16 slots; 8 are linked.
  SHADER* multimaterial = SHADER::Get("multimaterial");
  ASSERT_NE(multimaterial->GetProgram(), -1);
  EXPECT_EQ(SamplerUnit(multimaterial, multimaterial->materials[3].diffuse), 66);
  // Slot 8 has a place in the entry's array although it is never linked, so reading it is valid
  // and gives -1.
  EXPECT_EQ(multimaterial->materials[8].diffuse, -1);
}

TEST_F(EntityShaderRegistry, SetTextureRefusesUnitsPastTheCombinedLimit) {
  const char* fragment =
      "#version 330 core\n"
      "uniform sampler2D probe;\n"
      "out vec4 FragColor;\n"
      "void main() { FragColor = texture(probe, vec2(0.5)); }\n";
  SHADER* shader = SHADER::CreateFromSources("units", plainVertex, fragment);
  // Builds the program and makes it current. SetTexture receives nothing but a location, so it
  // acts on whichever program is in use.
  SHADER::Use(shader);
  const int location = shader->GetUniformLocation("probe");
  ASSERT_NE(location, -1);
  // GL 3.3 guarantees just 48 combined units. On a driver near that minimum unit 100 would be
  // refused, and the checks below would fail for the wrong reason.
  ASSERT_GT(GRPGL::MaxCombinedTextureImageUnits, 100);

  LogCapture capture;
  SHADER::SetTexture(location, 100);  // past the wrapper's 32-entry unit table, within GL's limit
  EXPECT_EQ(SamplerUnit(shader, location), 100);
  // Units run from 0 to the limit minus 1, so the limit itself is the first bad value. This call
  // and the one with -1 each log one line and leave the sampler on 100.
  SHADER::SetTexture(location, GRPGL::MaxCombinedTextureImageUnits);
  SHADER::SetTexture(location, -1);
  EXPECT_EQ(SamplerUnit(shader, location), 100);
  EXPECT_EQ(capture.TextsFrom("QUORL::SHADER::SetTexture"), std::vector<std::string>(2, "Exceeding combined units!"));
  SHADER::SetTexture(-1, 5);  // an absent sampler is skipped
  // GL raises an error when a sampler is given a unit out of range, so a clean state shows that
  // the refused values never reached it.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ============================================================ camera

struct FAKECAMERA {
  // SetCamera accepts this test-local type by reference and by pointer, so it must be a template.
  // The three getters are what a camera has to offer it.
  GRPMATRIX view, projection;
  GRPVECTOR eye;
  const GRPMATRIX& GetViewMatrix() const { return view; }
  const GRPMATRIX& GetProjectionMatrix() const { return projection; }
  const GRPVECTOR& GetEye() const { return eye; }
};

TEST_F(EntityShaderRegistry, SetCameraFillsTheCurrentProgramOnly) {
  FAKECAMERA camera;
  // A translation is not symmetric, so an upload that swapped rows and columns would fail the
  // comparison. The scale differs from it, which exposes a mix-up of the two matrices.
  camera.view.Translate(1, 2, 3);
  camera.projection.Scale(2, 3, 4);
  camera.eye = GRPVECTOR(4, 5, 6);

  SHADER::SetCurrent(nullptr);
  SHADER::SetCamera(camera);  // nothing to fill, nothing happens
  // The cast gives the template its camera type, which a bare nullptr could not.
  SHADER::SetCamera(static_cast<FAKECAMERA*>(nullptr));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // The three camera uniforms all enter gl_Position, so none of them is dropped at link time.
  const char* vertex =
      "#version 330 core\n"
      "layout(location = 0) in vec3 aPosition;\n"
      "uniform mat4 view;\n"
      "uniform mat4 projection;\n"
      "uniform vec3 ViewPosition;\n"
      "void main() { gl_Position = projection * view * vec4(aPosition + ViewPosition, 1.0); }\n";
  SHADER* shader = SHADER::CreateFromSources("camera", vertex, plainFragment);
  // Must come before SetCamera, which writes to the current program and had none to write to until
  // now.
  shader->Enable();
  SHADER::SetCamera(&camera);

  const GLuint program = static_cast<GLuint>(shader->program);
  std::array<float, 16> matrix{};
  glGetUniformfv(program, shader->matrices.view, matrix.data());
  // The elements match index by index, so the matrix memory goes to GL in its own order without a
  // transpose.
  for (int i = 0; i < 16; i++) EXPECT_EQ(matrix[i], camera.view[i]) << i;
  glGetUniformfv(program, shader->matrices.projection, matrix.data());
  for (int i = 0; i < 16; i++) EXPECT_EQ(matrix[i], camera.projection[i]) << i;
  std::array<float, 3> eye{};
  glGetUniformfv(program, shader->matrices.viewposition, eye.data());
  // The extra parentheses keep the macro from splitting its argument at the commas inside the
  // braces.
  EXPECT_EQ(eye, (std::array<float, 3>{4, 5, 6}));
}

// ============================================================ files

class TEMPFOLDER {
 public:
  // Owns a temporary folder for the lifetime of the object; the destructor removes it with
  // everything written into it.
  TEMPFOLDER() { path = MakeTempFolder("quorl_entity_shader_"); }
  ~TEMPFOLDER() { std::filesystem::remove_all(path); }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before anyone reads it. Writing to an existing name replaces its content, which the reload
  // test relies on.
  void Write(const std::string& name, const std::string& text) const { std::ofstream(path / name) << text; }
  std::string Root() const { return path.string() + "/"; }

 private:
  std::filesystem::path path;
};

TEST_F(EntityShaderRegistry, ProgramsFromFilesReadBelowTheGraphicsRootAndReload) {
  TEMPFOLDER folder;
  folder.Write("probe.vert", plainVertex);
  folder.Write("probe.frag", plainFragment);
  // Set before the registration because CreateFromFiles reads the files straight away: the sources
  // are filled before anything is built. The stored file names stay relative, without the root.
  SHADER::SetGraphicsRoot(folder.Root());

  SHADER* shader = SHADER::CreateFromFiles("filed", "probe.vert", "probe.frag");
  EXPECT_EQ(shader->sourceFiles[SHADER::STAGE_VERTEX], "probe.vert");
  EXPECT_EQ(shader->sourceFiles[SHADER::STAGE_FRAGMENT], "probe.frag");
  EXPECT_EQ(shader->sources[SHADER::STAGE_VERTEX], plainVertex);
  ASSERT_NE(shader->GetProgram(), -1);
  // The starting point for the reload: the first fragment text has no "marker", so finding it
  // later proves that the file was read again.
  EXPECT_EQ(shader->GetUniformLocation("marker"), -1);

  folder.Write("probe.frag",
               "#version 330 core\nuniform vec4 marker;\nout vec4 FragColor;\nvoid main() { FragColor = marker; }\n");
  // Builds at once instead of waiting for the next use, as the program id is checked without a
  // call to GetProgram. The location lookup afterwards must reflect the new program, not the
  // earlier -1.
  shader->Reload();
  EXPECT_NE(shader->program, -1);
  EXPECT_NE(shader->GetUniformLocation("marker"), -1);

  // Registering the name again from files deletes the old GL program.
  const GLuint old = static_cast<GLuint>(shader->program);
  SHADER* again = SHADER::CreateFromFiles("filed", "probe.vert", "probe.frag");
  EXPECT_EQ(again, shader);
  GLint deleted = GL_FALSE;  // still in use, so GL only flags it
  // Were the program already gone, the query would fail and leave GL_FALSE in place, so GL_TRUE
  // means that it exists and is marked for deletion.
  glGetProgramiv(old, GL_DELETE_STATUS, &deleted);
  EXPECT_EQ(deleted, GL_TRUE);

  // A file that is not there gives an empty stage, which fails to build.
  LogCapture capture;
  // The fragment file does exist, so the vertex stage is the sole cause of the failure.
  // Registration still returns a usable entry, and the problem is reported only when it is built.
  SHADER* missing = SHADER::CreateFromFiles("missing", "absent.vert", "probe.frag");
  EXPECT_TRUE(missing->sources[SHADER::STAGE_VERTEX].empty());
  EXPECT_EQ(missing->GetProgram(), -1);
  EXPECT_EQ(capture.TextsFrom("QUORL::SHADER::Compile"),
            std::vector<std::string>{"Shader:missing has no vertex source"});
}

}  // namespace
