// The text FBX reader's Material, Texture and NodeAttribute objects:
// materials and textures go to the material library, camera and light
// attributes become records the connection passes hand to their Models.
//
// Sections: helpers; materials; textures; node attributes; cameras; lights.
#include <memory>
#include <string>
#include <vector>

#include "FACTORY.h"
#include "GRPCAMERA.h"
#include "GRPFACTORY.h"
#include "GRPFILE.h"
#include "GRPFILE3DFBX.h"
#include "GRPLIGHT.h"
#include "GRPMATERIAL.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"

// ---------------------------------------------------------------- helpers

namespace {

// A Value as text: quotes dropped, a trailing carriage return and blanks cut.
std::string ValueText(const FBXNode* node) {
  // A missing node gives empty text, so callers can pass a search result without testing it.
  // Quotes go first, which lets the trim reach blanks that stood inside them: a value of "Tex
  // A.png " in quotes with a carriage return behind becomes Tex A.png, its inner blank kept.
  std::string text;
  if (node == nullptr || node->Data == nullptr) return text;
  for (char c : node->Data->Value.ConvertToStdString())
    if (c != '"') text += c;
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
  size_t first = 0;
  while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) ++first;
  return text.substr(first);
}

// The text after the last '/'.
std::string BareName(const std::string& path) {
  // Only forward slashes count, so callers turn backslashes round first: maps/wood.png gives
  // wood.png. A name without a slash comes back whole, and one that ends in a slash comes back
  // empty.
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

GRPFACTORY* Graphics() {
  // Null when there is no factory or it has no graphics side. LoadTextureNode then gets no file
  // probe and fails.
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  return factory ? factory->GetGraphicsFactory() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- materials

bool GRPFILE3DFBX::LoadMaterialNode(int64_t id, FBXNode* node) {
  if (node == nullptr || node->Data == nullptr) return false;
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  // The label is the key in the library, so two objects with the same label share one material,
  // even across files.
  const std::string label = node->Data->Label.ConvertToStdString();
  // A material the library holds already is taken as it is.
  if (GRPMATERIAL* known = library->FindMaterial(label.c_str())) {
    // The id is still recorded, so a lookup by id reaches the shared material. None of this node's
    // properties are read, and the values the material already has stay.
    Materials.Set(id, known);
    return true;
  }

  auto* material = new (std::nothrow) GRPMATERIAL(label.c_str());
  if (material == nullptr) return false;
  // The material joins the library before its properties are read. It is not deleted here
  // afterwards, and the map only refers to it.
  library->AddMaterial(material);
  Materials.Set(id, material);
  SetObjectLabel(id, label);

  GRPMATERIALATTRIBUTES& attributes = material->GetAttributes();
  // Each property is optional, and a missing one leaves what the constructor set. DiffuseFactor,
  // at the end, is the exception: it is written every time, as 1 when the file has none.
  if (FBXNode* property = FindNode(u"ShadingModel", node)) material->SetShadingModel(GRPSTRING(ValueText(property)));
  if (FBXNode* property = FindNode(u"AmbientColor", node)) attributes.SetAmbient(property->GetColorValue());
  if (FBXNode* property = FindNode(u"DiffuseColor", node)) attributes.SetDiffuse(property->GetColorValue());
  if (FBXNode* property = FindNode(u"EmissiveColor", node)) attributes.SetEmissive(property->GetColorValue());
  if (FBXNode* property = FindNode(u"SpecularColor", node)) attributes.SetSpecular(property->GetColorValue());
  if (FBXNode* property = FindNode(u"SpecularFactor", node)) attributes.SetSpecularFactor(property->GetFloatValue());
  if (FBXNode* property = FindNode(u"ShininessExponent", node))
    attributes.SetShininessExponent(property->GetFloatValue());
  // Read after EmissiveColor, so that it wins.
  if (FBXNode* property = FindNode(u"Emissive", node)) attributes.SetEmissive(property->GetColorValue());
  if (FBXNode* property = FindNode(u"Opacity", node)) attributes.SetOpacity(property->GetFloatValue());
  if (FBXNode* property = FindNode(u"BumpFactor", node)) attributes.SetBumpFactor(property->GetFloatValue());
  FBXNode* diffuseFactor = FindNode(u"DiffuseFactor", node);
  attributes.SetDiffuseFactor(diffuseFactor ? diffuseFactor->GetFloatValue() : 1.0f);

  // Marked changed and built only after the last setter, so that the matrix is made from the
  // complete set of attributes.
  attributes.SetChanged(true);
  attributes.BuildMatrix();
  return true;
}

// ---------------------------------------------------------------- textures

bool GRPFILE3DFBX::LoadTextureNode(int64_t id, FBXNode* node) {
  static const char* const source = "GRPFILE3DFBX::LoadTextureNode";
  if (node == nullptr || node->Data == nullptr) return false;
  FBXNode* fileName = FindNode(u"FileName", node);
  // A texture without a FileName is passed over without failing; no texture is recorded for its
  // id.
  if (fileName == nullptr) return true;

  const std::string graphics = RESOURCEFOLDERS::Instance()->GetFolder("graphics");
  std::string path = ValueText(fileName);
  // Paths may be written with backslashes, and BareName splits at forward slashes only.
  for (char& c : path)
    if (c == '\\') c = '/';
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();

  // Six-sided textures name their faces in properties of their own.
  FBXNode* firstFace = FindNode(u"3dsMax|parameters|bitmapName|bitmapName[0]", node);
  // The faces count only when FileName is there but empty; a path that is filled in wins. If the
  // first face is empty too, the node is accepted and nothing is recorded.
  if (path.empty() && firstFace) {
    if (ValueText(firstFace).empty()) return true;
    std::vector<std::string> files;
    std::string name;
    // The faces are gathered in this fixed order, not by rising number, and the list passed on
    // keeps it. A face without a property adds no entry.
    for (int face : {2, 3, 1, 0, 5, 4}) {
      GRPSTRING key;
      key.Format(u"3dsMax|parameters|bitmapName|bitmapName[%d]", face);
      FBXNode* property = FindNode(key.Get(), node);
      if (property == nullptr) continue;
      std::string file = ValueText(property);
      for (char& c : file)
        if (c == '\\') c = '/';
      // The first face found names the material: with sky/up.png at face 2 and sky/down.png at
      // face 3, the list starts up.png, down.png and the material is called up.png. The search
      // after creation uses this same name.
      if (name.empty()) name = BareName(file);
      // The texture puts the graphics folder in front of each face itself.
      files.push_back(BareName(file));
    }
    library->CreateCubeMapMaterial(files, name.c_str());
    if (GRPMATERIAL* material = library->FindMaterial(name.c_str()))
      if (GRPTEXTURE* texture = material->GetTexture(0)) Textures.Set(id, texture);
    return true;
  }

  // The probe looks at three places; the load is always from the graphics
  // folder by the bare name, so a path as written (absolute, or leaving the
  // resources with "..") is never opened.
  GRPFACTORY* factory = Graphics();
  // Owned here, so each early return below lets go of it.
  std::unique_ptr<GRPFILE> probe(factory ? factory->CreateFile() : nullptr);
  if (!probe) return false;
  const std::string bare = BareName(path);
  // The name is checked before the disk is touched, and a refused one ends the load of this
  // texture. An empty name skips the check.
  if (!bare.empty() && !NameAccepted(source, widePath.ConvertToStdString(), bare, graphics)) return false;
  // Joined without a separator, so the folder's text has to end in one.
  const std::string inGraphics = graphics + bare;
  // One hit is enough. For D:\maps\wood.png the places are wood.png in the graphics folder,
  // D:/maps/wood.png, and wood.png by itself.
  if (!probe->Exist(inGraphics) && !probe->Exist(path) && !probe->Exist(bare)) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, source,
                        "GRPFILE3DFBX::LoadTexture : Error Texture not found on location or default material path %s",
                        path.c_str());
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, source, "\t Searched: %s",
                        fileName->Data->Value.ConvertToStdString().c_str());
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, source, "\t Searched: %s", inGraphics.c_str());
    return false;
  }
  probe.reset();

  // The bare name serves as both file and material name, so textures from different folders with
  // the same file name meet under one material name. The lookup that follows tells whether the
  // load worked, since no result is taken from this call.
  library->CreateMaterialFromFile(bare.c_str(), bare.c_str());
  GRPMATERIAL* material = library->FindMaterial(bare.c_str());
  if (material == nullptr) return false;
  if (GRPTEXTURE* texture = material->GetTexture(0)) Textures.Set(id, texture);
  return true;
}

