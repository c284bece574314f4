// GRPMODELFBX: camera and light attributes, each read once.
#include "GRPCAMERA.h"
#include "GRPLIGHT.h"
#include "GRPMODELFBX.h"
#include "GRPOBJECT.h"

namespace {

// A property line keeps its name at index 0 and its first value at index 4; the double read there
// is narrowed to float.
float Number(const FBXNODE* line) { return static_cast<float>(FBX::ToDouble(line->GetProperty(4))); }

}  // namespace

// Fills a camera the caller already has and hands the same pointer back. A null camera, or one
// whose read flag is set, returns at once, so a second attribute record linked to the same camera
// changes nothing.
GRPCAMERA* GRPMODELFBX::ParseCamera(FBXNODE* record, GRPCAMERA* camera) {
  if (!camera || camera->GetPropertiesRead()) return camera;
  if (record) {
    ParseBody(record);
    FBXNODE* properties = record->GetChild(0);
    if (properties && properties->name == "Properties70:") {
      ParseBody(properties);
      for (FBXNODE* line : properties->children) {
        const std::string& kind = line->GetProperty(0);
        if (kind == "Position") {
          const GRPVECTOR v = line->GetVector();
          camera->SetPosition(v.x, v.y, v.z);
        } else if (kind == "UpVector") {
          camera->SetUpVector(line->GetVector());
        } else if (kind == "InterestPosition") {
          const GRPVECTOR v = line->GetVector();
          camera->SetLookDirection(v.x, v.y, v.z);
        } else if (kind == "FieldOfView") {
          camera->SetFieldOfView(Number(line));
        } else if (kind == "FocalLength") {
          camera->SetFocalLength(Number(line), true);
        } else if (kind == "NearPlane") {
          camera->SetNearPlane(Number(line));
        } else if (kind == "FarPlane") {
          camera->SetFarPlane(Number(line));
        }
      }
    }
  }
  // Set even when there was no record or no property block, so the camera counts as read from here
  // on and keeps the values it has.
  camera->SetPropertiesRead(true);
  return camera;
}

GRPLIGHT* GRPMODELFBX::ParseLight(FBXNODE* record, GRPLIGHT* light) {
  if (!light || light->GetPropertiesRead()) return light;
  // The object's unit scale goes into the light's multiplier, not its intensity; with no object it
  // counts as 1.
  const float multiplier = object ? object->GetUnitScale() : 1.0f;
  light->SetAttenuationKind(0);
  if (record) {
    ParseBody(record);
    for (FBXNODE* block : record->children) {
      if (block->name != "Properties70:") continue;
      ParseBody(block);
      for (FBXNODE* line : block->children) {
        const std::string& kind = line->GetProperty(0);
        if (kind == "DecayType") {
          // Indexed by the decay number in the record: 2 gives kind 8, while 0, a negative number
          // or anything above 3 gives 0, so the table is not read outside its four entries.
          static const int KINDS[4] = {0, 4, 8, 16};
          const int64_t decay = FBX::ToInt64(line->GetProperty(4));
          light->SetAttenuationKind(decay >= 1 && decay <= 3 ? KINDS[decay] : 0);
        }
        // Lines apply in the order they stand, so if both intensity forms occur, the later one
        // sets both values.
        if (kind == "Intensity") {
          light->SetIntensity(Number(line));
          light->SetMultiplier(multiplier * 1.0f);
        } else if (kind == "3dsMax|ParamBlock_0|Multiplier") {
          light->SetIntensity(100.0f);
          // The strength goes into the multiplier over a fixed intensity of 100: a value of 2.5
          // with unit scale 2 gives a multiplier of 5.
          light->SetMultiplier(multiplier * Number(line));
        } else if (kind == "3dsMax|ParamBlock_0|Color") {
          const GRPVECTOR v = line->GetVector();
          light->SetDiffuse(GRPCOLOR(v.x, v.y, v.z, 1.0f));
        }
      }
    }
  }
  // Tested after the loop because the decay line may stand anywhere in the block; a light without
  // one still has the kind 0 set at the top.
  if (light->GetAttenuationKind() != 0)
    light->SetAttenuation(1.0f, 0.3f, 0.1f, 0.0f);
  else
    light->SetAttenuation(0.0f, 0.0f, 0.0f, 0.0f);
  light->SetPropertiesRead(true);
  return light;
}
