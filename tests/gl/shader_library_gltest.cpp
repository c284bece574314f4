// The older layer's program library against a real context: the built-in
// table (names, descriptions, order), the library's look-ups and lifecycle,
// every one of the 55 programs compiled and linked with the fixed attribute
// locations, sampler units and location table, and a few programs drawn
// into a framebuffer and read back.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GLFixture.h"
#include "GRPGL.h"
#include "GRPMATRIX.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "LogCapture.h"
#include "OffscreenTarget.h"

namespace {

// Names must stay unique, because they are both the look-up key and the suffix of the
// parameterised test names. Descriptions may repeat, as "Loading" and "Skinning" do.
struct EXPECTEDROW {
  const char* name;
  const char* description;
};

// The library's rows as the engine documents them, in index order.
const EXPECTEDROW ExpectedRows[] = {
    {"Null", "Null"},
    {"Blue", "Basic Blue"},
    {"Red", "Basic Red"},
    {"Green", "Basic Green"},
    {"Yellow", "Basic Yellow"},
    {"Pink", "Basic Pink"},
    {"Gray", "Basic Gray"},
    {"Basic", "Basic"},
    {"Black", "Basic Black"},
    {"text", "Text renderer"},
    {"textsdf", "Text renderer SDF"},
    {"Texture", "Simple Texture"},
    {"Diffuse", "Simple Diffuse"},
    {"WidgetTexture", "Widget Texture"},
    {"WidgetDiffuse", "Widget Diffuse"},
    {"ZWidget", "ZWidget"},
    {"TextureColor", "Texture with background"},
    {"TextureOperation", "Texture operation with alfa"},
    {"Sprite", "Sprite"},
    {"NormalMapping", "DOT per fragment Texture"},
    {"Opacity", "Opacity"},
    {"Video", "Video"},
    {"PostProcessing", "postProcess Show"},
    {"Overlay", "Overlay Mask"},
    {"Mask", "Overlay Inverse Mask"},
    {"Normal", "Normals"},
    {"CubeMap", "CubeMap"},
    {"Test", "postProcess Show"},
    {"Blur", "blur"},
    {"LoadingRing", "Loading"},
    {"LoadingBar", "Loading"},
    {"Skybox", "skybox"},
    {"ReflectiveDiffuse", "ReflectiveDiffuse"},
    {"ReflectiveTexture", "ReflectiveTexture"},
    {"DOTDiff", "DOT per vertex Diffuse"},
    {"DOT3", "DOT per vertex Texture"},
    {"DOTDiffPerFragment", "DOT per fragment Diffuse"},
    {"DOT3PerFragment", "DOT per fragment Texture"},
    {"DOT3Int", "DOT per vertex Texture Interpolated"},
    {"LightSpace", "LightSpace"},
    {"LightSpaceSkin", "LightSpace"},
    {"ShadowCasting", "ShadowCast"},
    {"ShadowCastingDiffuse", "ShadowCastDiffuse"},
    {"ShadowCastingSkin", "ShadowCastDiffuse"},
    {"Morph", "Morphing"},
    {"MorphDiffuse", "Morphing Diffuse"},
    {"MorphDot3", "Morphing Dot3"},
    {"SkinningDiffuse", "Skinning Diffuse"},
    {"Skinning", "Skinning"},
    {"SkinningBasic", "SkinningBase"},
    {"SkinningBump", "Skinning"},
    {"Invert", "Invert"},
    {"hdr", "HDR"},
    {"2DShadow", "Gradient for shadows"},
    {"Particle", "Particle"},
};
// Also the upper bound of the parameterised suite below. The assertion stops the build when a row
// is added or dropped without changing this number.
constexpr int ProgramCount = 55;
static_assert(sizeof(ExpectedRows) / sizeof(ExpectedRows[0]) == ProgramCount);

// A window, GRPGL set up on it and an empty library; the library and the
// current-program record are cleared afterwards.
class ShaderLibrary : public GLFixture {
 protected:
  // A fatal assertion in the base SetUp only returns from that function, so the failure has to be
  // checked here before going on. The two clean-up calls then drop anything left in the global
  // record and library, so that each test begins with no programs.
  void SetUp() override {
    GLFixture::SetUp();
    if (HasFatalFailure()) return;
    GRPCURRENTPROGRAM::Reset();
    GRPSHADERLIBRARY::Release();
  }
  // The base goes last, so that the programs are released before the fixture takes down its own
  // part of the set-up.
  void TearDown() override {
    GRPSHADERLIBRARY::Release();
    GRPCURRENTPROGRAM::Reset();
    GLFixture::TearDown();
  }
};

// ============================================================ table and library

TEST(ShaderLibraryTable, BuiltInTableListsTheDocumentedProgramsInOrder) {
  // Fatal, because the loop below indexes the table up to ProgramCount and a shorter table would
  // be read past its end. The test needs no window: it only inspects text and compiles nothing.
  ASSERT_EQ(GRPSHADERLIBRARY::GetBuiltInCount(), ProgramCount);
  const GRPSHADERLIBRARYROW* rows = GRPSHADERLIBRARY::GetBuiltInTable();
  for (int i = 0; i < ProgramCount; i++) {
    SCOPED_TRACE(i);
    ASSERT_NE(rows[i].name, nullptr);
    // EXPECT_STREQ compares characters. EXPECT_EQ on two const char* values compares addresses,
    // which is what the check for shared stages further down depends on.
    EXPECT_STREQ(rows[i].name, ExpectedRows[i].name);
    EXPECT_STREQ(rows[i].description, ExpectedRows[i].description);
    ASSERT_NE(rows[i].vertexSource, nullptr);
    ASSERT_NE(rows[i].fragmentSource, nullptr);
    EXPECT_NE(std::string(rows[i].vertexSource).find("void main"), std::string::npos);
    EXPECT_NE(std::string(rows[i].fragmentSource).find("void main"), std::string::npos);
  }
  // The table ends with a row whose name is null, so it can be walked without knowing the count.
  EXPECT_EQ(rows[ProgramCount].name, nullptr);
  // Shared stages are shared texts, not copies.
  EXPECT_EQ(rows[1].vertexSource, rows[2].vertexSource);
  // Only the skinning stage carries a version line.
  for (int i = 0; i < ProgramCount; i++) {
    // The bone-count define serves as the mark of the skinning stage.
    const bool skinning = std::string(rows[i].vertexSource).find("#define NBONES 65") != std::string::npos;
    // rfind with position 0 is a "starts with" test; GLSL wants #version ahead of everything but
    // white space and comments. Comparing with the flag checks both directions: a skinning stage
    // must begin with the line, and any other vertex stage must not.
    EXPECT_EQ(std::string(rows[i].vertexSource).rfind("#version 120", 0) == 0, skinning) << rows[i].name;
    EXPECT_EQ(std::string(rows[i].fragmentSource).find("#version"), std::string::npos) << rows[i].name;
  }
}

TEST_F(ShaderLibrary, DefaultsFillAnEmptyLibraryOnceWithoutCompiling) {
  GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::Instance();
  // On an empty library even index 0 answers null. Once there are programs, an index past the end
  // behaves differently; see the look-up test below.
  EXPECT_EQ(library->GetByIndex(0), nullptr);
  EXPECT_TRUE(library->CreateDefaults());
  ASSERT_EQ(library->GetSize(), 55u);
  for (int i = 0; i < ProgramCount; i++) {
    GRPSHADERPROGRAM* program = library->Get(i);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->GetName(), ExpectedRows[i].name);
    EXPECT_EQ(program->GetIndex(), i);
    EXPECT_STREQ(program->GetDescription(), ExpectedRows[i].description);
    EXPECT_FALSE(program->IsCompiled()) << ExpectedRows[i].name;
    EXPECT_STREQ(program->GetFlags(), "---");
  }
  // The description is the table's own text.
  EXPECT_EQ(library->Get(11)->GetDescription(), GRPSHADERLIBRARY::GetBuiltInTable()[11].description);

