// QUORL::INTRO: a timed sequence of steps played on a full-screen plane:
// pictures that fade in and out, sounds that start, models that join a
// scene, and last a widget page that takes over as the menu.
//
// The intro is an entity of a scene (SCENE::AddEntity) that the scene
// updates once per frame and draws with the "intro" program: the current
// material's picture times "fade". It is also a subject: its observers hear
// GRPMESSAGE::INTRO_FINISHED once, after the last step.
//
// Step kinds (a step always lasts its duration in ms; 0 is stored as 1):
//   1 fade in, 2 fade out  the picture named by the text (an empty text keeps
//                          the one shown); fade runs 0 -> 1 or 1 -> 0
//   3, 4, 5                the picture's material is made and never shown
//   6, 7                   the sound file of the text is loaded whole and
//                          played; the finish stops it
//   8                      the model file of the text joins the intro's scene
//   9                      the widget page of the text: added at set-up to a
//                          disabled widget pass in the application's main
//                          retained scene, shown (pass enabled, fade 1) when
//                          the step starts
//   anything else          a wait that holds the fade
//
// Time comes from a monotonic clock; tests hand in a clock of their own.
//
// Ownership: the materials belong to the material library, models to the
// scene, the widget pass to the retained scene it joined (the intro deletes
// it only when it never joined one). The intro's sounds are not stopped
// when it dies, only when it finishes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ENTITY.h"
#include "OBSERVER.h"

class GRPWIDGETPASS;
class SNDELEMENT;

namespace QUORL {

class SCENE;

class INTRO : public ENTITY, public GRPSUBJECT {
 public:
  using CLOCK = std::function<std::chrono::steady_clock::time_point()>;

  struct STEP {
    int32_t duration = 1;  // ms, never 0
    int32_t kind = 0;
    std::string text;
  };

  INTRO();
  // Deletes the widget pass only when no scene took it; sounds play on.
  ~INTRO() override;

  int GetSubjectType() override;
  // The entity's name; the subject part's name is GetName().
  using ENTITY::name;

  // Set-up on the first call, then the running step's timing and fade.
  void Update() override;

  // Where kind-8 steps put their models.
  virtual void SetScene(SCENE* value) { scene = value; }
  // Makes the widget pass and the pictures' materials, puts the page of a
  // kind-9 step in the application's main retained scene, and starts step 0.
  virtual void Setup();
  virtual void AddStep(int32_t duration, int32_t kind, const std::string& text);
  // Starts the next step, or finishes after the last one.
  virtual void NextStep();
  // Once: stops the intro's sounds and tells the observers.
  virtual void Finish();

  // The monotonic clock the steps are timed by (steady_clock by default).
  void SetClock(CLOCK value) { clock = std::move(value); }

  const std::vector<STEP>& GetSteps() const { return steps; }
  const std::vector<SNDELEMENT*>& GetSounds() const { return sounds; }
  int32_t GetCurrent() const { return current; }
  float GetFade() const { return fade; }
  bool IsFinished() const { return finished; }
  bool IsSetUp() const { return setUp; }
  GRPWIDGETPASS* GetPagePass() const { return pagePass; }
  SCENE* GetScene() const { return scene; }

 private:
  void PreparePage(const STEP& step);
  void StartStep(const STEP& step);

  std::vector<STEP> steps;
  SCENE* scene = nullptr;
  int32_t current = 0;
  float fade = 0.0f;
  std::chrono::steady_clock::time_point stepStart;
  bool finished = false;
  bool setUp = false;
  std::vector<SNDELEMENT*> sounds;  // not owned; nulls kept
  GRPWIDGETPASS* pagePass = nullptr;
  bool pageJoinedScene = false;
  CLOCK clock = [] { return std::chrono::steady_clock::now(); };
};

}  // namespace QUORL
