// The deformers of FBX meshes built in memory through the layer, converted onto a mesh node of
// a fresh document.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../document/DocumentFixture.h"
#include "application/exchange/fbx/ImportFBX.h"
#include "library/data/CustomDataBlend.h"
#include "library/data/CustomDataSkin.h"
#include "library/data/CustomDataVertexCache.h"
#include "library/data/Link.h"
#include "library/data/LinkRegistry.h"
#include "library/geometry/NodeSurfacePolyEdit.h"
#include "library/nodes/modifiers/NodeModifierBlend.h"
#include "library/nodes/modifiers/NodeModifierSkin.h"
#include "library/nodes/modifiers/NodeModifierVertexCache.h"
#include "platform/fbx/FbxSdk.h"
#include "support/MayaCacheWriter.h"

namespace QEL {
namespace {

// Both the importer's scale and the factor in the expected values: a file coordinate of 10 is
// expected as 0.1.
constexpr double kScale = 0.01;

// Builds an FBX scene in memory with one node, "body", whose mesh has four points, beside a fresh
// document holding an empty target surface. A test adds deformers to the mesh with the helpers,
// calls one conversion pass of the importer directly and reads the modifiers from the target's
// tags. Skins need two passes: ConvertSkin leaves a record on the FBX skin, and LinkSkinBones uses
// it up once the bones have nodes. The helpers attach to whatever mesh the field holds at that
// moment, so a test that replaces the mesh does so first.
class FbxDeformerImport : public test::DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    RegisterLinkKinds();
    document = NewScene();
    services.currentDocument = document.get();
    target = NodeSurfacePolyEdit::Create(document.get());
    ASSERT_NE(target, nullptr);
    document->GetClassLibrary()->AddObject(target, nullptr);
    Node::AddChild(Node::FromObject(document->GetRootNode()), target, nullptr);
    importer.scale = kScale;
    manager = FbxManager::Create();
    scene = FbxScene::Create(manager, "");
    meshNode = FbxNode::Create(scene, "body");
    mesh = FbxMesh::Create(scene, "body");
    meshNode->SetNodeAttribute(mesh);
    scene->GetRootNode()->AddChild(meshNode);
    mesh->InitControlPoints(4);
    // Point 2 is (2, 12, 22). No two points share a coordinate, so a wrong index or a swapped axis
    // shows up.
    for (int i = 0; i < 4; ++i) mesh->SetControlPointAt(FbxVector4(i, 10.0 + i, 20.0 + i), i);
  }
  void TearDown() override {
    // The path is empty unless WriteCache ran, and then there is nothing to remove.
    if (!cacheFolder.empty()) std::filesystem::remove_all(cacheFolder);
    // Skin records the test did not hand to the second pass are freed here.
    for (int i = 0; i < scene->GetSrcObjectCount(); ++i) {
      FbxObject* object = scene->GetSrcObject(i);
      // Deletes records on skins alone; those on nodes come from GiveRecord and belong to the
      // records field. A skin that was linked or not converted has a null record, which delete
      // accepts.
      if (object->Is<FbxSkin>()) delete ImportFBX::GetRecord(object);
      object->SetUserDataPtr(object->GetUniqueID(), nullptr);
    }
    // Has to follow the loop above, which still reads the scene's objects.
    manager->Destroy();
    // Cleared before the document is destroyed, so the services do not keep a pointer to a dead
    // one.
    services.currentDocument = nullptr;
    document.reset();
    DocumentFixture::TearDown();
  }

  // The target's modifiers of one kind, in tag order. The class id is compared exactly, which is
  // what makes the static cast valid.
  template <typename T>
  std::vector<T*> Tags() const {
    std::vector<T*> found;
    for (std::int32_t i = 0; i < target->GetTagCount(); ++i) {
      if (target->GetTag(i)->GetClassId() == T::kClassId) found.push_back(static_cast<T*>(target->GetTag(i)));
    }
    return found;
  }

  // With indices the shape is sparse: points[k] replaces the mesh point indices[k]. Without them
  // the points stand for the mesh's points from 0 on.
  FbxShape* Shape(const char* name, std::vector<FbxVector4> points, std::vector<int> indices = {}) {
    FbxShape* shape = FbxShape::Create(scene, name);
    shape->InitControlPoints(static_cast<int>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) shape->SetControlPointAt(points[i], static_cast<int>(i));
    shape->mIndices = std::move(indices);
    return shape;
  }

  // The percentage is the channel's current setting, separate from the full weight given with each
  // target shape.
  FbxBlendShapeChannel* Channel(FbxBlendShape* blend, const char* name, double percent) {
    FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(scene, name);
    channel->DeformPercent.Set(percent);
    blend->AddBlendShapeChannel(channel);
    return channel;
  }

