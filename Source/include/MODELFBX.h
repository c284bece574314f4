// QUORL::MODELFBX: the reader of text (ASCII) FBX 7 files, and the records
// it reads the file's objects into (namespace QUORL::FBX).
//
// The reader works in two lazy stages. The grammar splits the file into
// blocks (a name, the values of its line, and a raw body kept as text) and
// splits a body into child blocks only when somebody asks (ParseBody). An
// object of the Objects block is read into a record only when it is asked
// for by id; records are cached per id and belong to the reader.
//
// Limits on what the file says: an array's "*N" count is not trusted (at
// most body length / 2 + 1 entries are allocated, missing values read 0, no
// read passes the body), the double reader clamps its exponent to +-400, and
// no conversion throws. A token that holds no number, or one out of range,
// marks the reader's CONVERSION status; the loaders then fail the whole file
// (one log line, no object). The file text is copied once (CR LF made LF)
// and blocks point into that copy until ReleaseAll.
//
// Sections: token conversions and array readers; blocks and element
// layers; records; the reader.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ANIMATION.h"
#include "GRPMATRIX.h"
#include "MESH.h"
#include "MODEL.h"

namespace QUORL {

class NODE;
class OBJECT;

namespace FBX {

// ============================================================ token conversions

// Collects the first token that failed to convert; conversions never set
// it back, so one status serves a whole file.
struct CONVERSION {
  bool failed = false;
  std::string token;  // the first failed token, cut to 40 characters
  void Fail(std::string_view text);
};

// Standard-conversion semantics (leading white space and a sign allowed,
// trailing text ignored) without exceptions: an empty token, or one whose
// first character is NUL (a quoted ""), is 0 without converting; a token
// without a number, or out of the type's range, is 0 and marks the status.
// ToFloat and ToDouble accept values too small to represent (as 0).
int32_t ToInt(const std::string& token, CONVERSION& status);
float ToFloat(const std::string& token, CONVERSION& status);
double ToDouble(const std::string& token, CONVERSION& status);
int64_t ToInt64(const std::string& token, CONVERSION& status);
uint64_t ToUInt64(const std::string& token, CONVERSION& status);
// Whole-text equality: 0 when equal, as strcmp.
int32_t Equals(const std::string& token, const char* literal);
// The position of the word in the token, -1 when absent.
int32_t Contains(const std::string& token, const char* word);
// The count of an array block: value 0 with its leading "*" read as "0".
int64_t ArrayCount(const std::string& value0, CONVERSION& status);

// One token at the position, never reaching `end`: a quoted one runs to the
// next '"' (the count consumed is the offset of that quote; "" gives a
// one-NUL token so that it keeps its place), any other to the first comma,
// blank, tab, CR, LF or NUL (the count consumed is its length).
size_t ReadToken(std::string& out, const char* position, const char* end);

// One number of a double array at `position` (below `end`): skips what
// cannot start a number, then [-]digits[.digits][(e|E)[+|-]digits]; the
// position ends behind it. Nothing to read gives 0.
double ReadDouble(const char*& position, const char* end);
// [-]digits accumulated in 64 bits (wrapping); a comma behind is stepped
// over. Nothing else is skipped.
int64_t ReadInt64(const char*& position, const char* end);

// The array readers, over a block's raw body (the values start three
// characters in, behind "a: "). They return min(count, body length / 2 + 1)
// entries (none for a count below 1); values the body does not hold are 0.
// The integer readers fail the status at a value that is not a number or is
// out of range (ReadIntArray and ReadInt32Array: 32 bits).
std::vector<double> ReadDoubleArray(std::string_view body, int64_t count);
std::vector<int32_t> ReadIntArray(std::string_view body, int64_t count, CONVERSION& status);
std::vector<int32_t> ReadInt32Array(std::string_view body, int64_t count, CONVERSION& status);
std::vector<int64_t> ReadInt64Array(std::string_view body, int64_t count);
std::vector<uint64_t> ReadUInt64Array(std::string_view body, int64_t count, CONVERSION& status);

// ============================================================ blocks and element layers

// Object kinds (GetKind), from the block name and, for Model, Geometry,
// NodeAttribute and Deformer, the sub-type in value 2.
enum KIND : int32_t {
  KIND_NONE = 0,
  KIND_MESHMODEL = 1,
  KIND_NULLMODEL = 2,
  KIND_CAMERAMODEL = 4,
  KIND_LIGHTMODEL = 5,
  KIND_LIGHTATTRIBUTE = 7,
  KIND_CAMERAATTRIBUTE = 8,
  KIND_LIMBATTRIBUTE = 9,
  KIND_NULLATTRIBUTE = 10,
  KIND_MESHGEOMETRY = 11,
  KIND_TEXTURE = 12,
  KIND_MATERIAL = 13,
  KIND_ANIMATIONLAYER = 14,
  KIND_ANIMATIONSTACK = 15,
  KIND_ANIMATIONCURVENODE = 16,
  KIND_ANIMATIONCURVE = 17,
  KIND_VIDEO = 18,
  KIND_BLENDSHAPE = 19,
  KIND_BLENDSHAPECHANNEL = 20,
  KIND_SHAPEGEOMETRY = 22,
  KIND_SKIN = 24,
  KIND_LIMBMODEL = 25,
  KIND_LIMBNODEATTRIBUTE = 26,
  KIND_POSE = 27,
  KIND_CLUSTER = 29,
  KIND_COLLECTION = 31,
  KIND_LINEGEOMETRY = 32,
};

// One block: the first token of its line (colon included: "Model:"), the
// further tokens, and its raw body inside the reader's text copy (its
// closing brace overwritten by NUL). Owns its children.
class BLOCK {
 public:
  BLOCK() = default;
  BLOCK(const BLOCK&) = delete;
  BLOCK& operator=(const BLOCK&) = delete;
  virtual ~BLOCK();

