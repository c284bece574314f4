// The "elements" section (per-element settings), and the newer reader's
// "gui" (scores, progressives, timers) and "particles" (generators).
#include <algorithm>
#include <cctype>
#include <new>

#include "GRPSCENARIODOCUMENT.h"
#include "LOG.h"

namespace {

// Turns sections of the document into records and appends them to the document's lists of
// elements, scores, progressives, timers and generators. Each reader starts from a record with its
// constructed defaults, lets the attributes and children overwrite what they give, and appends the
// record last. The small helpers are shared between the readers and write straight into the
// record's fields through references. Variable and layer names become numbers as they are read, so
// their definitions have to come earlier in the document. The callbacks here return true whatever
// an entry holds, so a bad entry does not fail its section.
typedef GRPSCENARIODOCUMENT::GUI GUI;

// True when the text holds a number at its start (after blanks and a
// sign); the counters' limits and speeds keep their defaults otherwise.
bool BeginsWithNumber(const std::string& text) {
  // For " -.5" the blank, the sign and the point are stepped over and the 5 decides: true. "-",
  // "." and "max" give false.
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  if (at < text.size() && text[at] == '.') ++at;
  // The length is checked again because the text may end after the sign or point. The cast matters
  // as well: isdigit is undefined for negative char values.
  return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]));
}

void ReadDecimal(XML::ELEMENT* entry, const char* name, int32_t& out) {
  const std::string text = entry->GetAttributeString(name);
  // TextToInt gives 0 for a text without a number, so without this check a missing or misspelt
  // attribute would wipe out the default.
  if (BeginsWithNumber(text)) out = GRPSCENARIODOCUMENT::TextToInt(text);
}

void ReadReal(XML::ELEMENT* entry, const char* name, float& out) {
  const std::string text = entry->GetAttributeString(name);
  if (BeginsWithNumber(text)) out = GRPSCENARIODOCUMENT::TextToFloat(text);
}

// A "limit" child: its type word and the values (spelled "maximun" and
// "minimun").
void ReadLimit(XML::ELEMENT* limit, int32_t& flags, int32_t& maximum, int32_t& minimum, int32_t& current) {
  // The type word and the numbers are independent: a "max" limit still stores a minimum when one
  // is given. An unknown word leaves the flags as they were.
  const std::string type = limit->GetAttributeString("type");
  if (type == "range")
    flags = GUI::LIMIT_RANGE;
  else if (type == "max")
    flags = GUI::LIMIT_MAXIMUM;
  else if (type == "min")
    flags = GUI::LIMIT_MINIMUM;
  ReadDecimal(limit, "maximun", maximum);
  ReadDecimal(limit, "minimun", minimum);
  ReadDecimal(limit, "current", current);
}

// A "mode" child: direction, curve and speed, each kept when not given.
void ReadMode(XML::ELEMENT* mode, int32_t& direction, int32_t& curve, float& speed) {
  // Unknown words change nothing, so when a record has several "mode" children, a later one
  // overrides only what it spells out.
  const std::string type = mode->GetAttributeString("type");
  if (type == "incremental")
    direction = GUI::INCREMENTAL;
  else if (type == "decremental")
    direction = GUI::DECREMENTAL;
  else if (type == "both")
    direction = GUI::BOTH;
  const std::string factor = mode->GetAttributeString("factor");
  if (factor == "exponential")
    curve = GUI::EXPONENTIAL;
  else if (factor == "linear")
    curve = GUI::LINEAR;
  ReadReal(mode, "speed", speed);
}

// A count from the document, kept within [0, maximum].
int32_t Bounded(int32_t value, int32_t maximum, const char* what) {
  if (value >= 0 && value <= maximum) return value;
  // With a maximum of 10, -3 becomes 0 and 12 becomes 10. The entry is kept with the nearest
  // allowed count and the change is logged, rather than the entry being refused.
  const int32_t kept = std::clamp(value, 0, maximum);
  QUORL::DEBUG::Print(3, "GRPMODELXML::ProcessParticles", "%s %d out of range, %d taken", what, value, kept);
  return kept;
}

}  // namespace

// ---------------------------------------------------------------- elements

bool GRPSCENARIODOCUMENT::ProcessElements(XML::ELEMENT* section) {
  return ForEachEntry(section, [this](XML::ELEMENT* entry) {
    if (XML::NameIs(entry, "element")) ReadElement(entry);
    return true;
  });
}