  // The node has no skeleton attribute; for the skin passes it is enough that a cluster links to
  // it.
  FbxNode* Bone(const char* name) {
    FbxNode* bone = FbxNode::Create(scene, name);
    scene->GetRootNode()->AddChild(bone);
    return bone;
  }

  // The link may be null, which makes a cluster that ConvertSkin leaves out.
  FbxCluster* Cluster(FbxSkin* skin, FbxNode* link, FbxCluster::ELinkMode mode = FbxCluster::eNormalize) {
    FbxCluster* cluster = FbxCluster::Create(scene, "");
    cluster->SetLink(link);
    cluster->SetLinkMode(mode);
    skin->AddCluster(cluster);
    return cluster;
  }

  FbxSkin* Skin() {
    FbxSkin* skin = FbxSkin::Create(scene, "");
    mesh->AddDeformer(skin);
    return skin;
  }

  // The deformer is active from the start. The file named here is not written by the fixture;
  // WriteCache puts a real name in its place. The channel name must match the one WriteCache gives
  // its samples.
  FbxVertexCacheDeformer* VertexCache(FbxCache::EFileFormat format) {
    FbxVertexCacheDeformer* deformer = FbxVertexCacheDeformer::Create(scene, "");
    FbxCache* cache = FbxCache::Create(scene, "");
    cache->SetCacheFileFormat(format);
    cache->SetCacheFileName("body.xml", "/nowhere/body.xml");
    deformer->SetCache(cache);
    deformer->Channel.Set(FbxString("bodyShape"));
    mesh->AddDeformer(deformer);
    return deformer;
  }

  // A mesh of four points in the node's place, free of the deformers of earlier cases.
  void FreshMesh() {
    mesh = FbxMesh::Create(scene, "body");
    mesh->InitControlPoints(4);
    // ConvertVertexCache is given the node and reaches the mesh through it, so setting the field
    // alone would not be enough.
    meshNode->SetNodeAttribute(mesh);
  }

  // A Maya cache of the mesh's four points written for the test, named by the deformer's cache.
  // Sample k moves point j to (k + j, 2k, -j) / 2.
  void WriteCache(FbxVertexCacheDeformer* deformer, bool perFrame, std::int32_t start, std::int32_t end) {
    // The process id keeps test processes running side by side out of each other's folder.
    cacheFolder = std::filesystem::temp_directory_path() / ("vantor_fbx_cache_" + std::to_string(::getpid()));
    std::filesystem::create_directories(cacheFolder);
    ::test::MayaCache cache;
    cache.perFrame = perFrame;
    ::test::MayaCacheChannel channel{"bodyShape", false, start, end, 250, {}};
    // Samples lie 250 ticks apart: 6000 to 18000 gives 12000 / 250 + 1 = 49. At most 100 are
    // written, while the channel still declares the whole range, so a cache of millions of frames
    // can be described by a small file.
    for (std::int64_t k = 0; start + k * 250 <= end && k < 100; ++k) {
      std::vector<double> points;
      for (int j = 0; j < 4; ++j) {
        // Sample 2 puts point 1 at (1.5, 2, -0.5).
        for (double v : {(k + j) / 2.0, k * 1.0, -j / 2.0}) points.push_back(v);
      }
      channel.samples.push_back(points);
    }
    cache.channels.push_back(channel);
    const std::string base = (cacheFolder / (perFrame ? "frames" : "body")).string();
    ::test::WriteMayaCache(base, cache);
    deformer->GetCache()->SetCacheFileName("", (base + ".xml").c_str());
  }

  // What the node walk leaves in a converted node's user data.
  void GiveRecord(FbxNode* node, BaseClass* object) {
    // The FBX node keeps a raw pointer to the record, so each record is allocated on its own: its
    // address survives the growth of the vector.
    records.push_back(std::make_unique<ImportFBXRecord>());
    records.back()->object = object;
    node->SetUserDataPtr(node->GetUniqueID(), records.back().get());
  }

  // A plain group is enough as a joint, because the links accept a node of that kind.
  Node* AddJoint() {
    Node* joint = NodeGroup::Create(document.get());
    // The fatal ASSERT form needs a function returning void, so a failure is only noted here.
    EXPECT_NE(joint, nullptr);
    document->GetClassLibrary()->AddObject(joint, nullptr);
    Node::AddChild(Node::FromObject(document->GetRootNode()), joint, nullptr);
    return joint;
  }

