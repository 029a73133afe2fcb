// OBJ and MTL files in and out, and a mesh as C source, on small texts written by the tests.
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../document/DocumentFixture.h"
#include "application/exchange/ExportOBJ.h"
#include "application/exchange/ImportOBJ.h"
#include "application/exchange/MeshSource.h"
#include "application/exchange/MtlMaterial.h"
#include "application/exchange/TextBuffer.h"
#include "application/exchange/WindowExportFBX.h"
#include "application/exchange/WindowExportOBJ.h"
#include "application/exchange/WindowImportFBX.h"
#include "application/exchange/WindowImportOBJ.h"
#include "library/core/Matrix.h"
#include "library/gui/Control.h"
#include "library/gui/ControlGripper.h"
#include "library/data/Link.h"
#include "library/data/LinkRegistry.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurface.h"
#include "library/geometry/NodeSurfacePolyEdit.h"
#include "library/nodes/NodeGroup.h"
#include "library/shading/MaterialUniversal.h"
#include "library/shading/TextureBitmap.h"
#include "support/ExchangeFiles.h"

namespace QEL {
namespace {

constexpr std::int32_t kCubeClass = 0x1521;
// Surfaces() selects by this id and not by a cast alone, because the cube object casts to
// NodeSurface too. In the round-trip test the scene holds both the original cube and the imported
// surface, and only the latter may be counted.
constexpr std::int32_t kEditableSurface = 0x1511;

// Gives each test an empty scene, set as the current document, and a scratch folder on disk. A
// test that wants a second scene assigns to scene and must set services.currentDocument straight
// after, since the assignment destroys the document that pointer still names.
class ObjExchange : public test::DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    RegisterLinkKinds();
    scene = NewScene();
    services.currentDocument = scene.get();
    // The process id keeps test processes that run side by side out of each other's files. Tests
    // within one process reuse the same name, which works because TearDown removes the folder
    // before the next SetUp creates it.
    folder = std::filesystem::temp_directory_path() / ("vantor-obj-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    // Cleared before the scene is destroyed, so that the services are not left pointing at a freed
    // document while it goes away or in the base class's TearDown.
    services.currentDocument = nullptr;
    scene.reset();
    // The overload taking an error code reports a failure instead of throwing it, so a file that
    // can't be removed neither fails the test nor skips the base TearDown below.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    DocumentFixture::TearDown();
  }

  // Binary mode writes line ends and separators exactly as the test spells them. The stream is a
  // temporary, closed and flushed at the end of its statement, so the file is complete by the time
  // the path is returned.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (folder / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Binary mode again, because the export tests compare the "\r\n" line ends literally. A file
  // that can't be opened comes back as an empty string, not as an error.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Scans and imports the text as the window does; the importer stays for its log.
  void Import(const std::string& text, ImportOBJ& importer) {
    importer.SetPath(String::FromUtf8(Write("in.obj", text).c_str()));
    // A failed ASSERT here leaves only this helper, not the test that called it. The caller runs
    // on with whatever the scene holds, so it still has to check the number of surfaces before
    // indexing them.
    ASSERT_TRUE(importer.ReadFile());
    importer.Parse(false, scene.get());
    // Drops the lines of the scan, so that what a test later finds with Logged() was written by
    // the import itself. Options such as swapYZ or scale have to be set before this helper is
    // called, since it scans and imports in one go.
    importer.ClearLog();
    ASSERT_TRUE(importer.ImportFile());
  }

  // Walks the scene's object list, not the node tree, so the result is in list order. The group
  // test relies on this when it takes the first surface as the one from the start of the file.
  std::vector<NodeSurface*> Surfaces() const {
    std::vector<NodeSurface*> found;
    ClassLibrary* objects = scene->GetClassLibrary();
    for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) {
      if (objects->GetObject(i)->GetClassId() == kEditableSurface)
        found.push_back(dynamic_cast<NodeSurface*>(objects->GetObject(i)));
    }
    return found;
  }
  // Gives null for a null node as well as for base geometry of another type. Callers that
  // dereference the result directly have asserted the number of surfaces first.
  static const CustomDataSurfacePoly* MeshOf(const NodeSurface* node) {
    return node ? dynamic_cast<const CustomDataSurfacePoly*>(node->GetBaseGeometry()) : nullptr;
  }
  bool Logged(const ImportOBJ& importer, const std::string& line) const {
    // placeholder
    for (std::int32_t i = 0; i < importer.GetLogCount(); ++i)
      if (importer.GetLog(i).ToUtf8() == line) return true;
    return false;
  }

  std::unique_ptr<DocumentScene> scene;
  std::filesystem::path folder;
};

// Each axis has three different values, and y and z differ within each position, so a reordered
// corner or a swapped axis can't go unnoticed. The text holds positions only; tests append their
// own faces and further lists, and these positions keep the numbers 1 to 3.
const std::string kTriangle = "v 1 2 3\nv 4 0 6\nv 0 8 1\n";

using test::ExchangeFile;

// The volume each piece of connected faces encloses, counted positive when its faces face
// outward as the program's own faces do (clockwise in its left-handed frame).
std::vector<double> PieceVolumes(const CustomDataSurfacePoly& mesh) {
  const SurfaceChannel* positions = mesh.GetChannel(0);
  // A union-find over position indices: each entry names another position of the same piece, and
  // an entry that names itself is the root. At first each position is a piece of its own.
  std::vector<std::int32_t> piece(static_cast<std::size_t>(positions->values.GetCount()));
  for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<std::int32_t>(i);
  const auto root = [&](std::int32_t i) {
    while (piece[static_cast<std::size_t>(i)] != i) i = piece[static_cast<std::size_t>(i)];
    return i;
  };
  // Joins the corners of each face, so faces that share a position index end up under one root.
  // Faces that only touch at equal coordinates stay apart. A triangle repeats its third corner in
  // the fourth place, which merely joins a piece with itself.
  for (std::int32_t f = 0; f < positions->corners.GetCount(); ++f) {
    const CornerQuad& q = positions->corners[f];
    for (std::int32_t k = 1; k < 4; ++k) piece[static_cast<std::size_t>(root(q[k]))] = root(q[0]);
  }
  // Filled per face and keyed by the piece's root, so positions that no face uses add no entry.
  // The roots are final here because the joining loop has already seen all the faces.
  std::map<std::int32_t, double> volumes;
  for (std::int32_t f = 0; f < positions->corners.GetCount(); ++f) {
    const CornerQuad& q = positions->corners[f];
    const std::int32_t triangles = q.IsTriangle() ? 1 : 2;
    // A quad 0, 1, 2, 3 is taken as the triangles 0, 1, 2 and 0, 2, 3, which keep its winding.
    for (std::int32_t t = 0; t < triangles; ++t) {
      const Vector& a = positions->values[q[0]];
      const Vector& b = positions->values[q[t + 1]];
      const Vector& c = positions->values[q[t + 2]];
      const double det = a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
      // Each triangle adds the signed volume of the tetrahedron it forms with the origin, a sixth
      // of the determinant. For a closed piece the parts outside it cancel, so the origin may lie
      // anywhere. The corners (1,0,0), (0,1,0), (0,0,1) have determinant 1 and count as -1/6;
      // listed the other way round they count as +1/6. Subtracting is what makes the program's
      // clockwise outward faces positive.
      volumes[root(q[0])] -= det / 6.0;
    }
  }
  std::vector<double> result;
  for (const auto& [key, volume] : volumes) result.push_back(volume);
  return result;
}

