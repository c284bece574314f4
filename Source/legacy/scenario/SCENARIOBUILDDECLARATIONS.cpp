// The build steps of the declaration sections: light adjustments with the
// newer reader's root scale, and the kept language's strings.
#include <algorithm>

#include "GRPLIGHT.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "GRPSCENARIODOCUMENT.h"

bool GRPSCENARIODOCUMENT::ApplyLights(GRPOBJECT* object) {
  if (!object) return true;
  if (dialect == NEWER) {
    if (GRPNODE* root = object->GetRootNode()) root->SetScale(scale.x, scale.y, scale.z);
  }
  std::vector<LIGHT*> order;
  for (const std::unique_ptr<LIGHT>& light : lights) order.push_back(light.get());
  if (dialect == NEWER)
    std::stable_sort(order.begin(), order.end(), [](LIGHT* a, LIGHT* b) { return a->name < b->name; });
  for (LIGHT* adjustment : order) {
    GRPLIGHT* light = object->FindLight("Model::" + adjustment->name);
    if (!light) continue;
    const uint32_t given = adjustment->given;
    if (given & LIGHT::GIVEN_MULTIPLIER) light->SetMultiplier(light->GetMultiplier() * adjustment->multiplier);
    if (given & LIGHT::GIVEN_CONSTANT)
      light->SetConstantAttenuation(light->GetConstantAttenuation() + adjustment->constant);
    if (given & LIGHT::GIVEN_LINEAR) light->SetLinearAttenuation(light->GetLinearAttenuation() + adjustment->linear);
    if (given & LIGHT::GIVEN_QUADRATIC)
      light->SetQuadraticAttenuation(light->GetQuadraticAttenuation() + adjustment->quadratic);
    if (given & LIGHT::GIVEN_CUBIC) light->SetCubicAttenuation(light->GetCubicAttenuation() + adjustment->cubic);
  }
  return true;
}

bool GRPSCENARIODOCUMENT::LoadStrings(GRPOBJECT* object) {
  GRPNODE* root = object ? object->GetRootNode() : nullptr;
  if (!root) return true;
  // A user-data lookup answers the first pair of a key, so what the node
  // held before keeps its value.
  for (const std::unique_ptr<LANGUAGE>& language : languages)
    for (const auto& [id, value] : language->strings) root->GetUserData().Add(id, value);
  return true;
}
