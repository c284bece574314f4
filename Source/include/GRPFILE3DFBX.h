// The retained layer's text FBX reader and the records it parses a file into.
//
//   FBXLINEREADER  the file read whole and split into lines: views into its
//                  UTF-8 bytes, decoded only where a value is read
//   FBXData        the fields of one line (name, type, subtype, label, value
//                  and the numbers of an array line)
//   FBXNode        one node of the parsed tree: a record, the children, and
//                  the cursor where the next search by name starts
//   GRPFILE3DFBX   the reader: node and record pools, the line parser with
//                  its skip list and array readers, the tree searches, and the
//                  document passes that fill its id maps
//
// A reader serves one load. Records come from two pools of POOL_SIZE slots,
// allocated in chunks as the load reaches them and built as they are handed
// out; past that they come from the heap one by one and are listed for
// release. Everything is freed with the reader.
//
// The file is untrusted: array counts are checked against the text that is
// left, nesting deeper than MAX_DEPTH fails the load, and nothing reads past
// the last line.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "GRPCOLOR.h"
#include "GRPFILE3D.h"
#include "GRPSKIN.h"
#include "GRPMATRIX.h"
#include "GRPSTRING.h"
#include "GRPVECTOR.h"
#include "OBSERVER.h"
#include "ZMAP.h"
#include "ZVECTOR.h"

class GRPCAMERA;
class GRPELEMENT;
class GRPFILE;
class GRPLIGHT;
class GRPMATERIAL;
class GRPMESH;
class GRPNODE;
class GRPOBJECT;
class GRPTEXTURE;
namespace GRPANIMATION {
class CURVE;
class LAYER;
class NODE;
class STACK;
}  // namespace GRPANIMATION

// ---------------------------------------------------------------- FBXLINEREADER

class FBXLINEREADER {
 public:
  FBXLINEREADER() = default;
  // Clear, then the file object.
  ~FBXLINEREADER();
  FBXLINEREADER(const FBXLINEREADER&) = delete;
  FBXLINEREADER& operator=(const FBXLINEREADER&) = delete;

  // A file object from the graphics factory, opened for reading; true when
  // the open succeeds.
  bool Open(const GRPSTRING& path);
  // The whole file split at every line feed, empty pieces dropped; a
  // carriage return stays at the end of its line. The lines are views into
  // the file's bytes, which read as UTF-8 (characters beyond 16 bits read
  // '?'); a file that is not well-formed UTF-8 is first rewritten so that
  // each piece decodes to what the same piece of the whole decoded file
  // holds. An empty file gives no lines and true; false when nothing could
  // be read.
  bool ReadAll();
  // The same split over bytes in memory (copied).
  bool SetText(const uint8_t* bytes, uint32_t size);

  int GetLineCount() const { return static_cast<int>(lines.size()); }
  // The line's bytes, without its line feed; the byte after them is a line
  // feed or a zero. The caller keeps the index below the count.
  std::string_view GetLine(int index) const { return lines[static_cast<size_t>(index)]; }
  // The line as 16-bit text.
  bool GetLineText(int index, GRPSTRING& out) const;
  // The number of 16-bit units the line decodes to.
  int GetLineUnits(int index) const;

  void Close();
  // Forgets the lines and frees the bytes.
  void Clear();

  // The position of the first line feed among the first `length` bytes of
  // the text, -1 when there is none (or no text).
  static int FindLineFeed(const char* text, int length);

 private:
  // Keeps the bytes (new[], a zero byte after size) and splits them.
  bool TakeBytes(uint8_t* data, uint32_t size);

  GRPFILE* file = nullptr;
  uint8_t* text = nullptr;  // owned
  uint32_t textSize = 0;
  bool ascii = true;
  std::vector<std::string_view> lines;
};

// ---------------------------------------------------------------- FBXData, FBXNode

class FBXData {
 public:
  // The texts start without a buffer: most records fill two or three.
  FBXData() : Name(nullptr), Type(nullptr), SubType(nullptr), Label(nullptr), Value(nullptr) {}
  ~FBXData();
  FBXData(const FBXData&) = delete;
  FBXData& operator=(const FBXData&) = delete;

  // Exact comparison of Name, by length and units.
  bool HasName(const char16_t* name) const;
  // HasName, and the Value equal to the value the same way.
  bool HasNameAndValue(const char16_t* name, const char16_t* value) const;

