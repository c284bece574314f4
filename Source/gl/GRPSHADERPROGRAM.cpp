// GRPSHADERPROGRAM: building, compiling and linking an older-layer program,
// reading its location table, and its uniform setters.
//
// Sections: construction; building; compiling and the location table;
// setters by location; setters by name.
#include <GL/glew.h>

#include <algorithm>
#include <string>

#include "GRPCOLOR.h"
#include "GRPGL.h"
#include "GRPMATRIX.h"
#include "GRPSHADER.h"
#include "LOG.h"

namespace {

const char* const CompileSource = "GRPSHADERPROGRAM::Compile";

// Ties a vertex attribute name to the index that Compile binds it to before linking.
struct FIXEDATTRIBUTE {
  uint32_t location;
  const char* name;
};
// GL applies these bindings only at the next link. Each program compiled here then has the same
// index for the same name, whatever order its GLSL declares them in, unless a layout qifier in the
// GLSL fixes one itself.
constexpr FIXEDATTRIBUTE FixedAttributes[] = {
    {GRPSHADERPROGRAM::PositionAttribute, "a_position"},
    {GRPSHADERPROGRAM::NormalAttribute, "a_normal"},
    {GRPSHADERPROGRAM::TexCoordAttribute, "a_texCoord"},
    {GRPSHADERPROGRAM::BoneIndicesAttribute, "a_boneIndices"},
    {GRPSHADERPROGRAM::BoneWeightsAttribute, "a_boneWeights"},
};

// Texture units of "textureChannel1" to "textureChannel12"; a material binds
// each of its layers on the unit its key names, so the samplers follow them.
constexpr int ChannelUnits[12] = {0, 1, 2, 3, 8, 4, 7, 10, 5, 6, 9, 12};
// This is also the unit of "textureChannel1", so a program that declares both samplers reads the
// same bound texture through each.
constexpr int SamplerTextureUnit = 0;  // "s_texture"

// The uniforms read after "s_texture", the channels and the sizes, in the
// order they are asked for.
struct NAMEDSLOT {
  // An index into the locations array, not a GL location.
  int slot;
  const char* name;
};
// Each name is looked up once per compile and its location stored under the slot beside it. A name
// the program does not use leaves -1 there, which the setters by location skip.
constexpr NAMEDSLOT NamedUniforms[] = {
    {GRPSHADERPROGRAM::BONEMATRICES, "boneMatrices"},
    {GRPSHADERPROGRAM::BONEPOSEMATRICES, "bonePoseMatrices"},
    {GRPSHADERPROGRAM::BONEROOTMATRIX, "boneRootMatrix"},
    {GRPSHADERPROGRAM::IRESOLUTION, "iResolution"},
    {GRPSHADERPROGRAM::MATERIALDATAMAT, "materialDataMat"},
    {GRPSHADERPROGRAM::MODELMAT, "modelMat"},
    {GRPSHADERPROGRAM::VIEWMAT, "viewMat"},
    {GRPSHADERPROGRAM::INVVIEWMAT, "invViewMat"},
    {GRPSHADERPROGRAM::PROJECTIONMAT, "projectionMat"},
    {GRPSHADERPROGRAM::INVPROJECTIONMAT, "invProjectionMat"},
    {GRPSHADERPROGRAM::NORMALMAT, "normalMat"},
    {GRPSHADERPROGRAM::TEXTUREMAT, "textureMat"},
    {GRPSHADERPROGRAM::MODELVIEWMAT, "modelviewMat"},
    {GRPSHADERPROGRAM::MODELVIEWPROJECTIONMAT, "modelviewprojectionMat"},
    {GRPSHADERPROGRAM::VIEWPROJECTIONMAT, "viewprojectionMat"},
    {GRPSHADERPROGRAM::LIGHTDATAMATRIX, "lightDataMatrix"},
    {GRPSHADERPROGRAM::LIGHTCOLORMATRIX, "lightColorMatrix"},
    {GRPSHADERPROGRAM::LIGHTSPACEMATRIX, "lightSpaceMatrix"},
    {GRPSHADERPROGRAM::IGLOBALTIME, "iGlobalTime"},
    // The morph weights live in free slots so that morph targets can send
    // them by location as well as by name.
    {GRPSHADERPROGRAM::CHANNELSMORPH, "channelsMorph"},
    {GRPSHADERPROGRAM::CHANNELSMORPH2, "channelsMorph2"},
    {GRPSHADERPROGRAM::CHANNELSMORPH3, "channelsMorph3"},
};

// Create keeps only the pointer it is given, so the text needs storage that outlives every
// program.
const char EmptyDescription[] = "";

}  // namespace

