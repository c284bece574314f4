// The older scenario reader: its Load, Clear, messages and build.
#include "GRPFILE3DXML.h"

#include <new>

#include "AI.h"
#include "FACTORY.h"
#include "FILELIMITS.h"
#include "GRPANIMATION.h"
#include "GRPCONFIG.h"
#include "GRPFILE.h"
#include "GRPOBJECT.h"
#include "GRPSTRING.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"
#include "TIMER.h"
#include "XML.h"

namespace {

// The target's logic with its first controller, made when missing; null
// when either cannot be made.
AI::CONTROLLER* EnsureController(GRPOBJECT* object) {
  AI::LOGIC* logic = object->GetLogic();
  if (!logic) {
    // The nothrow form gives null instead of throwing, which is what makes the test below work.
    logic = new (std::nothrow) AI::LOGIC();
    if (!logic) return nullptr;
    object->SetLogic(logic);
  }
  if (logic->GetControllers().GetSize() == 0) {
    AI::CONTROLLER* controller = new (std::nothrow) AI::CONTROLLER();
    // The logic already belongs to the object here, so it is left there and not freed.
    if (!controller) return nullptr;
    controller->SetObject(object);
    logic->AddController(controller);
  }
  return logic->GetControllers().Get(0);
}

}  // namespace

GRPFILE3DXML::GRPFILE3DXML() : document(new RAPIDXML()) {}

GRPFILE3DXML::~GRPFILE3DXML() = default;

// Receives the messages of the layer loader. An end message turns into an abort, a loader's
// progress into progress of this reader, and the rest is passed on with its sender. DESTROYED
// stops here, and a null subject counts as kind 0.
bool GRPFILE3DXML::Notify(int message, GRPSUBJECT* subject) {
  if (message == GRPMESSAGE::DESTROYED) return true;
  const int kind = subject ? subject->GetSubjectType() : 0;
  if (message == GRPMESSAGE::ENDED && (kind == GRPKIND::LOADER_TASK || kind == GRPKIND::LOADER)) {
    SetAbort(true);  // the build stops between layer files
    return true;
  }
  if (message == GRPMESSAGE::PROGRESS && kind == GRPKIND::LOADER_TASK) {
    if (GRPFILE3D* loader = dynamic_cast<GRPFILE3D*>(subject)) {
      // The index moves past the last slot once every part is loaded, so it is checked before the
      // write.
      if (currentSubLoad < subLoadProgress.GetSize()) subLoadProgress.Set(currentSubLoad, loader->GetProgress());
      GRPSUBJECT::Notify(GRPMESSAGE::PROGRESS);
      return true;
    }
  }
  NotifyFrom(message, subject);
  return true;
}

// Undoes only what Load did: a target that Load made is deleted, one set by the caller is left
// alone. Clearing both fields keeps a second call from deleting twice. The constant null lets
// every failing exit end in one return.
GRPOBJECT* GRPFILE3DXML::Fail() {
  if (madeTarget) {
    delete object;
    object = nullptr;
    madeTarget = false;
  }
  return nullptr;
}

