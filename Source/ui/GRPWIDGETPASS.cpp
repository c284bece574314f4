// GRPWIDGETPASS: construction and the page requests.
#include "GRPWIDGETPASS.h"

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
