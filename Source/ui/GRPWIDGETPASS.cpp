// GRPWIDGETPASS: construction, the widgets' programs, the screen and the
// page requests.
#include "GRPWIDGETPASS.h"

#include "GRPSCENE.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPWIDGET.h"
#include "LOG.h"

namespace {
constexpr int32_t GL_LEQUAL_FUNC = 0x0203;
constexpr int32_t GL_DEPTH_BUFFER_BIT_MASK = 0x0100;
// Source alpha, one minus source alpha.
constexpr int32_t BLEND_ALPHA = 6;
}  // namespace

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
}

GRPSHADERPROGRAM* GRPWIDGETPASS::GetProgram(int key) const {
  auto found = programs.find(key);
  return found == programs.end() ? nullptr : found->second;
}

GRPSCREEN* GRPWIDGETPASS::GetScreen() {
  if (screen) return screen;
  return scene ? scene->GetScreen() : nullptr;
}

GRPWIDGETPASS::~GRPWIDGETPASS() = default;

GRPWIDGETPAGE* GRPWIDGETPASS::AddPage(int32_t id, const std::string& file) {
  QUORL::DEBUG::Print(3, "GRPWIDGETPASS::AddPage", "Page %d (%s) kept: no HTML page reader", id, file.c_str());
  for (PAGEREQUEST& request : pageRequests) {
    if (request.id == id) {
      request.file = file;
      return nullptr;
    }
  }
  pageRequests.push_back({id, file});
  return nullptr;
}
