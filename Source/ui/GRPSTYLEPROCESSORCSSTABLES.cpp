// The processor's fixed tables: property names, default records and the two
// built-in sheets.
#include "GRPWIDGETSTYLE.h"

namespace {

// Supplies the fixed data behind the style processor: names mapped to style ids, a default record
// per id, and two built-in sheets kept as text. BuildPropertyMap loads the first two into the
// processor's look-up tables and then indexes the defaults. ApplyDefaultSheet sends the two sheets
// through the ordinary parser, so they follow the same rules as any other style text. Every
// property they use must therefore be in the name table, which has to be filled before they are
// parsed.
struct PROPERTY {
  const char* name;
  // Must not be 0, which FindStyleId returns for a name it doesn't know.
  int styleId;
};

// Several names may lead to one id, and then they share a single declaration slot in a rule. The
// four per-side border colours all map to 31, so "border-top-color:red; border-left-color:blue"
// leaves only blue, under 31. A name missing here is logged by Process and its declaration
// skipped.
constexpr PROPERTY PROPERTIES[] = {
    {"width", 5},
    {"height", 6},
    {"display", 7},
    {"visibility", 8},
    {"float", 9},
    {"clear", 10},
    {"position", 11},
    {"top", 12},
    {"left", 13},
    {"background", 19},
    {"background-image", 19},
    {"background-color", 20},
    {"background-size", 21},
    {"background-size-x", 22},
    {"background-size-y", 23},
    {"background-position", 24},
    {"background-position-x", 25},
    {"background-position-y", 26},
    {"linear-sampling", 27},
    {"border", 28},
    {"border-style", 29},
    {"border-top-style", 29},
    {"border-bottom-style", 29},
    {"border-left-style", 29},
    {"border-right-style", 29},
    {"border-width", 30},
    {"border-color", 31},
    {"border-top-color", 31},
    {"border-bottom-color", 31},
    {"border-left-color", 31},
    {"border-right-color", 31},
    {"border-radius", 32},
    {"border-image", 33},
    {"border-speed", 34},
    {"border-loop", 35},
    {"border-bottom", 37},
    {"border-top", 38},
    {"border-left", 39},
    {"border-right", 40},
    {"border-bottom-width", 42},
    {"border-top-width", 46},
    {"border-left-width", 50},
    {"border-right-width", 54},
    {"border-spacing", 57},
    {"rowspan", 60},
    {"colspan", 61},
    {"color", 62},
    {"font-size", 63},
    {"font-size-adjust", 64},
    {"font-family", 65},
    {"text-decoration", 66},
    {"text-indent", 67},
    {"letter-spacing", 68},
    {"line-height", 69},
    {"font-style", 70},
    {"font-weight", 71},
    {"list-style-type", 72},
    {"vertical-align", 73},
    {"opacity", 74},
    {"overflow", 75},
    {"word-spacing", 76},
    {"white-space", 77},
    {"text-align", 78},
    {"text-security", 79},
    {"text-maxlength", 80},
    {"writing-mode", 81},
    {"box-shadow", 82},
    {"text-shadow", 87},
    {"text-transform", 91},
    {"transform", 92},
    {"transform-origin", 93},
    {"content", 94},
    {"outline", 95},
    {"outline-width", 96},
    {"outline-style", 97},
    {"outline-color", 98},
    {"outline-offset", 99},
    {"margin", 100},
    {"margin-top", 101},
    {"margin-right", 102},
    {"margin-bottom", 103},
    {"margin-left", 104},
    {"padding", 105},
    {"padding-top", 106},
    {"padding-right", 107},
    {"padding-bottom", 108},
    {"padding-left", 109},
    {"z-index", 110},
    {"loop", 114},
    {"speed", 115},
    {"frame", 116},
    {"sound", 117},
    {"hold", 118},
};

// One row becomes one GRPWIDGETSTYLE, its three fields passed to the constructor in this order.
struct DEFAULTRECORD {
  int styleId;
  // True for properties such as color (62) and font-family (65), false for box properties such as
  // margin (100) and padding (105).
  bool inherited;
  // Where it is not 0, it matches a style id: left (13) carries 5, the id of width, and top (12)
  // carries 6, the id of height. Line-height (69) carries its own id.
  int percentageBase;
};

// The two tables don't cover the same ids. Rows such as 1, 2 and 119 have no property name, so
// style text cannot set them through Process. In the other direction, 27, 35, 68 and 72 have names
// but no row, so FindDefaultStyle gives null for them unless AddDefaultStyle supplies a record.
// The highest id is 119, well inside the limit of 1023 up to which IndexDefaultStyles uses its
// array.
constexpr DEFAULTRECORD DEFAULTS[] = {
    {1, true, 1},    {2, true, 2},    {5, true, 5},    {6, true, 6},    {7, false, 0},   {8, true, 8},
    {9, false, 0},   {10, false, 0},  {11, false, 0},  {12, false, 6},  {13, false, 5},  {19, false, 0},
    {20, false, 0},  {21, false, 0},  {22, false, 5},  {23, false, 6},  {24, false, 0},  {25, false, 22},
    {26, false, 23}, {28, false, 5},  {29, false, 0},  {30, false, 5},  {31, false, 0},  {32, false, 5},
    {33, false, 0},  {34, false, 0},  {37, false, 0},  {38, false, 0},  {39, false, 0},  {40, false, 0},
    {41, false, 0},  {42, false, 0},  {43, false, 0},  {44, false, 5},  {45, false, 0},  {46, false, 0},
    {47, false, 0},  {48, false, 5},  {49, false, 0},  {50, false, 0},  {51, false, 0},  {52, false, 5},
    {53, false, 0},  {54, false, 0},  {55, false, 0},  {56, false, 5},  {57, true, 0},   {58, true, 5},
    {59, true, 6},   {60, false, 0},  {61, false, 0},  {62, true, 0},   {63, true, 6},   {64, true, 6},
    {65, true, 0},   {66, false, 0},  {67, true, 5},   {69, true, 69},  {70, true, 0},   {71, true, 0},
    {73, true, 0},   {74, false, 0},  {75, false, 0},  {76, true, 0},   {77, true, 0},   {78, true, 0},
    {79, false, 0},  {80, false, 0},  {81, true, 0},   {82, false, 0},  {83, false, 5},  {84, false, 6},
    {85, false, 0},  {86, false, 0},  {87, false, 0},  {88, false, 5},  {89, false, 6},  {90, false, 0},
    {91, true, 0},   {92, false, 0},  {93, false, 0},  {94, false, 0},  {95, false, 0},  {96, false, 0},
    {97, false, 0},  {98, false, 0},  {99, false, 0},  {100, false, 0}, {101, false, 5}, {102, false, 5},
    {103, false, 5}, {104, false, 5}, {105, false, 0}, {106, false, 6}, {107, false, 5}, {108, false, 6},
    {109, false, 5}, {110, false, 0}, {114, false, 0}, {115, false, 0}, {116, false, 0}, {117, false, 0},
    {118, false, 0}, {119, false, 0},
};

// The root elements' own defaults.
constexpr const char* BASE_SHEET =
    "html { visibility:visible; display:block; color:black;font-size:1em;font-family: "
    "Arial;white-space:normal;background-position:0px 0px;background-color:black;}\n"
    "head { visibility:hidden; display:none;}\n"
    "anonymous_text { display:inline;}\n";

// The default HTML sheet.
constexpr const char* HTML_SHEET =
    "html, address,blockquote,body,dd,div,dl,dt,fieldset,form,frame, "
    "frameset,h1,h2,h3,h4,h5,h6,noframes,ol,ul,center,dir,hr,menu,pre { display: block;}\n"
    "p { display: block; margin: 1em 0; width:100%;}\n"
    "li { display: list-item; }\n"
    "head { display: none; }\n"
    "table { display: table; }\n"
    "tr { display: table-row; }\n"
    "thead { display: table-header-group; vertical-align:middle; }\n"
    "tbody { display: table-row-group;    vertical-align:middle; }\n"
    "tfoot { display: table-footer-group; vertical-align:middle; }\n"
    "col { display: table-column; }\n"
    "colgroup { display: table-column-group; }\n"
    "td, th { display: table-cell; }\n"
    "caption { display: table-caption }\n"
    "th { font-weight:bold; text-align:center; }\n"
    "caption { text-align: center; }\n"
    "body { margin: 8px; }\n"
    "h1 { font-size: 2em; margin: .67em 0; }\n"
    "h2 { font-size: 1.5em; margin: .83em 0; }\n"
    "h3 { font-size: 1.17em; margin: 1em 0; }\n"
    "h4, blockquote, ul,\tfieldset, form, ol, dl, dir, menu { margin: 1.12em; }\n"
    "h5 { font-size: .83em; margin: 1.67em 0; }\n"
    "h6 { font-size: .75em; margin: 2.33em 0; }\n"
    "h1, h2, h3, h4,h5, h6, b,strong { font-weight: bolder; }\n"
    "blockquote { margin-left: 40px; margin-right: 40px; }\n"
    "i, cite, em, var, address { font-style: italic; }\n"
    "pre, tt, code, kbd, samp { font-family: monospace; }\n"
    "pre { white-space: pre; }\n"
    "button, textarea,input, select { display: block; }\n"
    "big { font-size: 1.17em; }\n"
    "small, sub, sup { font-size: 0.83em;}\n"
    "sub { vertical-align: sub; }\n"
    "sup { vertical-align: super; }\n"
    "table { border-spacing: 2px; }\n"
    "thead,tbody,tfoot { vertical-align: middle; }\n"
    "td, th, tr { vertical-align: inherit; }\n"
    "s, strike, del { text-decoration: line-through; }\n"
    "hr { display: block; margin-top:0.5em;margin-bottom:0.5em; height:1px;background-color: grey;}\n"
    "ol, ul, dir,menu, dd { margin-left: 40px; }\n"
    "ol { list-style-type: decimal; }\n"
    "ol ul, ul ol,ul ul, ol ol { margin-top: 0; margin-bottom: 0 }\n"
    "u, ins { text-decoration: underline; }\n"
    "center { text-align: center; }\n";

}  // namespace

