// QUORL::MODELFBX: object kinds and the records read from object blocks
// (global settings, models, geometries with their element layers,
// materials, textures, videos, cameras, lights, skins with their bind pose,
// clusters). Each parser answers the record already read for the block's id.
//
// Sections: kinds; record helpers; settings; models; geometries; materials,
// textures and videos; cameras and lights; skins and clusters.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "GRPSTRING.h"
#include "LOG.h"
#include "MODELFBX.h"
#include "PROFILER.h"

namespace QUORL {

// ============================================================ kinds

namespace {

// One rule of the kind lookup: a block's name, with its colon, and optionally the third value the
// block must carry, give the kind.
struct KINDENTRY {
  const char* name;
  const char* subType;  // null: any
  int32_t kind;
};

// Scanned from the top, first match wins. Meshes and lines of "Model:" share KIND_MESHMODEL, while
// "Geometry:" keeps the two apart. A row with a null subtype would hide later rows of the same
// name, so a specific row has to stand before a general one.
constexpr KINDENTRY KindTable[] = {
    {"Model:", "Mesh", FBX::KIND_MESHMODEL},
    {"Model:", "Line", FBX::KIND_MESHMODEL},
    {"Model:", "Null", FBX::KIND_NULLMODEL},
    {"Model:", "Camera", FBX::KIND_CAMERAMODEL},
    {"Model:", "Light", FBX::KIND_LIGHTMODEL},
    {"Model:", "LimbNode", FBX::KIND_LIMBMODEL},
    {"Geometry:", "Mesh", FBX::KIND_MESHGEOMETRY},
    {"Geometry:", "Shape", FBX::KIND_SHAPEGEOMETRY},
    {"Geometry:", "Line", FBX::KIND_LINEGEOMETRY},
    {"NodeAttribute:", "Light", FBX::KIND_LIGHTATTRIBUTE},
    {"NodeAttribute:", "Camera", FBX::KIND_CAMERAATTRIBUTE},
    {"NodeAttribute:", "Limb", FBX::KIND_LIMBATTRIBUTE},
    {"NodeAttribute:", "Null", FBX::KIND_NULLATTRIBUTE},
    {"NodeAttribute:", "LimbNode", FBX::KIND_LIMBNODEATTRIBUTE},
    {"Deformer:", "BlendShape", FBX::KIND_BLENDSHAPE},
    {"Deformer:", "BlendShapeChannel", FBX::KIND_BLENDSHAPECHANNEL},
    {"Deformer:", "Skin", FBX::KIND_SKIN},
    {"Deformer:", "Cluster", FBX::KIND_CLUSTER},
    {"Texture:", nullptr, FBX::KIND_TEXTURE},
    {"Material:", nullptr, FBX::KIND_MATERIAL},
    {"AnimationLayer:", nullptr, FBX::KIND_ANIMATIONLAYER},
    {"AnimationStack:", nullptr, FBX::KIND_ANIMATIONSTACK},
    {"AnimationCurveNode:", nullptr, FBX::KIND_ANIMATIONCURVENODE},
    {"AnimationCurve:", nullptr, FBX::KIND_ANIMATIONCURVE},
    {"Video:", nullptr, FBX::KIND_VIDEO},
    {"Pose:", nullptr, FBX::KIND_POSE},
    {"CollectionExclusive:", nullptr, FBX::KIND_COLLECTION},
};

// Matches on the name first, then on values[2], which follows the id and the name. A "Model:"
// block whose third value is "LimbNode" passes five rows and stops at KIND_LIMBMODEL; one with an
// unlisted subtype runs through the table and ends as KIND_NONE.
int32_t KindOf(const FBX::BLOCK& block) {
  for (const KINDENTRY& entry : KindTable) {
    if (block.name != entry.name) continue;
    if (!entry.subType) return entry.kind;
    // The size test has to come first: a block with fewer than three values has no subtype to
    // compare and can match only the rows without one.
    if (block.values.size() >= 3 && block.values[2] == entry.subType) return entry.kind;
  }
  return FBX::KIND_NONE;
}

}  // namespace

// Looks the kind up once and keeps it. The separate flag lets KIND_NONE be remembered too, instead
// of repeating the search. Changes to the block's name or values after the first call do not alter
// the answer.
int32_t FBX::BLOCK::GetKind() {
  if (!kindKnown) {
    kind = KindOf(*this);
    kindKnown = true;
  }
  return kind;
}

// ============================================================ record helpers

namespace {

// The registered record of the block's id, or a new one registered there
// (`fresh` tells which).
template <class RECORD>
RECORD* FindOrAdd(std::map<uint64_t, RECORD*>& registry, uint64_t id, bool& fresh) {
  // operator[] inserts a null pointer for an unknown id, so one lookup serves both the test and
  // the insertion. The slot must stay a reference: assigning through it is what registers the new
  // record, before its parser has filled any field.
  RECORD*& slot = registry[id];
  fresh = slot == nullptr;
  if (fresh) slot = new RECORD();
  return slot;
}

// Malformed UTF-8 sequences dropped, as the engine's 16-bit text does.
std::string CleanName(const std::string& name) { return GRPSTRING(name.c_str()).ConvertToStdString(); }

// Converts three consecutive values, starting at `first`. Property lines pass 4, because their
// name is value 0 and their data begins at value 4; plain lines such as "Position:" pass 0.
void ReadFloats(const FBX::BLOCK* line, size_t first, float* out, FBX::CONVERSION& status) {
  for (size_t i = 0; i < 3; ++i) out[i] = FBX::ToFloat(line->Value(first + i), status);
}

// A double beyond float's range becomes an infinity, as the hardware would
// make it (a plain cast of such a value is undefined).
float Narrow(double value) {
  constexpr float infinity = std::numeric_limits<float>::infinity();
  // Infinities and NaN skip this branch, since the cast below carries them over unharmed. Float's
  // largest value is about 3.4e38, so 1e39 becomes infinity and -1e39 negative infinity, while 2.5
  // is simply cast.
  if (std::isfinite(value) && std::fabs(value) > double(std::numeric_limits<float>::max()))
    return value > 0 ? infinity : -infinity;
  return float(value);
}

// Through double precision, as the model's transform lines are written.
void ReadDoublesAsFloats(const FBX::BLOCK* line, size_t first, float* out, FBX::CONVERSION& status) {
  for (size_t i = 0; i < 3; ++i) out[i] = Narrow(FBX::ToDouble(line->Value(first + i), status));
}

}  // namespace

// ============================================================ settings

bool MODELFBX::ApplyGlobalSettings(FBX::GLOBALSETTINGS&) { return true; }

// Fills `settings` from the property lines of the "GlobalSettings:" block. Without that block it
// returns false and leaves the settings untouched, the default camera included.
bool MODELFBX::ParseGlobalSettings() {
  FBX::BLOCK* block = FindTopLevel("GlobalSettings:", 2);
  if (!block) return false;
  // Set before the properties are read, so that a "DefaultCamera" line in the file can replace it.
  settings.defaultCamera = "Producer Perspective";
  ParseBody(block);
  for (FBX::BLOCK* child : block->children) {
    if (child->name != "Properties70:") continue;
    // A child's own children are available only after its body has been parsed, so each level is
    // opened just before it is walked.
    ParseBody(child);
    for (FBX::BLOCK* line : child->children) {
      // A property line holds its name in value 0 and its data from value 4 on. Names not listed
      // below are ignored, and a repeated one overwrites the earlier value.
      const std::string& property = line->Value(0);
      const std::string& value = line->Value(4);
      if (property == "UpAxis")
        settings.upAxis = FBX::ToInt(value, conversion);
      else if (property == "OriginalUpAxis")
        settings.originalUpAxis = FBX::ToInt(value, conversion);
      else if (property == "UnitScaleFactor")
        settings.unitScaleFactor = FBX::ToFloat(value, conversion);
      else if (property == "OriginalUnitScaleFactor")
        settings.originalUnitScaleFactor = FBX::ToFloat(value, conversion);
      else if (property == "DefaultCamera")
        settings.defaultCamera = value;
      else if (property == "TimeMode")
        settings.timeMode = FBX::ToInt(value, conversion);
      else if (property == "TimeProtocol")
        settings.timeProtocol = FBX::ToInt(value, conversion);
      else if (property == "CustomFrameRate")
        settings.customFrameRate = FBX::ToDouble(value, conversion);
    }
  }
  // Comes after the loop, so that it is handed the settings with every property line already
  // applied.
  ApplyGlobalSettings(settings);
  return true;
}

// ============================================================ models

FBX::MODEL* MODELFBX::ParseModel(FBX::BLOCK* block) {
  if (!block) return nullptr;
  bool fresh = false;
  FBX::MODEL* model = FindOrAdd(models, block->id, fresh);
  // A block parsed before returns here, so repeated calls neither reread the body nor overwrite
  // the record. The other record parsers follow the same pattern.
  if (!fresh) return model;
  // The name keeps its prefix: BuildMeshes cuts the first seven characters off for the entity's
  // name, and BuildSkeleton compares the whole name with a cluster's modelName to pair bones with
  // models.
  model->name = CleanName(block->Value(1));
  model->id = block->id;
  model->kind = block->GetKind();

  ParseBody(block);
  // A substring match accepts "Properties70:" as well as other names containing "Properties". Just
  // the first such child is read; if there is none, the transforms keep their initial values.
  const auto properties = std::find_if(block->children.begin(), block->children.end(), [](const FBX::BLOCK* child) {
    return FBX::Contains(child->name, "Properties") >= 0;
  });
  if (properties == block->children.end()) return model;
  ParseBody(*properties);
  // Vectors occupy values 4 to 6: a "Lcl Translation" line with 1, 2, 3 there sets translation[0]
  // to 1, [1] to 2 and [2] to 3. Visibility is a single number at value 4.
  for (FBX::BLOCK* line : (*properties)->children) {
    const std::string& property = line->Value(0);
    if (property == "Lcl Translation")
      ReadDoublesAsFloats(line, 4, model->translation, conversion);
    else if (property == "Lcl Rotation")
      ReadDoublesAsFloats(line, 4, model->rotation, conversion);
    else if (property == "Lcl Scaling")
      ReadDoublesAsFloats(line, 4, model->scaling, conversion);
    else if (property == "GeometricTranslation")
      ReadDoublesAsFloats(line, 4, model->geometricTranslation, conversion);
    else if (property == "GeometricRotation")
      ReadDoublesAsFloats(line, 4, model->geometricRotation, conversion);
    else if (property == "GeometricScaling")
      ReadDoublesAsFloats(line, 4, model->geometricScaling, conversion);
    else if (property == "Visibility")
      model->visibility = Narrow(FBX::ToDouble(line->Value(4), conversion));
  }
  return model;
}

// ============================================================ geometries

FBX::GEOMETRY::~GEOMETRY() {
  // The geometry owns its layers, so pointers obtained from GetLayer or ParseGeometryLayer end
  // with it.
  for (auto& [kind, element] : layers) delete element;
  layers.clear();
}

// Takes ownership of the element and files it under its kind, which must therefore be set
// beforehand. A geometry holds one layer per kind: a second one replaces and deletes the first,
// and pointers to the old layer become invalid.
void FBX::GEOMETRY::SetLayer(ELEMENTLAYER* element) {
  ELEMENTLAYER*& slot = layers[element->kind];
  // Setting the same element again must not delete it, or the slot would keep a dangling pointer.
  // For a new kind the slot is null, and deleting null does nothing.
  if (slot != element) delete slot;
  slot = element;
}

// Uses find rather than operator[], so asking for an absent kind adds no empty slot. Callers must
// expect null; the FillBy methods of the mesh building accept it.
FBX::ELEMENTLAYER* FBX::GEOMETRY::GetLayer(int32_t kind) const {
  const auto found = layers.find(kind);
  return found != layers.end() ? found->second : nullptr;
}

// Turns the block's children into element layers, which CreateMesh later combines into vertices.
// Array children are read straight from their body text, without ParseBody, whereas property and
// layer children are parsed into lines first.
FBX::GEOMETRY* MODELFBX::ParseGeometry(FBX::BLOCK* block) {
  if (!block) return nullptr;
  bool fresh = false;
  FBX::GEOMETRY* geometry = FindOrAdd(geometries, block->id, fresh);
  if (!fresh) return geometry;
  // CreateMesh passes this name to the mesh library. The block id tells apart the geometries of
  // one file: with fileName "tree.fbx", block 42 becomes "tree.fbx::42".
  geometry->name = fileName + "::" + std::to_string(block->id);

  ParseBody(block);
  for (FBX::BLOCK* child : block->children) {
    const std::string& name = child->name;
    if (name == "Properties70:") {
      ParseBody(child);
      for (FBX::BLOCK* line : child->children) {
        // The first "Color" line settles the colour and ends the search. CreateMesh copies its
        // three components into the mesh's colour.
        if (line->Value(0) != "Color") continue;
        ReadDoublesAsFloats(line, 4, geometry->color, conversion);
        geometry->hasColor = 1;
        break;
      }
    } else if (name == "Vertices:" || name == "PolygonVertexIndex:" || (name == "Edges:" && edgeFlag)) {
      const int64_t count = FBX::ArrayCount(child->Value(0), conversion);
      // An empty array makes no layer at all, so GetLayer answers null for it. CreateMesh relies
      // on this when it refuses a geometry without vertices.
      if (count == 0) continue;
      FBX::ELEMENTLAYER* element = new FBX::ELEMENTLAYER();
      // Drops the colon: "Vertices:" is stored as "Vertices".
      element->name = name.substr(0, name.size() - 1);
      if (name == "Vertices:") {
        element->kind = FBX::ELEMENT_VERTICES;
        element->data = FBX::ReadDoubleArray(child->Body(), count);
      } else {
        // The polygon list stays signed, because a negative entry closes a polygon and encodes its
        // last point as -1 - index. The entries 0, 1, 2, -4 are one quad over points 0, 1, 2 and
        // 3; CreateMesh does the decoding.
        element->kind = name == "Edges:" ? FBX::ELEMENT_EDGES : FBX::ELEMENT_POLYGONVERTEXINDEX;
        element->ints = FBX::ReadIntArray(child->Body(), count, conversion);
      }
      geometry->SetLayer(element);
    } else if (name == "LayerElementNormal:") {
      ParseGeometryLayer(FBX::ELEMENT_NORMALS, child, geometry);
    } else if (name == "LayerElementBinormal:") {
      ParseGeometryLayer(FBX::ELEMENT_BINORMALS, child, geometry);
    } else if (name == "LayerElementTangent:") {
      ParseGeometryLayer(FBX::ELEMENT_TANGENTS, child, geometry);
    } else if (name == "LayerElementMaterial:") {
      ParseGeometryLayer(FBX::ELEMENT_MATERIALS, child, geometry);
    } else if (name == "LayerElementColor:") {
      ParseGeometryLayer(FBX::ELEMENT_COLORS, child, geometry);
    } else if (name == "LayerElementUV:") {
      // The line's value is the number of the UV set. Set 0 goes to ELEMENT_UV and any other
      // number to ELEMENT_UV2, so of sets 1 and 2 the one read later remains.
      const int32_t set = FBX::ToInt(child->Value(0), conversion);
      ParseGeometryLayer(set == 0 ? FBX::ELEMENT_UV : FBX::ELEMENT_UV2, child, geometry);
    }
  }
  return geometry;
}

// Reads one layer block into a new element that the geometry owns; the returned pointer is only
// borrowed. A null layer or geometry gives null.
FBX::ELEMENTLAYER* MODELFBX::ParseGeometryLayer(int32_t kind, FBX::BLOCK* layer, FBX::GEOMETRY* geometry) {
  if (!layer || !geometry) return nullptr;
  ParseBody(layer);
  FBX::ELEMENTLAYER* element = new FBX::ELEMENTLAYER();
  element->name = layer->name;
  element->kind = kind;
  // Stored before its contents are read, so the geometry owns the element from here on. An earlier
  // layer of this kind is deleted at this point.
  geometry->SetLayer(element);

  // Names of the child arrays to look for; a null name switches that array off. Materials have no
  // data array, only an index per polygon, which FillByPolygon writes into the vertex as the value
  // itself.
  const char* dataName = nullptr;
  const char* indexName = nullptr;
  switch (kind) {
    case FBX::ELEMENT_NORMALS: dataName = "Normals:", indexName = "NormalsIndex:"; break;
    case FBX::ELEMENT_BINORMALS: dataName = "Binormals:", indexName = "BinormalsIndex:"; break;
    case FBX::ELEMENT_TANGENTS: dataName = "Tangents:", indexName = "TangentsIndex:"; break;
    case FBX::ELEMENT_UV:
    case FBX::ELEMENT_UV2: dataName = "UV:", indexName = "UVIndex:"; break;
    case FBX::ELEMENT_MATERIALS: indexName = "Materials:"; break;
    case FBX::ELEMENT_COLORS: dataName = "Colors:", indexName = "ColorIndex:"; break;
    default: break;
  }

  // The children may come in any order, since each fills its own field and the fields are combined
  // only in the FillBy methods. There an index counts whole tuples: UV index 5 means data values
  // 10 and 11.
  for (FBX::BLOCK* child : layer->children) {
    const std::string& name = child->name;
    const std::string& value = child->Value(0);
    // An unknown mapping is logged and leaves the element's initial mapping in place; the
    // remaining children are still read.
    if (name == "MappingInformationType:") {
      if (value == "ByPolygon")
        element->mapping = FBX::MAPPING_BYPOLYGON;
      else if (value == "ByPolygonVertex")
        element->mapping = FBX::MAPPING_BYPOLYGONVERTEX;
      else if (value == "ByVertice")
        element->mapping = FBX::MAPPING_BYVERTICE;
      else if (value == "AllSame")
        element->mapping = FBX::MAPPING_ALLSAME;
      else
        DEBUG::Print(3, "QUORL::MODELFBX::ParseGeometryLayer", "Unknown mapping information type: %s", value.c_str());
    } else if (name == "ReferenceInformationType:") {
      if (value == "Direct")
        element->reference = FBX::REFERENCE_DIRECT;
      else if (value == "IndexToDirect")
        element->reference = FBX::REFERENCE_INDEXTODIRECT;
      else
        DEBUG::PrintW(3, "QUORL::MODELFBX::ParseGeometryLayer", u"Unknown reference information type: %ls",
                      GRPSTRING(value.c_str()).Get());
    } else if (dataName && name == dataName) {
      element->data = FBX::ReadDoubleArray(child->Body(), FBX::ArrayCount(value, conversion));
    } else if (indexName && name == indexName) {
      element->index = FBX::ReadIntArray(child->Body(), FBX::ArrayCount(value, conversion), conversion);
    }
  }
  return element;
}

// ============================================================ materials, textures and videos

FBX::MATERIAL* MODELFBX::ParseMaterial(FBX::BLOCK* block) {
  if (!block) return nullptr;
  bool fresh = false;
  FBX::MATERIAL* material = FindOrAdd(materials, block->id, fresh);
  if (!fresh) return material;
  material->id = block->id;
  // Stored as written, without CleanName. BuildMeshes uses this name to find the engine's material
  // in the library.
  material->name = block->Value(1);

  ParseBody(block);
  // Unlike ParseModel, this needs the exact name "Properties70:". A material without that child is
  // still registered and returned, with its initial colours.
  const auto properties = std::find_if(block->children.begin(), block->children.end(),
                                       [](const FBX::BLOCK* child) { return child->name == "Properties70:"; });
  if (properties == block->children.end()) return material;
  ParseBody(*properties);
  for (FBX::BLOCK* line : (*properties)->children) {
    const std::string& property = line->Value(0);
    if (property == "AmbientColor" || property == "DiffuseColor")
      ReadFloats(line, 4, material->diffuse, conversion);
    else if (property == "SpecularColor")
      ReadFloats(line, 4, material->specular, conversion);
    else if (property == "Emissive")
      ReadFloats(line, 4, material->emissive, conversion);
  }
  return material;
}

// Collects a texture's file references as text and opens no image. A solid colour, which has no
// picture file, is recorded as a description instead.
FBX::TEXTURE* MODELFBX::ParseTexture(FBX::BLOCK* block) {
  if (!block) return nullptr;
  bool fresh = false;
  FBX::TEXTURE* texture = FindOrAdd(textures, block->id, fresh);
  if (!fresh) return texture;
  texture->id = block->id;

  ParseBody(block);
  for (FBX::BLOCK* child : block->children) {
    if (child->name == "RelativeFilename:") {
      texture->relativeFilename = child->Value(0);
    } else if (child->name == "Media:") {
      // An empty "Media:" line does not erase a name read earlier.
      if (!child->Value(0).empty()) texture->media = child->Value(0);
    } else if (child->name == "Properties70:") {
      // The colour's four values are joined as text, without conversion: 1, 0, 0, 1 gives
      // "rgba(1,0,0,1)".
      ParseBody(child);
      for (FBX::BLOCK* line : child->children)
        if (line->Value(0) == "3dsMax|params|solidcolor")
          texture->description =
              "rgba(" + line->Value(4) + "," + line->Value(5) + "," + line->Value(6) + "," + line->Value(7) + ")";
    }
  }
  return texture;
}

// Walks the children in two phases: named lines up to "Content:", then the nameless lines behind
// it. The phase never switches back, so file names are picked up only when they precede the
// content.
FBX::VIDEO* MODELFBX::ParseVideo(FBX::BLOCK* block) {
  if (!block) return nullptr;
  bool fresh = false;
  FBX::VIDEO* video = FindOrAdd(videos, block->id, fresh);
  if (!fresh) return video;
  video->id = block->id;

  ParseBody(block);
  bool content = false;
  for (FBX::BLOCK* child : block->children) {
    if (content) {
      // The embedded data: the comma lines behind "Content:".
      if (!child->name.empty()) continue;
      MEASURE probe("QUORL::MODELFBX::ParseVideo");
      // Pieces are appended in file order and stay separate strings, so a user of the content has
      // to keep that order.
      video->content.push_back(child->Value(0));
    } else if (child->name == "Filename:") {
      video->filename = child->Value(0);
    } else if (child->name == "RelativeFilename:") {
      video->relativeFilename = child->Value(0);
    } else if (child->name == "Content:") {
      content = true;
    }
  }
  return video;
}

// ============================================================ cameras and lights

FBX::CAMERA* MODELFBX::ParseCamera(FBX::BLOCK* block) {
  if (!block) return nullptr;
  bool fresh = false;
  FBX::CAMERA* camera = FindOrAdd(cameras, block->id, fresh);
  if (!fresh) return camera;
  camera->id = block->id;
  camera->name = block->Value(1);

  ParseBody(block);
  for (FBX::BLOCK* child : block->children) {
    // Every child whose name contains "Properties" is read here, not just the first as in
    // ParseModel.
    if (FBX::Contains(child->name, "Properties") >= 0) {
      ParseBody(child);
      for (FBX::BLOCK* line : child->children) {
        const std::string& property = line->Value(0);
        // Selects the destination by property name, so that one conversion serves all six fields.
        // A null pointer marks a property the camera does not keep.
        float* field = property == "AspectWidth"    ? &camera->aspectWidth
                       : property == "AspectHeight" ? &camera->aspectHeight
                       : property == "FilmWidth"    ? &camera->filmWidth
                       : property == "FilmHeight"   ? &camera->filmHeight
                       : property == "FieldOfView"  ? &camera->fieldOfView
                       : property == "FocalLength"  ? &camera->focalLength
                                                    : nullptr;
        if (field) *field = FBX::ToFloat(line->Value(4), conversion);
      }
    }
    // These lines carry their coordinates directly, from value 0, without the four leading values
    // of a property line.
    if (child->name == "Position:")
      ReadFloats(child, 0, camera->position, conversion);
    else if (child->name == "Up:")
      ReadFloats(child, 0, camera->up, conversion);
    else if (child->name == "LookAt:")
      ReadFloats(child, 0, camera->lookAt, conversion);
  }
  return camera;
}

// Gathers the light's values from its property children and its "TypeFlags:" line. Intensity and
// multiplier are kept as separate fields and are not combined here.
FBX::LIGHT* MODELFBX::ParseLight(FBX::BLOCK* block) {
  if (!block) return nullptr;
  bool fresh = false;
  FBX::LIGHT* light = FindOrAdd(lights, block->id, fresh);
  if (!fresh) return light;
  light->id = block->id;
  light->name = block->Value(1);

  ParseBody(block);
  for (FBX::BLOCK* child : block->children) {
    if (FBX::Contains(child->name, "Properties") >= 0) {
      ParseBody(child);
      for (FBX::BLOCK* line : child->children) {
        const std::string& property = line->Value(0);
        if (property == "Intensity")
          light->intensity = FBX::ToFloat(line->Value(4), conversion);
        else if (property == "3dsMax|ParamBlock_0|Multiplier")
          light->multiplier = FBX::ToFloat(line->Value(4), conversion);
        else if (property == "3dsMax|ParamBlock_0|Color")
          ReadFloats(line, 4, light->color, conversion);
      }
    } else if (child->name == "TypeFlags:") {
      light->typeFlags = child->Value(0);
    }
  }
  return light;
}

// ============================================================ skins and clusters

FBX::SKIN::~SKIN() {
  // The skin owns its bind-pose entries, one set per skin. The clusters it lists are not deleted
  // here; ParseCluster registers them in the model's own map.
  for (auto& [node, entry] : bindPose) delete entry;
  bindPose.clear();
}

FBX::SKIN* MODELFBX::ParseSkin(FBX::BLOCK* block) {
  if (!block) return nullptr;
  bool fresh = false;
  FBX::SKIN* skin = FindOrAdd(skins, block->id, fresh);
  if (!fresh) return skin;
  skin->id = block->id;
  skin->name = block->Value(1);
  // Runs only for a new skin, so the pose is read into it once. BuildSkeleton walks the resulting
  // bindPose map to decide which clusters become bones.
  ParsePoseNodes(skin);
  return skin;
}

void MODELFBX::ParsePoseNodes(FBX::SKIN* skin) {
  if (!skin) return;
  // Every skin takes the first Pose block by id.
  const auto pose =
      std::find_if(blocks.begin(), blocks.end(), [](const auto& entry) { return entry.second->name == "Pose:"; });
  // Without a pose the map stays empty, and BuildSkeleton then makes a skeleton with no bones.
  if (pose == blocks.end()) return;
  ParseBody(pose->second);
  for (FBX::BLOCK* child : pose->second->children) {
    if (child->name != "PoseNode:") continue;
    ParseBody(child);
    FBX::POSENODE* entry = new FBX::POSENODE();
    // Taken before the insertion below, so the first node gets 0. BuildSkeleton copies this number
    // into the bone.
    entry->ordinal = int32_t(skin->bindPose.size());
    // The two children are recognised by position as well as name: "Node:" must be first and
    // "Matrix:" second. Otherwise the matching field keeps its initial value.
    if (!child->children.empty() && child->children[0]->name == "Node:")
      entry->nodeId = FBX::ToInt64(child->children[0]->Value(0), conversion);
    if (child->children.size() > 1 && child->children[1]->name == "Matrix:") {
      const FBX::BLOCK* matrix = child->children[1];
      const std::vector<double> values =
          FBX::ReadDoubleArray(matrix->Body(), FBX::ArrayCount(matrix->Value(0), conversion));
      // Zero-filled and copied up to 16 values, so SetFromDoubles can read a full matrix: 12
      // values in the file leave the last four at zero, and a longer list is cut.
      double elements[16] = {};
      std::copy_n(values.begin(), std::min<size_t>(values.size(), 16), elements);
      entry->matrix.SetFromDoubles(elements);
    }
    // Keyed by node id, which BuildSkeleton looks up among the models. When a node appears twice,
    // the later entry replaces the earlier one, which is freed first.
    FBX::POSENODE*& slot = skin->bindPose[entry->nodeId];
    delete slot;
    slot = entry;
  }
}

FBX::CLUSTER* MODELFBX::ParseCluster(FBX::BLOCK* block) {
  if (!block) return nullptr;
  // Must be read before FindOrAdd, which grows the map: the third cluster gets 2, not 3. The count
  // runs over all clusters of the model, not per skin, so ordinals can differ from positions in a
  // skin's list; MatchBoneIndices bridges the two.
  const int32_t ordinal = int32_t(clusters.size());
  bool fresh = false;
  FBX::CLUSTER* cluster = FindOrAdd(clusters, block->id, fresh);
  if (!fresh) return cluster;
  cluster->ordinal = ordinal;
  cluster->id = block->id;
  cluster->name = block->Value(1);

  ParseBody(block);
  for (FBX::BLOCK* child : block->children) {
    const std::string& name = child->name;
    // Indexes and weights pair up by position: entry m of one belongs to entry m of the other.
    // Their lengths are not compared here; CreateMesh uses the shorter one.
    if (name == "Indexes:")
      cluster->indexes = FBX::ReadIntArray(child->Body(), FBX::ArrayCount(child->Value(0), conversion), conversion);
    else if (name == "Weights:")
      cluster->weights = FBX::ReadDoubleArray(child->Body(), FBX::ArrayCount(child->Value(0), conversion));
    else if (name == "Transform:" || name == "TransformLink:") {
      // Always 16 values once read; a short body leaves zeros.
      std::vector<double>& matrix = name == "Transform:" ? cluster->transform : cluster->transformLink;
      // A matrix whose line is absent stays empty, and BuildSkeleton makes no bone for a cluster
      // lacking either one. Padding to 16 lets a short but present matrix pass that size test.
      matrix = FBX::ReadDoubleArray(child->Body(), 16);
      matrix.resize(16, 0.0);
    }
  }
  return cluster;
}

}  // namespace QUORL