  GRPSTRING Name;
  GRPSTRING Type;
  GRPSTRING SubType;
  GRPSTRING Label;
  GRPSTRING Value;
  ZVECTOR<double>* Doubles = nullptr;    // owned
  ZVECTOR<int64_t>* Integers = nullptr;  // owned
};

// Appends to a list that may grow long (the records of a large file): the
// list doubles instead of growing ten slots at a time.
template <class T>
bool AddDoubling(ZVECTOR<T>& list, const T& value) {
  if (list.GetSize() >= list.GetCapacity())
    list.SetGrowthStep(list.GetSize() < 16 ? 16 : static_cast<int>(list.GetSize()));
  return list.Add(value);
}

// Adds the entry unless the map holds the key already (ZMAP::Add would
// append a second entry): false then, and nothing changes.
template <class K, class V>
bool AddOnce(ZMAP<K, V>& map, const std::type_identity_t<K>& key, const std::type_identity_t<V>& value) {
  return map.Find(key) < 0 && map.Add(key, value);
}

class FBXNode {
 public:
  FBXNode() = default;
  // Deletes the child list, not the children (they belong to the pools).
  ~FBXNode() { delete Children; }
  FBXNode(const FBXNode&) = delete;
  FBXNode& operator=(const FBXNode&) = delete;

  bool HasName(const char16_t* name) const { return Data && Data->HasName(name); }
  uint32_t GetChildCount() const { return Children ? Children->GetSize() : 0; }
  FBXNode* GetChild(uint32_t index) const { return Children ? Children->Get(index) : nullptr; }

  // The Value read as a number: unsigned decimal, float.
  uint32_t GetDWordValue() const;
  float GetFloatValue() const;
  // The Value scanned as "%f,%f,%f"; components it lacks stay 0. The vector
  // has w 0, the point index 0, the colour alpha 1.
  GRPVECTOR GetVectorValue() const;
  GRPPOINT GetPointValue() const;
  GRPCOLOR GetColorValue() const;
  // The first 16 Doubles as floats in element order; elements the list does
  // not reach are 0, and a node without Doubles gives the zero matrix.
  GRPMATRIX GetMatrixValue() const;

  // The first node of the subtree, this one included, whose record the
  // predicate accepts: depth first, the last child first. Null when none.
  FBXNode* FindByPredicate(const std::function<bool(const FBXData&)>& accepts);

  // Prints the node and its subtree at the depth (two blanks per level):
  // "Name Type:.. Label:.. Value:.." at level 0, the Integers ("%u,") and the
  // Doubles ("%f,") at level 1, then the children between "{" and "}".
  void Show(int depth) const;
  void ShowTree() const { Show(0); }

  uint32_t SearchCursor = 0;
  FBXData* Data = nullptr;
  ZVECTOR<FBXNode*>* Children = nullptr;  // owned list of pooled nodes
};

// ---------------------------------------------------------------- GRPFILE3DFBX

// The reader GRPFILE3D makes for ".fbx" files; it takes its settings (target
// object, load mask, log flags, layer id) from the loader's fields.
class GRPFILE3DFBX : public GRPFILE3D {
 public:
  static constexpr uint32_t POOL_SIZE = 12000;
  // Slots allocated at a time: a small file touches one chunk of each pool.
  static constexpr uint32_t POOL_CHUNK = 1000;
  // Blocks nested deeper than this fail the load.
  static constexpr int MAX_DEPTH = 256;

  // This reader's codes in ObjectKinds (the other FBX reader has its own).
  enum KIND : int {
    KIND_NONE = 0,
    KIND_MODEL_NULL = 2,
    KIND_MODEL_MESH = 3,
    KIND_MODEL_CAMERA = 4,
    KIND_MODEL_LIGHT = 5,
    KIND_LIGHT_ATTRIBUTE = 7,
    KIND_CAMERA_ATTRIBUTE = 8,
    KIND_SKELETON_ATTRIBUTE = 9,
    KIND_NULL_ATTRIBUTE = 10,
    KIND_GEOMETRY_MESH = 11,
    KIND_TEXTURE = 12,
    KIND_MATERIAL = 13,
    KIND_ANIMATION_LAYER = 14,
    KIND_ANIMATION_STACK = 15,
    KIND_ANIMATION_CURVE_NODE = 16,
    KIND_ANIMATION_CURVE = 17,
    KIND_VIDEO = 18,
    KIND_BLEND_SHAPE = 19,
    KIND_SKIN = 20,
    KIND_BLEND_SHAPE_CHANNEL = 21,
    KIND_CLUSTER = 22,
    KIND_GEOMETRY_SHAPE = 23,
    KIND_MODEL_LIMB = 24,
    KIND_POSE = 25,
    KIND_MODEL_ROOT = 26,
  };

