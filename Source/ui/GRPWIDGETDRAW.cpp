// GRPWIDGET: the per-frame draw of a widget tree. Parts are drawn in kind
// order with the widget node's world matrix, children in the order of the
// children vector, inside a scissor rectangle for "overflow" scroll and
// hidden; widgets with a positive z-index wait in the page's deferred list.
#include "GRPELEMENT.h"
#include "GRPGL.h"
#include "GRPMATERIAL.h"
#include "GRPSHADER.h"
#include "GRPWIDGET.h"
#include "GRPWIDGETPAGE.h"
#include "GRPWIDGETPASS.h"
#include "PROFILER.h"
#include "WIDGETNUMBERS.h"

namespace {

constexpr int OVERFLOW_STYLE = 75;
constexpr int OVERFLOW_SCROLL = 1;
constexpr int OVERFLOW_HIDDEN = 2;
constexpr int BLEND_ALPHA = 6;

}  // namespace

// The widget's own node and then every part node (in kind order) brought up
// to date: animation clocks, local and world matrices.
static void UpdateNodes(GRPNODE* node, std::map<int, GRPWIDGET::PART>& parts) {
  if (node) {
    node->Update();
    node->UpdateWorldMatrix();
  }
  for (auto& [kind, part] : parts) {
    if (part.node) part.node->Update();
  }
  for (auto& [kind, part] : parts) {
    if (part.node) part.node->UpdateWorldMatrix();
  }
}

bool GRPWIDGET::DrawDirect(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection) {
  if (needsRuleMatching && page) page->MatchStyleRules(this);
  UpdateNodes(node, parts);
  if (!IsDisplayed() || !visible) return true;
  if (zIndex > 0 && page) {
    page->GetDeferredWidgets().push_back(this);
    return true;
  }
  DrawParts(view, pass, projection);
  BeginClip();
  DrawChildren(view, pass, projection);
  EndClip();
  return true;
}

bool GRPWIDGET::DrawDeferred(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection) {
  if (needsRuleMatching && page) page->MatchStyleRules(this);
  UpdateNodes(node, parts);
  DrawParts(view, pass, projection);
  BeginClip();
  DrawChildren(view, pass, projection);
  EndClip();
  return true;
}

bool GRPWIDGET::DrawParts(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection) {
  if (!parts.empty()) GRPGL::SetBlending(usesBlending, BLEND_ALPHA);
  GRPMATRIX model;
  model.LoadIdentity();
  if (node) model = node->GetWorldMatrix();
  // A background of a fully transparent colour and no picture (a page's
  // body at "rgba(0,0,0,0)") shows nothing, yet drawn without blending it
  // would paint its box opaque in the colour's RGB; on a software rasteriser
  // a full-screen box costs as much as the rest of a menu put together.
  const auto background = colors.find(GRPWIDGETPART::BACKGROUND);
  const bool clearBackground =
      background != colors.end() && background->second.a <= 0.0f && !PartMaterial(GRPWIDGETPART::BACKGROUND);
  for (auto& [kind, part] : parts) {
    GRPELEMENT* element = part.element;
    if (!element || !element->IsVisible()) continue;
    if (kind == GRPWIDGETPART::BACKGROUND && clearBackground) continue;
    GRPSHADERPROGRAM* program = element->GetProgram();
    UseProgram(program);
    // The shadow program is shared by every widget: each sets its own fade.
    if (kind == GRPWIDGETPART::SHADOW && program) program->SetFloat("gradient_factor", shadowGradient);
    element->GetModelMatrix() = model;
    element->GetModelViewMatrix() = view * model;
    element->GetModelViewProjectionMatrix() = projection * element->GetModelViewMatrix();
    GRPNODE* partNode = element->GetNode();
    if (GRPMATERIAL* material = partNode ? partNode->GetMaterial() : nullptr) {
      material->GetAttributes().SetDiffuse(partNode->GetMaterialAttributes().GetDiffuse());
      if (material->TakeTexturesChanged()) {
        // The pass publishes it at once; a page that no pass shows queues it.
        if (GRPWIDGETPASS* shower = GetPass()) {
          shower->NotifyFrom(GRPMESSAGE::WIDGET_TRANSITION, this);
        } else if (page) {
          page->Notify(GRPMESSAGE::WIDGET_TRANSITION, this);
        }
      }
    }
    element->DrawDirect(view, pass, projection);
    GRPPROFILER::Elements++;
  }
  firstDraw = false;
  return true;
}

bool GRPWIDGET::DrawChildren(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection) {
  // By index: a child's draw may match rules, which never changes the
  // vector, but a control's override might.
  for (size_t i = 0; i < children.size(); i++) children[i]->DrawDirect(view, pass, projection);
  return true;
}

void GRPWIDGET::BeginClip() {
  clipPushed = false;
  const int overflow = WIDGETNUMBERS::Cut(GetStyleValue(OVERFLOW_STYLE));
  if (overflow != OVERFLOW_SCROLL && overflow != OVERFLOW_HIDDEN) return;
  const GRPVECTOR origin = GetWorldPosition();
  const int x0 = WIDGETNUMBERS::Cut(origin.x);
  const int y0 = WIDGETNUMBERS::Cut(origin.y);
  const int right = WIDGETNUMBERS::Cut(x0 + GetStyleValue(GRPSTYLEID::PADDING_LEFT) + GetContentWidth());
  const int bottom = WIDGETNUMBERS::Cut(y0 + GetStyleValue(GRPSTYLEID::PADDING_TOP) + GetContentHeight());
  float screenWidth = 0.0f, screenHeight = 0.0f;
  GetScreenSize(screenWidth, screenHeight);
  const int S = WIDGETNUMBERS::Cut(screenHeight);
  GRPGL::SetScissor(true, x0, S - bottom, right, S - y0);
  clipPushed = true;
}

void GRPWIDGET::EndClip() {
  // Exactly one pop for the push BeginClip made, whatever the styles say now.
  if (!clipPushed) return;
  clipPushed = false;
  GRPGL::SetScissor(false, 0, 0, 0, 0);
}
