// Point paths: gesture queries and shape generators.
#include <cmath>
#include <cstdint>
#include <vector>

#include "INPCURSOR.h"

namespace {

struct PIXEL {
  int x;
  int y;
};

// A float or double as a whole number, clamped so that outside values (and
// NaN, which counts as 0) never reach an undefined conversion.
int64_t Whole(double value) {
  if (std::isnan(value)) return 0;
  if (value > 2147483647.0) return 2147483647;
  if (value < -2147483648.0) return -2147483648LL;
  return static_cast<int64_t>(value);
}

// The stride between added points: the first point and then every
// (k + 1)-th one are kept.
int64_t Stride(int mode, int step, size_t count) {
  const int64_t n = static_cast<int64_t>(count);
  int64_t k = 0;
  switch (mode) {
    case 1: k = step; break;
    case 2: k = step != 0 ? n / step : 0; break;  // a zero step keeps every point
    case 3: k = static_cast<int64_t>(step) * n / 100; break;
    default: k = 0; break;
  }
  return k < 0 ? 0 : k;
}

}  // namespace

INPPATH::~INPPATH() { Clear(); }

INPPATHPOINT* INPPATH::GetFirstPoint() const { return points.IsEmpty() ? nullptr : points.Get(0); }

INPPATHPOINT* INPPATH::GetLastPoint() const { return points.GetLast(); }

// Recording is switched off in this engine: gestures are never stored.
bool INPPATH::AddPoint(float, float, float) { return true; }

bool INPPATH::Clear() {
  if (points.IsEmpty()) return false;
  points.DeleteContents();
  points.DeleteAll();
  return true;
}

float INPPATH::GetDirection() const {
  if (points.GetSize() < 2) return 0.0f;
  INPPATHPOINT* first = GetFirstPoint();
  INPPATHPOINT* last = GetLastPoint();
  if (!first || !last) return 0.0f;
  const double dx = static_cast<double>(last->GetX()) - first->GetX();
  const double dy = static_cast<double>(last->GetY()) - first->GetY();
  float degrees = static_cast<float>(180.0 * std::atan2(dy, dx) / 3.141592025756836);
  if (degrees < 0.0f) degrees += 360.0f;
  return degrees;
}

int64_t INPPATH::GetSquaredLength() const {
  if (points.GetSize() < 2) return 0;
  INPPATHPOINT* first = GetFirstPoint();
  INPPATHPOINT* last = GetLastPoint();
  if (!first || !last) return 0;
  const int64_t dx = Whole(last->GetX()) - Whole(first->GetX());
  const int64_t dy = Whole(last->GetY()) - Whole(first->GetY());
  return dx * dx + dy * dy;
}

bool INPPATH::IsInsideRect(float x, float y, float w, float h) const {
  if (points.IsEmpty()) return false;
  for (uint32_t i = 0; i < points.GetSize(); ++i) {
    INPPATHPOINT* point = points.Get(i);
    if (!point) continue;
    const float px = point->GetX();
    const float py = point->GetY();
    if (!(x <= px && px <= x + w && y <= py && py <= y + h)) return false;
  }
  return true;
}

bool INPPATH::AddLine(int mode, int step, int x0, int y0, int x1, int y1) {
  // Bresenham, in 64 bits so that the extreme ends cannot overflow.
  std::vector<PIXEL> line;
  int64_t x = x0, y = y0;
  const int64_t dx = std::llabs(static_cast<int64_t>(x1) - x0);
  const int64_t dy = -std::llabs(static_cast<int64_t>(y1) - y0);
  const int64_t sx = x0 < x1 ? 1 : -1;
  const int64_t sy = y0 < y1 ? 1 : -1;
  int64_t error = dx + dy;
  const int64_t stride = Stride(mode, step, static_cast<size_t>((dx > -dy ? dx : -dy) + 1));
  int64_t index = 0;
  for (;;) {
    if (index % (stride + 1) == 0) AddPoint(static_cast<float>(x), static_cast<float>(y), 0.0f);
    ++index;
    if (x == x1 && y == y1) break;
    const int64_t twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
  return true;
}

bool INPPATH::AddCircle(int mode, int step, float cx, float cy, float radius) {
  auto nearest = [](float v) { return static_cast<float>(Whole(static_cast<double>(v) + 0.5)); };
  std::vector<INPPATHPOINT> circle;
  for (float t = 0.0f; t <= 6.4f; t += 0.005f)
    circle.emplace_back(cx + nearest(radius * std::cos(t)), cy + nearest(radius * std::sin(t)), 0.0f);
  const int64_t stride = Stride(mode, step, circle.size());
  for (size_t i = 0; i < circle.size(); i += static_cast<size_t>(stride + 1))
    AddPoint(circle[i].GetX(), circle[i].GetY(), 0.0f);
  return true;
}

bool INPPATH::AddEllipse(int cx, int cy, int rx, int ry) {
  // Radii are pixels: below 1 counts as 1, and a bound keeps the walk short.
  constexpr int64_t kLargest = 1 << 16;
  const int64_t a = rx < 1 ? 1 : (rx > kLargest ? kLargest : rx);
  const int64_t b = ry < 1 ? 1 : (ry > kLargest ? kLargest : ry);
  const int64_t major = a > b ? a : b;
  const int64_t minor = a > b ? b : a;
  // Walk the quarter circle of the larger radius one pixel at a time, its
  // height in 1/64 pixels, and scale the height to the smaller radius.
  for (int64_t along = 0; along <= major; ++along) {
    const int64_t height64 =
        static_cast<int64_t>(std::sqrt(static_cast<double>((major * major - along * along) * 64 * 64)));
    const int64_t across = (height64 * minor / major + 32) >> 6;
    const int64_t dx = a >= b ? along : across;
    const int64_t dy = a >= b ? across : along;
    AddPoint(static_cast<float>(cx + dx), static_cast<float>(cy + dy), 0.0f);
    AddPoint(static_cast<float>(cx - dx), static_cast<float>(cy + dy), 0.0f);
    AddPoint(static_cast<float>(cx + dx), static_cast<float>(cy - dy), 0.0f);
    AddPoint(static_cast<float>(cx - dx), static_cast<float>(cy - dy), 0.0f);
  }
  return true;
}

void INPCURSORMOTION::Reset() {
  Clear();
  SetTracking(false);
  SetEndTime(0);
}

int INPCURSORMOTION::GetDirectionClass(bool eight) const {
  if (GetPointCount() < 2) return 0;
  const float d = GetDirection();
  if (eight) {
    if (d > 337.5f || d <= 22.5f) return 3;
    if (d <= 67.5f) return 5;
    if (d <= 112.5f) return 1;
    if (d <= 157.5f) return 6;
    if (d <= 202.5f) return 4;
    if (d <= 247.5f) return 8;
    if (d <= 292.5f) return 2;
    return 7;
  }
  if (d > 270.0f || d <= 45.0f) return 3;
  if (d <= 135.0f) return 1;
  if (d <= 180.0f) return 4;
  return 2;
}