TEST_F(ObjExchange, FacesPositionsAndCornerOrder) {
  // The corner order is reversed exactly when one of swap and flip is set. Without the swap the
  // import negates z, a mirroring that by itself turns the file's counter-clockwise faces into the
  // program's clockwise ones. The swap maps (x, y, z) to (x, -z, y), a pure rotation, so there the
  // importer must reverse the corners to keep them facing outward. Flip then inverts either
  // result. Negative indices count back from the end of the list: with three positions, -1 is 3
  // and -3 is 1.
  const struct {
    const char* what;
    std::string text;
    bool swap, flip;
    std::vector<std::vector<std::int32_t>> faces;  // corners as file positions, 1-based
  } cases[] = {
      {"a triangle keeps its order", kTriangle + "f 1 2 3\n", false, false, {{1, 2, 3}}},
      {"negative indices", kTriangle + "f -1 -2 -3\n", false, false, {{3, 2, 1}}},
      {"swapped, not flipped: reversed", kTriangle + "f 1 2 3\n", true, false, {{3, 2, 1}}},
      {"flipped, not swapped: reversed", kTriangle + "f 1 2 3\n", false, true, {{3, 2, 1}}},
      {"swapped and flipped: file order", kTriangle + "f 1 2 3\n", true, true, {{1, 2, 3}}},
      {"a quad stays a quad", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n", false, false, {{1, 2, 3, 4}}},
      {"five corners give a fan", "v 0 0 0\nv 1 0 0\nv 2 1 0\nv 1 2 0\nv 0 1 0\nf 1 2 3 4 5\n", false, false,
       {{1, 2, 3}, {1, 3, 4}, {1, 4, 5}}},
      {"flipped, the fan reversed", "v 0 0 0\nv 1 0 0\nv 2 1 0\nv 1 2 0\nv 0 1 0\nf 1 2 3 4 5\n", false, true,
       {{3, 2, 1}, {4, 3, 1}, {5, 4, 1}}},
      {"the last line needs no line end", kTriangle + "f 1 2 3", false, false, {{1, 2, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new scene for each case, or the surfaces of earlier cases would be counted by the check
    // for exactly one.
    scene = NewScene();
    services.currentDocument = scene.get();
    ImportOBJ importer;
    importer.swapYZ = c.swap;
    importer.flipFaces = c.flip;
    Import(c.text, importer);
    const std::vector<NodeSurface*> surfaces = Surfaces();
    ASSERT_EQ(surfaces.size(), 1u);
    const CustomDataSurfacePoly* mesh = MeshOf(surfaces[0]);
    ASSERT_NE(mesh, nullptr);
    const SurfaceChannel* positions = mesh->GetChannel(0);
    // Also guards the loop below, which indexes the imported corners by the expected face number.
    ASSERT_EQ(positions->corners.GetCount(), static_cast<std::int32_t>(c.faces.size()));
    // The file's positions as the importer stores them, to name corners by file position.
    std::vector<Vector> file;
    std::istringstream lines(c.text);
    std::string word;
    for (std::string line; std::getline(lines, line);) {
      std::istringstream in(line);
      double x, y, z;
      if (in >> word && word == "v" && in >> x >> y >> z) {
        // The position "1 2 3" becomes (1, 2, -3), or (1, -3, 2) with the axes swapped. No scale
        // is applied, so the default import scale has to leave the numbers unchanged for the exact
        // comparisons below to hold.
        file.push_back(c.swap ? Vector{x, -z, y, 1} : Vector{x, y, -z, 1});
      }
    }
    for (std::size_t f = 0; f < c.faces.size(); ++f) {
      const CornerQuad& quad = positions->corners[static_cast<std::int32_t>(f)];
      // Runs over the listed corners only. The repeated fourth corner of a triangle is covered by
      // the IsTriangle check instead.
      for (std::size_t k = 0; k < c.faces[f].size(); ++k) {
        // Compares coordinates, not indices, so the test holds however the importer numbers the
        // positions it stores.
        const Vector& p = positions->values[quad[static_cast<std::int32_t>(k)]];
        const Vector& want = file[static_cast<std::size_t>(c.faces[f][k] - 1)];
        EXPECT_EQ(p.x, want.x) << f << " " << k;
        EXPECT_EQ(p.y, want.y) << f << " " << k;
        EXPECT_EQ(p.z, want.z) << f << " " << k;
      }
      if (c.faces[f].size() == 3) {
        EXPECT_TRUE(quad.IsTriangle());
      }
    }
  }
}

TEST_F(ObjExchange, FilesOfAnotherProgramComeInFacingOutward) {
  // The program's own cube is the measure of outward.
  Node* cube = Node::FromObject(CreateObjectOfClass(scene.get(), nullptr, kCubeClass));
  scene->GetClassLibrary()->AddObject(cube, nullptr);
  Node::AddChild(Node::FromObject(scene->GetRootNode()), cube, nullptr);
  scene->FinishSceneEdit();
  const auto* own = dynamic_cast<const CustomDataSurfacePoly*>(dynamic_cast<NodeSurface*>(cube)->GetSurface());
  ASSERT_NE(own, nullptr);
  // Checks the yardstick before it is used: the cube must come out as one connected piece with a
  // positive volume. If the sign in PieceVolumes were turned round, the test would fail here and
  // not at the files.
  ASSERT_EQ(PieceVolumes(*own).size(), 1u);
  EXPECT_GT(PieceVolumes(*own)[0], 0.0);

  // Outward follows from flip alone. Swapping the axes changes the orientation of the frame, and
  // the importer makes up for it in the corner order, so a swapped file still faces outward.
  const struct {
    const char* file;
    std::size_t pieces;  // the monkey's head, its two eyes and the post; the cube
    bool swap, flip;
    bool outward;
  } cases[] = {
      {"monkey-and-post.obj", 4, false, false, true}, {"startup-cube.obj", 1, false, false, true},
      {"startup-cube.obj", 1, true, false, true},     {"startup-cube.obj", 1, false, true, false},
      {"startup-cube.obj", 1, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.swap ? " swapped" : "") + (c.flip ? " flipped" : ""));
    scene = NewScene();
    services.currentDocument = scene.get();
    ImportOBJ importer;
    importer.SetPath(String::FromUtf8(ExchangeFile(c.file).c_str()));
    ASSERT_TRUE(importer.ReadFile());
    importer.Parse(false, scene.get());
    // The options are set after the scan here, and flip still decides the outcome: it is
    // ImportFile that applies it, so one scan can serve imports with different settings.
    importer.swapYZ = c.swap;
    importer.flipFaces = c.flip;
    ASSERT_TRUE(importer.ImportFile());
    const std::vector<NodeSurface*> surfaces = Surfaces();
    ASSERT_EQ(surfaces.size(), 1u);
    const std::vector<double> volumes = PieceVolumes(*MeshOf(surfaces[0]));
    ASSERT_EQ(volumes.size(), c.pieces);
    // Each piece is tested by itself. In a sum, a small piece turned inside out, such as an eye,
    // would be hidden by the volume of the head.
    for (double volume : volumes) EXPECT_EQ(volume > 0.0, c.outward) << volume;
  }
}

TEST_F(ObjExchange, ValuesThatAreNotFiniteReadAsTheirDefaults) {
  // 1e999 is beyond the range of a double. 0e999 is zero on paper, yet the reader counts it as not
  // finite, and the blue component below shows that it takes the default and not 0.
  Write("lib.mtl", "newmtl Odd\nKd 1e999 0.5 0e999\nNs 1e999\n");
  ImportOBJ importer;
  importer.SetPath(String::FromUtf8(
      Write("in.obj", "mtllib lib.mtl\nv 1e999 0 0\nv 0 -1e999 1\nv 2 0 0e999\nv 1 1 1\nvt 1e999 0\nvt 0 1\nvt 1 1\n"
                      "usemtl Odd\nf 1/1 2/2 4/3\nf 2/1 3/2 4/3\n")
          .c_str()));
  ASSERT_TRUE(importer.ReadFile());
  importer.Parse(false, scene.get());
  // The four are 1e999, -1e999 and 0e999 among the positions and 1e999 among the texture
  // coordinates. The materials are not part of this count.
  EXPECT_TRUE(Logged(importer, "   - Read 4 values that are not finite numbers as their defaults"));
  EXPECT_TRUE(std::isfinite(importer.bounds.minimum.x) && std::isfinite(importer.bounds.maximum.x));
  importer.ClearLog();
  ASSERT_TRUE(importer.ImportFile());
  // The same four values of the OBJ text, plus three from the library: the first and third
  // component of Kd, and Ns.
  EXPECT_TRUE(Logged(importer, "   - Read 7 values that are not finite numbers as their defaults"));
  ASSERT_EQ(Surfaces().size(), 1u);
  const CustomDataSurfacePoly* mesh = MeshOf(Surfaces()[0]);
  // A slot without a channel gives null, which ends the inner loop at once. The checks thus cover
  // whichever channels the import created.
  for (std::int32_t slot = 0; slot < CustomDataSurfacePoly::kChannelCount; ++slot) {
    const SurfaceChannel* channel = mesh->GetChannel(slot);
    for (std::int32_t i = 0; channel && i < channel->values.GetCount(); ++i) {
      const Vector& v = channel->values[i];
      EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w))
          << "channel " << slot << " value " << i;
    }
  }
  BaseClass* odd = scene->GetClassLibrary()->FindObjectByName(u"Odd");
  ASSERT_NE(odd, nullptr);
  const Color diffuse = odd->GetLevel2Attributes()->GetColor(MaterialUniversal::kDiffuseColorId);
  // The default is the single-precision 0.8 widened to double, hence the digits and the exact
  // comparison. Defaults apply to each component by itself: red and blue fall back while the valid
  // green keeps its 0.5.
  EXPECT_EQ(diffuse.red, 0.800000011920929);
  EXPECT_EQ(diffuse.green, 0.5);
  EXPECT_EQ(diffuse.blue, 0.800000011920929);

  // A finite value the scale carries past the largest double.
  scene = NewScene();
  services.currentDocument = scene.get();
  ImportOBJ scaled;
  // 1e300 times 1e10 would be 1e310, while the largest double is about 1.8e308. The number in the
  // file is finite, so the check has to come after scaling as well as on reading; the overflow is
  // counted as one value.
  scaled.scale = 1e10;
  Import("v 1e300 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\n", scaled);
  ASSERT_EQ(Surfaces().size(), 1u);
  const SurfaceChannel* positions = MeshOf(Surfaces()[0])->GetChannel(0);
  for (std::int32_t i = 0; i < positions->values.GetCount(); ++i) EXPECT_TRUE(std::isfinite(positions->values[i].x));
  EXPECT_TRUE(Logged(scaled, "   - Read 1 values that are not finite numbers as their defaults"));
}

TEST_F(ObjExchange, GroupsNamesSmoothingAndNumbers) {
  ImportOBJ importer;
  // Covers several rules at once. The "o" line does not name the surface, a "g" line without a
  // name begins a second one, and "s off" means group 0. The first position mixes an exponent, a
  // missing leading digit and a plus sign.
  Import("o thing\nv 1e-3 -.5 +2\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\n"
         "s off\nf 1 2 3\ns 1\nf 1 3 4\ng \ns 2\nf 1 4 5\nf 1 2 3\n",
         importer);
  const std::vector<NodeSurface*> surfaces = Surfaces();
  ASSERT_EQ(surfaces.size(), 2u);
  EXPECT_EQ(surfaces[0]->GetName(), String(u"Surface"));
  EXPECT_EQ(surfaces[1]->GetName(), String(u"OBJ surface"));
  Node* group = surfaces[0]->GetParent();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetName(), String(u"OBJ Import"));
  EXPECT_EQ(surfaces[1]->GetParent(), group);
  const CustomDataSurfacePoly* first = MeshOf(surfaces[0]);
  ASSERT_EQ(first->GetFaces().GetCount(), 2);
  EXPECT_EQ(first->GetFaces()[0].shadingGroup, 0);
  EXPECT_EQ(first->GetFaces()[1].shadingGroup, 1);
  const SurfaceChannel* positions = first->GetChannel(0);
  // Searches all the values, so the test does not depend on where the importer puts the first
  // position. The tolerance on x allows for rounding while the digits are summed, and -2 is the
  // file's +2 with z negated.
  bool found = false;
  for (std::int32_t i = 0; i < positions->values.GetCount(); ++i) {
    const Vector& p = positions->values[i];
    found = found || (std::fabs(p.x - 0.001) < 1e-15 && p.y == -0.5 && p.z == -2.0);
  }
  EXPECT_TRUE(found) << "1e-3 -.5 +2 read as 0.001 -0.5 2";
  // Faces of different smoothing groups meet at a hard edge.
  bool hard = false;
  // The faces 1 2 3 and 1 3 4 share the edge between positions 1 and 3 but carry the groups 0 and
  // 1, so the import has to mark it.
  for (std::int32_t e = 0; e < first->GetEdges().GetCount(); ++e)
    hard = hard || (first->GetEdges()[e].flags & MeshFlags::kHardEdge) != 0;
  EXPECT_TRUE(hard);
}

