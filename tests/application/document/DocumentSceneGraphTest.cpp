/*
 * Checks a document as a tree of nodes: copying it, writing and reading it back, and the centre it
 * keeps for the selected nodes. Tests that need a tree build groups under the root with AddGroup
 * and call FinishSceneEdit before they copy, write or measure. The centre also depends on two
 * shared service values, the current document and keepsSelectionCenter, which TearDown sets back
 * before the fixture takes down the rest.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DocumentFixture.h"
#include "library/data/ClassLibrary.h"

namespace QEL::test {
namespace {

class DocumentSceneGraphTest : public DocumentFixture {
 protected:
  void TearDown() override {
    // The documents are locals of the tests and already destroyed here, so what remains is to
    // reset the shared values for the next test.
    services.keepsSelectionCenter = false;
    services.currentDocument = nullptr;
    DocumentFixture::TearDown();
  }
};

TEST_F(DocumentSceneGraphTest, CopiesKeepTheTreeAndItsIds) {
  auto document = NewScene();
  Node* root = Node::FromObject(document->GetRootNode());
  ASSERT_NE(root, nullptr);
  Node* a = AddGroup(*document, root, Vector{1.0, 0.0, 0.0, 0.0});
  Node* b = AddGroup(*document, a, Vector{0.0, 2.0, 0.0, 0.0});
  document->FinishSceneEdit();

  std::unique_ptr<DocumentScene> copy(document->CreateCopy(DocumentScene::kOfflineRenderer, false));
  ASSERT_NE(copy, nullptr);
  ClassLibrary* copied = copy->GetClassLibrary();
  // Root, A and B make three. The copy takes over the ids and the id counter, so links stored as
  // ids, such as a parent id, still resolve inside it.
  EXPECT_EQ(copied->GetObjectCount(), 3);
  EXPECT_EQ(copied->GetNextObjectId(), document->GetClassLibrary()->GetNextObjectId());
  Node* copyOfB = Node::FromObject(copied->FindObject(b->GetObjectId()));
  ASSERT_NE(copyOfB, nullptr);
  EXPECT_NE(copyOfB, b);
  EXPECT_EQ(copyOfB->GetName(), b->GetName());
  EXPECT_EQ(copyOfB->GetParentId(), a->GetObjectId());
  EXPECT_EQ(copy->GetRootNode()->GetObjectId(), root->GetObjectId());

  // With true as the second argument the copy has an empty object store.
  std::unique_ptr<DocumentScene> environment(document->CreateCopy(DocumentScene::kMaterialPreviewThread, true));
  ASSERT_NE(environment, nullptr);
  EXPECT_EQ(environment->GetClassLibrary()->GetObjectCount(), 0);
}

TEST_F(DocumentSceneGraphTest, ACopyWithoutRootHasNoNodes) {
  auto document = NewScene();
  // The real root is still in the store, but the stored id no longer leads to it. The copy follows
  // that id and therefore ends up with 0 objects.
  document->GetAttributes()->SetInt32(DocumentScene::kRootNodeId, 4711);
  std::unique_ptr<DocumentScene> copy(document->CreateCopy(DocumentScene::kOfflineRenderer, false));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetClassLibrary()->GetObjectCount(), 0);
}

TEST_F(DocumentSceneGraphTest, WriteThenReadRestoresTheTree) {
  auto document = NewScene();
  Node* root = Node::FromObject(document->GetRootNode());
  Node* a = AddGroup(*document, root, Vector{1.0, 0.0, 0.0, 0.0});
  AddGroup(*document, a, Vector{0.0, 2.0, 0.0, 0.0});
  document->FinishSceneEdit();
  MemoryStream stream;
  ASSERT_TRUE(document->Write(stream));
  // Writing leaves the position behind the last byte, and reading starts at the current one.
  stream.SetPosition(0);
  // No InitDefaults here: Read alone has to set up the store and the attributes.
  DocumentScene read(DocumentScene::kUser);
  ASSERT_TRUE(read.Read(stream));
  ASSERT_NE(read.GetRootNode(), nullptr);
  EXPECT_EQ(read.GetRootNode()->GetObjectId(), root->GetObjectId());
  Node* readA = Node::FromObject(read.GetClassLibrary()->FindObject(a->GetObjectId()));
  ASSERT_NE(readA, nullptr);
  EXPECT_EQ(readA->GetName(), a->GetName());
  EXPECT_EQ(readA->GetParentId(), root->GetObjectId());
  ExpectSameContainers(*read.GetAttributes(), *document->GetAttributes());
}

TEST_F(DocumentSceneGraphTest, SelectionCenterAveragesTopSelectedNodes) {
  auto document = NewScene();
  Node* root = Node::FromObject(document->GetRootNode());
  Node* a = AddGroup(*document, root, Vector{2.0, 0.0, 0.0, 0.0});
  Node* b = AddGroup(*document, root, Vector{0.0, 4.0, 0.0, 0.0});
  Node* childOfA = AddGroup(*document, a, Vector{0.0, 0.0, 8.0, 0.0});
  document->FinishSceneEdit();
  ClassLibrary* objects = document->GetClassLibrary();

  objects->SelectOnly(0, a, nullptr);
  EXPECT_TRUE(document->UpdateSelectionCenter(false));
  EXPECT_EQ(document->GetSelectionCenter().x, 2.0);

  // A selected child of a selected node does not count.
  objects->AddToSelection(0, childOfA, nullptr);
  objects->AddToSelection(0, b, nullptr);
  EXPECT_TRUE(document->UpdateSelectionCenter(false)) << "a centre, though not stored";
  EXPECT_EQ(document->GetSelectionCenter().x, 2.0);
  // The forced update averages A at (2, 0, 0) and B at (0, 4, 0) to (1, 2, 0). If A's child
  // counted, its offset of 8 would show up in z.
  document->UpdateSelectionCenter(true);
  EXPECT_EQ(document->GetSelectionCenter().x, 1.0);
  EXPECT_EQ(document->GetSelectionCenter().y, 2.0);
  EXPECT_EQ(document->GetSelectionCenter().z, 0.0);
  EXPECT_EQ(document->GetSelectionCenter().w, 1.0);

  // One node in pivot mode keeps the centre unless forced.
  objects->SelectOnly(0, b, nullptr);
  // B is now selected alone. Without force the old x of 1 stays; with force the centre moves to
  // B's own place, (0, 4).
  document->GetAttributes()->SetBool(DocumentScene::kPivotModeId, true);
  document->UpdateSelectionCenter(false);
  EXPECT_EQ(document->GetSelectionCenter().x, 1.0);
  document->UpdateSelectionCenter(true);
  EXPECT_EQ(document->GetSelectionCenter().x, 0.0);
  EXPECT_EQ(document->GetSelectionCenter().y, 4.0);

  objects->DeselectAll(0, nullptr);
  // An empty selection returns false and sets the centre back to 0 even without force.
  EXPECT_FALSE(document->UpdateSelectionCenter(false));
  EXPECT_EQ(document->GetSelectionCenter().y, 0.0);
  EXPECT_EQ(document->CountSelectedObjects(), 0);

  // The root alone has no centre: nothing counts.
  objects->SelectOnly(0, root, nullptr);
  EXPECT_FALSE(document->UpdateSelectionCenter(true));
  EXPECT_EQ(document->GetSelectionCenter().x, 0.0);
}

TEST_F(DocumentSceneGraphTest, AReSortMovesTheCurrentCentreButACopyDoesNot) {
  auto document = NewScene();
  Node* root = Node::FromObject(document->GetRootNode());
  Node* a = AddGroup(*document, root, Vector{2.0, 0.0, 0.0, 0.0});
  Node* b = AddGroup(*document, root, Vector{0.0, 4.0, 0.0, 0.0});
  document->FinishSceneEdit();
  document->GetClassLibrary()->SelectOnly(0, a, nullptr);
  document->GetClassLibrary()->AddToSelection(0, b, nullptr);
  services.currentDocument = document.get();

  // Without the user interface's consent the centre stays.
  document->FinishSceneEdit();
  EXPECT_EQ(document->GetSelectionCenter().x, 0.0);

  // The flag is not enough on its own: the copy is not the current document, so finishing an edit
  // in it leaves the centre at 0.
  services.keepsSelectionCenter = true;
  std::unique_ptr<DocumentScene> copy(document->CreateCopy(DocumentScene::kOfflineRenderer, false));
  ASSERT_NE(copy, nullptr);
  copy->FinishSceneEdit();
  EXPECT_EQ(document->GetSelectionCenter().x, 0.0);

  // Now the document is the current one and the flag is set, so the centre of (2, 0) and (0, 4) is
  // stored as (1, 2).
  document->FinishSceneEdit();
  EXPECT_EQ(document->GetSelectionCenter().x, 1.0);
  EXPECT_EQ(document->GetSelectionCenter().y, 2.0);
}

}  // namespace
}  // namespace QEL::test
