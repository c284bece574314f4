// GRPWIDGET: the per-frame update loop, rebuilding, the part dispatch and
// the debug tree dump. The part operations themselves are in
// GRPWIDGETPARTS.cpp (and the text part in GRPWIDGETTEXT.cpp), drawing in
// GRPWIDGETDRAW.cpp.
#include <string>

#include "GRPELEMENT.h"
#include "GRPWIDGET.h"
#include "LOG.h"

namespace {

// The part work of one update round, in the order it is served: the bits
// that ask for it, the part kind, and whether it creates or updates.
struct PARTSTEP {
  uint32_t bits;
  int kind;
  bool create;
};

constexpr PARTSTEP PART_STEPS[] = {
    {GRPWIDGETDIRTY::TEXT_CREATE | GRPWIDGETDIRTY::TEXT_CREATE_TOO, GRPWIDGETPART::TEXT, true},
    {GRPWIDGETDIRTY::TEXT_UPDATE, GRPWIDGETPART::TEXT, false},
    {GRPWIDGETDIRTY::BACKGROUND_CREATE, GRPWIDGETPART::BACKGROUND, true},
    {GRPWIDGETDIRTY::BACKGROUND_UPDATE, GRPWIDGETPART::BACKGROUND, false},
    {GRPWIDGETDIRTY::SHADOW_CREATE, GRPWIDGETPART::SHADOW, true},
    {GRPWIDGETDIRTY::SHADOW_UPDATE, GRPWIDGETPART::SHADOW, false},
    {GRPWIDGETDIRTY::BORDER_CREATE, GRPWIDGETPART::BORDER, true},
    {GRPWIDGETDIRTY::BORDER_UPDATE, GRPWIDGETPART::BORDER, false},
    {GRPWIDGETDIRTY::OUTLINE_CREATE, GRPWIDGETPART::OUTLINE, true},
    {GRPWIDGETDIRTY::OUTLINE_UPDATE, GRPWIDGETPART::OUTLINE, false},
    {GRPWIDGETDIRTY::CONTENT_CREATE, GRPWIDGETPART::CONTENT, true},
    {GRPWIDGETDIRTY::CONTENT_UPDATE, GRPWIDGETPART::CONTENT, false},
    {GRPWIDGETDIRTY::TEXTSHADOW_CREATE, GRPWIDGETPART::TEXTSHADOW, true},
    {GRPWIDGETDIRTY::TEXTSHADOW_UPDATE, GRPWIDGETPART::TEXTSHADOW, false},
};

}  // namespace

// ================================================================ update

bool GRPWIDGET::Update() {
  for (int round = 0; round < MAX_UPDATE_ROUNDS; round++) {
    // By index: a child's work may add or remove its siblings.
    for (size_t i = 0; i < children.size(); i++) children[i]->Update();
    if (dirty == 0) return round > 0;
    if (dirty & GRPWIDGETDIRTY::STYLES) ApplyStyles();
    // A create may set its own update bit, which the next step then serves.
    for (const PARTSTEP& step : PART_STEPS) {
      if (!(dirty & step.bits)) continue;
      if (step.create) {
        CreatePart(step.kind);
      } else {
        UpdatePart(step.kind);
      }
    }
    if (dirty & GRPWIDGETDIRTY::ALIGNERS) AssignAligners();
    if (dirty & GRPWIDGETDIRTY::LAYOUT) Align();
    // Children the layout resized lay themselves out at the next update.
    if (dirty == 0) return true;
  }
  QUORL::DEBUG::Print(3, "GRPWIDGET::Update", "%s: work left after %d rounds (dirty bits 0x%x)", GetName().c_str(),
                      MAX_UPDATE_ROUNDS, dirty);
  return true;
}

void GRPWIDGET::Rebuild() {
  dirty = 0;
  ResetContentSize();
  ApplyStyles();
  for (int kind : {GRPWIDGETPART::TEXT, GRPWIDGETPART::BACKGROUND, GRPWIDGETPART::CONTENT, GRPWIDGETPART::BORDER,
                   GRPWIDGETPART::TEXTSHADOW}) {
    CreatePart(kind);
    UpdatePart(kind);
  }
  CreateControl();
  if (!sourceText.empty()) shownText = sourceText;
}

// ================================================================ parts

bool GRPWIDGET::CreatePart(int kind) {
  switch (kind) {
    case GRPWIDGETPART::SHADOW: return CreateShadow();
    case GRPWIDGETPART::BACKGROUND: return CreateBackground();
    case GRPWIDGETPART::CONTENT: return CreateContent();
    case GRPWIDGETPART::TEXT: return CreateText();
    case GRPWIDGETPART::TEXTSHADOW: return CreateTextShadow();
    case GRPWIDGETPART::BORDER: return CreateBorder();
    case GRPWIDGETPART::OUTLINE: return CreateOutline();
    case GRPWIDGETPART::CONTROL: return CreateControl();
    default: return false;
  }
}

bool GRPWIDGET::UpdatePart(int kind) {
  switch (kind) {
    case GRPWIDGETPART::SHADOW: return UpdateShadow();
    case GRPWIDGETPART::BACKGROUND: return UpdateBackground();
    case GRPWIDGETPART::CONTENT: return UpdateContent();
    case GRPWIDGETPART::TEXT: return UpdateTextColor();
    case GRPWIDGETPART::TEXTSHADOW: return UpdateTextShadow();
    case GRPWIDGETPART::BORDER: return UpdateBorder();
    case GRPWIDGETPART::OUTLINE: return UpdateOutline();
    default: return false;
  }
}

bool GRPWIDGET::UpdateContent() {
  dirty &= ~GRPWIDGETDIRTY::CONTENT_UPDATE;
  return true;
}

void GRPWIDGET::SetPartOrder(int kind) {
  drawOrder = parent ? parent->GetDrawOrder() + 1 : 1;
  auto found = parts.find(kind);
  if (found != parts.end() && found->second.element) found->second.element->SetDrawOrder(drawOrder);
}

void GRPWIDGET::RemovePart(int kind) {
  auto found = parts.find(kind);
  if (found == parts.end()) return;
  DeletePartElement(found->second.element);
  delete found->second.node;
  parts.erase(found);
}

// ================================================================ the debug dump

void GRPWIDGET::ShowTree() {
  int depth = 0;
  ShowTree(this, depth);
}

void GRPWIDGET::ShowTree(GRPWIDGET* widget, int& depth) {
  if (!widget) return;
  std::string line(static_cast<size_t>(depth), '-');
  line += widget->GetName() + " " + std::to_string(widget->zIndex);
  QUORL::DEBUG::Print(1, "GRPWIDGET::ShowTree", "%s", line.c_str());
  if (widget->children.empty()) return;
  depth++;
  for (GRPWIDGET* child : widget->children) ShowTree(child, depth);
  depth--;
}
