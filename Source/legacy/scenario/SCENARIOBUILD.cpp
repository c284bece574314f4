// The build steps both scenario readers share once their layer files are in
// the object: materials, stack settings with milestones, play order, element
// settings, locator text boxes, stack activity, overlays, the start of the
// state machine and the track check. The reader-specific halves (layer
// loading, progress) live with the readers; sound, passes, counters and
// particles in SCENARIOBUILDSTEPS.cpp.
//
// Every step takes the reader's abort test: the older reader polls its
// loader's abort flag between records, the newer passes a test that never
// fires.
#include <new>

#include "AI.h"
#include "GRPANIMATION.h"
#include "GRPELEMENT.h"
#include "GRPFONT.h"
#include "GRPMATERIAL.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "GRPSCENARIODOCUMENT.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPTEXTCONTAINER.h"
#include "LOG.h"

namespace {

// Applies the parsed records to an object whose stacks, nodes and elements already exist, looking
// each target up by id or name. A record without a target is mostly passed over, so a scenario may
// name things the model lacks; only a missing material library or texture makes a step return
// false. Stopping on the abort test counts as success, so a caller has to ask the test itself to
// tell a finished step from a stopped one. Overlays and the start of the state machine use the
// last controller of the object's logic, while the track check uses the first.
bool Stop(const GRPSCENARIODOCUMENT::ABORT& aborted) { return aborted && aborted(); }

}  // namespace

// Works on the shared material library, not on the object. A texture that cannot be loaded fails
// the whole step, and the materials created before it stay in the library.
bool GRPSCENARIODOCUMENT::LoadMaterials(const ABORT& aborted) {
  if (Stop(aborted)) return true;
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  if (!library) return false;
  const char* source = Source("GRPFILE3DXML::LoadMaterials", "GRPMODELXML::LoadMaterials");
  for (const std::unique_ptr<MATERIAL>& record : materials) {
    if (Stop(aborted)) return true;
    GRPMATERIAL* material = library->CreateMaterial(record->materialName.c_str());
    for (const MATERIAL::SLOT& slot : record->slots) {
      // A cube map given face by face makes no texture in the older reader.
      if (dialect == OLDER && slot.files.size() == 6) continue;
      std::string file;
      if (dialect == OLDER) {
        // The older reader takes the first file listed, whichever face it was given for; the newer
        // one accepts only the front face. Without such a file the name stays empty and the step
        // fails below.
        if (!slot.files.empty()) file = slot.files.front().second;
      } else if (const std::string* front = slot.FindFile(MATERIAL::FRONT)) {
        file = *front;
      }
      // Textures load relative to "graphics"; a name leading out of it (a
      // sprite description's by its file) is refused like a missing texture.
      GRPTEXTURE* texture = nullptr;
      // The name is checked before the library sees it, and an empty name is not checked or loaded
      // at all.
      if (!file.empty() && FileNameAccepted(source, GRPMATERIALLIBRARY::FileOfTexture(file), "graphics"))
        texture = library->LoadTexture(file.c_str(), file.c_str());
      if (!texture) {
        QUORL::DEBUG::Print(4, source, "Unable to load texture %s of material %s", file.c_str(),
                            record->materialName.c_str());
        return false;
      }
      // The texture is loaded even if the material could not be created, so a missing file is
      // still reported.
      if (material) material->SetTexture(slot.type, texture);
    }
  }
  return true;
}

