// QUORL::MODELGLTF: the reader of glTF 2.0 models in their JSON form
// (".gltf"), and the records it reads the JSON into (namespace QUORL::GLTF).
//
// Parse works in two phases. The JSON text becomes a plain document of
// records (GLTF::DOCUMENT) that refer to each other by index (-1: none);
// no value is checked while parsing. The build steps then load the external
// buffer files, decode accessors into streams, make one QUORL::MESH per
// primitive, the morph targets, the materials (shared by name across the
// process through the material library), one node per glTF node with an
// entity for each node that has a mesh, and one skeleton per skin. Every
// step is virtual so that a derived reader (GLB) replaces single steps.
//
// The file is untrusted: every index is range-checked when it is used (a bad
// one is skipped with a log line), an accessor is decoded only when all its
// elements lie inside its buffer, and integer-typed vertex data is converted
// by its component type. Handedness: normals and tangents get their z
// negated, node rotations are handed over as (x, y, z, -w); positions and
// texture coordinates are kept as the file has them.
//
// The reader makes no GL call (meshes, textures and morph buffers reach GL
// at their first draw). What it builds belongs to the target object (its
// nodes, meshes, morphs, entities, skeletons and animation set, handed over
// with OBJECT::Adopt as each step ends) and the libraries (materials,
// textures); the reader's lists only point to it. Without a target object
// the nodes, meshes and morphs stay the reader's and die with it.
//
// Sections: records; the reader (parsing, geometry, scene building).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ANIMATION.h"
#include "JSON.h"
#include "MODEL.h"

class GRPFILE;

namespace QUORL {

class ENTITY;
class MATERIAL;
class MESH;
class MORPH;
class NODE;
class SKELETON;
class TEXTURE;

namespace GLTF {

// True when index names an entry of list; every index read from a file is
// checked with it before use.
template <class LIST>
bool InRange(int32_t index, const LIST& list) {
  return index >= 0 && static_cast<size_t>(index) < list.size();
}

// A uri as the file name it stands for: every "%" followed by two hex
// digits becomes the byte they give; anything else, a "%" without two hex
// digits or a "+" included, stays as written. The records' uris have their
// JSON escapes decoded already: "\u0025" is a "%" like any other.
std::string DecodeURI(const std::string& uri);

// An allocator that leaves new elements of trivial types uninitialised, for
// byte arrays that are filled by a read right after they are sized.
template <class T>
struct UNZEROED : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UNZEROED<U>;
  };
  UNZEROED() = default;
  template <class U>
  UNZEROED(const UNZEROED<U>&)
  noexcept {}
  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... ARGS>
  void construct(U* at, ARGS&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<ARGS>(args)...);
  }
};
using BYTES = std::vector<uint8_t, UNZEROED<uint8_t>>;

// ================================================================ records

struct ASSET {
  std::string generator;
  std::string version;
  std::string minVersion;
  std::string copyright;
};

struct SCENE {
  std::string name;
  std::vector<int32_t> nodes;
};

struct NODE {
  std::string name;
  std::vector<int32_t> children;
  int32_t mesh = -1;
  int32_t camera = -1;
  int32_t skin = -1;
  float translation[3] = {0, 0, 0};
  float rotation[4] = {0, 0, 0, 1};  // x, y, z, w
  float scale[3] = {1, 1, 1};
  bool hasMatrix = false;
  float matrix[16] = {};  // column-major, as in the file
};

struct TARGET {
  int32_t number = 0;
  int32_t POSITION = -1;
  int32_t NORMAL = -1;
  int32_t TANGENT = -1;
};

