// GRPWIDGETPASS: construction, the page registry, the page commands and the
// widgets' programs.
#include "GRPWIDGETPASS.h"

#include "FACTORY.h"
#include "GRPSCENE.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPWIDGET.h"
#include "GRPWIDGETPAGEHTML.h"
#include "INPDEVICE.h"
#include "INPMANAGER.h"
#include "LOG.h"
#include "ZMUTEX.h"

namespace {
constexpr int32_t GL_LEQUAL_FUNC = 0x0203;
constexpr int32_t GL_DEPTH_BUFFER_BIT_MASK = 0x0100;
// Source alpha, one minus source alpha.
constexpr int32_t BLEND_ALPHA = 6;
constexpr int32_t MOUSE_DEVICE = 2;
constexpr int32_t PAGE_OPENING = 2;
constexpr int32_t PAGE_CLOSING = 4;
}  // namespace

// Sets the state the pass starts from: depth test and colour writes on, culling and blending off.
// Elements that need blending switch it on themselves, as the part methods do.
GRPWIDGETPASS::GRPWIDGETPASS() : GRPPASS("UI") {
  SetRenderFlags(GRPRENDERFLAG::DEPTH_TEST | GRPRENDERFLAG::DEPTH_FUNC | GRPRENDERFLAG::COLOR_WRITE |
                 GRPRENDERFLAG::CULLING | GRPRENDERFLAG::BLENDING);
  SetDepthTest(true);
  SetDepthFunc(GL_LEQUAL_FUNC);
  SetColorMask(true);
  SetCulling(false, 0x0405);  // GL_BACK once culling is switched on
  SetBlending(false, BLEND_ALPHA);
  SetClearMask(GL_DEPTH_BUFFER_BIT_MASK);
  for (int key = 0; key < GRPWIDGETPROGRAM::COUNT; key++) {
    programs[key] = GRPSHADERLIBRARY::Find(GRPWIDGETPROGRAM::Name(key));
  }
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  commandMutex = factory ? factory->CreateMutex() : nullptr;
}

GRPWIDGETPASS::~GRPWIDGETPASS() {
  // The stack holds borrowed pointers to pages that the map owns, so it is emptied before they are
  // deleted.
  openPages.clear();
  for (auto& [id, page] : pages) {
    Unsubscribe(page);
    delete page;
  }
  pages.clear();
  delete commandMutex;
  commandMutex = nullptr;
}

GRPSHADERPROGRAM* GRPWIDGETPASS::GetProgram(int key) const {
  auto found = programs.find(key);
  return found == programs.end() ? nullptr : found->second;
}

GRPSCREEN* GRPWIDGETPASS::GetScreen() {
  if (screen) return screen;
  return scene ? scene->GetScreen() : nullptr;
}

bool GRPWIDGETPASS::Notify(int message, GRPSUBJECT* subject) { return GRPPASS::Notify(message, subject); }

// ---------------------------------------------------------------- registry

int32_t GRPWIDGETPASS::NextPageId() const {
  // The map is ordered, so its last key is the highest: ids 0, 1 and 5 give 6. With no pages, or
  // with negative ids alone, counting starts at 0.
  if (pages.empty() || pages.rbegin()->first < 0) return 0;
  return pages.rbegin()->first + 1;
}

// Takes ownership of the page: it is deleted when its id goes to another page or when the pass
// itself goes. Registering the same page under its id again keeps it.
void GRPWIDGETPASS::RegisterPage(GRPWIDGETPAGE* page, int32_t id) {
  page->SetPageId(id);
  page->SetPass(this);
  GRPWIDGETPAGE*& slot = pages[id];
  if (slot && slot != page) {
    // The page that had the id goes: nothing may keep pointing at it.
    GRPWIDGETPAGE* old = slot;
    std::erase(openPages, old);
    Unsubscribe(old);
    delete old;
  }
  slot = page;
  Subscribe(page);
  INPMANAGER* input = INPMANAGER::Instance();
  if (INPDEVICE* mouse = input ? input->GetDevice(MOUSE_DEVICE) : nullptr) page->AddCursor(mouse);
}

GRPWIDGETPAGE* GRPWIDGETPASS::AddPage(int32_t id, const std::string& file) {
  GRPWIDGETPAGE* page = new GRPWIDGETPAGEHTML(file);
  page->SetName(file.c_str());
  RegisterPage(page, id);
  bool noneOpen;
  {
    // The lock ends with this block, because OpenPage takes it itself.
    ZMUTEXLOCK lock(commandMutex);
    noneOpen = openPages.empty();
  }
  if (noneOpen) OpenPageById(id);
  return page;
}

GRPWIDGETPAGE* GRPWIDGETPASS::NewPage(const std::string& file) { return AddPage(NextPageId(), file); }