bool GRPSCENARIODOCUMENT::ApplyStackSettings(GRPOBJECT* object, const ABORT& aborted) {
  GRPANIMATION::CONTROL* control = object ? object->GetAnimationControl() : nullptr;
  if (!control) return true;
  for (const std::unique_ptr<LAYER>& layer : layers) {
    if (Stop(aborted)) return true;
    GRPANIMATION::STACK* stack = control->GetStack(layer->id);
    // A layer without a stack is skipped together with its milestones.
    if (!stack) continue;
    stack->SetSpeed(static_cast<float>(layer->speed));
    stack->SetLoopMode(layer->loop);
    if (dialect == NEWER) {
      stack->SetActive(layer->status);
      stack->SetState(3);
    }
    // SetRange takes frames while the range getters answer in time units, so the side that is not
    // trimmed is converted first. With trimStart 20 and a range ending at frame 100, the stack
    // plays 20 to 100.
    switch (layer->trimFlags & (LAYER::TRIM_START | LAYER::TRIM_END)) {
      case LAYER::TRIM_START: stack->SetRange(layer->trimStart, stack->TimeToFrame(stack->GetRangeEnd())); break;
      case LAYER::TRIM_END: stack->SetRange(stack->TimeToFrame(stack->GetRangeStart()), layer->trimEnd); break;
      case LAYER::TRIM_START | LAYER::TRIM_END: stack->SetRange(layer->trimStart, layer->trimEnd); break;
      default: break;
    }
    for (const std::unique_ptr<MILESTONE>& milestone : layer->milestones) {
      GRPANIMATION::EVENT* event = new (std::nothrow) GRPANIMATION::EVENT();
      if (!event) continue;
      // Going through uint32_t keeps the 32 bits without sign extension: an id of -1 becomes
      // 4294967295, not a negative 64-bit id.
      event->SetID(static_cast<int64_t>(static_cast<uint32_t>(milestone->id)));
      event->SetName(milestone->name.c_str());
      event->SetAction(milestone->type);
      event->Reset(milestone->active);  // an action-7 event stays armed
      event->SetPassInterval(milestone->passes);
      event->SetStart(milestone->start);
      event->SetEnd(milestone->end);
      event->SetValue(0.0f);
      // Marks that the milestone has become an event; a failed allocation leaves the mark unset.
      milestone->mark = true;
      stack->AddEvent(event);
    }
  }
  return true;
}

// Only exact upper-case values count. An unknown value leaves the control's present direction
// alone, and if more than one "order" is met, the last known value decides.
void GRPSCENARIODOCUMENT::ApplyPlayOrder(GRPOBJECT* object, const ABORT& aborted) {
  GRPANIMATION::CONTROL* control = object ? object->GetAnimationControl() : nullptr;
  if (!control) return;
  for (const auto& [name, value] : layerOptions) {
    if (Stop(aborted)) return;
    if (name != "order") continue;
    if (value == "NORMAL" || value == "DIRECT")
      control->SetReverseUpdate(false);
    else if (value == "REVERSED" || value == "REVERSE")
      control->SetReverseUpdate(true);
  }
}

// Each setting is applied only if its GIVEN flag is set, so an attribute left out of the scenario
// keeps what the model brought. Without the flags, a default priority or visibility would
// overwrite the model's.
bool GRPSCENARIODOCUMENT::LoadElements(GRPOBJECT* object, const ABORT& aborted) {
  if (!object) return true;
  for (const std::unique_ptr<ELEMENT>& record : elements) {
    if (Stop(aborted)) return true;
    GRPELEMENT* element = object->FindElement(record->name);
    if (!element) continue;
    if (record->flags & ELEMENT::GIVEN_PRIORITY) element->SetRenderOrder(record->priority);
    if (record->flags & ELEMENT::GIVEN_VISIBILITY) element->SetVisibility(record->visible ? 1.0f : 0.0f);
    if (record->flags & ELEMENT::GIVEN_SHADER) element->SetProgram(GRPSHADERLIBRARY::Find(record->shader));
    if (record->flags & ELEMENT::GIVEN_MATERIAL) {
      GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
      // The material is set on the element's node, not on the element. Without a library the
      // node's material is set to null.
      if (GRPNODE* node = element->GetNode())
        node->SetMaterial(library ? library->Select(record->material.c_str()) : nullptr);
    }
  }
  return true;
}