  // A second call still reports success but adds nothing: the size stays 55 instead of growing to
  // 110.
  EXPECT_TRUE(library->CreateDefaults());
  EXPECT_EQ(library->GetSize(), 55u);
}

TEST_F(ShaderLibrary, LooksUpByExactNameAndByIndex) {
  GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::Instance();
  library->CreateDefaults();
  EXPECT_EQ(library->FindByName("texture"), nullptr);
  EXPECT_EQ(library->FindByName("Texture "), nullptr);
  // The cast selects the const char* overload, since FindByName also takes a std::string. A null
  // name is answered with null.
  EXPECT_EQ(library->FindByName(static_cast<const char*>(nullptr)), nullptr);
  ASSERT_NE(library->FindByName("Texture"), nullptr);
  EXPECT_EQ(library->FindByName("Texture")->GetIndex(), 11);
  EXPECT_EQ(GRPSHADERLIBRARY::Find("Particle"), library->Get(54));
  EXPECT_EQ(GRPSHADERLIBRARY::Find(std::string("Null")), library->Get(0));
  // An index past the end is clamped to the last program: 1000 gives "Particle", at index 54.
  EXPECT_EQ(library->GetByIndex(1000)->GetName(), "Particle");
  EXPECT_EQ(library->GetByIndex(21)->GetName(), "Video");
  EXPECT_EQ(GRPSHADERLIBRARY::Self(library), library);

  // A name listed twice finds the earlier program.
  GRPSHADERPROGRAM* added = library->AddProgram("Loader", "void main() { gl_Position = vec4(0.0); }",
                                                "void main() { gl_FragColor = vec4(1.0); }");
  ASSERT_NE(added, nullptr);
  // The new index is the library's size before the addition: 55 built-in programs occupy 0 to 54.
  // A program added by hand has no description, hence the null below.
  EXPECT_EQ(added->GetIndex(), 55);
  EXPECT_EQ(added->GetDescription(), nullptr);
  EXPECT_EQ(library->FindByName("Loader"), added);
  // Duplicate names are accepted, and so are empty sources, because adding a program does not
  // compile it.
  library->AddProgram("Loader", "", "");
  EXPECT_EQ(library->FindByName("Loader"), added);

  // Remove takes a program out of the list without deleting it.
  EXPECT_TRUE(library->Remove(added));
  // With the first "Loader" gone, the second one is found. It keeps the index 56 it was given when
  // added, although one program fewer now stands before it, so an index is not renumbered after a
  // removal.
  EXPECT_EQ(library->FindByName("Loader")->GetIndex(), 56);
  // After Remove the caller owns the program; the Release in TearDown no longer reaches it.
  delete added;
}

