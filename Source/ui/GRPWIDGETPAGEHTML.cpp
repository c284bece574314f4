// GRPWIDGETPAGEHTML: construction, reading the page file, building the
// widget tree from the parsed text, fragments and opened files.
//
// Sections: construction; source text; building; fragments.
#include "GRPWIDGETPAGEHTML.h"

#include <memory>

#include "FACTORY.h"
#include "FILELIMITS.h"
#include "GRPFACTORY.h"
#include "GRPFILE.h"
#include "GRPWIDGETSTYLE.h"
#include "LOG.h"
#include "PROFILER.h"
#include "RESOURCEFOLDERS.h"
#include "ZMUTEX.h"

namespace {

const char* const LOAD_SOURCE = "GRPWIDGETPAGEHTML::LoadFromFile";

// A closed file from the graphics factory, else from the platform.
GRPFILE* MakeFile() {
  QUORL::FACTORY* platform = QUORL::FACTORY::Instance();
  if (!platform) return nullptr;
  GRPFACTORY* graphics = platform->GetGraphicsFactory();
  GRPFILE* file = graphics ? graphics->CreateFile() : nullptr;
  return file ? file : platform->CreateFile();
}

// Fresh documents: a second parse into one would append to its tree.
XML* ParseDocument(const std::string& text, XML::ELEMENT*& root) {
  XML* document = new RAPIDXML();
  root = nullptr;
  try {
    root = document->Load(text);
  } catch (const rapidxml::parse_error& error) {
    QUORL::DEBUG::Print(3, "GRPWIDGETPAGEHTML", "XML parse error: %s", error.what());
    root = nullptr;
  }
  return document;
}

// The text of the element's first text node.
std::string ElementText(XML::ELEMENT* element) { return element->GetValue(); }

// The loaded tree wraps each node; the named ones are the elements.
bool IsElement(XML::ELEMENT* element) { return element && !element->GetName().empty(); }

}  // namespace

// ================================================================ construction

GRPWIDGETPAGEHTML::GRPWIDGETPAGEHTML() {
  factory = new HTMLWIDGETFACTORY();
  processor = new GRPSTYLEPROCESSORCSS();
}

GRPWIDGETPAGEHTML::GRPWIDGETPAGEHTML(const std::string& fileName) : GRPWIDGETPAGE(fileName) {
  delete factory;
  factory = new HTMLWIDGETFACTORY();
}

GRPWIDGETPAGEHTML::GRPWIDGETPAGEHTML(const std::string& fileName, GRPSTYLEPROCESSORCSS* processor,
                                     GRPWIDGETFACTORY* factory)
    : GRPWIDGETPAGE(fileName, processor, factory) {}

GRPWIDGETPAGEHTML::~GRPWIDGETPAGEHTML() {
  delete document;
  document = nullptr;
}

// ================================================================ source text

int GRPWIDGETPAGEHTML::LoadFromFile(const std::string& name) {
  std::unique_ptr<GRPFILE> file(MakeFile());
  const std::string path = RESOURCEFOLDERS::Instance()->GetFolder("graphics") + name;
  if (!file || file->Open(path, 0) != 0) {
    QUORL::DEBUG::Print(1, LOAD_SOURCE, "Unable to open page file %s", name.c_str());
    return 2;
  }
  if (!QUORL::FileWithinLimit(*file, QUORL::FILE_PAGE, LOAD_SOURCE)) {
    file->Close();
    return 1;
  }
  if (file->ReadAll() == 0 || !file->GetData()) {
    file->Close();
    QUORL::DEBUG::Print(1, LOAD_SOURCE, "Parse error on file %s", fileName.c_str());
    return 1;
  }
  std::string text(reinterpret_cast<const char*>(file->GetData()), file->GetSize());
  file->Close();
  ConvertEntities(text);
  LowerCase(text);
  sourceText.swap(text);
  return 0;
}

int GRPWIDGETPAGEHTML::SetSource(const std::string& html) {
  ZMUTEXLOCK lock(mutex);
  std::string text = html;
  ConvertEntities(text);
  LowerCase(text);
  sourceText.swap(text);
  pageState = 0;
  // The tree these entries point into goes at the next load.
  namedWidgets.clear();
  return 0;
}

// ================================================================ building