  // Lengths are scaled and z changes sign: (1, 2, 3) in the file is expected as (0.01, 0.02,
  // -0.03) with w 1.
  static void ExpectPoint(const Vector& actual, const FbxVector4& file) {
    EXPECT_DOUBLE_EQ(actual.x, file[0] * kScale);
    EXPECT_DOUBLE_EQ(actual.y, file[1] * kScale);
    EXPECT_DOUBLE_EQ(actual.z, -file[2] * kScale);
    EXPECT_EQ(actual.w, 1.0);
  }

  // Compares cell by cell within a few units of rounding and names the row and column that differ.
  static void ExpectMatrix(const Matrix& actual, const Matrix& expected) {
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) EXPECT_DOUBLE_EQ(actual.m[r][c], expected.m[r][c]) << r << "," << c;
    }
  }

  std::unique_ptr<DocumentScene> document;
  // Not deleted by the fixture; valid only while the document lives.
  NodeSurfacePolyEdit* target = nullptr;
  ImportFBX importer;
  FbxManager* manager = nullptr;
  FbxScene* scene = nullptr;
  FbxNode* meshNode = nullptr;
  FbxMesh* mesh = nullptr;
  // Owns the records set by GiveRecord, which outlast the FBX nodes pointing at them because
  // TearDown destroys the manager first.
  std::vector<std::unique_ptr<ImportFBXRecord>> records;
  std::filesystem::path cacheFolder;
};

// The frame rate the import reads the caches at, put back for the other tests.
class GlobalTimeMode {
 public:
  // The old mode is read in the initializer list, before the body replaces it.
  explicit GlobalTimeMode(FbxTime::EMode mode) : saved(FbxTime::GetGlobalTimeMode()) { FbxTime::SetGlobalTimeMode(mode); }
  // A copy would put the mode back a second time, at its own end.
  GlobalTimeMode(const GlobalTimeMode&) = delete;
  GlobalTimeMode& operator=(const GlobalTimeMode&) = delete;
  // Runs on an early return from a failed assertion too, so the rate does not leak into the next
  // test.
  ~GlobalTimeMode() { FbxTime::SetGlobalTimeMode(saved); }

 private:
  FbxTime::EMode saved;
};

TEST_F(FbxDeformerImport, BlendShapeChannelsAndShapesBecomeOneBlendModifier) {
  FbxBlendShape* blend = FbxBlendShape::Create(scene, "");
  mesh->AddDeformer(blend);
  FbxBlendShapeChannel* smile = Channel(blend, "Smile", 25.0);
  const std::vector<FbxVector4> half = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  const std::vector<FbxVector4> full = {{-1, -2, -3}, {-4, -5, -6}, {-7, -8, -9}, {-10, -11, -12}};
  smile->AddTargetShape(Shape("SmileHalf", half), 50.0);
  smile->AddTargetShape(Shape("SmileFull", full), 100.0);
  // A channel whose name was used before is dropped whole: neither its shape nor its 90 percent
  // may turn up below.
  Channel(blend, "Smile", 90.0)->AddTargetShape(Shape("Repeated", full), 100.0);
  FbxBlendShapeChannel* blink = Channel(blend, "Blink", 60.0);
  // A sparse shape moving point 2 (and naming a point the mesh lacks), and one shorter than the mesh.
  blink->AddTargetShape(Shape("BlinkSparse", {{30, 31, 32}, {40, 41, 42}}, {2, 9}), 70.0);
  // One point for a mesh of four: point 0 moves and points 1 to 3 come from the mesh.
  blink->AddTargetShape(Shape("BlinkShort", {{50, 51, 52}}), 100.0);

  importer.ConvertBlendShapes(document.get(), mesh, target);

  const std::vector<NodeModifierBlend*> modifiers = Tags<NodeModifierBlend>();
  ASSERT_EQ(modifiers.size(), 1u);
  // The modifier must also be registered in the document under its own id, besides hanging on the
  // node as a tag.
  EXPECT_EQ(document->GetClassLibrary()->FindObject(modifiers[0]->GetObjectId()), modifiers[0]);
  const CustomDataBlend* data = modifiers[0]->GetBlend();
  ASSERT_NE(data, nullptr);
  const OwnedList<BlendChannel>& channels = data->GetChannels();
  ASSERT_EQ(channels.GetCount(), 2);
  EXPECT_EQ(channels[0]->name, String(u"Smile"));
  EXPECT_EQ(channels[1]->name, String(u"Blink"));

  // The full positions expected for each shape, in file coordinates; ExpectPoint scales and
  // mirrors them.
  const struct {
    std::int32_t channel;
    std::int32_t shape;
    const char16_t* name;
    double fullWeight;
    std::vector<FbxVector4> points;
  } shapes[] = {
      {0, 0, u"SmileHalf", 50.0, half},
      {0, 1, u"SmileFull", 100.0, full},
      {1, 0, u"BlinkSparse", 70.0, {mesh->GetControlPointAt(0), mesh->GetControlPointAt(1), {30, 31, 32}, mesh->GetControlPointAt(3)}},
      {1, 1, u"BlinkShort", 100.0, {{50, 51, 52}, mesh->GetControlPointAt(1), mesh->GetControlPointAt(2), mesh->GetControlPointAt(3)}},
  };
  EXPECT_EQ(channels[0]->targets.GetCount(), 2);
  EXPECT_EQ(channels[1]->targets.GetCount(), 2);
  for (const auto& expected : shapes) {
    SCOPED_TRACE(String(expected.name).ToUtf8());
    ASSERT_LT(expected.shape, channels[expected.channel]->targets.GetCount());
    const BlendTarget& shape = *channels[expected.channel]->targets[expected.shape];
    EXPECT_EQ(shape.name, String(expected.name));
    EXPECT_EQ(shape.fullWeight, expected.fullWeight);
    ASSERT_EQ(shape.positions.GetCount(), 4);
    for (std::int32_t i = 0; i < 4; ++i) ExpectPoint(shape.positions[i], expected.points[static_cast<std::size_t>(i)]);
  }

  // The settings of a channel sit at the channel's own place, after the repeated name too.
  const struct {
    std::int32_t index;
    double percent;
  } settings[] = {{0, 25.0}, {1, 60.0}};
  // Blink is the third channel in the file but sits at index 1, since the repeated Smile takes no
  // place.
  for (const auto& expected : settings) {
    const DataContainer* container = modifiers[0]->GetChannelContainer(expected.index);
    ASSERT_NE(container, nullptr) << expected.index;
    EXPECT_TRUE(container->GetBool(NodeModifierBlend::kChannelEnabledId));
    EXPECT_EQ(container->GetFloat64(NodeModifierBlend::kChannelValueId), expected.percent);
  }
  // The dropped channel leaves no settings behind either.
  EXPECT_EQ(modifiers[0]->GetChannelContainer(2), nullptr);
}

