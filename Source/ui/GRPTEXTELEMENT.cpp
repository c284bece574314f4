// Text elements: a text container drawn as one element. Laying a text out
// gives up, leaving the element as it was, once the program is asked to end
// (STOPREQUEST.h).
#include <climits>
#include <new>
#include <vector>

#include "FACTORY.h"
#include "GRPFACTORY.h"
#include "GRPFONT.h"
#include "GRPMESH.h"
#include "GRPTEXTCONTAINER.h"
#include "STOPREQUEST.h"
#include "ZMUTEX.h"

GRPTEXTELEMENT::~GRPTEXTELEMENT() {
  if (!node) return;
  ZVECTOR<GRPANIMATABLE*>& forwards = node->GetForwardList();
  for (uint32_t i = forwards.GetSize(); i-- > 0;) {
    if (forwards.FastGet(i) == static_cast<GRPANIMATABLE*>(this)) forwards.DeleteIndex(i);
  }
}

bool GRPTEXTELEMENT::UpdateContent(bool) {
  ZMUTEXLOCK lock(mutex);
  if (!mesh) {
    QUORL::FACTORY* platform = QUORL::FACTORY::Instance();
    GRPFACTORY* graphics = platform ? platform->GetGraphicsFactory() : nullptr;
    GRPMESH* created = graphics ? graphics->CreateMesh() : new (std::nothrow) GRPMESH();
    if (created) SetMesh(created);
  }
  if (!mesh) return false;

  // First pass: the glyphs, their kerning with the next character, the
  // line's width and the array sizes.
  struct PIECE {
    GRPELEMENT* glyph;
    float kerning;
  };
  const std::vector<uint32_t> codes = DecodeUTF8(text);
  GRPFILETTF* file = font ? font->GetFile() : nullptr;
  std::vector<PIECE> pieces;
  pieces.reserve(codes.size());
  int64_t vertexTotal = 0, indexTotal = 0;
  float width = 0.0f;
  for (size_t i = 0; i < codes.size(); ++i) {
    // Glyphs may be made from the font here: a look every few thousand.
    if (i % 4096 == 0 && QUORL::STOPREQUEST::Requested()) return false;
    GRPELEMENT* glyph = GetGlyphElement(codes[i]);
    GRPMESH* glyphMesh = glyph ? glyph->GetMesh() : nullptr;
    if (!glyphMesh) continue;
    const float kerning = i + 1 < codes.size() ? file->GetKerningEm(codes[i], codes[i + 1]) : 0.0f;
    const GRPBB& box = glyph->GetBoundingBox();
    width += box.marginbeforex + box.advancewidth + kerning + box.marginafterx;
    vertexTotal += glyphMesh->GetVertexCount();
    indexTotal += glyphMesh->GetIndexCount();
    pieces.push_back({glyph, kerning});
  }
  if (vertexTotal > INT32_MAX || indexTotal > INT32_MAX) return false;

  GRPMESH::VERTEX* vertices = GRPMESH::AllocateVertices(int32_t(vertexTotal));
  uint32_t* indices = GRPMESH::AllocateIndices(int32_t(indexTotal));
  if (!vertices || !indices) {
    delete[] vertices;
    delete[] indices;
    return false;
  }

  // Second pass: copies of the glyph meshes moved along the pen.
  float pen = align == ALIGN_LEFT ? 0.0f : align == ALIGN_RIGHT ? -width : -width / 2.0f;
  int32_t vertexCount = 0, indexCount = 0;
  for (const PIECE& piece : pieces) {
    GRPMESH* glyphMesh = piece.glyph->GetMesh();
    const GRPBB& box = piece.glyph->GetBoundingBox();
    pen += box.marginbeforex;
    const GRPMESH::VERTEX* from = glyphMesh->GetVertices();
    const uint32_t* fromIndices = glyphMesh->GetIndices();
    const int32_t glyphVertices = from ? glyphMesh->GetVertexCount() : 0;
    const int32_t glyphIndices = fromIndices ? glyphMesh->GetIndexCount() : 0;
    for (int32_t v = 0; v < glyphVertices; ++v) {
      vertices[vertexCount + v] = from[v];
      vertices[vertexCount + v].position[0] += pen;
    }
    for (int32_t k = 0; k < glyphIndices; ++k) indices[indexCount + k] = fromIndices[k] + uint32_t(vertexCount);
    vertexCount += glyphVertices;
    indexCount += glyphIndices;
    pen += box.advancewidth + box.marginafterx + piece.kerning;
  }

  mesh->SetVertices(vertices);
  mesh->SetVertexCount(vertexCount);
  mesh->SetIndices(indices);
  mesh->SetIndexCount(indexCount);
  mesh->SetOnGPU(false);
  mesh->SetStatic(true);
  ComputeBoundingBox();
  ready = true;
  return true;
}

bool GRPTEXTELEMENT::SetAnimatedProperty(GRPSUBJECT* source, int32_t type, int32_t channel, double number,
                                         double base) {
  ZMUTEXLOCK lock(mutex);
  if (!ready) return true;
  if (type == GRPPROPERTY::USER_VALUE) {
    ShowValue(number);
  } else if (node && !forwarding) {
    // The element usually stands in its own node's forward list: what the
    // node hands on must not come straight back.
    forwarding = true;
    node->SetAnimatedProperty(source, type, channel, number, base);
    forwarding = false;
  }
  ready = true;
  return true;
}
