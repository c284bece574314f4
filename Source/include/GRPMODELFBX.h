// The retained layer's second text-FBX reader, the one the model loader
// GRPMODEL hands ".fbx" files to.
//
//   FBX::               type codes, layer mappings and the number readers
//   FBXNODE             one line of the document; its block body stays text
//                       until someone parses it
//   FBXELEMENTLAYER     one array of a mesh geometry
//   FBXGEOMETRY         the arrays of one mesh geometry and the mesh built
//                       from them
//   GRPMODELFBX         the reader: load, the document parser, the object
//                       index and the readers of single objects
//
// The document is read with one file read; block bodies are spans of that
// one text, NUL-terminated in place where their closing brace stood, and are
// split into child lines only when a pass asks (ParseBody, once per node).
// Top-level blocks are taken by position: 1 global settings, 5 objects,
// 6 connections. Every read of the text is bounded by the span it belongs
// to, so a broken or hostile file yields a partial or no object, never a
// read outside the text.
//
// Ownership: the reader owns the node tree, its geometry records and, until
// the object is finished, their meshes; everything it makes for the scene
// (nodes, cameras, lights, elements, shapes) belongs to the target object,
// materials, textures and images to the material library.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "GRPCOLOR.h"
#include "GRPDEFORMER.h"
#include "GRPMATRIX.h"
#include "GRPMODEL.h"
#include "GRPSKIN.h"
#include "GRPVECTOR.h"

class GRPANIMATABLE;
class GRPCAMERA;
class GRPELEMENT;
class GRPFILE;
class GRPIMAGE;
class GRPLIGHT;
class GRPMATERIAL;
class GRPMESH;
class GRPNODE;
class GRPOBJECT;
class GRPSHAPE;
class GRPSKIN;
class GRPTEXTURE;

namespace GRPANIMATION {
class CURVE;
class LAYER;
class NODE;
class STACK;
}  // namespace GRPANIMATION

// ============================================================ FBX::

namespace FBX {

// What an object of the Objects block is, from its line name and its third
// property (GRPMODELFBX::ClassifyNode).
enum CONNECTION : int32_t {
  NONE = 0,
  MODEL = 1,  // "Model:" Null, Mesh or Line
  MODEL_CAMERA = 4,
  MODEL_LIGHT = 5,
  LIGHT_ATTRIBUTE = 7,
  CAMERA_ATTRIBUTE = 8,
  LIMB_ATTRIBUTE = 9,
  NULL_ATTRIBUTE = 10,
  MESH_GEOMETRY = 11,
  TEXTURE = 12,
  MATERIAL = 13,
  ANIMATION_LAYER = 14,
  ANIMATION_STACK = 15,
  ANIMATION_CURVE_NODE = 16,
  ANIMATION_CURVE = 17,
  VIDEO = 18,
  BLEND_SHAPE = 19,
  SKIN = 20,
  BLEND_SHAPE_CHANNEL = 21,
  CLUSTER = 22,
  SHAPE_GEOMETRY = 23,
  LIMB_NODE = 25,
  LIMB_NODE_ATTRIBUTE = 26,
  POSE = 27,
  COLLECTION_EXCLUSIVE = 30,
  LINE_GEOMETRY = 31,
};

// "MappingInformationType" of a layer element.
enum MAPPING : int32_t { MAPPING_NONE = 0, BY_POLYGON_VERTEX = 2, BY_VERTEX = 4, ALL_SAME = 6 };
// "ReferenceInformationType"; an unknown word gives REFERENCE_NONE, which
// no mesh build uses (it must not read as "Direct").
enum REFERENCE : int32_t { REFERENCE_NONE = -1, DIRECT = 0, INDEX_TO_DIRECT = 2 };

// One decimal number at or after `text`, never reading at or past `end`:
// characters that cannot start a number are skipped; an optional "-",
// digits, an optional "." with digits (".5" is 0.5), an optional exponent
// "e"/"E" with "+" or "-" (held within +-400). `after` (may be null) gets
// the position after the number; 0 when no number is found before `end`.
double ParseDouble(const char* text, const char* end, const char** after);
// The same scan that also tells whether a number was there: false, with the
// cursor at `end`, when none is left.
bool ScanDouble(const char*& cursor, const char* end, double& out);

// Array readers over the body of an array line ("a: 1,2,3"): a new[] array
// of `count` elements the caller frees with delete[], filled with the
// numbers of [body, end) in order (elements the body has no number for stay
// 0). Null for a count below 1 or above the body's length, which no body can
// hold. Integers out of their type's range are held at its limits.
double* ParseDoubleArray(const char* body, const char* end, int64_t count);
int32_t* ParseIntArray(const char* body, const char* end, int64_t count);
int64_t* ParseInt64Array(const char* body, const char* end, int64_t count);
uint64_t* ParseUInt64Array(const char* body, const char* end, int64_t count);

// The first number of a property value (C locale, no exceptions), as above;
// 0 when the text holds none.
double ToDouble(const std::string& text);
int64_t ToInt64(const std::string& text);
uint64_t ToUInt64(const std::string& text);

}  // namespace FBX