TEST_F(ShaderLibrary, ReleaseDeletesTheProgramsAndTheNextInstanceStartsEmpty) {
  GRPSHADERLIBRARY::Instance()->CreateDefaults();
  // Using the program makes the global record point into the library, which sets up the dangling
  // case that Release has to clear.
  UseProgram(GRPSHADERLIBRARY::Find("Blue"));
  ASSERT_NE(GRPCURRENTPROGRAM::Program, nullptr);
  GRPSHADERLIBRARY::Release();
  // The program in use went with the library; the record no longer names it.
  EXPECT_EQ(GRPCURRENTPROGRAM::Program, nullptr);
  // Instance after a Release gives a library again, and CreateDefaults has to be called anew to
  // fill it.
  EXPECT_EQ(GRPSHADERLIBRARY::Instance()->GetSize(), 0u);
  EXPECT_EQ(GRPSHADERLIBRARY::Find("Blue"), nullptr);
  GRPSHADERLIBRARY::Release();
  GRPSHADERLIBRARY::Release();  // nothing left to release
}

TEST_F(ShaderLibrary, LoadProgramReadsTwoFilesAndSkipsMissingOnes) {
  const std::string folder = ::testing::TempDir();
  const std::string vertexPath = folder + "/library_load.vert";
  const std::string fragmentPath = folder + "/library_load.frag";
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before LoadProgram opens it. The same goes for the fragment file.
  std::ofstream(vertexPath) << "attribute vec3 a_position;\nvoid main() { gl_Position = vec4(a_position, 1.0); }\n";
  std::ofstream(fragmentPath) << "void main() { gl_FragColor = vec4(1.0); }\n";

  GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::Instance();
  {
    LogCapture capture;
    // The result is true even when a file is missing, so it cannot tell whether a program was
    // added. The unchanged size and one log line per failed call are what show the skip.
    EXPECT_TRUE(library->LoadProgram((folder + "/missing.vert").c_str(), fragmentPath.c_str()));
    EXPECT_TRUE(library->LoadProgram(vertexPath.c_str(), (folder + "/missing.frag").c_str()));
    EXPECT_EQ(library->GetSize(), 0u);
    ASSERT_EQ(capture.lines.size(), 2u);
    EXPECT_EQ(capture.lines[0].source, "GRPSHADERLIBRARY::LoadProgram");
  }
  EXPECT_TRUE(library->LoadProgram(vertexPath.c_str(), fragmentPath.c_str()));
  ASSERT_EQ(library->GetSize(), 1u);
  // A program loaded from files takes the vertex file's path, as passed in, for its name.
  GRPSHADERPROGRAM* program = library->FindByName(vertexPath);
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(program->GetIndex(), 0);
  // The source is kept to the letter, including the final newline.
  EXPECT_EQ(program->GetShader(GRPSHADER::FRAGMENT)->GetSource(), "void main() { gl_FragColor = vec4(1.0); }\n");
  UseProgram(program);
  GLint linked = 0;
  glGetProgramiv(program->GetProgram(), GL_LINK_STATUS, &linked);
  EXPECT_EQ(linked, GL_TRUE);
  std::remove(vertexPath.c_str());
  std::remove(fragmentPath.c_str());
}

