// Texture-coordinate projections: they write u and v into every vertex of a
// finished element's mesh (outline geometry carries none of its own).
//
//   GRPMAPPINGPROJECTION       the base; its Project does nothing.
//   GRPMAPPINGPROJECTIONCUBIC  a box projection: each vertex takes the two
//                              coordinates its normal does not mostly face,
//                              mapped over the element's box to [0, 1].
#pragma once

#include "GRPVECTOR.h"

class GRPELEMENT;

class GRPMAPPINGPROJECTION {
 public:
  // Origin (0, 0, 0), axis (0, 0, 1), scale (1, 1, 1), each with w 0.
  GRPMAPPINGPROJECTION();
  // All three vectors zero; runs the base Project on the element.
  explicit GRPMAPPINGPROJECTION(GRPELEMENT* element);
  GRPMAPPINGPROJECTION(const GRPMAPPINGPROJECTION&) = delete;
  GRPMAPPINGPROJECTION& operator=(const GRPMAPPINGPROJECTION&) = delete;
  virtual ~GRPMAPPINGPROJECTION() = default;

  // The base writes nothing and answers false.
  virtual bool Project(GRPELEMENT* element);

  // Kept for projections that need them; the cubic one reads none.
  GRPVECTOR origin;
  GRPVECTOR axis;
  GRPVECTOR scale;
};

class GRPMAPPINGPROJECTIONCUBIC : public GRPMAPPINGPROJECTION {
 public:
  GRPMAPPINGPROJECTIONCUBIC() = default;
  ~GRPMAPPINGPROJECTIONCUBIC() override = default;

  // For each vertex, the strictly largest |normal| component picks the
  // plane: z → (x, y), x → (z, y), y → (x, z), each over the element's
  // freshly computed box; without one (a tie, a zero normal) (0, 0). An axis
  // the box has no extent along gives 0. Overwrites what the vertices held;
  // false only without element or mesh.
  bool Project(GRPELEMENT* element) override;
};