// ============================================================ FBXNODE

class FBXNODE {
 public:
  FBXNODE() = default;
  // Deletes the children.
  virtual ~FBXNODE();
  FBXNODE(const FBXNODE&) = delete;
  FBXNODE& operator=(const FBXNODE&) = delete;

  // The property at the index, or an empty text past the last.
  const std::string& GetProperty(size_t index) const;
  size_t GetPropertyCount() const { return properties.size(); }
  // The child at the index, null past the last.
  FBXNODE* GetChild(size_t index) const { return index < children.size() ? children[index] : nullptr; }
  // The first child of that name (with its colon), null when none.
  FBXNODE* FindChild(const char* childName) const;

  // x, y and z from the last three properties (missing ones 0), w 0.
  GRPVECTOR GetVector() const;
  // Sixteen numbers of the body in file order; false, leaving `out` alone,
  // when the body holds fewer.
  bool GetMatrix(GRPMATRIX& out) const;
  // The element count of an array line ("*N"), 0 when it is none.
  int64_t GetArrayCount() const;
  const char* GetBodyEnd() const { return body ? body + bodyLength : nullptr; }
  // The numbers of an array line through the FBX:: readers, with `count`
  // set to the element count; null and 0 for no array, and, with a warning,
  // for a count its body cannot hold.
  double* ReadDoubleArray(int32_t& count) const;
  int32_t* ReadIntArray(int32_t& count) const;
  int64_t* ReadInt64Array(int32_t& count) const;
  uint64_t* ReadUInt64Array(int32_t& count) const;

  char* body = nullptr;  // first character of the block, or null
  int32_t bodyLength = 0;
  bool bodyParsed = false;
  std::string name;  // with its colon: "Model:", "P:"
  std::vector<std::string> properties;
  std::vector<FBXNODE*> children;
  FBX::CONNECTION type = FBX::NONE;
};

// ============================================================ FBXELEMENTLAYER

class FBXELEMENTLAYER {
 public:
  enum KIND : int32_t { POSITIONS = 0, POLYGON_INDICES = 1, EDGES = 2, NORMALS = 3, NORMAL_WEIGHTS = 4, UVS = 7 };

  FBXELEMENTLAYER(int32_t layerKind, const std::string& layerName) : kind(layerKind), name(layerName) {}
  ~FBXELEMENTLAYER();
  FBXELEMENTLAYER(const FBXELEMENTLAYER&) = delete;
  FBXELEMENTLAYER& operator=(const FBXELEMENTLAYER&) = delete;

  int32_t kind;
  // Doubles for positions, normals, weights and coordinates; integers for
  // polygon indices and edges. Counts are of elements, not vectors.
  double* doubles = nullptr;
  int32_t* integers = nullptr;
  int32_t valueCount = 0;
  int32_t* indices = nullptr;  // "NormalsIndex:" / "UVIndex:"
  int32_t indexCount = 0;
  std::string name;
  int32_t mapping = FBX::MAPPING_NONE;
  int32_t reference = FBX::DIRECT;
};

