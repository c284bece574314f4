// QUORL::MODELFBX: the format check, the block grammar, the object index and
// the order of the whole parse.
//
// Sections: blocks; the reader's life; the format check; the grammar; the
// parse.
#include <cstring>

#include "MODELFBX.h"

#include "MODELBUDGET.h"
#include "OBJECT.h"

namespace QUORL {

// ============================================================ blocks

FBX::BLOCK::~BLOCK() {
  for (BLOCK* child : children) delete child;
  children.clear();
}

const std::string& FBX::BLOCK::Value(size_t i) const {
  static const std::string none;
  return i < values.size() ? values[i] : none;
}

// ============================================================ the reader's life

MODELFBX::~MODELFBX() { ReleaseAll(); }

template <class RECORD>
void MODELFBX::DeleteRecords(std::map<uint64_t, RECORD*>& registry) {
  for (auto& [id, record] : registry) delete record;
  registry.clear();
}

bool MODELFBX::ReleaseAll() {
  delete root;
  root = nullptr;
  blocks.clear();
  kinds.clear();
  DeleteRecords(geometries);
  DeleteRecords(materials);
  DeleteRecords(models);
  DeleteRecords(videos);
  DeleteRecords(lights);
  DeleteRecords(cameras);
  DeleteRecords(textures);
  DeleteRecords(skins);
  // Clusters belong here, not to their skins: one no skin lists goes too.
  DeleteRecords(clusters);
  DeleteRecords(layers);
  DeleteRecords(curveNodes);
  DeleteRecords(curves);
  geometryModels.clear();
  boneModels.clear();
  nodeOfModel.clear();
  std::string().swap(text);
  return true;
}

OBJECT* MODELFBX::TakeObject() {
  OBJECT* target = object;
  object = nullptr;
  return target;
}

FBX::BLOCK* MODELFBX::FindBlock(uint64_t id) const {
  const auto found = blocks.find(id);
  return found != blocks.end() ? found->second : nullptr;
}

int32_t MODELFBX::FindKind(uint64_t id) const {
  const auto found = kinds.find(id);
  return found != kinds.end() ? found->second : 0;
}

bool MODELFBX::CreateObject(int32_t clip) {
  if (root) return true;
  root = NewBlock();
  root->name = "Model::RootNode";
  root->values = {"0", "Model::RootNode", "Null"};
  blocks[0] = root;
  kinds[0] = FBX::KIND_MESHMODEL;
  // Every connection to id 0 lands on this record; its turn about x makes
  // the file's z the entity layer's up.
  FBX::MODEL* rootModel = new FBX::MODEL();
  rootModel->name = "root";
  rootModel->id = 0;
  rootModel->kind = FBX::KIND_MESHMODEL;
  rootModel->rotation[0] = -90.0f;
  models[0] = rootModel;
  animationId = clip;
  return true;
}

// ============================================================ the format check

bool MODELFBX::CheckFormat(const char* data, std::string& error) {
  // The data ends in a zero byte, so comparing a prefix never reads past it.
  if (data && std::strncmp(data, "Kaydara FBX Binary", 18) == 0) {
    error = "The file " + fileName + " is binary.Binary files are not supported.";
    return false;
  }
  if (data && std::strncmp(data, "; FBX", 5) == 0) return true;
  error = "The file " + fileName + " does not seem to be a FBX";
  return false;
}

// ============================================================ the grammar

namespace {
const char* const BlocksSource = "QUORL::MODELFBX::Parse";
}  // namespace

FBX::BLOCK* MODELFBX::ParseBlocks(char* begin, char* end, FBX::BLOCK* parent) {
  char* p = begin;
  while (p < end) {
    // Indentation, empty lines, comment lines and stray NULs lead to the
    // next block line.
    while (p < end && (*p == '\t' || *p == '\n' || *p == ' ')) ++p;
    if (p >= end) break;
    if (*p == ';') {
      while (p < end && *p != '\n') ++p;
      continue;
    }
    if (*p == '\0') {
      ++p;
      continue;
    }

    // A line of a few bytes makes a record: the records count.
    if (!MODELBUDGET::Charge(sizeof(FBX::BLOCK) + sizeof(FBX::BLOCK*), "its FBX records", BlocksSource)) break;
    FBX::BLOCK* block = NewBlock();
    p += FBX::ReadToken(block->name, p, end);
    // The delimiter behind the name; a line holding only a name ends there.
    if (p < end && *p != '\n') ++p;
    while (p < end && *p == ' ') ++p;

    while (p < end && *p != '{') {
      p += FBX::ReadToken(token, p, end);
      if (!token.empty() && MODELBUDGET::Charge(sizeof(std::string) + (token.size() > 15 ? token.size() + 1 : 0),
                                                "its FBX records", BlocksSource))
        block->values.push_back(token);
      if (p >= end || *p == '\n') break;
      ++p;  // the separator, or a quoted token's closing quote
    }

    if (p < end && *p == '{') {
      ++p;
      while (p < end && (*p == '\t' || *p == '\n')) ++p;
      // The body runs to the line feed behind its matching brace; its last
      // character (that brace when it ends the line) becomes NUL.
      char* start = p;
      int64_t depth = 1;
      while (p < end) {
        const char c = *p;
        if (c == '}') --depth;
        if (c == '\n' && depth <= 0) break;
        if (c == '{') ++depth;
        ++p;
      }
      block->body = start;
      block->bodyLength = p - start;
      if (block->bodyLength > 0) start[block->bodyLength - 1] = '\0';
    }

    parent->children.push_back(block);
    if (p < end) ++p;
  }
  return parent;
}

void MODELFBX::ParseBody(FBX::BLOCK* block) {
  if (!block || block->parsed) return;
  block->parsed = true;
  if (!block->body || block->bodyLength < 2) return;
  ParseBlocks(block->body, block->body + block->bodyLength - 2, block);
}

FBX::BLOCK* MODELFBX::FindTopLevel(const char* name, size_t position) const {
  if (!root) return nullptr;
  for (FBX::BLOCK* block : root->children)
    if (block->name == name) return block;
  // Files without the names keep the usual layout: header, GlobalSettings,
  // Documents, References, Definitions, Objects, Connections.
  return position >= 1 && position <= root->children.size() ? root->children[position - 1] : nullptr;
}

bool MODELFBX::IndexObjects(FBX::BLOCK* objects) {
  if (!objects) return false;
  ParseBody(objects);
  for (FBX::BLOCK* block : objects->children) {
    const uint64_t id = FBX::ToUInt64(block->Value(0), conversion);
    // Id 0 is the file's root; an object claiming it would replace it.
    if (id == 0) continue;
    block->id = id;
    blocks[id] = block;
    kinds[id] = block->GetKind();
  }
  return true;
}

// ============================================================ the parse

void MODELFBX::ReadBlocks(const std::string& source) {
  if (!root) CreateObject(animationId);
  // The grammar writes into its text, so it works on a copy of its own.
  if (!MODELBUDGET::Charge(source.size(), "its text", BlocksSource)) return;
  text = source;
  char* const begin = text.data();
  char* const end = begin + text.size();
  if (char* out = static_cast<char*>(std::memchr(begin, '\r', text.size()))) {
    for (const char* in = out; in < end; ++in)
      if (!(*in == '\r' && in + 1 < end && in[1] == '\n')) *out++ = *in;
    text.resize(size_t(out - begin));
  }
  ParseBlocks(text.data(), text.data() + text.size(), root);
}

bool MODELFBX::Parse(const std::string& source) {
  ReadBlocks(source);
  if (!root->children.empty()) {
    ParseGlobalSettings();
    FBX::BLOCK* objects = FindTopLevel("Objects:", 6);
    FBX::BLOCK* connections = FindTopLevel("Connections:", 7);
    if (objects && connections && IndexObjects(objects) && !conversion.failed) {
      if (!object) {
        object = OBJECT::Create();
        object->name = fileName;
      }
      ParseConnections();
      if (!conversion.failed) Build();
    }
  }
  ReleaseAll();
  return !conversion.failed;
}

}  // namespace QUORL
