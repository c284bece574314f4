// GRPREFLECTIONPASS: a planar mirror through the stencil buffer.
#include <GL/glew.h>

#include "CODES.h"
#include "GRPPASSELEMENTS.h"
#include "GRPSCENE.h"
#include "GRPSTATEPASS.h"

GRPREFLECTIONPASS::GRPREFLECTIONPASS(const char* name) : GRPPASS(name) {
  priority = 0;
  iterations = 3;
  renderFlags = GRPRENDERFLAG::DEFAULT;
  viewTransform.LoadIdentity();
  viewTransform.elements[5] = -1.0f;
  mirrorList = new GRPDRAWLIST;
  sceneList = new GRPDRAWLIST;
  Clear();
}

GRPREFLECTIONPASS::~GRPREFLECTIONPASS() {
  // The current list is one of the two below, or the own one: let go of it
  // as the base would, then the two lists go.
  DeleteDrawList();
  delete mirrorList;
  delete sceneList;
}

void GRPREFLECTIONPASS::CollectElements() {
  if (!scene || !scene->GetMainPass()) return;
  for (GRPELEMENT* element : GRPPASSELEMENTS::Of(scene->GetMainPass()->GetDrawList())) {
    (element->GetReflectionPass() ? mirrorList : sceneList)->Add(element);
    Subscribe(element);
  }
}

bool GRPREFLECTIONPASS::Notify(int message, GRPSUBJECT* subject) {
  if (message == GRPMESSAGE::DESTROYED && subject && subject->GetSubjectType() == GRPKIND::ELEMENT) {
    // The dying element may sit in the list that is not current.
    for (GRPDRAWLIST* list : {mirrorList, sceneList})
      for (ZLISTDATA<GRPDRAWABLE*>* node = list->GetFirst(); node; node = node->next)
        if (node->data && dynamic_cast<GRPSUBJECT*>(node->data) == subject) {
          if (list != drawList) list->Delete(node->data);
          break;
        }
  }
  return GRPPASS::Notify(message, subject);
}

void GRPREFLECTIONPASS::BeginIteration() { useViewTransform = true; }

void GRPREFLECTIONPASS::Begin() {
  using namespace GRPRENDERFLAG;
  switch (currentIteration) {
    case 0:
      // The function, operations and write mask apply too: without them the
      // mirrors would mark nothing unless an earlier pass left that state.
      AddRenderFlags(STENCIL_TEST | STENCIL_FUNC | STENCIL_OP | STENCIL_MASK | COLOR_WRITE | DEPTH_TEST | DEPTH_WRITE |
                     DEPTH_FUNC | CULLING | BLENDING);
      depthTest = true;
      depthFunc = GL_LESS;
      depthWrite = false;
      colorWrite = true;
      stencilTest = true;
      stencilFunc = GL_ALWAYS;
      stencilReference = 1;
      stencilWriteMask = 255;
      stencilFail = GL_KEEP;
      stencilDepthFail = GL_KEEP;
      stencilPass = GL_REPLACE;
      culling = true;
      culledFace = GL_BACK;
      blending = false;
      clearMask = GL_STENCIL_BUFFER_BIT;
      ShareDrawList(mirrorList);
      break;
    case 1:
      ShareDrawList(nullptr);
      stencilTest = false;
      depthWrite = true;
      clearMask = GL_DEPTH_BUFFER_BIT;
      break;
    default:
      stencilTest = true;
      colorWrite = true;
      depthTest = true;
      depthFunc = GL_LESS;
      stencilFunc = GL_EQUAL;
      stencilReference = 1;
      stencilFail = GL_KEEP;
      stencilDepthFail = GL_KEEP;
      stencilPass = GL_REPLACE;
      stencilWriteMask = 0;
      culling = true;
      culledFace = GL_FRONT;
      clearMask = GL_DEPTH_BUFFER_BIT;
      ShareDrawList(sceneList);
      break;
  }
  GRPPASS::Begin();
}
