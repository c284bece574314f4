// QUORL::CAMERA: pixels to world rays and world points to pixels.
#include <cmath>

#include "CAMERA.h"

namespace QUORL {

// Finds the world points under the pixel on the near and far planes and spans the ray between
// them. Without a viewport area the ray is returned as constructed, which also avoids dividing by
// 0.
GRPRAY CAMERA::ScreenToWorldRay(float px, float py) const {
  GRPRAY ray;
  if (viewport.width <= 0 || viewport.height <= 0) return ray;
  // Maps the pixel to -1 to 1: at a width of 800, pixel 600 gives (0.75 - 0.5) * 2 = 0.5. Neither
  // axis is flipped, so py counts upwards from the bottom edge.
  const float nx = (px / static_cast<float>(viewport.width) - 0.5f) * 2.0f;
  const float ny = (py / static_cast<float>(viewport.height) - 0.5f) * 2.0f;

  GRPMATRIX inverseProjection = projection;
  GRPMATRIX inverseView = view;
  inverseProjection.Inverse();
  inverseView.Inverse();

  // Clip depth -1 is the near plane, 1 the far plane.
  const auto unproject = [&](float depth) {
    GRPVECTOR eye = inverseProjection.TransformVector4(nx, ny, depth, 1.0f);
    // The inverse projection leaves a w other than 1 under perspective; dividing by it gives the
    // real point.
    eye.Set(eye.x / eye.w, eye.y / eye.w, eye.z / eye.w, 1.0f);
    GRPVECTOR world = inverseView.TransformVector4(eye);
    world.Set(world.x / world.w, world.y / world.w, world.z / world.w, 1.0f);
    return world;
  };
  ray.origin = unproject(-1.0f);
  ray.end = unproject(1.0f);
  const GRPVECTOR span = ray.end - ray.origin;
  ray.length = span.Length();
  ray.direction = span.Normalized();
  return ray;
}

bool CAMERA::WorldToScreen(float x, float y, float z, float w, GRPVECTOR& out) const {
  const GRPMATRIX viewProjection = projection * view;
  const GRPVECTOR c = viewProjection.TransformVector4(x, y, z, w);
  // Written before the test, so a caller gets w even on failure, while x, y and z stay untouched.
  out.w = c.w;
  if (c.w <= 0.0f) return false;  // behind the camera
  // Reverses the mapping of ScreenToWorldRay: 0.5 at a width of 800 gives 1.5 * 0.5 * 800 = 600.
  // The viewport's x and y are not added, so pixels count from its own corner.
  out.x = (c.x / c.w + 1.0f) * 0.5f * static_cast<float>(viewport.width);
  out.y = (c.y / c.w + 1.0f) * 0.5f * static_cast<float>(viewport.height);
  out.z = c.z / c.w;
  return true;
}

}  // namespace QUORL
