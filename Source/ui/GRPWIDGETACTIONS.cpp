// GRPWIDGET: the commands of the "action" attribute and the small command
// set they use: pages, sounds, keys, forms and showing widgets.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "CODES.h"
#include "FACTORY.h"
#include "GRPWIDGET.h"
#include "GRPWIDGETCONTROLS.h"
#include "GRPWIDGETPAGE.h"
#include "GRPWIDGETPASS.h"
#include "JSON.h"
#include "LOG.h"
#include "PAGENAMES.h"
#include "SNDFACTORY.h"
#include "UTF8.h"

namespace {

// A whole decimal int, nothing else around it but blanks.
bool ReadDecimal(const std::string& text, int& value) {
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long long read = std::strtoll(start, &end, 10);
  if (end == start || errno == ERANGE || read < INT_MIN || read > INT_MAX) return false;
  while (*end == ' ' || *end == '\t') end++;
  if (*end != '\0') return false;
  value = static_cast<int>(read);
  return true;
}

// The text as the inside of a JSON string.
void AppendJSONString(std::string& out, const std::string& text) {
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
}

// True when the widget lies strictly inside the ancestor's subtree: emptying
// the ancestor would delete the widget while it runs its own action.
bool LiesInside(GRPWIDGET* widget, GRPWIDGET* ancestor) {
  for (GRPWIDGET* up = widget ? widget->GetParent() : nullptr; up; up = up->GetParent()) {
    if (up == ancestor) return true;
  }
  return false;
}

bool IsFormField(const std::string& tag) { return tag == "input" || tag == "textarea" || tag == "select"; }

}  // namespace

bool GRPWIDGET::RunAction() {
  std::string rest = action;
  while (!rest.empty()) {
    const size_t cut = rest.find(';');
    if (!DoAction(rest.substr(0, cut))) return false;
    if (cut == std::string::npos) break;
    rest.erase(0, cut + 1);
  }
  return true;
}

bool GRPWIDGET::DoAction(const std::string& command) {
  QUORL::DEBUG::Print(0, "GRPWIDGET::DoAction", "Doing action : %s", command.c_str());
  const size_t colon = command.find(':');
  const std::string verb = command.substr(0, colon);
  if (colon != std::string::npos) {
    const std::string argument = command.substr(colon + 1);
    if (verb == "open") {
      // The page names the page to open: it must stay in the graphics folder.
      if (!PAGENAMES::Accepted(this, "GRPWIDGET::DoAction", argument, "graphics")) return false;
      GRPWIDGETPASS* pass = GetPass();
      return pass ? pass->OpenPageByName(argument) : false;
    }
    if (verb == "play") return PlaySound(argument);
    if (verb == "key") {
      int code = 0;
      if (!ReadDecimal(argument, code)) return false;
      return Key(code);
    }
    if (verb == "submit") return Submit(argument), true;
    if (verb == "clear") return ClearForm(argument), true;
    if (verb == "show") return ShowWidget(argument, true), true;
    if (verb == "hide") return ShowWidget(argument, false), true;
  }
  if (verb == "close") {
    if (GRPWIDGETPASS* pass = GetPass(); pass && page) pass->ClosePage(page);
  }
  return true;
}

bool GRPWIDGET::ShowWidget(const std::string& name, bool show) {
  if (GRPWIDGET* found = page ? page->FindWidgetByName(name) : nullptr) found->SetVisible(show);
  return true;
}

bool GRPWIDGET::PlaySound(const std::string& file) {
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  // A sound named by the page stays in the sounds folder; 48 goes out anyway,
  // as for a sound that cannot be had.
  SNDFACTORY* sounds = factory ? factory->GetSoundFactory() : nullptr;
  if (sounds && PAGENAMES::Accepted(this, "GRPWIDGET::PlaySound", file, "sounds")) {
    if (SNDELEMENT* sound = sounds->AddFile(file, false)) sounds->PlaySound(sound);
  }
  if (GRPWIDGETPASS* pass = GetPass()) pass->PublishWidgetMessage(GRPMESSAGE::WIDGET_SOUND, this);
  return true;
}

bool GRPWIDGET::Key(int code) {
  GRPWIDGET* focused = page ? page->GetFocusedWidget() : nullptr;
  if (!focused || !focused->IsEnabled()) return false;
  // New text rebuilds the focused widget's children, this one among them.
  if (LiesInside(this, focused)) return false;
  return focused->OnCharacter(code);
}

