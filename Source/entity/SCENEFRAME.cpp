// QUORL::SCENE: the per-frame cycle, the post-process chain and the draw.
//
// A scene's first frames make what they draw with, each piece a call that
// cannot look at the stop request: its lights' shadow maps and programs as
// they update, its kept picture's framebuffer, its textures at their first
// bind, and the software renderer's code for each program at its first draw
// (a tenth of a second or more each). The frame looks at the request between
// these steps and between two draws, and once it is made draws no more:
// nothing of a frame in which the end is asked for is presented.
#include <set>

#include "CAMERA.h"
#include "FRAMEBUFFER.h"
#include "GRPGL.h"
#include "LIGHT.h"
#include "LOG.h"
#include "NODE.h"
#include "OBJECT.h"
#include "SCENE.h"
#include "SHADER.h"
#include "SKELETON.h"
#include "STOPREQUEST.h"

namespace QUORL {

namespace {

// The first program of a frame must reach GL whatever was bound before.
void ForgetCurrentProgram() {
  SHADER::SetCurrent(nullptr);
  GRPGL::CurrentProgram = -1;
}

}  // namespace

bool SCENE::HasCamera(const char* source) {
  if (activeCameraGlobal) {
    missingCameraLogged = false;
    return true;
  }
  if (!missingCameraLogged)
    DEBUG::Print(3, source, "No active camera: the camera work of this scene's frame is skipped");
  missingCameraLogged = true;
  return false;
}

// ============================================================ the frame

void SCENE::Update() {
  if (!initialised) Init();
  const int32_t now = ReadClock();
  FrameDelta = now - lastClock;
  lastClock = now;
  ForgetCurrentProgram();

  UpdateNodes();
  UpdateCamera();
  UpdateEntities();
  UpdateObjects();
  UpdateLights();
  if (!STOPREQUEST::Glance()) RenderShadows();
  if (!STOPREQUEST::Glance()) Render();

  GRPGL::BUFFER::BindVertexArray(0);
  ForgetCurrentProgram();
}

void SCENE::UpdateNodes() {
  for (NODE* node : nodes)
    if (node) node->UpdateLocalMatrix();
  for (NODE* node : nodes)
    if (node) node->UpdateWorldMatrix();
}

void SCENE::UpdateCamera() {
  activeCamera = activeCameraGlobal;
  if (!HasCamera("QUORL::SCENE::UpdateCamera")) return;
  activeCamera->Update();
  activeCamera->UploadUniforms();
}

void SCENE::UpdateEntities() {
  for (ENTITY* entity : entities)
    if (entity) entity->Update();
}

void SCENE::UpdateObjects() {
  for (OBJECT* object : objects)
    if (object) object->Update();
}

void SCENE::UpdateLights() {
  // The block is the process's, shared by every scene: a scene with lights
  // of its own is lit by them alone, not by those the scene drawn before it
  // left in slots it does not use. A scene without lights keeps the block.
  if (!lights.empty()) LIGHT::ClearBlock();
  for (LIGHT* light : lights)
    if (light) light->Update();
}

void SCENE::RenderShadows() {
  // A map costs a depth pass of the whole scene per face (six for a point
  // light) every frame: none is drawn for a scene that never reads it.
  if (lights.empty() || !LIGHT::GetShadows() || !SamplesShadows()) return;
  for (LIGHT* light : lights)
    if (light) light->RenderShadows(this);
}

bool SCENE::SamplesShadows() const {
  std::set<SHADER*> programs;
  for (ENTITY* entity : entities)
    if (entity) programs.insert(entity->GetShader());
  for (OBJECT* object : objects) {
    if (!object) continue;
    for (ENTITY* entity : object->GetEntities())
      if (entity) programs.insert(entity->GetShader());
  }
  for (SHADER* program : programs) {
    if (!program || (!program->loaded && program->sources.empty()) || program->GetProgram() == -1) continue;
    for (const char* map : {"dirDepthMap", "pointDepthMap[0]", "spotDepthMap[0]"})
      if (program->GetUniformLocation(map) != -1) return true;
  }
  return false;
}

// ============================================================ the chain

void SCENE::Render() {
  std::vector<FRAMEBUFFER*> chain;
  for (FRAMEBUFFER* postProcess : postProcesses)
    if (postProcess && postProcess->enabled) chain.push_back(postProcess);
  if (chain.empty() && stillImage) {
    stillImage->Draw(*this);
    return;
  }
  // Drawn over the kept picture that waits to be copied: it goes first.
  STILLIMAGE::FinishFrame();
  if (chain.empty()) {
    Draw();
    return;
  }
  chain.front()->RenderScene();
  for (size_t i = 1; i < chain.size(); i++) {
    chain[i]->SetSource(chain[i - 1]);
    chain[i]->RenderFrom(chain[i - 1]);
  }
  chain.back()->DrawToScreen();
}

void SCENE::KeepStillImage(bool on, bool over) {
  if (!on)
    stillImage.reset();
  else if (!stillImage || stillImage->IsOver() != over)
    stillImage = std::make_unique<STILLIMAGE>(over);
}

// ============================================================ drawing

void SCENE::Draw() {
  CAMERA* camera = HasCamera("QUORL::SCENE::Draw") ? activeCameraGlobal.load() : nullptr;
  for (ENTITY* entity : entities) {
    if (!entity) continue;
    if (STOPREQUEST::Glance()) return;
    SHADER* program = entity->GetShader();
    // A program without sources (the default before a light fills it)
    // cannot be made current; the entity's own draw skips it too.
    if (program && program != SHADER::GetCurrent() && (program->loaded || !program->sources.empty())) program->Enable();
    if (camera) {
      const GRPVECTOR& eye = camera->GetEye();
      SHADER::SetCameraValues(*camera->GetViewMatrix(), *camera->GetProjectionMatrix(), eye.x, eye.y, eye.z);
    }
    if (entity->GetSkeleton()) entity->GetSkeleton()->Apply();
    entity->Draw();
  }
  for (const bool blendedPass : {false, true})
    for (OBJECT* object : objects) {
      if (!object || object->HasBlended() != blendedPass) continue;
      if (STOPREQUEST::Glance()) return;
      object->Draw();
    }
  if (camera) camera->DrawSky();
  grid.Draw();
}

void SCENE::DrawWith(SHADER* program) {
  if (program) program->Enable();
  DrawEntitiesWith(program, false);
}

void SCENE::DrawEntitiesWith(SHADER* program, bool outlinedOnly) {
  const int32_t filter = outlinedOnly ? 1 : 0;
  for (ENTITY* entity : entities)
    if (entity && entity->IsOutlined(filter)) entity->DrawWith(program);
  for (OBJECT* object : objects) {
    if (!object) continue;
    for (ENTITY* entity : object->GetEntities())
      if (entity && entity->IsOutlined(filter)) entity->DrawWith(program);
  }
}

}  // namespace QUORL
