// The reading rules of the game's data files: one JSON element of
// "cards.json", "library.json" or "fx.json" into its record.
//
// The engine's JSON reader keeps every value as the text it was written as:
// a missing key reads as the empty text, a number as 0 unless its text starts
// with a digit or "-". The readers visit arrays in file order and ignore keys
// they do not know; none of them can fail, whatever the element holds.
// Looking a key up may add it, empty, to the element (the reader's rule), so
// the elements are taken by reference.
#pragma once

#include <string>

#include "RECORDS.h"

namespace std::json {
struct node;
}

namespace DATAFILES {

// Every two-character sequence backslash, "n" becomes a line feed; a real
// line feed stays as it is.
std::string UnescapeLineBreaks(const std::string& text);

// One effect of a card ("effects") or of an action ("effect").
EFFECT ReadEffect(std::json::node& element);
// One enemy action of a book's "actions"; its effects come from the key
// "effect" (singular).
ACTION ReadAction(std::json::node& element);
// One card of "cards": every field but its visual.
CARD ReadCard(std::json::node& element);
// One book of "library": every field of the creature template but its
// figure. The book's id and shown name are handed back beside it.
CREATURE ReadBook(std::json::node& element, std::string& id, std::string& shownName);

// One entry of "fx": an effect icon (an image cut into a grid of cells) and
// its sound.
struct FXENTRY {
  std::string id;
  std::string file;
  std::string sound;
  // "sprite(" + file + "," + columns + "," + rows + ")", the columns and
  // rows as written.
  std::string description;
};
// False (logged) when "x" or "y" is not a positive whole number: a grid of
// no cells, or one the texture would read as another size, shows nothing.
bool ReadFxEntry(std::json::node& element, FXENTRY& entry);

}  // namespace DATAFILES