TEST_F(ObjExchange, TextureCoordinatesAndFacesOutsideTheLists) {
  ImportOBJ mixed;
  // The second face names positions and normals but no texture coordinates. Slot 5, where the
  // coordinates would go, is then missing for the whole surface, including the first face that did
  // have them.
  Import(kTriangle + "vt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\nf 1/1 2/2 3/3\nf 1//1 2//1 3//1\n", mixed);
  ASSERT_EQ(Surfaces().size(), 1u);
  EXPECT_EQ(MeshOf(Surfaces()[0])->GetChannel(5), nullptr) << "a corner without coordinates drops the channel";

  scene = NewScene();
  services.currentDocument = scene.get();
  ImportOBJ textured;
  // The second face has no texture coordinates either, but it is dropped because there is no
  // position 9. It therefore doesn't cost the surface its channel as the face in the case above
  // did.
  Import(kTriangle + "vt 0.25 0.75\nvt 1 0\nvt 1 1\nf 1/1 2/2 3/3\nf 1 2 9\n", textured);
  ASSERT_EQ(Surfaces().size(), 1u);
  const CustomDataSurfacePoly* mesh = MeshOf(Surfaces()[0]);
  ASSERT_NE(mesh->GetChannel(5), nullptr);
  EXPECT_EQ(mesh->GetFaces().GetCount(), 1) << "the face naming position 9 is dropped";
  EXPECT_TRUE(Logged(textured, "   - Dropped 1 faces with indices outside the file's lists"));
  // The pair "0.25 0.75" must come in as (0.25, 0.25), since 1 - 0.75 is 0.25 and the first number
  // stays as it is.
  bool flipped = false;
  for (std::int32_t i = 0; i < mesh->GetChannel(5)->values.GetCount(); ++i) {
    const Vector& t = mesh->GetChannel(5)->values[i];
    // The format's reader sums digit weights, so 0.25 reads within a rounding of it.
    flipped = flipped || (std::fabs(t.x - 0.25) < 1e-15 && std::fabs(t.y - 0.25) < 1e-15);
  }
  EXPECT_TRUE(flipped) << "v becomes 1 - v";
}

