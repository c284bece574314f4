// Widget pages filled from HTML, and the factory that picks the form
// controls' classes.
//
//   GRPWIDGETPAGEHTML  a page whose tree comes from an HTML file in the
//                      "graphics" resource folder, or from a text handed
//                      to it; one widget per element
//   HTMLWIDGETFACTORY  the widget class for an element's tag and "type"
//
// The HTML is well-formed XML read through the engine's XML interface.
// Before the parse, the whole text has its "\u" escapes and character
// references turned into UTF-8 and is lower-cased (A-Z only), so ids,
// classes, tags, texts and the file names a page writes are all lower case.
// Element texts are converted once more when they are set, so "&amp;lt;"
// ends as "<".
//
// Presentational attributes become inline CSS ("src"/"href" a content url,
// "maxlength", "width", "height", "colspan", "rowspan"); a "style"
// attribute replaces what earlier attributes of the element appended.
// "style" elements add their rules to the page's first sheet. Every
// attribute also lands in the widget's attribute map.
//
// Result codes: Load answers 0 (built, or already built), 1 (the text has
// no root element) or 2 (the page file is unreadable); LoadFromFile 0, 1
// (the file gave no data) or 2 (it cannot be opened). A failed load keeps
// the page in state 0 with the tree of its last good load.
#pragma once

#include <cstdint>
#include <string>

#include "GRPWIDGET.h"
#include "GRPWIDGETPAGE.h"
#include "XML.h"

class HTMLWIDGETFACTORY : public GRPWIDGETFACTORY {
 public:
  // "input" of type "hidden": a plain widget, invisible, display none;
  // "checkbox" a CHECKBOX, "number" an INPUTNUMBER, "range" a SLIDER;
  // "progress" a PROGRESS; "select" a DROPLIST and "option" one of its
  // options.
  GRPWIDGET* CreateWidget(const std::string& tag, const std::string& type) override;
};

class GRPWIDGETPAGEHTML : public GRPWIDGETPAGE {
 public:
  // No sheets, an HTML factory and a processor, no file name.
  GRPWIDGETPAGEHTML();
  // The default sheet of a file page, with an HTML factory.
  explicit GRPWIDGETPAGEHTML(const std::string& fileName);
  // The given processor and factory, owned from now on.
  GRPWIDGETPAGEHTML(const std::string& fileName, GRPSTYLEPROCESSORCSS* processor, GRPWIDGETFACTORY* factory);
  ~GRPWIDGETPAGEHTML() override;

  // The "graphics" folder + name read into the source text, converted and
  // lower-cased. No lock.
  int LoadFromFile(const std::string& name);
  // The text, converted and lower-cased, becomes the source; the state
  // goes back to 0 so that the next Load builds from it. Answers 0.
  int SetSource(const std::string& html);
  const std::string& GetSource() const { return sourceText; }

  // Builds the whole page: default sheet, root sized to the screen, one
  // widget per element, aligners, layout. State 1 afterwards.
  int Load() override;
  // One element and its subtree under the parent (at `position`, null
  // appends); null for a "style" element or an unnamed one.
  GRPWIDGET* BuildElement(XML::ELEMENT* element, GRPWIDGET* parent, GRPWIDGET* position);
  // A fragment, converted but not lower-cased, built under the parent. A
  // text that does not start with "<" becomes the parent's text (null);
  // one the XML reader refuses builds nothing (null).
  GRPWIDGET* AppendMarkup(const std::string& markup, GRPWIDGET* parent, GRPWIDGET* position) override;
  // The file's content built under the widget of that name; null when the
  // file is unreadable or there is no such widget.
  GRPWIDGET* Open(const std::string& file, const std::string& elementName) override;

  // "\u" escapes (surrogate pairs combined, a lone half U+FFFD), then
  // "&name;" from the table and "&#N;" / "&#xN;" to UTF-8 ("%" twice, so
  // that the text stays a safe format). Anything malformed stays as
  // written.
  void ConvertEntities(std::string& text) override;
  // The same on its own, for callers without a page.
  static void ConvertText(std::string& text);
  // A-Z to a-z, other bytes unchanged.
  static void LowerCase(std::string& text);

  XML* GetDocument() const { return document; }

 private:
  XML* document = nullptr;  // owned; replaced by every parse
};
