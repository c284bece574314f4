// The text FBX reader: life cycle, record pools, skip list, tree searches,
// progress and the load itself. The line parser is GRPFILE3DFBXPARSE.cpp, the
// number parsers GRPFILE3DFBXNUMBERS.cpp, the document passes
// GRPFILE3DFBXDOCUMENT.cpp.
//
// Sections: life cycle; pools; skip list; searches; progress; load.
#include "GRPFILE3DFBX.h"

#include "CODES.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"
#include "TIMER.h"

// ---------------------------------------------------------------- life cycle

GRPFILE3DFBX::GRPFILE3DFBX() {
  FillSkipList();
  Reset();
}

GRPFILE3DFBX::~GRPFILE3DFBX() {
  ReleaseObjectRecords();
  delete lineReader;
  lineReader = nullptr;
  skipList.DeleteContents();
  ReleaseTree();
  for (uint32_t i = 0; i < POOL_CHUNKS; ++i) {
    ::operator delete(nodeChunks[i]);
    ::operator delete(dataChunks[i]);
  }
  AnimationStacks.DeleteAll();
  Materials.DeleteAll();
}

void GRPFILE3DFBX::Reset() {
  delete lineReader;
  lineReader = nullptr;
  lineIndex = 0;
  lineCount = 0;
  charactersFrom.clear();
  workingLine = {};
  currentName = {};
  ReleaseObjectRecords();
  ReleaseTree();
  progress = 0.0f;
  currentSubLoad = 0;
  axisMap[0] = 1, axisMap[1] = 1;  // y from y
  axisMap[2] = 2, axisMap[3] = 1;  // z from z
  axisMap[4] = 0, axisMap[5] = 1;  // x from x
  sourceUnitScale = 1.0f;
  // A file that omits them reads as unit scale 1, time mode, protocol and
  // frame rate 0.
  unitScale = 1.0f;
  timeMode = 0;
  timeProtocol = 0;
  customFrameRate = 0;
  documentMode = MODE_NONE;
  phase = 0;
  depth = 0;
  broken = false;
}

void GRPFILE3DFBX::ReleaseTree() {
  // The maps below point into records or were made from them.
  ObjectNames.DeleteAll();
  PropertyConnectionNames.DeleteAll();
  ObjectConnections.DeleteAll();
  PropertyConnections.DeleteAll();
  ObjectKinds.DeleteAll();
  ObjectLabels.clear();

  const uint32_t pooledNodes = nodeCounter < POOL_SIZE ? static_cast<uint32_t>(nodeCounter) : POOL_SIZE;
  for (uint32_t i = 0; i < pooledNodes; ++i) PoolNode(i)->~FBXNode();
  const uint32_t pooledData = dataCounter < POOL_SIZE ? static_cast<uint32_t>(dataCounter) : POOL_SIZE;
  for (uint32_t i = 0; i < pooledData; ++i) PoolData(i)->~FBXData();
  nodeOverflow.DeleteContents();
  nodeOverflow.DeleteAll();
  dataOverflow.DeleteContents();
  dataOverflow.DeleteAll();
  nodeCounter = 0;
  dataCounter = 0;
  rootNode = nullptr;
  connectionsNode = nullptr;
  objectsNode = nullptr;
}

std::string GRPFILE3DFBX::GetObjectLabel(int64_t id) const {
  const auto found = ObjectLabels.find(id);
  return found == ObjectLabels.end() ? std::string() : found->second;
}

// ---------------------------------------------------------------- pools

// The pools come in chunks allocated when a load first reaches them, and a
// slot is built only when handed out: a small file costs little more than
// its records.
FBXNode* GRPFILE3DFBX::PoolNode(uint32_t index) {
  unsigned char*& chunk = nodeChunks[index / POOL_CHUNK];
  if (chunk == nullptr) chunk = static_cast<unsigned char*>(::operator new(POOL_CHUNK * sizeof(FBXNode), std::nothrow));
  if (chunk == nullptr) return nullptr;
  return std::launder(reinterpret_cast<FBXNode*>(chunk)) + index % POOL_CHUNK;
}

