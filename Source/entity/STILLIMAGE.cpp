// QUORL::STILLIMAGE: the summary of what a scene shows, the kept picture
// and its copy.
#include "STILLIMAGE.h"

#include <GL/glew.h>

#include <cstring>
#include <functional>
#include <string>

#include "CAMERA.h"
#include "ENTITY.h"
#include "FRAMEBUFFER.h"
#include "GRPGL.h"
#include "IMAGE.h"
#include "LIGHT.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "NODE.h"
#include "OBJECT.h"
#include "SCENE.h"
#include "STOPREQUEST.h"
#include "TEXT.h"
#include "TEXTURE.h"

namespace QUORL {

namespace {

// FNV-1a over the bytes of every value added.
class SUMMARY {
 public:
  template <class T>
  void Add(const T& value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned char byte : bytes) sum = (sum ^ byte) * 1099511628211ull;
  }
  void Add(const GRPMATRIX& matrix) {
    for (int i = 0; i < 16; i++) Add(matrix[i]);
  }
  void Add(const GRPVECTOR& vector) {
    Add(vector.x);
    Add(vector.y);
    Add(vector.z);
  }
  void Add(const COLOR& colour) {
    Add(colour.r);
    Add(colour.g);
    Add(colour.b);
    Add(colour.a);
  }
  uint64_t Value() const { return sum; }

 private:
  uint64_t sum = 14695981039346656037ull;
};

// A material, its textures and, when one of them has frames or sprite
// cells to choose from (more than one), the time that chooses them.
void AddMaterial(SUMMARY& summary, MATERIAL* material, float time) {
  summary.Add(material);
  if (!material) return;
  summary.Add(material->blending);
  bool animated = false;
  for (const auto& [slot, texture] : material->GetTextures()) {
    summary.Add(slot);
    summary.Add(texture);
    if (!texture) continue;
    const IMAGE* image = texture->GetImage();
    if (texture->GetFrameCount() > 1 || (image && image->GetCellTransforms().size() > 1)) animated = true;
  }
  if (animated) summary.Add(time);
}

// False for an entity the summary cannot follow (bones, morph targets).
bool AddEntity(SUMMARY& summary, ENTITY* entity) {
  if (!entity) return true;
  if (entity->GetSkeleton() || entity->GetMorph()) return false;
  summary.Add(entity);
  summary.Add(entity->visible);
  if (!entity->visible) return true;
  NODE* node = entity->GetNode();
  summary.Add(node ? node->GetVisibility() : 1.0f);
  summary.Add(entity->GetModelMatrix());
  summary.Add(entity->color);
  summary.Add(entity->outlineOn);
  summary.Add(entity->outlineColor);
  summary.Add(entity->outlineWidth);
  summary.Add(entity->GetShader());
  summary.Add(entity->GetMesh());
  if (MESH* mesh = entity->GetMesh()) summary.Add(mesh->GetIndexCount());
  // A text is laid out again in its own mesh: a caption of as many letters
  // as the one before keeps the mesh and its count.
  if (const TEXT* text = dynamic_cast<const TEXT*>(entity->GetMesh()))
    summary.Add(std::hash<std::string>{}(text->GetText()));
  AddMaterial(summary, entity->GetMaterial(), entity->time);
  AddMaterial(summary, entity->GetExtraMaterial(), entity->time);
  for (MATERIAL* sub : entity->GetSubMaterials()) AddMaterial(summary, sub, entity->time);
  summary.Add(entity->depthFunction);
  summary.Add(entity->depthWrite);
  summary.Add(entity->wireframe);
  summary.Add(entity->doubleSided);
  return true;
}

}  // namespace

STILLIMAGE::WAITING STILLIMAGE::waiting;

STILLIMAGE::~STILLIMAGE() {
  if (waiting.image == this) waiting = WAITING();
  delete image;
}

void STILLIMAGE::FinishFrame() {
  if (waiting.image) waiting.image->CopyTo(waiting.target, waiting.viewport, true);
  waiting = WAITING();
}

uint64_t STILLIMAGE::Summary(SCENE& scene, const int viewport[4]) {
  SUMMARY summary;
  for (int i = 0; i < 4; i++) summary.Add(viewport[i]);
  float clearColour[4] = {0, 0, 0, 0};
  float clearDepth = 1;
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
  glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
  for (float channel : clearColour) summary.Add(channel);
  summary.Add(clearDepth);

  CAMERA* camera = SCENE::GetActiveCamera();
  summary.Add(camera);
  if (camera) {
    summary.Add(*camera->GetViewMatrix());
    summary.Add(*camera->GetProjectionMatrix());
    summary.Add(camera->GetEye());
  }
  for (LIGHT* light : scene.GetLights()) {
    if (!light) continue;
    summary.Add(light->GetType());
    summary.Add(light->GetIndex());
    if (NODE* node = light->GetNode()) summary.Add(node->GetWorldPosition());
    summary.Add(light->GetDirection());
    summary.Add(light->GetAmbient());
    summary.Add(light->GetDiffuse());
    summary.Add(light->GetSpecular());
    for (int i = 0; i < 3; i++) summary.Add(light->GetAttenuation()[i]);
    for (int i = 0; i < 2; i++) summary.Add(light->GetCut()[i]);
  }
  summary.Add(scene.GetGrid().IsVisible());

  for (ENTITY* entity : scene.GetEntities())
    if (!AddEntity(summary, entity)) return 0;
  for (OBJECT* object : scene.GetObjects()) {
    if (!object) continue;
    summary.Add(object);
    summary.Add(object->visible && !object->culled);
    if (!object->visible || object->culled) continue;
    for (ENTITY* entity : object->GetEntities())
      if (!AddEntity(summary, entity)) return 0;
  }
  // 0 stands for "never kept".
  return summary.Value() == 0 ? 1 : summary.Value();
}

