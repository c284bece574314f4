// GRPWIDGETPASS: the frame. Setup loads the pages, Begin fits the viewport
// to the screen, DrawRenderOrder runs the queued page commands, forwards
// the pages' widget messages, draws the open pages and feeds the top one
// the pointer.
#include "GRPCAMERA.h"
#include "GRPFONTMANAGER.h"
#include "GRPOBJECTBUILDER.h"
#include "GRPSCENE.h"
#include "GRPSCREEN.h"
#include "GRPVIEWPORT.h"
#include "GRPWIDGET.h"
#include "GRPWIDGETPAGE.h"
#include "GRPWIDGETPASS.h"
#include "LOG.h"
#include "ZMUTEX.h"

namespace {
// Carries pages from queued commands to the drawn frame. DrawRenderOrder swaps the queue out under
// commandMutex, lets DoOpenPage, DoClosePage and DoSetPage change page states and the openPages
// stack, delivers the page messages, then draws from a copy of that stack. The last entry of
// openPages is the top page. Closing works through this state number: DoClosePage stamps the page
// with it and then sweeps out the entries that carry it.
constexpr int32_t PAGE_CLOSED = 5;
}  // namespace

// Without a screen the previous width and height stay. Without a viewport the new scale is still
// stored, so Setup can pass it in again once a viewport exists.
void GRPWIDGETPASS::SetScale(float value) {
  if (GRPSCREEN* shown = GetScreen()) {
    width = static_cast<float>(shown->GetWidth());
    height = static_cast<float>(shown->GetHeight());
  }
  scale = value;
  if (!viewport && scene) viewport = scene->GetCurrentViewport();
  if (!viewport) return;
  viewport->SetSize(width, height);
  viewport->BuildOrthographic(scale);
  viewport->UpdateProjection();
}

bool GRPWIDGETPASS::Setup() {
  if (!camera) CreateCamera(false);
  if (!viewport) CreateViewport(GRPVIEWPORT::SCREEN_ORTHOGRAPHIC);
  if (scene && scene->GetScreen()) screen = scene->GetScreen();
  SetScale(scale);
  if (camera) camera->SetPosition(0.0f, 0.0f, 1.0f);
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  if (GRPFONTMANAGER* fonts = builder ? builder->GetFontManager() : nullptr) fonts->Init();
  // The first page that fails to load ends Setup: later pages stay unloaded and observers hear
  // LOADING_FAILED instead of LOADING_DONE.
  for (auto& [id, page] : pages) {
    if (page->Load() != 0) {
      NotifyFrom(GRPMESSAGE::LOADING_FAILED, this);
      return false;
    }
  }
  NotifyFrom(GRPMESSAGE::LOADING_DONE, this);
  return true;
}

void GRPWIDGETPASS::Begin() {
  // The screen size is read anew on each call, so a resized screen is picked up by the next frame.
  if (GRPSCREEN* shown = GetScreen(); shown && viewport) {
    viewport->SetPosition(0.0f, 0.0f);
    viewport->SetSize(static_cast<float>(shown->GetWidth()), static_cast<float>(shown->GetHeight()));
    viewport->BuildOrthographic(1.0f);
    if (camera) camera->SetViewport(viewport);
  }
  GRPPASS::Begin();
}

bool GRPWIDGETPASS::DoOpenPage(GRPWIDGETPAGE* page) {
  QUORL::DEBUG::Print(3, "GRPWIDGETPASS::DoOpenPage", "Opening page %s", page->GetName().c_str());
  if (!openPages.empty()) openPages.back()->ResetStates();
  page->ResetStates();
  page->Activate();
  return true;
}

bool GRPWIDGETPASS::DoClosePage(GRPWIDGETPAGE* page) {
  page->Deactivate();
  // The state must be set before the sweep below, whose test looks at nothing else.
  page->SetState(PAGE_CLOSED);
  {
    ZMUTEXLOCK lock(page->GetMutex());
    // Commands run before messages are forwarded, so clearing here keeps a closed page's pending
    // messages from reaching observers in this frame.
    page->GetMessageQueue().clear();
  }
  std::erase_if(openPages, [](GRPWIDGETPAGE* open) { return open->GetState() == PAGE_CLOSED; });
  QUORL::DEBUG::Print(3, "GRPWIDGETPASS::DoClosePage", "Closing page %s", page->GetName().c_str());
  if (GRPWIDGETPAGE* current = GetCurrentPage()) current->ResetStates();
  return false;
}

bool GRPWIDGETPASS::DoSetPage(GRPWIDGETPAGE* page) {
  openPages.clear();
  openPages.push_back(page);
  page->Activate();
  return false;
}

bool GRPWIDGETPASS::DrawRenderOrder() {
  {
    ZMUTEXLOCK lock(commandMutex);
    // Carrying out a command may queue more (a page's activation can open
    // another): those wait for the next frame.
    std::vector<COMMAND> running;
    running.swap(commands);
    for (const COMMAND& command : running) {
      GRPWIDGETPAGE* page = GetPage(command.pageId);
      if (!page) continue;  // the page went since the command was queued
      // Stays null for an unknown code, which is then neither carried out nor logged.
      const char* line = nullptr;
      switch (command.code) {
        case OPEN: DoOpenPage(page), line = "[OPEN] %d"; break;
        case CLOSE: DoClosePage(page), line = "[CLOSE] %d"; break;
        case SET: DoSetPage(page), line = "[SET] %d"; break;
        default: break;
      }
      if (line) QUORL::DEBUG::Print(3, "GRPWIDGETPASS::DrawRenderOrder", line, command.pageId);
    }
  }

  for (auto& [id, page] : pages) {
    ZMUTEXLOCK lock(page->GetMutex());
    // By index: an observer may make the page queue more while it hears.
    std::vector<GRPWIDGETPAGE::MESSAGE>& queue = page->GetMessageQueue();
    for (size_t i = 0; i < queue.size(); i++) {
      GRPWIDGET* widget = queue[i].widget;
      NotifyFrom(queue[i].code, widget ? static_cast<GRPSUBJECT*>(widget) : nullptr);
    }
    queue.clear();
  }

  // Drawing works on a copy so that commandMutex is not held while the pages draw.
  std::vector<GRPWIDGETPAGE*> drawn;
  {
    ZMUTEXLOCK lock(commandMutex);
    drawn = openPages;
  }
  if (drawn.empty()) return true;
  // Front to back of the vector: the top page is drawn last, over the others.
  for (GRPWIDGETPAGE* page : drawn) page->Draw();
  if (GRPWIDGETPAGE* current = GetCurrentPage()) current->UpdateCursors();
  return true;
}