// ============================================================ construction

GRPSHADERPROGRAM::GRPSHADERPROGRAM() : GRPNAMED("unnasigned") { std::fill(locations, locations + LOCATIONCOUNT, -1); }

GRPSHADERPROGRAM::~GRPSHADERPROGRAM() {
  // A later program may be allocated at this address: the record must not
  // take it for the one already in use.
  if (GRPCURRENTPROGRAM::Program == this) GRPCURRENTPROGRAM::Program = nullptr;
  stages.DeleteElementContents();
  stages.DeleteAll();
}

// ============================================================ building

bool GRPSHADERPROGRAM::AttachShader(GRPSHADER* stage) {
  // A null stage is refused before its type is read.
  if (!stage) return false;
  // Filing by type is what lets Compile ask for the vertex and the fragment stage separately.
  return stages.Add(stage->GetType(), stage);
}

// True means that both stages were given. The result of Compile is not passed on, so a caller who
// needs a linked program must check that separately.
bool GRPSHADERPROGRAM::Create(GRPSHADER* vertex, GRPSHADER* fragment, const char* text) {
  // With either stage missing nothing is stored and nothing is compiled.
  if (!vertex || !fragment) return false;
  vertexShader = vertex;
  fragmentShader = fragment;
  // Only the pointer is kept, so the caller's text must live as long as the program does.
  description = text;
  AttachShader(vertex);
  AttachShader(fragment);
  // Runs after both attachments, because Compile links just the stages it finds at that moment.
  Compile();
  return true;
}

// Both stages are compiled before Create is called, since Create attaches and links them at once.
bool GRPSHADERPROGRAM::CreateFromSources(const std::string& vertexSource, const std::string& fragmentSource) {
  GRPSHADER* vertex = new GRPSHADER(GRPSHADER::VERTEX, vertexSource);
  GRPSHADER* fragment = new GRPSHADER(GRPSHADER::FRAGMENT, fragmentSource);
  vertex->Compile();
  fragment->Compile();
  return Create(vertex, fragment, EmptyDescription);
}

// Overwrites at most three flags and writes no terminator. A shorter text leaves the rest alone:
// "ab" over "xyz" gives "abz".
void GRPSHADERPROGRAM::SetFlags(const char* text) {
  if (!text) return;
  for (int i = 0; i < 3 && text[i] != '\0'; i++) flags[i] = text[i];
}

// ============================================================ compiling and the location table

bool GRPSHADERPROGRAM::Compile() {
  QUORL::DEBUG::Print(1, CompileSource, "GRPSHADERPROGRAM::Compile() %s", name.c_str());
  programId = GRPGL::SHADER::CreateProgram();
  // GL returns 0 when it cannot create a program. The location table is then left as it was, and
  // compiled is not set here.
  if (programId == 0) return false;

  // Must come before Link, as a binding made later would have no effect on this link.
  for (const FIXEDATTRIBUTE& attribute : FixedAttributes)
    GRPGL::SHADER::BindAttribLocation(programId, attribute.location, attribute.name);

  // A program is complete only with both stages; a missing one is skipped
  // rather than dereferenced.
  for (int32_t type : {GRPSHADER::VERTEX, GRPSHADER::FRAGMENT}) {
    if (GRPSHADER* stage = stages.Get(type)) GRPGL::SHADER::Attach(programId, stage->GetId());
  }

  // A stage that failed still links (into a program that draws nothing);
  // the link step reports its own log.
  GRPGL::SHADER::Link(programId);
  // The log shows the description when there is one and the name otherwise; the pointer is tested
  // before its first character is read.
  const char* shown = description && description[0] ? description : name.c_str();
  QUORL::DEBUG::Print(1, CompileSource, "\t\t...Linking [%d] : %s", static_cast<int>(programId), shown);

  ReadUniformLocations();
  // ReadUniformLocations has just set this, so true says that the location table was read, not
  // that the link succeeded.
  return compiled;
}

