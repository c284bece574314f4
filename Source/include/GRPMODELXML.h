// GRPMODELXML: the newer scenario reader, the reader GRPMODEL makes for
// "xml" files. Load reads the document (relative to the "graphics" folder),
// replaces the target object's state machine by a new logic with one
// controller, walks the sections into its GRPSCENARIODOCUMENT (newer
// dialect, GRPSCENARIODOCUMENT.h), deletes the parsed XML at once and builds
// the object from the records (LoadModel).
//
// Clear (at the end of every Load that got past the document) deletes every
// record, the head and the definitions included, the timer and the document.
//
// Failures answer null with a log line: a file that cannot be opened or
// read ("Unable to open XML file %s", "Unable to read XML file %s"), a text
// that is not well-formed XML ("XML: Parse error: %s"), a section that fails
// ("Error proccessing <section>", then "Error parsing XML"). An object the
// reader made itself is deleted again; the caller's object never is.
//
// Messages: every message of a layer loader goes on to the reader's
// observers as coming from the reader. GetProgress is the layer progress, or
// the mean of the layer and sound progress when sound is on.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "GRPMODEL.h"
#include "GRPSCENARIODOCUMENT.h"

class RAPIDXML;

class GRPMODELXML : public GRPMODEL {
 public:
  typedef GRPSCENARIODOCUMENT::DATA DATA;
  typedef GRPSCENARIODOCUMENT::LANGUAGE LANGUAGE;
  typedef GRPSCENARIODOCUMENT::FONT FONT;
  typedef GRPSCENARIODOCUMENT::LIGHT LIGHT;
  typedef GRPSCENARIODOCUMENT::LAYER LAYER;
  typedef GRPSCENARIODOCUMENT::MILESTONE MILESTONE;
  typedef GRPSCENARIODOCUMENT::OVERLAY OVERLAY;
  typedef GRPSCENARIODOCUMENT::TEXTBOX TEXTBOX;
  typedef GRPSCENARIODOCUMENT::MATERIAL MATERIAL;
  typedef GRPSCENARIODOCUMENT::SCHEME SCHEME;
  typedef GRPSCENARIODOCUMENT::PASS PASS;
  typedef GRPSCENARIODOCUMENT::MEDIA MEDIA;
  typedef GRPSCENARIODOCUMENT::SOUND SOUND;
  typedef GRPSCENARIODOCUMENT::MUSIC MUSIC;
  typedef GRPSCENARIODOCUMENT::ELEMENT ELEMENT;
  typedef GRPSCENARIODOCUMENT::GUI GUI;
  typedef GRPSCENARIODOCUMENT::GENERATOR GENERATOR;

  // Layer progress 0; sound progress 100 when sound is off, else 0.
  GRPMODELXML();
  ~GRPMODELXML() override;

  bool Notify(int message, GRPSUBJECT* subject) override;
  using GRPSUBJECT::Notify;
  // The integer is not used (the loader passes -1).
  GRPOBJECT* Load(const std::string& file, int32_t ignored) override;
  void Clear() override;
  float GetProgress() override;

  // The section walk over the loaded document.
  bool ParseFile();
  // The build from the parsed records, in order: materials, layers, sounds,
  // overlays (each false ends the build), locator text boxes, root scale and
  // lights, stack activity, strings, the track check and the state machine
  // started, the animation played, passes (false ends the build), GUI
  // counters, elements, schemes, particles and the frame ranges.
  bool LoadModel();
  // The layer files through one loader living for this step, with their
  // stacks and play order; `layerProgress` grows by 100 / n before each.
  bool LoadLayers();
  // The sound step with `soundProgress`.
  bool LoadSounds();
  int32_t GetValueByDefinition(const std::string& name) { return scenario.GetValueByDefinition(name); }

  GRPSCENARIODOCUMENT& GetScenario() { return scenario; }
  // The parsed XML: only between the parse and the end of ParseFile.
  RAPIDXML* GetDocument() const { return document.get(); }
  float GetLayerProgress() const { return layerProgress; }
  void SetLayerProgress(float percent) { layerProgress = percent; }
  float GetSoundProgress() const { return soundProgress; }
  void SetSoundProgress(float percent) { soundProgress = percent; }

  // The class-wide scenario master volume: 1.0 at every Load.
  static float GetMasterVolume() { return masterVolume.load(); }
  static void SetMasterVolume(float value) { masterVolume.store(value); }

 private:
  GRPOBJECT* Fail();

  GRPSCENARIODOCUMENT scenario{GRPSCENARIODOCUMENT::NEWER};
  std::unique_ptr<RAPIDXML> document;
  std::unique_ptr<QUORL::TIMER> loadTimer;  // made by Load, deleted by Clear
  bool madeTarget = false;
  float layerProgress = 0.0f;
  float soundProgress = 0.0f;

  static inline std::atomic<float> masterVolume{1.0f};
};