// ============================================================ every built-in program

struct SAMPLER {
  const char* name;
  // Index into the program's location table, as GetLocation takes it; it is not a GL location.
  int slot;
  // Texture unit the sampler uniform must hold once the program has been linked.
  int unit;
};
// Channel slots run on from TEXTURECHANNEL1, but the units do not follow the channel numbers:
// textureChannel5 reads unit 8 and textureChannel6 reads unit 4. Both s_texture and
// textureChannel1 read unit 0. Code that binds textures has to go by the unit column.
const SAMPLER Samplers[] = {
    {"s_texture", GRPSHADERPROGRAM::S_TEXTURE, 0},
    {"textureChannel1", GRPSHADERPROGRAM::TEXTURECHANNEL1 + 0, 0},
    {"textureChannel2", GRPSHADERPROGRAM::TEXTURECHANNEL1 + 1, 1},
    {"textureChannel3", GRPSHADERPROGRAM::TEXTURECHANNEL1 + 2, 2},
    {"textureChannel4", GRPSHADERPROGRAM::TEXTURECHANNEL1 + 3, 3},
    {"textureChannel5", GRPSHADERPROGRAM::TEXTURECHANNEL1 + 4, 8},
    {"textureChannel6", GRPSHADERPROGRAM::TEXTURECHANNEL1 + 5, 4},
    {"textureChannel7", GRPSHADERPROGRAM::TEXTURECHANNEL1 + 6, 7},
    {"textureChannel8", GRPSHADERPROGRAM::TEXTURECHANNEL1 + 7, 10},
    {"textureChannel9", GRPSHADERPROGRAM::TEXTURECHANNEL1 + 8, 5},
    {"textureChannel10", GRPSHADERPROGRAM::TEXTURECHANNEL1 + 9, 6},
    {"textureChannel11", GRPSHADERPROGRAM::TEXTURECHANNEL1 + 10, 9},
    {"textureChannel12", GRPSHADERPROGRAM::TEXTURECHANNEL1 + 11, 12},
};

