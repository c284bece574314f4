// QUORL::MODELGLTF: the reader's life cycle, Parse, and the JSON section
// readers that fill the document. Geometry is in MODELGLTFGEOMETRY.cpp,
// buffers, materials, nodes and skins in MODELGLTFSCENE.cpp.
//
// Keys "read always" give the JSON reader's empty value (0, 0.0, false,
// empty text) when absent; keys "read when present" leave the record's
// default. Nothing is range-checked here: the build steps check every index
// when they use it.
#include "MODELGLTF.h"

#include <algorithm>
#include <cstring>

#include "ENTITY.h"
#include "LOG.h"
#include "MODELBUDGET.h"
#include "OBJECT.h"

namespace QUORL {

namespace {

using JSONNODE = std::json::node;

// The member of the key, or null; unlike operator[] this never adds one.
JSONNODE* Member(JSONNODE& node, const char* key) {
  // The lookup only reads the tree, which lets Parse hand one shared empty node to every section
  // reader. The returned pointer refers into the tree itself, so it is good only while the
  // parent's children stay as they are.
  const auto found = node.children.find(key);
  return found == node.children.end() ? nullptr : &found->second;
}

// "Read always": the member converted, or the empty value when absent.
int32_t Int(JSONNODE& node, const char* key) {
  JSONNODE* member = Member(node, key);
  return member ? static_cast<int32_t>(static_cast<int>(*member)) : 0;
}
std::string Text(JSONNODE& node, const char* key) {
  JSONNODE* member = Member(node, key);
  return member ? static_cast<std::string>(std::as_const(*member)) : std::string();
}
// A uri names a file: read as the characters its JSON string stands for,
// so that "sub\/buffer.bin" is sub/buffer.bin (the tree keeps strings as
// written; other texts, names among them, are kept so).
std::string Uri(JSONNODE& node) {
  JSONNODE* member = Member(node, "uri");
  return member ? std::json::unescape(member->value.view()) : std::string();
}

// "Read when present": the target keeps its default without the key.
void IntIf(JSONNODE& node, const char* key, int32_t& target) {
  if (JSONNODE* member = Member(node, key)) target = static_cast<int>(*member);
}
void FloatIf(JSONNODE& node, const char* key, float& target) {
  if (JSONNODE* member = Member(node, key)) target = static_cast<float>(*member);
}

// Up to `count` numbers of an array member; missing elements keep the
// defaults already in the target, surplus ones are ignored.
void FloatsIf(JSONNODE& node, const char* key, float* target, size_t count) {
  JSONNODE* member = Member(node, key);
  if (!member) return;
  // With count 3 and an array of two numbers, n is 2: x and y are replaced and z keeps its
  // default. An array of five gives n = 3, so the target is never written past count.
  const size_t n = std::min(count, member->elements.size());
  for (size_t i = 0; i < n; i++) target[i] = static_cast<float>(member->elements[i]);
}

void IndicesIf(JSONNODE& node, const char* key, std::vector<int32_t>& target) {
  JSONNODE* member = Member(node, key);
  if (!member) return;
  // Indices are appended in file order. The target is not cleared first, so callers pass the
  // vector of a fresh record.
  for (JSONNODE& element : member->elements) target.push_back(static_cast<int>(element));
}

GLTF::TEXTUREINFO ReadTextureInfo(JSONNODE& node, bool withScale) {
  GLTF::TEXTUREINFO info;
  // The index is read always, so a texture object without one refers to texture 0. The callers
  // therefore test for the texture object itself before they call this, and a material without
  // that object keeps the record's default.
  info.index = Int(node, "index");
  if (withScale) {
    FloatIf(node, "scale", info.scale);
    FloatIf(node, "strength", info.strength);
  }
  return info;
}

// Calls the element reader for every element of the array member.
template <class RECORD, class READ>
bool ReadArray(JSONNODE& node, std::vector<RECORD>& into, READ read) {
  // The budget is asked before any memory is reserved, and a refusal leaves the list untouched.
  // The charge covers the records themselves, not the strings and vectors that the element readers
  // fill inside them.
  if (!MODELBUDGET::Charge(node.elements.size() * sizeof(RECORD), "its glTF records", "QUORL::MODELGLTF::Parse"))
    return false;
  into.reserve(into.size() + node.elements.size());
  // One record is pushed per element, in file order and without skipping any. The rest of the file
  // refers to records by position, so dropping a bad element here would shift every later index.
  for (JSONNODE& element : node.elements) into.push_back(read(element));
  return true;
}

// The code is the position in this table, and GLTF::ComponentCount indexes its own table with it,
// so both must keep the same order. "VEC3" gives 2, and counts[2] is 3 components. An absent or
// unknown name gives 0 and counts as SCALAR.
int32_t TypeCode(const std::string& type) {
  static const char* const names[] = {"SCALAR", "VEC2", "VEC3", "VEC4", "MAT2", "MAT3", "MAT4"};
  for (int32_t i = 0; i < 7; i++)
    if (type == names[i]) return i;
  return 0;
}

// Bytes per component for glTF's component types: bytes, shorts, then unsigned int and float. A
// VEC3 of type 5126 thus takes 3 * 4 = 12 bytes. An unknown type counts as one byte.
int32_t ComponentSize(int32_t componentType) {
  switch (componentType) {
    case 5120:
    case 5121: return 1;
    case 5122:
    case 5123: return 2;
    case 5125:
    case 5126: return 4;
    default: return 1;
  }
}

}  // namespace

int32_t GLTF::ComponentCount(int32_t type) {
  // Indexed by the codes of TypeCode: the last entry, 16, belongs to MAT4 with code 6. A code
  // outside 0 to 6 gives 1, so callers never get a count of zero.
  static const int32_t counts[] = {1, 2, 3, 4, 4, 9, 16};
  return type >= 0 && type < 7 ? counts[type] : 1;
}

// ================================================================ life cycle

MODELGLTF::MODELGLTF(const char* name) { delete MODEL::Load(name, 0, 0); }

MODELGLTF::~MODELGLTF() { Reset(); }

// Gives the build steps an object to work with even when CreateObject was not called. The stand-by
// object is made on first use and held by the reader. Once CreateObject has run, later calls
// return the real object, and what went to the stand-by one stays there.
OBJECT& MODELGLTF::Owner() {
  if (object) return *object;
  if (!strays) strays = std::make_unique<OBJECT>();
  return *strays;
}

bool MODELGLTF::CreateObject(int32_t) {
  // A second call keeps the object already made, so nothing attached to it is lost. The name is
  // taken from fileName at this moment, so fileName has to be set before the first call.
  if (!object) {
    object = OBJECT::Create();
    object->name = fileName;
  }
  return true;
}

bool MODELGLTF::CheckFormat(const char* data, std::string& error) {
  // Only the first byte is looked at, so text that begins with white space is refused too, as is
  // empty text. Whether the rest is valid JSON is found out in Parse.
  if (data && data[0] == '{') return true;
  error = "The file does not seem to be a GLTF ascii.";
  return false;
}

// Works in two phases: the section readers copy the JSON into document, then the build steps turn
// document into the model. False means the text or a section was refused, in which case no build
// step has run. The results of the build steps are not looked at, so true does not promise that
// each of them succeeded.
bool MODELGLTF::Parse(const std::string& text) {
  document.root = MODELBUDGET::ParseJSON(text.data(), text.size(), modelPath.empty() ? fileName : modelPath,
                                         "QUORL::MODELGLTF::Parse");
  JSONNODE& root = document.root;
  // A refused text (its line names the file) is no empty document.
  if (root.name == "invalid json") return false;
  // Stands in for every absent section: it has no elements, so the array readers add no records,
  // and as a scene number it reads as 0. All absent sections share it, so a section reader must
  // not write to its node.
  JSONNODE empty;
  auto section = [&](const char* key) -> JSONNODE& {
    JSONNODE* member = Member(root, key);
    return member ? *member : empty;
  };
  // The chain stops at the first reader that returns false, which in practice is a refused charge
  // in ReadArray. The readers store indices without following them, so a section may refer to one
  // that is read later.
  const bool read = ParseAsset(section("asset")) && ParseDefaultScene(section("scene")) &&
                    ParseScenes(section("scenes")) && ParseNodes(section("nodes")) && ParseMeshes(section("meshes")) &&
                    ParseAccessors(section("accessors")) && ParseMaterials(section("materials")) &&
                    ParseTextures(section("textures")) && ParseSamplers(section("samplers")) &&
                    ParseImages(section("images")) && ParseSkins(section("skins")) &&
                    ParseBufferViews(section("bufferViews")) && ParseBuffers(section("buffers")) &&
                    ParseAnimations(section("animations"));
  if (!read) return false;

  // The order matters from here on. Sampler keys are read through accessors, so the buffer bytes
  // must be there first. Animations come last because their channels look up the nodes, materials,
  // morphs and entities that the earlier steps register.
  LoadBufferData();
  LoadSamplerData();
  BuildStreams();
  BuildMorphTargets();
  BuildMaterials();
  BuildVertices();
  BuildNodes();
  BuildSkins();
  BuildAnimations();
  // Without a prior CreateObject there is no object and no entity to visit.
  if (object)
    for (ENTITY* entity : object->GetEntities()) entity->SelectShader();
  return true;
}

// ================================================================ small readers

bool MODELGLTF::ReadVec3(float* vector, JSONNODE& node) {
  // All or nothing, unlike FloatsIf: an emissiveFactor of two numbers leaves the whole default in
  // place instead of mixing file values with defaults. Surplus numbers are ignored.
  if (node.elements.size() < 3) return false;
  for (size_t i = 0; i < 3; i++) vector[i] = static_cast<float>(node.elements[i]);
  return true;
}

bool MODELGLTF::ReadVec4(float* vector, JSONNODE& node) {
  // The same rule for four: a baseColorFactor given as three numbers is ignored entirely, and the
  // material keeps its default colour.
  if (node.elements.size() < 4) return false;
  for (size_t i = 0; i < 4; i++) vector[i] = static_cast<float>(node.elements[i]);
  return true;
}

bool MODELGLTF::ParseAsset(JSONNODE& node) {
  document.asset.generator = Text(node, "generator");
  document.asset.version = Text(node, "version");
  document.asset.copyright = Text(node, "copyright");
  document.asset.minVersion = Text(node, "minVersion");
  return true;
}

bool MODELGLTF::ParseDefaultScene(JSONNODE& node) {
  // The section is the number itself, not an object. Without the key this becomes 0, the first
  // scene.
  defaultScene = static_cast<int>(node);
  return true;
}

// ================================================================ array sections

bool MODELGLTF::ParseScenes(JSONNODE& node) {
  return ReadArray(node, document.scenes, [this](JSONNODE& e) { return ParseScene(e); });
}
bool MODELGLTF::ParseNodes(JSONNODE& node) {
  return ReadArray(node, document.nodes, [this](JSONNODE& e) { return ParseNode(e); });
}
bool MODELGLTF::ParseMeshes(JSONNODE& node) {
  return ReadArray(node, document.meshes, [this](JSONNODE& e) { return ParseMesh(e); });
}
bool MODELGLTF::ParseAccessors(JSONNODE& node) {
  return ReadArray(node, document.accessors, [this](JSONNODE& e) { return ParseAccessor(e); });
}
bool MODELGLTF::ParseMaterials(JSONNODE& node) {
  return ReadArray(node, document.materials, [this](JSONNODE& e) { return ParseMaterial(e); });
}
bool MODELGLTF::ParseTextures(JSONNODE& node) {
  return ReadArray(node, document.textures, [this](JSONNODE& e) { return ParseTexture(e); });
}
bool MODELGLTF::ParseSamplers(JSONNODE& node) {
  return ReadArray(node, document.samplers, [this](JSONNODE& e) { return ParseSampler(e); });
}
bool MODELGLTF::ParseImages(JSONNODE& node) {
  return ReadArray(node, document.images, [this](JSONNODE& e) { return ParseImage(e); });
}
bool MODELGLTF::ParseAnimations(JSONNODE& node) {
  return ReadArray(node, document.animations, [this](JSONNODE& e) { return ParseAnimation(e); });
}
bool MODELGLTF::ParseSkins(JSONNODE& node) {
  return ReadArray(node, document.skins, [this](JSONNODE& e) { return ParseSkin(e); });
}
bool MODELGLTF::ParseBufferViews(JSONNODE& node) {
  return ReadArray(node, document.bufferViews, [this](JSONNODE& e) { return ParseBufferView(e); });
}
bool MODELGLTF::ParseBuffers(JSONNODE& node) {
  return ReadArray(node, document.buffers, [this](JSONNODE& e) { return ParseBuffer(e); });
}

// ================================================================ element readers

GLTF::SCENE MODELGLTF::ParseScene(JSONNODE& node) {
  GLTF::SCENE scene;
  scene.name = Text(node, "name");
  IndicesIf(node, "nodes", scene.nodes);
  return scene;
}

GLTF::NODE MODELGLTF::ParseNode(JSONNODE& node) {
  GLTF::NODE record;
  record.name = Text(node, "name");
  IndicesIf(node, "children", record.children);
  IntIf(node, "camera", record.camera);
  IntIf(node, "mesh", record.mesh);
  IntIf(node, "skin", record.skin);
  FloatsIf(node, "translation", record.translation, 3);
  FloatsIf(node, "rotation", record.rotation, 4);
  FloatsIf(node, "scale", record.scale, 3);
  if (Member(node, "matrix")) {
    // The flag follows the key and not the number of elements, so an empty matrix array sets it
    // too. Translation, rotation and scale are read independently of it, and the record can hold
    // both forms.
    record.hasMatrix = true;
    // A short matrix leaves zeros behind its last number.
    FloatsIf(node, "matrix", record.matrix, 16);
  }
  return record;
}

GLTF::MESH MODELGLTF::ParseMesh(JSONNODE& node) {
  GLTF::MESH mesh;
  mesh.name = Text(node, "name");
  // Primitives keep their file order. The weights are stored as found and are not matched here
  // against the number of morph targets.
  if (JSONNODE* primitives = Member(node, "primitives"))
    for (JSONNODE& primitive : primitives->elements) mesh.primitives.push_back(ParsePrimitive(primitive));
  if (JSONNODE* weights = Member(node, "weights"))
    for (JSONNODE& weight : weights->elements) mesh.weights.push_back(static_cast<float>(weight));
  return mesh;
}

GLTF::PRIMITIVE MODELGLTF::ParsePrimitive(JSONNODE& node) {
  GLTF::PRIMITIVE primitive;
  // The flag is what tells a primitive that uses material 0 from one that names no material.
  if (JSONNODE* material = Member(node, "material")) {
    primitive.hasMaterial = true;
    primitive.material = static_cast<int>(*material);
  }
  if (JSONNODE* indices = Member(node, "indices")) {
    primitive.indices = static_cast<int>(*indices);
  } else {
    // Only a log line: the primitive is still returned, with the record's default for indices.
    DEBUG::Print(1, "QUORL::MODELGLTF::ParsePrimitive", "%s", "Primitives without indices");
  }
  // Each attribute name, such as TEXCOORD_0, is kept as the key to its accessor index. No name is
  // filtered out here.
  if (JSONNODE* attributes = Member(node, "attributes"))
    for (auto& [name, value] : attributes->children) primitive.attributes[name.str()] = static_cast<int>(value);
  if (JSONNODE* targets = Member(node, "targets"))
    for (JSONNODE& target : targets->elements) {
      GLTF::TARGET record = ParseMorphTargets(target);
      // The number is the list's size before the push, so the first target gets 0 and the second
      // 1. Morph weights are matched to targets by this same order.
      record.number = static_cast<int32_t>(primitive.targets.size());
      primitive.targets.push_back(record);
    }
  return primitive;
}

GLTF::TARGET MODELGLTF::ParseMorphTargets(JSONNODE& node) {
  GLTF::TARGET target;
  IntIf(node, "POSITION", target.POSITION);
  IntIf(node, "NORMAL", target.NORMAL);
  IntIf(node, "TANGENT", target.TANGENT);
  return target;
}

GLTF::ACCESSOR MODELGLTF::ParseAccessor(JSONNODE& node) {
  GLTF::ACCESSOR accessor;
  accessor.hasBufferView = Member(node, "bufferView") != nullptr;
  // The value -1 stands for no view. Int alone would give 0 for an absent key, which is the valid
  // index of the first view.
  accessor.bufferView = accessor.hasBufferView ? Int(node, "bufferView") : -1;
  if (JSONNODE* sparse = Member(node, "sparse")) {
    accessor.sparse.count = Int(*sparse, "count");
    if (JSONNODE* indices = Member(*sparse, "indices")) {
      // As above, a missing view becomes -1 and not view 0. If the indices or values object is
      // absent altogether, its fields keep the record's defaults.
      accessor.sparse.indicesView = Member(*indices, "bufferView") ? Int(*indices, "bufferView") : -1;
      JSONNODE* at = Member(*indices, "byteOffset");
      accessor.sparse.indicesOffset = at ? static_cast<unsigned long long>(*at) : 0;
      accessor.sparse.indicesType = Int(*indices, "componentType");
    }
    if (JSONNODE* values = Member(*sparse, "values")) {
      accessor.sparse.valuesView = Member(*values, "bufferView") ? Int(*values, "bufferView") : -1;
      JSONNODE* at = Member(*values, "byteOffset");
      accessor.sparse.valuesOffset = at ? static_cast<unsigned long long>(*at) : 0;
    }
  }
  JSONNODE* offset = Member(node, "byteOffset");
  accessor.byteOffset = offset ? static_cast<unsigned long long>(*offset) : 0;
  IntIf(node, "componentType", accessor.componentType);
  // Must follow the line that reads componentType, as it is derived from it: 5123 gives 2 bytes.
  // Without the key the size comes from the record's default type.
  accessor.componentSize = ComponentSize(accessor.componentType);
  accessor.count = Int(node, "count");
  accessor.type = TypeCode(Text(node, "type"));
  JSONNODE* normalized = Member(node, "normalized");
  accessor.normalized = normalized && static_cast<bool>(*normalized);
  return accessor;
}

GLTF::MATERIAL MODELGLTF::ParseMaterial(JSONNODE& node) {
  GLTF::MATERIAL material;
  material.name = Text(node, "name");
  if (JSONNODE* pbr = Member(node, "pbrMetallicRoughness")) {
    // The workflow number tells which of the two blocks describes the surface: 0 for
    // metallic-roughness, 1 for specular-glossiness. With neither block in the file it keeps the
    // record's default.
    material.workflow = 0;
    GLTF::PBRMETALLICROUGHNESS& block = material.pbrMetallicRoughness;
    if (JSONNODE* factor = Member(*pbr, "baseColorFactor")) ReadVec4(block.baseColorFactor, *factor);
    if (JSONNODE* texture = Member(*pbr, "baseColorTexture")) block.baseColorTexture = ReadTextureInfo(*texture, false);
    FloatIf(*pbr, "metallicFactor", block.metallicFactor);
    FloatIf(*pbr, "roughnessFactor", block.roughnessFactor);
    if (JSONNODE* texture = Member(*pbr, "metallicRoughnessTexture"))
      block.metallicRoughnessTexture = ReadTextureInfo(*texture, false);
  }
  if (JSONNODE* texture = Member(node, "normalTexture")) material.normalTexture = ReadTextureInfo(*texture, true);
  if (JSONNODE* texture = Member(node, "occlusionTexture")) material.occlusionTexture = ReadTextureInfo(*texture, true);
  if (JSONNODE* factor = Member(node, "emissiveFactor")) ReadVec3(material.emissiveFactor, *factor);
  if (JSONNODE* texture = Member(node, "emissiveTexture")) material.emissiveTexture = ReadTextureInfo(*texture, true);
  // Read always, so a material without the key ends up with empty text here, whatever default the
  // record had. Code that compares the mode has to expect that.
  material.alphaMode = Text(node, "alphaMode");
  FloatIf(node, "alphaCutoff", material.alphaCutoff);
  if (JSONNODE* sided = Member(node, "doubleSided")) material.doubleSided = static_cast<bool>(*sided);
  if (JSONNODE* extensions = Member(node, "extensions"))
    if (JSONNODE* gloss = Member(*extensions, "KHR_materials_pbrSpecularGlossiness")) {
      // Set after the metallic-roughness block was read, so the extension wins when a material
      // carries both. The values of the other block stay in the record.
      material.workflow = 1;
      GLTF::PBRSPECULARGLOSSINESS& block = material.pbrSpecularGlossiness;
      if (JSONNODE* texture = Member(*gloss, "diffuseTexture")) block.diffuseTexture = ReadTextureInfo(*texture, false);
      if (JSONNODE* texture = Member(*gloss, "specularGlossinessTexture"))
        block.specularGlossinessTexture = ReadTextureInfo(*texture, false);
    }
  return material;
}

GLTF::TEXTURE MODELGLTF::ParseTexture(JSONNODE& node) {
  GLTF::TEXTURE texture;
  IntIf(node, "sampler", texture.sampler);
  IntIf(node, "source", texture.source);
  return texture;
}

GLTF::SAMPLER MODELGLTF::ParseSampler(JSONNODE& node) {
  GLTF::SAMPLER sampler;
  IntIf(node, "magFilter", sampler.magFilter);
  IntIf(node, "minFilter", sampler.minFilter);
  IntIf(node, "wrapS", sampler.wrapS);
  IntIf(node, "wrapT", sampler.wrapT);
  return sampler;
}

GLTF::IMAGE MODELGLTF::ParseImage(JSONNODE& node) {
  GLTF::IMAGE image;
  image.uri = Uri(node);
  // Absent reads as 0, which is also a valid view, so this field alone does not show that the
  // image lies in a buffer. The uri has to be considered as well.
  image.bufferView = Int(node, "bufferView");
  image.mimeType = Text(node, "mimeType");
  return image;
}

GLTF::ANIMATION MODELGLTF::ParseAnimation(JSONNODE& node) {
  GLTF::ANIMATION animation;
  animation.name = Text(node, "name");
  // A channel's sampler number counts within this animation's own samplers, not within the
  // document's texture samplers. Only accessor indices are stored here; LoadSamplerData fills in
  // the keys later.
  if (JSONNODE* channels = Member(node, "channels"))
    for (JSONNODE& channel : channels->elements) animation.channels.push_back(ParseChannel(channel));
  if (JSONNODE* samplers = Member(node, "samplers"))
    for (JSONNODE& sampler : samplers->elements) animation.samplers.push_back(ParseAnimationSampler(sampler));
  return animation;
}

GLTF::CHANNEL MODELGLTF::ParseChannel(JSONNODE& node) {
  GLTF::CHANNEL channel;
  IntIf(node, "sampler", channel.sampler);
  // Without a target the path stays as the record has it, and BuildClip finds no property to
  // animate. A pointer such as "/materials/2/pbrMetallicRoughness/baseColorFactor" is stored
  // whole; ResolvePointer later splits it at the slashes into five parts, the first one empty, and
  // takes "2" as the material index.
  if (JSONNODE* target = Member(node, "target")) {
    channel.node = Int(*target, "node");
    channel.path = Text(*target, "path");
    if (channel.path == "pointer")
      if (JSONNODE* extensions = Member(*target, "extensions"))
        if (JSONNODE* pointer = Member(*extensions, "KHR_animation_pointer"))
          channel.pointer = Text(*pointer, "pointer");
  }
  return channel;
}

GLTF::ANIMATIONSAMPLER MODELGLTF::ParseAnimationSampler(JSONNODE& node) {
  GLTF::ANIMATIONSAMPLER sampler;
  // Both are accessor indices, of the key times and of the key values. A missing one reads as
  // accessor 0.
  sampler.input = Int(node, "input");
  sampler.output = Int(node, "output");
  sampler.interpolation = Text(node, "interpolation");
  return sampler;
}

GLTF::SKIN MODELGLTF::ParseSkin(JSONNODE& node) {
  GLTF::SKIN skin;
  IntIf(node, "inverseBindMatrices", skin.inverseBindMatrices);
  IntIf(node, "skeleton", skin.skeleton);
  // The order of the joints must be kept: vertices name joints by their position in this list, and
  // the inverse bind matrices follow the same order.
  IndicesIf(node, "joints", skin.joints);
  return skin;
}

GLTF::BUFFERVIEW MODELGLTF::ParseBufferView(JSONNODE& node) {
  GLTF::BUFFERVIEW view;
  view.buffer = Int(node, "buffer");
  view.byteOffset = Int(node, "byteOffset");
  view.byteLength = Int(node, "byteLength");
  // In glTF an absent stride means tightly packed elements, so the 0 stored here stands for that
  // and is no distance to step by.
  view.byteStride = Int(node, "byteStride");
  view.target = Int(node, "target");
  return view;
}

GLTF::BUFFER MODELGLTF::ParseBuffer(JSONNODE& node) {
  GLTF::BUFFER buffer;
  // Empty when the buffer names no file, as with the buffer that a binary glTF carries in its own
  // chunk.
  buffer.uri = Uri(node);
  buffer.byteLength = Int(node, "byteLength");
  buffer.name = Text(node, "name");
  return buffer;
}

}  // namespace QUORL