TEST_F(ObjExchange, ReadingAFileThatIsNotThere) {
  ImportOBJ importer;
  importer.SetPath(String::FromUtf8((folder / "missing.obj").string().c_str()));
  EXPECT_FALSE(importer.ReadFile());
  ASSERT_EQ(importer.GetLogCount(), 2);
  EXPECT_EQ(importer.GetLog(1), String(u"Failed to open input file."));
  EXPECT_EQ(importer.GetText().GetLength(), 0);
  // After a failed read the text is empty, and importing an empty text succeeds without creating
  // anything. A caller learns of the failure from ReadFile and the log, not from this result.
  EXPECT_TRUE(importer.ImportFile());
  EXPECT_TRUE(Surfaces().empty());
}

TEST_F(ObjExchange, MaterialsFromTheLibrary) {
  EXPECT_EQ(MtlMaterial{}.diffuse.red, 0.800000011920929);
  EXPECT_EQ(MtlMaterial{}.ambient.red, 0.20000000298023224);
  // Shininess 0 and 1 both map to glossiness 0, and 101 gives the full 1. The values between are
  // not linear: 4 already reaches 0.31, while 50 is at 0.78.
  for (auto [shininess, glossiness] : {std::pair{1.0, 0.0}, {0.0, 0.0}, {4.0, 0.31}, {50.0, 0.78}, {101.0, 1.0}})
    EXPECT_DOUBLE_EQ(MtlMaterial::GlossinessOf(shininess), glossiness) << shininess;

  // The library sits in the folder where Import() writes the OBJ file, so the bare name after
  // "mtllib" finds it. The image in the map lines is not created by the test: the texture object
  // must come from the path alone. A has no lines of its own and shows the defaults.
  Write("lib.mtl",
        "newmtl A\n"
        "newmtl Red\n\tKd 1 0 0\nNs 50\nmap_Kd sub\\a.png\n"
        "newmtl Tabbed\nKd\t0.1 0.2 0.3\nmap_Kd sub/a.png\n");
  ImportOBJ importer;
  Import("mtllib lib.mtl\n" + kTriangle + "usemtl Red\nf 1 2 3\n", importer);
  ClassLibrary* objects = scene->GetClassLibrary();
  const auto material = [&](const char16_t* name) {
    return objects->FindObjectByName(name);
  };
  // All three materials must exist although the only face uses Red: the import creates what the
  // library defines, not just what the faces need.
  BaseClass* a = material(u"A");
  BaseClass* red = material(u"Red");
  BaseClass* tabbed = material(u"Tabbed");
  ASSERT_TRUE(a && red && tabbed);
  EXPECT_EQ(a->GetLevel2Attributes()->GetColor(MaterialUniversal::kDiffuseColorId).red, 0.800000011920929);
  EXPECT_EQ(red->GetLevel2Attributes()->GetColor(MaterialUniversal::kDiffuseColorId).green, 0.0)
      << "a tab before the keyword is read";
  EXPECT_DOUBLE_EQ(red->GetLevel2Attributes()->GetFloat64(MaterialUniversal::kSpecularGlossinessId), 0.78);
  EXPECT_EQ(tabbed->GetLevel2Attributes()->GetColor(MaterialUniversal::kDiffuseColorId).red, 0.800000011920929)
      << "a tab after the keyword ignores the line";
  // Both maps name the same file, once with a Windows separator: one texture.
  const Link* redMap = red->GetLevel2Attributes()->GetLink(MaterialUniversal::kTextureLinkId);
  const Link* tabbedMap = tabbed->GetLevel2Attributes()->GetLink(MaterialUniversal::kTextureLinkId);
  ASSERT_TRUE(redMap && tabbedMap);
  // Needed before the comparison below, because two links without a target could also have equal
  // ids.
  EXPECT_GE(redMap->GetTargetId(), 0);
  EXPECT_EQ(redMap->GetTargetId(), tabbedMap->GetTargetId());
  BaseClass* texture = objects->FindObject(redMap->GetTargetId());
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetClassId(), TextureBitmap::kClassId);
  EXPECT_EQ(texture->GetName(), String(u"Bitmap \"a.png\""));
  // The faces use the material through a shading tag.
  ASSERT_EQ(Surfaces().size(), 1u);
  ASSERT_EQ(Surfaces()[0]->GetTagCount(), 1);
  EXPECT_TRUE(Logged(importer, "   - Added Material: Red"));
  EXPECT_EQ(FindMaterialByName(scene.get(), u"Red"), red->GetObjectId());
}

