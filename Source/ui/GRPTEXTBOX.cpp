// Text boxes: a text laid out as an object of one element per character.
#include <new>
#include <vector>

#include "FACTORY.h"
#include "GRPELEMENT.h"
#include "GRPFACTORY.h"
#include "GRPFONT.h"
#include "GRPTEXTCONTAINER.h"
#include "LOG.h"
#include "ZMUTEX.h"

// Lays out a text as one element and node per drawable character, all linked under the box's root
// node. UpdateContent throws the old characters away, builds new ones from the font's shared glyph
// elements and then aligns the row; animated values reach it through ShowValue, and other animated
// properties go to the nodes. The ready flag marks a rebuild in progress. Methods call each other
// with the mutex held, so the same thread must be able to lock it again.
GRPTEXTBOX::GRPTEXTBOX(GRPSCENE* scene) : owner(scene) {}

GRPTEXTBOX::~GRPTEXTBOX() { ready = false; }

void GRPTEXTBOX::SetRootNode(GRPNODE* node) {
  ZMUTEXLOCK lock(mutex);
  if (!node) return;
  GRPOBJECT::SetRootNode(node);
  ZVECTOR<GRPELEMENT*>& list = GetElements();
  // The root may itself be an element's node, and must not be linked to itself.
  for (uint32_t i = 0; i < list.GetSize(); ++i)
    if (GRPNODE* own = list.FastGet(i)->GetNode(); own && own != node) own->LinkTo(node);
}

void GRPTEXTBOX::ClearElements() {
  ZMUTEXLOCK lock(mutex);
  ZVECTOR<GRPELEMENT*>& list = GetElements();
  ZVECTOR<GRPNODE*>& nodes = GetNodes();
  while (list.GetSize() > 0) {
    GRPELEMENT* element = list.FastGet(list.GetSize() - 1);
    list.DeleteIndex(list.GetSize() - 1);
    GRPNODE* node = element->GetNode();
    // The element is detached from its observer and node before deletion, because the node is
    // still needed below.
    element->RemoveObserver(this);
    element->SetNode(nullptr);
    delete element;
    if (node && node != GetRootNode()) {
      // Running backwards keeps the remaining indices valid while entries are removed.
      for (uint32_t i = nodes.GetSize(); i-- > 0;)
        if (nodes.FastGet(i) == node) nodes.DeleteIndex(i);
      delete node;
    }
  }
}

bool GRPTEXTBOX::UpdateContent(bool) {
  ZMUTEXLOCK lock(mutex);
  // A call arriving during a rebuild reports success but builds nothing.
  if (!ready) {
    QUORL::DEBUG::PrintW(4, "GRPTEXTBOX::UpdateContent", u"GRPTextbox busy when updating");
    return true;
  }
  ready = false;
  ClearElements();

  QUORL::FACTORY* platform = QUORL::FACTORY::Instance();
  GRPFACTORY* graphics = platform ? platform->GetGraphicsFactory() : nullptr;
  GRPFILETTF* file = font ? font->GetFile() : nullptr;
  const std::vector<uint32_t> codes = DecodeUTF8(text);
  for (size_t i = 0; i < codes.size(); ++i) {
    GRPELEMENT* glyph = GetGlyphElement(codes[i]);
    if (!glyph || !glyph->GetMesh()) continue;
    GRPELEMENT* element = graphics ? graphics->CreateElement() : new (std::nothrow) GRPELEMENT();
    GRPNODE* node = element ? CreateNode() : nullptr;
    if (!node) {
      delete element;
      continue;
    }
    node->SetName(glyph->GetName().c_str());
    element->SetName(glyph->GetName().c_str());
    element->SetNode(node);
    // Only the mesh is shared; element and node belong to this one character.
    element->SetSharedMesh(glyph->GetMesh());
    element->GetBoundingBox() = glyph->GetBoundingBox();
    // Written after the box is copied, or the copy would overwrite it. A null file cannot get
    // here, since GetGlyphElement returns null without one.
    element->GetBoundingBox().kerning = i + 1 < codes.size() ? file->GetKerningEm(codes[i], codes[i + 1]) : 0.0f;
    if (GetRootNode()) node->LinkTo(GetRootNode());
    element->SetRenderOrder(0);
    if (GetProgram()) element->SetProgram(GetProgram());
    AddElement(element);
  }

  alignTool.axis = 0;
  alignTool.flags = GRPARRAYALIGNTOOL::ADVANCEWIDTH;
  alignTool.finalAlignment = align == ALIGN_RIGHT    ? GRPARRAYALIGNTOOL::ALIGN_RIGHT
                             : align == ALIGN_CENTER ? GRPARRAYALIGNTOOL::ALIGN_CENTER
                                                     : 0;
  // Alignment needs the finished row, so it runs once all the elements are added.
  alignTool.Align(this);
  if (font) lineHeight = font->GetLineHeight();
  ready = true;
  return true;
}

bool GRPTEXTBOX::SetAnimatedProperty(GRPSUBJECT* source, int32_t type, int32_t channel, double number, double base) {
  ZMUTEXLOCK lock(mutex);
  // While a rebuild runs, the animation step is dropped and not queued.
  if (!ready) return true;
  if (type == GRPPROPERTY::USER_VALUE) {
    ShowValue(number);
  } else {
    if (GetRootNode()) GetRootNode()->SetAnimatedProperty(source, type, channel, number, base);
    ZVECTOR<GRPELEMENT*>& list = GetElements();
    for (uint32_t i = 0; i < list.GetSize(); ++i)
      if (GRPNODE* node = list.FastGet(i)->GetNode()) node->SetAnimatedProperty(source, type, channel, number, base);
  }
  ready = true;
  return true;
}
