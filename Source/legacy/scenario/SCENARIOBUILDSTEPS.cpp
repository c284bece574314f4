// The build steps that hand a scenario to the services around the object:
// samples, sound cues and musics (LoadSounds), render passes (LoadPasses),
// GUI counters (LoadGUI), schemes (LoadSchemes) and particle generators
// (LoadParticles). None of them fails the build; a record whose stack, text
// element or file is missing is passed over.
#include <cstdlib>
#include <new>

#include "AI.h"
#include "AICOUNTER.h"
#include "FACTORY.h"
#include "GRPANIMATION.h"
#include "GRPCONFIG.h"
#include "GRPELEMENT.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "GRPPARTICLE.h"
#include "GRPPASS.h"
#include "GRPPASSMANAGER.h"
#include "GRPSCENARIODOCUMENT.h"
#include "GRPSCENE.h"
#include "GRPTEXTCONTAINER.h"
#include "LOG.h"
#include "SNDELEMENT.h"
#include "SNDFACTORY.h"
#include "SNDMANAGER.h"

namespace {

// Creates runtime objects from the parsed records and hands them to the stacks, the logic, the
// object or the sound factory. LoadSounds works in three stages: samples go to the sound manager,
// sounds become listeners on animation stacks, and musics become elements of the sound factory. It
// relies on file names and volumes that were copied into the records while parsing. Sounds and
// progressive counters are tied to stacks by layer id, so the layers must be loaded first. Sounds
// and passes can be stopped between records by the abort test; counters, schemes and particles run
// to their end.
bool Stop(const GRPSCENARIODOCUMENT::ABORT& aborted) { return aborted && aborted(); }

// Null when there is no factory yet, so callers have to test the result.
SNDFACTORY* SoundFactory() {
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  return factory ? factory->GetSoundFactory() : nullptr;
}

AI::LOGIC* LogicOf(GRPOBJECT* object) { return object ? object->GetLogic() : nullptr; }

}  // namespace

// ---------------------------------------------------------------- sound

float GRPSCENARIODOCUMENT::SoundStart(GRPANIMATION::STACK* stack, bool relative, float frame) const {
  if (!relative) return frame;
  // Relative frames count from the play range: forwards from its start,
  // backwards (0 included) from its end.
  const int64_t bound = frame > 0.0f ? stack->GetRangeStart() : stack->GetRangeEnd();
  // The older reader converts the bound to a frame before adding; the newer adds to the bound as
  // it is. For the newer one, a range of 100 to 400 turns "+10" into 110, "-10" into 390 and "+0"
  // into 400.
  if (dialect == OLDER) return static_cast<float>(stack->TimeToFrame(bound)) + frame;
  return static_cast<float>(bound) + frame;
}

