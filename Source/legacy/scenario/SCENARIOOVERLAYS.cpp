// The "overlays" and "texts" sections: overlay records with their
// requirements and attachments, and the text boxes of the locators.
#include <algorithm>
#include <new>

#include "AI.h"
#include "GRPSCENARIODOCUMENT.h"

namespace {

// Reads overlays and text boxes into records the document owns. Each entry becomes a new record,
// filled attribute by attribute and added to its table only at the end. Definition names become
// numbers through GetValueByDefinition, and status words become codes through StatusOf. Overlays
// are appended in both dialects, repeats included; text boxes are appended by the older reader but
// kept sorted and unique by name in the newer.
struct WORD {
  const char* word;
  uint32_t code;
};

// The overlay statuses a section may name; "release" is a command word only.
const WORD statusWords[] = {
    {"started", AI::OVERLAY::STARTED},   {"playing", AI::OVERLAY::PLAYING}, {"stopped", AI::OVERLAY::STOPPED},
    {"finished", AI::OVERLAY::FINISHED}, {"paused", AI::OVERLAY::PAUSED},   {"inactive", AI::OVERLAY::INACTIVE},
};

// An empty text, or one not in the table, is inactive.
int32_t StatusOf(const std::string& text) {
  for (const WORD& status : statusWords)
    if (text == status.word) return static_cast<int32_t>(status.code);
  return AI::OVERLAY::INACTIVE;
}

// Each word found in the text (as a substring) adds its flag.
const WORD distributionWords[] = {
    {"divideevenly", GRPSCENARIODOCUMENT::TEXTBOX::DIVIDE_EVENLY},
    {"objectsatend", GRPSCENARIODOCUMENT::TEXTBOX::OBJECTS_AT_END},
    {"centered", GRPSCENARIODOCUMENT::TEXTBOX::CENTERED},
    {"startoffset", GRPSCENARIODOCUMENT::TEXTBOX::START_OFFSET},
    {"endoffset", GRPSCENARIODOCUMENT::TEXTBOX::END_OFFSET},
    {"specifyspacing", GRPSCENARIODOCUMENT::TEXTBOX::SPECIFY_SPACING},
    {"follow", GRPSCENARIODOCUMENT::TEXTBOX::FOLLOW},
    {"fixed", GRPSCENARIODOCUMENT::TEXTBOX::FIXED},
    {"margins", GRPSCENARIODOCUMENT::TEXTBOX::MARGINS},
};

// A cell size: "25%" and "%25" are the fraction 0.25 with the percent flag,
// "12" is 12 without it; no number reads 0. An empty text keeps the default.
void ReadCell(XML::ELEMENT* entry, const char* name, float& value, bool& percent) {
  // An empty text leaves both the value and the flag alone; any other text sets both, so the flag
  // describes the number stored with it.
  std::string text = entry->GetAttributeString(name);
  if (text.empty()) return;
  percent = text.find('%') != std::string::npos;
  if (!percent) {
    value = GRPSCENARIODOCUMENT::TextToFloat(text);
    return;
  }
  // The signs are taken out wherever they stand, so that "%25" and "25%" both reach the conversion
  // as "25" and give 25 / 100 = 0.25.
  text.erase(std::remove(text.begin(), text.end(), '%'), text.end());
  value = GRPSCENARIODOCUMENT::TextToFloat(text) / 100.0f;
}

}  // namespace

// ---------------------------------------------------------------- overlays

bool GRPSCENARIODOCUMENT::ProcessOverlays(XML::ELEMENT* section) {
  return ForEachEntry(section, [this](XML::ELEMENT* entry) { return ReadOverlay(entry); });
}

