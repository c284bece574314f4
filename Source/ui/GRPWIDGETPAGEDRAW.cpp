// GRPWIDGETPAGE: the page's frame. A page that never loaded tries again
// every frame it is drawn; an open page updates its tree, draws it with the
// deferred widgets (positive z-index) after it, and leaves no scissor on.
#include "GRPANIMATION.h"
#include "GRPGL.h"
#include "GRPWIDGET.h"
#include "GRPWIDGETPAGE.h"
#include "GRPWIDGETPASS.h"
#include "ZMUTEX.h"

namespace {

constexpr int32_t STATE_OPENING = 2;
constexpr int32_t STATE_OPEN = 3;

}  // namespace

GRPANIMATION::CONTROL* GRPWIDGETPAGE::GetAnimationControl() {
  if (!animationControl) animationControl = new GRPANIMATION::CONTROL();
  return animationControl;
}

bool GRPWIDGETPAGE::Draw() {
  GRPMATRIX view;
  GRPMATRIX projection;
  view.LoadIdentity();
  projection.LoadIdentity();
  if (pass && pass->GetViewMatrix()) view = *pass->GetViewMatrix();
  if (pass && pass->GetProjectionMatrix()) {
    projection = *pass->GetProjectionMatrix();
  } else {
    // Page pixels: the origin at the top-left corner, y down.
    float width = 0.0f, height = 0.0f;
    GetScreenSize(width, height);
    if (width > 0.0f && height > 0.0f) projection.Ortho(0.0f, width, height, 0.0f, -10.0f, 10.0f);
  }
  return Draw(view, projection);
}

bool GRPWIDGETPAGE::Draw(GRPMATRIX& view, GRPMATRIX& projection) {
  ZMUTEXLOCK lock(mutex);
  if (pageState == 0) Load();
  if (pageState != STATE_OPENING && pageState != STATE_OPEN) return true;
  GetAnimationControl()->Update();
  deferredWidgets.clear();
  if (!root) return true;
  root->Update();
  root->DrawDirect(view, pass, projection);
  // By index: a deferred widget's subtree may defer more widgets.
  for (size_t i = 0; i < deferredWidgets.size(); i++) deferredWidgets[i]->DrawDeferred(view, pass, projection);
  GRPGL::ClearScissor();
  return true;
}