// One decoded accessor: count elements of `components` values each, every
// value `componentSize` bytes, stored without gaps: in `data`, or, for an
// accessor whose elements lie tightly packed in its buffer, where they lie
// (`view`, into a buffer of the document, which outlives its streams).
// Bytes() and Size() are the values wherever they are.
struct STREAM {
  std::string name;
  int32_t count = 0;
  int32_t components = 0;
  int32_t componentSize = 0;
  int32_t stride = 0;
  int32_t componentType = 0;  // the accessor's, for conversions
  bool normalized = false;    // the accessor's, for conversions
  std::vector<uint8_t> data;
  const uint8_t* view = nullptr;  // not owned; null: the values are in data
  size_t viewSize = 0;
  size_t dataSize = 0;  // bytes of an embedded image (GLB only)

  const uint8_t* Bytes() const { return view ? view : data.data(); }
  size_t Size() const { return view ? viewSize : data.size(); }

  // Value k (element k / components, component k % components) as a float:
  // floats as they are, integers by their component type (scaled to
  // [0, 1] or [-1, 1] when normalized). 0 past the end.
  float Float(size_t k) const;
  // Value k as an unsigned integer of the stored size. 0 past the end.
  uint32_t Unsigned(size_t k) const;
};

// Each primitive keeps its own streams: a mesh's primitives are separate
// draws with their own vertices, indices and material.
struct PRIMITIVE {
  std::map<std::string, int32_t> attributes;
  bool hasMaterial = false;
  int32_t material = 0;
  int32_t indices = -1;
  std::vector<TARGET> targets;
  // Its attribute streams and "INDICES", made by BuildStreams.
  std::map<std::string, STREAM> streams;
  // An accessor of it (attribute or indices) names nothing, or its
  // elements lie outside their buffer: the primitive is not built.
  bool broken = false;
};

struct MESH {
  std::string name;
  std::vector<PRIMITIVE> primitives;
  std::vector<float> weights;
};

// The elements of an accessor that a "sparse" block replaces: `count`
// element indices (componentType 5121, 5123 or 5125) in one view and as
// many elements in another. count 0: none.
struct SPARSE {
  int32_t count = 0;
  int32_t indicesView = -1;
  uint64_t indicesOffset = 0;
  int32_t indicesType = 0;
  int32_t valuesView = -1;
  uint64_t valuesOffset = 0;
};

struct ACCESSOR {
  int32_t bufferView = -1;
  bool hasBufferView = false;  // without one every element is zero
  SPARSE sparse;
  uint64_t byteOffset = 0;
  int32_t componentType = 5120;
  int32_t componentSize = 1;
  int32_t count = 0;
  int32_t type = 0;  // 0 SCALAR, 1 VEC2, 2 VEC3, 3 VEC4, 4 MAT2, 5 MAT3, 6 MAT4
  bool normalized = false;
};

struct TEXTUREINFO {
  int32_t index = -1;
  float scale = 1.0f;
  float strength = 1.0f;
};

struct PBRMETALLICROUGHNESS {
  float baseColorFactor[4] = {1, 1, 1, 1};
  TEXTUREINFO baseColorTexture;
  float metallicFactor = 1.0f;
  float roughnessFactor = 1.0f;
  TEXTUREINFO metallicRoughnessTexture;
};

struct PBRSPECULARGLOSSINESS {
  float diffuseFactor[4] = {1, 1, 1, 1};
  TEXTUREINFO diffuseTexture;
  float specularFactor[3] = {1, 1, 1};
  float glossinessFactor = 1.0f;
  TEXTUREINFO specularGlossinessTexture;
};

struct MATERIAL {
  std::string name;
  int32_t workflow = 0;  // 0 metallic-roughness, 1 specular-glossiness
  PBRMETALLICROUGHNESS pbrMetallicRoughness;
  PBRSPECULARGLOSSINESS pbrSpecularGlossiness;
  TEXTUREINFO normalTexture;
  TEXTUREINFO occlusionTexture;
  TEXTUREINFO emissiveTexture;
  float emissiveFactor[3] = {0, 0, 0};
  std::string alphaMode = "OPAQUE";
  float alphaCutoff = 0.5f;
  bool doubleSided = false;
};