bool STILLIMAGE::Prepare(int32_t width, int32_t height) {
  if (image && generation == GRPGL::GetContextGeneration() && image->GetWidth() == width &&
      image->GetHeight() == height)
    return true;
  // A picture of another context or size is of no use (its GL names are
  // gone with their context: only the object goes).
  delete image;
  image = new FRAMEBUFFER;
  image->Create(width, height);
  generation = GRPGL::GetContextGeneration();
  kept = false;
  return image->GetFramebufferObject() != 0;
}

namespace {

// Colour of the viewport from one framebuffer to the same place in another;
// `target` is bound afterwards. A waiting copy takes the whole viewport,
// whatever scissor is set when it is made.
void Blit(uint32_t from, uint32_t to, uint32_t target, const int viewport[4], bool whole) {
  const bool scissored = whole && glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
  if (scissored) glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  glBlitFramebuffer(viewport[0], viewport[1], viewport[0] + viewport[2], viewport[1] + viewport[3], viewport[0],
                    viewport[1], viewport[0] + viewport[2], viewport[1] + viewport[3],
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  if (scissored) glEnable(GL_SCISSOR_TEST);
  GRPGL::RENDERBUFFER::BindFramebuffer(target);
}

}  // namespace

void STILLIMAGE::CopyTo(uint32_t target, const int viewport[4], bool whole) const {
  Blit(image->GetFramebufferObject(), target, target, viewport, whole);
}

void STILLIMAGE::KeepFrom(uint32_t target, const int viewport[4]) const {
  Blit(target, image->GetFramebufferObject(), target, viewport, false);
}

void STILLIMAGE::Rehearse(SCENE& scene, uint32_t target, const int viewport[4]) {
  FinishFrame();
  kept = false;
  redraws++;
  if (over) {
    scene.Draw();
    KeepFrom(target, viewport);
    return;
  }
  GRPGL::RENDERBUFFER::BindFramebuffer(image->GetFramebufferObject());
  GRPGL::Clear(GRPGL::ClearAllBits);
  scene.Draw();
  CopyTo(target, viewport, false);
}

void STILLIMAGE::DrawStraight(SCENE& scene) {
  FinishFrame();
  kept = false;
  redraws++;
  scene.Draw();
}

void STILLIMAGE::Draw(SCENE& scene) {
  int viewport[4] = {0, 0, 0, 0};
  GLint target = 0, samples = 0;
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
  const uint64_t own = Summary(scene, viewport);
  // A layer shows what lay below as well: its picture is the same only over
  // the same kept pictures.
  const uint64_t below = over ? waiting.shows : 0;
  const bool scissored = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
  if (own == 0 || (over && below == 0 && !scissored) || samples > 0 || viewport[2] <= 0 || viewport[3] <= 0 ||
      !Prepare(viewport[0] + viewport[2], viewport[1] + viewport[3])) {
    DrawStraight(scene);
    return;
  }
  if (scissored) {
    Rehearse(scene, static_cast<uint32_t>(target), viewport);
    return;
  }
  uint64_t now = own;
  if (over) {
    SUMMARY both;
    both.Add(below);
    both.Add(own);
    now = both.Value() == 0 ? 1 : both.Value();
  }
  bool onTarget = false;
  if (!kept || now != summary) {
    redraws++;
    if (over) {
      // What lies below must be on the target first.
      FinishFrame();
      scene.Draw();
      KeepFrom(static_cast<uint32_t>(target), viewport);
      onTarget = true;
    } else {
      // Whatever waited lies under this picture, which replaces it.
      waiting = WAITING();
      GRPGL::RENDERBUFFER::BindFramebuffer(image->GetFramebufferObject());
      GRPGL::Clear(GRPGL::ClearAllBits);
      scene.Draw();
      GRPGL::RENDERBUFFER::BindFramebuffer(static_cast<uint32_t>(target));
    }
    summary = now;
    // A draw the stop request cut short (SCENE::Draw) is not kept.
    kept = !STOPREQUEST::Flagged();
  }
  // The copy waits; a layer drawn onto the target has nothing left to copy.
  waiting.image = onTarget ? nullptr : this;
  waiting.target = static_cast<uint32_t>(target);
  for (int i = 0; i < 4; i++) waiting.viewport[i] = viewport[i];
  waiting.shows = now;
}

}  // namespace QUORL
