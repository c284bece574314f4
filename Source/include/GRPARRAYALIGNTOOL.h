// GRPARRAYALIGNTOOL: lays the elements of a GRPOBJECT out one after another
// along an axis by setting the position of each element's node. Text
// containers keep one to place their glyph elements (flags 0x200: advance by
// each glyph's advance width plus kerning).
//
// Every extent comes from the element's bounding box (GRPBB): sizes, margins
// before and after per axis, advance width, kerning and line height.
//
// Direction of the axes: along 0 the running position grows in x, along 1 it
// goes DOWN in y (amounts are subtracted), along 2 it grows in z. Any other
// axis moves nothing.
#pragma once

#include <cstdint>

#include "GRPVECTOR.h"

class GRPBB;
class GRPOBJECT;

class GRPARRAYALIGNTOOL {
 public:
  enum FLAGS : int32_t {
    CENTER = 0x4,          // centre each element on its extent
    STARTOFFSET = 0x8,     // add the start offset before the first element
    ENDOFFSET = 0x10,      // add the end offset after the last element
    SPACING = 0x20,        // add the spacing after every element
    FIXEDSTEP = 0x80,      // advance by the fixed step, not the element's size
    MARGINS = 0x100,       // margin before (not for the first) and after
    ADVANCEWIDTH = 0x200,  // advance x by advance width + kerning
  };
  enum ALIGNMENT : int32_t { ALIGN_RIGHT = 8, ALIGN_CENTER = 64 };

  GRPARRAYALIGNTOOL() = default;
  virtual ~GRPARRAYALIGNTOOL() = default;

  // Positions every element of the object; an object without elements is
  // left as it is. The final alignment applies only along axis 0: 8 makes
  // the row end at x 0, 64 centres it on x 0.
  void Align(GRPOBJECT* object);
  // A row that wraps: each element at (x, y, 0), then x grows by its advance
  // width + kerning; once x passes the box's size in x it returns to 0 and y
  // grows by that element's line height. Reads no flag, axis or alignment.
  // A null box is Align.
  void AlignWrapped(GRPOBJECT* object, GRPBB* box);

  GRPPOINT startOffset;
  GRPPOINT endOffset;
  int32_t finalAlignment = 0;
  int32_t axis = 0;
  int32_t flags = 0;
  GRPPOINT spacing;
  GRPPOINT fixedStep;
  // The size a text container writes (SetSize); no layout reads it.
  int32_t size = 0;
  // The secondary (vertical) flags a text box sets; no layout reads them.
  int32_t secondaryFlags = 0;
};