struct TEXTURE {
  int32_t sampler = -1;
  int32_t source = -1;
};

struct SAMPLER {
  int32_t magFilter = -1;
  int32_t minFilter = -1;
  int32_t wrapS = 10497;
  int32_t wrapT = 10497;
};

struct IMAGE {
  std::string uri;
  int32_t bufferView = -1;
  std::string mimeType;
};

struct SKIN {
  int32_t inverseBindMatrices = -1;
  int32_t skeleton = -1;
  std::vector<int32_t> joints;
};

struct CHANNEL {
  int32_t sampler = -1;
  int32_t node = -1;
  std::string path;
  std::string pointer;
};

struct ANIMATIONSAMPLER {
  int32_t input = 0;
  int32_t output = 0;
  std::string interpolation;
  std::vector<float> keyTimes;
  std::vector<std::vector<float>> keyValues;
  int32_t inputComponents = 0;
  int32_t outputComponents = 0;
};

struct ANIMATION {
  std::string name;
  std::vector<CHANNEL> channels;
  std::vector<ANIMATIONSAMPLER> samplers;
};

struct BUFFERVIEW {
  int32_t buffer = 0;
  int32_t byteOffset = 0;
  int32_t byteLength = 0;
  int32_t byteStride = 0;  // 0: tightly packed
  int32_t target = 0;
};

struct BUFFER {
  std::string uri;
  int32_t byteLength = 0;
  std::string name;
  BYTES data;  // sized, then filled: never zeroed first
};

struct DOCUMENT {
  std::json::node root;
  ASSET asset;
  std::vector<SCENE> scenes;
  std::vector<NODE> nodes;
  std::vector<MESH> meshes;
  std::vector<ACCESSOR> accessors;
  std::vector<MATERIAL> materials;
  std::vector<TEXTURE> textures;
  std::vector<SAMPLER> samplers;
  std::vector<IMAGE> images;
  std::vector<ANIMATION> animations;
  std::vector<SKIN> skins;
  std::vector<BUFFERVIEW> bufferViews;
  std::vector<BUFFER> buffers;
};

// Components of an accessor type code (SCALAR 1 ... MAT4 16).
int32_t ComponentCount(int32_t type);

}  // namespace GLTF

// ================================================================ the reader

class MODELGLTF : public MODEL {
 public:
  MODELGLTF() = default;
  // Hands the name to MODEL::Load and drops what it answers.
  explicit MODELGLTF(const char* name);
  ~MODELGLTF() override;
  MODELGLTF(const MODELGLTF&) = delete;
  MODELGLTF& operator=(const MODELGLTF&) = delete;

  // A target object named after the file, unless one is set. True.
  bool CreateObject(int32_t clip) override;
  // The whole read: the JSON into the document, then every build step.
  bool Parse(const std::string& text) override;
  // The text must begin with "{" (no blank, line break or BOM before it).
  bool CheckFormat(const char* data, std::string& error) override;