TEST_F(FbxDeformerImport, EveryBlendDeformerGetsItsOwnModifierButOnlyWhenThereIsAShapeAndAPoint) {
  FbxBlendShape* first = FbxBlendShape::Create(scene, "");
  FbxBlendShape* second = FbxBlendShape::Create(scene, "");
  mesh->AddDeformer(first);
  mesh->AddDeformer(second);
  Channel(first, "Empty", 0.0);
  Channel(second, "Open", 10.0);

  importer.ConvertBlendShapes(document.get(), mesh, target);
  // Two blend deformers with channels but not one target shape between them make no modifier.
  EXPECT_TRUE(Tags<NodeModifierBlend>().empty());

  // This shape lets the conversion run, yet it hangs on a second channel called Open. That channel
  // is dropped as a repeat, so the modifier keeps the first Open with no targets.
  Channel(second, "Open", 10.0)->AddTargetShape(Shape("Wide", {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}}));
  importer.ConvertBlendShapes(document.get(), mesh, target);
  const std::vector<NodeModifierBlend*> modifiers = Tags<NodeModifierBlend>();
  // One shape anywhere on the mesh is enough for both deformers to be converted, including the one
  // whose channel is empty.
  ASSERT_EQ(modifiers.size(), 2u);
  EXPECT_EQ(modifiers[0]->GetBlend()->GetChannels().GetCount(), 1);
  EXPECT_EQ(modifiers[1]->GetBlend()->GetChannels().GetCount(), 1);
  EXPECT_EQ(modifiers[1]->GetBlend()->GetChannels()[0]->targets.GetCount(), 0);

  // A mesh without points adds nothing, so the count stays at the two modifiers made before.
  mesh->InitControlPoints(0);
  importer.ConvertBlendShapes(document.get(), mesh, target);
  EXPECT_EQ(Tags<NodeModifierBlend>().size(), 2u);
}

