// The "states" section (states, their tracks of animation steps and their
// transitions, straight into controller 0) and the "milestones" section
// (milestone records hung on their layers).
#include <memory_resource>
#include <new>
#include <string_view>
#include <unordered_set>

#include "AI.h"
#include "GRPSCENARIODOCUMENT.h"
#include "LOG.h"

namespace {

struct WORD {
  std::string_view word;
  int32_t code;
};

// "onStart" and "onEnd": the first of these found in the text, in this
// order, so "rewind notify" is a rewind.
constexpr WORD actionWords[] = {
    {"pause", AI::ANIMATION::END_PAUSE},
    {"forward", AI::ANIMATION::END_FORWARD},
    {"rewind", AI::ANIMATION::END_REWIND},
    {"notify", AI::ANIMATION::END_NOTIFY},
};

// Exact words; "deccelerate" is spelled so in every document.
constexpr WORD milestoneTypes[] = {
    {"none", GRPSCENARIODOCUMENT::MILESTONE::NONE},     {"hardstop", GRPSCENARIODOCUMENT::MILESTONE::HARDSTOP},
    {"finish", GRPSCENARIODOCUMENT::MILESTONE::FINISH}, {"hardfinish", GRPSCENARIODOCUMENT::MILESTONE::HARDFINISH},
    {"spring", GRPSCENARIODOCUMENT::MILESTONE::SPRING}, {"deccelerate", GRPSCENARIODOCUMENT::MILESTONE::DECCELERATE},
    {"bounce", GRPSCENARIODOCUMENT::MILESTONE::BOUNCE}, {"notify", GRPSCENARIODOCUMENT::MILESTONE::NOTIFY},
};

// Attribute names and words are short: compared inline, without a library
// call for each one passed on the way.
bool Same(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (text[i] != word[i]) return false;
  return true;
}

bool Contains(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) return false;
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at)
    if (text[at] == word[0] && Same(text.substr(at, word.size()), word)) return true;
  return false;
}

int32_t ActionOf(std::string_view text) {
  for (const WORD& action : actionWords)
    if (Contains(text, action.word)) return action.code;
  return AI::ANIMATION::END_NONE;
}

bool IsEntry(XML::ELEMENT* element) { return element && element->GetType() != 2; }

// The texts of a few attributes, taken in one pass over the element's
// attributes rather than one search by name each; as with a search, the
// first attribute of a name counts. Views into the element's texts.
template <std::size_t N>
struct PICKED {
  std::string_view value[N];
  bool present[N] = {};
};

template <std::size_t N>
void Pick(XML::ELEMENT* element, const std::string_view (&names)[N], PICKED<N>& picked) {
  constexpr int ROOM = N < 4 ? 4 : 8;  // a step has four or five attributes
  XML::BORROWED texts[ROOM];
  const int count = element->GetAttributeTexts(texts, ROOM);
  for (int index = 0; index < count; ++index) {
    std::string_view name, value;
    if (index < ROOM) {
      name = texts[index].Name();
      value = texts[index].Value();
    } else if (!element->GetAttributeTexts(index, name, value))
      break;
    for (std::size_t k = 0; k < N; ++k)
      if (Same(name, names[k])) {
        if (!picked.present[k]) {
          picked.value[k] = value;
          picked.present[k] = true;
        }
        break;
      }
  }
}

// The text of the "id" attribute; empty when absent.
std::string_view IdOf(XML::ELEMENT* element) {
  static constexpr std::string_view names[] = {"id"};
  PICKED<1> picked;
  Pick(element, names, picked);
  return picked.value[0];
}

// What a step reads, in the order of `stepAttributes`.
enum STEPATTRIBUTE { STEP_ID, STEP_LOOPS, STEP_MILESTONE, STEP_ACCEPT, STEP_ONSTART, STEP_ONEND, STEP_ATTRIBUTES };
constexpr std::string_view stepAttributes[STEP_ATTRIBUTES] = {"id", "loops", "milestone", "accept", "onStart", "onEnd"};

}  // namespace

// ---------------------------------------------------------------- states

XML::ELEMENT* GRPSCENARIODOCUMENT::FindElementFrom(const char* name, int& position, XML::ELEMENT* parent) {
  if (!parent || !name) return nullptr;
  // Compares the names where the load left them: asking a loaded element
  // for its std::string name would give every element visited a copy.
  return XML::SearchFrom(name, position, parent);
}