// Runs in stages: target, file, XML, controller, sections, build. Returns the filled target, or
// null after a failure. An aborted build is not a failure, so the object returned may be only
// partly filled.
GRPOBJECT* GRPFILE3DXML::Load(const std::string& file) {
  const char* source = "GRPFILE3DXML::Load";
  const std::string given = file;  // the argument may be one of our own fields
  SetMasterVolume(1.0f);

  madeTarget = false;
  if (!object) {
    object = new GRPOBJECT();
    madeTarget = true;
  }
  // A scenario always replaces the state machine of its object.
  if (AI::LOGIC* old = object->GetLogic()) {
    // Detached before the delete, so the object does not point at freed logic in between.
    object->SetLogic(nullptr);
    delete old;
  }

  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  loadTimer.reset(factory ? factory->CreateTimer() : nullptr);
  if (loadTimer) loadTimer->Reset();

  const std::string fullPath = RESOURCEFOLDERS::Instance()->GetFolder("graphics") + given;
  GRPFILE* input = factory ? factory->CreateFile() : nullptr;
  // The null test comes first, so Open is not called without a file; deleting a null input below
  // does nothing. Open reports success as 0.
  if (!input || input->Open(fullPath, GRPFILE::MODE_READ) != 0) {
    QUORL::DEBUG::PrintW(4, source, u"Unable to open XML file %s", GRPSTRING(fullPath).Get());
    delete input;
    Clear();
    return Fail();
  }
  // Checked before ReadAll, so that a file over the limit is not read into memory.
  if (!QUORL::FileWithinLimit(*input, QUORL::FILE_MODEL, source)) {
    delete input;
    Clear();
    return Fail();
  }
  input->ReadAll();
  const char* data = reinterpret_cast<const char*>(input->GetData());
  // Copied by length, as the data need not end in a NUL, and copied at all because the input is
  // deleted next. Null data gives an empty text.
  const std::string text = data ? std::string(data, input->GetSize()) : std::string();
  delete input;
  SetPath(given);
  scenario.SetDocumentPath(given);

  // One document per Load: a second parse into the same one would append.
  if (!document || document->GetRoot()) document.reset(new RAPIDXML());
  XML::ELEMENT* root = nullptr;
  try {
    root = document->Load(text.c_str());
  } catch (const rapidxml::parse_error& error) {
    QUORL::DEBUG::Print(4, source, "XML: Parse error: %s", error.what());
    return Fail();
  }
  if (!root) return Fail();

  if (!object) {
    object = new GRPOBJECT();
    madeTarget = true;
  }
  // The old logic was dropped above, so a new one is made here. The scenario must have the
  // controller before its sections are parsed.
  AI::CONTROLLER* controller = EnsureController(object);
  if (!controller) return Fail();
  scenario.SetController(controller);

  if (!ParseFile()) {
    QUORL::DEBUG::PrintLineW(4, source, u"Error parsing XML");
    Clear();
    // The target goes back to whoever made it: the loader deletes its own.
    if (!madeTarget) object = nullptr;
    return Fail();
  }
  // Without a timer the log shows 0; the load itself does not depend on it.
  const long long parsed = loadTimer ? static_cast<long long>(loadTimer->GetElapsedMilliseconds()) : 0;
  QUORL::DEBUG::PrintW(1, source, u"XML Parsed in %lld", parsed);

  // False means that a step failed. An abort comes back as true and takes the normal exit below.
  if (!LoadModel()) {
    Clear();
    return Fail();
  }
  const long long loaded = loadTimer ? static_cast<long long>(loadTimer->GetElapsedMilliseconds()) : 0;
  QUORL::DEBUG::PrintW(1, source, u"-------------------------------------- loaded in  %lld", loaded);
  Clear();
  // The object now belongs to the result: with the mark cleared, a later Fail will not delete it.
  madeTarget = false;
  return object;
}

bool GRPFILE3DXML::ParseFile() { return scenario.ParseFile(document ? document->GetRoot() : nullptr); }

// Builds the object from the parsed sections. Materials, layers, sounds, overlays and the final
// passes can fail the build. The steps between them report nothing, and an abort found there ends
// the build early with true.
bool GRPFILE3DXML::LoadModel() {
  // The hook asks again at each call, so an abort raised in the middle of a step is seen by that
  // step.
  const GRPSCENARIODOCUMENT::ABORT aborted = [this] { return IsAborted(); };
  progress = 0.0f;
  GRPSUBJECT::Notify(GRPMESSAGE::PROGRESS);
  if (!scenario.LoadMaterials(aborted)) return false;
  if (!LoadLayers()) return false;
  if (!LoadSounds()) return false;
  if (!scenario.LoadOverlays(object, aborted)) return false;
  // The 100 covers the steps up to the overlays; text boxes, lights, strings and passes still
  // follow.
  progress = 100.0f;
  GRPSUBJECT::Notify(GRPMESSAGE::PROGRESS);
  if (IsAborted()) return true;

  scenario.LoadTextBoxes(object, aborted);
  if (IsAborted()) return true;
  scenario.ApplyLights(object);
  scenario.ApplyStackActivity(object, aborted);
  if (IsAborted()) return true;
  scenario.LoadStrings(object);
  scenario.StartStateMachine(object);
  // An object may have no animation control, hence the test. Playing starts after the state
  // machine.
  if (GRPANIMATION::CONTROL* control = object->GetAnimationControl()) control->Play();
  return scenario.LoadPasses(object, scene, aborted);
}

