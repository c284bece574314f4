// The newer scenario reader: its Load, Clear, messages, progress and build.
#include "GRPMODELXML.h"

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

// With sound off there is nothing to wait for, so the sound half starts as finished.
GRPMODELXML::GRPMODELXML() : soundProgress(GRPCONFIG::SoundActive ? 0.0f : 100.0f) {}

GRPMODELXML::~GRPMODELXML() = default;

// Whatever subject sent the message, it goes on with this reader as the sender, so listeners see
// one source and can ask it for the joint progress.
bool GRPMODELXML::Notify(int message, GRPSUBJECT*) { return GRPMODEL::Notify(message, this); }

// The mean of both halves: layers at 100 and sounds at 50 give 75. With sound off the layers alone
// count, so the result can still run from 0 to 100.
float GRPMODELXML::GetProgress() {
  if (!GRPCONFIG::SoundActive) return layerProgress;
  return (layerProgress + soundProgress) / 2.0f;
}

// Deletes the target only when Load made it, and clears the mark with it so that a repeated call
// does nothing. A caller's object survives a failed load.
GRPOBJECT* GRPMODELXML::Fail() {
  if (madeTarget) {
    delete object;
    object = nullptr;
    madeTarget = false;
  }
  return nullptr;
}

// Reads the scenario file, parses it and builds the object, returning null on failure. Each stage
// logs a line first, so the last line shows how far a load came. The second argument is not used.
GRPOBJECT* GRPMODELXML::Load(const std::string& file, int32_t) {
  const char* source = "GRPMODELXML::Load";
  const std::string given = file;  // the argument may be one of our own fields
  QUORL::DEBUG::Print(1, source, "GRPMODELXML::Load %s", given.c_str());
  SetMasterVolume(1.0f);

  // Reset at the start, so a mark from an earlier load cannot make Fail delete an object that the
  // caller has set since.
  madeTarget = false;
  if (!object) {
    object = new GRPOBJECT();
    madeTarget = true;
  }
  if (AI::LOGIC* old = object->GetLogic()) {
    // The object lets go of the logic before it is deleted; a new one is attached further down,
    // after the XML has parsed.
    object->SetLogic(nullptr);
    delete old;
  }

  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  loadTimer.reset(factory ? factory->CreateTimer() : nullptr);

  const std::string fullPath = RESOURCEFOLDERS::Instance()->GetFolder("graphics") + given;
  QUORL::DEBUG::Print(1, source, "GRPMODELXML::Load::Open %s", fullPath.c_str());
  GRPFILE* input = factory ? factory->CreateFile() : nullptr;
  // Open runs only when there is a file to call it on, and any result but 0 is an error.
  if (!input || input->Open(fullPath, GRPFILE::MODE_READ) != 0) {
    QUORL::DEBUG::Print(4, source, "Unable to open XML file %s", fullPath.c_str());
    Clear();
    delete input;
    return Fail();
  }
  // The limit has to be tested before ReadAll brings the content into memory.
  if (!QUORL::FileWithinLimit(*input, QUORL::FILE_MODEL, source)) {
    Clear();
    delete input;
    return Fail();
  }
  QUORL::DEBUG::Print(1, source, "GRPMODELXML::Load::Read %s %d", fullPath.c_str(),
                      static_cast<int>(input->GetFileSize()));
  const uint32_t size = input->ReadAll();
  const char* data = reinterpret_cast<const char*>(input->GetData());
  // An empty file stops here with a message of its own and does not reach the parser.
  if (size == 0 || !data) {
    QUORL::DEBUG::Print(4, source, "Unable to read XML file %s", fullPath.c_str());
    Clear();
    delete input;
    return Fail();
  }
  QUORL::DEBUG::Print(1, source, "GRPMODELXML::Load::data %s", fullPath.c_str());
  // The parser needs a text that ends in a NUL, which the raw data may lack. The copy also
  // outlives the input, which is deleted next.
  const std::string text(data, input->GetSize());
  delete input;
  SetPath(given);
  scenario.SetDocumentPath(given);

  QUORL::DEBUG::Print(1, source, "GRPMODELXML::Load::Parsing %s", fullPath.c_str());
  // Every load gets a new document, so nothing parsed earlier can mix with this file.
  document.reset(new RAPIDXML());
  XML::ELEMENT* root = nullptr;
  try {
    root = document->Load(text.c_str());
  } catch (const rapidxml::parse_error& error) {
    // The parser reports bad XML by throwing; caught here, it becomes an ordinary failed load.
    QUORL::DEBUG::Print(4, source, "XML: Parse error: %s", error.what());
    document.reset();
    return Fail();
  }
  QUORL::DEBUG::Print(1, source, "GRPMODELXML::Load::root %s", fullPath.c_str());
  if (!root) {
    document.reset();
    return Fail();
  }

  AI::LOGIC* logic = object->GetLogic();
  if (!logic) {
    logic = new (std::nothrow) AI::LOGIC();
    if (!logic) return Fail();
    object->SetLogic(logic);
  }
  if (logic->GetControllers().GetSize() == 0) {
    AI::CONTROLLER* controller = new (std::nothrow) AI::CONTROLLER();
    // The logic is attached to the object by now, so it goes with the object and needs no delete
    // here.
    if (!controller) return Fail();
    controller->SetObject(object);
    logic->AddController(controller);
  }
  scenario.SetController(logic->GetControllers().Get(0));

  QUORL::DEBUG::Print(1, source, "%s", "GRPMODELXML::Load::parse");
  // Must run while the document is alive, since it walks the tree from the root.
  if (!ParseFile()) {
    QUORL::DEBUG::PrintLineW(4, source, u"Error parsing XML");
    Clear();
    if (!madeTarget) object = nullptr;  // the loader deletes the object it made
    return Fail();
  }
  // The sections live on in their records; the parsed text is not needed.
  document.reset();
  const long long parsed = loadTimer ? static_cast<long long>(loadTimer->GetElapsedMilliseconds()) : 0;
  QUORL::DEBUG::PrintW(1, source, u"XML Parsed in %lld", parsed);

  if (!LoadModel()) {
    Clear();
    return Fail();
  }
  const long long loaded = loadTimer ? static_cast<long long>(loadTimer->GetElapsedMilliseconds()) : 0;
  QUORL::DEBUG::PrintW(1, source, u"-------------------------------------- loaded in  %lld", loaded);
  Clear();
  // From here the caller holds the object, and a later Fail must not delete it.
  madeTarget = false;
  return object;
}