TEST_F(FbxDeformerImport, SkinClustersWithLinksBecomeBonesOfOneSkinModifier) {
  FbxSkin* skin = Skin();
  FbxCluster* arm = Cluster(skin, Bone("arm"), FbxCluster::eAdditive);
  arm->AddControlPointIndex(0, 0.25);
  // Valid indices are 0 to 3, so this influence is dropped and the next one moves up to place 1.
  arm->AddControlPointIndex(4, 1.0);  // past the mesh's last point
  arm->AddControlPointIndex(1, 0.75);
  FbxAMatrix transform(FbxVector4(1, 2, 3), FbxVector4(0, 0, 0), FbxVector4(1, 1, 1));
  // Rotation and scale make this matrix differ from its inverse in more than the translation.
  FbxAMatrix link(FbxVector4(10, 20, 30), FbxVector4(0, 90, 0), FbxVector4(2, 2, 2));
  FbxAMatrix associate(FbxVector4(5, 6, 7), FbxVector4(0, 0, 0), FbxVector4(1, 1, 1));
  arm->SetTransformMatrix(transform);
  arm->SetTransformLinkMatrix(link);
  arm->SetTransformAssociateModelMatrix(associate);
  // Without a link the cluster gives no bone, but it still uses up cluster index 1.
  Cluster(skin, nullptr)->AddControlPointIndex(2, 1.0);
  FbxCluster* hand = Cluster(skin, Bone("hand"), FbxCluster::eTotalOne);
  hand->AddControlPointIndex(3, 1.0);
  FbxAMatrix parent(FbxVector4(0, 1, 0), FbxVector4(0, 0, 0), FbxVector4(1, 1, 1));
  hand->SetTransformParentMatrix(parent);

  importer.ConvertSkin(document.get(), mesh, target);

  const std::vector<NodeModifierSkin*> modifiers = Tags<NodeModifierSkin>();
  ASSERT_EQ(modifiers.size(), 1u);
  EXPECT_EQ(document->GetClassLibrary()->FindObject(modifiers[0]->GetObjectId()), modifiers[0]);
  // The record on the skin is how LinkSkinBones later finds the modifier.
  EXPECT_EQ(ImportFBX::GetRecordObject(skin), modifiers[0]);
  const CustomDataSkin* data = modifiers[0]->GetSkin();
  ASSERT_NE(data, nullptr);
  // Mode 1 comes from the first cluster, which is additive; the hand's own mode has no say.
  EXPECT_EQ(data->GetMode(), 1);
  ExpectMatrix(data->GetTransform(), ImportFBX::ToMatrix(ImportFBX::MirrorZ(ImportFBX::GetGeometricMatrix(meshNode))));
  ASSERT_EQ(data->GetBones().GetCount(), 2);

  const SkinBone& first = *data->GetBones()[0];
  EXPECT_EQ(first.joint, 0);
  ASSERT_EQ(first.influences.GetCount(), 2);
  EXPECT_EQ(first.influences[0].vertex, 0);
  EXPECT_EQ(first.influences[0].weight, 0.25);
  EXPECT_EQ(first.influences[1].vertex, 1);
  EXPECT_EQ(first.influences[1].weight, 0.75);
  FbxAMatrix scaledTransform = transform;
  // Only the translation takes the import scale; the rotation and the matrix's own scale stay as
  // they are.
  scaledTransform.SetT(FbxVector4(1 * kScale, 2 * kScale, 3 * kScale));
  FbxAMatrix scaledLink = link;
  scaledLink.SetT(FbxVector4(10 * kScale, 20 * kScale, 30 * kScale));
  ExpectMatrix(first.matrices[0], ImportFBX::ToMatrix(ImportFBX::MirrorZ(scaledTransform)));
  // The link matrix is stored inverted, after its translation has been scaled.
  ExpectMatrix(first.matrices[1], ImportFBX::ToMatrix(ImportFBX::MirrorZ(scaledLink.Inverse())));
  // The associate matrix is expected with its translation unscaled, unlike the two before it.
  ExpectMatrix(first.matrices[2], ImportFBX::ToMatrix(ImportFBX::MirrorZ(associate)));
  EXPECT_FALSE(first.flag);

  const SkinBone& second = *data->GetBones()[1];
  // The joint number is the cluster's index in the file, not the bone's place in the list: arm is
  // 0, the cluster without a link was 1, hand is 2.
  EXPECT_EQ(second.joint, 2);
  ASSERT_EQ(second.influences.GetCount(), 1);
  EXPECT_EQ(second.influences[0].vertex, 3);
  // The parent matrix goes to slot 3, unscaled too, and this bone has its flag set while the arm,
  // given no parent matrix, has not.
  ExpectMatrix(second.matrices[3], ImportFBX::ToMatrix(ImportFBX::MirrorZ(parent)));
  EXPECT_TRUE(second.flag);
}

