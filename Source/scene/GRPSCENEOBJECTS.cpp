// GRPSCENE: objects and what joins the scene beside them (elements, sprites,
// paths, materials), taking drawables out of the passes, and the look-ups
// and flags over the objects' elements.
#include "CODES.h"
#include "GRPCAMERA.h"
#include "GRPELEMENT.h"
#include "GRPLIGHT.h"
#include "GRPMATERIAL.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "GRPPASS.h"
#include "GRPPATH.h"
#include "GRPSCENE.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPSPRITE.h"
#include "LOG.h"
#include "ZMUTEX.h"

// ============================================================ objects

bool GRPSCENE::Add(GRPOBJECT* object) {
  if (!object) return false;
  ZMUTEXLOCK lock(mutex);
  QUORL::DEBUG::Print(1, "GRPSCENE::Add", "------- ADDING OBJECT ");

  // The object's own observers decide whether it joins.
  if (object->Notify(GRPMESSAGE::ADDED_TO_SCENE, this)) {
    if (!objects.Holds(object)) {
      objects.Add(object);
      ZVECTOR<GRPCAMERA*>& objectCameras = object->GetCameras();
      for (uint32_t i = 0; i < objectCameras.GetSize(); ++i) AddCamera(objectCameras.Get(i));
      ZVECTOR<GRPLIGHT*>& objectLights = object->GetLights();
      for (uint32_t i = 0; i < objectLights.GetSize(); ++i) AddLight(objectLights.Get(i));
      ZVECTOR<GRPNODE*>& objectNodes = object->GetNodes();
      for (uint32_t i = 0; i < objectNodes.GetSize(); ++i) AddNode(objectNodes.Get(i));
      for (GRPPASS* pass : object->GetPasses()) AddPass(pass, false);
    }

    // Offered again on a second Add: the pass's list decides whether it
    // takes a drawable twice.
    ZVECTOR<GRPELEMENT*>& objectElements = object->GetElements();
    for (uint32_t i = 0; i < objectElements.GetSize(); ++i) {
      GRPELEMENT* element = objectElements.Get(i);
      if (!element) continue;
      Subscribe(element);
      OfferToPass(currentPass, element);
    }

    if (GRPCAMERA* camera = object->GetDefaultCamera()) {
      SelectCameraByPointer(camera);
      if (GRPCAMERA* active = GetActiveCamera()) active->Update();
    }
    PrepareLights();
    QUORL::DEBUG::Print(1, "GRPSCENE::Add", "------- ADDING OBJECT : ok");
  }

  // Observed even when refused: its later messages still reach the scene.
  Subscribe(object);
  if (!GetActiveCamera()) Init(INIT_DEFAULT_CAMERA);
  return true;
}

void GRPSCENE::OfferToPass(GRPPASS* pass, GRPELEMENT* element) {
  if (!pass || !element) return;
  pass->AddDrawable(element);
  // Passes do not follow elements by themselves; observing it, the pass
  // drops the element's drawable when the element dies.
  pass->Subscribe(element);
}

// ============================================================ elements, sprites, paths, materials

bool GRPSCENE::AddElement(GRPELEMENT* element) {
  if (!element) return false;
  if (!element->GetNode()) {
    GRPNODE* node = CreateNode();
    if (!node) return false;
    element->SetNode(node);
    element->SetProgram(GRPSHADERLIBRARY::Find("Diffuse"));
  }
  OfferToPass(mainPass, element);
  elements.Add(element);
  // The scene deletes its elements when cleared; one deleted before must
  // not stay listed.
  Subscribe(element);
  return true;
}

bool GRPSCENE::AddSprite(GRPSPRITE* sprite) {
  if (!sprite) return false;
  ZMUTEXLOCK lock(mutex);
  OfferToPass(mainPass, sprite);
  sprites.Add(sprite);
  Subscribe(sprite);
  return true;
}

bool GRPSCENE::AddPath(GRPPATH* path) { return path && paths.Add(path); }

bool GRPSCENE::RemoveFromPasses(GRPELEMENT* element) {
  if (!element) return false;
  ZMUTEXLOCK lock(mutex);
  for (GRPPASS* pass : passes) {
    // One offer is one entry and one subscription: both go together.
    if (pass && pass->RemoveDrawable(element)) pass->Unsubscribe(element);
  }
  return true;
}

bool GRPSCENE::RegisterMaterial(GRPMATERIAL* material) {
  if (!material) return false;
  return GRPMATERIALLIBRARY::GetInstance()->AddMaterial(material);
}

// ============================================================ look-ups and flags over the objects

GRPOBJECT* GRPSCENE::FindObject(const std::string& name) {
  for (uint32_t i = objects.GetSize(); i-- > 0;) {
    GRPOBJECT* object = objects.Get(i);
    if (object && object->GetRootNode() && object->GetRootNode()->GetName() == name) return object;
  }
  return nullptr;
}

namespace {

// Objects and their elements from the last; the first element the test
// accepts.
template <class TEST>
GRPELEMENT* FindObjectElement(ZVECTOR<GRPOBJECT*>& objects, TEST accepts) {
  for (uint32_t i = objects.GetSize(); i-- > 0;) {
    GRPOBJECT* object = objects.Get(i);
    if (!object) continue;
    ZVECTOR<GRPELEMENT*>& list = object->GetElements();
    for (uint32_t j = list.GetSize(); j-- > 0;) {
      GRPELEMENT* element = list.Get(j);
      if (element && accepts(element)) return element;
    }
  }
  return nullptr;
}

void SetElementsVisible(ZVECTOR<GRPOBJECT*>& objects, bool visible) {
  for (uint32_t i = 0; i < objects.GetSize(); ++i) {
    GRPOBJECT* object = objects.Get(i);
    if (!object) continue;
    ZVECTOR<GRPELEMENT*>& list = object->GetElements();
    for (uint32_t j = 0; j < list.GetSize(); ++j)
      if (GRPELEMENT* element = list.Get(j)) element->SetVisible(visible);
  }
}

}  // namespace

GRPELEMENT* GRPSCENE::FindElement(const std::string& name) {
  return FindObjectElement(objects, [&name](GRPELEMENT* element) { return element->GetName() == name; });
}

GRPELEMENT* GRPSCENE::FindElementByNodeName(const std::string& name) {
  return FindObjectElement(
      objects, [&name](GRPELEMENT* element) { return element->GetNode() && element->GetNode()->GetName() == name; });
}

void GRPSCENE::SetObjectFlags(int flags) {
  SetElementsVisible(objects, (flags & 1) != 0);
  SetElementsVisible(auxiliaryObjects, (flags & 2) != 0);
}
