// Stand-ins shared by the pass tests: a drawable that records what the pass
// asks of it, an observer that records messages, and a screen.
#pragma once

#include <vector>

#include "CODES.h"
#include "GRPDRAWABLE.h"
#include "GRPMATRIX.h"
#include "GRPPASS.h"
#include "GRPSCREEN.h"
#include "OBSERVER.h"

// A subject of kind 8 reads as a scene element to the passes.
class PROBEDRAWABLE : public GRPSUBJECT, public GRPDRAWABLE {
 public:
  explicit PROBEDRAWABLE(int order = 0, int kind = GRPKIND::ELEMENT) : kind(kind) { SetDrawOrder(order); }

  int GetSubjectType() override { return kind; }
  GRPSHADERPROGRAM* GetProgram() override { return program; }
  void SetProgram(GRPSHADERPROGRAM* value) override { program = value; }
  void UpdateMatrices(GRPMATRIX&, GRPPASS*, GRPMATRIX&) override { ++matrixUpdates; }
  bool DrawDirect(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection) override {
    ++directDraws;
    lastPass = pass;
    lastView = view;
    lastProjection = projection;
    return true;
  }
  bool DrawForPass(GRPPASS* pass) override {
    ++passDraws;
    lastPass = pass;
    return true;
  }
  bool IsVisible() override { return visible; }

  int kind;
  bool visible = true;
  GRPSHADERPROGRAM* program = nullptr;
  int matrixUpdates = 0;
  int directDraws = 0;
  int passDraws = 0;
  GRPPASS* lastPass = nullptr;
  GRPMATRIX lastView;
  GRPMATRIX lastProjection;
};

class MESSAGEPROBE : public GRPOBSERVER {
 public:
  bool Notify(int message, GRPSUBJECT* subject) override {
    messages.push_back(message);
    subjects.push_back(subject);
    return true;
  }
  int Count(int message) const {
    int count = 0;
    for (int m : messages) count += m == message;
    return count;
  }
  std::vector<int> messages;
  std::vector<GRPSUBJECT*> subjects;
};

// The abstract operations belong to the platform; nothing here needs them.
class PLAINSCREEN : public GRPSCREEN {
 public:
  PLAINSCREEN(int w = 64, int h = 64) {
    width = w;
    height = h;
  }
  int ShowCursor(bool) override { return 0; }
  bool Show(bool) override { return true; }
  bool Create() override { return true; }
  bool SwapBuffers() override { return true; }
  bool Destroy() override { return true; }
};

// The order of the drawables in a pass's list.
inline std::vector<GRPDRAWABLE*> ListOrder(GRPPASS& pass) {
  std::vector<GRPDRAWABLE*> order;
  if (!pass.GetDrawList()) return order;
  for (ZLISTDATA<GRPDRAWABLE*>* node = pass.GetDrawList()->GetFirst(); node; node = node->next)
    order.push_back(node->data);
  return order;
}