// ---------------------------------------------------------------- node attributes

bool GRPFILE3DFBX::LoadNodeAttribute(int64_t id, FBXNode* node) {
  if (node == nullptr || node->Data == nullptr) return false;
  // TypeFlags decides when it is there; otherwise the node's SubType does.
  FBXNode* flags = FindNode(u"TypeFlags", node);
  // The flags' value is quoted; the word is the same either way.
  const std::string word = flags ? ValueText(flags) : node->Data->SubType.ConvertToStdString();
  // The camera and light loaders use the node without testing it and rely on the check above.
  if (word == "Camera") return LoadNodeAttributeCamera(id, node);
  if (word == "Light") return LoadNodeAttributeLight(id, node);
  if (word == "Skeleton") return LoadNodeAttributeLimb(id, node);
  // A label of Null is only noted as a kind, with no record behind it. Any other attribute is
  // ignored and still counts as loaded.
  if (node->Data->Label == u"Null") AddOnce(ObjectKinds, id, KIND_NULL_ATTRIBUTE);
  return true;
}

// ---------------------------------------------------------------- cameras

bool GRPFILE3DFBX::LoadNodeAttributeCamera(int64_t id, FBXNode* node) {
  // Searches can resume where the last one on a node stopped, so the cursor goes back to the start
  // before the lookups.
  node->SearchCursor = 0;
  auto* camera = new (std::nothrow) GRPCAMERA();
  if (camera == nullptr) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GRPFILE3DFBX::LoadNodeAttributeCamera",
                        "GRPFILE3DFBX::LoadNodeAttributeCamera : Not Enought Memory");
    return false;
  }
  camera->SetID(id);
  camera->SetName("Camera Attribute");
  // Recorded before any property is read, so a repeated id costs no parsing and cannot alter the
  // first record. From here the map holds the camera.
  if (!AddOnce(CameraAttributes, id, camera)) {
    delete camera;  // a repeated id: the first record stands
    return true;
  }

  if (FBXNode* property = FindNode(u"Position", node)) {
    // The position is kept twice: the eye position as the file writes it, and the camera's own
    // position after the axis mapping.
    const GRPVECTOR written = property->GetVectorValue();
    camera->SetEyePosition(written.x, written.y, written.z);
    const GRPVECTOR mapped = MapVector(written);
    camera->SetPosition(mapped.x, mapped.y, mapped.z);
  }
  if (FBXNode* property = FindNode(u"AspectWidth", node)) camera->SetAspectWidth(property->GetFloatValue());
  if (FBXNode* property = FindNode(u"AspectHeight", node)) camera->SetAspectHeight(property->GetFloatValue());
  if (FBXNode* property = FindNode(u"FieldOfView", node)) camera->SetFieldOfView(property->GetFloatValue());
  FBXNode* interest = FindNode(u"InterestPosition", node);
  // LookAt is only a fallback: when both are present, InterestPosition is used. With neither, the
  // look direction and the target setting stay as constructed.
  if (interest == nullptr) interest = FindNode(u"LookAt", node);
  if (interest) {
    const GRPVECTOR look = MapVector(interest->GetVectorValue());
    camera->SetLookDirection(look.x, look.y, look.z);
    camera->SetTargetEnabled(0);
  }
  if (FBXNode* property = FindNode(u"FocalLength", node)) camera->SetFocalLength(property->GetFloatValue(), true);
  if (FBXNode* property = FindNode(u"Up", node)) camera->SetUpVector(MapVector(property->GetVectorValue()));
  AddOnce(ObjectKinds, id, KIND_CAMERA_ATTRIBUTE);
  return true;
}