// Each hook is optional and lets a reader follow the progress. The result is true even after an
// abort or with sound switched off.
bool GRPSCENARIODOCUMENT::LoadSounds(GRPOBJECT* object, const SOUNDHOOKS& hooks) {
  if (Stop(hooks.aborted)) return true;
  // Called before the sound setting is tested, so a reader hears of this step even when sound is
  // off.
  if (hooks.begin) hooks.begin();
  if (!GRPCONFIG::SoundActive) return true;
  const char* source = Source("GRPFILE3DXML::LoadSounds", "GRPMODELXML::LoadSounds");
  QUORL::DEBUG::PrintLineW(1, source, u"Loading sound manager sounds");
  if (hooks.soundsOn) hooks.soundsOn();

  if (SNDMANAGER* manager = SNDMANAGER::GetInstance()) {
    for (const auto& [id, sample] : samples) {
      // A refused sample is not registered, but the hook below still runs, so progress counts it.
      // The hook receives the number of samples, not the current index.
      if (FileNameAccepted(source, sample->file, "sounds")) manager->Add(sample->file, sample->playlist);
      if (hooks.sampleAdded) hooks.sampleAdded(samples.size());
    }
  }

  GRPANIMATION::CONTROL* control = object ? object->GetAnimationControl() : nullptr;
  const int total = static_cast<int>(sounds.size());
  for (int index = 0; index < total; ++index) {
    // An abort here also skips the musics, whereas a missing animation control only ends this
    // loop.
    if (Stop(hooks.aborted)) return true;
    SOUND& sound = *sounds[static_cast<size_t>(index)];
    // Set before the lookups, so the mark says the sound was visited, not that it was bound.
    sound.mark = true;
    if (!control) break;
    GRPANIMATION::STACK* stack = control->GetStack(sound.layerId);
    if (!stack) continue;
    // Sample id 0 means there is nothing to bind, except for a playlist, where the same field is
    // the index and 0 is kept.
    if (sound.sampleId == 0 && sound.type != SOUND::PLAYLIST) continue;
    SNDANIMATIONLISTENER* listener = new (std::nothrow) SNDANIMATIONLISTENER();
    if (!listener) continue;
    listener->SetName(sound.name.c_str());
    listener->SetSoundName(sound.file);
    // The stack's range is read now, so trimming the stack after this step would not move a
    // relative cue.
    listener->SetStart(SoundStart(stack, sound.frameRelative, sound.frame));
    listener->SetEnd(SoundStart(stack, sound.endRelative, sound.end));
    listener->SetType(sound.type);
    if (sound.type == SOUND::PLAYLIST) {
      // A playlist has no single sample whose volume could count, so that factor becomes neutral.
      sound.sampleVolume = 1.0f;
      // An empty name is not searched, as it would match samples whose playlist name is empty too.
      if (!sound.playlist.empty())
        for (const auto& [id, sample] : samples)
          // A refused sample was said so above, among the samples.
          if (sample->playlist == sound.playlist && FileNamePasses(sample->file, "sounds"))
            listener->AddToPlaylist(static_cast<uint32_t>(sample->id), sample->file);
      listener->SetPlaylistIndex(sound.sampleId);
    }
    // The three factors multiply: a sound at 0.5, a master volume of 0.8 and a sample at 0.5 give
    // 0.2.
    listener->SetVolume(sound.volume * hooks.masterVolume * sound.sampleVolume);
    listener->SetLoop(sound.loop);
    listener->SetPassInterval(sound.passes);
    listener->SetLocal(sound.isLocal);
    listener->SetRemote(sound.isRemote);
    listener->SetGroup(sound.playlist);
    // The listener carries its stack's id, widened without sign extension as for milestone events.
    listener->SetID(static_cast<int64_t>(static_cast<uint32_t>(stack->GetId())));
    // The index counts from 0, so three sounds are logged as 0 to 2 of 3.
    QUORL::DEBUG::Print(3, source, dialect == OLDER ? "[%d / %d]  SND->INIT %s %s" : "[%d/%d]  SND->INIT %s %s", index,
                        total, stack->GetName().c_str(), sound.file.c_str());
    if (sound.type == SOUND::PLAYLIST) {
      // A playlist listener is attached without loading a sound first, even when its list is
      // empty.
      stack->AddEvent(listener);
      continue;
    }
    if (hooks.soundBinding) hooks.soundBinding(sounds.size());
    // The tests run in this order so that LoadSound is not tried with an empty or refused name.
    if (!sound.file.empty() && FileNameAccepted(source, sound.file, "sounds") && listener->LoadSound()) {
      stack->AddEvent(listener);
    } else {
      QUORL::DEBUG::Print(4, source,
                          dialect == OLDER ? " GRPFILE3DXML::LoadModel() : %s Unable to load sound %s"
                                           : " GRPMODELXML::LoadModel() : %s Unable to load sound %s",
                          stack->GetName().c_str(), sound.file.c_str());
      // The listener was not handed to a stack, so it is deleted here.
      delete listener;
    }
  }

  SNDFACTORY* factory = SoundFactory();
  for (const std::unique_ptr<MUSIC>& music : musics) {
    SNDELEMENT* element = nullptr;
    if (factory && !music->file.empty() && FileNameAccepted(source, music->file, "sounds")) {
      element = factory->GetFile(music->file, false);
      // A file the factory already holds is reused; only a new one is added, so two musics may
      // share one element and the later record sets its loop and volume.
      if (!element) element = factory->AddFile(music->file, false);
    }
    if (!element) {
      QUORL::DEBUG::Print(4, source,
                          dialect == OLDER ? " GRPFILE3DXML::LoadModel() : Unable to load music %s"
                                           : " GRPMODELXML::LoadModel() : Unable to load music %s",
                          music->file.c_str());
      continue;
    }
    element->SetLoop(music->loop);
    element->SetVolume(music->volume);
    // The factory is not null here, because the element came from it.
    if (music->status && GRPCONFIG::SoundActive) factory->PlaySound(element);
  }
  QUORL::DEBUG::PrintLineW(3, source, u"Sound finished!");
  return true;
}

// ---------------------------------------------------------------- passes