struct NAMEDSLOT {
  const char* name;
  int slot;
};
// The texture sizes occupy consecutive slots from TEXTURESIZE0, so the first, a middle one and
// number 12 stand for the row. For an array uniform GL answers the bare name with the location of
// element 0.
const NAMEDSLOT Uniforms[] = {
    {"lightDataMatrix", GRPSHADERPROGRAM::LIGHTDATAMATRIX},
    {"lightColorMatrix", GRPSHADERPROGRAM::LIGHTCOLORMATRIX},
    {"lightSpaceMatrix", GRPSHADERPROGRAM::LIGHTSPACEMATRIX},
    {"textureSize0", GRPSHADERPROGRAM::TEXTURESIZE0},
    {"textureSize5", GRPSHADERPROGRAM::TEXTURESIZE0 + 5},
    {"textureSize12", GRPSHADERPROGRAM::TEXTURESIZE0 + 12},
    {"channelsMorph", GRPSHADERPROGRAM::CHANNELSMORPH},
    {"channelsMorph2", GRPSHADERPROGRAM::CHANNELSMORPH2},
    {"channelsMorph3", GRPSHADERPROGRAM::CHANNELSMORPH3},
    {"modelMat", GRPSHADERPROGRAM::MODELMAT},
    {"viewMat", GRPSHADERPROGRAM::VIEWMAT},
    {"invViewMat", GRPSHADERPROGRAM::INVVIEWMAT},
    {"projectionMat", GRPSHADERPROGRAM::PROJECTIONMAT},
    {"invProjectionMat", GRPSHADERPROGRAM::INVPROJECTIONMAT},
    {"viewprojectionMat", GRPSHADERPROGRAM::VIEWPROJECTIONMAT},
    {"normalMat", GRPSHADERPROGRAM::NORMALMAT},
    {"textureMat", GRPSHADERPROGRAM::TEXTUREMAT},
    {"modelviewMat", GRPSHADERPROGRAM::MODELVIEWMAT},
    {"modelviewprojectionMat", GRPSHADERPROGRAM::MODELVIEWPROJECTIONMAT},
    {"materialDataMat", GRPSHADERPROGRAM::MATERIALDATAMAT},
    {"iGlobalTime", GRPSHADERPROGRAM::IGLOBALTIME},
    {"iResolution", GRPSHADERPROGRAM::IRESOLUTION},
    {"boneMatrices", GRPSHADERPROGRAM::BONEMATRICES},
    {"bonePoseMatrices", GRPSHADERPROGRAM::BONEPOSEMATRICES},
    {"boneRootMatrix", GRPSHADERPROGRAM::BONEROOTMATRIX},
};

// The parameter is an index into ExpectedRows. Each index runs as its own test with a fresh
// library, so one program that fails to build does not hide the results of the others.
class BuiltInProgram : public ShaderLibrary, public ::testing::WithParamInterface<int> {};