FBXData* GRPFILE3DFBX::PoolData(uint32_t index) {
  unsigned char*& chunk = dataChunks[index / POOL_CHUNK];
  if (chunk == nullptr) chunk = static_cast<unsigned char*>(::operator new(POOL_CHUNK * sizeof(FBXData), std::nothrow));
  if (chunk == nullptr) return nullptr;
  return std::launder(reinterpret_cast<FBXData*>(chunk)) + index % POOL_CHUNK;
}

FBXNode* GRPFILE3DFBX::NewNode() {
  FBXNode* node;
  if (nodeCounter < POOL_SIZE) {
    void* slot = PoolNode(static_cast<uint32_t>(nodeCounter));
    if (slot == nullptr) return nullptr;
    node = new (slot) FBXNode;
  } else {
    node = new (std::nothrow) FBXNode;
    if (node == nullptr) return nullptr;
    AddDoubling(nodeOverflow, node);
  }
  ++nodeCounter;
  return node;
}

bool GRPFILE3DFBX::IsPooled(const FBXNode* node) const {
  const auto* at = reinterpret_cast<const unsigned char*>(node);
  for (const unsigned char* chunk : nodeChunks)
    if (chunk && at >= chunk && at < chunk + POOL_CHUNK * sizeof(FBXNode)) return true;
  return false;
}

bool GRPFILE3DFBX::IsPooled(const FBXData* data) const {
  const auto* at = reinterpret_cast<const unsigned char*>(data);
  for (const unsigned char* chunk : dataChunks)
    if (chunk && at >= chunk && at < chunk + POOL_CHUNK * sizeof(FBXData)) return true;
  return false;
}

FBXData* GRPFILE3DFBX::NewData() {
  FBXData* data;
  if (dataCounter < POOL_SIZE) {
    void* slot = PoolData(static_cast<uint32_t>(dataCounter));
    if (slot == nullptr) return nullptr;
    data = new (slot) FBXData;
  } else {
    data = new (std::nothrow) FBXData;
    if (data == nullptr) return nullptr;
    AddDoubling(dataOverflow, data);
  }
  ++dataCounter;
  return data;
}

// ---------------------------------------------------------------- skip list

namespace {

// The names FillSkipList puts first, whatever the load mask.
constexpr uint32_t kConstantSkips = 7;

}  // namespace

void GRPFILE3DFBX::FillSkipList() {
  for (const char16_t* name :
       {u"Documents", u"Definitions", u"LayerElementVisibility", u"LayerElementMaterial", u"Takes", u"Edges", u"Layer"})
    skipList.Add(new GRPSTRING(name));
}

void GRPFILE3DFBX::ExtendSkipList() {
  // A second load on the reader starts again from the constant names.
  while (skipList.GetSize() > kConstantSkips) {
    delete skipList.GetLast();
    skipList.DeleteIndex(skipList.GetSize() - 1);
  }
  if ((loadMask & LOAD_ANY_GEOMETRY) == 0) skipList.Add(new GRPSTRING(u"Geometry"));
  if ((loadMask & LOAD_MATERIALS) == 0)
    for (const char16_t* name : {u"Material", u"Texture", u"Video"}) skipList.Add(new GRPSTRING(name));
  if ((loadMask & LOAD_ANIMATION) == 0)
    for (const char16_t* name : {u"AnimationStack", u"AnimationCurveNode", u"AnimationCurve", u"AnimationLayer"})
      skipList.Add(new GRPSTRING(name));
}

