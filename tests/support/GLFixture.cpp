/*
 * Starts GRPGL only once the window has a context, and shuts it down before the window goes.
 */
#include "GLFixture.h"

#include "GRPGL.h"
#include "LOG.h"
#include "PROFILER.h"

void GLFixture::SetUp() {
  window = std::make_unique<GLTestWindow>(width, height);
  ASSERT_TRUE(window->IsReady()) << window->Error();
  QUORL::LOG::GetInstance()->SetEnabled(false);
  GRPPROFILER::SetEnabled(false);
  GRPGL::Init();
  GRPPROFILER::Reset();
}

void GLFixture::TearDown() {
  GRPGL::Shutdown();
  window.reset();
}