TEST_F(ObjExchange, ExportedText) {
  Node* root = Node::FromObject(scene->GetRootNode());
  // Registers the cube with the scene's library and then places it under the root, in that order.
  // Names may contain spaces here; the expected text shows them written as underscores.
  const auto add = [&](const char16_t* name) {
    Node* cube = Node::FromObject(CreateObjectOfClass(scene.get(), nullptr, kCubeClass));
    scene->GetClassLibrary()->AddObject(cube, nullptr);
    Node::AddChild(root, cube, nullptr);
    cube->SetName(name);
    return cube;
  };
  add(u"My Box 2");
  add(u"Second");
  scene->FinishSceneEdit();
  ExportOBJ exporter;
  // Without normals and texture coordinates each corner is written as a bare position number,
  // which keeps the expected face lines below short.
  exporter.normals = false;
  exporter.textureCoordinates = false;
  const std::string path = (folder / "out.obj").string();
  ASSERT_TRUE(exporter.ExportFile(String::FromUtf8(path.c_str())));
  const std::string text = Read(path);
  // Searching backwards from position 0 can match only at the very start, so this is a "begins
  // with" test. The message prints the first 80 characters if it fails.
  EXPECT_EQ(text.rfind("# Exported using Vantor\r\n\r\ng My_Box_2\r\n", 0), 0u) << text.substr(0, 80);
  EXPECT_NE(text.find("\r\n# Geometry vertices count 8\r\n"), std::string::npos);
  // The cube's first face has the corners 1, 0, 2, 3: in that order, 1-based, each followed by a space.
  EXPECT_NE(text.find("\r\ns 1\r\nf 2 1 3 4 \r\n"), std::string::npos);
  // The corner is (-1, 1, 1) in the scene. The exporter multiplies by 100 at its default scale and
  // negates z, which gives -100, 100, -100 with nine decimals.
  EXPECT_NE(text.find("\r\nv -100.000000000 100.000000000 -100.000000000\r\n"), std::string::npos);
  // The second surface's faces start after the first one's eight positions.
  const std::size_t second = text.find("g Second");
  ASSERT_NE(second, std::string::npos);
  // OBJ indices run through the whole file, so the second cube's corners are those of the first
  // plus eight: 2 1 3 4 becomes 10 9 11 12.
  EXPECT_NE(text.find("f 10 9 11 12 \r\n", second), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 7), "# End\r\n");
  EXPECT_EQ(exporter.GetLog(1), String(u"Exported \"My_Box_2\" (6 polys)"));

  // Both channels: P/T/N; texture coordinates only: P/T; normals only: P//N.
  const struct {
    bool normals, textures;
    const char* corner;
  } corners[] = {{true, true, "/"}, {false, true, "/"}, {true, false, "//"}};
  for (const auto& c : corners) {
    ExportOBJ options;
    options.normals = c.normals;
    options.textureCoordinates = c.textures;
    ASSERT_TRUE(options.ExportFile(String::FromUtf8(path.c_str())));
    const std::string written = Read(path);
    const std::size_t face = written.find("\r\nf ");
    ASSERT_NE(face, std::string::npos);
    // The match begins at the line end before the face, so two characters are skipped to reach the
    // "f", and the line runs up to the next "\r\n".
    const std::string line = written.substr(face + 2, written.find("\r\n", face + 2) - face - 2);
    const std::size_t slashes = std::count(line.begin(), line.end(), '/');
    // A quad has four corners. P/T/N and P//N both hold two slashes per corner, eight in all,
    // while P/T holds one, which makes four.
    EXPECT_EQ(slashes, (c.normals ? 2u : 1u) * 4u) << line;
    EXPECT_NE(line.find(c.corner), std::string::npos) << line;
  }

  // Selected surfaces only, and nothing selected.
  ExportOBJ selected;
  // Nothing in the scene has been selected, so this scope finds no surface. The export still
  // succeeds and writes a file with only its first and last lines.
  selected.scope = 1;
  ASSERT_TRUE(selected.ExportFile(String::FromUtf8(path.c_str())));
  EXPECT_EQ(Read(path), "# Exported using Vantor\r\n\r\n# End\r\n");
}