  // Computed once and cached.
  int32_t GetKind();
  // Value i, or an empty text when the line has fewer values.
  const std::string& Value(size_t i) const;
  std::string_view Body() const { return {body, size_t(bodyLength)}; }

  char* body = nullptr;    // null without "{"
  int64_t bodyLength = 0;  // the NUL that ended it included
  std::string name;
  std::vector<std::string> values;
  std::vector<BLOCK*> children;  // owned; empty until ParseBody
  bool parsed = false;           // ParseBody ran
  int32_t kind = 0;
  bool kindKnown = false;
  uint64_t id = 0;  // object blocks only
};

enum ELEMENTKIND : int32_t {
  ELEMENT_VERTICES = 0,
  ELEMENT_POLYGONVERTEXINDEX = 1,
  ELEMENT_EDGES = 2,
  ELEMENT_NORMALS = 3,
  ELEMENT_BINORMALS = 5,
  ELEMENT_TANGENTS = 7,
  ELEMENT_UV = 9,
  ELEMENT_MATERIALS = 11,
  ELEMENT_COLORS = 15,
  ELEMENT_UV2 = 18,  // any further UV set; the last one read wins
};

enum MAPPING : int32_t {
  MAPPING_NONE = 0,
  MAPPING_BYPOLYGONVERTEX = 2,
  MAPPING_BYPOLYGON = 3,
  MAPPING_BYVERTICE = 4,
  MAPPING_ALLSAME = 6,
};

enum REFERENCE : int32_t { REFERENCE_DIRECT = 0, REFERENCE_INDEXTODIRECT = 2 };

// One array or layer element of a geometry.
class ELEMENTLAYER {
 public:
  virtual ~ELEMENTLAYER() = default;