// Turns locator nodes of the model into text elements. A name that already has a text element is
// logged and skipped, so running the step again does not create the box twice.
void GRPSCENARIODOCUMENT::LoadTextBoxes(GRPOBJECT* object, const ABORT& aborted) {
  if (!object) return;
  const char* source = Source("GRPFILE3DXML::LoadModel", "GRPMODELXML::LoadModel");
  for (const std::unique_ptr<TEXTBOX>& text : texts) {
    if (Stop(aborted)) return;
    GRPNODE* node = object->FindNode(text->name);
    if (!node) continue;
    if (object->FindTextElement(text->name)) {
      QUORL::DEBUG::Print(4, source, "Error when creating additional textbox : %s , locator not found on object",
                          text->name.c_str());
      continue;
    }
    // A lookup answers the first pair of a key: what the model file put on
    // the locator wins over the record.
    GRPUSERDATACONTAINER& data = node->GetUserData();
    // The pairs have to be on the node before CreateTextFromLocator, which is given nothing but
    // the node. They stay there even if no text element results.
    data.Add("Font", text->font);
    data.Add("UserMask", text->mask);
    data.Add("Align", text->align);
    data.Add("UserValue", text->value);
    data.Add("Material", text->material);
    data.Add("Color", text->color);
    text->mark = true;

    GRPTEXTELEMENT* element = object->CreateTextFromLocator(node);
    if (!element) continue;
    // A shader named in the record counts only for the newer reader; otherwise the element chooses
    // its own program.
    if (dialect == NEWER && !text->shader.empty())
      element->SetProgram(GRPSHADERLIBRARY::Find(text->shader));
    else
      element->SetProgram(element->ChooseShaderProgram());

    // A percent cell size is a share of the font's line height.
    GRPFONT* font = element->GetFont();
    const float metric = font ? font->GetLineHeight() : 0.0f;
    float spacing = text->cellspacing;
    float width = text->cellwidth;
    if (dialect == OLDER) {
      // With a line height of 32 and a spacing of 0.5 the step is 16. Without a font the metric is
      // 0, so percent sizes shrink to 0.
      if (text->cellspacingPercent) spacing = metric * text->cellspacing;
      if (text->cellwidthPercent) width = metric * text->cellwidth;
    }
    GRPARRAYALIGNTOOL& tool = element->GetAlignTool();
    tool.spacing = GRPPOINT(spacing, 0.0f, 0.0f);
    tool.fixedStep = GRPPOINT(width, 0.0f, 0.0f);
    tool.flags = static_cast<int32_t>(text->distribution);
  }
}

// Sets just the active flag, for both dialects. For the newer one it repeats what
// ApplyStackSettings did, which puts the flag back if a step in between changed it.
void GRPSCENARIODOCUMENT::ApplyStackActivity(GRPOBJECT* object, const ABORT& aborted) {
  GRPANIMATION::CONTROL* control = object ? object->GetAnimationControl() : nullptr;
  if (!control) return;
  for (const std::unique_ptr<LAYER>& layer : layers) {
    if (Stop(aborted)) return;
    if (GRPANIMATION::STACK* stack = control->GetStack(layer->id)) stack->SetActive(layer->status);
  }
}

