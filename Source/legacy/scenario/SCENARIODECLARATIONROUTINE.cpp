// The declarations routine: definitions, colours and variables of one
// element. The section walk never runs it; callers that want a document's
// colours and variables call ProcessDeclarations themselves.
#include <new>

#include "AI.h"
#include "GRPSCENARIODOCUMENT.h"
#include "LOG.h"
#include "ZVAR.h"

// Walks the children in document order and hands each "definitions", "colors" or "variables" child
// to its reader, stopping at the first that fails; what was read before the failure stays. Order
// in the document matters. Ids are resolved through the definitions known at that moment, and a
// "color" variable takes its text from the colour table as it then stands, so definitions belong
// before colours and colours before variables. Colours end up in this document's table, variables
// in the controller's map, which is why only the variables need a controller.
bool GRPSCENARIODOCUMENT::ProcessDeclarations(XML::ELEMENT* element) {
  const int count = element ? element->GetNumberOfElements() : 0;
  for (int index = 0; index < count; ++index) {
    XML::ELEMENT* child = element->GetElement(index);
    if (!child) continue;
    const std::string_view name = XML::ElementName(child);
    if (name == "definitions" && !ProcessDefinitions(child)) return false;
    if (name == "colors" && !ProcessColors(child)) return false;
    if (name == "variables" && !ProcessVariables(child)) return false;
  }
  return true;
}

bool GRPSCENARIODOCUMENT::ProcessColors(XML::ELEMENT* element) {
  const int count = element ? element->GetNumberOfElements() : 0;
  for (int index = 0; index < count; ++index) {
    XML::ELEMENT* child = element->GetElement(index);
    if (!child) continue;
    const std::string_view name = XML::ElementName(child);
    if (name == "definitions") {
      if (!ProcessDefinitions(child)) return false;
      continue;
    }
    std::string idName;
    if (name != "color" || !child->GetAttributeValue("id", idName)) continue;
    const int32_t id = GetValueByDefinition(idName);
    // The older reader takes 0 as "not defined" and fails the whole section; the newer one stores
    // the colour under 0.
    if (dialect == OLDER && id == 0) return false;
    std::string text;
    if (!child->GetAttributeValue("value", text)) continue;
    std::unique_ptr<GRPCOLOR> color(new (std::nothrow) GRPCOLOR());
    if (!color) return false;
    color->Set(text);
    // A later colour of the same id takes the earlier one's place.
    colors[id] = std::move(color);
  }
  return true;
}

bool GRPSCENARIODOCUMENT::ProcessVariables(XML::ELEMENT* element) {
  if (!controller) {
    QUORL::DEBUG::Print(4, Source("GRPFILE3DXML::ProcessVariables", "GRPMODELXML::ProcessVariables"),
                        "No controller for the variables of %s", documentPath.c_str());
    return false;
  }
  const int count = element ? element->GetNumberOfElements() : 0;
  for (int index = 0; index < count; ++index) {
    XML::ELEMENT* child = element->GetElement(index);
    std::string idName;
    if (!child || !XML::NameIs(child, "variable") || !child->GetAttributeValue("id", idName)) continue;
    const int32_t id = GetValueByDefinition(idName);
    // Unlike in ProcessColors, an undefined id costs the older reader just this variable, not the
    // section.
    if (dialect == OLDER && id == 0) continue;
    std::string text;
    if (!child->GetAttributeValue("value", text)) continue;

    ZVAR* variable = new (std::nothrow) ZVAR();
    if (!variable) return false;
    const std::vector<std::string> pieces = SplitAtColons(text);
    // A text such as "int:5" gives a type and a value. With any other number of pieces, or an
    // unknown type, the variable stays as constructed but is still stored below.
    if (pieces.size() == 2) {
      const std::string& type = pieces[0];
      const std::string& value = pieces[1];
      // The dialects read the word differently: "bool:false" is 0 for the newer reader, which
      // accepts just "true", and 1 for the older, where everything but "0" counts as set.
      if (type == "bool")
        variable->Set(dialect == NEWER ? (value == "true" ? 1 : 0) : (value != "0" ? 1 : 0));
      else if (type == "int")
        variable->Set(static_cast<int>(TextToInt(value)));
      else if (type == "float")
        variable->Set(TextToFloat(value));
      else if (type == "string")
        variable->Set(value);
      else if (type == "color") {
        // The value names a definition whose value keys the colour table.
        auto found = colors.find(GetValueByDefinition(value));
        // With no colour under that key the variable stays as constructed; ProcessAlterProperty
        // keeps the text instead.
        if (found != colors.end() && found->second) variable->Set(found->second->ToStdText());
      }
    }
    // A variable of an id held already replaces it.
    ZMAP<int32_t, ZVAR*>& variables = controller->GetVariables();
    const int held = variables.Find(id);
    if (held >= 0) {
      // The map holds bare pointers, so the old variable has to be deleted before Set overwrites
      // the last pointer to it.
      delete variables.GetElement(static_cast<uint32_t>(held));
      variables.Set(id, variable);
    } else {
      variables.Add(id, variable);
    }
  }
  return true;
}