void GRPSCENARIODOCUMENT::ApplyPassParameters(const PASS& record, GRPPASS* pass) const {
  for (const auto& [id, value] : record.parameters) {
    // A parameter id that is not a number becomes key 0.
    const int key = TextToInt(id);
    // The decimal point alone chooses the type: "3" is set as an integer and "3.0" as a real.
    if (value.find('.') == std::string::npos) {
      pass->SetParameter(key, TextToInt(value));
    } else if (dialect == OLDER) {
      pass->SetParameterReal(key, std::strtod(value.c_str(), nullptr));
    } else {
      // The newer reader goes through float, so 0.1 arrives as about 0.1000000015, while the older
      // one keeps double precision.
      pass->SetParameterReal(key, static_cast<double>(TextToFloat(value)));
    }
  }
}

// Sets up the scene's own main pass or creates further passes through the pass manager and adds
// them to the object.
bool GRPSCENARIODOCUMENT::LoadPasses(GRPOBJECT* object, GRPSCENE* scene, const ABORT& aborted) {
  if (Stop(aborted) || !object) return true;
  const char* source = Source("GRPFILE3DXML::LoadPasses", "GRPMODELXML::LoadPasses");
  for (const std::unique_ptr<PASS>& record : passes) {
    if (Stop(aborted)) return true;
    if (record->passName == "main") {
      // Only the older reader changes the main pass. It belongs to the scene, so it is adjusted in
      // place and not added to the object.
      if (dialect == NEWER) continue;
      GRPPASS* main = scene ? scene->GetMainPass() : nullptr;
      if (!main) {
        QUORL::DEBUG::Print(2, source, "Pass \"main\" skipped: the loader has no scene");
        continue;
      }
      main->SetClearMask(static_cast<int32_t>(record->clearFlags));
      main->SetCameraByName(record->camera);
      main->SetViewportByName(record->viewport);
      main->SetMaterialName(record->material);
      main->SetViewportRect(record->rect.left, record->rect.bottom, record->rect.right, record->rect.top);
      ApplyPassParameters(*record, main);
      continue;
    }
    GRPPASSMANAGER* manager = GRPPASSMANAGER::GetInstance();
    GRPPASS* pass = manager ? manager->Create(record->type, record->priority) : nullptr;
    if (!pass) continue;
    pass->SetName(record->passName.c_str());
    pass->SetClearMask(static_cast<int32_t>(record->clearFlags));
    pass->SetCameraByName(record->camera);
    pass->SetLightByName(record->light);
    pass->SetViewportByName(record->viewport);
    pass->SetMaterialName(record->material);
    pass->SetShareSceneDrawList(record->clone);
    pass->SetViewportRect(record->rect.left, record->rect.bottom, record->rect.right, record->rect.top);
    ApplyPassParameters(*record, pass);

    ZVECTOR<GRPELEMENT*>& elements = object->GetElements();
    // Every element bearing an accepted name is added, in the order of the names and then of the
    // elements. A name without an element adds nothing.
    for (const std::string& accepted : record->accept)
      for (uint32_t e = 0; e < elements.GetSize(); ++e) {
        GRPELEMENT* element = elements.Get(e);
        if (element && element->GetName() == accepted) pass->AddDrawable(element);
      }
    // A reject list adds all elements except those named: with A, B and C, rejecting B adds A and
    // C. An empty list is skipped, otherwise it would add every element.
    if (!record->reject.empty())
      for (uint32_t e = 0; e < elements.GetSize(); ++e) {
        GRPELEMENT* element = elements.Get(e);
        if (!element) continue;
        bool rejected = false;
        for (const std::string& name : record->reject) rejected = rejected || element->GetName() == name;
        if (!rejected) pass->AddDrawable(element);
      }
    object->AddPass(pass);
    // The names set above are also resolved to this object's own camera and light; an empty name
    // leaves the pass as it is.
    if (!record->camera.empty()) pass->SetCamera(object->FindCamera(record->camera));
    if (!record->light.empty()) pass->SetLight(object->FindLight(record->light));
  }
  return true;
}

// ---------------------------------------------------------------- GUI counters

