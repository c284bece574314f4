// GRPPASS: the per-frame run. Draw runs the iterations; each takes its
// matrices, applies the state block and clears (Begin) and draws the list.
#include <GL/glew.h>

#include "CODES.h"
#include "GRPCAMERA.h"
#include "GRPGL.h"
#include "GRPPASS.h"
#include "GRPSCENE.h"
#include "GRPSHADER.h"
#include "GRPVIEWPORT.h"
#include "PROFILER.h"

// Runs one pass for a frame: set-up if it is still due, then a number of iterations that refresh
// the matrices, send the state block to GL, clear and draw the list. Derived passes steer the run
// by overriding the hooks around these steps and reading currentIteration. UpdateMatrices leaves
// pointers to the view and projection in the pass, and DrawList hands both to the drawables, so
// the order of the steps matters.
bool GRPPASS::Draw() {
  if (!enabled) return true;
  if (!initialised) {
    initialised = Setup();
    if (!initialised) {
      // A failed set-up is not repeated every frame: the next Draw runs the iterations regardless,
      // until ADDED_TO_SCENE clears the flag again.
      initialised = true;
      return false;
    }
  }
  for (int32_t i = 0; i < iterations; ++i) {
    currentIteration = i;
    // Ahead of UpdateMatrices, so that a derived pass can still switch useViewTransform for this
    // iteration. Begin comes later and may exchange the draw list before it is walked.
    BeginIteration();
    UpdateMatrices();
    Begin();
    if (useOwnProgram)
      DrawWithProgram();
    else
      DrawList();
    EndIteration();
  }
  End();
  // Counts the list left after the last iteration, once and with its hidden elements: 5 elements
  // drawn in 3 iterations add 5.
  GRPPROFILER::Elements += drawList ? static_cast<int32_t>(drawList->GetSize()) : 0;
  return true;
}

void GRPPASS::UpdateMatrices() {
  GRPVIEWPORT* iterationViewport = viewport ? viewport : (scene ? scene->GetCurrentViewport() : nullptr);
  GRPCAMERA* iterationCamera = camera ? camera : (scene ? scene->GetActiveCamera() : nullptr);
  if (iterationViewport) iterationViewport->UpdateProjection();
  if (iterationCamera) {
    iterationCamera->BuildViewMatrix();
    GRPMATRIX& cameraView = iterationCamera->GetViewMatrix();
    // Applied on the world side of the view: with -1 in elements[5] of an identity matrix, the
    // point (1, 2, 3) is seen as (1, -2, 3). The product is written into the camera's own matrix,
    // so other users of that camera meet it too until the view is built again.
    if (useViewTransform) cameraView.SetProduct(cameraView, viewTransform);
    viewMatrix = &cameraView;
  } else {
    viewMatrix = nullptr;
  }
  if (iterationViewport) {
    projectionMatrix = iterationViewport->GetProjection();
    iterationViewport->PopViewport();
  } else {
    projectionMatrix = nullptr;
  }
  if (viewMatrix && projectionMatrix) viewProjection.SetProduct(*projectionMatrix, *viewMatrix);
  // Runs before Begin, so a change to uploadLights made in Begin counts from the next iteration.
  if (uploadLights && scene) scene->UploadLights();
}

void GRPPASS::Begin() {
  // State goes first because a GL clear obeys the scissor box and the write masks: with depth
  // writes off, the depth bit of clearMask clears nothing.
  ApplyRenderState();
  if (viewport) viewport->UpdateProjection();
  if (clearMask != 0) Clear();
  GRPSUBJECT::Notify(GRPMESSAGE::PASS_BEGIN);
}

