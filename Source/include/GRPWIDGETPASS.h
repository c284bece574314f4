// GRPWIDGETPASS: the retained-layer pass that shows widget pages, named
// "UI".
//
// A new pass is enabled and holds no page. Its state block draws pages over
// the scene: depth test with GL_LEQUAL, colour writes, no culling, blending
// off with the source-alpha mode ready, and only the depth buffer cleared
// each frame.
//
// The pass keeps the programs its widgets draw their parts with, by key
// (GRPWIDGETPROGRAM in GRPWIDGET.h), looked up by name in the shader
// library when the pass is made; a name the library lacks gives a null
// entry, never a failure.
//
// Pages are made from HTML files, and this engine has no HTML page reader
// yet: AddPage keeps each request (id and file, in call order) so that the
// pages can be built once the reader exists, and answers null meanwhile.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "GRPPASS.h"

class GRPSCREEN;
class GRPSHADERPROGRAM;
class GRPWIDGETPAGE;

class GRPWIDGETPASS : public GRPPASS {
 public:
  // A page asked for by AddPage and not built.
  struct PAGEREQUEST {
    int32_t id = 0;
    std::string file;
  };

  GRPWIDGETPASS();
  ~GRPWIDGETPASS() override;

  bool IsWidgetPass(void*) override { return true; }

  // Records (id, file) and logs that the page waits for the HTML reader;
  // null until pages can be read. A second request for an id replaces the
  // first, as a page added again under one id would.
  GRPWIDGETPAGE* AddPage(int32_t id, const std::string& file);

  const std::vector<PAGEREQUEST>& GetPageRequests() const { return pageRequests; }

  // The program of the key (null when the library had none, or for an
  // unknown key); the library keeps ownership.
  GRPSHADERPROGRAM* GetProgram(int key) const;
  const std::map<int, GRPSHADERPROGRAM*>& GetPrograms() const { return programs; }

  // The screen the pages are shown on: the one set, else the scene's.
  GRPSCREEN* GetScreen();
  void SetScreen(GRPSCREEN* value) { screen = value; }

 private:
  std::map<int, GRPSHADERPROGRAM*> programs;  // not owned
  GRPSCREEN* screen = nullptr;
  std::vector<PAGEREQUEST> pageRequests;
};