  // ------------------------------------------------------------ parsing
  virtual bool ReadVec3(float* vector, std::json::node& node);
  virtual bool ReadVec4(float* vector, std::json::node& node);
  virtual void Reset() {}
  virtual bool ParseAsset(std::json::node& node);
  virtual bool ParseDefaultScene(std::json::node& node);
  virtual bool ParseScenes(std::json::node& node);
  virtual GLTF::SCENE ParseScene(std::json::node& node);
  virtual bool ParseNodes(std::json::node& node);
  virtual GLTF::NODE ParseNode(std::json::node& node);
  virtual bool ParseMeshes(std::json::node& node);
  virtual GLTF::MESH ParseMesh(std::json::node& node);
  virtual GLTF::PRIMITIVE ParsePrimitive(std::json::node& node);
  virtual GLTF::TARGET ParseMorphTargets(std::json::node& node);
  virtual bool ParseAccessors(std::json::node& node);
  virtual GLTF::ACCESSOR ParseAccessor(std::json::node& node);
  virtual bool ParseMaterials(std::json::node& node);
  virtual GLTF::MATERIAL ParseMaterial(std::json::node& node);
  virtual bool ParseTextures(std::json::node& node);
  virtual GLTF::TEXTURE ParseTexture(std::json::node& node);
  virtual bool ParseSamplers(std::json::node& node);
  virtual GLTF::SAMPLER ParseSampler(std::json::node& node);
  virtual bool ParseImages(std::json::node& node);
  virtual GLTF::IMAGE ParseImage(std::json::node& node);
  virtual bool ParseAnimations(std::json::node& node);
  virtual GLTF::ANIMATION ParseAnimation(std::json::node& node);
  virtual GLTF::CHANNEL ParseChannel(std::json::node& node);
  virtual GLTF::ANIMATIONSAMPLER ParseAnimationSampler(std::json::node& node);
  virtual bool ParseSkins(std::json::node& node);
  virtual GLTF::SKIN ParseSkin(std::json::node& node);
  virtual bool ParseBufferViews(std::json::node& node);
  virtual GLTF::BUFFERVIEW ParseBufferView(std::json::node& node);
  virtual bool ParseBuffers(std::json::node& node);
  virtual GLTF::BUFFER ParseBuffer(std::json::node& node);

  // ------------------------------------------------------------ buffers
  // Every buffer in order; false at the first that fails (the later ones
  // stay unloaded), after "Error cargando buffer: <uri>" on stderr.
  virtual bool LoadBufferData();
  // The bytes of the file root + model folder + "/" + uri into the buffer
  // (byteLength bytes, zeroed past a short file); true when the file's size
  // is byteLength. "data:" buffers are refused.
  virtual bool LoadFromBuffer(GLTF::BUFFER& buffer, const std::string& root);

  // ------------------------------------------------------------ geometry
  // The accessor in its own component type; empty (logged) when the index,
  // its view or buffer is bad or its elements pass the buffer's end.
  virtual GLTF::STREAM ReadAccessor(int32_t accessor);
  // A float (5126) accessor as floats; empty for any other component type.
  virtual GLTF::STREAM ReadAccessorFloats(int32_t accessor);
  // Attribute streams and "INDICES" of every primitive; a primitive with an
  // accessor that cannot be read is marked broken (logged).
  virtual bool BuildStreams();
  // One MORPH per primitive that has targets (at most 64 used).
  virtual bool BuildMorphTargets();
  // One MESH per primitive that is not broken, with its own vertices,
  // indices and material.
  virtual bool BuildVertices();

  // ------------------------------------------------------------ scene
  virtual bool BuildMaterials();
  virtual TEXTURE* BuildTexture(int32_t texture);
  virtual bool BuildNodes();
  virtual bool BuildSkins();

  // ------------------------------------------------------------ animations
  // (MODELGLTFANIMATION.cpp)
  // Key times and values of every animation sampler, from float accessors.
  virtual bool LoadSamplerData();
  // One set named after the file, registered and attached to the object,
  // with a clip per glTF animation (ids 0, 1 ... in file order); none for
  // a document without animations.
  virtual bool BuildAnimations();
  virtual ANIMATION::CLIP* BuildClip(const GLTF::ANIMATION& animation);
  virtual ANIMATION::CHANNEL* CreateChannel();
  virtual ANIMATION::CURVE* BuildCurve(const GLTF::ANIMATIONSAMPLER& sampler, ANIMATION::CHANNEL* channel);
  virtual void BuildWeightCurves(const GLTF::ANIMATIONSAMPLER& sampler, ANIMATION::CHANNEL* channel);
  // For a weights channel bound to the entity of a mesh's first morphed
  // primitive: a channel over the same curves for each other morphed
  // primitive's entity of the node.
  void AddPrimitiveWeightChannels(int32_t node, const ANIMATION::CHANNEL* first, ANIMATION::CLIP* clip);
  // The material a "/materials/N/..." pointer names (the channel becomes a
  // material colour channel), or null.
  MATERIAL* ResolvePointer(const std::string& pointer, ANIMATION::CHANNEL* channel);
  // Seconds of a key time as the entity layer's ticks, truncated.
  static int64_t SecondsToTicks(float seconds);