TEST_F(FbxDeformerImport, TheFirstClusterLinkModeSetsTheModeOfEverySkin) {
  const struct {
    FbxCluster::ELinkMode link;
    std::int32_t mode;
  } cases[] = {{FbxCluster::eNormalize, 0}, {FbxCluster::eAdditive, 1}, {FbxCluster::eTotalOne, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    mesh = FbxMesh::Create(scene, "");
    mesh->InitControlPoints(1);
    // A skin without clusters stands first, to show that it makes no modifier and does not settle
    // the mode.
    Skin();
    FbxSkin* first = Skin();
    Cluster(first, Bone("a"), c.link);
    Cluster(first, Bone("b"), FbxCluster::eAdditive);
    // This skin asks for normalizing, yet it takes the mode of the earlier skin's first cluster:
    // with eTotalOne there, both end at 2.
    Cluster(Skin(), Bone("c"), FbxCluster::eNormalize);
    // Modifiers of earlier cases stay on the target, so each case counts from here.
    const std::size_t before = Tags<NodeModifierSkin>().size();

    importer.ConvertSkin(document.get(), mesh, target);

    const std::vector<NodeModifierSkin*> modifiers = Tags<NodeModifierSkin>();
    ASSERT_EQ(modifiers.size(), before + 2);
    EXPECT_EQ(modifiers[before]->GetSkin()->GetMode(), c.mode);
    EXPECT_EQ(modifiers[before + 1]->GetSkin()->GetMode(), c.mode);
    EXPECT_EQ(modifiers[before]->GetSkin()->GetBones().GetCount(), 2);
  }
}

TEST_F(FbxDeformerImport, AnActiveVertexCacheTakesTheSkinsPlace) {
  Cluster(Skin(), Bone("arm"))->AddControlPointIndex(0, 1.0);
  FbxVertexCacheDeformer* cache = VertexCache(FbxCache::eMayaCache);

  importer.ConvertSkin(document.get(), mesh, target);
  // The cache's file was not written; being active is enough to hold the skin back.
  EXPECT_TRUE(Tags<NodeModifierSkin>().empty());

  cache->Active.Set(false);
  importer.ConvertSkin(document.get(), mesh, target);
  EXPECT_EQ(Tags<NodeModifierSkin>().size(), 1u);
}

TEST_F(FbxDeformerImport, SkinsWithoutClustersMakeNothing) {
  Skin();
  importer.ConvertSkin(document.get(), mesh, target);
  EXPECT_EQ(target->GetTagCount(), 0);
  // No record is left on the skin, so the linking pass has nothing to pick up from it.
  EXPECT_EQ(ImportFBX::GetRecord(mesh->GetDeformer(0)), nullptr);
}

TEST_F(FbxDeformerImport, BoneLinksReachTheJointsMadeForTheClustersLinkNodes) {
  FbxSkin* skin = Skin();
  FbxNode* arm = Bone("arm");
  FbxNode* unconverted = Bone("elbow");
  FbxNode* hand = Bone("hand");
  Cluster(skin, arm)->AddControlPointIndex(0, 1.0);
  Cluster(skin, unconverted)->AddControlPointIndex(1, 1.0);
  Cluster(skin, hand)->AddControlPointIndex(2, 1.0);
  importer.ConvertSkin(document.get(), mesh, target);
  ASSERT_EQ(Tags<NodeModifierSkin>().size(), 1u);
  NodeModifierSkin* modifier = Tags<NodeModifierSkin>()[0];
  Node* armJoint = AddJoint();
  Node* handJoint = AddJoint();
  GiveRecord(arm, armJoint);
  // A record without an object is what a bone has when no node was made for it.
  GiveRecord(unconverted, nullptr);
  GiveRecord(hand, handJoint);

  importer.LinkSkinBones(mesh);

  const DataContainer* group = modifier->GetLevel3Attributes();
  // One item for each cluster, at the cluster's index, so the unconverted elbow leaves a null at 1
  // and the hand stays at 2.
  ASSERT_EQ(group->GetArrayCount(NodeModifierSkin::kJointLinksId), 3);
  EXPECT_EQ(modifier->GetJoint(0), armJoint);
  EXPECT_EQ(group->GetArrayItemLink(NodeModifierSkin::kJointLinksId, 1), nullptr);
  EXPECT_EQ(modifier->GetJoint(2), handJoint);
  const Link* link = group->GetArrayItemLink(NodeModifierSkin::kJointLinksId, 0);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetClassId(), 0x7100);
  // The link counts as owned by the node carrying the modifier, not by the modifier itself.
  EXPECT_EQ(link->GetOwner(document.get()), target);
  // Linking uses the record up and clears the skin's pointer to it, so TearDown does not free it
  // again.
  EXPECT_EQ(ImportFBX::GetRecord(skin), nullptr);

  // The record is gone, so a second pass over the same mesh changes nothing.
  GiveRecord(unconverted, AddJoint());
  importer.LinkSkinBones(mesh);
  EXPECT_EQ(group->GetArrayItemLink(NodeModifierSkin::kJointLinksId, 1), nullptr);
}