int GRPWIDGETPAGEHTML::Load() {
  MEASURE measure("GRPWIDGETPAGEHTML::Load");
  ZMUTEXLOCK lock(mutex);
  if (pageState > 0) return 0;
  if (sourceText.empty() && LoadFromFile(fileName) != 0) return 2;

  XML::ELEMENT* top = nullptr;
  XML* parsed = ParseDocument(sourceText, top);
  if (!IsElement(top)) {
    // The last good tree stays; so does the document it was built from.
    delete parsed;
    return 1;
  }
  delete document;
  document = parsed;
  SetName(fileName.c_str());

  // The old widgets go with their root; the list only forgets them.
  GRPWIDGET* oldRoot = root;
  for (GRPWIDGETSTYLESHEET* sheet : styleSheets) delete sheet;
  styleSheets.clear();
  RemoveAllObservers();
  namedWidgets.clear();
  capturedWidget = nullptr;
  pointedWidget = nullptr;
  focusedWidget = nullptr;
  GRPWIDGETSTYLESHEET* sheet = new GRPWIDGETSTYLESHEET();
  AddStyleSheet(sheet);
  if (processor) processor->ApplyDefaultSheet(sheet);
  root = nullptr;
  if (oldRoot) {
    Unsubscribe(oldRoot);
    delete oldRoot;
  }
  // Widgets made outside the old tree (a fragment never hung in) go too.
  while (!widgets.IsEmpty()) {
    GRPWIDGET* widget = widgets.Get(0);
    delete widget;
    if (!widgets.IsEmpty() && widgets.Get(0) == widget) widgets.DeleteIndex(0);
  }

  GRPWIDGET* made = CreateElement(top->GetName(), "", "", "", "", "");
  if (!made) return 1;
  root = made;
  root->SetRoot(root);
  float width = 0.0f, height = 0.0f;
  GetScreenSize(width, height);
  root->SetWidth(width);
  root->SetHeight(height);
  root->SetStyleValue(GRPSTYLEID::WIDTH, width, GRPSTYLEUNIT::KEYWORD);
  root->SetStyleValue(GRPSTYLEID::HEIGHT, height, GRPSTYLEUNIT::KEYWORD);
  root->SetStyleValue(GRPSTYLEID::AVAILABLE_WIDTH, width, GRPSTYLEUNIT::KEYWORD);
  root->SetStyleValue(GRPSTYLEID::AVAILABLE_HEIGHT, height, GRPSTYLEUNIT::KEYWORD);
  root->SetPage(this);
  root->ApplyStyles();

  const int count = top->GetNumberOfElements();
  for (int i = 0; i < count; i++) BuildElement(top->GetElement(i), root, nullptr);

  root->AssignAligners();
  root->Update();
  root->SortChildren();
  pageState = 1;
  PublishFromPass(GRPMESSAGE::LOADING_DONE);
  return 0;
}

GRPWIDGET* GRPWIDGETPAGEHTML::BuildElement(XML::ELEMENT* element, GRPWIDGET* parent, GRPWIDGET* position) {
  if (!element) return nullptr;
  ZMUTEXLOCK lock(mutex);
  const std::string tag = element->GetName();
  if (tag.empty()) {
    // A wrapper of the loaded tree: its named children are the elements.
    const int count = element->GetNumberOfElements();
    for (int i = 0; i < count; i++) BuildElement(element->GetElement(i), parent, position);
    return nullptr;
  }
  if (tag == "style") {
    ParseStyleSheet(ElementText(element));
    // The widgets built before the sheet (the root always, as "head" comes
    // after it) match its rules too: a page's "html" rule reaches the root.
    for (uint32_t i = 0; i < widgets.GetSize(); i++) {
      GRPWIDGET* built = widgets.Get(i);
      MatchStyleRules(built);
      built->ApplyStyles();
    }
    return nullptr;
  }

  std::string id, type, classText, name, style, action;
  const int attributeCount = element->GetNumberOfAttributes();
  for (int i = 0; i < attributeCount; i++) {
    XML::ELEMENT::ATTRIBUTE* attribute = element->GetAttribute(i);
    if (!attribute) continue;
    const std::string_view key = attribute->GetName();
    const XML::ELEMENT::ATTRIBUTE::TEXT value = attribute->GetValue();
    if (key == "id")
      id = value;
    else if (key == "type")
      type = value;
    else if (key == "class")
      classText = value;
    else if (key == "name")
      name = value;
    else if (key == "style")
      style = value;
    else if (key == "src" || key == "href")
      style += ";content:url('" + value + "')";
    else if (key == "maxlength")
      style += ";text-maxlength:" + value;
    else if (key == "width")
      style += ";width:" + value;
    else if (key == "height")
      style += ";height:" + value;
    else if (key == "colspan")
      style += ";colspan:" + value;
    else if (key == "rowspan")
      style += ";rowspan:" + value;
    else if (key == "action")
      action = value;
  }
  // Every widget carries its tag as its first class word.
  classText = classText.empty() ? tag : tag + " " + classText;

  const std::string text = ElementText(element);
  GRPWIDGET* widget = CreateElement(tag, type.c_str(), id.c_str(), classText, style, text.c_str());
  if (!widget) return nullptr;
  for (int i = 0; i < attributeCount; i++) {
    XML::ELEMENT::ATTRIBUTE* attribute = element->GetAttribute(i);
    if (attribute) widget->GetAttributes()[attribute->GetName()] = attribute->GetValue();
  }
  widget->ApplyAttributes();
  if (parent) parent->AddChild(widget, position);
  if (!name.empty()) {
    widget->SetFormName(name);
    namedWidgets[name].push_back(widget);
  }
  if (!action.empty()) widget->SetAction(action);

  const int count = element->GetNumberOfElements();
  for (int i = 0; i < count; i++) BuildElement(element->GetElement(i), widget, nullptr);
  return widget;
}

// ================================================================ fragments

GRPWIDGET* GRPWIDGETPAGEHTML::AppendMarkup(const std::string& markup, GRPWIDGET* parent, GRPWIDGET* position) {
  std::string text = markup;
  ConvertEntities(text);
  const size_t first = text.find_first_not_of(" \t\n");
  if (first == std::string::npos || text[first] != '<') {
    if (parent) parent->SetText(first == std::string::npos ? std::string() : text.substr(first));
    return nullptr;
  }
  XML::ELEMENT* top = nullptr;
  XML* parsed = ParseDocument(text.substr(first), top);
  delete document;
  document = parsed;
  // Text the reader refused leaves nothing to build; the page goes on.
  if (!IsElement(top)) return nullptr;
  return BuildElement(top, parent, position);
}

GRPWIDGET* GRPWIDGETPAGEHTML::Open(const std::string& file, const std::string& elementName) {
  if (LoadFromFile(file) != 0) return nullptr;
  GRPWIDGET* target = FindWidgetByName(elementName);
  if (!target) return nullptr;
  return AppendMarkup(sourceText, target, nullptr);
}
