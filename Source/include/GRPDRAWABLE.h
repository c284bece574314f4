// What a render pass draws, and the order of a pass's draw list.
//
//   GRPDRAWABLE            the draw interface of scene elements, widgets and
//                          particle generators, with its integer draw order
//   GRPDRAWLISTCOMPARATOR  the order of a draw list (the element comparator)
//   GRPDRAWLIST            a pass's draw list: drawables kept in that order,
//                          never owned
#pragma once

#include <cstdint>

#include "ZLIST.h"

class GRPMATRIX;
class GRPPASS;
class GRPSHADERPROGRAM;

class GRPDRAWABLE {
 public:
  GRPDRAWABLE() = default;
  virtual ~GRPDRAWABLE() = default;

  // The program the drawable wants the pass to bind, or null.
  virtual GRPSHADERPROGRAM* GetProgram() = 0;
  virtual void SetProgram(GRPSHADERPROGRAM* program) = 0;
  // Rebuilds the drawable's matrices from the pass's view and projection;
  // the pass itself comes along for drawables that need more of it.
  virtual void UpdateMatrices(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection) = 0;
  // Draws with the program the pass has already made current.
  virtual bool DrawDirect(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection) = 0;
  // Draws with the pass's own program.
  virtual bool DrawForPass(GRPPASS* pass) = 0;
  virtual bool IsVisible() = 0;

  int32_t GetDrawOrder() const { return drawOrder; }
  void SetDrawOrder(int32_t order) { drawOrder = order; }

 protected:
  // Smaller orders are drawn first; elements use 100, particles 2000000.
  int32_t drawOrder = 0;
};

// Answers 1 ("insert the new drawable before the listed one") or -1 ("go
// on"), never 0, so a list accepts every drawable, equal ones in front of
// the first equal one.
class GRPDRAWLISTCOMPARATOR : public ZCOMPARATOR<GRPDRAWABLE*> {
 public:
  int Compare(GRPDRAWABLE* newItem, GRPDRAWABLE* listedItem) override;

  // True for scene elements (subject kind 8), the only drawables ordered
  // beyond their draw order.
  static bool IsElement(GRPDRAWABLE* drawable);
};

typedef ZOLIST<GRPDRAWABLE*, GRPDRAWLISTCOMPARATOR> GRPDRAWLIST;
