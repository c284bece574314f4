// GRPSCENE: the lights' way to the programs. PrepareLights stages and lists,
// UploadLights (run by a lighting pass while it sets up its matrices) sends
// the first AllowedLights lights to every program that reads them.
#include <algorithm>
#include <cstring>
#include <new>

#include "GRPLIGHT.h"
#include "GRPPASS.h"
#include "GRPSCENE.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"

namespace {

constexpr const char* LightDataUniform = "lightDataMatrix";
constexpr uint32_t FloatsPerMatrix = 16;

// Whether the program reads the lights. A linked program answers by its
// location table; one not linked yet (programs link at their first use) by
// whether a stage declares the uniform, which the linker may still drop:
// UploadLights asks the location again once it has linked it.
bool ReadsLights(GRPSHADERPROGRAM* program) {
  if (program->IsCompiled()) return program->GetLocation(GRPSHADERPROGRAM::LIGHTDATAMATRIX) != -1;
  for (GRPSHADER* stage : {program->GetShader(GRPSHADER::VERTEX), program->GetShader(GRPSHADER::FRAGMENT)}) {
    if (stage && stage->GetSource().find(LightDataUniform) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

bool GRPSCENE::PrepareLights() {
  if (lights.IsEmpty()) return true;

  lightData.reset();
  lightColors.reset();
  lightData.reset(new (std::nothrow) float[AllowedLights * FloatsPerMatrix]());
  lightColors.reset(new (std::nothrow) float[AllowedLights * FloatsPerMatrix]());
  if (!lightData || !lightColors) return false;

  for (uint32_t i = 0; i < lights.GetSize(); ++i)
    if (GRPLIGHT* light = lights.Get(i)) light->BuildMatrices();

  litPrograms.clear();
  if (GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::Instance()) {
    for (uint32_t i = 0; i < library->GetSize(); ++i) {
      GRPSHADERPROGRAM* program = library->Get(i);
      if (program && ReadsLights(program)) litPrograms.push_back(program);
    }
  }
  return true;
}

bool GRPSCENE::UploadLights() {
  if (lights.IsEmpty()) return true;
  if (!lightData || !lightColors || litPrograms.empty()) {
    if (!PrepareLights()) return false;
  }
  const uint32_t count = std::min(lights.GetSize(), AllowedLights);

  // The lights' data goes into the view space of the current pass.
  GRPMATRIX* view = currentPass ? currentPass->GetViewMatrix() : nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    GRPLIGHT* light = lights.Get(i);
    if (!light) continue;
    if (view) light->UpdateView(*view);
    std::memcpy(lightData.get() + i * FloatsPerMatrix, light->GetDataMatrix().elements,
                FloatsPerMatrix * sizeof(float));
    std::memcpy(lightColors.get() + i * FloatsPerMatrix, light->GetColorMatrix().elements,
                FloatsPerMatrix * sizeof(float));
  }

  for (GRPSHADERPROGRAM* program : litPrograms) {
    if (!program) continue;
    // Compiles the program when it has not been used yet.
    UseProgramId(program->GetProgram());
    const int32_t dataLocation = program->GetLocation(GRPSHADERPROGRAM::LIGHTDATAMATRIX);
    if (dataLocation == -1) continue;
    program->SetUniformMatrixv(dataLocation, static_cast<int>(count), lightData.get());
    const int32_t colorLocation = program->GetLocation(GRPSHADERPROGRAM::LIGHTCOLORMATRIX);
    if (colorLocation != -1) program->SetUniformMatrixv(colorLocation, static_cast<int>(count), lightColors.get());
  }
  return true;
}
