// Flattening: curve records of a contour become line points sampled on the
// curves.
#include <memory>
#include <new>

#include "GRPBEZIERSPLINE.h"
#include "GRPOBJECTBUILDER.h"

namespace {

using POINT = GRPSPLINE::POINT;

bool AppendLinePoint(GRPSPLINE* contour, const GRPPOINT& point) {
  return contour->AddPoint(POINT::LINE, point.index, point.x, point.y, point.z, point.w);
}

}  // namespace

GRPSPLINE* GRPOBJECTBUILDER::FlattenContour(const GRPSPLINE* contour, int32_t steps) {
  if (!contour) return nullptr;
  std::unique_ptr<GRPSPLINE> flat(new (std::nothrow) GRPSPLINE);
  if (!flat) return nullptr;
  flat->origin = contour->origin;
  flat->curveSteps = steps != 0 ? steps : contour->curveSteps;
  // A negative count would be taken as billions of steps.
  const unsigned curveSteps = flat->curveSteps > 0 ? static_cast<unsigned>(flat->curveSteps) : 0u;

  const std::vector<POINT*>& records = contour->points;
  const size_t count = records.size();
  for (size_t i = 0; i < count; ++i) {
    const POINT* record = records[i];
    switch (record->type) {
      case POINT::LINE:
        if (!flat->AddPoint(record->type, record->point.index, record->point.x, record->point.y, record->point.z,
                            record->point.w))
          return nullptr;
        break;

      case POINT::QUADRATIC: {
        if (i + 2 >= count) return nullptr;
        const POINT* end = records[i + 1];
        const POINT* control = records[i + 2];
        if (end->type != POINT::QUADRATIC || control->type != POINT::CONTROL) break;
        std::unique_ptr<GRPSPLINE> curve(CreateBezierSpline(record->point, end->point, control->point, curveSteps));
        if (!curve) return nullptr;
        // Sample 0 is the curve's start, which the record before it holds.
        for (size_t s = 1; s < curve->points.size(); ++s)
          if (!AppendLinePoint(flat.get(), curve->points[s]->point)) return nullptr;
        i += 2;
        break;
      }

      case POINT::CUBIC: {
        // A run needs its two control points and its end anchor; a shorter
        // tail is dropped.
        if (i + 3 >= count) break;
        GRPSPLINE run;
        for (size_t r = i; r <= i + 3; ++r)
          if (!run.AddPoint(records[r]->type, records[r]->point.index, records[r]->point.x, records[r]->point.y,
                            records[r]->point.z, records[r]->point.w))
            return nullptr;
        i += 3;
        std::unique_ptr<GRPSPLINE> samples(FlattenBezierRun(&run, flat->curveSteps));
        if (!samples) return nullptr;
        // The end anchor is left for the record after the run.
        for (size_t s = 0; s + 1 < samples->points.size(); ++s)
          if (!AppendLinePoint(flat.get(), samples->points[s]->point)) return nullptr;
        break;
      }

      default: break;  // control points outside a run, unknown types
    }
  }
  return flat.release();
}

GRPSHAPE* GRPOBJECTBUILDER::FlattenShape(const GRPSHAPE* shape, int32_t steps) {
  if (!shape) return nullptr;
  GRPSHAPE* flat = new (std::nothrow) GRPSHAPE;
  if (!flat) return nullptr;
  for (const GRPSPLINE* contour : shape->contours)
    if (GRPSPLINE* flattened = FlattenContour(contour, steps)) flat->AddContour(flattened);
  return flat;
}

GRPSPLINE* GRPOBJECTBUILDER::FlattenBezierRun(const GRPSPLINE* run, int32_t steps) {
  GRPBEZIERSPLINE sampler;
  return sampler.Sample(run, steps);
}