  int32_t kind = 0;
  std::vector<double> data;    // vertices and every layer
  std::vector<int32_t> ints;   // polygon vertex index and edges
  std::vector<int32_t> index;  // the layer's index array, if any
  std::string name;            // "Vertices", or the layer block's name
  int32_t mapping = MAPPING_NONE;
  int32_t reference = REFERENCE_DIRECT;
};

// ============================================================ records

struct GLOBALSETTINGS {
  int32_t upAxis = 0;
  int32_t originalUpAxis = 0;
  float unitScaleFactor = 0.0f;
  float originalUnitScaleFactor = 0.0f;
  std::string defaultCamera;
  int32_t timeMode = 0;
  int32_t timeProtocol = 0;
  double customFrameRate = 0.0;
};

struct MATERIAL;

struct MODEL {
  std::string name;  // value 1, "Model::" prefix kept, malformed UTF-8 dropped
  uint64_t id = 0;
  int32_t kind = 0;
  float translation[3] = {0, 0, 0};
  float rotation[3] = {0, 0, 0};  // Euler degrees
  float scaling[3] = {1, 1, 1};
  float geometricTranslation[3] = {0, 0, 0};
  float geometricRotation[3] = {0, 0, 0};
  float geometricScaling[3] = {1, 1, 1};
  float visibility = 1.0f;
  MODEL* parent = nullptr;           // not owned
  std::vector<MATERIAL*> materials;  // not owned, connection order
  float limbSize = 0.0f;
};

struct SKIN;

struct GEOMETRY {
  GEOMETRY() = default;
  GEOMETRY(const GEOMETRY&) = delete;
  GEOMETRY& operator=(const GEOMETRY&) = delete;
  ~GEOMETRY();
  // Files the element under its kind, deleting the one it replaces.
  void SetLayer(ELEMENTLAYER* element);
  ELEMENTLAYER* GetLayer(int32_t kind) const;

  // The mesh library's mesh of the geometry's name, filled with one vertex
  // per polygon corner (quads split in two triangles), made on the first
  // call and kept; null (nothing made) without vertices or polygon vertex
  // indexes. Values outside the arrays (indexes past the control points or
  // the layer data) are left out, never read.
  QUORL::MESH* CreateMesh();
  // The layer's n components at float `first` of every control point
  // ("ByVertice", "Direct").
  void FillByControlPoint(const ELEMENTLAYER* layer, int32_t n, int32_t first);
  // Every corner of polygon i takes index entry i in each of the n
  // components ("ByPolygon", "IndexToDirect").
  void FillByPolygon(const ELEMENTLAYER* layer, int32_t n, int32_t first);
  // Corner i takes the layer's data entry index[i] ("ByPolygonVertex",
  // "IndexToDirect") or i ("Direct").
  void FillByPolygonVertex(const ELEMENTLAYER* layer, int32_t n, int32_t first);

  float color[3] = {0, 0, 0};
  int32_t hasColor = 0;
  std::map<int32_t, ELEMENTLAYER*> layers;  // owned
  QUORL::MESH* mesh = nullptr;              // not owned
  SKIN* skin = nullptr;                     // not owned
  std::string name;                         // file name + "::" + id: the mesh library's key

 private:
  // CreateMesh's scratch: control points, then corners, 31 floats each.
  std::vector<VERTEX> points;
  std::vector<VERTEX> corners;
  std::vector<int32_t> polygonOf;  // polygon number of each corner
};

struct TEXTURE;

struct MATERIAL {
  uint64_t id = 0;
  std::string name;
  float diffuse[3] = {0, 0, 0};  // DiffuseColor or AmbientColor, the later line
  float specular[3] = {0, 0, 0};
  float emissive[3] = {0, 0, 0};
  // Property name (as the connection writes it) -> layer -> texture.
  std::map<std::string, std::map<int32_t, TEXTURE*>> textures;  // not owned
};

struct VIDEO {
  uint64_t id = 0;
  std::string filename;
  std::string relativeFilename;
  std::vector<std::string> content;  // embedded data chunks, as written
};

struct TEXTURE {
  VIDEO* video = nullptr;  // not owned
  uint64_t id = 0;
  std::string relativeFilename;
  std::string description;  // "" or "rgba(r,g,b,a)" from a solid colour
  std::string media;
};

struct CAMERA {
  uint64_t id = 0;
  std::string name;
  float up[3] = {0, 0, 0};
  float position[3] = {0, 0, 0};
  float lookAt[3] = {0, 0, 0};
  float aspectWidth = 0, aspectHeight = 0;
  float filmWidth = 0, filmHeight = 0;
  float fieldOfView = 0, focalLength = 0;
  MODEL* model = nullptr;  // not owned
};

struct LIGHT {
  uint64_t id = 0;
  std::string name;
  std::string typeFlags;
  float intensity = 0.0f;
  float multiplier = 0.0f;
  float color[3] = {0, 0, 0};
  MODEL* model = nullptr;  // not owned
};

struct POSENODE {
  int32_t ordinal = 0;  // entries the skin held before this one
  int64_t nodeId = 0;
  GRPMATRIX matrix;
};

struct CLUSTER {
  int32_t ordinal = 0;  // clusters registered before this one
  uint64_t id = 0;
  std::string name;
  std::string modelName;  // the limb model it moves with
  std::vector<int32_t> indexes;
  std::vector<double> weights;
  std::vector<double> transform;      // 16 values once read
  std::vector<double> transformLink;  // 16 values once read
  float boneSize = 0.0f;
};

struct SKIN {
  SKIN() = default;
  SKIN(const SKIN&) = delete;
  SKIN& operator=(const SKIN&) = delete;
  ~SKIN();  // deletes the bind pose entries