bool GRPSCENARIODOCUMENT::LoadGUI(GRPOBJECT* object) {
  AI::LOGIC* logic = LogicOf(object);
  // A null object has no logic either, so past this line the object can be used without a test.
  if (!logic) return true;
  for (const std::unique_ptr<GUI::SCORE>& record : scores) {
    // A score shows its whole part and its fraction in two text boxes, so it needs two names, and
    // both boxes must exist.
    if (record->textNames.size() < 2) continue;
    GRPTEXTELEMENT* whole = object->FindTextElement(record->textNames[0]);
    GRPTEXTELEMENT* fraction = object->FindTextElement(record->textNames[1]);
    if (!whole || !fraction) continue;
    AI::SCORE* score = new (std::nothrow) AI::SCORE();
    if (!score) continue;
    score->SetTextBox(whole);
    score->SetFractionTextBox(fraction);
    // Target and value both start at the current amount, so the counter has no distance to run at
    // first. The cast to float is exact for whole numbers up to 16777216; larger ones may be
    // rounded.
    score->SetTarget(static_cast<float>(record->current));
    score->SetMinimum(static_cast<float>(record->minimum));
    score->SetMaximum(static_cast<float>(record->maximum));
    score->SetValue(static_cast<float>(record->current));
    score->SetSpeed(record->speed);
    score->SetCurve(record->curve);
    score->SetLimitFlags(record->limitFlags);
    score->SetFactor(static_cast<float>(record->multiplier));
    score->SetName(record->id.c_str());
    score->SetDirection(record->direction);
    score->SetObject(object);
    // Refreshed once all settings are in place, before the logic takes the score over.
    score->Refresh();
    logic->AddController(score);
  }
  GRPANIMATION::CONTROL* control = object->GetAnimationControl();
  SNDFACTORY* factory = SoundFactory();
  for (const std::unique_ptr<GUI::PROGRESSIVE>& record : progressives) {
    // A progressive counter drives a stack, so without that stack it is not created.
    if (!control || !control->GetStack(record->layer)) continue;
    AI::INTERPOLATOR* counter = new (std::nothrow) AI::INTERPOLATOR(static_cast<uint8_t>(record->type));
    if (!counter) continue;
    counter->SetObject(object);
    counter->SetName(record->id.c_str());
    counter->SetStack(record->layer);
    counter->SetValue(static_cast<float>(record->current));
    counter->SetMaximum(static_cast<float>(record->maximum));
    counter->SetMinimum(static_cast<float>(record->minimum));
    counter->SetLimitFlags(record->limitFlags);
    counter->SetSpeed(record->speed);
    counter->SetCurve(record->curve);
    counter->SetDirection(record->direction);
    // The sound is only looked up, not added as LoadSounds does for musics, so the factory must
    // hold the file already.
    if (factory) counter->SetSound(factory->GetFile(record->soundName, false));
    counter->SetVolume(record->volume);
    logic->AddController(counter);
  }
  for (const std::unique_ptr<GUI::TIMER>& record : timers) {
    GRPTEXTELEMENT* box = object->FindTextElement(record->textBoxName);
    if (!box) continue;
    AI::TIMER* timer = new (std::nothrow) AI::TIMER();
    if (!timer) continue;
    // Any type other than COUNT_DOWN gets mode 1.
    timer->SetMode(record->type == GUI::TIMER::COUNT_DOWN ? 2 : 1);
    timer->SetName(record->id.c_str());
    timer->SetTextBox(box);
    timer->Restart();
    timer->SetLimit(static_cast<float>(record->value));
    logic->AddController(timer);
  }
  return true;
}

// ---------------------------------------------------------------- schemes and particles

bool GRPSCENARIODOCUMENT::LoadSchemes(GRPOBJECT* object) {
  if (!object) return true;
  for (const auto& [key, scheme] : schemes) {
    std::vector<GRPOBJECT::SCHEMEENTRY> list;
    for (const SCHEME::ENTRY& entry : scheme.entries) list.push_back({entry.name, entry.shader, entry.material});
    // The list is a copy, so the document keeps its schemes and can fill another object with them.
    object->SetScheme(key, std::move(list));
  }
  return true;
}

bool GRPSCENARIODOCUMENT::LoadParticles(GRPOBJECT* object) {
  if (!object) return true;
  for (const GENERATOR& record : generators) {
    GRPPARTICLE::GENERATOR* generator = GRPPARTICLE::CreateGenerator(record.texture.c_str());
    if (!generator) continue;
    generator->SetTextureName(record.texture.c_str());
    generator->SetParticleCount(record.amount);
    generator->SetFrameGrid(record.columns, record.rows);
    generator->SetEmission(record.emitSpeed, record.emitDirection);
    generator->SetJitter(record.jitter);
    generator->SetMaximumSize(record.size);
    // A generator without a locator name stays unattached but is still added to the object.
    if (!record.locator.empty()) generator->AttachTo(object->FindNode(record.locator));
    object->AddParticleGenerator(generator);
  }
  return true;
}
