// QUORL::SHADER: building a program. Compiling the stages, linking, looking
// up the locations, fixing the samplers to their units, binding the uniform
// blocks, reporting failed compiles, releasing and reloading.
//
// Sections: stages, load, material records, sampler units, release and
// reload, source files, compile errors.
#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>

#include "FACTORY.h"
#include "FILELIMITS.h"
#include "GRPFILE.h"
#include "GRPGL.h"
#include "GRPMATRIX.h"
#include "LOG.h"
#include "SHADER.h"

namespace QUORL {

namespace {

struct STAGEINFO {
  unsigned int type;
  const char* success;
  const char* noun;
};

// The compile lines keep their own spacing: three blanks after "Vertex
// Shader Compilation" line the colons up.
const STAGEINFO stageInfo[3] = {
    {GL_VERTEX_SHADER, "[%d] Vertex Shader Compilation   : Success", "vertex"},
    {GL_FRAGMENT_SHADER, "[%d] Fragment Shader Compilation : Success", "fragment"},
    {GL_GEOMETRY_SHADER, "[%d] Geometry Shader Compilation : Success", "geometry"},
};

// The uniform blocks every program may declare, and their binding points.
struct BLOCK {
  const char* name;
  unsigned int bindingPoint;
};
const BLOCK uniformBlocks[] = {{"camera", 0}, {"lightning", 1}, {"Bones", 2}};

// One field of the material record: its index, its name behind "material."
// or the slot prefix, and its sampler unit (-1 for values).
struct FIELD {
  int index;
  const char* name;
};

// Single material, in lookup order; "matrix" exists in slots only.
const FIELD singleFields[] = {
    {0, "diffuse"},      {1, "specular"},      {2, "normal"},          {3, "opacity"},
    {4, "displacement"}, {5, "environment"},   {6, "shininess"},       {7, "roughnessness"},
    {8, "metallicness"}, {9, "color"},         {10, "selectioncolor"}, {11, "emissivefactor"},
    {12, "albedo"},      {13, "metallic"},     {14, "roughness"},      {15, "ao"},
    {16, "emissive"},    {17, "reflectivity"}, {18, "lightmap"},       {19, "irradiance"},
    {20, "prefilter"},   {21, "brdf"},         {22, "selection"},      {24, "cutoff"},
};

// Slot fields after ".diffuse", in lookup order.
const FIELD slotFields[] = {
    {1, "specular"},        {6, "shininess"},    {9, "color"},       {10, "selectioncolor"}, {8, "metallicness"},
    {7, "roughnessness"},   {12, "albedo"},      {14, "roughness"},  {13, "metallic"},       {2, "normal"},
    {3, "opacity"},         {4, "displacement"}, {16, "emissive"},   {17, "reflectivity"},   {18, "lightmap"},
    {5, "environment"},     {15, "ao"},          {19, "irradiance"}, {20, "prefilter"},      {21, "brdf"},
    {11, "emissivefactor"}, {22, "selection"},   {23, "matrix"},     {24, "cutoff"},
};

// Sampler units in assignment order (the normal map is assigned twice).
struct SAMPLER {
  int index;
  int unit;
};
const SAMPLER samplerUnits[] = {
    {0, 0},  {1, 14}, {2, 1},  {3, 6},  {4, 4},   {5, 9},   {12, 0},  {13, 2},  {2, 1},
    {14, 3}, {15, 7}, {16, 5}, {18, 8}, {19, 10}, {20, 11}, {21, 12}, {22, 21},
};

}  // namespace

// ============================================================ stages

int SHADER::Compile(int stage, const std::string& source) {
  loaded = false;
  if (stage < STAGE_VERTEX || stage > STAGE_GEOMETRY) {
    DEBUG::Print(4, "QUORL::SHADER::Compile", "Shader:%s has no stage %d", name.c_str(), stage);
    return -1;
  }
  const STAGEINFO& info = stageInfo[stage];
  // An empty text is a missing source, not a program: say so rather than
  // let the driver decide what an empty stage means.
  if (source.empty()) {
    DEBUG::Print(4, "QUORL::SHADER::Compile", "Shader:%s has no %s source", name.c_str(), info.noun);
    return -1;
  }
  const unsigned int shader = GRPGL::SHADER::Create(info.type);
  GRPGL::SHADER::SetSource(shader, source);
  if (GRPGL::SHADER::Compile(shader)) {
    DEBUG::Print(1, "QUORL::SHADER::Compile", info.success, static_cast<int>(shader));
    return static_cast<int>(shader);
  }
  Error(static_cast<int>(shader), source);
  // The entry keeps no handle to a stage that failed.
  GRPGL::SHADER::Delete(shader);
  return -1;
}

// ============================================================ load

int SHADER::Load() {
  const auto sourceOf = [this](int stage) -> const std::string& {
    static const std::string none;
    auto found = sources.find(stage);
    return found == sources.end() ? none : found->second;
  };
  // A failed stage leaves no shader of this load behind.
  const auto dropStages = [this]() {
    for (int32_t* stage : {&vertexShader, &fragmentShader, &geometryShader}) {
      if (*stage != -1) GRPGL::SHADER::Delete(static_cast<unsigned int>(*stage));
      *stage = -1;
    }
  };

  vertexShader = Compile(STAGE_VERTEX, sourceOf(STAGE_VERTEX));
  if (vertexShader == -1) return -1;
  fragmentShader = Compile(STAGE_FRAGMENT, sourceOf(STAGE_FRAGMENT));
  if (fragmentShader == -1) {
    dropStages();
    return -1;
  }
  geometryShader = -1;
  if (!sourceOf(STAGE_GEOMETRY).empty()) {
    geometryShader = Compile(STAGE_GEOMETRY, sourceOf(STAGE_GEOMETRY));
    if (geometryShader == -1) {
      dropStages();
      return -1;
    }
  }

  const unsigned int id = GRPGL::SHADER::CreateProgram();
  program = static_cast<int32_t>(id);
  GRPGL::SHADER::Attach(id, static_cast<unsigned int>(vertexShader));
  GRPGL::SHADER::Attach(id, static_cast<unsigned int>(fragmentShader));
  if (geometryShader != -1) GRPGL::SHADER::Attach(id, static_cast<unsigned int>(geometryShader));
  GRPGL::SHADER::Link(id);  // a failed link is reported there
  DEBUG::Print(1, "QUORL::SHADER::Load", "\t\t...Linking shader %s [%d]", name.c_str(), program);

  UseProgram(program);
  loaded = true;

  matrices.view = GetUniformLocation("view");
  matrices.projection = GetUniformLocation("projection");
  matrices.model = GetUniformLocation("model");
  matrices.modelviewprojection = GetUniformLocation("modelviewprojection");
  matrices.transposeinversemodel = GetUniformLocation("transposeinversemodel");
  matrices.viewposition = GetUniformLocation("ViewPosition");
  matrices.texturematrix = GetUniformLocation("texturematrix");
  // A new program receives the light slots in use at once (any revision but
  // the current one makes it).
  lightSlots = GetUniformLocation("lightSlotsInUse");
  lightSlotsRevision = lightSlotsInUseRevision - 1;
  ReceiveLightSlots();

  LinkMaterial(material);
  for (int slot = 0; slot < LinkedSlots; slot++) {
    if (!LinkMultiMaterial(materials[slot], slot)) break;
  }

  for (const BLOCK& block : uniformBlocks) GRPGL::UNIFORMBUFFER::BindBlock(id, block.name, block.bindingPoint);
  return program;
}

// ============================================================ material records

void SHADER::LinkMaterial(MATERIALLOCATIONS& record) {
  for (const FIELD& field : singleFields)
    record[field.index] = GetUniformLocation(std::string("material.") + field.name);
  if (record.diffuse == -1) record.diffuse = GetUniformLocation("s_texture");
  record.matrix = -1;

  for (const SAMPLER& sampler : samplerUnits) SetTexture(record[sampler.index], sampler.unit);
}

bool SHADER::LinkMultiMaterial(MATERIALLOCATIONS& record, int slot) {
  if (slot < 0 || slot >= MaterialSlots) return false;
  const std::string prefix = "material[" + std::to_string(slot) + "]";

  record.diffuse = GetUniformLocation(prefix + ".diffuse");
  if (record.diffuse == -1) return false;
  DEBUG::Print(1, "QUORL::SHADER::LinkMultiMaterial", "Linking multimaterial %s", name.c_str());

  for (const FIELD& field : slotFields) record[field.index] = GetUniformLocation(prefix + "." + field.name);

  GRPMATRIX identity;
  identity.LoadIdentity();
  SetUniformMatrixv(record.matrix, identity);

  for (const SAMPLER& sampler : samplerUnits) SetTexture(record[sampler.index], sampler.unit + SlotUnitStep * slot);
  return true;
}

// ============================================================ sampler units

// Only the sampler uniform is set here; no texture is bound, so units past
// the wrapper's 32-entry unit table never reach that table.
void SHADER::SetTexture(int location, int unit) {
  const int limit = GRPGL::MaxCombinedTextureImageUnits;
  if (unit >= 0 && unit < limit) {
    SetUniformInt(location, unit);
    return;
  }
  DEBUG::Print(1, "QUORL::SHADER::SetTexture", "Exceeding combined units!");
}

// ============================================================ release and reload

int SHADER::Release() {
  for (int32_t* stage : {&vertexShader, &fragmentShader, &geometryShader}) {
    if (*stage == -1) continue;
    if (program != -1) GRPGL::SHADER::Detach(static_cast<unsigned int>(program), static_cast<unsigned int>(*stage));
    GRPGL::SHADER::Delete(static_cast<unsigned int>(*stage));
    *stage = -1;
  }
  if (program != -1) {
    // The wrapper must not believe a deleted program is still selected.
    if (GRPGL::CurrentProgram == program) GRPGL::CurrentProgram = -1;
    GRPGL::SHADER::DeleteProgram(static_cast<unsigned int>(program));
    program = -1;
  }
  return 0;
}

// Stages without a recorded file keep the text they have, so an entry made
// from sources is simply rebuilt.
void SHADER::Reload() {
  Release();
  std::string texts[3];
  for (int stage = STAGE_GEOMETRY; stage >= STAGE_VERTEX; stage--) {
    auto file = sourceFiles.find(stage);
    if (file != sourceFiles.end()) {
      texts[stage] = ReadSourceFile(graphicsRoot + file->second);
    } else {
      auto text = sources.find(stage);
      if (text != sources.end()) texts[stage] = text->second;
    }
  }
  if (sourceFiles.count(STAGE_GEOMETRY))
    SetSources(texts[STAGE_VERTEX], texts[STAGE_FRAGMENT], texts[STAGE_GEOMETRY]);
  else
    SetSources(texts[STAGE_VERTEX], texts[STAGE_FRAGMENT]);
  Load();
}

// ============================================================ source files

std::string SHADER::ReadSourceFile(const std::string& path) {
  FACTORY* factory = FACTORY::Instance();
  GRPFILE* file = factory ? factory->CreateFile() : nullptr;
  if (!file) return std::string();
  std::string text;
  if (file->Open(path, GRPFILE::MODE_READ) == 0) {
    if (ReadAllWithin(*file, FILE_SHADER, "QUORL::SHADER::ReadSourceFile") > 0 && file->GetData())
      text.assign(reinterpret_cast<const char*>(file->GetData()), file->GetSize());
    file->Close();
  }
  delete file;
  return text;
}

// ============================================================ compile errors

int SHADER::ErrorLine(const std::string& log) {
  // Mesa: "0:LINE(COLUMN): error: ..."
  int sourceNumber = 0, line = 0, column = 0;
  if (std::sscanf(log.c_str(), "%d:%d(%d)", &sourceNumber, &line, &column) == 3) return line;
  // Others: "0(LINE) : error ..."
  const size_t open = log.find('(');
  const size_t close = log.find(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return 0;
  const std::string number = log.substr(open + 1, close - open - 1);
  return static_cast<int>(std::strtol(number.c_str(), nullptr, 10));
}

bool SHADER::Error(int shader, const std::string& source) {
  const std::string log = GRPGL::SHADER::GetInfoLog(static_cast<unsigned int>(shader));
  if (log.empty()) return true;  // nothing to say: the driver calls it a success

  DEBUG::Print(4, "QUORL::SHADER::Error", "Shader:%s", name.c_str());
  DEBUG::PrintLine(4, "QUORL::SHADER::Error", log.c_str());
  DEBUG::PrintLine(4, "QUORL::SHADER::Error", source.c_str());

  const int errorLine = ErrorLine(log);
  int number = 1;
  size_t start = 0;
  for (size_t end = source.find('\n'); end != std::string::npos; end = source.find('\n', start), number++) {
    if (number >= errorLine - 2 && number <= errorLine + 2) {
      const std::string text = source.substr(start, end - start);
      DEBUG::Print(number == errorLine ? 4 : 0, "QUORL::SHADER::Error", "\t\t[%d] %s", number, text.c_str());
    }
    start = end + 1;
  }
  return true;
}

}  // namespace QUORL