// Called from the constructor, before any sheet can be parsed. It has no failure path and returns
// true every time.
bool GRPSTYLEPROCESSORCSS::BuildPropertyMap() {
  // With emplace, the first entry for a name would stay if the table ever listed that name twice.
  for (const PROPERTY& property : PROPERTIES) propertyTable.emplace(property.name, property.styleId);
  for (const DEFAULTRECORD& record : DEFAULTS) {
    // The records are allocated here and handed over to defaultStyles, whose contents the
    // processor's destructor deletes.
    defaultStyles.Add(record.styleId, new GRPWIDGETSTYLE(record.styleId, record.inherited, record.percentageBase));
  }
  // Has to follow the loop: the index notes how many records the map holds, and one built earlier
  // would no longer match that count, leaving look-ups to search the map.
  IndexDefaultStyles();
  return true;
}

// The root defaults are added before the HTML rules, so head, which both sheets name, gets its
// rule with visibility and display first and the display-only one second. ParseSheet fails only
// for a null sheet, in which case the second call is skipped; a rule the sheet turns down does not
// change the result.
bool GRPSTYLEPROCESSORCSS::ApplyDefaultSheet(GRPWIDGETSTYLESHEET* sheet) {
  return ParseSheet(sheet, BASE_SHEET) && ParseSheet(sheet, HTML_SHEET);
}
