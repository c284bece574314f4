// The retained layer's text objects.
//
//   GRPTEXTCONTAINER  what every text holds: the text, its font, alignment,
//                     a number mask for values animated onto it, a layout
//                     tool and a recursive mutex from the platform factory.
//   GRPTEXTELEMENT    a text that is one drawable GRPELEMENT whose single
//                     mesh is the whole line. Text locators of model files
//                     become these (GRPOBJECT::CreateTextFromLocator).
//   GRPTEXTBOX        a text that is an object: one element per character,
//                     each sharing its glyph element's mesh on a node of its
//                     own under the root node, placed by the layout tool.
//
// The font is never owned. A finished text is set with SetTextRaw; SetText
// is printf-style and reads its first argument as a format, so outside text
// never goes there.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "GRPARRAYALIGNTOOL.h"
#include "GRPELEMENT.h"
#include "GRPMATERIALATTRIBUTES.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"

class GRPFONT;
class GRPSCENE;
class ZMUTEX;

// The number of UTF-8 sequences in the text (a broken one counts as one).
int32_t CountUTF8Characters(const std::string& text);
// The text's code points in order.
std::vector<uint32_t> DecodeUTF8(const std::string& text);

// ---------------------------------------------------------------- GRPTEXTCONTAINER

class GRPTEXTCONTAINER : public GRPANIMATABLE {
 public:
  enum ALIGN : int32_t { ALIGN_LEFT = 0, ALIGN_CENTER = 1, ALIGN_RIGHT = 2 };
  static constexpr const char* DefaultMask = "%.02f";
  static constexpr int32_t DefaultLayoutSize = 512;

  // Ready, centred, mask "%.02f", layout size 512, a mutex of its own.
  GRPTEXTCONTAINER();
  GRPTEXTCONTAINER(const GRPTEXTCONTAINER&) = delete;
  GRPTEXTCONTAINER& operator=(const GRPTEXTCONTAINER&) = delete;
  ~GRPTEXTCONTAINER() override;

  // Rebuilds the geometry from the text.
  virtual bool UpdateContent(bool full) = 0;
  virtual void ClearElements() = 0;

  // printf-style; false (text unchanged) when the format cannot be
  // expanded. A text that differs from the stored one is stored and the
  // content rebuilt.
  bool SetText(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
  // The text as it stands ("%" stays "%"); rebuilds when it changed.
  bool SetTextRaw(const std::string& value);
  const std::string& GetText() const { return text; }

  void SetMask(const std::string& value) { mask = value; }
  const std::string& GetMask() const { return mask; }
  void SetFont(GRPFONT* value) { font = value; }
  GRPFONT* GetFont() const { return font; }
  void SetAlign(int32_t value) { align = value; }
  int32_t GetAlign() const { return align; }
  void SetVerticalAlign(int32_t value) { verticalAlign = value; }
  int32_t GetVerticalAlign() const { return verticalAlign; }
  // Also the layout tool's size.
  void SetSize(int32_t value);
  int32_t GetSize() const { return size; }
  void SetBoxWidth(int32_t value) { boxWidth = value; }
  int32_t GetBoxWidth() const { return boxWidth; }

  // The glyph index of the code point in the font's file; 0 without one.
  int32_t GetGlyphIndex(uint32_t codePoint) const;
  // The font's shared glyph element of the code point's glyph, built and
  // filed (a null result too, so a glyph that fails is tried once) on first
  // use; null without a font or element.
  GRPELEMENT* GetGlyphElement(uint32_t codePoint);

  GRPARRAYALIGNTOOL& GetAlignTool() { return alignTool; }
  // The last number animated onto the text and the text it gave.
  double GetValue() const { return value; }
  const std::string& GetShownText() const { return shownText; }
  float GetLineHeight() const { return lineHeight; }
  bool IsReady() const { return ready; }
  GRPMATERIALATTRIBUTES& GetMaterialAttributes() { return materialAttributes; }
  ZMUTEX* GetMutex() const { return mutex; }

  // The number as the mask writes it, at most 100 bytes. A mask that is not
  // one floating-point conversion (with flags, width and precision) among
  // plain text and "%%" cannot take a double safely: the default mask
  // writes it then. An empty mask writes nothing.
  static std::string FormatValue(const std::string& mask, double number);

 protected:
  // The value step of an animated user value (property 22): a number that
  // writes differently becomes the shown text and the text.
  void ShowValue(double number);

  std::string shownText;
  std::string mask = DefaultMask;
  GRPARRAYALIGNTOOL alignTool;
  int32_t align = ALIGN_CENTER;
  int32_t verticalAlign = 0;
  int32_t size = 0;
  GRPFONT* font = nullptr;
  bool ready = true;
  double value = 0.0;
  std::string text;
  ZMUTEX* mutex = nullptr;
  float lineHeight = 0.0f;
  int32_t boxWidth = 0;
  GRPMATERIALATTRIBUTES materialAttributes;
};

// ---------------------------------------------------------------- GRPTEXTELEMENT

class GRPTEXTELEMENT : public GRPTEXTCONTAINER, public GRPELEMENT {
 public:
  GRPTEXTELEMENT() = default;
  // Leaves its node's forward list, so animating the node later reaches no
  // dead text.
  ~GRPTEXTELEMENT() override;

  // Under the mutex: lays copies of the font's glyph elements side by side
  // (margins, advance and kerning with the next character) into the
  // element's mesh, made from the graphics factory when missing, starting
  // at x 0 (left), -width / 2 (centre) or -width (right). Characters
  // without a glyph element are left out; no font or no text gives an empty
  // mesh. Sets the ready flag.
  bool UpdateContent(bool full) override;
  void ClearElements() override {}

  // Under the mutex, nothing while not ready: 22 shows the value through
  // the mask; every other property goes to the node (once: the node may
  // forward it straight back).
  bool SetAnimatedProperty(GRPSUBJECT* source, int32_t type, int32_t channel, double value, double base) override;

 private:
  bool forwarding = false;
};

// ---------------------------------------------------------------- GRPTEXTBOX

class GRPTEXTBOX : public GRPOBJECT, public GRPTEXTCONTAINER {
 public:
  // The owner scene is kept, not owned; the box makes and owns the nodes of
  // its characters.
  explicit GRPTEXTBOX(GRPSCENE* owner = nullptr);
  // Not ready from here on; the object part deletes the elements and nodes.
  ~GRPTEXTBOX() override;

  // Under the mutex: the root node, and every character's node linked
  // under it.
  void SetRootNode(GRPNODE* node) override;
  // Under the mutex: one element per character that has a glyph element
  // (sharing its mesh, carrying its metrics and the kerning with the next
  // character), aligned by the layout tool: left from x 0, centred on it or
  // ending at it. A box already updating logs "GRPTextbox busy when
  // updating" and does nothing.
  bool UpdateContent(bool full) override;
  // Under the mutex: deletes every character element and its node.
  void ClearElements() override;
  // Under the mutex, nothing while not ready: 22 shows the value through
  // the mask; every other property goes to the root node and the nodes of
  // the characters.
  bool SetAnimatedProperty(GRPSUBJECT* source, int32_t type, int32_t channel, double value, double base) override;

  GRPSCENE* GetOwner() const { return owner; }

 private:
  GRPSCENE* owner = nullptr;
};