bool GRPSCENARIODOCUMENT::LoadOverlays(GRPOBJECT* object, const ABORT& aborted) {
  if (Stop(aborted)) return true;
  AI::LOGIC* logic = object ? object->GetLogic() : nullptr;
  const uint32_t count = logic ? logic->GetControllers().GetSize() : 0;
  // The last controller owns the overlays; a logic without controllers ends the step with nothing
  // done.
  AI::CONTROLLER* owner = count ? logic->GetControllers().Get(count - 1) : nullptr;
  if (!owner) return true;
  GRPANIMATION::CONTROL* control = object->GetAnimationControl();
  for (const std::unique_ptr<OVERLAY>& record : overlays) {
    if (Stop(aborted)) return true;
    GRPANIMATION::STACK* stack = control ? control->GetStack(record->id) : nullptr;
    // The newer reader needs the stack for the range below; the older one creates the overlay even
    // without a stack.
    if (dialect == NEWER && !stack) continue;
    // An overlay already held under this id is updated in place, and its requirements are added to
    // those it has.
    AI::OVERLAY* overlay = owner->GetOverlays().Get(record->id);
    const bool held = overlay != nullptr;
    if (!overlay) overlay = new (std::nothrow) AI::OVERLAY();
    if (!overlay) continue;
    overlay->SetStackId(record->id);
    overlay->SetStatus(record->status);
    overlay->SetInitialStatus(record->status);
    overlay->SetName(record->name.c_str());
    overlay->loops = record->loops;
    if (dialect == NEWER) {
      const int64_t rangeStart = stack->GetRangeStart();
      const int64_t rangeEnd = stack->GetRangeEnd();
      // Zero means not given and takes the stack's own bound; other values are limited to the
      // range. With a range of 0 to 300, a start of 50 and an end of 500 become 50 to 300.
      int64_t start = record->start != 0 ? record->start : rangeStart;
      int64_t end = record->end != 0 ? record->end : rangeEnd;
      if (start < rangeStart) start = rangeStart;
      if (end > rangeEnd) end = rangeEnd;
      overlay->rangeStart = static_cast<int32_t>(start);
      overlay->rangeEnd = static_cast<int32_t>(end);
    }
    for (int32_t required : record->requirements) overlay->GetRequirements().Add(required);
    for (const auto& [attached, status] : record->attach) overlay->GetLinks().Set(attached, status);
    // An overlay the controller holds already stays there once: the
    // controller deletes every overlay of its map.
    if (held) {
      record->mark = true;
      continue;
    }
    // Ownership passes to the controller only when it accepts the overlay; a refused one is still
    // ours to delete.
    if (owner->AddOverlay(record->id, overlay))
      record->mark = true;
    else
      delete overlay;
  }
  return true;
}

// Walks states, tracks and animations of the first controller and cuts references to stacks that
// do not exist. It has to run once the layers are loaded, since a stack added later would find its
// animations already detached.
void GRPSCENARIODOCUMENT::CheckTracks(GRPOBJECT* object) {
  AI::LOGIC* logic = object ? object->GetLogic() : nullptr;
  if (!logic || logic->GetControllers().GetSize() == 0) return;
  AI::CONTROLLER* first = logic->GetControllers().Get(0);
  GRPANIMATION::CONTROL* control = object->GetAnimationControl();
  ZMAP<int32_t, AI::STATE*>& states = first->GetStates();
  for (uint32_t s = 0; s < states.GetSize(); ++s) {
    AI::STATE* state = states.GetElement(s);
    if (!state) continue;
    ZVECTOR<AI::TRACK*>& tracks = state->GetTracks();
    for (uint32_t t = 0; t < tracks.GetSize(); ++t) {
      AI::TRACK* track = tracks.Get(t);
      if (!track) continue;
      ZVECTOR<AI::ANIMATION*>& animations = track->GetAnimations();
      for (uint32_t a = 0; a < animations.GetSize(); ++a) {
        AI::ANIMATION* animation = animations.Get(a);
        // Without an animation control no stack can be found, so every animation gets -1.
        if (animation && !(control && control->GetStack(animation->GetStackId()))) animation->SetStackId(-1);
      }
    }
  }
}

// Which machine starts depends on the controllers the logic holds at this moment, because the last
// one is taken. Only the newer reader then subscribes it to animation events, after the change to
// the default state.
void GRPSCENARIODOCUMENT::StartStateMachine(GRPOBJECT* object) {
  AI::LOGIC* logic = object ? object->GetLogic() : nullptr;
  const uint32_t count = logic ? logic->GetControllers().GetSize() : 0;
  if (count == 0) return;
  AI::CONTROLLER* last = logic->GetControllers().Get(count - 1);
  if (!last) return;
  last->ChangeToDefault();
  if (dialect == NEWER) last->SubscribeAnimationEvents();
}