GRPWIDGETPAGE* GRPWIDGETPASS::InsertPage(GRPWIDGETPAGE* page) {
  if (!page) return nullptr;
  // Unlike AddPage, this does not open the page, even when no page is open.
  RegisterPage(page, NextPageId());
  return page;
}

GRPWIDGETPAGE* GRPWIDGETPASS::GetPage(int32_t id) const {
  auto found = pages.find(id);
  return found == pages.end() ? nullptr : found->second;
}

GRPWIDGETPAGE* GRPWIDGETPASS::FindPage(const std::string& name) const {
  // Goes through the pages in id order, so of two with the same name the lower id is found.
  for (const auto& [id, page] : pages) {
    if (page->GetName() == name) return page;
  }
  return nullptr;
}

GRPWIDGETPAGE* GRPWIDGETPASS::GetCurrentPage() {
  ZMUTEXLOCK lock(commandMutex);
  if (openPages.empty()) {
    if (pages.empty()) return nullptr;
    // With nothing open, the page with the lowest id becomes the current one; it goes on the stack
    // without an OPEN command.
    openPages.push_back(pages.begin()->second);
  }
  return openPages.back();
}

int32_t GRPWIDGETPASS::GetCurrentPageId() {
  ZMUTEXLOCK lock(commandMutex);
  // Unlike GetCurrentPage, this leaves an empty stack empty and answers -1.
  return openPages.empty() ? -1 : openPages.back()->GetPageId();
}

GRPWIDGETPAGE* GRPWIDGETPASS::GetPreviousPage() {
  ZMUTEXLOCK lock(commandMutex);
  return openPages.size() < 2 ? nullptr : openPages[openPages.size() - 2];
}

std::vector<GRPWIDGETPASS::COMMAND> GRPWIDGETPASS::GetCommands() {
  // The caller gets a copy made under the lock; the queue itself is not emptied.
  ZMUTEXLOCK lock(commandMutex);
  return commands;
}

// ---------------------------------------------------------------- commands

bool GRPWIDGETPASS::OpenPage(GRPWIDGETPAGE* page) {
  if (!page) return false;
  GRPWIDGETPAGE* covered = nullptr;
  {
    ZMUTEXLOCK lock(commandMutex);
    // Command, state and stack change under one lock, so a reader that takes it sees them
    // together.
    commands.push_back({OPEN, page->GetPageId()});
    if (page->GetState() > 0) page->SetState(PAGE_OPENING);
    if (!openPages.empty()) covered = openPages.back();
    openPages.push_back(page);
  }
  // The covered page's reset takes its own lock after the pass's is let go:
  // a widget's "open" action calls here with its page's lock held, and the
  // two must never be taken in the other order.
  if (covered) covered->ResetStates();
  return true;
}

bool GRPWIDGETPASS::OpenPageById(int32_t id) {
  GRPWIDGETPAGE* page = GetPage(id);
  return page ? OpenPage(page) : false;
}

bool GRPWIDGETPASS::OpenPageByName(const std::string& name) {
  if (GRPWIDGETPAGE* page = FindPage(name)) return OpenPageById(page->GetPageId());
  // An unknown name is taken as the file of a new page.
  GRPWIDGETPAGE* page = NewPage(name);
  // NewPage may have opened it already (an empty stack): then it is open.
  if (page->Load() != 0) {
    NotifyFrom(GRPMESSAGE::LOADING_FAILED, this);
    return true;
  }
  bool queued;
  {
    ZMUTEXLOCK lock(commandMutex);
    // With an empty stack AddPage has already pushed the page, and opening it again would put it
    // on the stack twice.
    queued = !openPages.empty() && openPages.back() == page;
  }
  if (!queued) OpenPageById(page->GetPageId());
  return true;
}

bool GRPWIDGETPASS::ClosePage(GRPWIDGETPAGE* page) {
  if (!page) return false;
  ZMUTEXLOCK lock(commandMutex);
  // The stack is left alone here: the command is recorded and the page marked. CloseCurrentPage,
  // by contrast, pops at once.
  commands.push_back({CLOSE, page->GetPageId()});
  page->SetState(PAGE_CLOSING);
  return true;
}

bool GRPWIDGETPASS::ClosePageById(int32_t id) {
  GRPWIDGETPAGE* page = GetPage(id);
  return page ? ClosePage(page) : false;
}

bool GRPWIDGETPASS::CloseCurrentPage() {
  ZMUTEXLOCK lock(commandMutex);
  if (openPages.empty()) return true;
  commands.push_back({CLOSE, openPages.back()->GetPageId()});
  openPages.pop_back();
  return true;
}

void GRPWIDGETPASS::SetPage(int32_t id) {
  // An unknown id is dropped quietly. For a known one the command is recorded and the stack of
  // open pages stays as it is.
  if (!GetPage(id)) return;
  ZMUTEXLOCK lock(commandMutex);
  commands.push_back({SET, id});
}