TEST_F(ObjExchange, AnExportedCubeIsCounterClockwiseSeenFromOutsideInTheFile) {
  Node* cube = Node::FromObject(CreateObjectOfClass(scene.get(), nullptr, kCubeClass));
  scene->GetClassLibrary()->AddObject(cube, nullptr);
  Node::AddChild(Node::FromObject(scene->GetRootNode()), cube, nullptr);
  scene->FinishSceneEdit();
  const std::string path = (folder / "cube.obj").string();
  ExportOBJ exporter;
  ASSERT_TRUE(exporter.ExportFile(String::FromUtf8(path.c_str())));
  // Positions and faces as any reader takes them, in the file's right-handed frame.
  std::vector<std::array<double, 3>> points;
  std::vector<std::vector<std::size_t>> faces;
  std::istringstream lines(Read(path));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    // Splitting at "\n" leaves the "\r" on each line, but stream extraction treats it as white
    // space, as it does the blank that ends a face line. No trimming is needed.
    if (word == "v") {
      std::array<double, 3> p{};
      in >> p[0] >> p[1] >> p[2];
      points.push_back(p);
    } else if (word == "f") {
      std::vector<std::size_t> face;
      // With the exporter's default options a corner may carry more than the position number.
      // stoul stops at the first character that isn't a digit, so "2/1/1" reads as 2, and the
      // subtraction makes it an index into points.
      for (std::string corner; in >> corner;) face.push_back(std::stoul(corner) - 1);
      faces.push_back(face);
    }
  }
  ASSERT_EQ(points.size(), 8u);
  ASSERT_EQ(faces.size(), 6u);
  std::array<double, 3> middle{};
  for (const auto& p : points)
    for (int a = 0; a < 3; ++a) middle[a] += p[a] / 8.0;
  for (const auto& face : faces) {
    ASSERT_EQ(face.size(), 4u);
    const auto& p0 = points[face[0]];
    const auto& p1 = points[face[1]];
    const auto& p2 = points[face[2]];
    const double u[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const double v[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    // The cross product of two edges from the first corner. In a right-handed frame it points
    // towards the viewer who sees the corners run counter-clockwise.
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    double out = 0.0;
    for (int a = 0; a < 3; ++a) {
      double centre = 0.0;
      for (std::size_t corner : face) centre += points[corner][a] / 4.0;
      // Adds up the dot product of that normal with the direction from the cube's middle to the
      // middle of the face. For a 200-wide cube the normal has length 40000 and the distance is
      // 100, so each face should give about 4000000; a reversed face gives the negative. The test
      // works because a cube is convex.
      out += n[a] * (centre - middle[a]);
    }
    EXPECT_GT(out, 0.0) << "face " << face[0] + 1 << " " << face[1] + 1 << " " << face[2] + 1 << " " << face[3] + 1;
  }

  // A standard reader sees the same: each face's own normal, from its winding, points out.
  Assimp::Importer reader;
  // With no post-processing flags the reader hands over the faces as the file has them, not split
  // into triangles. The scene it returns belongs to the reader, which must stay alive through the
  // checks below.
  const aiScene* read = reader.ReadFile(path, 0);
  ASSERT_NE(read, nullptr) << reader.GetErrorString();
  ASSERT_EQ(read->mNumMeshes, 1u);
  const aiMesh* cubeMesh = read->mMeshes[0];
  ASSERT_EQ(cubeMesh->mNumFaces, 6u);
  for (unsigned f = 0; f < cubeMesh->mNumFaces; ++f) {
    const aiFace& face = cubeMesh->mFaces[f];
    ASSERT_GE(face.mNumIndices, 3u);
    const aiVector3D& a = cubeMesh->mVertices[face.mIndices[0]];
    const aiVector3D& b = cubeMesh->mVertices[face.mIndices[1]];
    const aiVector3D& c = cubeMesh->mVertices[face.mIndices[2]];
    aiVector3D centre;
    for (unsigned k = 0; k < face.mNumIndices; ++k) centre += cubeMesh->mVertices[face.mIndices[k]];
    centre /= static_cast<float>(face.mNumIndices);
    // For these vectors ^ is the cross product and * the dot product, so this is the same test as
    // above on the vertices another reader has loaded.
    const aiVector3D normal = (b - a) ^ (c - a);
    const aiVector3D away = centre - aiVector3D(static_cast<float>(middle[0]), static_cast<float>(middle[1]),
                                                static_cast<float>(middle[2]));
    EXPECT_GT(normal * away, 0.0f) << "face " << f;
  }
}

// The export formats its numbers itself, fast; every one must read as String::FromDouble
// writes it, truncated digits, clamping and the odd values included.
TEST_F(ObjExchange, ExportedNumbersAreThoseOfTheStringFormatter) {
  // The values sit where a fast formatter may go wrong: signed zeros, numbers around the ninth
  // decimal, amounts whose digits exceed the precision of a double, and values that are not
  // finite. For one, 9007199.254740992 times 1e9 is 2^53, beyond which doubles no longer hold
  // every whole number.
  std::vector<double> values = {0.0, -0.0, 1e-10, -1e-10, 1e-9, -1e-9, 0.1, 0.5, 2.0 / 3.0, -2.0 / 3.0, 4.35,
                                9.999999999, 123.456789012345, 9007199.254740992, 9999999.123456789,
                                -12345678.9, 1e9, -1e9, 2e9, -3e12, 1e300, -0.000123456789,
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min()};
  // The fixed seed repeats the same numbers on each run, so a failure can be reproduced. Drawing
  // the exponent evenly gives each size from 1e-12 to 1e10 the same share; drawing the value
  // itself would leave hardly any small ones.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> exponent(-12.0, 10.0);
  for (int i = 0; i < 3000; ++i) values.push_back((i % 2 ? -1.0 : 1.0) * std::pow(10.0, exponent(random)));
  while (values.size() % 3 != 0) values.push_back(0.25);
  // Three values make one vertex, so the list is first padded to a multiple of three. The 26
  // listed values and the 3000 random ones need one more: 3027 values, 1009 vertices.
  const auto count = static_cast<std::int32_t>(values.size() / 3);

  auto* mesh = new CustomDataSurfacePoly;
  SurfaceChannel* positions = mesh->CreateChannel(CustomDataSurfacePoly::SlotPositions, count, 1);
  SurfaceChannel* mapping = mesh->CreateChannel(CustomDataSurfacePoly::SlotMapping0, count, 1);
  mesh->GetVertices().Resize(count);
  // One face is enough. Only the first three vertices are used by it, yet the checks below expect
  // a line for each of them, so the exporter must write unused positions and coordinates too.
  mesh->GetFaces().Resize(1);
  for (std::int32_t i = 0; i < count; ++i) {
    const double* v = &values[static_cast<std::size_t>(i) * 3];
    positions->values[i] = Vector{v[0], v[1], v[2], 1.0};
    // The same numbers go into both channels, so each one is tested with the nine decimals of a
    // position and the six of a texture coordinate.
    mapping->values[i] = Vector{v[0], v[1], v[2], 0.0};
  }
  positions->corners[0] = CornerQuad{{0, 1, 2, 2}};
  mapping->corners[0] = CornerQuad{{0, 1, 2, 2}};
  NodeSurfacePolyEdit* node = NodeSurfacePolyEdit::Create(scene.get());
  node->SetGeometry(mesh);
  scene->GetClassLibrary()->AddObject(node, nullptr);
  Node::AddChild(Node::FromObject(scene->GetRootNode()), node, nullptr);

  ExportOBJ exporter;
  exporter.scale = 0.01;  // 100 x 0.01 is 1 exactly
  exporter.worldTransform = false;
  exporter.evaluatedGeometry = false;
  const std::string path = (folder / "numbers.obj").string();
  ASSERT_TRUE(exporter.ExportFile(String::FromUtf8(path.c_str())));
  std::vector<std::string> written[2];
  std::istringstream lines(Read(path));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The blank is part of the prefix, so "v " does not match the "vt" and "vn" lines. Other lines
    // are skipped.
    const bool position = line.rfind("v ", 0) == 0, texture = line.rfind("vt ", 0) == 0;
    if (!position && !texture) continue;
    std::istringstream in(line.substr(position ? 2 : 3));
    for (std::string number; in >> number;) written[texture ? 1 : 0].push_back(number);
  }
  // Must hold before the loop, which finds a written number by the index of its source value. The
  // order in the file has to be the order in the channels.
  ASSERT_EQ(written[0].size(), values.size());
  ASSERT_EQ(written[1].size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double v = values[i];
    // A position passes the identity matrix, where a value that is not finite spoils its vertex.
    Vector p;
    // The expected value passes through the same transform as the exported one. Taken straight
    // from the list it would be wrong for the finite neighbours of an infinity, since infinity
    // times a zero of the matrix is not a number. The channel is read again here, so the mesh has
    // to be still alive after the export.
    Matrix::TransformVector(p, Matrix::Identity(), positions->values[static_cast<std::int32_t>(i / 3)]);
    // Repeats the exporter's changes of coordinates: z is negated, and the second texture
    // coordinate is taken from 1. The first value of each vertex stays as it is, and so does the
    // third texture number.
    const double position = i % 3 == 0 ? p.x : i % 3 == 1 ? p.y : -p.z;
    const double texture = i % 3 == 1 ? 1.0 - v : v;
    EXPECT_EQ(written[0][i], String::FromDouble(position, 0, 9).ToUtf8()) << i << " " << v;
    EXPECT_EQ(written[1][i], String::FromDouble(texture, 0, 6).ToUtf8()) << i << " " << v;
  }
}