bool GRPWIDGET::OnCharacter(int code) {
  std::string text = GetText();
  if (code == 13) return true;
  if (code == 8) {
    if (!text.empty()) {
      // Back over the continuation bytes to the start of the last character.
      size_t at = text.size() - 1;
      while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) at--;
      text.erase(at);
    }
  } else if (code >= 0) {
    AppendUTF8(static_cast<uint32_t>(code), text);
  }
  SetText(text);
  return true;
}

// ---------------------------------------------------------------- forms

GRPWIDGET* GRPWIDGET::FindForm() {
  for (GRPWIDGET* widget = parent; widget; widget = widget->parent) {
    if (widget->tag == "form") return widget;
  }
  return nullptr;
}

void GRPWIDGET::CollectFormFields(GRPWIDGET* form, std::vector<GRPWIDGET*>& fields) {
  if (!form) return;
  for (GRPWIDGET* child : form->children) {
    if (IsFormField(child->tag)) fields.push_back(child);
    CollectFormFields(child, fields);
  }
}

std::string GRPWIDGET::CollectFormData(GRPWIDGET* form) {
  std::vector<GRPWIDGET*> fields;
  CollectFormFields(form, fields);
  std::string data;
  for (GRPWIDGET* field : fields) {
    if (!data.empty()) data += ",";
    data += "\"";
    AppendJSONString(data, field->GetName());
    data += "\":\"";
    AppendJSONString(data, field->GetValue());
    data += "\"";
  }
  return data;
}

static GRPWIDGET* FindNamedOrForm(GRPWIDGET* widget, GRPWIDGETPAGE* page, const std::string& name) {
  GRPWIDGET* found = nullptr;
  if (!name.empty() && page) found = page->FindWidgetByName(name);
  return found ? found : widget->FindForm();
}

bool GRPWIDGET::Submit(const std::string& formName) {
  GRPWIDGET* form = FindNamedOrForm(this, page, formName);
  if (!form || form->tag != "form") return true;
  // Appended, not a literal + a temporary string: g++ 12 warns wrongly
  // (-Wrestrict) about the copy inside that operator.
  const std::string text = std::string("{").append(CollectFormData(form)).append("\n}\n");
  form->submittedData = text;
  QUORL::DEBUG::PrintW(1, "GRPWIDGET::Submit", u"Post submited: %ls", UTF8ToUTF16(text).c_str());
  if (GRPWIDGETPASS* pass = GetPass()) pass->PublishWidgetMessage(GRPMESSAGE::FORM_SUBMITTED, form);
  return true;
}

bool GRPWIDGET::ClearForm(const std::string& formName) {
  GRPWIDGET* form = FindNamedOrForm(this, page, formName);
  if (!form) return true;
  if (form->tag != "form") {
    if (LiesInside(this, form)) {
      QUORL::DEBUG::Print(3, "GRPWIDGET::ClearForm", "%s lies inside %s: not cleared", GetName().c_str(),
                          form->GetName().c_str());
    } else {
      form->RemoveAllChildren();
    }
    return true;
  }
  std::vector<GRPWIDGET*> fields;
  CollectFormFields(form, fields);
  // Emptying a field deletes its descendants, which may be fields listed
  // after it: only fields still in the tree are touched.
  for (size_t i = 0; i < fields.size(); i++) {
    GRPWIDGET* field = fields[i];
    if (LiesInside(this, field)) continue;
    // A drop-down list keeps its options and only forgets its choice.
    if (auto* list = dynamic_cast<DROPLIST*>(field)) {
      list->ClearSelection();
      continue;
    }
    if (field->tag == "select") continue;
    std::vector<GRPWIDGET*> gone;
    CollectFormFields(field, gone);
    field->RemoveAllChildren();
    field->SetText("");
    for (GRPWIDGET* dead : gone) std::erase(fields, dead);
  }
  return true;
}

bool GRPWIDGET::FillForm(const std::string& json) {
  const std::json::node root = std::json::parse(json);
  // The reader reads any text as far as it can; only one it refused (its
  // tree past the reader's bound) fills nothing and is said to be bad.
  if (root.name == "invalid json") {
    QUORL::DEBUG::Print(4, "GRPWIDGET::FillForm",
                        "Form values of %zu bytes not filled in: the JSON reader refused them", json.size());
    return false;
  }
  for (const auto& [key, member] : root.children) {
    if (GRPWIDGET* found = FindByName(std::string(key), this)) found->SetText(std::string(member.value));
  }
  return true;
}