// ============================================================ FBXGEOMETRY

class FBXGEOMETRY {
 public:
  FBXGEOMETRY() = default;
  // Deletes the layers, and the mesh while nobody took it.
  ~FBXGEOMETRY();
  FBXGEOMETRY(const FBXGEOMETRY&) = delete;
  FBXGEOMETRY& operator=(const FBXGEOMETRY&) = delete;

  // The mesh, built at the first call: one vertex per polygon vertex, in
  // file order, with indices 0, 1, 2 ... (the file must hold triangles).
  // Only the first layer of each kind is used. Polygon indices outside the
  // positions and layer values or indices outside their arrays leave the
  // vertex's floats 0, with one warning per mesh. Empty without positions
  // or polygon indices; null only when memory runs out.
  GRPMESH* BuildMesh();
  // The mesh now belongs to whoever called this (an element).
  GRPMESH* TakeMesh();
  GRPMESH* GetMesh() const { return mesh; }
  FBXELEMENTLAYER* FindLayer(int32_t kind) const;
  // An index-to-direct layer mapped by polygon vertex: the components of
  // value number indices[k] into vertex k from float `first` on. False when
  // an index or value lay outside its array (those vertices are skipped).
  static bool ApplyIndexedLayer(float* vertices, int32_t vertexCount, const FBXELEMENTLAYER* layer, int32_t components,
                                int32_t first);

  GRPCOLOR color;
  std::vector<FBXELEMENTLAYER*> layers;
  GRPSKIN* skin = nullptr;  // a skin deformer's, given to the element

 private:
  GRPMESH* mesh = nullptr;
  bool ownsMesh = false;
};

// ============================================================ GRPMODELFBX

class GRPMODELFBX : public GRPMODEL {
 public:
  GRPMODELFBX() = default;
  // Loads the path at once (stack index -1) and resets the animations of
  // the object it yields.
  explicit GRPMODELFBX(const char* path);
  // Clear; the target object is not deleted.
  ~GRPMODELFBX() override;
  GRPMODELFBX(const GRPMODELFBX&) = delete;
  GRPMODELFBX& operator=(const GRPMODELFBX&) = delete;

  // Reads graphics folder + the FILE NAME of `path` (its folders are
  // dropped) into the target, made when there is none. A stack index of 0
  // or less becomes the number of stacks the target holds. Null when the
  // file cannot be opened or is binary (the target untouched), and when the
  // document lacks its objects or connections block: the target is then
  // forgotten, and deleted when this reader made it (one handed over through
  // SetObject is its giver's to delete, as the loader GRPMODEL does).
  GRPOBJECT* Load(const std::string& path, int32_t stackIndex) override;
  void SetObject(GRPOBJECT* value) override {
    object = value;
    ownsTarget = false;
  }
  // Forgets the document, the index and every record; the target stays.
  void Clear() override;

  // One reader per call: the object (animations reset), or null.
  static GRPOBJECT* LoadFile(const std::string& path);
  // Every path of the null-ended list into one target, the first at stack
  // position 0; stops after the first failure. The last result.
  GRPOBJECT* LoadList(const char* const* paths);

  // ---- document
  // The whole text into the target: ReadDocument, ReadConnections, Finish,
  // then Clear. On failure null, the target forgotten (deleted when this
  // reader made it).
  GRPOBJECT* ParseDocument(std::string text);
  // Takes the text as the document: prepares the target, splits the top
  // level, reads the global settings and indexes the objects. False for an
  // empty text or without an objects block; the index and records stay for
  // the object readers until Clear.
  bool ReadDocument(std::string text);
  // Links the objects through the connections block: every object link
  // (those of layers to stacks first, so that a curve node finds its layer
  // whatever the order of the file), then every property link between two
  // known objects; then the bind poses. False without a connections block.
  bool ReadConnections();
  // The Pose objects into pose entries: each PoseNode's node (its limb,
  // else its plain node) and bind matrix.
  bool ReadPoses();
  void ParsePose(FBXNODE* record);
  // Meshes to their elements (the first element of a geometry owns its
  // mesh, later ones share it) with their skins, node and camera matrices,
  // morph deformers bound, a bind pose for the skins, element programs,
  // animation curves prepared, locator texts, and the root scaled by
  // 1 / the unit scale factor.
  bool Finish();