TEST_F(ObjExchange, NumbersAndAFailedWrite) {
  EXPECT_EQ(String::FromDouble(0.01 * 100, 0, 9), String(u"1.000000000"));
  // The digits are cut off but the sign is kept, so a tiny negative number prints as a negative
  // zero.
  EXPECT_EQ(String::FromDouble(-1e-10, 0, 9), String(u"-0.000000000"));
  ExportOBJ exporter;
  // A folder stands where the file should go: the old "file" stays, and the log says why.
  const std::filesystem::path taken = folder / "taken.obj";
  std::filesystem::create_directories(taken);
  EXPECT_FALSE(exporter.ExportFile(String::FromUtf8(taken.string().c_str())));
  ASSERT_EQ(exporter.GetLogCount(), 2);
  EXPECT_EQ(exporter.GetLog(1).ToUtf8().rfind("ERROR: ", 0), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(taken));
  EXPECT_FALSE(exporter.ExportFile(String()));
}

TEST_F(ObjExchange, ExportedAndImportedAgainKeepsPositionsAndFaces) {
  Node* root = Node::FromObject(scene->GetRootNode());
  Node* cube = Node::FromObject(CreateObjectOfClass(scene.get(), nullptr, kCubeClass));
  scene->GetClassLibrary()->AddObject(cube, nullptr);
  Node::AddChild(root, cube, nullptr);
  scene->FinishSceneEdit();
  const auto* original = dynamic_cast<const CustomDataSurfacePoly*>(dynamic_cast<NodeSurface*>(cube)->GetSurface());
  ASSERT_NE(original, nullptr);
  const std::string path = (folder / "cube.obj").string();
  ExportOBJ exporter;
  ASSERT_TRUE(exporter.ExportFile(String::FromUtf8(path.c_str())));

  ImportOBJ importer;
  importer.SetPath(String::FromUtf8(path.c_str()));
  ASSERT_TRUE(importer.ReadFile());
  importer.Parse(false, scene.get());
  // Undoes the exporter's factor of 100; the negation of z needs no such step because export and
  // import each do it once.
  importer.scale = 0.01;
  ASSERT_TRUE(importer.ImportFile());
  ASSERT_EQ(Surfaces().size(), 1u);
  const CustomDataSurfacePoly* back = MeshOf(Surfaces()[0]);
  ASSERT_NE(back, nullptr);
  const SurfaceChannel* a = original->GetChannel(0);
  const SurfaceChannel* b = back->GetChannel(0);
  ASSERT_EQ(b->corners.GetCount(), a->corners.GetCount());
  ASSERT_EQ(b->values.GetCount(), a->values.GetCount());
  // Compares corner by corner through the indices. The positions may be numbered differently, but
  // the order of the faces and the first corner of each must survive. Cutting at nine decimals
  // loses less than 1e-9 in the file, or 1e-11 after scaling, well within the tolerance.
  for (std::int32_t f = 0; f < a->corners.GetCount(); ++f) {
    for (std::int32_t k = 0; k < 4; ++k) {
      const Vector& p = a->values[a->corners[f][k]];
      const Vector& q = b->values[b->corners[f][k]];
      EXPECT_NEAR(p.x, q.x, 1e-9);
      EXPECT_NEAR(p.y, q.y, 1e-9);
      EXPECT_NEAR(p.z, q.z, 1e-9);
    }
  }
}