  uint64_t id = 0;
  std::map<int64_t, POSENODE*> bindPose;  // owned, by node id
  std::string name;
  std::vector<CLUSTER*> clusters;  // connection order; the reader owns them
  std::string meshName;
};

// ============================================================ animation records

namespace ANIMATION {

// The keys of one channel of a curve node.
struct CURVE {
  // Per key its interpolation bits (2 constant, 4 linear, 8 cubic) and a
  // Bezier segment per cubic key, in frames at 30 per second; stops at a
  // TCB or unknown key (logged). Runs again from scratch when called again.
  void Create();
  // The keys that got an interpolation, and the segments, into the entity
  // layer's curve; its range cache updated.
  void CopyTo(QUORL::ANIMATION::CURVE& curve) const;
  // The attribute flags of key i and its first attribute data position
  // (4 x attribute); 0 and 0 when the reference counts or the flags say
  // nothing for the key. Never reads past the arrays.
  int32_t GetKeyAttribute(int64_t key, int64_t& position) const;
  // The attribute data word at the position as its low 32 bits; 0 past
  // the array.
  uint32_t DataWord(int64_t position) const;

  uint64_t id = 0;
  std::string text;  // printed by the warnings; nothing fills it
  std::vector<int64_t> keyTimes;
  std::vector<double> keyValues;
  std::vector<int32_t> flags;
  std::vector<double> data;
  std::vector<int32_t> refCounts;
  std::vector<int32_t> interpolation;
  std::vector<float> segments;       // eight floats per cubic key
  std::vector<int32_t> segmentKeys;  // the key of each segment
};

struct CURVENODE {
  // Name, target property and node, property kind and the defaults by axis.
  void FillChannel(QUORL::ANIMATION::CHANNEL& channel) const;

  std::string name;
  uint64_t id = 0;
  std::map<std::string, std::string> targets;  // model property -> model name
  std::map<std::string, double> defaults;      // "d|X" -> value
  std::map<std::string, CURVE*> curves;        // "d|X" -> curve; not owned
};

struct LAYER {
  // Empties the clip and fills it with a channel per targeted curve node and
  // a curve per channel of it; start and end span every curve's keys.
  void BuildClip(QUORL::ANIMATION::CLIP& clip) const;

  std::string name;
  uint64_t id = 0;
  std::vector<CURVENODE*> curveNodes;  // connection order; not owned
};

// "d|X" 0, "d|Y" 1, "d|Z" 2, "d|Visibility" 3; -1 for any other name.
int32_t AxisOf(const std::string& channel);
// "Lcl Translation" 1, "Lcl Rotation" 2, "Lcl Scaling" 3, "Visibility" 4,
// anything else 0.
int32_t PropertyOf(const std::string& property);

}  // namespace ANIMATION

}  // namespace FBX

// ============================================================ the reader

class MODELFBX : public MODEL {
 public:
  MODELFBX() = default;
  MODELFBX(const MODELFBX&) = delete;
  MODELFBX& operator=(const MODELFBX&) = delete;
  ~MODELFBX() override;

  // The root block (id 0, kind 1) and the root model record "root" turned
  // (-90, 0, 0), once; keeps the clip id. True.
  bool CreateObject(int32_t clip) override;
  // Grammar over a copy of the text, settings, object index; when Objects
  // and Connections exist, a target object named after the file. Releases
  // every block and record at the end. False only when a number of the file
  // did not convert (GetConversion tells which).
  bool Parse(const std::string& text) override;
  // Refuses null or short data, binary files and text that does not start
  // with "; FBX".
  bool CheckFormat(const char* data, std::string& error) override;

  // ---------------------------------------------------------------- grammar

