// Debug geometry of the retained scene: line elements that show its
// structure (bounding boxes, vertex normals, node axes, light markers,
// camera bodies, bones, animation curves).
//
//   GRPDEBUGFLAG        which kinds to build; one word for both builders
//   GRPDEBUGPOINTS      the points a builder hands to a line element
//   GRPDEBUGGERPASS     a pass that builds boxes, normals, light markers and
//                       node axes into its own draw list on its first run,
//                       draws them twice (hidden parts brightened) and then
//                       switches itself off
//   GRPVISUALDEBUGGER   builds the same kinds, and cameras and bones, as
//                       scene objects that the scene's current pass draws;
//                       also curve graphs and the paper they go on
//
// A line element draws its mesh as GL_LINES: for n points the mesh holds 2n
// zeroed 32-byte vertices and 2n indices, and point pair k (points 2k and
// 2k + 1), times a factor, fills vertices and indices 2k and 2k + 1; an odd
// last point is left out.
//
// Main thread only: both run inside (or beside) the scene's render, and the
// scene's mutex, which CreateNode and Add take, is re-entrant.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GRPPASS.h"
#include "GRPSKIN.h"
#include "GRPVECTOR.h"
#include "ZVECTOR.h"

namespace GRPANIMATION {
class CONTROL;
class CURVE;
}  // namespace GRPANIMATION
class GRPAABB;
class GRPCAMERA;
class GRPELEMENT;
class GRPLIGHT;
class GRPMESH;
class GRPNODE;
class GRPOBJECT;
class GRPSCENE;

// ---------------------------------------------------------------- flags

namespace GRPDEBUGFLAG {
inline constexpr int32_t BOXES = 0x2;
inline constexpr int32_t CAMERAS = 0x4;
inline constexpr int32_t LIGHTS = 0x8;
inline constexpr int32_t SKINS = 0x10;
inline constexpr int32_t NORMALS = 0x20;
inline constexpr int32_t NODES = 0x80;
}  // namespace GRPDEBUGFLAG

// ---------------------------------------------------------------- GRPDEBUGPOINTS

// Owns the points it lists and deletes them when it goes. A point that
// cannot be had marks the list failed instead of being listed.
class GRPDEBUGPOINTS : public ZVECTOR<GRPPOINT*> {
 public:
  GRPDEBUGPOINTS() = default;
  ~GRPDEBUGPOINTS() override { DeleteContents(); }
  GRPDEBUGPOINTS(const GRPDEBUGPOINTS&) = delete;
  GRPDEBUGPOINTS& operator=(const GRPDEBUGPOINTS&) = delete;

  // Room for n points in one allocation (the vector grows by small steps).
  void Reserve(uint32_t n) {
    if (n > GetCapacity()) Resize(n);
  }
  void AddPoint(float x, float y, float z);
  void AddPoint(const GRPPOINT& p) { AddPoint(p.x, p.y, p.z); }
  void AddSegment(const GRPPOINT& a, const GRPPOINT& b) {
    AddPoint(a);
    AddPoint(b);
  }
  bool HasFailed() const { return failed; }

  // The twelve edges of the box, as point pairs in a fixed order: the four
  // edges along y, then the four along x, then the four along z.
  void AddBox(const GRPPOINT& minimum, const GRPPOINT& maximum);
  // The three axes from -halfLength to halfLength.
  void AddAxisCross(float halfLength);
  // Two four-sided pyramids on the square of corners (±1, 0, ±1), apexes
  // (0, ±1.5, 0): twelve edges.
  void AddLightMarker();

 private:
  bool failed = false;
};

// Fills the mesh with the line arrays described at the top of this file.
// False, the mesh untouched, when the arrays cannot be had.
bool GRPFillLineMesh(GRPMESH* mesh, const ZVECTOR<GRPPOINT*>& points, float factor);

// ---------------------------------------------------------------- GRPDEBUGGERPASS

class GRPDEBUGGERPASS : public GRPPASS {
 public:
  static constexpr int32_t DEFAULT_FLAGS = 0xAE;
  // The parameter ids SetIntParameter and SetFloatParameter take.
  static constexpr int FLAGS_PARAMETER = 0;
  static constexpr int SCALE_PARAMETER = 1;

  // Named "DebuggerPass"; flags 0xAE, scale 1.
  GRPDEBUGGERPASS();
  // Deletes the elements it built (the debug nodes stay in the scene).
  ~GRPDEBUGGERPASS() override;

  // Id 0 stores the flag word, id 1 the scale; other ids are not taken.
  bool SetIntParameter(int id, int value) override;
  bool SetFloatParameter(int id, double value) override;
  int32_t GetFlags() const { return flags; }
  float GetScale() const { return scale; }

  // Two iterations from now on. With the flags: a box around and the
  // normals of every element of the scene's main draw list, a marker on
  // every light, axes on every node the scene held before; then the pass
  // switches itself off. True, so the same frame draws what it built.
  bool Setup() override;
  // Iteration 0 draws depth-tested without blending; iteration 1 only where
  // the lines lie behind what is drawn, multiplying and adding onto it.
  void BeginIteration() override;
  // Blending off, depth function GL_LESS.
  void End() override;

