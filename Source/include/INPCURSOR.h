// Cursors and point paths of the input devices.
//
//   INPPATHPOINT     a point x, y, z
//   INPPATH          an owned list of points with gesture queries (direction,
//                    length, containment) and shape generators
//   INPCURSORMOTION  the path a cursor records while its button is down
//   INPCURSOR        a pointer moved by a device: its mapped position and
//                    wheel (x, y, z), its screen, client and normalised
//                    positions, motion, id and motion recorder
//
// Adding a point to a path stores nothing, so every path of the engine stays
// empty and its queries answer their empty-path values; the generators run
// their shapes through the same call.
#pragma once

#include <cstdint>

#include "GRPVECTOR.h"
#include "ZVECTOR.h"

namespace QUORL {
class TIMER;
}

class INPPATHPOINT {
 public:
  INPPATHPOINT() = default;
  INPPATHPOINT(float px, float py, float pz) : x(px), y(py), z(pz) {}
  virtual ~INPPATHPOINT() = default;

  virtual float GetX() { return x; }
  virtual float GetY() { return y; }
  virtual float GetZ() { return z; }
  virtual void Set(float px, float py, float pz) {
    x = px;
    y = py;
    z = pz;
  }
  virtual void SetX(float value) { x = value; }
  virtual void SetY(float value) { y = value; }
  virtual void SetZ(float value) { z = value; }

 protected:
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

class INPPATH {
 public:
  INPPATH() = default;
  // Deletes the points.
  virtual ~INPPATH();
  INPPATH(const INPPATH&) = delete;
  INPPATH& operator=(const INPPATH&) = delete;

  uint32_t GetPointCount() const { return points.GetSize(); }
  // Null for an empty path.
  INPPATHPOINT* GetFirstPoint() const;
  INPPATHPOINT* GetLastPoint() const;
  // Answers true and keeps nothing: paths stay empty.
  bool AddPoint(float x, float y, float z);
  // Deletes every point; false when the path was already empty.
  bool Clear();
  // The owned points themselves.
  ZVECTOR<INPPATHPOINT*>& GetPoints() { return points; }

  // Angle of the first-to-last vector in degrees, 0 to 360; 0 below two points.
  float GetDirection() const;
  // dx² + dy² between the first and the last point, each difference
  // truncated to an integer first; 0 below two points.
  int64_t GetSquaredLength() const;
  // True when every point lies in the rectangle (edges included); false for
  // an empty path.
  bool IsInsideRect(float x, float y, float w, float h) const;

  // Shape generators. The thinning mode picks a stride k from the step:
  // 1 k = step, 2 k = points / step, 3 k = step × points / 100, otherwise 0;
  // the first point and then every (k + 1)-th point are added.
  bool AddLine(int mode, int step, int x0, int y0, int x1, int y1);
  bool AddCircle(int mode, int step, float cx, float cy, float radius);
  // Radii below 1 count as 1; every point is added in all four quadrants.
  bool AddEllipse(int cx, int cy, int rx, int ry);

 protected:
  ZVECTOR<INPPATHPOINT*> points;
};

class INPCURSORMOTION : public INPPATH {
 public:
  bool IsTracking() const { return tracking; }
  void SetTracking(bool on) { tracking = on; }
  int64_t GetEndTime() const { return endTime; }
  void SetEndTime(int64_t milliseconds) { endTime = milliseconds; }
  // Clears the points, the tracking flag and the end time.
  void Reset();
  // Not tracking and at least one point recorded.
  bool IsComplete() const { return !tracking && GetPointCount() > 0; }
  // The direction as one of eight (or four) classes, 0 below two points:
  // eight: 3 right, 5 up-right, 1 up, 6 up-left, 4 left, 8 down-left, 2 down,
  // 7 down-right; four: 3 right, 1 up, 4 left, 2 down.
  int GetDirectionClass(bool eight) const;

 private:
  bool tracking = false;
  int64_t endTime = 0;
};

class INPCURSOR : public INPPATHPOINT {
 public:
  // Makes the cursor's timer through the platform factory.
  INPCURSOR();
  // Deletes the timer; the recorder deletes its points.
  ~INPCURSOR() override;
  INPCURSOR(const INPCURSOR&) = delete;
  INPCURSOR& operator=(const INPCURSOR&) = delete;

  // x and y pass through the rectangle mapping; z is stored as given.
  void Set(float px, float py, float pz) override;
  void SetPosition(float px, float py, float pz) { Set(px, py, pz); }
  void SetX(float value) override;
  void SetY(float value) override;
  void SetZ(float value) override { z = value; }

  int GetId() const { return id; }
  void SetId(int value) { id = value; }
  bool IsMoved() const { return moved; }
  void SetMoved(bool on) { moved = on; }
  QUORL::TIMER* GetTimer() { return timer; }
  // x <= cursor x <= x + w and y <= cursor y <= y + h.
  bool IsInside(float px, float py, float w, float h) const;
  // Feeds the motion recorder with the button's state: a press starts a new
  // recording, every down frame adds the position, the release adds it once
  // more, stamps the end time and stops.
  void Track(bool down);

  // Pixels in the screen.
  GRPPOINT& GetScreenPosition() { return screenPosition; }
  GRPPOINT& GetPreviousScreenPosition() { return previousScreenPosition; }
  // Screen position minus the previous one at the last update.
  GRPPOINT& GetMotion() { return motion; }
  // Pixels from the top-left corner of the window's client area, y down.
  GRPPOINT& GetClientPosition() { return clientPosition; }
  // The client position divided by the client width and height.
  GRPPOINT& GetNormalisedPosition() { return normalisedPosition; }
  INPCURSORMOTION& GetMotionRecorder() { return recorder; }

  // Rectangles (x0, y0, x1, y1) of the mapping: a coordinate's place in the
  // source rectangle becomes the same place in the target rectangle. Both
  // start as (0, 0, 1, 1), the identity.
  void SetSourceRect(float x0, float y0, float x1, float y1);
  void SetTargetRect(float x0, float y0, float x1, float y1);

 private:
  float MapX(float value) const;
  float MapY(float value) const;

  GRPPOINT reserved[2];
  GRPPOINT screenPosition;
  GRPPOINT motion;
  GRPPOINT previousScreenPosition;
  GRPPOINT normalisedPosition;
  GRPPOINT clientPosition;
  QUORL::TIMER* timer = nullptr;
  int id = 0;
  bool moved = false;
  float source[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  float target[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  INPCURSORMOTION recorder;
};