TEST_P(BuiltInProgram, CompilesAndLinksWithTheFixedLayout) {
  const EXPECTEDROW& row = ExpectedRows[GetParam()];
  GRPSHADERLIBRARY::Instance()->CreateDefaults();
  GRPSHADERPROGRAM* program = GRPSHADERLIBRARY::Find(row.name);
  ASSERT_NE(program, nullptr);

  // Opened before UseProgram because that call does the compiling and linking; CreateDefaults
  // leaves the programs uncompiled. Messages below level 3 are tolerated, anything from 3 up fails
  // the test.
  LogCapture capture;
  const int32_t id = UseProgram(program);
  ASSERT_TRUE(program->IsCompiled());
  // Fatal, since the GL queries that follow all use this id. Zero is never a valid program name in
  // GL.
  ASSERT_GT(id, 0);
  EXPECT_EQ(static_cast<uint32_t>(id), program->GetProgram());
  for (const LogLine& line : capture.lines) EXPECT_LT(line.level, 3) << line.source << ": " << line.text;

  for (int32_t type : {GRPSHADER::VERTEX, GRPSHADER::FRAGMENT}) {
    GLint compiled = 0;
    glGetShaderiv(program->GetShader(type)->GetId(), GL_COMPILE_STATUS, &compiled);
    EXPECT_EQ(compiled, GL_TRUE) << "stage " << type;
  }
  GLint linked = 0;
  glGetProgramiv(id, GL_LINK_STATUS, &linked);
  ASSERT_EQ(linked, GL_TRUE);
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(current, id);

  // Fixed attribute locations wherever the stage has the attribute.
  const struct {
    const char* name;
    GLint location;
  } attributes[] = {{"a_position", 0}, {"a_normal", 1}, {"a_texCoord", 4}, {"a_boneIndices", 5}, {"a_boneWeights", 6}};
  for (const auto& attribute : attributes) {
    // GL answers -1 both for an attribute the stage does not declare and for one the linker
    // dropped as unused, so -1 is accepted beside the fixed location. Position gets no such
    // allowance below: it must be at 0 in each program.
    const GLint location = glGetAttribLocation(id, attribute.name);
    EXPECT_TRUE(location == -1 || location == attribute.location) << attribute.name << " at " << location;
  }
  EXPECT_EQ(glGetAttribLocation(id, "a_position"), 0) << "every program places its vertices";
  EXPECT_EQ(program->GetLocation(GRPSHADERPROGRAM::A_POSITION), 0);
  // Here the table has to repeat GL's answer exactly, -1 included, so that callers can tell from
  // it that an attribute is absent.
  EXPECT_EQ(program->GetLocation(GRPSHADERPROGRAM::A_NORMAL), glGetAttribLocation(id, "a_normal"));
  EXPECT_EQ(program->GetLocation(GRPSHADERPROGRAM::A_TEXCOORD), glGetAttribLocation(id, "a_texCoord"));

  // Samplers on their units; every other table slot matches GL's own answer.
  for (const SAMPLER& sampler : Samplers) {
    const GLint location = glGetUniformLocation(id, sampler.name);
    EXPECT_EQ(program->GetLocation(sampler.slot), location) << sampler.name;
    if (location == -1) continue;
    // Starts at -1, a unit no row expects, so a query that writes nothing cannot pass for unit 0.
    GLint unit = -1;
    glGetUniformiv(id, location, &unit);
    EXPECT_EQ(unit, sampler.unit) << sampler.name;
  }
  // Most programs lack many of these uniforms. For those both sides must be -1: GL ignores a
  // glUniform call on location -1, whereas a stray 0 could overwrite some other uniform.
  for (const NAMEDSLOT& uniform : Uniforms)
    EXPECT_EQ(program->GetLocation(uniform.slot), glGetUniformLocation(id, uniform.name)) << uniform.name;
  // Slots without a uniform name, here one inside the table and the very last one, have to stay at
  // -1 as well.
  EXPECT_EQ(program->GetLocation(GRPSHADERPROGRAM::UNNAMED56), -1);
  EXPECT_EQ(program->GetLocation(GRPSHADERPROGRAM::LOCATIONCOUNT - 1), -1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Range leaves out its upper bound, so the indices are 0 to 54.
INSTANTIATE_TEST_SUITE_P(All, BuiltInProgram, ::testing::Range(0, ProgramCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so a program name with a space or a hyphen could not be used
                           // here unchanged.
                           return std::string(ExpectedRows[info.param].name);
                         });

// ============================================================ programs drawn

using RGBA = std::array<int, 4>;

// A 16 x 16 RGBA8 target, a full-screen quad of 32-byte vertices
// (clip-space positions, normals (0, 0.5, 1), texture coordinates 0..1) and
// one-colour textures.
class ProgramDraw : public ShaderLibrary {
 protected:
  static constexpr int Size = 16;

  void SetUp() override {
    ShaderLibrary::SetUp();
    if (HasFatalFailure()) return;
    GRPSHADERLIBRARY::Instance()->CreateDefaults();
    target = std::make_unique<OffscreenTarget>(Size, Size);
    ASSERT_TRUE(target->IsComplete());
    glViewport(0, 0, Size, Size);
    // With blending off a fragment's alpha reaches the target unchanged, which the Particle test
    // relies on. Depth test and culling are off so that neither can discard the quad.
    GRPGL::SetBlending(false, 6);
    GRPGL::SetDepthTest(false);
    GRPGL::SetCulling(false, GL_BACK, GL_CCW);

    // In strip order the corners form two triangles that cover the whole clip square. The normal
    // is deliberately not of unit length: its y of 0.5 is the fade value that the Particle test
    // expects to see.
    const GRPGLVERTEX32 quad[4] = {
        {{-1, -1, 0}, {0, 0.5f, 1}, {0, 0}},
        {{1, -1, 0}, {0, 0.5f, 1}, {1, 0}},
        {{-1, 1, 0}, {0, 0.5f, 1}, {0, 1}},
        {{1, 1, 0}, {0, 0.5f, 1}, {1, 1}},
    };
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &vertexBuffer);
    // Must be bound before the attribute set-up, because glVertexAttribPointer records the buffer
    // bound to GL_ARRAY_BUFFER at the time of the call.
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    // The layout counts in floats and GL wants bytes: a first float of 6 becomes offset 24. The
    // stride is the full 32-byte vertex.
    for (const GRPGLATTRIBUTE& attribute : GRPGLLAYOUT::Vertex32) {
      glEnableVertexAttribArray(attribute.location);
      glVertexAttribPointer(attribute.location, attribute.components, GL_FLOAT, GL_FALSE, sizeof(GRPGLVERTEX32),
                            reinterpret_cast<const void*>(static_cast<uintptr_t>(attribute.firstFloat * 4)));
    }
  }

  void TearDown() override {
    // Reset by hand because the member's own destructor would run only after the base TearDown,
    // when the fixture has already finished with its context.
    target.reset();
    glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    glDeleteBuffers(1, &vertexBuffer);
    glDeleteVertexArrays(1, &vertexArray);
    ShaderLibrary::TearDown();
  }

  // A one-texel texture of that colour bound on the unit.
  void BindColour(int unit, RGBA colour) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // Kept only for deletion in TearDown. Binding a second colour on a unit replaces the first
    // there, but the earlier texture lives until the test ends.
    textures.push_back(texture);
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    // With a single texel the sampled colour is the same at any texture coordinate, so the
    // expected values need no interpolation.
    const unsigned char texel[4] = {static_cast<unsigned char>(colour[0]), static_cast<unsigned char>(colour[1]),
                                    static_cast<unsigned char>(colour[2]), static_cast<unsigned char>(colour[3])};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Unit 0 is made active again, so that later texture calls do not land on the unit used here.
    glActiveTexture(GL_TEXTURE0);
  }

  // Makes the program current and gives the element-like uniforms plain
  // values: identity transforms, a white opaque material at full intensity.
  GRPSHADERPROGRAM* Use(const char* name) {
    GRPSHADERPROGRAM* program = GRPSHADERLIBRARY::Find(name);
    // Not an ASSERT, because those need a function returning void. The caller gets null instead
    // and has to check it before setting further uniforms.
    EXPECT_NE(program, nullptr) << name;
    if (!program) return nullptr;
    // Has to precede the setters: the first use compiles and links the program, and only then does
    // GetLocation have real locations to return.
    UseProgram(program);
    GRPMATRIX identity;
    identity.LoadIdentity();
    // A program without one of these uniforms yields -1 here, which GL ignores, so the same set-up
    // serves all programs.
    program->SetUniformMatrix(program->GetLocation(GRPSHADERPROGRAM::MODELVIEWPROJECTIONMAT), identity);
    program->SetUniformMatrix(program->GetLocation(GRPSHADERPROGRAM::MODELVIEWMAT), identity);
    GRPMATRIX material;                                       // zeros
    for (int i = 0; i < 4; i++) material.elements[i] = 1.0f;  // diffuse and opacity
    material.elements[13] = 1.0f;                             // intensity factor
    program->SetUniformMatrix(program->GetLocation(GRPSHADERPROGRAM::MATERIALDATAMAT), material);
    return program;
  }

  // Clears to transparent black first, so a program that draws nothing reads back as 0,0,0,0 and
  // differs from "Black", which has alpha 255. The pixel is taken at (8, 8), well inside the quad.
  RGBA Draw() {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    const std::array<unsigned char, 4> pixel = target->ReadRGBA8(Size / 2, Size / 2);
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
  }

  // The tolerance of 1 allows for rounding to 8 bits: 0.5 times 255 is 127.5 and may be stored as
  // 127 or 128.
  static void ExpectNear(const RGBA& got, const RGBA& expected, int tolerance = 1) {
    for (int i = 0; i < 4; i++)
      EXPECT_LE(std::abs(got[i] - expected[i]), tolerance)
          << "channel " << i << ": got " << got[0] << "," << got[1] << "," << got[2] << "," << got[3];
  }

  std::unique_ptr<OffscreenTarget> target;
  GLuint vertexArray = 0, vertexBuffer = 0;
  std::vector<GLuint> textures;
};

