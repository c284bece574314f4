// The builder singleton: its lifecycle, its members and the contour
// primitives.
#include "GRPOBJECTBUILDER.h"

#include <new>

#include "FACTORY.h"
#include "ZMUTEX.h"

ZLAZY<GRPOBJECTBUILDER> GRPOBJECTBUILDER::instance;

// ================================================================ lifecycle

GRPOBJECTBUILDER* GRPOBJECTBUILDER::GetInstance() {
  return instance.Get([] { return new (std::nothrow) GRPOBJECTBUILDER; });
}

void GRPOBJECTBUILDER::DestroyInstance() { delete instance.Take(); }

GRPOBJECTBUILDER::GRPOBJECTBUILDER() { Init(); }

void GRPOBJECTBUILDER::Init() {
  if (!mutex) mutex = QUORL::FACTORY::Instance()->CreateMutex();
  if (!earClipping) earClipping = new (std::nothrow) GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR;
  if (!extrude) extrude = new (std::nothrow) GRPOBJECTBUILDERALGORITHMEXTRUDE;
}

GRPOBJECTBUILDER::~GRPOBJECTBUILDER() {
  delete mutex;
  mutex = nullptr;
  delete extrude;
  extrude = nullptr;
  delete earClipping;
  earClipping = nullptr;
}

// ================================================================ contour primitives

GRPSPLINE* GRPOBJECTBUILDER::CreateBezierSpline(GRPPOINT start, GRPPOINT end, GRPPOINT control, unsigned steps) {
  GRPSPLINE* contour = new (std::nothrow) GRPSPLINE;
  if (!contour) return nullptr;
  contour->curveSteps = static_cast<int32_t>(steps);
  const float step = 1.0f / static_cast<float>(steps);
  float t = 0.0f;
  for (unsigned i = 0; i <= steps; ++i) {
    const float s = 1.0f - t;
    const float a = s * s, b = 2.0f * s * t, c = t * t;
    if (!contour->AddPoint(GRPSPLINE::POINT::LINE, 0, a * start.x + b * control.x + c * end.x,
                           a * start.y + b * control.y + c * end.y, a * start.z + b * control.z + c * end.z, 0.0f)) {
      delete contour;
      return nullptr;
    }
    t += step;
    if (i == steps) break;  // steps = UINT_MAX must not wrap the counter
  }
  return contour;
}
