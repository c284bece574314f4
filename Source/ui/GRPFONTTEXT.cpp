// Retained-layer fonts: the text makers and fitting a text to a width.
#include <cstdarg>
#include <cstdio>
#include <new>
#include <vector>

#include "GRPFONT.h"
#include "GRPSCENE.h"
#include "GRPTEXTCONTAINER.h"

namespace {

// The printf-formatted text; empty for a null format or a failed format.
std::string FormatArguments(const char* format, va_list arguments) {
  if (!format) return {};
  // Walking an argument list uses it up, so the length is measured on a copy and the original
  // stays fresh for the second pass.
  va_list measuring;
  va_copy(measuring, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  if (length <= 0) return {};
  // The extra byte holds the terminator vsnprintf writes: "abc" needs 4 bytes, and the string is
  // built from the first 3.
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
  return std::string(buffer.data(), static_cast<size_t>(length));
}

}  // namespace

// Node, font and alignment go in before the text, so the content build that the text triggers
// already finds them. A null node is simply left unset.
GRPTEXTELEMENT* GRPFONT::CreateTextElement(GRPNODE* node, const std::string& value, int32_t alignment) {
  GRPTEXTELEMENT* element = new (std::nothrow) GRPTEXTELEMENT();
  if (!element) return nullptr;
  if (node) element->SetNode(node);
  element->SetFont(this);
  element->SetAlign(alignment);
  // Stored as it stands, then built even when the text is empty.
  if (!element->SetTextRaw(value) || value.empty()) element->UpdateContent(true);
  return element;
}

GRPTEXTELEMENT* GRPFONT::CreateTextElementBox(GRPNODE* node, const std::string& value, int32_t width) {
  GRPTEXTELEMENT* element = CreateTextElement(node, value, GRPTEXTCONTAINER::ALIGN_LEFT);
  if (element) element->SetBoxWidth(width);
  return element;
}

GRPTEXTBOX* GRPFONT::CreateTextBox(GRPSCENE* owner, GRPNODE* node, const std::string& value, int32_t alignment) {
  GRPTEXTBOX* box = new (std::nothrow) GRPTEXTBOX(owner);
  if (!box) return nullptr;
  if (node) box->SetRootNode(node);
  box->SetFont(this);
  box->SetAlign(alignment);
  // SetTextRaw skips the build when the value equals the text already held, as an empty value does
  // on a new box, so that case is built here.
  if (!box->SetTextRaw(value) || value.empty()) box->UpdateContent(true);
  return box;
}

GRPTEXTBOX* GRPFONT::CreateTextBoxInObject(GRPSCENE* owner, const std::string& value, int32_t alignment) {
  // The scene supplies the node; with no scene or no node, no box is made.
  GRPNODE* node = owner ? owner->CreateNode() : nullptr;
  return node ? CreateTextBox(owner, node, value, alignment) : nullptr;
}

GRPTEXTBOX* GRPFONT::FormatTextBox(GRPSCENE* owner, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::string value = FormatArguments(format, arguments);
  va_end(arguments);
  return CreateTextBoxInObject(owner, value, GRPTEXTCONTAINER::ALIGN_RIGHT);
}

GRPTEXTBOX* GRPFONT::FormatTextBoxAligned(GRPSCENE* owner, int32_t alignment, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::string value = FormatArguments(format, arguments);
  va_end(arguments);
  return CreateTextBoxInObject(owner, value, alignment);
}

// Sums advances and kerning in em units, so width must be in em too. Each path returns true, so a
// caller learns from rest whether text is left over. With advances of 0.5, no kerning and a width
// of 1.2, "abcd" reaches 1.5 at "c", giving "abc" and "d".
bool GRPFONT::FitText(float width, const std::string& value, std::string& fitted, std::string& rest) {
  fitted.clear();
  rest.clear();
  float sum = 0.0f;
  for (size_t i = 0; i < value.size(); ++i) {
    const uint8_t byte = uint8_t(value[i]);
    if (byte == 8) continue;
    if (byte == 10) {
      // The newline itself stays at the head of rest.
      rest = value.substr(i);
      return true;
    }
    QUORL::TTF::METRICS metrics;
    if (file) file->GetGlyphMetricsEm(byte, metrics);
    sum += metrics.advance;
    // The kerning towards the next byte counts before the width test, so a pair can cross the
    // limit through its kerning alone.
    if (file && i + 1 < value.size()) sum += file->GetKerningEm(byte, uint8_t(value[i + 1]));
    fitted += char(byte);
    if (sum > width) {
      rest = value.substr(i + 1);
      return true;
    }
  }
  return true;
}
