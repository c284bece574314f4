// GRPWIDGETPASS: the retained-layer pass that shows widget pages, named
// "UI".
//
// A new pass is enabled and holds no page. Its state block draws pages over
// the scene: depth test with GL_LEQUAL, colour writes, no culling, blending
// off with the source-alpha mode ready, and only the depth buffer cleared
// each frame.
//
// Pages are made from HTML files, and this engine has no HTML page reader
// yet: AddPage keeps each request (id and file, in call order) so that the
// pages can be built once the reader exists, and answers null meanwhile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GRPPASS.h"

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

 private:
  std::vector<PAGEREQUEST> pageRequests;
};
