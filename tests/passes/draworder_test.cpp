// The order of a pass's draw list for scene elements: the keys of the element
// comparator, applied through AddDrawable and the re-sort of message 9.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "GRPELEMENT.h"
#include "GRPMATERIAL.h"
#include "GRPMESH.h"
#include "GRPNODE.h"
#include "GRPPASS.h"
#include "GRPSHADER.h"
#include "GRPTEXTURE.h"
#include "LOG.h"
#include "pass_probes.h"

namespace {

// Elements with a node and a mesh of their own, alive for one test.
class ELEMENTS {
 public:
  // Each element gets its own node and mesh, so changing a key on one, such as the material or the
  // static flag, can't alter the other.
  GRPELEMENT* Add() {
    nodes.push_back(std::make_unique<GRPNODE>());
    elements.push_back(std::make_unique<GRPELEMENT>());
    GRPELEMENT* element = elements.back().get();
    element->SetNode(nodes.back().get());
    element->SetMesh(new GRPMESH);
    return element;
  }

 private:
  // Members are destroyed in reverse order, so the elements go while the nodes they point to still
  // exist.
  std::vector<std::unique_ptr<GRPNODE>> nodes;
  std::vector<std::unique_ptr<GRPELEMENT>> elements;
};

class PassDrawOrder : public ::testing::Test {
 protected:
  void SetUp() override { QUORL::LOG::GetInstance()->SetEnabled(false); }

  // An array fixes the order of the addresses: programs[0] is always below programs[1]. Two
  // separate objects would not guarantee that, and the comparator's program key is the address.
  GRPSHADERPROGRAM programs[2];
  GRPMATERIAL textured, plain;
  GRPTEXTURE texture;
};

}  // namespace

TEST_F(PassDrawOrder, ElementKeysDecideWhereANewElementGoes) {
  // The texture in slot 0 is the only difference between the two materials, so it alone decides
  // their order.
  textured.SetTexture(0, &texture);
  GRPSHADERPROGRAM* lowProgram = &programs[0];
  GRPSHADERPROGRAM* highProgram = &programs[1];
  struct CASE {
    const char* what;
    std::function<void(GRPELEMENT* added, GRPELEMENT* listed)> arrange;
    bool addedFirst;
  };
  // A tie also puts the newcomer first, so a row expecting true could pass without its key being
  // compared. The rows expecting false show that the listed element can win, which is why many
  // keys appear in both directions.
  const std::vector<CASE> cases = {
      {"smaller draw order", [](GRPELEMENT* a, GRPELEMENT*) { a->SetRenderOrder(99); }, true},
      {"larger draw order", [](GRPELEMENT* a, GRPELEMENT*) { a->SetRenderOrder(101); }, false},
      {"no mesh", [](GRPELEMENT* a, GRPELEMENT*) { a->SetMesh(nullptr); }, true},
      {"listed has no mesh", [](GRPELEMENT*, GRPELEMENT* l) { l->SetMesh(nullptr); }, false},
      {"dynamic before static", [](GRPELEMENT* a, GRPELEMENT*) { a->GetMesh()->SetStatic(false); }, true},
      {"static after dynamic", [](GRPELEMENT*, GRPELEMENT* l) { l->GetMesh()->SetStatic(false); }, false},
      {"dynamic wins over a smaller program",
       [&](GRPELEMENT* a, GRPELEMENT* l) {
         a->SetProgram(highProgram);
         l->SetProgram(lowProgram);
         // The program alone would send the added element behind, as a later row shows. It still
         // leads, so the static flag is compared before the program.
         a->GetMesh()->SetStatic(false);
       },
       true},
      {"lower program address",
       [&](GRPELEMENT* a, GRPELEMENT* l) {
         a->SetProgram(lowProgram);
         l->SetProgram(highProgram);
       },
       true},
      {"higher program address",
       [&](GRPELEMENT* a, GRPELEMENT* l) {
         a->SetProgram(highProgram);
         l->SetProgram(lowProgram);
       },
       false},
      {"textured material before plain",
       [&](GRPELEMENT* a, GRPELEMENT* l) {
         a->GetNode()->SetMaterial(&textured);
         l->GetNode()->SetMaterial(&plain);
       },
       true},
      {"plain material after textured",
       [&](GRPELEMENT* a, GRPELEMENT* l) {
         a->GetNode()->SetMaterial(&plain);
         l->GetNode()->SetMaterial(&textured);
       },
       false},
      {"a material before none", [&](GRPELEMENT* a, GRPELEMENT*) { a->GetNode()->SetMaterial(&plain); }, true},
      {"none after a material", [&](GRPELEMENT*, GRPELEMENT* l) { l->GetNode()->SetMaterial(&plain); }, false},
      {"equal keys: the newcomer leads", [](GRPELEMENT*, GRPELEMENT*) {}, true},
      {"shared mesh leads", [](GRPELEMENT* a, GRPELEMENT* l) { a->SetSharedMesh(l->GetMesh()); }, true},
  };
  for (const CASE& c : cases) {
    // Declared before the pass, so the pass is destroyed first and never lists elements that are
    // already gone.
    ELEMENTS elements;
    GRPELEMENT* listed = elements.Add();
    GRPELEMENT* added = elements.Add();
    // The keys must be set before AddDrawable, because the place is chosen at insertion and this
    // pass is not subscribed to later changes.
    c.arrange(added, listed);
    GRPPASS pass;
    pass.AddDrawable(listed);
    pass.AddDrawable(added);
    const std::vector<GRPDRAWABLE*> expected =
        c.addedFirst ? std::vector<GRPDRAWABLE*>{added, listed} : std::vector<GRPDRAWABLE*>{listed, added};
    EXPECT_EQ(ListOrder(pass), expected) << c.what;
  }
}

TEST_F(PassDrawOrder, ProgramsGroupAndAChangedProgramMovesToItsGroup) {
  ELEMENTS elements;
  GRPELEMENT* a = elements.Add();
  GRPELEMENT* b = elements.Add();
  GRPELEMENT* c = elements.Add();
  GRPELEMENT* moving = elements.Add();
  a->SetProgram(&programs[1]);
  b->SetProgram(&programs[0]);
  c->SetProgram(&programs[1]);
  moving->SetProgram(&programs[0]);
  GRPPASS pass;
  for (GRPELEMENT* element : {a, b, c, moving}) {
    pass.AddDrawable(element);
    // Without the subscription the pass would not hear of the changed program, and the element
    // would keep its old place.
    pass.Subscribe(element);
  }
  // Step by step the list is a; b, a; b, c, a; moving, b, c, a. The lower program leads, and
  // inside a group the latest arrival stands in front.
  EXPECT_EQ(ListOrder(pass), (std::vector<GRPDRAWABLE*>{moving, b, c, a}));

  // The element tells the pass (message 9), which puts it among its kind.
  moving->SetProgram(&programs[1]);
  // Taken out, the element leaves b, c, a. It goes back in like a newcomer, behind b and in front
  // of its equals c and a.
  EXPECT_EQ(ListOrder(pass), (std::vector<GRPDRAWABLE*>{b, moving, c, a}));

  // The list accepts a drawable it already holds, in front of its equal.
  pass.AddDrawable(b);
  EXPECT_EQ(ListOrder(pass), (std::vector<GRPDRAWABLE*>{b, b, moving, c, a}));
}