TEST_F(ObjExchange, ACubeAsCSource) {
  Node* root = Node::FromObject(scene->GetRootNode());
  Node* cube = Node::FromObject(CreateObjectOfClass(scene.get(), nullptr, kCubeClass));
  scene->GetClassLibrary()->AddObject(cube, nullptr);
  Node::AddChild(root, cube, nullptr);
  scene->FinishSceneEdit();
  const std::string path = (folder / "cube.cpp").string();
  ASSERT_TRUE(WriteMeshAsSource(String::FromUtf8(path.c_str()), cube));
  const std::string text = Read(path);
  EXPECT_NE(text.find("// --- Position Vertices\r\n#define POSITION_VERTICES 8\r\n"
                      "const Float64 g_PositionVertices[POSITION_VERTICES * 3] = \r\n{\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("#define POSITION_INDICES 6\r\nconst Float64 g_PositionIndices[POSITION_INDICES * 4] = \r\n"),
            std::string::npos);
  // Unlike the OBJ export, this one neither scales nor negates z: the corner written there as
  // -100, 100, -100 is -1, 1, 1 here. The indices below also stay 0-based.
  EXPECT_NE(text.find("{\r\n-1.000000, 1.000000, 1.000000,\r\n"), std::string::npos) << text.substr(0, 300);
  EXPECT_NE(text.find("{\r\n1, 0, 2, 3,\r\n"), std::string::npos);
  EXPECT_EQ(String::FromDouble(-0.25, 0, 6), String(u"-0.250000"));
  // Rounding would give 0.666667; the formatter cuts the digits off instead.
  EXPECT_EQ(String::FromDouble(2.0 / 3.0, 0, 6), String(u"0.666666"));
  EXPECT_FALSE(WriteMeshAsSource(String(), cube));
  // The scene's root is a node without a polygon mesh, so there is nothing to write and the call
  // must say so, even with a usable path.
  EXPECT_FALSE(WriteMeshAsSource(String::FromUtf8(path.c_str()), root));
}

TEST_F(ObjExchange, ScaleRule) {
  // Mode 0 is a fixed 0.01 that ignores the custom value, and mode 2 is the custom value times
  // 0.01, so 2 gives 0.02. Mode 1 ignores the custom value and picks a power of ten from the
  // extent: 250 becomes 2.5, 1000 becomes 10 and 0.5 becomes 5. An extent of zero or less falls
  // back to 0.01.
  const struct {
    std::int32_t mode;
    double custom, extent, scale;
  } cases[] = {{1, 1.0, 250.0, 0.01}, {1, 1.0, 1000.0, 0.01}, {1, 1.0, 0.5, 10.0}, {1, 1.0, 0.0, 0.01},
               {1, 7.0, -1.0, 0.01},  {0, 5.0, 250.0, 0.01},   {2, 2.0, 250.0, 0.02}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(WindowImportOBJ::ScaleFor(c.mode, c.custom, c.extent), c.scale)
        << c.mode << " " << c.custom << " " << c.extent;
  }
}

TEST_F(ObjExchange, TheImportWindowScansAtOnceAndImportsAsOftenAsAsked) {
  const std::string path = Write("wide.obj", "v 0 0 0\nv 250 0 0\nv 0 10 0\nf 1 2 3\n");
  WindowImportOBJ window(String::FromUtf8(path.c_str()));
  DataContainer* options = window.GetOptions();
  // The size is shown after scaling: 250, 10 and 0 times 0.01. It is there without any further
  // call, because the constructor has already scanned the file.
  EXPECT_EQ(options->GetString(WindowImportOBJ::kSizeId), String(u"(2.500, 0.100, 0.000)"));
  EXPECT_EQ(options->GetInt32(WindowImportOBJ::kSurfacesId), 1);
  EXPECT_EQ(options->GetInt32(WindowImportOBJ::kFacesId), 1);
  EXPECT_EQ(options->GetInt32(WindowImportOBJ::kVerticesId), 3);
  EXPECT_GT(window.GetShownLineCount(), 0) << "the scan's outline is shown";

  // Automatic scale (the window's default): the largest extent becomes 2.5; the custom scale
  // is only editable in the custom mode.
  Control custom(nullptr);
  // This control is not part of the window. It carries just the id of the custom scale field,
  // which is enough for the window to answer whether that field is enabled.
  custom.SetRecord(ControlKind::Edit, ControlBinding{});
  custom.SetId(WindowImportOBJ::kCustomScaleId);
  EXPECT_FALSE(window.IsControlEnabled(&custom));
  options->SetInt32(WindowImportOBJ::kScaleModeId, 2);
  EXPECT_TRUE(window.IsControlEnabled(&custom));
  // Back to the automatic mode before importing, or the largest extent checked at the end would
  // depend on the custom scale.
  options->SetInt32(WindowImportOBJ::kScaleModeId, 1);
  window.Import();
  window.Import();
  const std::vector<NodeSurface*> surfaces = Surfaces();
  ASSERT_EQ(surfaces.size(), 2u) << "pressed twice, imported twice";
  double largest = 0.0;
  const SurfaceChannel* positions = MeshOf(surfaces[0])->GetChannel(0);
  for (std::int32_t i = 0; i < positions->values.GetCount(); ++i) largest = std::max(largest, positions->values[i].x);
  EXPECT_DOUBLE_EQ(largest, 2.5);
}

TEST_F(ObjExchange, TheExportWindowWritesWithItsOptions) {
  Node* root = Node::FromObject(scene->GetRootNode());
  Node* cube = Node::FromObject(CreateObjectOfClass(scene.get(), nullptr, kCubeClass));
  scene->GetClassLibrary()->AddObject(cube, nullptr);
  Node::AddChild(root, cube, nullptr);
  scene->FinishSceneEdit();
  const std::string path = (folder / "window.obj").string();
  WindowExportOBJ window(String::FromUtf8(path.c_str()));
  // Options changed after the window was built must still reach the exporter, so Export() has to
  // read them when it is called.
  window.GetOptions()->SetBool(0x1240, false);
  window.GetOptions()->SetFloat64(WindowExportOBJ::kScaleId, 0.5);
  window.Export();
  const std::string text = Read(path);
  EXPECT_EQ(text.find("vn "), std::string::npos) << "normals off";
  // A corner at 1 times the factor 100 times the scale 0.5 gives 50, with z negated as before.
  EXPECT_NE(text.find("\r\nv -50.000000000 50.000000000 -50.000000000\r\n"), std::string::npos);
  EXPECT_EQ(window.GetShownLineCount(), 2) << "the export's log";
}

// The log sits in a row of the log group, whose rows free no control: the window itself
// owns it and frees it with its other controls.
TEST_F(ObjExchange, EachExchangeWindowOwnsItsLog) {
  // The braces matter: with parentheses, String() would be read as a parameter type and the line
  // would declare a function instead of a window.
  WindowImportOBJ importObj{String()};
  WindowExportOBJ exportObj{String()};
  WindowImportFBX importFbx{String()};
  WindowExportFBX exportFbx{String()};
  for (WindowExchange* window : std::initializer_list<WindowExchange*>{&importObj, &exportObj, &importFbx, &exportFbx}) {
    SCOPED_TRACE(window->GetClassName().ToUtf8());
    ASSERT_NE(window->GetStatus(), nullptr);
    bool owned = false;
    // Compares pointers, so a different control of the same kind in the list would not count as
    // the log.
    for (std::int32_t i = 0; i < window->GetControlCount(); ++i) owned = owned || window->GetControl(i) == window->GetStatus();
    EXPECT_TRUE(owned);
  }
}

}  // namespace
}  // namespace QEL