// Answers false only when the record cannot be allocated; missing attributes do not reject an
// overlay.
bool GRPSCENARIODOCUMENT::ReadOverlay(XML::ELEMENT* entry) {
  std::unique_ptr<OVERLAY> overlay(new (std::nothrow) OVERLAY());
  if (!overlay) return false;
  const std::string idText = entry->GetAttributeString("id");
  // An overlay without an id is still kept, with its default name and id.
  if (!idText.empty()) {
    overlay->name = idText;
    overlay->id = GetValueByDefinition(idText);
  }
  entry->GetAttributeInt("loops", overlay->loops);
  if (dialect == NEWER) {
    entry->GetAttributeInt("start", overlay->start);
    entry->GetAttributeInt("end", overlay->end);
  }
  // Older: no status is inactive; newer: no status stays 0.
  const std::string status = entry->GetAttributeString("status");
  // A status that is present but unknown becomes inactive in both dialects; only the missing one
  // is treated differently.
  if (dialect == OLDER || !status.empty()) overlay->status = StatusOf(status);

  ForEachEntry(entry, [this, &overlay](XML::ELEMENT* child) {
    const std::string_view kind = XML::ElementName(child);
    // The kind is checked before the id is looked up, so definitions of unrelated children are not
    // resolved here.
    if (kind != "requires" && kind != "attach") return true;
    const std::string id = child->GetAttributeString("id");
    if (id.empty()) return true;
    const int32_t value = GetValueByDefinition(id);
    if (kind == "requires") {
      // Requirements stay in document order, and a repeated one is held twice.
      overlay->requirements.push_back(value);
      return true;
    }
    // A missing status means inactive here in both dialects, unlike the status of the overlay
    // itself.
    const int32_t attachStatus = StatusOf(child->GetAttributeString("status"));
    if (dialect == NEWER) {
      // The newer reader holds one status per attached id, and a repeat updates it in place. Ids 5
      // playing, 7 stopped, 5 paused end as 5 paused, 7 stopped; the older reader keeps all three
      // pairs.
      for (auto& attached : overlay->attach)
        if (attached.first == value) {
          attached.second = attachStatus;
          return true;
        }
    }
    overlay->attach.emplace_back(value, attachStatus);
    return true;
  });
  overlays.push_back(std::move(overlay));
  return true;
}

// ---------------------------------------------------------------- texts

bool GRPSCENARIODOCUMENT::ProcessTexts(XML::ELEMENT* section) {
  return ForEachEntry(section, [this](XML::ELEMENT* entry) {
    if (!XML::NameIs(entry, "text")) return true;
    return ReadText(entry);
  });
}

// Answers false only when allocation fails. The name has to be read before the box is stored,
// since the newer dialect sorts by it.
bool GRPSCENARIODOCUMENT::ReadText(XML::ELEMENT* entry) {
  std::unique_ptr<TEXTBOX> text(new (std::nothrow) TEXTBOX());
  if (!text) return false;
  entry->GetAttributeValue("name", text->name);
  entry->GetAttributeValue("value", text->value);
  entry->GetAttributeValue("font", text->font);
  entry->GetAttributeValue("align", text->align);
  entry->GetAttributeValue("mask", text->mask);
  entry->GetAttributeValue("material", text->material);
  if (dialect == NEWER) entry->GetAttributeValue("shader", text->shader);

  ReadCell(entry, "cellwidth", text->cellwidth, text->cellwidthPercent);
  ReadCell(entry, "cellheight", text->cellheight, text->cellheightPercent);
  ReadCell(entry, "cellspacing", text->cellspacing, text->cellspacingPercent);
  ReadCell(entry, "cellpadding", text->cellpadding, text->cellpaddingPercent);

  const std::string distribution = entry->GetAttributeString("distribution");
  if (!distribution.empty()) {
    // A given text replaces the default flags instead of adding to them: "centered margins" ends
    // as just those two, and a text with no known word ends as 0.
    text->distribution = 0;
    for (const WORD& word : distributionWords)
      if (distribution.find(word.word) != std::string::npos) text->distribution |= word.code;
  }

  if (dialect == OLDER) {
    texts.push_back(std::move(text));
    return true;
  }
  // Newer: ordered by name, the last of a name replacing the earlier.
  auto place =
      std::lower_bound(texts.begin(), texts.end(), text->name,
                       [](const std::unique_ptr<TEXTBOX>& kept, const std::string& name) { return kept->name < name; });
  // The search gives the first box whose name is not below the new one. With "a" and "c" held, "b"
  // goes in before "c", while another "c" takes the place of the old box and destroys it.
  if (place != texts.end() && (*place)->name == text->name)
    *place = std::move(text);
  else
    texts.insert(place, std::move(text));
  return true;
}
