// GRPVISUALDEBUGGER: the line elements, each new and the caller's.
//
// Sections: line elements; shapes; elements from scene data; curve graph.
#include <GL/glew.h>

#include <cstring>
#include <new>
#include <string>

#include "FACTORY.h"
#include "GRPANIMATION.h"
#include "GRPDEBUGGER.h"
#include "GRPELEMENT.h"
#include "GRPFACTORY.h"
#include "GRPMESH.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPSTRING.h"
#include "LOG.h"

namespace {

// An element made directly, with a mesh from the graphics factory; null
// when either cannot be had.
GRPELEMENT* NewLineElement() {
  GRPELEMENT* element = new (std::nothrow) GRPELEMENT();
  if (!element) return nullptr;
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  GRPFACTORY* graphics = factory ? factory->GetGraphicsFactory() : nullptr;
  // A plain GRPMESH is made only when there is no graphics factory; a factory that returns null
  // ends in the failure below.
  GRPMESH* mesh = graphics ? graphics->CreateMesh() : new (std::nothrow) GRPMESH();
  if (!mesh) {
    delete element;
    return nullptr;
  }
  element->SetMesh(mesh);
  return element;
}

// GL_LINES reads the indices two at a time, each pair a separate segment, so the meshes must hold
// point pairs, not a strip.
void StyleLineElement(GRPELEMENT* element) {
  element->SetColor(GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
  element->SetRenderMode(GL_LINES);
  element->SetProgram(GRPSHADERLIBRARY::Instance()->FindByName("Basic"));
}

// Vertex and index 2j, 2j + 1 join points j and j + 1, for j < n - 2; 2n
// of each are allocated and zeroed. False, the mesh untouched, without
// memory.
bool FillSplineMesh(GRPMESH* mesh, const ZVECTOR<GRPPOINT*>& points) {
  const int64_t n = points.GetSize();
  // Mesh counts are 32-bit, so the doubled size is tested in 64 bits first: 1073741823 points give
  // 2147483646 and pass, one more is refused.
  if (2 * n > INT32_MAX) return false;
  const int32_t count = static_cast<int32_t>(2 * n);
  GRPMESH::VERTEX* vertices = GRPMESH::AllocateVertices(count);
  uint32_t* indices = vertices ? GRPMESH::AllocateIndices(count) : nullptr;
  if (!indices) {
    delete[] vertices;
    return false;
  }
  std::memset(vertices, 0, sizeof(GRPMESH::VERTEX) * static_cast<size_t>(count));
  // Slots the loop does not reach keep index 0: with n = 5 it fills slots 0 to 5, and the pairs 6,
  // 7 and 8, 9 run from vertex 0 to itself.
  std::memset(indices, 0, sizeof(uint32_t) * static_cast<size_t>(count));
  // The bound is signed, so an empty or one-point list makes it negative and the loop does not
  // run.
  for (int64_t j = 0; j < n - 2; ++j) {
    const GRPPOINT* ends[2] = {points.Get(static_cast<uint32_t>(j)), points.Get(static_cast<uint32_t>(j + 1))};
    for (int e = 0; e < 2; ++e) {
      const uint32_t slot = static_cast<uint32_t>(2 * j + e);
      // A null point still gets its index; its vertex stays at the origin thanks to the zeroing
      // above.
      if (ends[e]) {
        vertices[slot].position[0] = ends[e]->x;
        vertices[slot].position[1] = ends[e]->y;
        vertices[slot].position[2] = ends[e]->z;
      }
      indices[slot] = slot;
    }
  }
  mesh->SetVertices(vertices);
  mesh->SetVertexCount(count);
  mesh->SetIndices(indices);
  mesh->SetIndexCount(count);
  mesh->SetOnGPU(false);
  return true;
}

}  // namespace

// ============================================================ line elements

GRPELEMENT* GRPVISUALDEBUGGER::ConstructDummy(ZVECTOR<GRPPOINT*>& points, double factor) {
  GRPELEMENT* element = NewLineElement();
  // A null element skips the fill, and deleting null does nothing, so one branch serves both
  // failures.
  if (!element || !GRPFillLineMesh(element->GetMesh(), points, static_cast<float>(factor))) {
    QUORL::DEBUG::PrintW(4, "GRPVISUALDEBUGGER::ConstructDummy", u"Not enought memory");
    delete element;
    return nullptr;
  }
  StyleLineElement(element);
  return element;
}

GRPELEMENT* GRPVISUALDEBUGGER::ConstructSpline(ZVECTOR<GRPPOINT*>& points) {
  GRPELEMENT* element = NewLineElement();
  // Callers of ConstructDummy here add points in pairs; this method takes them in path order and
  // FillSplineMesh makes the pairs. A list too long for it gets the memory message too.
  if (!element || !FillSplineMesh(element->GetMesh(), points)) {
    QUORL::DEBUG::PrintW(4, "GRPVISUALDEBUGGER::ConstructSpline", u"Not enought memory");
    delete element;
    return nullptr;
  }
  StyleLineElement(element);
  return element;
}

// ============================================================ shapes

GRPELEMENT* GRPVISUALDEBUGGER::ConstructCube() {
  GRPDEBUGPOINTS points;
  points.AddBox(GRPPOINT(-1, -1, -1), GRPPOINT(1, 1, 1));
  // Failure is asked for once, after all the adding, so an incomplete list gives null and not a
  // partial shape.
  return points.HasFailed() ? nullptr : ConstructDummy(points, 1.0);
}

GRPELEMENT* GRPVISUALDEBUGGER::ConstructLocator() {
  GRPDEBUGPOINTS points;
  points.AddAxisCross(static_cast<float>(scale));
  return points.HasFailed() ? nullptr : ConstructDummy(points, 1.0);
}

GRPELEMENT* GRPVISUALDEBUGGER::ConstructLightLocator() {
  GRPDEBUGPOINTS points;
  points.AddLightMarker();
  return points.HasFailed() ? nullptr : ConstructDummy(points, 0.3);
}

GRPELEMENT* GRPVISUALDEBUGGER::ConstructLine(const GRPPOINT& first, const GRPPOINT& second) {
  GRPDEBUGPOINTS points;
  points.AddSegment(first, second);
  return points.HasFailed() ? nullptr : ConstructDummy(points, 1.0);
}

// ============================================================ elements from scene data

GRPELEMENT* GRPVISUALDEBUGGER::ConstructBoundingBox(GRPELEMENT* element) {
  if (!element || !element->GetMesh()) return nullptr;
  // The box must be computed before it is read. The outline built from it is a separate element
  // and does not follow later changes.
  element->ComputeBoundingBox();
  GRPBB& box = element->GetBoundingBox();
  GRPDEBUGPOINTS points;
  points.AddBox(box.minimum, box.maximum);
  return points.HasFailed() ? nullptr : ConstructDummy(points, 1.0);
}

GRPELEMENT* GRPVISUALDEBUGGER::CreateNormalViewerElement(GRPELEMENT* element) {
  GRPMESH* mesh = element ? element->GetMesh() : nullptr;
  if (!mesh) return nullptr;
  const int32_t count = mesh->GetVertexCount();
  if (count < 3 || !mesh->GetVertices()) {
    // The GRPSTRING temporary lives until the call returns, so the pointer from Get stays valid
    // while the message is formatted.
    QUORL::DEBUG::PrintW(4, "GRPVISUALDEBUGGER::CreateNormalViewerElement",
                         u"El elemento %ls tiene menos de 3 vertices", GRPSTRING(element->GetName()).Get());
    return nullptr;
  }
  const float length = static_cast<float>(scale);
  GRPDEBUGPOINTS points;
  points.Reserve(2 * static_cast<uint32_t>(count));
  const GRPMESH::VERTEX* vertices = mesh->GetVertices();
  for (int32_t i = 0; i < count; ++i) {
    const float* p = vertices[i].position;
    const float* n = vertices[i].normal;
    points.AddPoint(p[0], p[1], p[2]);
    // The normal is used at its own length: position (2, 3, 4), normal (0, 1, 0) and scale 0.5 end
    // at (2, 3.5, 4), and a zero normal gives a line of no length.
    points.AddPoint(p[0] + n[0] * length, p[1] + n[1] * length, p[2] + n[2] * length);
  }
  return points.HasFailed() ? nullptr : ConstructDummy(points, 1.0);
}

GRPELEMENT* GRPVISUALDEBUGGER::ConstructBone(GRPSKIN::LIMB* limb) {
  if (!limb) return nullptr;
  GRPVECTOR end;
  if (GRPNODE* followed = limb->GetParent()) followed->GetWorldPosition(end);
  GRPDEBUGPOINTS points;
  // The bone runs from the origin to the world position of the limb's parent; without a parent,
  // end keeps its constructed value.
  points.AddSegment(GRPPOINT(0, 0, 0), GRPPOINT(end.x, end.y, end.z));
  return points.HasFailed() ? nullptr : ConstructDummy(points, limb->GetSize());
}

// ============================================================ curve graph

GRPELEMENT* GRPVISUALDEBUGGER::CreateCurveGraph(GRPANIMATION::CURVE* curve, GRPANIMATION::CONTROL* control) {
  if (!curve || !control) return nullptr;
  GRPANIMATION::STACK* stack = control->GetStacks().Get(0);
  if (!stack) return nullptr;
  const int64_t stop = stack->GetLocalStop();
  const int64_t start = stack->GetRangeStart();
  // The control's duration counts frames; the graph steps through whole
  // seconds of the same stack.
  const int64_t seconds = stop / GRPANIMATION::TICKS_PER_SECOND;
  // A stack that stops before one whole second has no graph; this also keeps the division below
  // from dividing by zero.
  if (seconds <= 0) return nullptr;
  // The whole range is spread over the whole seconds: from 0 to 2.5 seconds, seconds is 2 and each
  // graph second covers 1.25 seconds of ticks.
  const int64_t ticksPerSecond = (stop - start) / seconds;
  const int64_t halfStep = static_cast<int64_t>(static_cast<uint64_t>(static_cast<double>(ticksPerSecond) * 0.5));

  GRPDEBUGPOINTS points;
  if (seconds < INT32_MAX / 4) points.Reserve(static_cast<uint32_t>(4 * seconds));
  int64_t t = start;
  // Each pass adds one segment of half a second: 3 seconds make 6 passes and 12 points, the 4 per
  // second reserved above. Steps of 0.5 are exact in a double, so x does not drift.
  for (double x = 0.0; x < static_cast<double>(seconds); x += 0.5) {
    curve->Evaluate(t);
    points.AddPoint(static_cast<float>(x), curve->GetValue(), 0.0f);
    // GetValue gives the result of the latest Evaluate, so the order matters. The next pass
    // evaluates this same time as its start, which joins the segments.
    curve->Evaluate(GRPANIMATION::AddTicks(t, halfStep));
    const double value = curve->GetValue();
    points.AddPoint(static_cast<float>(x + 0.5), static_cast<float>(value), 0.0f);
    t = GRPANIMATION::AddTicks(t, halfStep);
    // The limits are not reset here, so they widen over successive graphs, even when building the
    // element then fails.
    if (value > graphMaximum) graphMaximum = value;
    if (value < graphMinimum) graphMinimum = value;
  }
  GRPELEMENT* graph = points.HasFailed() ? nullptr : ConstructDummy(points, 1.0);
  if (!graph) return nullptr;

  // The X channel is searched from the first character, the others from the
  // second, so a name that starts with one of those draws grey.
  const std::string& name = curve->GetName();
  const char* program = "Gray";
  if (name.find("d|X") != std::string::npos)
    program = "Red";
  else if (name.find("d|Y", 1) != std::string::npos)
    program = "Green";
  else if (name.find("d|Z", 1) != std::string::npos)
    program = "Blue";
  else if (name.find("d|Visibility", 1) != std::string::npos)
    program = "Basic";
  // This replaces the "Basic" program that ConstructDummy set through StyleLineElement.
  graph->SetProgram(GRPSHADERLIBRARY::Instance()->FindByName(program));
  return graph;
}