TEST_F(FbxDeformerImport, OnlyALaterClusterLinkedLeavesTheEarlierItemsEmpty) {
  FbxSkin* skin = Skin();
  FbxNode* hand = Bone("hand");
  Cluster(skin, Bone("arm"))->AddControlPointIndex(0, 1.0);
  Cluster(skin, hand)->AddControlPointIndex(1, 1.0);
  importer.ConvertSkin(document.get(), mesh, target);
  NodeModifierSkin* modifier = Tags<NodeModifierSkin>()[0];
  Node* joint = AddJoint();
  // The arm gets no record at all, where the test before gave its bone a record with no object;
  // both leave an empty item.
  GiveRecord(hand, joint);

  importer.LinkSkinBones(mesh);

  const DataContainer* group = modifier->GetLevel3Attributes();
  // The array still reaches from 0 to the linked index, so the joint at 1 does not slide down to
  // 0.
  ASSERT_EQ(group->GetArrayCount(NodeModifierSkin::kJointLinksId), 2);
  EXPECT_EQ(group->GetArrayItemLink(NodeModifierSkin::kJointLinksId, 0), nullptr);
  EXPECT_EQ(modifier->GetJoint(1), joint);
}

TEST_F(FbxDeformerImport, ACacheThatCannotBeOpenedIsSwitchedOffAndAddsNoModifier) {
  const struct {
    FbxCache::EFileFormat format;
    FbxCache::EFileFormat after;
  } cases[] = {
      {FbxCache::eMayaCache, FbxCache::eMayaCache},
      {FbxCache::eMaxPointCacheV2, FbxCache::eMayaCache},
      {FbxCache::eUnknownFileFormat, FbxCache::eUnknownFileFormat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    mesh = FbxMesh::Create(scene, "");
    mesh->InitControlPoints(2);
    meshNode->SetNodeAttribute(mesh);
    FbxVertexCacheDeformer* deformer = VertexCache(c.format);
    document->GetAttributes()->SetInt32(DocumentScene::kSceneEndId, 10);

    importer.ConvertVertexCache(meshNode, target);

    // Switching the deformer off is what lets ConvertSkin make a skin afterwards.
    EXPECT_FALSE(deformer->Active.Get());
    EXPECT_EQ(deformer->GetCache()->GetCacheFileFormat(), c.after);
    EXPECT_EQ(target->GetTagCount(), 0);
    // The scene end moves only for a cache that was read.
    EXPECT_EQ(document->GetAttributes()->GetInt32(DocumentScene::kSceneEndId), 10);
  }
}

TEST_F(FbxDeformerImport, AFailedCacheHandsALaterBuildToTheSkin) {
  Cluster(Skin(), Bone("arm"))->AddControlPointIndex(0, 1.0);
  FbxVertexCacheDeformer* deformer = VertexCache(FbxCache::eMaxPointCacheV2);
  // A deformer without any cache object fails in the same way as one whose file is missing.
  deformer->SetCache(nullptr);

  importer.ConvertVertexCache(meshNode, target);
  EXPECT_FALSE(deformer->Active.Get());
  // Has to come after the cache pass: while the deformer was active the skin would have been
  // skipped.
  importer.ConvertSkin(document.get(), mesh, target);

  EXPECT_TRUE(Tags<NodeModifierVertexCache>().empty());
  EXPECT_EQ(Tags<NodeModifierSkin>().size(), 1u);
}

TEST_F(FbxDeformerImport, NodesWithoutMeshOrCacheAreLeftAlone) {
  FbxNode* empty = FbxNode::Create(scene, "empty");
  // In turn: a node without a mesh, a mesh without a cache deformer, a null node and a null mesh.
  // Each is accepted and does nothing.
  importer.ConvertVertexCache(empty, target);
  importer.ConvertVertexCache(meshNode, target);
  importer.ConvertVertexCache(nullptr, target);
  importer.LinkSkinBones(nullptr);
  EXPECT_EQ(target->GetTagCount(), 0);
}

TEST_F(FbxDeformerImport, AnOpenedCacheBecomesAVertexCacheModifierWithAFrameForEverySample) {
  // At 24 frames a second a frame is 250 of the cache's ticks, so 6000 falls on frame 24 and 18000
  // on frame 72.
  const GlobalTimeMode rate(FbxTime::eFrames24);
  // Two seconds from second 1, a sample every 1/24 second: 49 frames from frame 24.
  const struct {
    bool perFrame;
    std::int32_t playEnd;
    std::int32_t playEndAfter;
  } cases[] = {{false, 50, 72}, {true, 100, 100}};
  for (const auto& c : cases) {
    const bool perFrame = c.perFrame;
    SCOPED_TRACE(perFrame ? "file per frame" : "one file");
    // Replaces the mesh before VertexCache attaches to it; otherwise the second case would still
    // carry the first one's deformer.
    FreshMesh();
    FbxVertexCacheDeformer* deformer = VertexCache(FbxCache::eMayaCache);
    WriteCache(deformer, perFrame, 6000, 18000);
    document->GetAttributes()->SetInt32(DocumentScene::kSceneEndId, 30);
    // A play end of 50 lies before the last frame, 72, and is moved there; 100 lies after it and
    // stays.
    document->GetAttributes()->SetInt32(DocumentScene::kPlayEndId, c.playEnd);
    const std::size_t before = Tags<NodeModifierVertexCache>().size();

    importer.ConvertVertexCache(meshNode, target);

    EXPECT_TRUE(deformer->Active.Get());
    const std::vector<NodeModifierVertexCache*> modifiers = Tags<NodeModifierVertexCache>();
    ASSERT_EQ(modifiers.size(), before + 1);
    EXPECT_EQ(document->GetClassLibrary()->FindObject(modifiers.back()->GetObjectId()), modifiers.back());
    const CustomDataVertexCache* data = modifiers.back()->GetCache();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->GetFrames().GetCount(), 49);
    for (std::int32_t k = 0; k < 49; ++k) {
      const VertexCacheFrame& frame = *data->GetFrames()[k];
      // Frames are numbered by their time in the scene, not from 0: sample 0 is frame 24 and
      // sample 48 is frame 72.
      EXPECT_EQ(frame.frame, 24 + k);
      ASSERT_EQ(frame.positions.GetCount(), 4);
      // For k = 2 and j = 1 the file holds (1.5, 2, -0.5), which is expected as (0.015, 0.02,
      // 0.005).
      for (std::int32_t j = 0; j < 4; ++j) ExpectPoint(frame.positions[j], FbxVector4((k + j) / 2.0, k, -j / 2.0));
    }
    // The end frames move out to the cache's last frame; a later play end stays.
    EXPECT_EQ(document->GetAttributes()->GetInt32(DocumentScene::kSceneEndId), 72);
    EXPECT_EQ(document->GetAttributes()->GetInt32(DocumentScene::kPlayEndId), c.playEndAfter);
    EXPECT_EQ(importer.GetMessageCount(), 0);
  }
}

