// The value readers of the style application, shared by its files.
//
// Integer and number reads take the leading number of a text as the C
// library reads it, but never throw: a text without one (or with one out of
// range) answers false and the caller skips its declaration. Lengths are
// held within +-MAX_LENGTH so that sums of them stay finite.
#pragma once

#include <string>
#include <vector>

class GRPWIDGET;
class GRPWIDGETSTYLE;

namespace WIDGETSTYLEREAD {

inline constexpr float MAX_LENGTH = 1.0e7f;

// The leading decimal integer (blanks, sign, digits).
bool Integer(const std::string& text, int& out);
// The leading floating-point number; "inf" and "nan" are refused.
bool Number(const std::string& text, float& out);
// GRPWIDGETSTYLE::ParseLength on a copy, the number held within the limit.
// Not a number: unit 5, false, `number` untouched.
bool Length(const std::string& text, float& number, int& unit);
// Cut at blanks, empty pieces dropped.
std::vector<std::string> Pieces(const std::string& text);

// The keyword styles: the whole value compared exactly; -1 when the value
// changes nothing.
int BorderStyleKeyword(const std::string& text);

}  // namespace WIDGETSTYLEREAD

// The style application's background, border image and content steps.
namespace WIDGETSTYLEIMAGE {
bool ApplyBackground(GRPWIDGET* widget, const std::string& value);
bool ApplyBorderImage(GRPWIDGET* widget, const std::string& value);
// "background-size" (21) and its axes (22, 23), "background-position" (24)
// and its axes (25, 26).
bool ApplyBackgroundMeasure(GRPWIDGET* widget, int styleId, const GRPWIDGETSTYLE* declaration);
}  // namespace WIDGETSTYLEIMAGE
