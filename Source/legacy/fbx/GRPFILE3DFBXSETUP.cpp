// The last steps of a text FBX load, after the connections: the set-up of
// the target object, and the clean-up after a failed load.
#include <string>

#include "GRPANIMATION.h"
#include "GRPCAMERA.h"
#include "GRPELEMENT.h"
#include "GRPFILE3DFBX.h"
#include "GRPLIGHT.h"
#include "GRPOBJECT.h"
#include "LOG.h"

namespace {

// A bind pose of its own for the skin, holding copies of the file's pose
// entries: a pose owns its entries, and several skins may share the file's.
bool GivePose(GRPOBJECT* target, GRPSKIN* skin, const ZMAP<int64_t, GRPSKIN::POSE::NODE*>& entries) {
  if (skin->GetPose() == nullptr) {
    auto* pose = new (std::nothrow) GRPSKIN::POSE();
    if (pose == nullptr || !target->AddPose(pose)) {
      delete pose;
      return false;
    }
    skin->SetPose(pose);
  }
  for (uint32_t i = 0; i < entries.GetSize(); ++i) {
    const GRPSKIN::POSE::NODE* source = entries.FastGetElement(i);
    auto* entry = new (std::nothrow) GRPSKIN::POSE::NODE();
    if (entry == nullptr) return false;
    entry->SetNode(source->GetNode());
    entry->bindMatrix = source->bindMatrix;
    skin->AddPoseNode(entry);
  }
  return true;
}

}  // namespace

bool GRPFILE3DFBX::Setup(GRPOBJECT* target) {
  if (target == nullptr) return true;

  // The curves the connections handed to the layers of the control's
  // stacks, and those still here.
  if (GRPANIMATION::CONTROL* control = target->GetAnimationControl()) {
    for (uint32_t i = 0; i < AnimationCurves.GetSize(); ++i)
      if (GRPANIMATION::CURVE* curve = AnimationCurves.FastGetElement(i)) curve->Init();
    ZMAP<int, GRPANIMATION::STACK*>& stacks = control->GetStacks();
    for (uint32_t s = 0; s < stacks.GetSize(); ++s)
      if (GRPANIMATION::STACK* stack = stacks.FastGetElement(s))
        for (GRPANIMATION::LAYER* layer : stack->GetLayers())
          if (layer)
            for (GRPANIMATION::CURVE* curve : layer->GetCurves())
              if (curve) curve->Init();
    control->ComputeFrameRanges();
  }

  ZVECTOR<GRPELEMENT*>& elements = target->GetElements();
  for (uint32_t i = 0; i < elements.GetSize(); ++i) {
    GRPSKIN* skin = elements.FastGet(i) ? elements.FastGet(i)->GetSkin() : nullptr;
    if (skin == nullptr) continue;
    if (!PoseNodes.IsEmpty() && !GivePose(target, skin, PoseNodes)) {
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GRPFILE3DFBX::Setup", "GRPFILE3DFBX::Setup : Not enought memory");
      return false;
    }
    skin->Bind();
    // The matrices the skinning program reads; without them it draws
    // nothing. A skin without clusters has none to make.
    if (skin->GetBoneMatrices() == nullptr && skin->GetClusters().GetSize() > 0 && !skin->AllocateMatrices()) {
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GRPFILE3DFBX::Setup", "GRPFILE3DFBX::Setup : Not enought memory");
      return false;
    }
  }
  // Setting a program re-sorts the element in the lists that observe it,
  // which does not touch the object's own list.
  for (uint32_t i = 0; i < elements.GetSize(); ++i)
    if (GRPELEMENT* element = elements.FastGet(i)) element->SetProgram(element->ChooseShaderProgram());

  const std::string wanted = "Model::" + defaultCamera.ConvertToStdString();
  ZVECTOR<GRPCAMERA*>& cameras = target->GetCameras();
  target->SetDefaultCamera(-1);
  for (uint32_t i = 0; i < cameras.GetSize(); ++i)
    if (cameras.FastGet(i) && cameras.FastGet(i)->GetName() == wanted) {
      target->SetDefaultCamera(static_cast<int>(i));
      break;
    }
  if (target->GetDefaultCameraIndex() < 0 && cameras.GetSize() > 0) target->SetDefaultCamera(0);

  // The multiplier again: the intensity it scales was read after it.
  ZVECTOR<GRPLIGHT*>& lights = target->GetLights();
  for (uint32_t i = 0; i < lights.GetSize(); ++i)
    if (GRPLIGHT* light = lights.FastGet(i)) light->SetMultiplier(light->GetMultiplier());

  target->CreateTextsFromLocators();

  if (GRPNODE* root = target->GetRootNode()) {
    // A file without a usable unit scale keeps its size.
    const float scale = unitScale != 0.0f ? sourceUnitScale / unitScale : 1.0f;
    root->SetScale(scale, scale, scale);
  }
  return true;
}

void GRPFILE3DFBX::Clear() {
  if (loadMask & LOAD_ANIMATION) ReleaseAnimationRecords();
  // Everything still in the maps is the reader's; what the connections
  // handed to the target left them and stays with it.
  ReleaseObjectRecords();
  object = nullptr;
}
