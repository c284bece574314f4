// GRPCONSOLE: the line queue, the console's page and the frame that moves
// one line a frame into it.
#include "GRPCONSOLE.h"

#include "CODES.h"
#include "FACTORY.h"
#include "GRPSTRING.h"
#include "GRPWIDGET.h"
#include "GRPWIDGETPAGEHTML.h"
#include "INPBUTTON.h"
#include "INPDEVICE.h"
#include "INPMANAGER.h"
#include "ZMUTEX.h"

const char* const GRPCONSOLE::PAGE_TEMPLATE =
    "\n\t\t<html>\n\t\t<head>\n\t\t<style>\n\t\t\tbody{\n\t\t\t\tcolor:lightgreen;\n\t\t\t\tborder:1px solid "
    "lightgreen;\n\t\t\t\tbackground-color:black;\n\t\t\t\topacity:0.8;\n\t\t\t\twidth:100%;\n\t\t\t\theight:20%;"
    "\n\t\t\t\t"
    "font-size:14px;\n\t\t\t\tword-spacing:5px;\n\t\t\t};\n\t\t</style>\n\t\t</"
    "head>\n\t\t\t<body>\n\t\t\t\tConsole\n\t\t\t</"
    "body>\n\t\t</html>";

GRPCONSOLE::GRPCONSOLE() : colors{{0, "white"}, {1, "lightgreen"}, {3, "yellow"}, {4, "red"}} {
  SetName("quorl::console");
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  consoleMutex = factory ? factory->CreateMutex() : nullptr;
}

GRPCONSOLE::~GRPCONSOLE() {
  if (QUORL::DEBUG::GetPrinter() == this) QUORL::DEBUG::SetPrinter(nullptr);
  if (body) Unsubscribe(body);
  body = nullptr;
  delete consoleMutex;
  consoleMutex = nullptr;
}

// ================================================================ the queue

void GRPCONSOLE::Print(int level, const char* source, const char* text) {
  LINE line{text ? text : "", level, source ? source : ""};
  ZMUTEXLOCK lock(consoleMutex);
  // Only the flushing thread gets in while Flush holds the mutex.
  if (flushing) return;
  lines.push_back(std::move(line));
}

void GRPCONSOLE::PrintW(int level, const char* source, const char16_t* text) {
  LINE line{text ? GRPSTRING(text).ConvertToStdString() : std::string(), level, source ? source : ""};
  ZMUTEXLOCK lock(consoleMutex);
  if (flushing) return;
  lines.push_back(std::move(line));
}

std::string GRPCONSOLE::GetColor(int level) const {
  auto found = colors.find(level);
  return found == colors.end() ? std::string() : found->second;
}

bool GRPCONSOLE::TakeLine(LINE& line) {
  ZMUTEXLOCK lock(consoleMutex);
  if (lines.empty()) return false;
  line = std::move(lines.front());
  lines.pop_front();
  return true;
}

size_t GRPCONSOLE::GetQueuedCount() {
  ZMUTEXLOCK lock(consoleMutex);
  return lines.size();
}

// ================================================================ the pass

bool GRPCONSOLE::Setup() {
  // A pass set up again (added to another scene) keeps its one page.
  if (!consolePage) {
    auto* page = new GRPWIDGETPAGEHTML();
    page->SetSource(PAGE_TEMPLATE);
    consolePage = InsertPage(page);
    if (GetOpenPages().empty() && !GetPages().empty()) OpenPageById(GetPages().begin()->first);
  }
  QUORL::DEBUG::SetPrinter(this);
  return GRPWIDGETPASS::Setup();
}

bool GRPCONSOLE::Draw() {
  ZMUTEXLOCK lock(consoleMutex);
  GRPWIDGETPASS::Draw();
  if (!body) {
    // The open page only: asking for the current page would push one.
    const std::vector<GRPWIDGETPAGE*>& open = GetOpenPages();
    GRPWIDGETPAGE* page = open.empty() ? nullptr : open.back();
    if (page) {
      // Elements without an id have no name: the tag finds the body then.
      body = page->FindWidgetByName("body");
      if (!body) body = page->FindWidgetByTag("body");
      if (body) Subscribe(body);
    }
  }
  Flush();
  INPMANAGER* input = INPMANAGER::Instance();
  INPDEVICE* keyboard = input ? input->GetDevice(INPDEVICE::TYPE_KEYBOARD) : nullptr;
  INPBUTTON* tab = keyboard ? keyboard->GetButton(INPBUTTON::KEY_TAB) : nullptr;
  if (tab && tab->GetState() == INPBUTTON::RELEASED) SetEnabled(!IsEnabled());
  return true;
}

void GRPCONSOLE::Flush() {
  ZMUTEXLOCK lock(consoleMutex);
  if (lines.empty()) return;
  LINE line = std::move(lines.front());
  lines.pop_front();
  GRPWIDGETPAGE* page = body ? body->GetPage() : nullptr;
  if (!page) return;
  ZMUTEXLOCK pageLock(page->GetMutex());
  flushing = true;
  std::vector<GRPWIDGET*>& children = body->GetChildren();
  if (children.size() > MAX_BODY_CHILDREN) body->RemoveChild(children.front());
  // Made as a widget, never parsed: the line is shown as written. The
  // style stays in the attributes as a page's markup would leave it.
  const std::string style = "color:" + GetColor(line.level);
  if (GRPWIDGET* paragraph = page->CreateElement("p", "", "", "p", style, nullptr)) {
    paragraph->GetAttributes()["style"] = style;
    paragraph->SetText(line.source + " " + line.text);
    body->AddChild(paragraph, nullptr);
  }
  flushing = false;
}

bool GRPCONSOLE::Notify(int message, GRPSUBJECT* subject) {
  if (body && subject == static_cast<GRPSUBJECT*>(body)) {
    // The body's own messages are not the pass's to publish.
    if (message == GRPMESSAGE::DESTROYED) body = nullptr;
    return true;
  }
  return GRPWIDGETPASS::Notify(message, subject);
}