bool GRPSCENARIODOCUMENT::ProcessStates(XML::ELEMENT* section) {
  const char* source = Source("GRPFILE3DXML::ProcessStates", "GRPMODELXML::ProcessStates");
  if (!controller) {
    QUORL::DEBUG::Print(4, source, "No controller for the states of %s", documentPath.c_str());
    return false;
  }
  if (!section) return true;
  // Without attributes the controller keeps its default state and verbosity.
  if (section->GetNumberOfAttributes() > 0) {
    const std::string defaultState = section->GetAttributeString("default");
    if (!defaultState.empty()) controller->SetDefaultState(GetValueByDefinition(defaultState));
    const std::string verbose = section->GetAttributeString("verbose");
    if (!verbose.empty()) controller->SetVerbose(verbose == "true");
  }
  // The ids the controller holds, so that a redefinition is found without
  // a walk of its state map for every state; its nodes come from one arena
  // that goes with the section.
  std::pmr::monotonic_buffer_resource arena;
  std::pmr::unordered_set<int32_t> held(&arena);
  ZMAP<int32_t, AI::STATE*>& states = controller->GetStates();
  for (uint32_t index = 0; index < states.GetSize(); ++index) held.insert(states.GetKey(index));
  const int count = section->GetNumberOfElements();
  states.Reserve(states.GetSize() + static_cast<uint32_t>(count));
  held.reserve(held.size() + static_cast<size_t>(count));
  for (int index = 0; index < count; ++index) {
    XML::ELEMENT* entry = section->GetElement(index);
    if (IsEntry(entry)) ReadState(entry, held);
  }
  return true;
}

bool GRPSCENARIODOCUMENT::ReadState(XML::ELEMENT* entry, std::pmr::unordered_set<int32_t>& held) {
  const std::string idText(IdOf(entry));
  if (idText.empty()) return true;
  const int32_t id = ValueOfDefinition(idText);
  AI::STATE* state = new (std::nothrow) AI::STATE(id, idText.c_str());
  if (!state) return true;

  // Every "animations" element becomes a track before any "track" element,
  // whatever their order in the document.
  for (const char* trackName : {"animations", "track"}) {
    int position = 0;
    while (XML::ELEMENT* track = FindElementFrom(trackName, position, entry)) {
      ProcessAnimations(track, state);
      ++position;
    }
  }
  int position = 0;
  if (XML::ELEMENT* transitions = FindElementFrom("transitions", position, entry))
    ProcessTransitions(transitions, state);

  if (held.count(id)) {
    if (dialect == OLDER)
      QUORL::DEBUG::Print(4, "GRPFILE3DXML::ProcessStates", "GRPFILE3DXML::ProcessStates: state redefinition %s",
                          idText.c_str());
    else
      QUORL::DEBUG::Print(4, "GRPMODELXML::ProcessStates", "GRPMODELXML::ProcessStates: state redefinition %s",
                          idText.c_str());
    delete state;
    return true;
  }
  if (!controller->AddState(id, state)) {
    delete state;
    return true;
  }
  held.insert(id);
  return true;
}

bool GRPSCENARIODOCUMENT::ProcessAnimations(XML::ELEMENT* element, AI::STATE* state) {
  if (!element || !state) return true;
  AI::TRACK* track = new (std::nothrow) AI::TRACK();
  if (!track) return true;
  state->AddTrack(track);  // also when no step follows
  const std::string trackName = element->GetAttributeString("name");
  if (!trackName.empty()) track->name = trackName;

  const int count = element->GetNumberOfElements();
  for (int index = 0; index < count; ++index) {
    XML::ELEMENT* step = element->GetElement(index);
    if (!IsEntry(step)) continue;
    PICKED<STEP_ATTRIBUTES> picked;
    Pick(step, stepAttributes, picked);
    const std::string_view idText = picked.value[STEP_ID];
    if (idText.empty()) continue;
    const int32_t stackId = ValueOfDefinition(idText);
    const int loops = picked.present[STEP_LOOPS] ? XML::TextToInt(picked.value[STEP_LOOPS]) : 0;
    const int milestone = picked.present[STEP_MILESTONE] ? XML::TextToInt(picked.value[STEP_MILESTONE]) : -1;
    AI::ANIMATION* animation = new (std::nothrow) AI::ANIMATION(stackId, loops, milestone);
    if (!animation) continue;
    animation->GetName().assign(idText);
    state->AddAnimation(animation);  // onto the state's last track: this one

    animation->onStart = AI::ANIMATION::END_NONE;
    animation->onEnd = AI::ANIMATION::END_NONE;
    if (picked.present[STEP_ACCEPT]) {
      const std::string_view accept = picked.value[STEP_ACCEPT];
      if (accept == "always")
        animation->accept = AI::ANIMATION::ACCEPT_ALWAYS;
      else if (accept == "finished")
        animation->accept = AI::ANIMATION::ACCEPT_WHEN_FINISHED;
      else if (accept == "never")
        animation->accept = AI::ANIMATION::ACCEPT_NEVER;
    }
    if (picked.present[STEP_ONSTART]) animation->onStart = ActionOf(picked.value[STEP_ONSTART]);
    if (picked.present[STEP_ONEND]) animation->onEnd = ActionOf(picked.value[STEP_ONEND]);
    ReadAttached(step, animation);
  }
  return true;
}

