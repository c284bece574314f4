// QUORL::TEXT: UTF-8 text laid out into glyph quads from a font's atlas,
// and MESH::Text, which makes, builds and registers one.
//
// A layout gives up, leaving the text empty, once the program is asked to
// end (STOPREQUEST.h): it looks every StopCheckCodePoints code points.
#include "TEXT.h"

#include <atomic>
#include <sstream>

#include "FONT.h"
#include "LOG.h"
#include "STOPREQUEST.h"
#include "TTF.h"
#include "UTF8View.h"

namespace QUORL {

namespace {

bool IsSeparator(uint32_t c) { return c == 0x20 || c == 0x0A || c == 0x0D; }

constexpr uint32_t StopCheckCodePoints = 4096;

// Whether a text has said it had no atlas: said once for the program, as
// every text made without a font would say the same.
std::atomic<bool> saidNoAtlas{false};

// Two corners of the quad and their texture coordinates, as the six
// vertices of two triangles.
void AppendQuad(std::vector<VERTEX>& vertices, float left, float bottom, float right, float top,
                const TTF::GLYPHINFO& glyph) {
  const float u0 = glyph.textureX, v0 = glyph.textureY;
  const float u1 = glyph.textureX + glyph.textureWidth, v1 = glyph.textureY + glyph.textureHeight;
  const float corners[6][4] = {{left, bottom, u0, v0}, {right, bottom, u1, v0}, {right, top, u1, v1},
                               {left, bottom, u0, v0}, {right, top, u1, v1},    {left, top, u0, v1}};
  for (const auto& corner : corners) {
    VERTEX vertex{};
    vertex.position[0] = corner[0];
    vertex.position[1] = corner[1];
    vertex.normal[2] = 1.0f;
    vertex.texCoord[0] = corner[2];
    vertex.texCoord[1] = corner[3];
    vertices.push_back(vertex);
  }
}

}  // namespace

std::string TEXT::AddressText() const {
  std::ostringstream stream;
  stream << static_cast<const void*>(this);
  return stream.str();
}

void TEXT::SetText(const std::string& value) {
  if (value == text) return;
  text = value;
  changed = true;
  Build();
}

void TEXT::Build() {
  std::vector<VERTEX> vertices;
  int32_t lineStep = 0;
  if (!LayOut(vertices, lineStep)) {
    if (STOPREQUEST::Requested())
      DEBUG::Print(1, "QUORL::TEXT::Build", "Layout given up: the program is ending");
    else if (!saidNoAtlas.exchange(true, std::memory_order_relaxed))
      DEBUG::Print(3, "QUORL::TEXT::Build", "No font atlas to lay the text out with");
    SetData(nullptr, 0, nullptr, 0);
    return;
  }
  std::vector<uint32_t> indices(vertices.size());
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint32_t(i);
  SetData(vertices.data(), int32_t(vertices.size() * sizeof(VERTEX)), indices.data(),
          uint32_t(indices.size() * sizeof(uint32_t)));
  Bounds().height = float(lineStep);
}

BOUNDINGBOX TEXT::Measure() const {
  std::vector<VERTEX> vertices;
  int32_t lineStep = 0;
  if (!LayOut(vertices, lineStep) || vertices.empty()) return GetBounds();
  // Gathered as ComputeBounds gathers a built mesh's.
  BOUNDINGBOX box = GetBounds();
  POSITIONBOUNDS gathered;
  gathered.Add(vertices.data(), vertices.size());
  gathered.Finish(box);
  return box;
}

bool TEXT::LayOut(std::vector<VERTEX>& vertices, int32_t& lineStepOut) const {
  // True once the program is asked to end, looked at every
  // StopCheckCodePoints code points.
  uint32_t sinceStopCheck = 0;
  auto stopped = [&](uint32_t codePoints) {
    sinceStopCheck += codePoints;
    if (sinceStopCheck < StopCheckCodePoints) return false;
    sinceStopCheck = 0;
    return STOPREQUEST::Requested();
  };
  if (stopped(StopCheckCodePoints)) return false;
  TTF* ttf = font ? font->GetTTF() : nullptr;
  TTF::ATLAS* atlas = ttf ? &ttf->GetAtlas() : nullptr;
  if (!atlas || !atlas->GetPixels()) return false;
  // Only read: a code point without a record lays out as an empty one.
  const std::map<uint32_t, TTF::GLYPHINFO>& records = atlas->GetGlyphRecords();
  const TTF::GLYPHINFO none;
  auto record = [&](uint32_t c) -> const TTF::GLYPHINFO& {
    const auto found = records.find(c);
    return found != records.end() ? found->second : none;
  };

  const float k = size / 64.0f;
  const float s = atlasScale * k;
  const int32_t lineStep = int32_t(float(int32_t(atlas->GetAscent() - atlas->GetDescent() + atlas->GetLineGap())) * s);
  const float spaceAdvance = record(0x20).metrics.advance * s;

  // Words: maximal runs between separators.
  std::vector<WORD> words;
  bool inWord = false;
  WORD word;
  const UTF8View view(text);
  for (auto it = view.begin(); it != view.end(); ++it) {
    const uint32_t c = *it;
    if (stopped(1)) return false;
    if (IsSeparator(c)) {
      if (inWord) {
        word.end = it.Position();
        words.push_back(word);
        inWord = false;
      }
      continue;
    }
    if (!inWord) {
      word = WORD{it.Position(), 0, 0};
      inWord = true;
    }
    word.width += record(c).metrics.advance * s;
  }
  if (inWord) {
    word.end = int32_t(text.size());
    words.push_back(word);
  }

  // Lines: a word that does not fit starts a new one, also after an empty line.
  std::vector<LINE> lines;
  LINE line;
  float x = 0;
  for (const WORD& next : words) {
    float gap = line.words.empty() ? 0.0f : spaceAdvance;
    if (layoutBox.flag != 0 && x + gap + next.width > layoutBox.width) {
      lines.push_back(line);
      line = LINE();
      x = 0;
      gap = 0;
    }
    if (!line.words.empty()) x += gap;
    line.words.push_back(next);
    x += next.width;
    line.width = x;
  }
  if (!line.words.empty()) lines.push_back(line);

  vertices.clear();
  vertices.reserve(text.size() * 6);
  int32_t y = 0;
  for (const LINE& current : lines) {
    if (stopped(uint32_t(current.words.size()))) return false;
    float ox = 0;
    if (mode == MODE_RIGHT) ox = layoutBox.width - current.width;
    if (mode == MODE_CENTRE) ox = (layoutBox.width - current.width) / 2.0f;
    for (const WORD& placed : current.words) {
      int32_t position = placed.begin;
      while (position < placed.end) {
        const TTF::GLYPHINFO& glyph = record(UTF8View::Decode(text, position));
        const float left = ox;
        const float right = ox + glyph.bitmapWidth * k;
        const float bottom = float(y) - glyph.y1 * k;
        const float top = bottom + glyph.bitmapHeight * k;
        AppendQuad(vertices, left, bottom, right, top, glyph);
        ox += glyph.metrics.advance * s;
      }
      if (mode == MODE_JUSTIFIED)
        ox += (layoutBox.width - current.width) / float(current.words.size());
      else
        ox += spaceAdvance;
    }
    y -= lineStep;
  }
  lineStepOut = lineStep;
  return true;
}

TEXT* MESH::Text(const std::string& value, int32_t size, const BOUNDINGBOXFLAG* box) {
  FONT::LIBRARY::Instance();
  TEXT* mesh = new TEXT;
  if (box) mesh->SetLayoutBox(*box);
  FONT* font = FONT::GetCurrent();
  mesh->text = value;
  mesh->SetSize(float(size));
  mesh->SetFont(font);
  if (font && font->GetTTF()) mesh->SetAtlasScale(font->GetTTF()->GetAtlas().GetScale());
  mesh->SetName("ZText" + mesh->AddressText());
  if (box) mesh->SetAlignment(box->flag);
  mesh->Build();
  LIBRARY::Instance()->Add(mesh);
  return mesh;
}

}  // namespace QUORL
