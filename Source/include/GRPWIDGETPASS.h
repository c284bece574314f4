// GRPWIDGETPASS: the retained-layer pass that owns, opens, closes, draws and
// feeds input to widget pages, named "UI".
//
// A new pass is enabled and holds no page. Its state block draws pages over
// the scene: depth test with GL_LEQUAL, colour writes, no culling, blending
// off with the source-alpha mode ready, and only the depth buffer cleared
// each frame.
//
// Pages live in a map by id (owned, iterated in ascending id) and the open
// ones on a stack whose top is the current page; a page may stand on it
// more than once. Page commands (open, close, set) may come from any thread:
// they are queued under the pass mutex and carried out at the start of the
// next DrawRenderOrder, which then republishes every page's queued widget
// messages to the pass's observers (this is how a click reaches the game),
// draws the stack bottom to top and gives pointer input to the top page.
//
// Lock order: the pass mutex, then a page mutex; the pass lets go of its
// own before it takes a page's to forward messages and draw.
//
// The pass keeps the programs its widgets draw their parts with, by key
// (GRPWIDGETPROGRAM in GRPWIDGET.h), looked up by name in the shader
// library when the pass is made; a name the library lacks gives a null
// entry, never a failure.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "GRPPASS.h"

class GRPSCREEN;
class GRPSHADERPROGRAM;
class GRPWIDGETPAGE;
class ZMUTEX;

class GRPWIDGETPASS : public GRPPASS {
 public:
  // Command codes of the queue (the page messages of the same numbers).
  enum COMMANDCODE : int32_t { OPEN = 68, CLOSE = 69, SET = 71 };
  struct COMMAND {
    int32_t code = 0;
    int32_t pageId = 0;
  };

  GRPWIDGETPASS();
  ~GRPWIDGETPASS() override;

  bool IsWidgetPass(void*) override { return true; }

  // ---- page registry (no lock: for the drawing thread)
  // A new HTML page for the file (not read yet), named after it, with this
  // id and this pass as owner, replacing whatever page had the id (which is
  // deleted). The pass observes it, the mouse is its cursor when there is
  // one, and it is opened at once when no page is open.
  GRPWIDGETPAGE* AddPage(int32_t id, const std::string& file);
  // AddPage with one more than the largest id, 0 for an empty map (and for
  // a map of negative ids).
  GRPWIDGETPAGE* NewPage(const std::string& file);
  // Registers a page made elsewhere (now owned) under the next free id,
  // without opening it.
  GRPWIDGETPAGE* InsertPage(GRPWIDGETPAGE* page);
  GRPWIDGETPAGE* GetPage(int32_t id) const;
  // The first page in id order whose name is the text.
  GRPWIDGETPAGE* FindPage(const std::string& name) const;
  // The top of the stack; on an empty stack the page with the smallest id
  // is pushed first (not opened). Null when the pass has no page.
  GRPWIDGETPAGE* GetCurrentPage();
  // The top page's id; -1 on an empty stack.
  int32_t GetCurrentPageId();
  // The page just below the top; null with fewer than two open.
  GRPWIDGETPAGE* GetPreviousPage();
  const std::map<int32_t, GRPWIDGETPAGE*>& GetPages() const { return pages; }
  const std::vector<GRPWIDGETPAGE*>& GetOpenPages() const { return openPages; }
  // A copy of the queue under the mutex, for inspection.
  std::vector<COMMAND> GetCommands();

  // ---- page commands (any thread; carried out by the next draw)
  // Queues an open, marks a loaded page opening, resets the current page's
  // widget states and pushes the page now.
  bool OpenPage(GRPWIDGETPAGE* page);
  bool OpenPageById(int32_t id);
  // Opens the page of that name, else makes one for the file and loads it:
  // opened when it loads, message 32 when it does not. Always true.
  bool OpenPageByName(const std::string& name);
  // Queues a close and marks the page closing; it stays on the stack until
  // the command runs.
  bool ClosePage(GRPWIDGETPAGE* page);
  bool ClosePageById(int32_t id);
  // Queues a close of the top page and pops it now; nothing on an empty
  // stack.
  bool CloseCurrentPage();
  // Queues a set (the page replaces the whole stack); nothing for an
  // unknown id.
  void SetPage(int32_t id);

  // ---- screen and scale
  // The screen's pixel size and the orthographic scale given to the
  // viewport (the one of the scene when the pass has none).
  void SetScale(float value);
  float GetScale() const { return scale; }
  float GetWidth() const { return width; }
  float GetHeight() const { return height; }
  // The screen the pages are shown on: the one set, else the scene's.
  GRPSCREEN* GetScreen();
  void SetScreen(GRPSCREEN* value) { screen = value; }

  // ---- render pass
  // Camera and viewport when missing, the screen and scale, camera at
  // (0, 0, 1), the font manager, then every page loaded in id order: 32 and
  // false at the first failure, else 31.
  bool Setup() override;
  // The viewport fitted to the screen (scale 1) and given to the camera,
  // then the base's state block and clear.
  void Begin() override;
  // Commands, then every page's queued messages, then the stack drawn
  // bottom to top, then pointer input for the top page. True.
  bool DrawList() override { return DrawRenderOrder(); }
  bool DrawRenderOrder();

  // ---- widget messages
  // Published at once with the widget as subject (48, 49, 52, 65).
  void PublishWidgetMessage(int message, GRPSUBJECT* widget) { NotifyFrom(message, widget); }
  // Pages are observed for their death only; their widget messages wait
  // in their queues for DrawRenderOrder.
  bool Notify(int message, GRPSUBJECT* subject) override;
  using GRPSUBJECT::Notify;

  // The program of the key (null when the library had none, or for an
  // unknown key); the library keeps ownership.
  GRPSHADERPROGRAM* GetProgram(int key) const;
  const std::map<int, GRPSHADERPROGRAM*>& GetPrograms() const { return programs; }

 protected:
  // The queued work, under the pass mutex.
  bool DoOpenPage(GRPWIDGETPAGE* page);
  bool DoClosePage(GRPWIDGETPAGE* page);
  bool DoSetPage(GRPWIDGETPAGE* page);
  // Owner, id, map entry (replacing and deleting a different page of that
  // id), subscription and mouse cursor.
  void RegisterPage(GRPWIDGETPAGE* page, int32_t id);
  int32_t NextPageId() const;

  std::map<int, GRPSHADERPROGRAM*> programs;  // not owned
  ZMUTEX* commandMutex = nullptr;             // the command queue and the stack
  std::vector<COMMAND> commands;
  float width = 0.0f;
  float height = 0.0f;
  float scale = 1.0f;
  std::map<int32_t, GRPWIDGETPAGE*> pages;  // owned
  std::vector<GRPWIDGETPAGE*> openPages;    // not owned
  GRPSCREEN* screen = nullptr;
};
