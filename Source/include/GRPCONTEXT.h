// The rendering context of a screen. The platform layer implements it
// (GRPWINDOWSCONTEXT makes the OpenGL context in two stages).
#pragma once

class GRPSCREEN;

class GRPCONTEXT {
 public:
  GRPCONTEXT() = default;
  virtual ~GRPCONTEXT() = default;

  virtual bool Create(GRPSCREEN*) { return true; }
  virtual bool Destroy() { return true; }
  virtual bool IsLost() { return false; }
  virtual bool Validate() { return true; }

  void SetScreen(GRPSCREEN* value) { screen = value; }
  GRPSCREEN* GetScreen() const { return screen; }
  void SetMultisampling(int samples) { multisampling = samples; }
  int GetMultisampling() const { return multisampling; }
  bool IsActive() const { return active; }
  void SetActive(bool on) { active = on; }

 protected:
  bool active = true;
  GRPSCREEN* screen = nullptr;
  bool valid = true;
  int multisampling = 0;
};