  // Document modes: the application named in the header.
  enum MODE : int { MODE_NONE = 0, MODE_MAYA = 1, MODE_3DSMAX = 2 };

  // Geometry is read when the load mask has either geometry bit.
  static constexpr uint32_t LOAD_ANY_GEOMETRY = LOAD_ALL | LOAD_GEOMETRY;

  GRPFILE3DFBX();
  ~GRPFILE3DFBX() override;
  GRPFILE3DFBX(const GRPFILE3DFBX&) = delete;
  GRPFILE3DFBX& operator=(const GRPFILE3DFBX&) = delete;

  // ---- the load
  // Reads graphics folder + path into the target object; the object, or
  // null (with a log line) when the file cannot be read or a pass fails.
  GRPOBJECT* Load(const std::string& file) override;
  // Skips from the line after the current one to the end of the block the
  // current line opens; the line index is left on the closing line.
  virtual void SkipBlock();
  // Prepares the reader for a load and releases an earlier tree.
  void Reset();
  // Parses the block of the node from the line after the current one; false
  // when the block was skipped, records ran out or the file is broken.
  bool ParseNodes(FBXNode* node);
  // The document passes; the target object, or null when one failed.
  GRPOBJECT* LoadDictionary();
  bool LoadHeaderData();
  bool LoadConnectionsAndProperties();
  bool LoadNameData();
  // False when GlobalSettings or one of its seven required keys is missing.
  bool LoadGlobalSettings();
  // The objects pass (phase 2) and the two connection passes (phase 3).
  bool LoadObjects();
  bool LoadObjectConnections();
  bool LoadPropertyConnections();
  // Phase 2: 50 / objects; phase 3: 50 / connections; then message 17.
  void UpdateProgress();

  // ---- the objects pass (GRPFILE3DFBXOBJECTS.cpp, ...GEOMETRY.cpp,
  // ...MATERIALS.cpp); each takes the object's id and node, true on success
  // Fills the node recorded for a Model id with the Model's transform and
  // user values and appends it to the target object's nodes.
  bool LoadModelNode(int64_t id, FBXNode* node);
  // An element with a triangle mesh, recorded in GeometryElements; true
  // also for a geometry whose model already has its element.
  bool LoadGeometryNode(int64_t id, FBXNode* node);
  bool LoadMaterialNode(int64_t id, FBXNode* node);
  // A material of the library made from the texture file (or six faces).
  bool LoadTextureNode(int64_t id, FBXNode* node);
  bool LoadNodeAttribute(int64_t id, FBXNode* node);
  bool LoadNodeAttributeCamera(int64_t id, FBXNode* node);
  bool LoadNodeAttributeLight(int64_t id, FBXNode* node);
  // A vector of the file in the target's axes.
  GRPVECTOR MapVector(const GRPVECTOR& vector) const;

  // ---- skins, deformers and animation (GRPFILE3DFBXDEFORMERS.cpp,
  // ...ANIMATION.cpp); each records what it makes under the id
  bool LoadNodeAttributeLimb(int64_t id, FBXNode* node);
  bool LoadSkinDeformer(int64_t id, FBXNode* node);
  // Indices and weights stay paired: a zero weight goes with its index.
  bool LoadSkinCluster(int64_t id, FBXNode* node);
  // One PoseNodes entry for each of the first NbPoseNodes "PoseNode" blocks.
  bool LoadSkinPose(int64_t id, FBXNode* node);
  bool LoadDeformer(int64_t id, FBXNode* node);
  bool LoadSubdeformer(int64_t id, FBXNode* node);
  // False without "Indexes" or "Vertices".
  bool LoadMorpherShapeNode(int64_t id, FBXNode* node);
  bool LoadAnimationStackNode(int64_t id, FBXNode* node);
  bool LoadAnimationLayerNode(int64_t id, FBXNode* node);
  // False for a label whose property (after "AnimCurveNode::") has no type.
  bool LoadAnimationNode(int64_t id, FBXNode* node);
  bool LoadAnimationCurve(int64_t id, FBXNode* node);
  // The channel of an animated property name ("d|X" 2 ...), 0 when unknown.
  static int GetAnimationChannel(const GRPSTRING& name);
  // The target type of an animation node's property ("T" 1 ...), 0 when unknown.
  static int GetAnimationPropertyType(const GRPSTRING& name);