void GRPPASS::ApplyRenderState() {
  using namespace GRPRENDERFLAG;
  // A setting without its flag is not sent, so GL keeps what an earlier pass left. The three
  // stencil details also need STENCIL_TEST to be flagged.
  if (renderFlags & TEXTURE_2D) GRPGL::SetCapability(texture2D, GL_TEXTURE_2D);
  if (renderFlags & DEPTH_TEST) GRPGL::SetDepthTest(depthTest);
  if (renderFlags & DEPTH_WRITE) GRPGL::SetDepthMask(depthWrite);
  if (renderFlags & DEPTH_FUNC) GRPGL::SetDepthFunc(static_cast<unsigned int>(depthFunc));
  if (renderFlags & CLEAR_DEPTH) GRPGL::SetClearDepth(clearDepth);
  if (renderFlags & COLOR_WRITE) GRPGL::SetColorMask(colorWrite, colorWrite, colorWrite, colorWrite, colorWrite);
  if (renderFlags & CULLING) GRPGL::SetCulling(culling, static_cast<unsigned int>(culledFace), GL_CCW);
  if (renderFlags & BLENDING) GRPGL::SetBlending(blending, blendMode);
  if (renderFlags & SCISSOR) GRPGL::SetScissor(scissor, scissorRect[0], scissorRect[1], scissorRect[2], scissorRect[3]);
  if (renderFlags & STENCIL_TEST) {
    GRPGL::SetStencilTest(stencilTest);
    if (renderFlags & STENCIL_OP)
      GRPGL::SetStencilOp(GL_FRONT, static_cast<unsigned int>(stencilFail), static_cast<unsigned int>(stencilDepthFail),
                          static_cast<unsigned int>(stencilPass));
    if (renderFlags & STENCIL_MASK) GRPGL::SetStencilMask(static_cast<unsigned int>(stencilWriteMask));
    if (renderFlags & STENCIL_FUNC) GRPGL::SetStencilFunc(static_cast<unsigned int>(stencilFunc), stencilReference);
  }
}

void GRPPASS::Clear() {
  GRPGL::SetClearColor(clearColor.r, clearColor.g, clearColor.b, clearColor.a);
  GRPGL::Clear(static_cast<unsigned int>(clearMask));
}

bool GRPPASS::DrawWithProgram() {
  if (!drawList) return true;
  UseProgram(program);
  for (ZLISTDATA<GRPDRAWABLE*>* node = drawList->GetFirst(); node; node = node->next) {
    if (!node->data) continue;
    PrepareDrawable(node->data);
    node->data->DrawForPass(this);
  }
  return true;
}

bool GRPPASS::DrawList() {
  // Forgets the program of the last iteration. Otherwise a first drawable using that same program
  // would pass the comparison below and keep the old view and projection.
  GRPCURRENTPROGRAM::Reset();
  if (!drawList) return false;
  // Drawables need both matrices; a pass without a camera or a viewport has
  // nothing to draw with.
  if (!viewMatrix || !projectionMatrix) return true;
  GRPMATRIX& view = *viewMatrix;
  GRPMATRIX& projection = *projectionMatrix;
  for (ZLISTDATA<GRPDRAWABLE*>* node = drawList->GetFirst(); node; node = node->next) {
    GRPDRAWABLE* drawable = node->data;
    if (!drawable || !drawable->IsVisible()) continue;
    GRPSHADERPROGRAM* drawableProgram = drawable->GetProgram();
    if (drawableProgram) {
      if (drawableProgram != GRPCURRENTPROGRAM::Program) {
        // Current first: uniforms go to the program in use.
        UseProgram(drawableProgram);
        drawableProgram->SetUniformMatrixIfPresent(drawableProgram->GetLocation(GRPSHADERPROGRAM::VIEWMAT), view);
        drawableProgram->SetUniformMatrixIfPresent(drawableProgram->GetLocation(GRPSHADERPROGRAM::PROJECTIONMAT),
                                                   projection);
      }
      drawable->UpdateMatrices(view, this, projection);
    }
    PrepareDrawable(drawable);
    drawable->DrawDirect(view, this, projection);
  }
  return true;
}