bool GRPMODELXML::ParseFile() { return scenario.ParseFile(document ? document->GetRoot() : nullptr); }

// Runs the build steps in a fixed order, and the first that reports failure ends it. Unlike the
// older reader, it has no points where it checks for an abort.
bool GRPMODELXML::LoadModel() {
  // An empty hook: the steps are given nothing to ask about an abort.
  const GRPSCENARIODOCUMENT::ABORT never;
  if (!scenario.LoadMaterials(never)) return false;
  if (!LoadLayers()) return false;
  if (!LoadSounds()) return false;
  if (!scenario.LoadOverlays(object, never)) return false;
  scenario.LoadTextBoxes(object, never);
  scenario.ApplyLights(object);
  scenario.ApplyStackActivity(object, never);
  scenario.LoadStrings(object);
  // Tracks are checked before the state machine starts, and both steps are left out for an object
  // without logic.
  if (object->GetLogic()) {
    scenario.CheckTracks(object);
    scenario.StartStateMachine(object);
  }
  GRPANIMATION::CONTROL* control = object->GetAnimationControl();
  if (control) control->Play();
  // The last step that can fail the build; the animation is already playing by then.
  if (!scenario.LoadPasses(object, scene, never)) return false;
  scenario.LoadGUI(object);
  scenario.LoadElements(object, never);
  scenario.LoadSchemes(object);
  scenario.LoadParticles(object);
  // Frame ranges are computed last, when the elements, schemes and particles have been loaded.
  if (control) control->ComputeFrameRanges();
  return true;
}