// Loads every layer file into the one object, then applies the settings that need all layers in
// place. The first layer that fails ends the step with false; an abort leaves the loop but still
// returns true.
bool GRPFILE3DXML::LoadLayers() {
  if (IsAborted()) return true;
  progress = 0.0f;
  const char* source = "GRPFILE3DXML::LoadLayers";
  const GRPSCENARIODOCUMENT::ABORT aborted = [this] { return IsAborted(); };

  // One loader for every layer; the reader keeps it until the next build or
  // its own end.
  layerLoader.reset(new (std::nothrow) GRPFILE3D());
  if (!layerLoader) return false;
  layerLoader->SetObject(object);
  layerLoader->SetLogFlags(logFlags);
  layerLoader->SetLoadFlags(loadMask);
  Subscribe(layerLoader.get());

  const auto& layers = scenario.GetLayers();
  // One slot for each layer, then one for each sample when sound is on. With 2 layers and 3
  // samples there are five: layers fill 0 and 1, samples 2 to 4. LoadSounds goes on counting from
  // the index left here.
  currentSubLoad = 0;
  subLoadProgress.DeleteAll();
  for (size_t i = 0; i < layers.size(); ++i) subLoadProgress.Add(0.0f);
  if (GRPCONFIG::SoundActive)
    for (size_t i = 0; i < scenario.GetSamples().size(); ++i) subLoadProgress.Add(0.0f);

  for (size_t i = 0; i < layers.size(); ++i) {
    if (IsAborted()) break;
    LAYER& layer = *layers[i];
    // Replaces the general mask set above. Flags and id differ by layer and must be set before its
    // Load.
    layerLoader->SetLoadFlags(layer.flags);
    layerLoader->SetLayerId(layer.id);
    QUORL::DEBUG::Print(1, source, "Loading layer[%d]: %s", static_cast<int>(i), layer.file.c_str());
    // The name is checked first, so a refused file is never opened; it is reported like a layer
    // that failed to load.
    const bool loaded = scenario.FileNameAccepted(source, layer.file, "graphics") && layerLoader->Load(layer.file);
    if (!loaded) {
      QUORL::LOG::GetInstance()->Print(source, 4, "    Error loading layer[%d]: %s", static_cast<int>(i),
                                       layer.file.c_str());
      layerLoader.reset();
      return false;
    }
    layer.mark = true;
    GRPSUBJECT::Notify(GRPMESSAGE::PROGRESS);
    currentSubLoad++;
  }

  scenario.ApplyStackSettings(object, aborted);
  GRPANIMATION::CONTROL* control = object->GetAnimationControl();
  // Merging needs at least two stacks, and is skipped after an abort because some layers may be
  // absent.
  if (control && control->GetStacks().GetSize() > 1 && !IsAborted()) object->MergeAnimations();
  scenario.ApplyPlayOrder(object, aborted);
  scenario.LoadElements(object, aborted);
  return true;
}

bool GRPFILE3DXML::LoadSounds() {
  GRPSCENARIODOCUMENT::SOUNDHOOKS hooks;
  hooks.aborted = [this] { return IsAborted(); };
  hooks.masterVolume = GetMasterVolume();
  // A sample has no partial progress: its slot goes straight to 100. The size test covers samples
  // without a slot, as when sound is off.
  hooks.sampleAdded = [this](size_t) {
    if (currentSubLoad < subLoadProgress.GetSize()) subLoadProgress.Set(currentSubLoad, 100.0f);
    currentSubLoad++;
    GRPSUBJECT::Notify(GRPMESSAGE::PROGRESS);
  };
  return scenario.LoadSounds(object, hooks);
}

// Drops the state of one load but leaves the object, the document and the layer loader alone, so
// Load can call it just before returning the object.
void GRPFILE3DXML::Clear() {
  scenario.Clear();
  scenario.SetController(nullptr);
  loadTimer.reset();
  timer.reset();
  GRPFILE3D* own = reader;
  // Set to null before the delete, so code run by the destructor cannot reach the dying reader
  // through this field.
  reader = nullptr;
  delete own;
}