  // ---- parser (GRPMODELFBXPARSER.cpp)
  // Appends one node per line of [start, end) to the parent; bodies are
  // only measured. Returns the parent.
  FBXNODE* ParseBlock(char* start, char* end, FBXNODE* parent);
  // The node's body into its children, once; later calls change nothing.
  void ParseBody(FBXNODE* node);
  // One token (a quoted text without its quotes, else a bare word up to a
  // NUL, comma, blank, tab or line end) into `out`; the characters consumed.
  static int32_t ReadToken(char*& cursor, const char* end, std::string& out);
  static FBX::CONNECTION ClassifyNode(FBXNODE* node);
  FBXNODE* GetDocumentRoot() const { return documentRoot; }
  // The top-level block at the position (comments do not count), or null.
  FBXNODE* GetTopBlock(size_t position) const;

  // ---- object index
  FBXNODE* GetObjectRecord(int64_t id) const;
  FBX::CONNECTION GetObjectType(int64_t id) const;
  size_t GetObjectCount() const { return objectRecords.size(); }

  // ---- object readers
  // The scene node of a Model record (types 1, 4, 5, 25): an existing one
  // by name or id is returned as it is.
  GRPNODE* ParseNode(FBXNODE* record, FBX::CONNECTION type);
  FBXGEOMETRY* ParseGeometryMesh(FBXNODE* record);
  GRPSHAPE* ParseGeometryLine(FBXNODE* record);
  GRPMATERIAL* ParseMaterial(FBXNODE* record);
  GRPTEXTURE* ParseTexture(FBXNODE* record);
  GRPIMAGE* ParseVideo(FBXNODE* record);
  GRPCAMERA* ParseCamera(FBXNODE* record, GRPCAMERA* camera);
  GRPLIGHT* ParseLight(FBXNODE* record, GRPLIGHT* light);

  // ---- animation (GRPMODELFBXANIMATION.cpp): one stack per file, at the
  // stack index; every layer of the file is its first layer.
  GRPANIMATION::STACK* ParseStack(FBXNODE* record);
  GRPANIMATION::LAYER* ParseLayer(FBXNODE* record);
  GRPANIMATION::NODE* ParseCurveNode(FBXNODE* record);
  GRPANIMATION::CURVE* ParseCurve(FBXNODE* record);
  // The channel of a curve-node property line or of a curve's link ("d|X" 2,
  // "d|Y" 3 ...); 0 for a name that is none.
  static int32_t GetChannelCode(const std::string& name);
  // The animated property a link's property name names ("Lcl Translation"
  // 1 ...), or, as a curve node's own name past its class prefix, `nodeName`
  // ("T" 1 ...); 0 when unknown.
  static int32_t GetPropertyKind(const std::string& name, bool nodeName = false);

  // ---- deformers (GRPMODELFBXDEFORMERS.cpp)
  GRPDEFORMER* ParseBlendShape(FBXNODE* record);
  GRPSUBDEFORMER* ParseChannel(FBXNODE* record);
  GRPSUBDEFORMER::SHAPE* ParseShape(FBXNODE* record, FBXGEOMETRY* geometry);
  GRPSKIN* ParseSkin(FBXNODE* record);
  // Indices with their non-zero weights (a zero weight drops its index
  // too), the bind transform and the INVERTED link transform.
  GRPSKIN::CLUSTER* ParseCluster(FBXNODE* record);
  GRPSKIN::LIMB* ParseLimb(FBXNODE* record);