// Blocks of one kind come in runs, so the search starts at the last hit.
bool GRPFILE3DFBX::IsSkipped(const GRPSTRING& name) {
  const uint32_t count = skipList.GetSize();
  if (count == 0) return false;
  if (skipLastHit >= count) skipLastHit = 0;
  for (uint32_t step = 0; step < count; ++step) {
    const uint32_t index = (skipLastHit + step) % count;
    if (*skipList.FastGet(index) == name) {
      skipLastHit = index;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- searches

FBXNode* GRPFILE3DFBX::FindNode(const char16_t* name, FBXNode* start) {
  if (start == nullptr || name == nullptr) return nullptr;
  if (start->HasName(name)) return start;
  const uint32_t count = start->GetChildCount();
  const uint32_t first = start->SearchCursor < count ? start->SearchCursor : count;
  for (uint32_t step = 0; step < count; ++step) {
    const uint32_t index = (first + step) % count;
    if (FBXNode* hit = FindNode(name, start->Children->FastGet(index))) {
      start->SearchCursor = index + 1;
      return hit;
    }
  }
  return nullptr;
}

FBXNode* GRPFILE3DFBX::FindChild(const char16_t* name, FBXNode* node) {
  if (node == nullptr || name == nullptr) return nullptr;
  if (node->HasName(name)) return node;
  const uint32_t count = node->GetChildCount();
  const uint32_t first = node->SearchCursor < count ? node->SearchCursor : count;
  for (uint32_t step = 0; step < count; ++step) {
    const uint32_t index = (first + step) % count;
    FBXNode* child = node->Children->FastGet(index);
    if (child && child->HasName(name)) {
      node->SearchCursor = index + 1;
      return child;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------- progress

void GRPFILE3DFBX::UpdateProgress() {
  if (phase == 2) {
    const uint32_t objects = objectsNode ? objectsNode->GetChildCount() : 0;
    if (objects) progress += 50.0f / static_cast<float>(objects);
  } else if (phase == 3) {
    const uint32_t links = ObjectConnections.GetSize() + PropertyConnections.GetSize();
    if (links) progress += 50.0f / static_cast<float>(links);
  }
  Notify(GRPMESSAGE::PROGRESS);
}

// ---------------------------------------------------------------- load

GRPOBJECT* GRPFILE3DFBX::Load(const std::string& requested) {
  static const char* const source = "GRPFILE3DFBX::Load";
  const std::string fileText = requested;  // the argument may be our own path field
  const char* file = fileText.c_str();
  Reset();
  const uint64_t startedAt = timer->Reset();
  rootNode = NewNode();
  if (rootNode == nullptr) return nullptr;

  lineReader = new FBXLINEREADER;
  widePath.Set(file);
  const GRPSTRING fullPath((RESOURCEFOLDERS::Instance()->GetFolder("graphics") + file).c_str());
  if (!lineReader->Open(fullPath)) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, source, "Unable to open FBX file : %s", file);
    delete lineReader;
    lineReader = nullptr;
    return nullptr;
  }
  if (logFlags & LOG_PROGRESS) QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_VERBOSE, source, "Reading FBX File %s", file);

  phase = 0;
  const bool read = lineReader->ReadAll();
  lineReader->Close();
  if (!read) {
    if (logFlags & LOG_ERRORS) QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, source, "Unable to open File");
    delete lineReader;
    lineReader = nullptr;
    return nullptr;
  }

  timer->Reset();
  lineCount = lineReader->GetLineCount();
  lineIndex = 0;
  // Characters of the lines from each index on: an array may not announce
  // more values than the text after it can hold.
  charactersFrom.assign(static_cast<size_t>(lineCount) + 1, 0);
  for (int i = lineCount - 1; i >= 0; --i) charactersFrom[i] = charactersFrom[i + 1] + lineReader->GetLineUnits(i);
  ExtendSkipList();

  phase = 1;
  ParseNodes(rootNode);
  // The records hold their own texts: the file's bytes go now, so that what
  // the passes build can take their memory.
  lineReader->Clear();
  workingLine = {};
  currentName = {};
  GRPOBJECT* result = nullptr;
  if (broken) {
    if (logFlags & LOG_ERRORS)
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, source, "FBX: Error, the file %s cannot be parsed", file);
  } else {
    timer->Reset();
    result = LoadDictionary();
    if (result == nullptr) Clear();
    if (result) {
      // The time of the whole load, from the opening of the file.
      const uint64_t milliseconds = (timer->Reset() - startedAt) / 1000;
      if (logFlags & LOG_PROGRESS)
        QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_INFO, source, u"******* FBX loaded in %llu    nodes:%d,datas:%d",
                             static_cast<unsigned long long>(milliseconds), static_cast<int>(nodeCounter),
                             static_cast<int>(dataCounter));
    }
  }
  delete lineReader;
  lineReader = nullptr;
  charactersFrom.clear();
  return result;
}