// Fills the location table from the linked program and sets its samplers. It selects the program
// to do so, which means that compiling changes the program in use.
void GRPSHADERPROGRAM::ReadUniformLocations() {
  UseProgramId(programId);
  // The three attribute locations share the array with the uniforms, so CountUniforms counts them
  // too.
  locations[A_POSITION] = GRPGL::SHADER::GetAttribLocation(programId, "a_position");
  locations[A_NORMAL] = GRPGL::SHADER::GetAttribLocation(programId, "a_normal");
  locations[A_TEXCOORD] = GRPGL::SHADER::GetAttribLocation(programId, "a_texCoord");

  // The samplers are set while the program is current.
  UseProgramId(programId);
  locations[S_TEXTURE] = LocationByName("s_texture");
  // GL ignores a write to location -1, so a program without this sampler needs no test here.
  GRPGL::SHADER::SetInt(locations[S_TEXTURE], SamplerTextureUnit);
  for (int channel = 0; channel < 12; channel++) {
    const std::string channelName = "textureChannel" + std::to_string(channel + 1);
    const int32_t location = LocationByName(channelName.c_str());
    // The channel slots must be consecutive. For channel = 4 the name is "textureChannel5", the
    // slot is TEXTURECHANNEL1 + 4 and the unit is ChannelUnits[4], which is 8.
    locations[TEXTURECHANNEL1 + channel] = location;
    GRPGL::SHADER::SetInt(location, ChannelUnits[channel]);
  }
  // Sizes are numbered from 0 to 12, thirteen in all, while the channels run from 1 to 12; hence
  // the inclusive bound.
  for (int size = 0; size <= 12; size++) {
    const std::string sizeName = "textureSize" + std::to_string(size);
    locations[TEXTURESIZE0 + size] = LocationByName(sizeName.c_str());
  }
  for (const NAMEDSLOT& uniform : NamedUniforms) locations[uniform.slot] = LocationByName(uniform.name);

  // Counted once all slots are filled, or the total would miss the later ones.
  CountUniforms();
  compiled = true;
}

// Compiles on first demand, so the first call may also change the program in use. Later calls just
// return the id.
uint32_t GRPSHADERPROGRAM::GetProgram() {
  if (!compiled) Compile();
  return programId;
}

// Counts the slots that hold a location. A program with only a_position, s_texture and modelMat
// gives 3; slots that were not looked up still hold the constructor's -1.
int32_t GRPSHADERPROGRAM::CountUniforms() {
  const auto present = [](int32_t location) { return location != -1; };
  locationCount = static_cast<int32_t>(std::count_if(locations, locations + LOCATIONCOUNT, present));
  return locationCount;
}

// Asks by name on each call instead of reading the table, so it also finds uniforms that have no
// slot.
int32_t GRPSHADERPROGRAM::GetUniformLocation(const char* uniformName) const { return LocationByName(uniformName); }

int32_t GRPSHADERPROGRAM::LocationByName(const char* uniformName) const {
  // Program 0 has no uniforms; asking GL would only raise an error flag.
  if (!uniformName || programId == 0) return -1;
  // GL also answers -1 for a uniform that is declared but has no effect on the output, because the
  // compiler may drop it.
  return GRPGL::SHADER::GetUniformLocation(programId, uniformName);
}

// ============================================================ setters by location

void GRPSHADERPROGRAM::SetUniformInt(int32_t location, int value) {
  // GL writes a uniform to the program in use, so this program must be selected before any of
  // these setters is called.
  if (location != -1) GRPGL::SHADER::SetInt(location, value);
}

void GRPSHADERPROGRAM::SetUniformFloat(int32_t location, float value) {
  if (location != -1) GRPGL::SHADER::SetFloat(location, value);
}