  // ---- after the connections (GRPFILE3DFBXSETUP.cpp)
  // Curves, bind poses, programs, the default camera, light intensities,
  // locator texts and the unit scale of the object. False when a skin's
  // bind pose or bone matrices could not be had (memory), which fails the
  // load; a derived reader may add final steps of its own.
  virtual bool Setup(GRPOBJECT* target);
  // After a failed load: deletes what the reader still owns (animation
  // records only with the animation bit) and forgets the target object.
  void Clear() override;

  // ---- arrays and numbers
  // The values of the array whose "*count {" line is the current one, from
  // the following lines, at most count of them. The line index is left on
  // the array's closing line.
  ZVECTOR<double>* ReadDoubles(int64_t count);
  ZVECTOR<int64_t>* ReadIntegers(int64_t count);
  // Moves to the next line holding a '}'.
  void SkipArray();
  // Blanks and tabs, a sign, digits, a fraction and an exponent (capped at
  // 308); stops at the first other unit.
  static double ParseDecimal(const char16_t* text);
  // An optional '-' and digits as a 64-bit value; stops at the first other unit.
  static int64_t ParseInteger(const char16_t* text);
  // The same over bytes; end (when not null) receives the first unread byte.
  static double ParseDecimal(const char* text, const char** end);
  static int64_t ParseInteger(const char* text, const char** end);

  // ---- records and searches
  FBXNode* NewNode();
  FBXData* NewData();
  // True for a record of the pools, false for one from the heap.
  bool IsPooled(const FBXNode* node) const;
  bool IsPooled(const FBXData* data) const;
  // Depth first from the start node, each node's children from its cursor
  // round to it; a hit moves the start node's cursor past the child it lay in.
  FBXNode* FindNode(const char16_t* name, FBXNode* start);
  FBXNode* FindRootNode(const char16_t* name) { return FindNode(name, rootNode); }
  // The node itself or one of its direct children, in cursor order.
  FBXNode* FindChild(const char16_t* name, FBXNode* node);

  // ---- document state
  int GetKind(int64_t id) const { return ObjectKinds.Get(id); }
  void SetObjectLabel(int64_t id, const std::string& text) { ObjectLabels[id] = text; }
  std::string GetObjectLabel(int64_t id) const;
  size_t CountObjectLabel(int64_t id) const { return ObjectLabels.count(id); }
  bool HasObjectLabel(int64_t id) const { return ObjectLabels.count(id) != 0; }

  FBXNode* GetRootNode() const { return rootNode; }
  FBXNode* GetObjectsNode() const { return objectsNode; }
  FBXNode* GetConnectionsNode() const { return connectionsNode; }
  uint64_t GetNodeCount() const { return nodeCounter; }
  uint64_t GetDataCount() const { return dataCounter; }
  uint32_t GetNodeOverflowCount() const { return nodeOverflow.GetSize(); }
  uint32_t GetDataOverflowCount() const { return dataOverflow.GetSize(); }
  int GetLineIndex() const { return lineIndex; }
  int GetLineCount() const { return lineCount; }
  int GetDocumentMode() const { return documentMode; }
  int GetPhase() const { return phase; }
  float GetUnitScale() const { return unitScale; }
  float GetSourceUnitScale() const { return sourceUnitScale; }
  int64_t GetTimeMode() const { return timeMode; }
  int64_t GetTimeProtocol() const { return timeProtocol; }
  int32_t GetCustomFrameRate() const { return customFrameRate; }
  const GRPSTRING& GetDefaultCamera() const { return defaultCamera; }
  const ZVECTOR<GRPSTRING*>& GetSkipList() const { return skipList; }

