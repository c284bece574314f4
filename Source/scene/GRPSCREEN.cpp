/*
 * Keeps a screen's position, size and aspect ratio together with its viewports, and holds the main
 * window's handle for the whole process. SetSize is the path by which a new size reaches the
 * viewports and their projections; FitSize changes only the stored size and aspect, and
 * AddViewport hands a viewport the size stored at that moment. The handle is null until
 * SetMainWindowHandle has been called.
 */
#include "GRPSCREEN.h"

#include "GRPVIEWPORT.h"
#include "LOG.h"

namespace {
void* mainWindowHandle = nullptr;
}

// The platform screen publishes its window here when it creates it.
void SetMainWindowHandle(void* handle) { mainWindowHandle = handle; }

void* GRPSCREEN::GetMainWindowHandle() { return mainWindowHandle; }

GRPSCREEN::GRPSCREEN() = default;

GRPSCREEN::~GRPSCREEN() { viewports.DeleteAll(); }

void GRPSCREEN::SetPosition(int px, int py) {
  x = px;
  y = py;
}

void GRPSCREEN::GetPosition(int& px, int& py) {
  px = x;
  py = y;
}

bool GRPSCREEN::Resize(int, int) { return true; }

float GRPSCREEN::GetAspect() {
  aspect = static_cast<float>(static_cast<unsigned>(width)) / static_cast<float>(static_cast<unsigned>(height));
  return aspect;
}

bool GRPSCREEN::SetSize(int newWidth, int newHeight) {
  width = newWidth;
  height = newHeight;
  ResizeViewports(newWidth, newHeight);
  GetAspect();
  return true;
}

bool GRPSCREEN::FitSize(int maxWidth, int maxHeight, const char* what, const char* source) {
  // A limit of zero or less means no limit, and each side is cut by itself. A 2560x1080 window
  // with limits 1920 and 0 becomes 1920x1080, so the aspect must be worked out again.
  const int fitWidth = maxWidth > 0 && width > maxWidth ? maxWidth : width;
  const int fitHeight = maxHeight > 0 && height > maxHeight ? maxHeight : height;
  if (fitWidth == width && fitHeight == height) return false;
  QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, source, "Window of %dx%d does not fit %s (%dx%d): %dx%d is used",
                      width, height, what, maxWidth, maxHeight, fitWidth, fitHeight);
  width = fitWidth;
  height = fitHeight;
  GetAspect();
  return true;
}

bool GRPSCREEN::AddViewport(GRPVIEWPORT* viewport) {
  if (!viewport) return false;
  viewport->SetSize(static_cast<float>(width), static_cast<float>(height));
  return viewports.Add(viewport);
}

bool GRPSCREEN::RemoveViewport(GRPVIEWPORT* viewport) {
  int index = viewports.Find(viewport);
  return index >= 0 && viewports.DeleteIndex(index);
}

bool GRPSCREEN::ResizeViewports(int newWidth, int newHeight) {
  // False only says there was nothing to resize; SetSize ignores it.
  if (viewports.GetSize() == 0) return false;
  for (unsigned i = 0; i < viewports.GetSize(); ++i) {
    GRPVIEWPORT* viewport = viewports.FastGet(i);
    if (!viewport) continue;
    viewport->SetSize(static_cast<float>(newWidth), static_cast<float>(newHeight));
    viewport->UpdateProjection();
  }
  return true;
}

GRPVIEWPORT* GRPSCREEN::GetViewport(int index) {
  if (index < 0 || static_cast<unsigned>(index) >= viewports.GetSize()) return nullptr;
  return viewports.FastGet(index);
}

bool GRPSCREEN::CopyViewport(int index, GRPVIEWPORT* out) {
  GRPVIEWPORT* viewport = GetViewport(index);
  if (!viewport || !out) return false;
  // Brought up to date first, so the copy does not carry an outdated projection.
  viewport->UpdateProjection();
  *out = *viewport;
  return true;
}