void GRPSHADERPROGRAM::SetUniformVector2(int32_t location, float x, float y) {
  if (location != -1) GRPGL::SHADER::SetVector2(location, x, y);
}

void GRPSHADERPROGRAM::SetUniformVector3(int32_t location, float x, float y, float z) {
  if (location != -1) GRPGL::SHADER::SetVector3(location, x, y, z);
}

void GRPSHADERPROGRAM::SetUniformMatrix(int32_t location, const GRPMATRIX& matrix) {
  SetUniformMatrix(location, matrix.elements);
}

// Reads sixteen floats; a null pointer or an absent uniform sends nothing.
void GRPSHADERPROGRAM::SetUniformMatrix(int32_t location, const float* m16) {
  if (location != -1 && m16) GRPGL::SHADER::SetMatrix4v(location, 1, m16);
}

void GRPSHADERPROGRAM::SetUniformMatrixIfPresent(int32_t location, const GRPMATRIX& matrix) {
  SetUniformMatrixIfPresent(location, matrix.elements);
}

// Differs from SetUniformMatrix in calling GL directly. GL_FALSE means the sixteen floats are
// taken as column-major, without transposing.
void GRPSHADERPROGRAM::SetUniformMatrixIfPresent(int32_t location, const float* m16) {
  if (location != -1 && m16) glUniformMatrix4fv(location, 1, GL_FALSE, m16);
}

// The array must hold 16 * count floats: a count of 3 reads 48. The count itself is not checked
// here.
void GRPSHADERPROGRAM::SetUniformMatrixv(int32_t location, int count, const float* matrices) {
  if (location != -1 && matrices) glUniformMatrix4fv(location, count, GL_FALSE, matrices);
}

// ============================================================ setters by name

bool GRPSHADERPROGRAM::SetFloat(const char* uniformName, float value) {
  const int32_t location = LocationByName(uniformName);
  // False tells the caller that nothing was sent, either because the uniform is absent or because
  // there is no program. The location comes from this program but GL writes to the one in use, so
  // the two must be the same.
  if (location == -1) return false;
  glUniform1f(location, value);
  return true;
}

bool GRPSHADERPROGRAM::SetVector2(const char* uniformName, float x, float y) {
  const int32_t location = LocationByName(uniformName);
  if (location == -1) return false;
  glUniform2f(location, x, y);
  return true;
}

bool GRPSHADERPROGRAM::SetVector3(const char* uniformName, float x, float y, float z) {
  const int32_t location = LocationByName(uniformName);
  if (location == -1) return false;
  glUniform3f(location, x, y, z);
  return true;
}

bool GRPSHADERPROGRAM::SetVector4(const char* uniformName, float x, float y, float z, float w) {
  const int32_t location = LocationByName(uniformName);
  if (location == -1) return false;
  glUniform4f(location, x, y, z, w);
  return true;
}

bool GRPSHADERPROGRAM::SetInt(const char* uniformName, int value) {
  const int32_t location = LocationByName(uniformName);
  if (location == -1) return false;
  glUniform1i(location, value);
  return true;
}

bool GRPSHADERPROGRAM::SetVector4v(const char* uniformName, const float* xyzw) {
  const int32_t location = LocationByName(uniformName);
  // Null data gives the same false as an absent uniform; otherwise four floats are read.
  if (location == -1 || !xyzw) return false;
  glUniform4fv(location, 1, xyzw);
  return true;
}

bool GRPSHADERPROGRAM::SetColor(const char* uniformName, const GRPCOLOR& color) {
  const int32_t location = LocationByName(uniformName);
  if (location == -1) return false;
  // The components go out as a vec4 in the order r, g, b, a, with no scaling.
  glUniform4f(location, color.r, color.g, color.b, color.a);
  return true;
}

bool GRPSHADERPROGRAM::SetMatrix(const char* uniformName, const GRPMATRIX& matrix) {
  const int32_t location = LocationByName(uniformName);
  if (location == -1) return false;
  glUniformMatrix4fv(location, 1, GL_FALSE, matrix.elements);
  return true;
}
