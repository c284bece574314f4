// The "commands" section: AI::COMMANDs handed at once to controller 0, and
// the definitions of its "layout" children.
#include <new>

#include "AI.h"
#include "GRPSCENARIODOCUMENT.h"
#include "LOG.h"
#include "ZVAR.h"

namespace {

struct WORD {
  const char* word;
  int32_t code;
};

// Fewer words than the overlay section knows: "paused" is not one (6 is
// written as a number). "release" is the newer reader's.
const WORD overlayValues[] = {
    {"started", AI::OVERLAY::STARTED},   {"playing", AI::OVERLAY::PLAYING},   {"stopped", AI::OVERLAY::STOPPED},
    {"finished", AI::OVERLAY::FINISHED}, {"inactive", AI::OVERLAY::INACTIVE},
};

}  // namespace

bool GRPSCENARIODOCUMENT::ProcessCommands(XML::ELEMENT* section) {
  if (!controller) {
    QUORL::DEBUG::Print(4, Source("GRPFILE3DXML::ProcessCommands", "GRPMODELXML::ProcessCommands"),
                        "No controller for the commands of %s", documentPath.c_str());
    return false;
  }
  return ForEachEntry(section, [this](XML::ELEMENT* entry) {
    const std::string_view kind = XML::ElementName(entry);
    if (kind == "layout")
      ProcessDefinitions(entry);  // its result is not looked at
    else if (kind == "command")
      ReadCommand(entry);
    return true;
  });
}

bool GRPSCENARIODOCUMENT::ReadCommand(XML::ELEMENT* entry) {
  AI::COMMAND* command = new (std::nothrow) AI::COMMAND();
  if (!command) return true;
  command->type = AI::COMMAND::CHANGE_STATE;
  const std::string idText = entry->GetAttributeString("id");
  if (!idText.empty()) {
    command->id = GetValueByDefinition(idText);
    if (dialect == NEWER) command->name = idText;
  }
  // An unknown type stays a change to state 0.
  const std::string type = entry->GetAttributeString("type");
  if (type == "changestate")
    ProcessChangeState(entry, command);
  else if (type == "changeoverlay")
    ProcessChangeOverlay(entry, command);
  else if (type == "alterproperty")
    ProcessAlterProperty(entry, command);
  else if (type == "pushstate")
    ProcessPushState(entry, command);
  else if (type == "setstate" && dialect == NEWER)
    ProcessSetState(entry, command);
  // A repeated id goes behind the first, which is the one that runs.
  controller->GetCommands().Add(command->id, command);
  return true;
}

namespace {

void ReadTargetState(GRPSCENARIODOCUMENT& scenario, XML::ELEMENT* element, AI::COMMAND* command, int32_t type) {
  command->type = type;
  const std::string state = element->GetAttributeString("command");
  if (!state.empty()) command->state = scenario.GetValueByDefinition(state);
}

}  // namespace

bool GRPSCENARIODOCUMENT::ProcessChangeState(XML::ELEMENT* element, AI::COMMAND* command) {
  ReadTargetState(*this, element, command, AI::COMMAND::CHANGE_STATE);
  return true;
}

bool GRPSCENARIODOCUMENT::ProcessPushState(XML::ELEMENT* element, AI::COMMAND* command) {
  ReadTargetState(*this, element, command, AI::COMMAND::PUSH_STATE);
  return true;
}

bool GRPSCENARIODOCUMENT::ProcessSetState(XML::ELEMENT* element, AI::COMMAND* command) {
  ReadTargetState(*this, element, command, AI::COMMAND::SET_STATE);
  return true;
}

bool GRPSCENARIODOCUMENT::ProcessChangeOverlay(XML::ELEMENT* element, AI::COMMAND* command) {
  command->type = AI::COMMAND::CHANGE_OVERLAYS;
  ForEachEntry(element, [this, command](XML::ELEMENT* child) {
    const std::string value = child->GetAttributeString("value");
    // Looked up even when the name is empty.
    const int32_t overlay = GetValueByDefinition(child->GetAttributeString("name"));
    int32_t status = 0;
    bool named = false;
    for (const WORD& word : overlayValues)
      if (value == word.word) {
        status = word.code;
        named = true;
        break;
      }
    if (!named && dialect == NEWER && value == "release") {
      status = AI::OVERLAY::RELEASED;
      named = true;
    }
    if (!named) status = TextToInt(value);  // a number, or 0 for a text without one
    command->overlays.Add(overlay, status);
    return true;
  });
  return true;
}

bool GRPSCENARIODOCUMENT::ProcessAlterProperty(XML::ELEMENT* element, AI::COMMAND* command) {
  command->type = AI::COMMAND::ALTER_PROPERTIES;
  ForEachEntry(element, [this, command](XML::ELEMENT* child) {
    std::string name;
    std::string text;
    if (!child->GetAttributeValue("name", name) || !child->GetAttributeValue("value", text)) return true;
    const int32_t property = GetValueByDefinition(name);
    const std::vector<std::string> pieces = SplitAtColons(text);
    if (pieces.size() != 2) return true;
    const std::string& type = pieces[0];
    const std::string& value = pieces[1];
    if (type != "bool" && type != "int" && type != "float" && type != "string" && type != "color") return true;

    ZVAR* variable = new (std::nothrow) ZVAR();
    if (!variable) return true;
    if (type == "bool") {
      variable->Set(value == "true" ? 1 : 0);
    } else if (type == "int") {
      variable->Set(static_cast<int>(TextToInt(value)));
    } else if (type == "float") {
      variable->Set(TextToFloat(value));
    } else if (type == "string") {
      variable->Set(value);
    } else {
      // A colour definition: its declared colour as "rgba(...)". A value
      // with no colour stored under it (nothing in the section walk fills
      // the colour table) keeps the text, as a value of 0 does.
      const int32_t definition = GetValueByDefinition(value);
      auto found = definition != 0 ? colors.find(definition) : colors.end();
      if (found != colors.end() && found->second)
        variable->Set(found->second->ToStdText());
      else
        variable->Set(value);
    }
    command->properties.Add(property, variable);
    return true;
  });
  return true;
}