void GRPSCENARIODOCUMENT::ReadElement(XML::ELEMENT* entry) {
  std::unique_ptr<ELEMENT> element(new (std::nothrow) ELEMENT());
  if (!element) return;
  // A nameless record is kept, with no settings: the build finds no element
  // for it.
  if (entry->GetAttributeValue("name", element->name)) {
    std::string text;
    if (entry->GetAttributeValue("priority", text)) {
      // The bit means that the attribute was present, not that it was readable: a priority without
      // a number is still marked as given, with the value 0.
      element->flags |= ELEMENT::GIVEN_PRIORITY;
      element->priority = TextToInt(text);
    }
    if (entry->GetAttributeValue("visibility", text)) {
      element->flags |= ELEMENT::GIVEN_VISIBILITY;
      // Just the exact word "true" makes the element visible. Any other text, "1" included, hides
      // it and still counts as given.
      element->visible = text == "true";
    }
    // Read straight into the record; the bit follows from the attribute being there.
    if (entry->GetAttributeValue("shader", element->shader)) element->flags |= ELEMENT::GIVEN_SHADER;
    if (entry->GetAttributeValue("material", element->material)) element->flags |= ELEMENT::GIVEN_MATERIAL;
  }
  elements.push_back(std::move(element));
}

// ---------------------------------------------------------------- gui

bool GRPSCENARIODOCUMENT::ProcessGUI(XML::ELEMENT* section) {
  return ForEachEntry(section, [this](XML::ELEMENT* group) {
    const std::string_view kind = XML::ElementName(group);
    if (kind == "definitions") {
      ProcessDefinitions(group);  // its result is not looked at
      return true;
    }
    // Maps a group to the one kind of child it may hold: "scores" to "score", "progressives" to
    // "progress", "timers" to "timer". A null means an unknown group, which is skipped.
    const char* wanted = kind == "scores"         ? "score"
                         : kind == "progressives" ? "progress"
                         : kind == "timers"       ? "timer"
                                                  : nullptr;
    if (!wanted) return true;
    // The inner walk's result is dropped, so one group cannot stop the ones after it. The kind is
    // captured by reference, which is fine because the callback runs only while this group is
    // being handled.
    ForEachEntry(group, [this, &kind, wanted](XML::ELEMENT* entry) {
      if (!XML::NameIs(entry, wanted)) return true;
      if (kind == "scores")
        ReadScore(entry);
      else if (kind == "progressives")
        ReadProgressive(entry);
      else
        ReadTimer(entry);
      return true;
    });
    return true;
  });
}

void GRPSCENARIODOCUMENT::ReadScore(XML::ELEMENT* entry) {
  std::unique_ptr<GUI::SCORE> score(new (std::nothrow) GUI::SCORE());
  if (!score) return;
  entry->GetAttributeValue("id", score->id);
  std::string variable;
  // Without the attribute the record's default stays; with a name that is not defined the variable
  // becomes 0.
  if (entry->GetAttributeValue("variable", variable)) score->variable = GetValueByDefinition(variable);
  ForEachEntry(entry, [&score](XML::ELEMENT* child) {
    const std::string_view kind = XML::ElementName(child);
    if (kind == "text") {
      // Adds one entry per "text" child, in document order, even for a child that has no name.
      score->textNames.push_back(child->GetAttributeString("name"));
    } else if (kind == "limit") {
      ReadLimit(child, score->limitFlags, score->maximum, score->minimum, score->current);
      // The multiplier belongs to scores alone, so it is read here and not in ReadLimit, which
      // progressives and generators use too.
      ReadDecimal(child, "multiplier", score->multiplier);
    } else if (kind == "mode") {
      ReadMode(child, score->direction, score->curve, score->speed);
    }
    return true;
  });
  // The record joins the list only once it is complete, and the list then owns it.
  scores.push_back(std::move(score));
}

void GRPSCENARIODOCUMENT::ReadProgressive(XML::ELEMENT* entry) {
  std::unique_ptr<GUI::PROGRESSIVE> progressive(new (std::nothrow) GUI::PROGRESSIVE());
  if (!progressive) return;
  entry->GetAttributeValue("id", progressive->id);
  std::string text;
  if (entry->GetAttributeValue("variable", text)) progressive->variable = GetValueByDefinition(text);
  ForEachEntry(entry, [this, &progressive](XML::ELEMENT* child) {
    const std::string_view kind = XML::ElementName(child);
    std::string id;
    if (kind == "layer") {
      // The layer is kept as the number of its definition, unlike the sound below, which is kept
      // by name.
      if (child->GetAttributeValue("id", id)) progressive->layer = GetValueByDefinition(id);
    } else if (kind == "type") {
      // The local is used again here for a plain word, not a definition name. A word outside the
      // three leaves the type as it was.
      id = child->GetAttributeString("id");
      if (id == "absolute")
        progressive->type = GUI::PROGRESSIVE::TYPE_ABSOLUTE;
      else if (id == "relative")
        progressive->type = GUI::PROGRESSIVE::TYPE_RELATIVE;
      else if (id == "limit")
        progressive->type = GUI::PROGRESSIVE::TYPE_LIMIT;
    } else if (kind == "limit") {
      ReadLimit(child, progressive->limitFlags, progressive->maximum, progressive->minimum, progressive->current);
    } else if (kind == "sound") {
      child->GetAttributeValue("name", progressive->soundName);
      child->GetAttributeFloat("volume", progressive->volume);
    } else if (kind == "mode") {
      ReadMode(child, progressive->direction, progressive->curve, progressive->speed);
    }
    return true;
  });
  progressives.push_back(std::move(progressive));
}

