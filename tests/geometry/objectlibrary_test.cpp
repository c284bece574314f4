// The object library: mesh and item registration, instantiation, its
// loader and its lifecycle.
#include <gtest/gtest.h>

#include <memory>

#include "CODES.h"
#include "GRPELEMENT.h"
#include "GRPLOADER.h"
#include "GRPMATERIAL.h"
#include "GRPMESH.h"
#include "GRPNODE.h"
#include "GRPOBJECTLIBRARY.h"

namespace {

// Counts destruction messages and stores the sender's type during the call, because the subject
// can no longer be asked once it is gone.
class DeathWatch : public GRPOBSERVER {
 public:
  bool Notify(int message, GRPSUBJECT* subject) override {
    if (message == GRPMESSAGE::DESTROYED) ++deaths, kind = subject->GetSubjectType();
    return true;
  }
  int deaths = 0;
  int kind = 0;
};

// The library is one instance for the whole process, so each test drops it before and after and
// meshes or items cannot leak into the next. SetUp usually finds nothing to destroy, which
// DestroyInstance has to accept.
class ObjectLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { GRPOBJECTLIBRARY::DestroyInstance(); }
  void TearDown() override { GRPOBJECTLIBRARY::DestroyInstance(); }
  // Asks anew on every call, so after DestroyInstance it returns a new library, not a stale
  // pointer.
  GRPOBJECTLIBRARY* Library() { return GRPOBJECTLIBRARY::GetInstance(); }
};

}  // namespace

TEST_F(ObjectLibraryTest, FreshLibraryHasAnUnnamedLoaderAndNoCube) {
  ASSERT_NE(Library(), nullptr);
  EXPECT_EQ(Library()->GetSubjectType(), 33);
  EXPECT_EQ(Library()->FindMesh("GRPOBJECTBUILDER::cube"), nullptr);
  GRPLOADER* loader = Library()->GetLoader();
  ASSERT_NE(loader, nullptr);
  EXPECT_EQ(loader->GetName(), "unnamed");
  EXPECT_EQ(loader->GetSubjectType(), 35);
  EXPECT_EQ(loader->GetPercent(), 0.0f);
  EXPECT_EQ(GRPOBJECTLIBRARY::FindInstance(), Library());
}

TEST_F(ObjectLibraryTest, AddMeshReplacesWithoutDeleting) {
  // Both meshes are on the stack: a library that deleted a replaced or remaining mesh would free
  // memory it does not own.
  GRPMESH first, second;
  EXPECT_TRUE(Library()->AddMesh("quad", &first));
  EXPECT_TRUE(Library()->AddMesh("quad", &second));
  EXPECT_EQ(Library()->FindMesh("quad"), &second);
  EXPECT_EQ(Library()->FindMesh("Quad"), nullptr);  // exact bytes
  // Both meshes are still ours: destroying the library leaves them alone.
  GRPOBJECTLIBRARY::DestroyInstance();
  EXPECT_EQ(first.GetVertexCount(), 0);
}

TEST_F(ObjectLibraryTest, InstantiateSharesTheItemsMeshProgramAndMaterial) {
  GRPMESH mesh;
  GRPMATERIAL material("wood");
  GRPNODE node;
  node.SetMaterial(&material);
  GRPELEMENT source;
  // Shared, as the mesh is a local variable that the element must not delete.
  source.SetSharedMesh(&mesh);
  source.SetNode(&node);
  ASSERT_TRUE(Library()->AddItem("crate", &source));
  // Detached before the item is examined, so the material found below can only be what AddItem
  // recorded, not something read through the source's node.
  source.SetNode(nullptr);

  GRPOBJECTLIBRARYITEM* item = Library()->FindItem("crate");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetName(), "crate");
  EXPECT_EQ(item->GetMesh(), &mesh);
  EXPECT_EQ(item->GetMaterial(), &material);
  EXPECT_EQ(item->GetProgram(), source.GetProgram());

  EXPECT_EQ(Library()->Instantiate("barrel"), nullptr);
  std::unique_ptr<GRPELEMENT> copy(Library()->Instantiate("crate"));
  ASSERT_NE(copy, nullptr);
  // The caller owns the new node as well as the element. Declared after copy, it would be
  // destroyed first, hence the explicit reset at the end.
  std::unique_ptr<GRPNODE> copyNode(copy->GetNode());
  ASSERT_NE(copyNode, nullptr);
  EXPECT_NE(copyNode.get(), &node);
  EXPECT_EQ(copy->GetMesh(), &mesh);
  EXPECT_TRUE(copy->IsInstance());
  EXPECT_EQ(copyNode->GetMaterial(), &material);
  copy.reset();  // the element leaves its node before the node goes
}

TEST_F(ObjectLibraryTest, ItemsWithoutNodeHaveNoMaterialAndReplacedItemsGo) {
  GRPMESH mesh;
  GRPELEMENT a, b;
  b.SetSharedMesh(&mesh);
  ASSERT_TRUE(Library()->AddItem("thing", &a));
  // This pointer dangles once the second AddItem replaces the item, so the item is looked up again
  // afterwards.
  GRPOBJECTLIBRARYITEM* first = Library()->FindItem("thing");
  EXPECT_EQ(first->GetMaterial(), nullptr);
  ASSERT_TRUE(Library()->AddItem("thing", &b));
  // The first item was deleted (AddressSanitizer would report a leak).
  EXPECT_EQ(Library()->FindItem("thing")->GetMesh(), &mesh);
  EXPECT_FALSE(Library()->AddItem("nothing", nullptr));
}

TEST_F(ObjectLibraryTest, DestructionAnnouncesItselfAndGetInstanceStartsAfresh) {
  GRPMESH mesh;
  GRPOBJECTLIBRARY* old = Library();
  old->AddMesh("m", &mesh);
  DeathWatch watch;
  ASSERT_TRUE(watch.Subscribe(old));
  GRPOBJECTLIBRARY::DestroyInstance();
  // Exactly one message, although the library also held a mesh and its loader.
  EXPECT_EQ(watch.deaths, 1);
  EXPECT_EQ(watch.kind, 33);
  // FindInstance only looks and never creates, so this must come before the next Library() call,
  // which makes a new instance.
  EXPECT_EQ(GRPOBJECTLIBRARY::FindInstance(), nullptr);

  GRPOBJECTLIBRARY* fresh = Library();
  ASSERT_NE(fresh, nullptr);
  // The missing mesh shows that the library is new. Comparing addresses would not, since the
  // allocator may hand out the same one again.
  EXPECT_EQ(fresh->FindMesh("m"), nullptr);
  ASSERT_NE(fresh->GetLoader(), nullptr);
}
