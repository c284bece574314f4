// GRPFILE3DOBJ: the Wavefront OBJ reader behind GRPFILE3D (files ending in
// ".obj"), with the MTL material libraries the model names.
//
// The layout it expects is one mesh per "# object NAME" comment line (any
// comment that holds the word "object" starts an element), triangles whose
// corners each give position, texture-coordinate and normal indices
// ("f 1/1/1 2/2/2 3/3/3"; negative indices count back from the end of the
// current object's lists, positive ones count over the whole file), "g" to
// name the element, "usemtl" to give its node a material and "mtllib" to read
// a material library (the first library of the first "mtllib" line; later
// ones are logged and not read). Every element ends with the shader program
// "Texture".
//
// A file is outside input, so:
// - words are read within the line and names within 200 (object) or 255
//   ("g", "usemtl") characters; numbers are read in the C locale;
// - a face without all nine numbers, or with an index 0 or outside its list,
//   is skipped; the first of each kind in an element is logged (level 3);
// - faces, groups and materials before the first "# object" line go to an
//   element named after the file;
// - the material library and "map_Kd" pictures are looked for relative to
//   the model's folder below "graphics"; absolute names and ".." steps that
//   leave "graphics" are refused with a log line;
// - a second "newmtl" of a name already in the material library is skipped
//   with its lines: the first material of a name stays.
// The load mask is ignored and no progress is published. Every line it takes
// leaves a trace line (level 1, source "GRPFILE3DOBJ::Load").
//
// Runs on its caller's thread; adds materials and textures to the material
// library, which owns them.
#pragma once

#include <string>

#include "GRPFILE3D.h"

class GRPFILE3DOBJ : public GRPFILE3D {
 public:
  GRPFILE3DOBJ() = default;
  ~GRPFILE3DOBJ() override = default;

  // Reads "graphics" + path into the target object (made here when there is
  // none, with a root node when it has none) and returns it; null, with a
  // log line, when the file cannot be opened (an object made here is then
  // deleted again).
  GRPOBJECT* Load(const std::string& path) override;

  // Reads the library named on a "mtllib" line of the model at modelPath
  // (both below "graphics") into the material library; false when the name
  // is refused or the file cannot be opened, the library left as it was.
  bool LoadMaterialLibrary(const std::string& library, const std::string& modelPath);
};