TEST_F(ProgramDraw, FlatColourProgramsDrawTheirColours) {
  const struct {
    const char* name;
    RGBA colour;
  } cases[] = {
      {"Blue", {77, 77, 255, 255}},    {"Red", {255, 77, 77, 255}},    {"Green", {77, 255, 77, 255}},
      {"Yellow", {255, 153, 51, 255}}, {"Pink", {255, 179, 255, 255}}, {"Gray", {102, 102, 102, 255}},
      {"Basic", {255, 255, 255, 255}}, {"Black", {0, 0, 0, 255}},
  };
  // The programs share one target; because Draw clears it each time, no case can pass on the
  // colour left by the one before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Use(c.name);
    ExpectNear(Draw(), c.colour);
  }
}

TEST_F(ProgramDraw, MaterialMatrixArrivesUntransposed) {
  GRPSHADERPROGRAM* program = Use("Diffuse");
  ASSERT_NE(program, nullptr);
  GRPMATRIX material;           // zeros
  // Four different values in one column reveal a swap: transposed, elements 1 to 3 would move to
  // other columns and green and blue would come out as 0. The expected bytes are 0.2, 0.4 and 0.6
  // times 255, so 51, 102 and 153. The intensity element stays 0 here, replacing the 1 that Use
  // had set.
  material.elements[0] = 0.2f;  // the first four floats are the diffuse colour
  material.elements[1] = 0.4f;
  material.elements[2] = 0.6f;
  material.elements[3] = 1.0f;
  program->SetUniformMatrixTransposed(program->GetLocation(GRPSHADERPROGRAM::MATERIALDATAMAT), material);
  ExpectNear(Draw(), {51, 102, 153, 255});
}