void GRPSCENARIODOCUMENT::ReadAttached(XML::ELEMENT* step, AI::ANIMATION* animation) {
  // Every child counts here, whatever its kind.
  const int count = step->GetNumberOfElements();
  for (int index = 0; index < count; ++index) {
    XML::ELEMENT* child = step->GetElement(index);
    if (!child) continue;
    const std::string idText = child->GetAttributeString("id");
    if (idText.empty()) {
      if (dialect == OLDER)
        QUORL::DEBUG::Print(4, "GRPFILE3DXML::ProcessAnimations",
                            "GRPFILE3DXML::ProcessAnimations definicion desconocida : %s", idText.c_str());
      else
        QUORL::DEBUG::Print(4, "GRPMODELXML::ProcessAnimations",
                            "GRPMODELXML::ProcessAnimations definicion desconocida : %s", idText.c_str());
      continue;
    }
    const int32_t stackId = GetValueByDefinition(idText);
    int passes = 1;
    child->GetAttributeInt("passes", passes);
    int milestone = -1;
    child->GetAttributeInt("milestone", milestone);
    AI::ANIMATION* attached = new (std::nothrow) AI::ANIMATION(stackId, passes, milestone);
    if (attached && !animation->AddAttached(attached)) delete attached;
  }
}

bool GRPSCENARIODOCUMENT::ProcessTransitions(XML::ELEMENT* element, AI::STATE* state) {
  if (!element || !state) return true;
  const int count = element->GetNumberOfElements();
  for (int index = 0; index < count; ++index) {
    XML::ELEMENT* child = element->GetElement(index);
    if (!IsEntry(child)) continue;
    const std::string_view idText = IdOf(child);
    if (idText.empty()) continue;
    // Looked up before the name is: an unknown name is reported for any child.
    const int32_t value = ValueOfDefinition(idText);
    const std::string_view kind = XML::ElementName(child);
    if (Same(kind, "transition"))
      state->GetAcceptList().Add(value);
    else if (Same(kind, "reject"))
      state->GetRejectList().Add(value);
  }
  return true;
}

// ---------------------------------------------------------------- milestones

bool GRPSCENARIODOCUMENT::ProcessMilestones(XML::ELEMENT* section) {
  return ForEachEntry(section, [this](XML::ELEMENT* group) {
    const std::string idText = group->GetAttributeString("id");
    if (idText.empty()) return true;  // the group goes with its milestones
    const int32_t layerId = GetValueByDefinition(idText);
    ForEachEntry(group, [this, layerId](XML::ELEMENT* entry) { return ReadMilestone(entry, layerId); });
    return true;
  });
}

bool GRPSCENARIODOCUMENT::ReadMilestone(XML::ELEMENT* entry, int32_t layerId) {
  std::unique_ptr<MILESTONE> milestone(new (std::nothrow) MILESTONE());
  if (!milestone) return true;
  entry->GetAttributeValue("name", milestone->name);
  milestone->id = GetValueByDefinition(milestone->name);  // the empty name too
  if (dialect == OLDER) {
    entry->GetAttributeBool("active", milestone->active);  // "true", "yes", "si"
    entry->GetAttributeFloat("start", milestone->start);
    entry->GetAttributeFloat("end", milestone->end);
    entry->GetAttributeInt("passes", milestone->passes);
  } else {
    milestone->active = entry->AsBool("active");  // "true" only
    milestone->start = static_cast<float>(entry->AsDouble("start"));
    milestone->end = static_cast<float>(entry->AsDouble("end"));
    milestone->passes = entry->AsInt("passes");
  }
  std::string type;
  if (entry->GetAttributeValue("type", type))
    for (const WORD& word : milestoneTypes)
      if (type == word.word) {
        milestone->type = word.code;
        break;
      }
  // A milestone of a layer the document does not hold is dropped silently.
  if (LAYER* layer = FindLayer(layerId)) layer->milestones.push_back(std::move(milestone));
  return true;
}