  // Copies the text (CR LF made LF; blocks point into the copy until
  // ReleaseAll) and reads its top-level blocks into the root block.
  void ReadBlocks(const std::string& source);
  // Reads blocks from [begin, end) into the parent's children; the parent.
  FBX::BLOCK* ParseBlocks(char* begin, char* end, FBX::BLOCK* parent);
  // The grammar over the block's body, once.
  void ParseBody(FBX::BLOCK* block);
  FBX::BLOCK* NewBlock() { return new FBX::BLOCK(); }
  // Registers every child of the Objects block by id with its kind.
  bool IndexObjects(FBX::BLOCK* objects);
  // The top-level block of that name, else the one at that position.
  FBX::BLOCK* FindTopLevel(const char* name, size_t position) const;
  bool ReleaseAll();

  // ---------------------------------------------------------------- records
  // Each parser answers the record of the block's id, reading it the first
  // time.

  bool ParseGlobalSettings();
  bool ApplyGlobalSettings(FBX::GLOBALSETTINGS& settings);
  FBX::MODEL* ParseModel(FBX::BLOCK* block);
  FBX::GEOMETRY* ParseGeometry(FBX::BLOCK* block);
  FBX::ELEMENTLAYER* ParseGeometryLayer(int32_t kind, FBX::BLOCK* layer, FBX::GEOMETRY* geometry);
  FBX::MATERIAL* ParseMaterial(FBX::BLOCK* block);
  FBX::TEXTURE* ParseTexture(FBX::BLOCK* block);
  FBX::VIDEO* ParseVideo(FBX::BLOCK* block);
  FBX::CAMERA* ParseCamera(FBX::BLOCK* block);
  FBX::LIGHT* ParseLight(FBX::BLOCK* block);
  FBX::SKIN* ParseSkin(FBX::BLOCK* block);
  void ParsePoseNodes(FBX::SKIN* skin);
  FBX::CLUSTER* ParseCluster(FBX::BLOCK* block);
  FBX::ANIMATION::LAYER* ParseAnimationLayer(FBX::BLOCK* block);
  FBX::ANIMATION::CURVENODE* ParseAnimationCurveNode(FBX::BLOCK* block);
  FBX::ANIMATION::CURVE* ParseAnimationCurve(FBX::BLOCK* block);

  // ---------------------------------------------------------------- connections
  // Every "OO" line in file order, then every "OP" line; false without a
  // Connections block.
  bool ParseConnections();
  // Dispatch by the kinds of child and parent. A pair the table does not
  // know is logged and dropped, and so is a connection whose parent id
  // names no object.
  bool ConnectObject(uint64_t child, int32_t childKind, uint64_t parent, int32_t parentKind);
  bool ConnectProperty(uint64_t child, int32_t childKind, uint64_t parent, int32_t parentKind,
                       const std::string& property);
  // The connect operations, each with the child's and the parent's block;
  // false (and nothing changed) when a record cannot be made.
  bool ConnectVideoToTexture(FBX::BLOCK* video, FBX::BLOCK* texture);
  bool ConnectModelToModel(FBX::BLOCK* child, FBX::BLOCK* parent);
  bool ConnectGeometryToModel(FBX::BLOCK* geometry, FBX::BLOCK* model);
  bool ConnectTextureToMaterial(FBX::BLOCK* texture, FBX::BLOCK* material, const std::string& property);
  bool ConnectMaterialToModel(FBX::BLOCK* material, FBX::BLOCK* model);
  bool ConnectCurveNodeToLayer(FBX::BLOCK* curveNode, FBX::BLOCK* layer);
  bool ConnectCurveNodeToModel(FBX::BLOCK* curveNode, FBX::BLOCK* model, const std::string& property);
  bool ConnectCurveToCurveNode(FBX::BLOCK* curve, FBX::BLOCK* curveNode, const std::string& channel);
  bool ConnectLimbToModel(FBX::BLOCK* limb, FBX::BLOCK* model);
  bool ConnectModelToLimb(FBX::BLOCK* model, FBX::BLOCK* limb);
  bool ConnectLimbToSkin(FBX::BLOCK* limb, FBX::BLOCK* skin);
  bool ConnectModelToCluster(FBX::BLOCK* model, FBX::BLOCK* cluster);
  bool ConnectLimbAttribute(FBX::BLOCK* attribute, FBX::BLOCK* model);
  bool ConnectClusterToSkin(FBX::BLOCK* cluster, FBX::BLOCK* skin);
  bool ConnectSkinToGeometry(FBX::BLOCK* skin, FBX::BLOCK* geometry);
  bool ConnectCameraAttribute(FBX::BLOCK* attribute, FBX::BLOCK* model);
  bool ConnectLightAttribute(FBX::BLOCK* attribute, FBX::BLOCK* model);

