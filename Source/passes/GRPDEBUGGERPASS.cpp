// GRPDEBUGGERPASS: builds its line geometry once, on its first run inside
// the scene's render, and draws it twice: plainly, then only behind what
// covers it, multiplied onto that and added, so hidden lines show through
// as a brightening.
//
// Sections: construction and parameters; Setup; iterations; builders.
#include <GL/glew.h>

#include <string>

#include "GRPDEBUGGER.h"
#include "GRPELEMENT.h"
#include "GRPFACTORY.h"
#include "GRPGL.h"
#include "GRPLIGHT.h"
#include "GRPMESH.h"
#include "GRPNODE.h"
#include "GRPSCENE.h"
#include "GRPSHADERLIBRARY.h"
#include "FACTORY.h"
#include "LOG.h"

namespace {
const GRPCOLOR Faint(1.0f, 1.0f, 1.0f, 0.1f);
const GRPCOLOR White(1.0f, 1.0f, 1.0f, 1.0f);
const GRPCOLOR Yellow(0.905f, 0.874f, 0.431f, 1.0f);
const GRPCOLOR Blue(0.0f, 0.0f, 1.0f, 1.0f);
constexpr int BlendMultiplyAdd = 3;
}  // namespace

// ============================================================ construction and parameters

GRPDEBUGGERPASS::GRPDEBUGGERPASS() : GRPPASS("DebuggerPass") {}

GRPDEBUGGERPASS::~GRPDEBUGGERPASS() {
  // Only what the pass built is deleted: anything else listed belongs to
  // someone else. The own list goes with the pass, so it is only emptied; a
  // list shared since then loses just the built entries.
  if (drawList && drawListShared) {
    for (GRPELEMENT* element : built) drawList->Delete(element);
  } else if (drawList) {
    ClearDrawList();
  }
  for (GRPELEMENT* element : built) delete element;
  built.clear();
}

bool GRPDEBUGGERPASS::SetIntParameter(int id, int value) {
  if (id != FLAGS_PARAMETER) return GRPPASS::SetIntParameter(id, value);
  flags = value;
  return true;
}

bool GRPDEBUGGERPASS::SetFloatParameter(int id, double value) {
  if (id != SCALE_PARAMETER) return GRPPASS::SetFloatParameter(id, value);
  scale = static_cast<float>(value);
  return true;
}

// ============================================================ Setup

template <class VISIT>
void GRPDEBUGGERPASS::ForEachMainElement(VISIT visit) {
  GRPPASS* main = scene ? scene->GetMainPass() : nullptr;
  if (!main || main == this) return;
  GRPDRAWLIST* list = main->GetDrawList();
  // Walking the list that receives the lines would visit them too.
  if (!list || list == drawList) return;
  // By index with the size read at every step, following the links rather
  // than counting from the head each time.
  ZLISTDATA<GRPDRAWABLE*>* entry = list->GetFirst();
  for (uint32_t i = 0; entry && i < list->GetSize(); ++i, entry = entry->next) {
    GRPDRAWABLE* drawable = entry->data;
    // Widgets and particles share the list; only elements have meshes.
    if (!GRPDRAWLISTCOMPARATOR::IsElement(drawable)) continue;
    visit(static_cast<GRPELEMENT*>(drawable));
  }
}

bool GRPDEBUGGERPASS::Setup() {
  iterations = 2;
  // The lines go into a list of the pass's own, which it deletes from.
  if (!drawList || drawListShared) {
    DeleteDrawList();
    CreateDrawList();
  }
  newNodes.clear();
  // Nodes made below get no axes of their own.
  const uint32_t nodeCount = scene ? scene->GetNodes().GetSize() : 0;

  if (flags & GRPDEBUGFLAG::BOXES) ForEachMainElement([this](GRPELEMENT* element) { CreateBoundingBox(element); });
  if (flags & GRPDEBUGFLAG::NORMALS) ForEachMainElement([this](GRPELEMENT* element) { CreateNormals(element, scale); });
  if (scene && (flags & GRPDEBUGFLAG::LIGHTS)) {
    ZVECTOR<GRPLIGHT*>& lights = scene->GetLights();
    for (uint32_t i = 0; i < lights.GetSize(); ++i) CreateLightLocator(lights.Get(i), scale);
  }
  if (scene && (flags & GRPDEBUGFLAG::NODES)) {
    ZVECTOR<GRPNODE*>& nodes = scene->GetNodes();
    for (uint32_t i = 0; i < nodeCount && i < nodes.GetSize(); ++i) CreateLocator(nodes.Get(i), scale);
  }

  // The scene placed its nodes before the passes ran; the new ones are
  // placed here so that this very frame draws them where they belong.
  for (GRPNODE* node : newNodes) {
    node->Update();
    node->UpdateWorldMatrix();
  }
  newNodes.clear();

  enabled = false;
  return true;
}

// ============================================================ iterations

void GRPDEBUGGERPASS::BeginIteration() {
  if (currentIteration == 0) {
    GRPGL::SetBlending(false, 0);
    GRPGL::SetDepthFunc(GL_LESS);
  } else if (currentIteration == 1) {
    GRPGL::SetBlending(true, BlendMultiplyAdd);
    GRPGL::SetDepthFunc(GL_GREATER);
  }
}