  // Each puts one line element into the pass's list on a new scene node
  // that follows what it shows; false when nothing was added.
  bool CreateBoundingBox(GRPELEMENT* element);
  bool CreateNormals(GRPELEMENT* element, float length);
  bool CreateLightLocator(GRPLIGHT* light, float factor);
  bool CreateLocator(GRPNODE* node, float halfLength);
  // A line element from the factory: colour (1, 1, 1, 0.1), GL_LINES, the
  // program "Diffuse". Null, logged, when memory runs out.
  GRPELEMENT* ConstructDummy(ZVECTOR<GRPPOINT*>& points, float factor);

 private:
  // Lists the element, gives it a new scene node that follows `source`, and
  // colours it; answers that node, or null (the element deleted) when the
  // scene cannot make one.
  GRPNODE* Attach(GRPELEMENT* element, GRPNODE* source, const GRPCOLOR& colour);
  // The main list's scene elements, walked by index with the size read
  // again at every step.
  template <class VISIT>
  void ForEachMainElement(VISIT visit);

  int32_t flags = DEFAULT_FLAGS;
  float scale = 1.0f;
  // What Setup built: the elements the pass deletes, the nodes it places
  // before the first draw.
  std::vector<GRPELEMENT*> built;
  std::vector<GRPNODE*> newNodes;
};

// ---------------------------------------------------------------- GRPVISUALDEBUGGER

class GRPVISUALDEBUGGER {
 public:
  explicit GRPVISUALDEBUGGER(GRPSCENE* scene = nullptr, double scale = 1.0) : scene(scene), scale(scale) {}

  void SetScene(GRPSCENE* value) { scene = value; }
  GRPSCENE* GetScene() const { return scene; }
  // Half-length of node axes, length of normals, factor of a camera's up line.
  void SetScale(double value) { scale = value; }
  double GetScale() const { return scale; }
  // The extremes of every value the curve graphs have sampled so far.
  double GetGraphMaximum() const { return graphMaximum; }
  double GetGraphMinimum() const { return graphMinimum; }

  // With the flags, for the objects and nodes the scene holds now: boxes,
  // bones and normals per object, a marker per light, a body per camera,
  // axes per node. Then every animated object is shown and every listed
  // object hidden (the debug objects are both, so they start hidden).
  // False without a scene.
  bool Build(int32_t flags);

  // ---- object builders: a new object added to the scene and appended to
  // its object list, or null (nothing added) when an element cannot be
  // built; no scene, no object.
  GRPOBJECT* CreateBoundingBox(GRPOBJECT* object);
  GRPOBJECT* CreateNormalViewer(GRPOBJECT* object);
  GRPOBJECT* CreateLocator(GRPNODE* node);
  GRPOBJECT* CreateLightLocator(GRPLIGHT* light);
  GRPOBJECT* CreateCamera(GRPCAMERA* camera);
  GRPOBJECT* CreateSkin(GRPELEMENT* element);
  // Graph paper for curve graphs: the caller's object, added nowhere. Null
  // when the control has no stack.
  GRPOBJECT* CreateGrid(GRPANIMATION::CONTROL* control);

  // ---- element builders: new line elements the caller owns, or null
  // A line element made directly: colour white, GL_LINES, program "Basic".
  GRPELEMENT* ConstructDummy(ZVECTOR<GRPPOINT*>& points, double factor);
  // Joins point j to j + 1 for j < n - 2 (the last point stays unjoined).
  GRPELEMENT* ConstructSpline(ZVECTOR<GRPPOINT*>& points);
  GRPELEMENT* ConstructCube();
  GRPELEMENT* ConstructLocator();
  GRPELEMENT* ConstructLightLocator();
  GRPELEMENT* ConstructLine(const GRPPOINT& first, const GRPPOINT& second);
  GRPELEMENT* ConstructBoundingBox(GRPELEMENT* element);
  GRPELEMENT* CreateNormalViewerElement(GRPELEMENT* element);
  GRPELEMENT* ConstructBone(GRPSKIN::LIMB* limb);
  // The curve over stack 0 of the control, sampled every half second of
  // its whole seconds: x in seconds, y the value. Coloured by the axis the
  // curve's name shows. Null without stack or for a stack shorter than a
  // second.
  GRPELEMENT* CreateCurveGraph(GRPANIMATION::CURVE* curve, GRPANIMATION::CONTROL* control);

 private:
  // A built element and the node it is to hang on.
  struct PART {
    GRPELEMENT* element;
    GRPNODE* node;
  };
  // The common tail of the object builders: the elements go on their nodes
  // into a new object with a new scene root node. With a source, the root is
  // named, follows the source and gives every element the program (none:
  // they keep theirs). Then the scene takes the object. Null, the elements
  // deleted, when the object or its root cannot be had.
  GRPOBJECT* Finish(std::vector<PART>& parts, GRPNODE* source, const std::string& rootName, const char* programName);
  static void DeleteParts(std::vector<PART>& parts);

  GRPSCENE* scene = nullptr;
  double scale = 1.0;
  double graphMaximum = -1e30;
  double graphMinimum = 1e30;
};