  // ---------------------------------------------------------------- build
  // Load flags 3: nodes, cameras, lights, textures, materials, meshes and
  // the object's name; flag 2: the animation clip; then every entity of the
  // object chooses its shader. True.
  bool Build();
  bool BuildNodes();
  bool LinkNodes();
  bool BuildCameras();
  bool BuildLights();
  bool BuildTextures();
  bool CopyMaterial();
  // An entity per geometry a model carries, in ascending geometry id, and a
  // skeleton per skinned one.
  bool BuildMeshes();
  bool BuildAnimations();
  // The skeleton of a skinned geometry's entity, attached to the object.
  void BuildSkeleton(FBX::SKIN* skin, ENTITY* entity);
  // The node of the Model (BuildNodes fills the map): its own, even when
  // other Models have its name; null for a model without one.
  NODE* NodeOf(const FBX::MODEL* model) const;

  // ---------------------------------------------------------------- loaders' side

  void SetFileName(const std::string& name) { fileName = name; }
  void SetLoadFlags(int32_t flags) { loadFlags = flags; }
  void SetTarget(OBJECT* target) { object = target; }
  // The target object; the reader forgets it.
  OBJECT* TakeObject();
  const FBX::CONVERSION& GetConversion() const { return conversion; }

  // ---------------------------------------------------------------- state

  FBX::BLOCK* GetRoot() const { return root; }
  FBX::BLOCK* FindBlock(uint64_t id) const;
  int32_t FindKind(uint64_t id) const;
  const FBX::GLOBALSETTINGS& GetSettings() const { return settings; }
  int32_t GetAnimationId() const { return animationId; }
  int32_t GetLoadFlags() const { return loadFlags; }
  const std::map<uint64_t, FBX::MODEL*>& GetModels() const { return models; }

  int32_t edgeFlag = 0;  // read Edges arrays; nothing sets it

 private:
  // Deletes every record of a registry and empties it.
  template <class RECORD>
  static void DeleteRecords(std::map<uint64_t, RECORD*>& registry);

  std::string text;  // the writable copy blocks point into

  FBX::CONVERSION conversion;
  std::map<uint64_t, FBX::BLOCK*> blocks;  // not owned: the tree owns them
  std::map<uint64_t, int32_t> kinds;
  std::map<uint64_t, FBX::VIDEO*> videos;  // the record registries own
  std::map<uint64_t, FBX::TEXTURE*> textures;
  std::map<uint64_t, FBX::MATERIAL*> materials;
  std::map<uint64_t, FBX::GEOMETRY*> geometries;
  std::map<uint64_t, FBX::MODEL*> models;
  std::map<uint64_t, FBX::CAMERA*> cameras;
  std::map<uint64_t, FBX::LIGHT*> lights;
  std::map<uint64_t, FBX::SKIN*> skins;
  std::map<uint64_t, FBX::CLUSTER*> clusters;
  std::map<uint64_t, FBX::ANIMATION::LAYER*> layers;
  std::map<uint64_t, FBX::ANIMATION::CURVENODE*> curveNodes;
  std::map<uint64_t, FBX::ANIMATION::CURVE*> curves;
  // Geometry id -> (geometry, the model connected last); id order makes the
  // entity order of BuildMeshes the same on every load.
  std::map<uint64_t, std::pair<FBX::GEOMETRY*, FBX::MODEL*>> geometryModels;
  std::map<uint64_t, FBX::MODEL*> boneModels;  // limb models by id
  std::unordered_map<const FBX::MODEL*, NODE*> nodeOfModel;
  FBX::GLOBALSETTINGS settings;
  int32_t animationId = -1;
  int32_t loadFlags = 0;
  FBX::BLOCK* root = nullptr;  // owned
  std::string token;           // scratch token of ParseBlocks
};

}  // namespace QUORL