// ---------------------------------------------------------------- lights

bool GRPFILE3DFBX::LoadNodeAttributeLight(int64_t id, FBXNode* node) {
  static const char* const source = "GRPFILE3DFBX::LoadNodeAttributeLight";
  node->SearchCursor = 0;
  auto* light = new (std::nothrow) GRPLIGHT();
  if (light == nullptr) return false;
  light->SetName("Light Attribute");
  if (!AddOnce(LightAttributes, id, light)) {
    delete light;  // a repeated id: the first record stands
    return true;
  }

  // A light without this block keeps its constructed values but still gets its kind recorded at
  // the end.
  if (FBXNode* properties = FindNode(u"Properties70", node)) {
    if (FBXNode* property = FindNode(u"Color", properties)) light->SetDiffuse(property->GetColorValue());
    if (FBXNode* property = FindNode(u"DecayType", properties)) {
      const int decay = property->Data->Value.ConvertToInt();
      // Decay 0, 1, 2 and 3 become 0, 4, 8 and 16; any other number passes through unchanged, so 5
      // stays 5.
      light->SetAttenuationKind(decay == 0 ? 0 : decay == 1 ? 4 : decay == 2 ? 8 : decay == 3 ? 16 : decay);
    }
    // This has to follow the decay, because for 3ds Max the kind just set picks between falloff
    // and none. Maya lights get zeros whatever their decay, and with any other application the
    // attenuation is left alone.
    if (documentMode == MODE_3DSMAX) {
      if (light->GetAttenuationKind() != 0)
        light->SetAttenuation(1.0f, 0.3f, 0.1f, 0.1f);
      else
        light->SetAttenuation(0.0f, 0.0f, 0.0f, 0.0f);
    } else if (documentMode == MODE_MAYA) {
      light->SetAttenuation(0.0f, 0.0f, 0.0f, 0.0f);
    }

    // Intensity wins over the 3ds Max multiplier. A multiplier of 0.5 alone gives intensity 100
    // and multiplier 0.5; with neither property the pair is 100 and 1.
    if (FBXNode* intensity = FindNode(u"Intensity", properties)) {
      light->SetIntensity(intensity->GetFloatValue());
      light->SetMultiplier(1.0f);
    } else if (FBXNode* multiplier = FindNode(u"3dsMax|ParamBlock_0|Multiplier", properties)) {
      light->SetIntensity(100.0f);
      light->SetMultiplier(multiplier->GetFloatValue());
    } else {
      light->SetIntensity(100.0f);
      light->SetMultiplier(1.0f);
    }
    // A unit scale of 0 would divide by zero: it counts as 1.
    float scale = unitScale;
    if (scale == 0.0f) {
      if (logFlags & LOG_WARNINGS)
        QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, source,
                            "FBX: Warning! UnitScaleFactor 0 counts as 1 for light intensities");
      scale = 1.0f;
    }
    // Both scales are members that LoadGlobalSettings fills, so the file's own values count only
    // if it ran before this. A source scale of 1 and a unit scale of 2.54 give a factor of about
    // 0.39.
    light->SetIntensityFactor(sourceUnitScale / scale);

    if (FBXNode* type = FindNode(u"LightType", properties)) {
      const int lightType = type->Data->Value.ConvertToInt();
      if (lightType == 0) {
        light->SetType(0);
      } else if (lightType == 1) {
        light->SetType(1);
        // The position node sits on the unit vector of the file's y axis.
        GRPVECTOR up;
        float* components[3] = {&up.x, &up.y, &up.z};
        // An axisMap entry outside 0 to 2 falls back to 1, the y component, which keeps the index
        // inside the array. An entry of 2 puts the 1 in up.z.
        const int32_t axis = axisMap[0] >= 0 && axisMap[0] < 3 ? axisMap[0] : 1;
        *components[axis] = 1.0f;
        // The helper nodes come from the target object. Without one, or if creation fails, the
        // light still gets its type and up vector, just no up node or target.
        GRPNODE* position = object ? object->CreateNode() : nullptr;
        GRPNODE* target = object ? object->CreateNode() : nullptr;
        if (position) {
          position->SetPosition(up.x, up.y, up.z);
          position->AttachTo(light);
          light->SetUpNode(position);
        }
        light->SetUpVector(up);
        if (target) {
          float distance = 100.0f;
          if (FBXNode* property = FindNode(u"3dsMax|ParamBlock_0|Target Distance", properties))
            distance = property->GetFloatValue();
          // The target sits on the light's negative z axis: a Target Distance of 250 puts it at
          // (0, 0, -250), and without that property it is 100 away.
          target->SetPosition(0.0f, 0.0f, -distance);
          target->AttachTo(light);
          light->SetTarget(target);
        }
      } else if (lightType == 2) {
        light->SetType(2);
        // Each angle is set only if the file gives it; otherwise the constructed one stays.
        if (FBXNode* property = FindNode(u"InnerAngle", properties))
          light->SetSpotInnerAngle(property->GetFloatValue());
        if (FBXNode* property = FindNode(u"OuterAngle", properties))
          light->SetSpotOuterAngle(property->GetFloatValue());
        if (GRPNODE* position = object ? object->CreateNode() : nullptr) {
          // Unlike type 1, this up node has a fixed place on y and does not follow axisMap.
          position->SetPosition(0.0f, 1.0f, 0.0f);
          position->AttachTo(light);
          light->SetUpNode(position);
        }
      }
    }
  }

  // This fails when the id already has a kind. The light stays in its own map and the load still
  // succeeds; only a message is written, with the low 32 bits of the id.
  if (!AddOnce(ObjectKinds, id, KIND_LIGHT_ATTRIBUTE))
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, source, "Unable to Add Light to map %u",
                        static_cast<unsigned>(static_cast<uint64_t>(id) & 0xFFFFFFFFu));
  return true;
}