// One local loader takes the layers in order and adds each to the object so far. The steps after
// the loop need all layers present, so a failed layer returns before them.
bool GRPMODELXML::LoadLayers() {
  const char* source = "GRPMODELXML::LoadLayers";
  GRPMODEL loader;
  loader.SetObject(object);
  // Once for the whole step: a loader's messages must reach the reader once.
  Subscribe(&loader);
  layerProgress = 0.0f;
  const auto& layers = scenario.GetLayers();
  // The test avoids a division by zero when there are no layers. Four layers get 25 each.
  const float share = layers.empty() ? 0.0f : 100.0f / static_cast<float>(layers.size());
  for (size_t j = 0; j < layers.size(); ++j) {
    LAYER& layer = *layers[j];
    // Added before the layer is loaded, so progress counts the layer in hand: with four layers it
    // reads 25 during the first and 100 during the last.
    layerProgress += share;
    QUORL::DEBUG::Print(1, source, "Loading layer[%d]: %s", static_cast<int>(j), layer.file.c_str());
    loader.SetLoadFlags(layer.flags);
    loader.SetLayerId(layer.id);
    GRPOBJECT* loaded = nullptr;
    // A refused name leaves the pointer null and so takes the same exit as a load that failed.
    if (scenario.FileNameAccepted(source, layer.file, "graphics")) loaded = loader.Load(layer.file, -1);
    if (!loaded) {
      QUORL::LOG::GetInstance()->Print(source, 4, " -- Error loading layer[%d]: %s", static_cast<int>(j),
                                       layer.file.c_str());
      // The loader is a local that ends with this method, so both exits unsubscribe it first.
      Unsubscribe(&loader);
      return false;
    }
    // The next layer must go into the object this load returned, so the reader and the loader both
    // take it over.
    object = loaded;
    loader.SetObject(object);
    layer.mark = true;
  }
  scenario.ApplyStackSettings(object, nullptr);
  // Goes by the number of layers, not of stacks: a single layer is left unmerged.
  if (layers.size() > 1) object->MergeAnimations();
  scenario.ApplyPlayOrder(object, nullptr);
  // Set outright because the shares may not add up to exactly 100, and without layers they add up
  // to 0.
  layerProgress = 100.0f;
  Unsubscribe(&loader);
  return true;
}

bool GRPMODELXML::LoadSounds() {
  GRPSCENARIODOCUMENT::SOUNDHOOKS hooks;
  hooks.masterVolume = GetMasterVolume();
  // The sound half counts as finished unless soundsOn sets it back to 0, so a scenario without
  // sounds does not hold the total at half.
  hooks.begin = [this] { soundProgress = 100.0f; };
  hooks.soundsOn = [this] { soundProgress = 0.0f; };
  hooks.sampleAdded = [this](size_t count) {
    // Each sample adds an equal share: with a count of 4, that is 25. The count must not be 0
    // here.
    soundProgress += 100.0f / static_cast<float>(count);
    Notify(GRPMESSAGE::PROGRESS, this);
  };
  // Bindings raise the value without a message, so listeners see it when they next ask for
  // progress.
  hooks.soundBinding = [this](size_t count) { soundProgress += 100.0f / static_cast<float>(count); };
  return scenario.LoadSounds(object, hooks);
}

// Also drops the document, which the failing exits before the build may still hold. The object is
// not touched, so clearing is possible right before it is returned.
void GRPMODELXML::Clear() {
  scenario.Clear();
  scenario.SetController(nullptr);
  loadTimer.reset();
  document.reset();
}