void GRPDEBUGGERPASS::End() {
  GRPGL::SetBlending(false, 0);
  GRPGL::SetDepthFunc(GL_LESS);
}

// ============================================================ builders

GRPELEMENT* GRPDEBUGGERPASS::ConstructDummy(ZVECTOR<GRPPOINT*>& points, float factor) {
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  GRPFACTORY* graphics = factory ? factory->GetGraphicsFactory() : nullptr;
  GRPELEMENT* element = graphics ? graphics->CreateElement() : new (std::nothrow) GRPELEMENT();
  GRPMESH* mesh = element ? (graphics ? graphics->CreateMesh() : new (std::nothrow) GRPMESH()) : nullptr;
  if (mesh) element->SetMesh(mesh);
  if (!mesh || !GRPFillLineMesh(mesh, points, factor)) {
    QUORL::DEBUG::PrintW(4, "GRPDEBUGGERPASS::ConstructDummy", u"Not enought memory");
    delete element;
    return nullptr;
  }
  element->SetColor(Faint);
  element->SetRenderMode(GL_LINES);
  element->SetProgram(GRPSHADERLIBRARY::Instance()->FindByName("Diffuse"));
  return element;
}

GRPNODE* GRPDEBUGGERPASS::Attach(GRPELEMENT* element, GRPNODE* source, const GRPCOLOR& colour) {
  GRPNODE* node = scene ? scene->CreateNode() : nullptr;
  if (!node) {
    delete element;
    return nullptr;
  }
  if (drawList) drawList->Add(element);
  built.push_back(element);
  newNodes.push_back(node);
  element->SetColor(colour);
  element->SetNode(node);
  node->AttachTo(source);
  return node;
}

bool GRPDEBUGGERPASS::CreateBoundingBox(GRPELEMENT* element) {
  if (!element || !element->GetMesh()) return false;
  element->ComputeBoundingBox();
  GRPBB& box = element->GetBoundingBox();
  box.Update();
  GRPDEBUGPOINTS points;
  points.AddBox(box.minimum, box.maximum);
  GRPELEMENT* lines = points.HasFailed() ? nullptr : ConstructDummy(points, 1.0f);
  if (!lines) return false;
  GRPNODE* source = element->GetNode();
  GRPNODE* node = Attach(lines, source, Faint);
  if (!node) return false;
  node->SetName(("Debug::Dummy::BoundingBox::" + (source ? source->GetName() : std::string())).c_str());
  return true;
}

bool GRPDEBUGGERPASS::CreateNormals(GRPELEMENT* element, float length) {
  GRPMESH* mesh = element ? element->GetMesh() : nullptr;
  if (!mesh) return false;
  const int32_t count = mesh->GetVertexCount();
  if (count < 3 || !mesh->GetVertices()) {
    QUORL::DEBUG::Print(4, "GRPDEBUGGERPASS::CreateNormals", "El elemento %s tiene menos de 3 vertices",
                        element->GetName().c_str());
    return false;
  }
  GRPDEBUGPOINTS points;
  points.Reserve(2 * static_cast<uint32_t>(count));
  const GRPMESH::VERTEX* vertices = mesh->GetVertices();
  for (int32_t i = 0; i < count; ++i) {
    const float* p = vertices[i].position;
    const float* n = vertices[i].normal;
    points.AddPoint(p[0], p[1], p[2]);
    points.AddPoint(p[0] + n[0] * length, p[1] + n[1] * length, p[2] + n[2] * length);
  }
  GRPELEMENT* lines = points.HasFailed() ? nullptr : ConstructDummy(points, 1.0f);
  if (!lines) return false;
  GRPNODE* node = Attach(lines, element->GetNode(), White);
  if (!node) return false;
  node->SetName(("Debug::Normals::" + element->GetName()).c_str());
  node->GetMaterialAttributes().SetDiffuse(White);
  return true;
}

bool GRPDEBUGGERPASS::CreateLightLocator(GRPLIGHT* light, float factor) {
  if (!light) return false;
  GRPDEBUGPOINTS points;
  points.AddLightMarker();
  GRPELEMENT* lines = points.HasFailed() ? nullptr : ConstructDummy(points, factor);
  if (!lines) return false;
  GRPNODE* node = Attach(lines, light, Yellow);
  if (!node) return false;
  node->GetMaterialAttributes().SetDiffuse(White);
  return true;
}

bool GRPDEBUGGERPASS::CreateLocator(GRPNODE* source, float halfLength) {
  if (!source) return false;
  GRPDEBUGPOINTS points;
  points.AddAxisCross(halfLength);
  GRPELEMENT* lines = points.HasFailed() ? nullptr : ConstructDummy(points, 1.0f);
  if (!lines) return false;
  GRPNODE* node = Attach(lines, source, Blue);
  if (!node) return false;
  QUORL::DEBUG::PrintW(3, "GRPDEBUGGERPASS::CreateLocator", u"Created debug node: %p", static_cast<void*>(node));
  node->SetName(("Debug::Locator::" + source->GetName()).c_str());
  node->GetMaterialAttributes().SetDiffuse(Blue);
  return true;
}
