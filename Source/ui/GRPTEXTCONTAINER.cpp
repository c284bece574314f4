// Text containers: construction, the text setters, the value step, UTF-8
// decoding and the font's shared glyph elements.
#include "GRPTEXTCONTAINER.h"

#include <cstdio>
#include <vector>

#include "FACTORY.h"
#include "GRPFONT.h"
#include "UTF8View.h"
#include "ZMUTEX.h"

// Holds what text objects share: the text and its setters, the animated value's display, UTF-8
// decoding and access to the font's glyph elements. Setters end in SetTextRaw, which stores the
// text and calls UpdateContent only when it changed. The mutex made here stays null when there is
// no platform factory.
GRPTEXTCONTAINER::GRPTEXTCONTAINER() {
  SetSize(DefaultLayoutSize);
  QUORL::FACTORY* platform = QUORL::FACTORY::Instance();
  mutex = platform ? platform->CreateMutex() : nullptr;
}

GRPTEXTCONTAINER::~GRPTEXTCONTAINER() {
  delete mutex;
  mutex = nullptr;
}

void GRPTEXTCONTAINER::SetSize(int32_t value) {
  // The size is kept twice, so change it only through here or the align tool goes out of step.
  size = value;
  alignTool.size = value;
}

bool GRPTEXTCONTAINER::SetText(const char* format, ...) {
  if (!format) return false;
  va_list arguments;
  va_start(arguments, format);
  va_list measuring;
  va_copy(measuring, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  // Only a negative length is a failure; a format that yields no characters sets an empty text.
  if (length < 0) {
    va_end(arguments);
    return false;
  }
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
  va_end(arguments);
  return SetTextRaw(std::string(buffer.data(), static_cast<size_t>(length)));
}

bool GRPTEXTCONTAINER::SetTextRaw(const std::string& value) {
  if (value == text) return true;
  // Stored first, because UpdateContent builds from this member.
  text = value;
  UpdateContent(true);
  return true;
}

void GRPTEXTCONTAINER::ShowValue(double number) {
  value = number;
  const std::string shown = FormatValue(mask, number);
  // Numbers that format to the same text cause no rebuild, though value is still updated.
  if (shown == shownText) return;
  shownText = shown;
  SetTextRaw(shown);
}

int32_t CountUTF8Characters(const std::string& text) {
  int32_t count = 0;
  for (int32_t position = 0; position < int32_t(text.size()); ++count) {
    const int32_t before = position;
    UTF8View::Decode(text, position);
    // Forces at least one byte of progress, so the loop ends even if Decode does not advance.
    if (position <= before) position = before + 1;
  }
  return count;
}

std::vector<uint32_t> DecodeUTF8(const std::string& text) {
  std::vector<uint32_t> codes;
  // Each code takes at least one byte, so the byte count is enough room.
  codes.reserve(text.size());
  for (int32_t position = 0; position < int32_t(text.size());) {
    const int32_t before = position;
    codes.push_back(UTF8View::Decode(text, position));
    if (position <= before) position = before + 1;
  }
  return codes;
}

int32_t GRPTEXTCONTAINER::GetGlyphIndex(uint32_t codePoint) const {
  GRPFILETTF* file = font ? font->GetFile() : nullptr;
  return file ? file->FindGlyph(codePoint) : 0;
}

GRPELEMENT* GRPTEXTCONTAINER::GetGlyphElement(uint32_t codePoint) {
  if (!font || !font->GetFile()) return nullptr;
  const int32_t index = GetGlyphIndex(codePoint);
  std::map<int32_t, GRPELEMENT*>& table = font->GetGlyphElementTable();
  const auto known = table.find(index);
  if (known != table.end()) return known->second;
  GRPELEMENT* element = font->CreateGlyphElement(codePoint);
  // Keyed by glyph index, so code points that map to the same glyph share one element. A null
  // result is stored too and is not retried.
  table[index] = element;
  return element;
}