void GRPSCENARIODOCUMENT::ReadTimer(XML::ELEMENT* entry) {
  std::unique_ptr<GUI::TIMER> timer(new (std::nothrow) GUI::TIMER());
  if (!timer) return;
  entry->GetAttributeValue("id", timer->id);
  std::string text;
  if (entry->GetAttributeValue("variable", text)) timer->variable = GetValueByDefinition(text);
  ForEachEntry(entry, [&timer](XML::ELEMENT* child) {
    const std::string_view kind = XML::ElementName(child);
    if (kind == "textbox") {
      child->GetAttributeValue("id", timer->textBoxName);
    } else if (kind == "type") {
      // Everything but "relative" counts up, a missing id included. The direction works the same
      // way, with forwards as the fallback, so a "type" child always sets both.
      timer->type = child->GetAttributeString("id") == "relative" ? GUI::TIMER::COUNT_DOWN : GUI::TIMER::COUNT_UP;
      timer->direction =
          child->GetAttributeString("direction") == "backwards" ? GUI::TIMER::BACKWARDS : GUI::TIMER::FORWARDS;
      // Cleared first, so a "type" child without a value starts at 0 instead of keeping the value
      // of an earlier "type" child.
      timer->value = 0;
      ReadWhenNotEmpty(child, "value", timer->value);
    }
    return true;
  });
  timers.push_back(std::move(timer));
}

// ---------------------------------------------------------------- particles

bool GRPSCENARIODOCUMENT::ProcessParticles(XML::ELEMENT* section) {
  return ForEachEntry(section, [this](XML::ELEMENT* entry) {
    const std::string_view kind = XML::ElementName(entry);
    if (kind == "definitions")
      ProcessDefinitions(entry);
    else if (kind == "generator")
      ReadGenerator(entry);
    return true;
  });
}

void GRPSCENARIODOCUMENT::ReadGenerator(XML::ELEMENT* entry) {
  // Built on the stack and moved into the list at the end, so unlike the other records it has no
  // allocation to check here.
  GENERATOR generator;
  // The amount is bounded only when the document gives one; otherwise the default stands
  // unchecked.
  if (entry->GetAttributeInt("amount", generator.amount))
    generator.amount = Bounded(generator.amount, GENERATOR::MAXIMUM_AMOUNT, "Particle amount");
  ForEachEntry(entry, [&generator](XML::ELEMENT* child) {
    const std::string_view kind = XML::ElementName(child);
    if (kind == "locator") {
      child->GetAttributeValue("id", generator.locator);
    } else if (kind == "texture") {
      child->GetAttributeValue("id", generator.texture);
      std::string sprite;
      if (child->GetAttributeValue("sprite", sprite)) {
        // "columns,rows"; a text without a comma gives no rows.
        const size_t comma = sprite.find(',');
        // "4,2" gives 4 columns and 2 rows. Without a comma, find returns npos and substr takes
        // the whole text, so "4" gives 4 columns and 0 rows.
        generator.columns = TextToInt(sprite.substr(0, comma));
        generator.rows = comma == std::string::npos ? 0 : TextToInt(sprite.substr(comma + 1));
        // Bounded after parsing, so negative or oversized grids never reach the stored record.
        generator.columns = Bounded(generator.columns, GENERATOR::MAXIMUM_GRID, "Sprite columns");
        generator.rows = Bounded(generator.rows, GENERATOR::MAXIMUM_GRID, "Sprite rows");
      }
    } else if (kind == "emitter") {
      child->GetAttributeFloat("speed", generator.emitSpeed);
      child->GetAttributeFloat("size", generator.size);
      child->GetAttributeFloat("x", generator.emitDirection.x);
      child->GetAttributeFloat("y", generator.emitDirection.y);
      child->GetAttributeFloat("z", generator.emitDirection.z);
      child->GetAttributeFloat("jitterx", generator.jitter.x);
      child->GetAttributeFloat("jittery", generator.jitter.y);
      child->GetAttributeFloat("jitterz", generator.jitter.z);
      child->GetAttributeFloat("filter", generator.filter);
    } else if (kind == "limit") {
      // Uses the same flags and attribute spellings as the counters of the "gui" section, so a
      // change to ReadLimit affects generators as well.
      ReadLimit(child, generator.limitFlags, generator.maximum, generator.minimum, generator.current);
    }
    return true;
  });
  generators.push_back(std::move(generator));
}
