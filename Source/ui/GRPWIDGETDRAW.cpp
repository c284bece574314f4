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

// True when the convex outline a-b-c-d (in order) holds the point.
bool Holds(const GRPVECTOR (&outline)[4], float x, float y) {
  int negative = 0, positive = 0;
  for (int i = 0; i < 4; i++) {
    const GRPVECTOR& from = outline[i];
    const GRPVECTOR& to = outline[(i + 1) % 4];
    const float side = (to.x - from.x) * (y - from.y) - (to.y - from.y) * (x - from.x);
    if (side < 0.0f) negative++;
    if (side > 0.0f) positive++;
  }
  return negative == 0 || positive == 0;
}

// An opaque background of one colour with square corners, drawn without
// blending over the whole viewport, is the back of everything the page
// shows: a clear gives every pixel its colour (and, where the box would
// write depth, its depth), where a software rasteriser would shade the
// whole screen (a page's black html box behind a menu). The box's depth in
// the window when it fills the viewport, else a negative value.
float ViewportFillDepth(GRPELEMENT& element, const GRPWIDGET::PART& part, const GRPMATRIX& toClip, bool blending) {
  if (blending || element.GetBlending() || element.GetColor().a < 1.0f) return -1.0f;
  GRPNODE* node = element.GetNode();
  if (!node || node->GetMaterial() || node->GetMaterialAttributes().GetOpacity() < 1.0f) return -1.0f;
  // The part's key: no picture, then kind, width, height and corner radius.
  if (part.key.source || part.key.values[3] != 0.0f) return -1.0f;
  const float w = part.key.values[1], h = part.key.values[2];
  const GRPVECTOR outline[4] = {toClip.TransformPoint(0.0f, 0.0f, 0.0f), toClip.TransformPoint(w, 0.0f, 0.0f),
                                toClip.TransformPoint(w, h, 0.0f), toClip.TransformPoint(0.0f, h, 0.0f)};
  for (const GRPVECTOR& corner : outline)
    if (corner.z != outline[0].z || corner.z < -1.0f || corner.z > 1.0f) return -1.0f;  // not flat in view
  const bool fills = Holds(outline, -1.0f, -1.0f) && Holds(outline, 1.0f, -1.0f) && Holds(outline, 1.0f, 1.0f) &&
                     Holds(outline, -1.0f, 1.0f);
  return fills ? outline[0].z * 0.5f + 0.5f : -1.0f;
}

// Clears to the box's colour, and its depth when the box would write depth;
// the frame's own clear values are put back for the next frame.
void ClearAsBox(const GRPCOLOR& colour, float depth) {
  const float colourBefore[4] = {GRPGL::ClearRed, GRPGL::ClearGreen, GRPGL::ClearBlue, GRPGL::ClearAlpha};
  const float depthBefore = GRPGL::ClearDepth;
  const bool writesDepth = GRPGL::DepthTest && GRPGL::DepthWrites;
  GRPGL::SetClearColor(colour.r, colour.g, colour.b, colour.a);
  if (writesDepth) GRPGL::SetClearDepth(depth);
  GRPGL::Clear(GRPGL::ClearColorBit | (writesDepth ? GRPGL::ClearDepthBit : 0u));
  GRPGL::SetClearColor(colourBefore[0], colourBefore[1], colourBefore[2], colourBefore[3]);
  if (writesDepth) GRPGL::SetClearDepth(depthBefore);
}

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
    if (kind == GRPWIDGETPART::BACKGROUND) {
      const float depth = ViewportFillDepth(*element, part, projection * view * model, usesBlending);
      if (depth >= 0.0f) {
        ClearAsBox(element->GetColor(), depth);
        GRPPROFILER::Elements++;
        continue;
      }
    }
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
