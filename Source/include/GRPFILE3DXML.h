// GRPFILE3DXML: the older scenario reader, the reader GRPFILE3D makes for
// "xml" files. Load reads the document (relative to the "graphics" folder),
// replaces the target object's state machine by a new logic with one
// controller, walks the sections into its GRPSCENARIODOCUMENT (older
// dialect, GRPSCENARIODOCUMENT.h) and builds the object from them
// (LoadModel).
//
// The parsed XML document is made with the reader and kept for its life, as
// are the head and the definitions; Clear (at the end of every Load that got
// past the document) deletes the other records and the timers.
//
// Failures answer null with a log line: a file that cannot be opened
// ("Unable to open XML file %s"), a text that is not well-formed XML ("XML:
// Parse error: %s"), a section that fails ("Error parsing XML"). An object the
// reader made itself (it had no target) is deleted again; the caller's object
// never is, though it keeps the new logic and what the sections put into it.
//
// Messages: progress (17) of a layer loader is stored in its sub-load slot
// and published again with the reader as sender; a loader's failure (12)
// stops the build between layer files; message 2 is ignored; every other
// message goes on unchanged.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "GRPFILE3D.h"
#include "GRPSCENARIODOCUMENT.h"

class RAPIDXML;

class GRPFILE3DXML : public GRPFILE3D {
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

  GRPFILE3DXML();
  ~GRPFILE3DXML() override;

  bool Notify(int message, GRPSUBJECT* subject) override;
  using GRPSUBJECT::Notify;
  GRPOBJECT* Load(const std::string& file) override;
  void Clear() override;

  // The section walk over the loaded document.
  bool ParseFile();
  // The build from the parsed records, in order: materials, layers, sounds,
  // overlays (each false ends the build), locator text boxes, lights, stack
  // activity, strings, the last controller to its default state, the
  // animation played; then the passes, whose result it answers. Between
  // records the loader's abort flag ends the build with true.
  bool LoadModel();
  // Build steps of this reader: the layer files through one loader, with
  // their stacks, play order and elements; the sound step with its
  // progress entries.
  bool LoadLayers();
  bool LoadSounds();
  GRPFILE3D* GetLayerLoader() const { return layerLoader.get(); }
  int32_t GetValueByDefinition(const std::string& name) { return scenario.GetValueByDefinition(name); }

  GRPSCENARIODOCUMENT& GetScenario() { return scenario; }
  RAPIDXML* GetDocument() const { return document.get(); }

  // The class-wide scenario master volume: 1.0 at every Load; the audio
  // section may change it and the build scales sound volumes by it.
  static float GetMasterVolume() { return masterVolume.load(); }
  static void SetMasterVolume(float value) { masterVolume.store(value); }

 private:
  // Load's ending for a failure: an object the reader made itself goes.
  GRPOBJECT* Fail();

  GRPSCENARIODOCUMENT scenario{GRPSCENARIODOCUMENT::OLDER};
  std::unique_ptr<RAPIDXML> document;
  std::unique_ptr<QUORL::TIMER> loadTimer;  // made by Load, deleted by Clear
  bool madeTarget = false;                  // Load made the target itself
  // The loader of the layer files: kept after a build, replaced by the next
  // and deleted with the reader.
  std::unique_ptr<GRPFILE3D> layerLoader;

  static inline std::atomic<float> masterVolume{1.0f};
};
