// GRPLOADERPASS: a loading screen that reads retained-layer model files on a
// thread of its own while it draws a progress bar over a background picture.
//
// It is a background pass named "background" that draws its plane with the
// program "Loader" (its own GLSL, added to the shader library once):
// the picture in the centre quarter of the window and, along the bottom 6 %,
// a bar filled to the loading progress that pulses with a frame counter
// shared by every loader pass (each pass's Begin advances it by one).
//
// Setup starts the thread "loaderpassthread", which loads each listed file
// into the pass's model. When every file is loaded the model's object joins
// the pass's scene (GRPSCENE::Add waits for the frame being drawn) and the
// observers get message 31; when a file fails the remaining ones are not
// tried and the observers get 32. Either way the pass then disables itself.
// Stop (and the destructor) end the run after the file being loaded, with no
// message and the pass left enabled.
//
// Threads: the main thread draws; the loader thread writes the percent and
// the enabled flag (atomics) and sends the messages, so observers hear 31
// and 32 on the loader thread, while it holds the scene's mutex (no frame is
// drawn meanwhile). The model is the loader thread's alone until the run has
// ended. The pass observes its model once, from its construction, so each
// progress message reaches it once.
//
// Ownership: the pass owns its thread and its model; the model's object
// belongs to the scene once added, and until then (a failed or stopped run)
// to the pass, which deletes it when it dies.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "GRPBACKGROUNDPASS.h"
#include "GRPMODEL.h"
#include "GRPSTRING.h"
#include "ZVECTOR.h"

class ZTHREAD;

class GRPLOADERPASS : public GRPBACKGROUNDPASS {
 public:
  // An empty file list; the program stays the background's until
  // CreateProgram.
  GRPLOADERPASS();
  // CreateProgram with the picture and the files.
  GRPLOADERPASS(const char* imagePath, const std::vector<std::string>& files);
  // Stops the thread (as Stop) before anything else goes.
  ~GRPLOADERPASS() override;

  int GetSubjectType() override { return 40; }

  // Appends the files, makes the pass material from the picture (through the
  // material library, name and path both the picture's path) and sets the
  // program "Loader", added to the shader library when it has none. The
  // files are read by the next Setup's thread.
  virtual void CreateProgram(const char* imagePath, const std::vector<std::string>& files);
  // Ends the run after the file being loaded and waits for the thread.
  virtual void Stop();

  // The background set-up, the program's first uniforms, then the thread.
  // False when the background set-up fails or a run is still going.
  bool Setup() override;
  // Advances the shared counter and hands the program the counter and the
  // percent, then the background state.
  void Begin() override;
  // 12: observers get 32; 17: the percent follows the sender's progress;
  // 20: disabled, the model's object added to the scene, observers get 31.
  // Other messages are ignored. True.
  bool Notify(int message, GRPSUBJECT* subject) override;
  using GRPSUBJECT::Notify;

  float GetPercent() const { return percent.load(); }
  const ZVECTOR<GRPSTRING>& GetFiles() const { return files; }
  GRPMODEL& GetModel() { return model; }
  // The counter every loader pass's Begin advances by 1.
  static float GetFrameCounter();

  // The loading thread's function; the argument is the pass.
  static uint32_t Thread(void* argument);

 protected:
  ZVECTOR<GRPSTRING> files;
  ZTHREAD* thread = nullptr;
  GRPMODEL model;
  std::atomic<float> percent{0.0f};
  std::atomic<bool> stopRequested{false};

 private:
  // The run's outcome, told to the pass's own Notify and its observers under
  // the scene's mutex, so it never overlaps a frame's broadcasts.
  void Finish(bool failed);

  // Set once the first Setup started the run: a later Setup (the pass added
  // to a scene again) only redoes the drawing set-up.
  bool runStarted = false;
  // Set once the model's object belongs to the scene; until then it is the
  // pass's to delete.
  std::atomic<bool> objectHandedOver{false};
};