  // The id maps (ZMAP: linear, insertion order, first key wins).
  ZMAP<int64_t, GRPSTRING*> ObjectNames;
  ZMAP<int64_t, int> ObjectKinds;
  ZMAP<int64_t, int64_t> ObjectConnections;
  ZMAP<int64_t, int64_t> PropertyConnections;
  ZMAP<int64_t, GRPSTRING*> PropertyConnectionNames;
  ZMAP<int64_t, GRPMATERIAL*> Materials;
  ZMAP<int64_t, GRPANIMATION::STACK*> AnimationStacks;  // the reader's while here

  // What the objects pass made, by FBX id. Scene nodes (MeshNodes,
  // LocatorNodes, RootNodes, CameraModels, LightModels, LimbModels) belong to
  // the target object, which lists them; materials and textures to the
  // library. The elements of GeometryElements and the records of
  // CameraAttributes and LightAttributes belong to the reader while they
  // stand in those maps: whoever hands one to the target object takes it
  // out, and the reader deletes what is left at its end or its next load.
  ZMAP<int64_t, GRPELEMENT*> GeometryElements;
  ZVECTOR<GRPMESH*> GeometryMeshes;  // the meshes of those elements
  ZMAP<int64_t, GRPNODE*> MeshNodes;
  ZMAP<int64_t, GRPNODE*> LocatorNodes;
  ZMAP<int64_t, GRPNODE*> RootNodes;
  ZMAP<int64_t, GRPCAMERA*> CameraModels;
  ZMAP<int64_t, GRPLIGHT*> LightModels;
  ZMAP<int64_t, GRPSKIN::LIMB*> LimbModels;
  ZMAP<int64_t, GRPCAMERA*> CameraAttributes;
  ZMAP<int64_t, GRPLIGHT*> LightAttributes;
  ZMAP<int64_t, GRPTEXTURE*> Textures;
  // Camera or light attribute id -> the id of the model that took its settings.
  ZMAP<int64_t, int64_t> AttributeOwners;

  // The records of the skin, deformer and animation loaders follow the same
  // rule: the reader's while they stand here. PoseNodes is keyed by the id
  // of the node an entry poses; Setup gives every skin its own copies.
  ZMAP<int64_t, GRPSKIN::LIMB*> LimbAttributes;
  ZMAP<int64_t, GRPSKIN*> Skins;
  ZMAP<int64_t, GRPSKIN::CLUSTER*> SkinClusters;
  ZMAP<int64_t, GRPSKIN::POSE::NODE*> PoseNodes;
  ZMAP<int64_t, GRPDEFORMER*> Deformers;
  ZMAP<int64_t, GRPSUBDEFORMER*> SubDeformers;
  ZMAP<int64_t, GRPSUBDEFORMER::SHAPE*> Shapes;
  ZMAP<int64_t, GRPANIMATION::LAYER*> AnimationLayers;
  ZMAP<int64_t, GRPANIMATION::NODE*> AnimationNodes;
  ZMAP<int64_t, GRPANIMATION::CURVE*> AnimationCurves;

 private:
  // The storage of a slot, its chunk allocated on first use (null when
  // memory runs out). Slots below the counters are built records.
  FBXNode* PoolNode(uint32_t index);
  FBXData* PoolData(uint32_t index);
  // Destroys every record handed out and empties what points into them.
  void ReleaseTree();
  void FillSkipList();
  // Deletes the elements and attribute records the maps still own and
  // forgets every record of the objects pass.
  void ReleaseObjectRecords();
  // Deletes the records of the skin and deformer loaders, and of the
  // animation loaders, still in their maps.
  void ReleaseDeformerRecords();
  void ReleaseAnimationRecords();
  // The allocation-failure line (level 4); false.
  static bool OutOfMemory(const char* source, const char16_t* text);
  // One Model object: found in the target or made, recorded by kind.
  bool LoadModelObject(int64_t id, FBXNode* node);
  // The Processed line (16-bit, level 0) when log flag 0x10 is set.
  void Processed(const char16_t* format, int64_t id);
  // The error line (level 4) when log flag 0x1 is set; false.
  bool ObjectError(const char16_t* format, int64_t id);
  void ExtendSkipList();
  bool IsSkipped(const GRPSTRING& name);

