// Layout strategies of the widget UI. Each widget has one aligner, chosen
// from its computed "display" when aligners are assigned:
//
//   GRPWIDGETALIGNBLOCK     children stacked downwards
//   GRPWIDGETALIGNINLINE    children flowed into lines, wrapped and aligned
//   GRPWIDGETALIGNTABLE     rows and cells: column widths, row heights, spans
//   GRPWIDGETALIGNTABLEROW  a row is placed by its table: only serves the bit
//
// The block, inline and table aligners are shared process-wide and never
// deleted by widgets; every table row owns an aligner of its own. The work
// itself is done by the widget (GRPWIDGET::AlignBlock, AlignInline,
// AlignTable), so aligners hold no data.
#pragma once

class GRPWIDGET;

class GRPWIDGETALIGNER {
 public:
  GRPWIDGETALIGNER() = default;
  virtual ~GRPWIDGETALIGNER() = default;
  GRPWIDGETALIGNER(const GRPWIDGETALIGNER&) = delete;
  GRPWIDGETALIGNER& operator=(const GRPWIDGETALIGNER&) = delete;

  // Places the widget's children; clears its layout bit.
  virtual bool Align(GRPWIDGET* widget) = 0;
  virtual bool Prepare(GRPWIDGET*) { return true; }
  virtual bool Finish(GRPWIDGET*) { return true; }

  // The shared instances.
  static GRPWIDGETALIGNER* SharedBlock();
  static GRPWIDGETALIGNER* SharedInline();
  static GRPWIDGETALIGNER* SharedTable();
  static GRPWIDGETALIGNER* SharedTableRow();
  // One of the four above: a widget never deletes it.
  static bool IsShared(const GRPWIDGETALIGNER* aligner);
};

class GRPWIDGETALIGNBLOCK : public GRPWIDGETALIGNER {
 public:
  bool Align(GRPWIDGET* widget) override;
};

class GRPWIDGETALIGNINLINE : public GRPWIDGETALIGNER {
 public:
  bool Align(GRPWIDGET* widget) override;
};

class GRPWIDGETALIGNTABLE : public GRPWIDGETALIGNER {
 public:
  bool Align(GRPWIDGET* widget) override;
};

class GRPWIDGETALIGNTABLEROW : public GRPWIDGETALIGNER {
 public:
  bool Align(GRPWIDGET* widget) override;
};

// Display values as the style application stores them (style 7).
namespace GRPWIDGETDISPLAY {
inline constexpr int NONE_SET = 0;
inline constexpr int BLOCK = 3;
inline constexpr int INLINE = 4;
inline constexpr int NONE = 5;
inline constexpr int INITIAL = 6;
inline constexpr int INLINE_BLOCK = 7;
inline constexpr int LIST_ITEM = 11;
inline constexpr int TABLE = 13;
inline constexpr int TABLE_CELL = 19;
inline constexpr int TABLE_ROW = 21;
}  // namespace GRPWIDGETDISPLAY
