// A scene's member list and its entry counts: what the counts answer must
// stay what a search of the list would answer, also after the list was
// edited through the scene's accessors, and unlisting keeps the order of
// what is left.
#include <gtest/gtest.h>

#include <vector>

#include "GRPNODE.h"
#include "GRPSCENE.h"
#include "GRPSCENELIST.h"
#include "LOG.h"

namespace {

std::vector<GRPNODE*> Contents(ZVECTOR<GRPNODE*>& list) {
  std::vector<GRPNODE*> out;
  for (uint32_t i = 0; i < list.GetSize(); ++i) out.push_back(list.Get(i));
  return out;
}

class SceneList : public ::testing::Test {
 protected:
  GRPNODE a, b, c;
};

}  // namespace

TEST_F(SceneList, RemoveTakesEveryEntryOfTheMemberAndKeepsTheOrder) {
  GRPSCENELIST<GRPNODE> list;
  for (GRPNODE* node : {&a, &b, &a, &c, &a}) list.Add(node);
  EXPECT_TRUE(list.Holds(&a));

  list.Remove(&a);
  EXPECT_EQ(Contents(list), (std::vector<GRPNODE*>{&b, &c}));
  EXPECT_FALSE(list.Holds(&a));
  list.Remove(&a);  // no longer listed: nothing changes
  EXPECT_EQ(Contents(list), (std::vector<GRPNODE*>{&b, &c}));
  EXPECT_FALSE(list.Holds(nullptr));
}

TEST_F(SceneList, PopLastDropsNullEntriesAndCountsDuplicates) {
  GRPSCENELIST<GRPNODE> list;
  for (GRPNODE* node : {&a, &b, &a}) list.Add(node);
  list.Add(nullptr);

  EXPECT_EQ(list.PopLast(), &a);  // the null entry behind it goes too
  EXPECT_TRUE(list.Holds(&a));    // its first entry is still listed
  EXPECT_EQ(list.PopLast(), &b);
  EXPECT_FALSE(list.Holds(&b));
  EXPECT_EQ(list.PopLast(), &a);
  EXPECT_FALSE(list.Holds(&a));
  EXPECT_EQ(list.PopLast(), nullptr);
  EXPECT_TRUE(list.IsEmpty());
}

// Callers may change a scene's lists through the accessors; the counts must
// follow, or AddNode would refuse a node that is gone, or list one twice.
TEST_F(SceneList, EditsThroughTheAccessorReachTheCounts) {
  QUORL::LOG::GetInstance()->SetEnabled(false);
  GRPSCENE scene;
  ZVECTOR<GRPNODE*>& nodes = scene.GetNodes();

  nodes.Add(&a);  // through the vector's own Add
  EXPECT_FALSE(scene.AddNode(&a));

  nodes.Delete(&a);
  EXPECT_TRUE(scene.AddNode(&a));
  EXPECT_TRUE(scene.AddNode(&b));

  nodes.Insert(0, &c);
  EXPECT_FALSE(scene.AddNode(&c));
  EXPECT_EQ(Contents(nodes), (std::vector<GRPNODE*>{&c, &a, &b}));

  nodes.DeleteAll();
  EXPECT_FALSE(scene.RemoveNode(&a));
  EXPECT_TRUE(scene.AddNode(&a));
  EXPECT_TRUE(scene.RemoveNode(&a));
  EXPECT_TRUE(nodes.IsEmpty());
}
