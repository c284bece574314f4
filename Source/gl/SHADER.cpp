// QUORL::SHADER: the value, the registry, the current program and the
// uniform setters. Building programs is in SHADERLOAD.cpp, the built-in
// programs in SHADERDEFAULTS.cpp.
//
// Sections: location records, the value, registry, current program and
// camera, setters by location, setters by name.
#include "SHADER.h"

#include "GRPGL.h"
#include "GRPMATRIX.h"
#include "LOG.h"

namespace QUORL {

// ============================================================ location records

namespace {
// Table order of the record's fields.
constexpr int32_t SHADER::MATERIALLOCATIONS::*recordFields[SHADER::MATERIALLOCATIONS::Count] = {
    &SHADER::MATERIALLOCATIONS::diffuse,        &SHADER::MATERIALLOCATIONS::specular,
    &SHADER::MATERIALLOCATIONS::normal,         &SHADER::MATERIALLOCATIONS::opacity,
    &SHADER::MATERIALLOCATIONS::displacement,   &SHADER::MATERIALLOCATIONS::environment,
    &SHADER::MATERIALLOCATIONS::shininess,      &SHADER::MATERIALLOCATIONS::roughnessness,
    &SHADER::MATERIALLOCATIONS::metallicness,   &SHADER::MATERIALLOCATIONS::color,
    &SHADER::MATERIALLOCATIONS::selectioncolor, &SHADER::MATERIALLOCATIONS::emissivefactor,
    &SHADER::MATERIALLOCATIONS::albedo,         &SHADER::MATERIALLOCATIONS::metallic,
    &SHADER::MATERIALLOCATIONS::roughness,      &SHADER::MATERIALLOCATIONS::ao,
    &SHADER::MATERIALLOCATIONS::emissive,       &SHADER::MATERIALLOCATIONS::reflectivity,
    &SHADER::MATERIALLOCATIONS::lightmap,       &SHADER::MATERIALLOCATIONS::irradiance,
    &SHADER::MATERIALLOCATIONS::prefilter,      &SHADER::MATERIALLOCATIONS::brdf,
    &SHADER::MATERIALLOCATIONS::selection,      &SHADER::MATERIALLOCATIONS::matrix,
    &SHADER::MATERIALLOCATIONS::cutoff,
};
}  // namespace

// Gives a writable location by table index, as the material linking code needs. An index outside 0
// to Count - 1 yields a scratch value, so a write there is lost and touches no field.
int32_t& SHADER::MATERIALLOCATIONS::operator[](int index) {
  // Stops the build when a field is added without raising Count, which also sizes recordFields.
  static_assert(sizeof(MATERIALLOCATIONS) == Count * sizeof(int32_t), "25 locations, nothing else");
  // One per thread, so two threads with bad indexes do not write to the same variable.
  static thread_local int32_t scratch;
  if (index < 0 || index >= Count) {
    // Set again on each bad index; otherwise a value written through an earlier one would be read
    // back as a location.
    scratch = -1;
    return scratch;
  }
  return this->*recordFields[index];
}

// Returns a copy, so a bad index can simply give -1 without a scratch variable.
int32_t SHADER::MATERIALLOCATIONS::operator[](int index) const {
  if (index < 0 || index >= Count) return -1;
  return this->*recordFields[index];
}

// ============================================================ the value

SHADER::SHADER() {
  ResetMaterialLocations();
  ResetMatrixLocations();
}

// Covers the single "material" record and every "material[n]" slot, so no location of an earlier
// program stays in either.
void SHADER::ResetMaterialLocations() {
  material.Reset();
  for (MATERIALLOCATIONS& slot : materials) slot.Reset();
}

void SHADER::ResetMatrixLocations() { matrices = MATRIXLOCATIONS(); }

// Replaces two texts and leaves a stored geometry text in place. Reload relies on that for entries
// made from sources.
bool SHADER::SetSources(const std::string& vertex, const std::string& fragment) {
  sources[STAGE_VERTEX] = vertex;
  sources[STAGE_FRAGMENT] = fragment;
  // No GL object is deleted here; Reload calls Release before it comes to this point.
  program = -1;
  // A program that is no longer there cannot count as loaded: the next use
  // builds it from the new texts instead of selecting program -1 for ever.
  loaded = false;
  return true;
}

bool SHADER::SetSources(const std::string& vertex, const std::string& fragment, const std::string& geometry) {
  SetSources(vertex, fragment);
  // Load builds a geometry stage only when this text is not empty.
  sources[STAGE_GEOMETRY] = geometry;
  return true;
}

// ============================================================ registry

std::map<std::string, SHADER>& SHADER::Registry() {
  // Created on the first call. A map does not move its elements when others are added, so pointers
  // to entries stay valid until the entry is erased or the map cleared.
  static std::map<std::string, SHADER> registry;
  return registry;
}

std::recursive_mutex& SHADER::RegistryLock() {
  // Recursive because RegisterDefaults, CreateFromFiles and Rename hold it while they call
  // functions that lock it again; a plain mutex would deadlock there.
  static std::recursive_mutex lock;
  return lock;
}

// Never returns null: an unknown name is added as an entry without sources. The lock covers the
// lookup only, not what the caller does with the pointer.
SHADER* SHADER::Get(const std::string& name) {
  std::lock_guard<std::recursive_mutex> held(RegistryLock());
  return &Registry()[name];
}

// The entry is assigned into, never replaced, so pointers handed out
// earlier see the new value.
SHADER* SHADER::Assign(const std::string& name, const SHADER& value) {
  std::lock_guard<std::recursive_mutex> held(RegistryLock());
  SHADER* entry = &Registry()[name];
  *entry = value;
  return entry;
}

// Gives an entry with a name and no sources. An existing entry of that name is overwritten, its
// texts included.
SHADER* SHADER::Create(const std::string& name) {
  SHADER value;
  value.name = name;
  return Assign(name, value);
}

// Only stores the texts and calls no GL; the program is built when it is first used.
SHADER* SHADER::CreateFromSources(const std::string& name, const std::string& vertex, const std::string& fragment) {
  SHADER value;
  value.name = name;
  value.SetSources(vertex, fragment);
  return Assign(name, value);
}

SHADER* SHADER::CreateFromSourcesGS(const std::string& name, const std::string& vertex, const std::string& fragment,
                                    const std::string& geometry) {
  SHADER value;
  value.name = name;
  value.SetSources(vertex, fragment, geometry);
  return Assign(name, value);
}

// Reads both files now and also records their names, from which Reload reads them again.
SHADER* SHADER::CreateFromFiles(const std::string& name, const std::string& vertexFile,
                                const std::string& fragmentFile) {
  // Held from the release to the assignment, so no other thread can get the entry from the
  // registry in between.
  std::lock_guard<std::recursive_mutex> held(RegistryLock());
  auto& registry = Registry();
  auto found = registry.find(name);
  // The old GL objects must go before Assign overwrites the entry, because their ids would be lost
  // with it.
  if (found != registry.end()) found->second.Release();

  SHADER value;
  value.name = name;
  value.sourceFiles[STAGE_VERTEX] = vertexFile;
  value.sourceFiles[STAGE_FRAGMENT] = fragmentFile;
  // A file that cannot be read gives an empty text. That shows up only at load, when Compile logs
  // the missing source and refuses it.
  const std::string fragment = ReadSourceFile(graphicsRoot + fragmentFile);
  const std::string vertex = ReadSourceFile(graphicsRoot + vertexFile);
  value.SetSources(vertex, fragment);
  return Assign(name, value);
}

void SHADER::Rename(const std::string& newName, SHADER* entry) {
  if (!entry) {
    DEBUG::Print(4, "QUORL::SHADER::Rename", "No program to rename to %s", newName.c_str());
    return;
  }
  std::lock_guard<std::recursive_mutex> held(RegistryLock());
  // Set before the copy, so that the entry stored under the new name carries that name.
  entry->name = newName;
  Assign(newName, *entry);
}

// Ends the life of every entry, so pointers obtained from Get or the Create functions must not be
// used afterwards.
void SHADER::ClearAll() {
  std::lock_guard<std::recursive_mutex> held(RegistryLock());
  Registry().clear();
  current = nullptr;  // it pointed into the registry
  // After a restart the built-in names must come back with their sources.
  defaultsRegistered = false;
}

// ============================================================ current program and camera

bool SHADER::UseProgram(int program) { return GRPGL::SHADER::Use(static_cast<unsigned int>(program)); }

// Selects the entry's program, building it first if needed, and makes it the one SetCameraValues
// writes to. The result is that of the GL selection.
bool SHADER::Use(SHADER* entry) {
  if (!entry) {
    DEBUG::Print(4, "QUORL::SHADER::Use", "No program to use");
    return false;
  }
  // A stage that fails to compile leaves loaded false, so the build is tried again at the next
  // use.
  if (!entry->loaded) entry->Load();
  const bool called = UseProgram(entry->program);
  current = entry;
  // Must follow UseProgram, since GL writes the light numbers to the program in use.
  entry->ReceiveLightSlots();
  return called;
}

// Does the same as Use for an object already at hand, without a result.
void SHADER::Enable() {
  if (!loaded) Load();
  current = this;
  UseProgram(program);
  ReceiveLightSlots();
}

// ============================================================ light slots in use

void SHADER::SetLightSlotsInUse(int points, int spots, int directional) {
  // The last number marks the others as counted: no lights at all gives {0, 0, 0, 1}, which
  // differs from the {0, 0, 0, 0} of ForgetLightSlotsInUse.
  const std::array<int32_t, 4> counted{points, spots, directional, 1};
  // Equal numbers keep the revision, so repeating (4, 2, 1) each frame makes no program send them
  // again.
  if (counted == lightSlotsInUse) return;
  lightSlotsInUse = counted;
  // Nothing is sent to GL here. Each program compares revisions when it is next used, so one
  // already in use gets the new numbers only at its next Use or Enable.
  lightSlotsInUseRevision++;
}

void SHADER::ForgetLightSlotsInUse() {
  if (lightSlotsInUse == std::array<int32_t, 4>{0, 0, 0, 0}) return;
  lightSlotsInUse = {0, 0, 0, 0};
  lightSlotsInUseRevision++;
}

void SHADER::ReceiveLightSlots() {
  // One comparison per use; GL is called only when the numbers changed.
  if (lightSlots == -1 || program == -1 || lightSlotsRevision == lightSlotsInUseRevision) return;
  GRPGL::SHADER::SetInt4(lightSlots, lightSlotsInUse[0], lightSlotsInUse[1], lightSlotsInUse[2], lightSlotsInUse[3]);
  // Load starts this one below the shared revision, so a new program is sent the numbers at once;
  // after that the two are equal and uses cost one comparison.
  lightSlotsRevision = lightSlotsInUseRevision;
}

// The first call builds the program, which also selects it in GL, so select another program again
// before sending uniforms to it.
int SHADER::GetProgram() {
  if (!loaded) Load();
  return program;
}

// Writes to the current program only and stores nothing. A program selected later needs its own
// call.
void SHADER::SetCameraValues(const GRPMATRIX& view, const GRPMATRIX& projection, float eyeX, float eyeY, float eyeZ) {
  if (!current) return;
  SetUniformMatrixv(current->matrices.view, view);
  SetUniformMatrixv(current->matrices.projection, projection);
  SetUniformVector3(current->matrices.viewposition, eyeX, eyeY, eyeZ);
}

// ============================================================ setters by location

void SHADER::SetUniformInt(int location, int value) {
  // A location of -1 means the program lacks the uniform. The value goes to the program in use, so
  // the location must come from that one.
  if (location != -1) GRPGL::SHADER::SetInt(location, value);
}

void SHADER::SetUniformInt2(int location, int a, int b) {
  if (location != -1) GRPGL::SHADER::SetInt2(location, a, b);
}

void SHADER::SetUniformFloat(int location, float value) {
  if (location != -1) GRPGL::SHADER::SetFloat(location, value);
}

void SHADER::SetUniformVector2(int location, float x, float y) {
  if (location != -1) GRPGL::SHADER::SetVector2(location, x, y);
}

void SHADER::SetUniformVector3(int location, float x, float y, float z) {
  if (location != -1) GRPGL::SHADER::SetVector3(location, x, y, z);
}

void SHADER::SetUniformVector4(int location, float x, float y, float z, float w) {
  if (location != -1) GRPGL::SHADER::SetVector4(location, x, y, z, w);
}

void SHADER::SetUniformVector4v(int location, const float* xyzw) {
  // Reads four floats and skips null data.
  if (location != -1 && xyzw) GRPGL::SHADER::SetVector4v(location, xyzw);
}

void SHADER::SetUniformMatrix(int location, const float* m16) {
  if (location != -1 && m16) GRPGL::SHADER::SetMatrix4(location, m16);
}

void SHADER::SetUniformMatrixv(int location, const GRPMATRIX& matrix) {
  if (location != -1) GRPGL::SHADER::SetMatrix4(location, matrix.elements);
}

void SHADER::SetUniformMatrices(int location, int count, const float* matrices) {
  // The array must hold 16 * count floats; a count of zero or less sends nothing.
  if (location != -1 && count > 0 && matrices) GRPGL::SHADER::SetMatrix4v(location, count, matrices);
}

// ============================================================ setters by name

int SHADER::GetUniformLocation(const std::string& uniform) const {
  // No program yet: GL would only raise an error for the name -1.
  if (program == -1) return -1;
  // Looked up anew on each call, so code that sends a uniform often does better to keep the
  // location and use the setters above.
  return GRPGL::SHADER::GetUniformLocation(static_cast<unsigned int>(program), uniform);
}

bool SHADER::SetFloat(const std::string& uniform, float value) {
  // An absent uniform gives -1, which the setter by location drops. The result is true either way,
  // so it does not tell whether the uniform exists.
  SetUniformFloat(GetUniformLocation(uniform), value);
  return true;
}

bool SHADER::SetInt(const std::string& uniform, int value) {
  SetUniformInt(GetUniformLocation(uniform), value);
  return true;
}

bool SHADER::SetInt2(const std::string& uniform, int a, int b) {
  SetUniformInt2(GetUniformLocation(uniform), a, b);
  return true;
}

bool SHADER::SetVector2(const std::string& uniform, float x, float y) {
  SetUniformVector2(GetUniformLocation(uniform), x, y);
  return true;
}

bool SHADER::SetVector3(const std::string& uniform, float x, float y, float z) {
  SetUniformVector3(GetUniformLocation(uniform), x, y, z);
  return true;
}

bool SHADER::SetVector4(const std::string& uniform, float x, float y, float z, float w) {
  SetUniformVector4(GetUniformLocation(uniform), x, y, z, w);
  return true;
}

}  // namespace QUORL