  // ---- links (GRPMODELFBXLINKS.cpp)
  // Object links: models under models and cameras, cameras and lights on
  // models, their attributes, mesh geometry (one element per node name),
  // the first material of a model, videos into textures, line geometry.
  // Property links: camera and light targets, texture layers of materials,
  // materials of models. Other pairings are passed over.
  bool ConnectObject(int64_t child, FBX::CONNECTION childType, int64_t parent, FBX::CONNECTION parentType);
  bool ConnectProperty(int64_t child, FBX::CONNECTION childType, int64_t parent, FBX::CONNECTION parentType,
                       const std::string& property);

  bool HasLocators() const { return locators; }
  int32_t GetStackIndex() const { return stackIndex; }
  const std::string& GetFilePath() const { return filePath; }

 private:
  void PrepareTarget();
  // Fills a node made by the caller from a Model record and registers it.
  void ReadModel(GRPNODE* node, FBXNODE* record);
  // The first object links: layers into their stacks.
  bool ConnectLayerToStack(int64_t child, int64_t parent);
  // A curve node onto the Model, material or channel it animates.
  void ConnectCurveNode(FBXNODE* nodeRecord, FBXNODE* parentRecord, FBX::CONNECTION parentType,
                        const std::string& property);
  void ConnectChannelShape(FBXNODE* shapeRecord, FBXNODE* channelRecord);
  void AddMorphDeformer(FBXNODE* blendShapeRecord, uint64_t geometryId);
  // Deletes what was made and never handed on to the target or an owner.
  void DropUnclaimed();
  bool ReadGlobalSettings();
  bool IndexObjects();
  // The node made for the id, null when none.
  GRPNODE* FindNodeById(uint64_t id) const;
  // An element for the Model's node showing the geometry, unless the node
  // has one already (a node an earlier file loaded into the target made).
  void AddGeometryElement(GRPNODE* node, FBXGEOMETRY* geometry);
  void PlaceLineShape(GRPNODE* node, GRPSHAPE* shape);

  std::unordered_map<int64_t, FBXNODE*> objectRecords;
  std::unordered_map<int64_t, FBX::CONNECTION> objectTypes;
  std::unordered_map<uint64_t, GRPNODE*> nodes;
  // Nodes this read made: a Model whose name one of them has is another
  // Model (its id differs), not the same one.
  std::unordered_set<const GRPNODE*> madeHere;
  std::unordered_map<uint64_t, FBXGEOMETRY*> geometries;  // owned
  std::unordered_map<uint64_t, GRPANIMATABLE*> animatables;
  // Geometry and the element that shows it, in the order they were paired.
  std::vector<std::pair<FBXGEOMETRY*, GRPELEMENT*>> elements;
  // Deformer records by object id. The reader owns each until it is handed
  // on: a channel to its deformer, a cluster to its skin, a skin to its
  // element, pose entries to the pose, curve nodes and curves to a layer.
  std::unordered_map<uint64_t, GRPDEFORMER*> deformers;  // the elements'
  std::unordered_map<uint64_t, GRPSUBDEFORMER*> channels;
  std::unordered_map<uint64_t, GRPSKIN::CLUSTER*> clusters;
  std::unordered_map<uint64_t, GRPSKIN*> skins;
  std::unordered_map<uint64_t, GRPSKIN::LIMB*> limbs;  // the target's
  std::vector<GRPSKIN::POSE::NODE*> poseEntries;
  std::unordered_set<const void*> handedOn;  // everything an owner took
  std::unordered_map<uint64_t, GRPANIMATION::NODE*> curveNodes;
  std::unordered_map<uint64_t, GRPANIMATION::CURVE*> curves;
  GRPANIMATION::LAYER* pendingLayer = nullptr;  // made, not in a stack yet
  int32_t stackIndex = -1;
  FBXNODE* documentRoot = nullptr;
  std::string document;  // every body points into it
  std::string filePath;
  bool ownsTarget = false;  // made by PrepareTarget, not handed over
  std::string token;
  bool locators = false;
};