TEST_F(FbxDeformerImport, ACacheOfMorePositionsThanTheLimitIsRefusedWithAnError) {
  const GlobalTimeMode rate(FbxTime::eFrames24);
  // 4194304 frames of the four points are the limit itself; one frame more is refused.
  const struct {
    std::int32_t end;
    bool refused;
  } cases[] = {{1048575750, false}, {1048576000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    // Messages are counted for each case, so each begins with a reset importer.
    importer.Reset();
    FreshMesh();
    FbxVertexCacheDeformer* deformer = VertexCache(FbxCache::eMayaCache);
    WriteCache(deformer, false, 0, c.end);
    document->GetAttributes()->SetInt32(DocumentScene::kSceneEndId, 10);
    const std::size_t before = Tags<NodeModifierVertexCache>().size();

    importer.ConvertVertexCache(meshNode, target);

    // A refused cache stays active, unlike one that could not be opened.
    EXPECT_TRUE(deformer->Active.Get());
    if (!c.refused) {
      EXPECT_EQ(Tags<NodeModifierVertexCache>().size(), before + 1);
      // The range passes the limit, but only the 100 samples WriteCache stored become frames.
      EXPECT_EQ(Tags<NodeModifierVertexCache>().back()->GetCache()->GetFrames().GetCount(), 100);
      EXPECT_EQ(importer.GetMessageCount(), 0);
      continue;
    }
    EXPECT_EQ(Tags<NodeModifierVertexCache>().size(), before);
    // The refusal comes without touching the scene's end, which keeps the 10 set above.
    EXPECT_EQ(document->GetAttributes()->GetInt32(DocumentScene::kSceneEndId), 10);
    ASSERT_EQ(importer.GetMessageCount(), 1);
    EXPECT_EQ(importer.GetMessage(0),
              String(u"ERROR: The vertex cache of 4194305 frames for 4 points is too large to import (limit 16777216 "
                     u"positions)."));
  }
}

}  // namespace
}  // namespace QEL
