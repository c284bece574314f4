// QUORL::INTRO: set-up, the steps and the per-frame fade.
#include "INTRO.h"

#include "APPLICATION.h"
#include "CODES.h"
#include "FACTORY.h"
#include "GRPGL.h"
#include "GRPSCENE.h"
#include "GRPWIDGETPASS.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "MODEL.h"
#include "SCENE.h"
#include "SHADER.h"
#include "SNDFACTORY.h"
#include "STOPREQUEST.h"

namespace QUORL {

namespace {

bool ShowsPicture(int32_t kind) { return kind == 1 || kind == 2; }
bool MakesPicture(int32_t kind) { return kind >= 1 && kind <= 5; }
bool PlaysSound(int32_t kind) { return kind == 6 || kind == 7; }
constexpr int32_t KIND_MODEL = 8;
constexpr int32_t KIND_PAGE = 9;

SNDFACTORY* SoundFactory() {
  FACTORY* factory = FACTORY::Instance();
  return factory ? factory->GetSoundFactory() : nullptr;
}

}  // namespace

INTRO::INTRO() = default;

INTRO::~INTRO() {
  steps.clear();
  sounds.clear();
  // A pass that joined a retained scene is the scene's now.
  if (!pageJoinedScene) delete pagePass;
  pagePass = nullptr;
}

int INTRO::GetSubjectType() { return GRPKIND::INTRO; }

void INTRO::AddStep(int32_t duration, int32_t kind, const std::string& text) {
  steps.push_back({duration == 0 ? 1 : duration, kind, text});
}

// ================================================================ set-up

void INTRO::Setup() {
  // Made whether or not a page step exists: the page pass is always there.
  if (!pagePass) pagePass = new GRPWIDGETPASS;
  for (const STEP& step : steps) {
    // Each picture is read here, a tenth of a second in the sanitizer
    // build: asked to end between two, the set-up stops (nothing is shown
    // once the end is asked for) and is not marked done.
    if (STOPREQUEST::Requested()) return;
    if (MakesPicture(step.kind) && !step.text.empty())
      MATERIAL::LIBRARY::Instance()->CreateFromTextures(step.text, {{0, step.text}});
    else if (step.kind == KIND_PAGE)
      PreparePage(step);
  }
  SetMesh(MESH::ScreenPlane());
  SetMaterial(nullptr);
  SetShader(SHADER::Get("intro"));
  current = -1;
  NextStep();
  setUp = true;
}

void INTRO::PreparePage(const STEP& step) {
  APPLICATION* application = APPLICATION::Instance();
  GRPSCENE* mainScene = application ? application->GetMainScene() : nullptr;
  if (!mainScene) {
    DEBUG::Print(3, "QUORL::INTRO::Setup", "No main retained scene for the page %s", step.text.c_str());
    return;
  }
  pagePass->AddPage(0, step.text);
  // One pass in the scene, however many page steps there are: a pass listed
  // twice would draw its pages twice a frame.
  if (!pageJoinedScene) {
    mainScene->AddPass(pagePass, false);
    pageJoinedScene = true;
    // Widget actions of the page reach the application's notification hook.
    application->Subscribe(pagePass);
  }
  pagePass->SetEnabled(false);
}

// ================================================================ steps

void INTRO::NextStep() {
  current++;
  if (current < 0 || static_cast<size_t>(current) >= steps.size()) {
    Finish();
    return;
  }
  StartStep(steps[current]);
  stepStart = clock();
}

void INTRO::StartStep(const STEP& step) {
  if (ShowsPicture(step.kind)) {
    // An empty text keeps the picture shown.
    if (!step.text.empty()) SetMaterial(MATERIAL::LIBRARY::Instance()->Find(step.text));
  } else if (PlaysSound(step.kind)) {
    SNDFACTORY* factory = SoundFactory();
    SNDELEMENT* element = factory ? factory->AddFile(step.text, false) : nullptr;
    // Kept even when null, so that the finish stops sounds in start order.
    sounds.push_back(element);
    if (factory) factory->PlaySound(element);
  } else if (step.kind == KIND_MODEL) {
    if (!scene) {
      DEBUG::Print(3, "QUORL::INTRO::NextStep", "No scene for the model %s", step.text.c_str());
      return;
    }
    if (OBJECT* model = MODEL::Load(step.text.c_str(), 0, 0)) scene->Add(model);
  } else if (step.kind == KIND_PAGE) {
    if (pagePass) pagePass->SetEnabled(true);
    fade = 1.0f;
  }
}

void INTRO::Finish() {
  if (finished) return;
  if (SNDFACTORY* factory = SoundFactory())
    for (SNDELEMENT* element : sounds) factory->StopSound(element);
  finished = true;
  GRPSUBJECT::Notify(GRPMESSAGE::INTRO_FINISHED);
}

// ================================================================ per frame

void INTRO::Update() {
  if (!setUp) Setup();
  if (!setUp || finished) return;

  const STEP& step = steps[current];
  const int64_t elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock() - stepStart).count();
  if (elapsed > step.duration) {
    NextStep();
    return;
  }
  const float x = static_cast<float>(elapsed) / static_cast<float>(step.duration == 0 ? 1 : step.duration);
  if (step.kind == 1) fade = x;
  if (step.kind == 2) fade = 1.0f - x;
  time += 1.0f;

  // The program lives in GL: without a context the fade is only kept.
  if (shader && GRPGL::HasContext()) {
    shader->Enable();
    shader->SetFloat("fade", fade);
  }
}

}  // namespace QUORL
