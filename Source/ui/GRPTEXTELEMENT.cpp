// Text elements: a text container drawn as one element.
#include <new>

#include "FACTORY.h"
#include "GRPFACTORY.h"
#include "GRPMESH.h"
#include "GRPTEXTCONTAINER.h"
#include "ZMUTEX.h"

GRPTEXTELEMENT::~GRPTEXTELEMENT() {
  if (!node) return;
  ZVECTOR<GRPANIMATABLE*>& forwards = node->GetForwardList();
  for (uint32_t i = forwards.GetSize(); i-- > 0;) {
    if (forwards.FastGet(i) == static_cast<GRPANIMATABLE*>(this)) forwards.DeleteIndex(i);
  }
}

bool GRPTEXTELEMENT::UpdateContent(bool) {
  ZMUTEXLOCK lock(mutex);
  if (!mesh) {
    QUORL::FACTORY* platform = QUORL::FACTORY::Instance();
    GRPFACTORY* graphics = platform ? platform->GetGraphicsFactory() : nullptr;
    GRPMESH* created = graphics ? graphics->CreateMesh() : new (std::nothrow) GRPMESH();
    if (created) SetMesh(created);
  }
  ready = true;
  return true;
}

bool GRPTEXTELEMENT::SetAnimatedProperty(GRPSUBJECT* source, int32_t type, int32_t channel, double number,
                                         double base) {
  ZMUTEXLOCK lock(mutex);
  if (!ready) return true;
  if (type == GRPPROPERTY::USER_VALUE) {
    ShowValue(number);
  } else if (node && !forwarding) {
    // The element usually stands in its own node's forward list: what the
    // node hands on must not come straight back.
    forwarding = true;
    node->SetAnimatedProperty(source, type, channel, number, base);
    forwarding = false;
  }
  ready = true;
  return true;
}
