// QUORL::CAMERA: turning, moving and the two free-fly control schemes.
#include <algorithm>
#include <cmath>

#include "CAMERA.h"
#include "INPBUTTON.h"
#include "INPCURSOR.h"
#include "INPDEVICE.h"

namespace QUORL {

namespace {

// Matches the limit in Update; a wider one here would be cut back at the next frame.
constexpr float PitchLimit = 89.9f;
constexpr float FieldOfViewStep = 0.5f;
constexpr float WidestFieldOfView = 45.0f;
constexpr float ShiftFactor = 5.0f;
constexpr float WheelNotch = 120.0f;

// A key that is down in any way; a device without it counts as idle.
bool IsActive(INPDEVICE* device, int32_t code) {
  const INPBUTTON::STATE state = device->GetButtonState(code);
  return state != INPBUTTON::IDLE && state != INPBUTTON::NO_BUTTON;
}

// Pairs a key with the code Move takes, so a scheme is changed by editing its table alone.
struct KEYMOVE {
  int32_t key;
  int32_t move;
};

// Look scheme: W forward, S back, A left, D right, Q and E zoom.
constexpr KEYMOVE LookKeys[] = {{INPBUTTON::KEY_W, 0}, {INPBUTTON::KEY_S, 1}, {INPBUTTON::KEY_A, 2},
                                {INPBUTTON::KEY_D, 3}, {INPBUTTON::KEY_Q, 6}, {INPBUTTON::KEY_E, 7}};
// Pan scheme: W up, S down, A left, D right, Q back, E forward.
constexpr KEYMOVE PanKeys[] = {{INPBUTTON::KEY_W, 4}, {INPBUTTON::KEY_S, 5}, {INPBUTTON::KEY_A, 2},
                               {INPBUTTON::KEY_D, 3}, {INPBUTTON::KEY_Q, 1}, {INPBUTTON::KEY_E, 0}};

}  // namespace

// Scales the mouse travel by sensitivity and lookFactor into degrees. With force set, a call
// without motion still marks the camera changed.
void CAMERA::Rotate(int32_t dx, int32_t dy, bool force) {
  if (dx == 0 && dy == 0 && !force) return;
  changed = true;
  yaw += static_cast<float>(dx) * sensitivity.x * lookFactor;
  pitch += static_cast<float>(dy) * sensitivity.y * lookFactor;
  pitch = std::clamp(pitch, -PitchLimit, PitchLimit);
}

// In modes other than 2, 3 and 4 a move is ignored, and the camera is not marked changed.
void CAMERA::Move(int32_t code, float amount) {
  if (mode == 2 || mode == 3)
    MoveFree(code, amount);
  else if (mode == 4)
    MoveOrbit(code, amount);
}

// Codes 0 to 5 shift the position by speed * amount, along axes from the last Update. Codes 6 and
// 7 zoom by a fixed step per call, whatever the amount.
void CAMERA::MoveFree(int32_t code, float amount) {
  changed = true;
  const float s = speed * amount;
  GRPVECTOR lift = GRPVECTOR::Cross(up, right);
  lift.Normalize();
  switch (code) {
    case 0: position += front * s; break;
    case 1: position -= front * s; break;
    case 2: position -= right * s; break;
    case 3: position += right * s; break;
    case 4: position += lift * s; break;
    case 5: position -= lift * s; break;
    case 6:
      // The angle may reach 0 here, as BuildProjection applies its own minimum to the perspective.
      fieldOfView = std::max(fieldOfView - FieldOfViewStep, 0.0f);
      projectionDirty = true;
      break;
    case 7:
      // From 44.8 degrees a step would give 45.3, which is held at 45.
      fieldOfView = std::min(fieldOfView + FieldOfViewStep, WidestFieldOfView);
      projectionDirty = true;
      break;
    default: break;
  }
}

// Changes only distance and yaw; the eye itself moves when BuildView next places it around the
// target. The zoom codes 6 and 7 act on the distance, not on the field of view.
void CAMERA::MoveOrbit(int32_t code, float amount) {
  changed = true;
  const float s = speed * amount;
  switch (code) {
    case 0:
    case 6: distance -= s; break;
    case 1:
    case 7: distance += s; break;
    case 2: yaw -= s; break;
    case 3: yaw += s; break;
    default: break;
  }
}

// Only mode 2 pans. Every other mode takes the look scheme, where Move still decides whether the
// mode can move at all.
void CAMERA::FlyByKeys(INPDEVICE* keyboard, INPDEVICE* mouse, int32_t amount) {
  if (mode == 2)
    FlyPan(keyboard, mouse, amount);
  else
    FlyLook(keyboard, mouse, amount);
}

void CAMERA::FlyLook(INPDEVICE* keyboard, INPDEVICE* mouse, int32_t amount) {
  float a = static_cast<float>(amount);
  if (keyboard) {
    // The raised amount also reaches the wheel steps below, so Shift speeds up both.
    if (IsActive(keyboard, INPBUTTON::KEY_SHIFT_LEFT)) a *= ShiftFactor;
    for (const KEYMOVE& key : LookKeys)
      if (IsActive(keyboard, key.key)) Move(key.move, a);
  }
  if (!mouse) return;
  // Only HELD turns the view, while IsActive accepts every state but IDLE and NO_BUTTON.
  if (mouse->GetButtonState(lookButton) == INPBUTTON::HELD) {
    int dx = 0, dy = 0;
    if (mouse->GetRelativeMotion(dx, dy)) Rotate(dx, dy, false);
  }
  // Only the wheel's direction counts in this scheme: a large turn within one call moves as far as
  // a small one.
  if (INPCURSOR* cursor = mouse->GetCursor(0)) {
    const float wheel = cursor->GetZ();
    if (wheel > 0)
      Move(0, a * wheelStep);
    else if (wheel < 0)
      Move(1, a * wheelStep);
    // The value has been used up; left in place, it would be read again and the camera would keep
    // moving.
    cursor->SetZ(0);
  }
}

void CAMERA::FlyPan(INPDEVICE* keyboard, INPDEVICE* mouse, int32_t amount) {
  float a = static_cast<float>(amount);
  if (keyboard) {
    if (IsActive(keyboard, INPBUTTON::KEY_SHIFT_LEFT)) a *= ShiftFactor;
    // Comes before the move keys, so a key held together with Space moves on from this point.
    if (IsActive(keyboard, INPBUTTON::KEY_SPACE)) SetPosition(0, 20, 0);
    for (const KEYMOVE& key : PanKeys)
      if (IsActive(keyboard, key.key)) Move(key.move, a);
  }
  if (!mouse) return;
  // The drag below changes position without going through Move, so it has to apply speed itself.
  const float p = a * speed;
  if (mouse->GetButtonState(INPBUTTON::MOUSE_RIGHT_BUTTON) == INPBUTTON::HELD) {
    int dx = 0, dy = 0;
    if (mouse->GetRelativeMotion(dx, dy)) {
      position += right * (static_cast<float>(dx) * lookFactor * sensitivity.x * p);
      position += up * (static_cast<float>(dy) * lookFactor * sensitivity.y * p);
      changed = true;
    }
  }
  // Unlike in FlyLook, the distance grows with the wheel: a value of 240 moves by 240 / 120 = 2
  // times a. A wheel at rest takes the else branch with an amount of 0, which shifts nothing.
  if (INPCURSOR* cursor = mouse->GetCursor(0)) {
    const float wheel = cursor->GetZ();
    if (wheel > 0)
      Move(0, a * wheel / WheelNotch);
    else
      Move(1, a * std::fabs(wheel) / WheelNotch);
    cursor->SetZ(0);
  }
}

}  // namespace QUORL