  // Line parser steps (GRPFILE3DFBXPARSE.cpp).
  bool ParseBlockLines(FBXNode* node);
  bool ParseArrayLine(FBXNode* node, int star);
  void ReadBlockArguments(FBXData* data);
  void ReadPropertyLine(FBXData* data);
  void ReadConnectionLine(FBXData* data);
  bool AddChild(FBXNode* parent, FBXNode* child);
  void SkipNested(int depth);
  // Values of an array through one of the number parsers.
  template <class T>
  ZVECTOR<T>* ReadArray(int64_t count, T (*parse)(const char*, const char**));
  // False, the load failed, for a count below 0 or above the characters left.
  bool CheckArrayCount(int64_t count);
  // Moves to the next line, never past the line count; false at the end.
  bool Advance();
  // The same, as a step of the progress.
  bool NextArrayLine();
  bool LineHolds(char16_t c) const;
  // After an array: the index on its closing line.
  void FinishArray();

  // ---- reader
  ZVECTOR<GRPSTRING*> skipList;
  uint32_t skipLastHit = 0;                 // this reader's own: readers run on several threads
  int32_t axisMap[6] = {1, 1, 2, 1, 0, 1};  // y, z, x: source index and sign
  int64_t timeMode = 0;
  int64_t timeProtocol = 0;
  int32_t customFrameRate = 0;
  float unitScale = 1.0f;
  float sourceUnitScale = 1.0f;
  GRPSTRING defaultCamera;
  GRPSTRING widePath;  // the path given to Load
  FBXLINEREADER* lineReader = nullptr;
  int32_t lineIndex = 0;
  int32_t lineCount = 0;
  // Characters of the lines from an index to the end, for array counts.
  std::vector<int64_t> charactersFrom;
  // Views into the line store: the current line without its leading white
  // space, and the text before the ':' of the last line that had one.
  std::string_view workingLine;
  std::string_view currentName;
  FBXNode* rootNode = nullptr;
  FBXNode* connectionsNode = nullptr;
  FBXNode* objectsNode = nullptr;
  int32_t documentMode = MODE_NONE;
  int32_t phase = 0;
  int32_t depth = 0;
  bool broken = false;

  // ---- pools
  uint64_t nodeCounter = 0;
  uint64_t dataCounter = 0;
  ZVECTOR<FBXNode*> nodeOverflow;
  ZVECTOR<FBXData*> dataOverflow;
  static constexpr uint32_t POOL_CHUNKS = POOL_SIZE / POOL_CHUNK;
  unsigned char* nodeChunks[POOL_CHUNKS] = {};
  unsigned char* dataChunks[POOL_CHUNKS] = {};

  std::map<int64_t, std::string> ObjectLabels;

  // ---- connection passes (GRPFILE3DFBXCONNECTIONS.cpp, ...PROPERTIES.cpp)
  // Records the passes handed to an owner (the object, an element, a skin, a
  // deformer, a stack or a layer) leave their owning map for one of these:
  // still found by id, no longer the reader's. A record is handed once; a
  // second link to another owner is passed over.
  ZMAP<int64_t, GRPELEMENT*> placedElements;
  ZMAP<int64_t, GRPSKIN*> placedSkins;
  ZMAP<int64_t, GRPSKIN::CLUSTER*> placedClusters;
  ZMAP<int64_t, GRPDEFORMER*> placedDeformers;
  ZMAP<int64_t, GRPSUBDEFORMER*> placedSubDeformers;
  ZMAP<int64_t, GRPANIMATION::LAYER*> placedLayers;
  ZMAP<int64_t, GRPANIMATION::NODE*> placedNodes;
  ZMAP<int64_t, GRPANIMATION::CURVE*> placedCurves;
  void ForgetPlacedRecords();
  // One "OO" link by the source's kind; false ends the load.
  bool LinkObject(int64_t source, int64_t destination);
  bool LinkModel(int64_t source, int64_t destination);
  bool LinkGeometry(int64_t source, int64_t destination);
  bool LinkDeformerRecord(int kind, int64_t source, int64_t destination);
  bool LinkAnimationRecord(int kind, int64_t source, int64_t destination);
  // One "OP" link; false ends the load.
  bool LinkProperty(int64_t source, int64_t destination, const GRPSTRING& property);
  bool LinkCurve(int64_t source, int64_t destination, const GRPSTRING& property);
  bool LinkCurveNode(int64_t source, int64_t destination, const GRPSTRING& property);
  // A curve node the reader refuses: out of its layer, then deleted.
  void DropCurveNode(int64_t id);
  // The connection error line (level 4, 8-bit) with log flag 0x1; false.
  bool ConnectionError(const char* format, int64_t first, int64_t second = 0);
};