  // ------------------------------------------------------------ results
  void SetFileName(const std::string& name) { fileName = name; }
  void SetModelPath(const std::string& path) { modelPath = path; }
  // Opens the model's file for reading, names the reader after it and sets
  // the model path (the path less the texture root, so buffers and images
  // are found next to the model); null, logged under the caller's source,
  // when it cannot be opened.
  GRPFILE* OpenModelFile(const std::string& path, const char* source);
  void SetTarget(OBJECT* target) { object = target; }
  OBJECT* TakeObject() {
    OBJECT* taken = object;
    object = nullptr;
    return taken;
  }
  OBJECT* GetTarget() const { return object; }
  GLTF::DOCUMENT& GetDocument() { return document; }
  const std::vector<NODE*>& GetNodes() const { return nodes; }
  const std::vector<MESH*>& GetMeshes() const { return meshes; }
  const std::vector<MATERIAL*>& GetMaterials() const { return materials; }
  const std::vector<SKELETON*>& GetSkeletons() const { return skeletons; }
  const std::map<int32_t, MORPH*>& GetMorphs() const { return morphOfMesh; }
  int32_t GetDefaultScene() const { return defaultScene; }
  ANIMATION* GetAnimation() const { return animation; }

 protected:
  // The part of the model path before its last "/" (empty without one).
  std::string ModelFolder() const;
  // The folder, "/" and the name; the name alone when there is no folder.
  std::string InModelFolder(const std::string& name) const;
  // The file a buffer or image uri names, below the texture root: the
  // decoded uri (GLTF::DecodeURI) in the model's folder. False, with a log
  // line under source naming the model and the uri, when the decoded name
  // breaks the rule for names read from files (NameFault, RESOURCEFOLDERS.h).
  bool FileOfURI(const std::string& uri, const char* source, std::string& file) const;
  // The target object, or (without one) the reader's own holder of what it
  // built, so that every part has exactly one owner.
  OBJECT& Owner();

  GLTF::DOCUMENT document;
  std::vector<NODE*> nodes;
  std::vector<MESH*> meshes;
  // The entity of a glTF mesh's first morphed primitive, by glTF mesh
  // index: a weights channel binds to it, and the other primitives' entities
  // get channels of their own over its curves.
  std::map<int32_t, ENTITY*> entityOfMesh;
  // By glTF node index: one entity per built primitive of the node's mesh.
  std::vector<std::vector<ENTITY*>> entitiesOfNode;
  std::vector<MATERIAL*> materials;
  // The morph of each glTF mesh's first primitive with targets.
  std::map<int32_t, MORPH*> morphOfMesh;
  // The morph of every primitive with targets, by (mesh, primitive) index.
  std::map<std::pair<int32_t, int32_t>, MORPH*> morphOfPrimitive;
  std::vector<SKELETON*> skeletons;  // null for a skin that no entity uses
  std::map<MESH*, MATERIAL*> materialOfMesh;
  std::map<MESH*, MORPH*> morphOfMeshPart;
  // The MESHes of each glTF mesh's built primitives, in primitive order;
  // the node step gives a node one entity per MESH.
  std::map<int32_t, std::vector<MESH*>> meshesOfGltfMesh;
  int32_t defaultScene = 0;
  ANIMATION* animation = nullptr;  // the registry's, attached to the object
  // Morph channels point at an entity of the object, which binding by node
  // name must not overwrite.
  std::map<ANIMATION::CHANNEL*, int32_t> morphEntityOfChannel;

 private:
  std::unique_ptr<OBJECT> strays;  // what was built without a target object
};

}  // namespace QUORL