TEST_F(ProgramDraw, TexturedProgramsSampleTheirChannels) {
  // "Texture" samples unit 0 (alpha kept: material opacity and intensity 1).
  BindColour(0, {200, 100, 50, 255});
  Use("Texture");
  ExpectNear(Draw(), {200, 100, 50, 255});

  // "Opacity": unit 0 times textureChannel6, which is read from unit 4.
  BindColour(4, {128, 255, 0, 255});
  Use("Opacity");
  // Unit 0 still holds 200, 100, 50. Per channel the product is 200 * 128 / 255 = 100, 100 * 255 /
  // 255 = 100 and 50 * 0 = 0.
  ExpectNear(Draw(), {100, 100, 0, 255});

  // "Video": Y, U and V from textureChannel1-3 on units 0, 1 and 2.
  BindColour(0, {128, 0, 0, 255});
  BindColour(1, {128, 0, 0, 255});
  BindColour(2, {191, 0, 0, 255});
  Use("Video");
  // Each plane keeps its sample in red. With v about 0.249, red is 128 + 1.402 * 63.5 = 217 and
  // green is 128 - 0.714 * 63.5 = 83. U at 128 lies only 0.002 above the neutral 0.5, so its share
  // is left out and the tolerance absorbs it.
  const double y = 128 / 255.0, v = 191 / 255.0 - 0.5;
  ExpectNear(Draw(), {static_cast<int>(std::lround((y + 1.402 * v) * 255)),
                      static_cast<int>(std::lround((y - 0.714136 * v) * 255)), 128, 255});
}

TEST_F(ProgramDraw, UniformsSetByNameReachTheProgram) {
  BindColour(0, {255, 255, 255, 255});
  GRPSHADERPROGRAM* program = Use("hdr");
  ASSERT_NE(program, nullptr);
  EXPECT_TRUE(program->SetFloat("exposure", 1.0f));
  EXPECT_TRUE(program->SetFloat("gamma", 2.0f));
  // Uniform names are case-sensitive, and the setter reports an unknown one with false.
  EXPECT_FALSE(program->SetFloat("Exposure", 1.0f));
  // White input at exposure 1 gives 1 - exp(-1) = 0.632; raised to the gamma of 2 that is 0.3996,
  // or 102 of 255.
  const int expected = static_cast<int>(std::lround(std::pow(1.0 - std::exp(-1.0), 2.0) * 255));
  ExpectNear(Draw(), {expected, expected, expected, 255});

  // "Particle" fades the texture's alpha by the normal's y (0.5 here).
  BindColour(0, {255, 255, 255, 255});
  Use("Particle");
  // Alpha is 1 * 0.5, so 127.5 rounded to 128. The colour stays at 255, which shows that the fade
  // is not multiplied into it.
  ExpectNear(Draw(), {255, 255, 255, 128});
}

}  // namespace
