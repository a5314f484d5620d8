// zelkor_cli divodavu and didovovazov run as the real binary: their own option scans and
// refusals in order, the bend of a named group or component by an angle or a length, the bend
// onto a drawn curve as a new component, the reports and the saved files.
#include "cli/commands/node_bend_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "command_fixture.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

// Compared as the whole stderr text, so a changed word in the command's usage sentence fails these
// cases. The refusal test expects it when --name, --bend or --out is left out, one at a time.
const std::string kDivoRequires =
    "divodavu requires --name NODE --bend AMOUNT and --out (see usage)\n";
// The same sentence answers a missing option and a point list that does not parse or holds fewer
// than two points, so a bad --line or --curve is reported as if it had not been given.
const std::string kDidovRequires =
    "didovovazov requires --name NODE --line x,y,z;x,y,z --curve x,y,z;x,y,z;... and --out (see "
    "usage)\n";

// Nodes: Bar (a group holding a 1 x 0.1 x 0.2 m box from the origin), Post (an instance of
// "post", a 0.5 x 0.1 x 0.1 m box, at 3,0,0), Empty (a group without geometry), Thin (a group
// holding one square in the plane x = 0) and Bar again (a second group of that name, 2 m
// long, which no name lookup reaches). The root mesh is empty.
void save_bend_model(const fs::path& path) {
    // Creation order matters: the tests find nodes by child index, which makes Bar 0, Post 1,
    // Empty 2, Thin 3 and the second Bar 4. A node inserted earlier shifts those indices; one
    // appended changes the child counts the tests assert.
    Document doc;
    MaterialLibrary materials = default_material_library();
    SceneNode* bar = doc.create_group(doc.root(), "Bar");
    test::add_box(bar->mesh, {0, 0, 0}, {1, 0.1f, 0.2f});
    bar->mesh.link_shared_edges();
    // The definition's id, "post", differs in case from the name "Post"; create_instance below
    // refers to it by the id.
    ComponentDefinition post;
    post.id = "post";
    post.name = "Post";
    test::add_box(post.mesh, {0, 0, 0}, {0.5f, 0.1f, 0.1f});
    post.mesh.link_shared_edges();
    doc.add_definition(post);
    doc.create_instance(doc.root(), "post", "Post", Mat4::translation({3, 0, 0}), true);
    doc.create_group(doc.root(), "Empty");
    SceneNode* thin = doc.create_group(doc.root(), "Thin");
    // Thin has a real face but no extent along x, so it reaches the zero-width refusal by another
    // way than Empty, which has no faces at all.
    Mesh& square = thin->mesh;
    square.add_quad(square.add_vertex({0, 0, 0}), square.add_vertex({0, 1, 0}),
                    square.add_vertex({0, 1, 1}), square.add_vertex({0, 0, 1}));
    SceneNode* twin = doc.create_group(doc.root(), "Bar");
    // The different length makes a wrong lookup visible: 90 degrees over 2 m would report a radius
    // of 1273.2395 mm where the first Bar gives 636.6198 mm.
    test::add_box(twin->mesh, {0, 5, 0}, {2, 5.1f, 0.2f});
    // A throw is used since this is a plain helper outside the fixture; it stops the suite's setup
    // instead of letting the command tests run against a model that was not written.
    if (!save_native_model(path.string(), doc, materials, &doc.model_mesh())) {
        throw std::runtime_error("fixture save");
    }
}

// The folder and model are made once for the suite and shared by its tests. That works because no
// case writes to model.zelk and each successful run saves under its own file name, so the tests do
// not depend on their order.
class NodeBendCommands : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char folder[] = "/tmp/zelkor_node_bend_commands_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        save_bend_model(dir_ / "model.zelk");
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    // "refused.zelk" is the output every refused case names: none may write it.
    static void check(const std::vector<test::Case>& cases) {
        test::check_runs(dir_, cases, "refused.zelk");
    }
    // Puts the command word and the shared input in front of the given options. Cases that need
    // another input, or no options at all, spell out the full argument list instead.
    static std::vector<std::string> divo(std::vector<std::string> rest) {
        std::vector<std::string> a{"divodavu", "--in", "model.zelk"};
        a.insert(a.end(), rest.begin(), rest.end());
        return a;
    }
    static std::vector<std::string> didov(std::vector<std::string> rest) {
        std::vector<std::string> a{"didovovazov", "--in", "model.zelk"};
        a.insert(a.end(), rest.begin(), rest.end());
        return a;
    }
    // The model a run saved, read back.
    static Document saved(const std::string& file) {
        // Only the document is handed back; the materials and the separate mesh are read because
        // the reader wants somewhere to put them, and are dropped on return.
        Document doc;
        MaterialLibrary materials;
        Mesh mesh;
        // ASSERT_TRUE cannot be used here, as it returns without a value and this function returns
        // a Document. A failed read is therefore recorded with the file name and the caller still
        // receives a document.
        EXPECT_TRUE(
            read_native_model_file((dir_ / file).string(), doc, materials, mesh, nullptr, true))
            << file;
        return doc;
    }
    static fs::path dir_;
};
// A static data member that is not inline needs this definition outside the class. It stays empty
// until SetUpTestSuite fills it.
fs::path NodeBendCommands::dir_;

TEST_F(NodeBendCommands, DivoDavuRefusesInTheOrderOfItsChecks) {
    const std::string out = "refused.zelk";
    // Cases with two mistakes pin the order: --segments 1 with a missing input must report the
    // slice count. An amount of "1s" or "8s" is taken as a slice count: 1 falls below the minimum
    // of 2, while 8 passes it but leaves no angle or length to bend by, the same answer as a blank
    // amount. Refusals exit with 1, except a zero amount, which exits with 2 because the input is
    // valid but there is nothing to do.
    check({
        {{"divodavu"}, 1, "", kDivoRequires},
        {divo({"--bend", "90", "--out", out}), 1, "", kDivoRequires},
        {divo({"--name", "Bar", "--out", out}), 1, "", kDivoRequires},
        {divo({"--name", "Bar", "--bend", "90"}), 1, "", kDivoRequires},
        {divo({"--name", "Bar", "--bend", "90", "--out", out, "--radius", "2"}), 1, "",
         "divodavu: unknown or incomplete option --radius\n"},
        {divo({"--name", "Bar", "--bend", "90", "--out", out, "--segments"}), 1, "",
         "divodavu: unknown or incomplete option --segments\n"},
        // The slice count is checked before the model is read.
        {{"divodavu", "--in", "missing.zelk", "--name", "Bar", "--bend", "90", "--segments", "1",
          "--out", out},
         1,
         "",
         "divodavu: --segments must be no less than 2 (one slice does not bend)\n"},
        {divo({"--name", "Bar", "--bend", "90", "--segments", "x", "--out", out}), 1, "",
         "divodavu: --segments must be a whole number (the slices of the bend)\n"},
        {divo({"--name", "Bar", "--bend", "90", "--segments", "-7", "--out", out}), 1, "",
         "divodavu: --segments must be no less than 2 (one slice does not bend)\n"},
        {{"divodavu", "--in", "missing.zelk", "--name", "Bar", "--bend", "90", "--out", out},
         1,
         "",
         "Failed to load \"missing.zelk\": " ZELKOR_NOT_OPENED "\n"},
        {divo({"--name", "Nowhere", "--bend", "90", "--out", out}), 1, "",
         "No node named Nowhere\n"},
        {divo({"--name", "Empty", "--bend", "90", "--out", out}), 1, "",
         "Unable to bend because the distance along the x-axis is zero.\n"},
        {divo({"--name", "Thin", "--bend", "90", "--out", out}), 1, "",
         "Unable to bend because the distance along the x-axis is zero.\n"},
        {divo({"--name", "Bar", "--bend", "12 furlongs", "--out", out}), 1, "",
         "divodavu: Cannot convert \"12 furlongs\" to Length\n"},
        {divo({"--name", "Bar", "--bend", "nan", "--out", out}), 1, "",
         "divodavu: Cannot convert \"nan\" to Length\n"},
        {divo({"--name", "Bar", "--bend", "1s", "--out", out}), 1, "",
         "divodavu: Value must be no less than 2\n"},
        {divo({"--name", "Bar", "--bend", "8s", "--out", out}), 1, "",
         "divodavu: --bend must be an angle or a length, e.g. 90 or 159mm\n"},
        {divo({"--name", "Bar", "--bend", "  ", "--out", out}), 1, "",
         "divodavu: --bend must be an angle or a length, e.g. 90 or 159mm\n"},
        {divo({"--name", "Bar", "--bend", "0", "--out", out}), 2, "",
         "divodavu: nothing to bend (the amount is 0)\n"},
        {divo({"--name", "Bar", "--bend", "0mm", "--out", out}), 2, "",
         "divodavu: nothing to bend (the amount is 0)\n"},
    });
}

TEST_F(NodeBendCommands, DivoDavuBendsAGroupByAnAngleOrALength) {
    const test::Run concave =
        test::run_cli_in(dir_, divo({"--name", "Bar", "--bend", "90", "--out", "concave.zelk"}));
    // Stops here on a failed run and shows its stderr, since the report checks below would only
    // add noise.
    ASSERT_EQ(concave.code, 0) << concave.err;
    EXPECT_EQ(concave.err, "");
    // rfind with position 0 can match only at the start, so this tests a prefix. The radius is
    // length over angle, 1 m / (pi/2) = 636.6198 mm; the distance is the matching share of L / pi,
    // 318.3099 mm * 90 / 360 = 79.5775 mm.
    EXPECT_EQ(concave.out.rfind("divodavu: Bar 90.0000 deg concave, radius 636.6198 mm, distance "
                                "79.5775 mm, 24 segments\n",
                                0),
              0u)
        << concave.out;
    EXPECT_NE(concave.out.find("  saved to \"concave.zelk\"\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir_ / "concave.zelk"));

    const test::Run convex =
        test::run_cli_in(dir_, divo({"--name", "Bar", "--bend", "90deg", "--convex", "--segments",
                                     "8", "--out", "convex.zelk"}));
    ASSERT_EQ(convex.code, 0) << convex.err;
    // The suffixed "90deg" must give the same angle as the bare "90", and --convex changes the
    // printed direction but neither the radius nor the distance.
    EXPECT_EQ(convex.out.rfind("divodavu: Bar 90.0000 deg convex, radius 636.6198 mm, distance "
                               "79.5775 mm, 8 segments\n",
                               0),
              0u)
        << convex.out;

    // A length beyond L / pi is a full turn; a negative amount turns the direction over.
    const test::Run full =
        test::run_cli_in(dir_, divo({"--name", "Bar", "--bend", "500mm", "--out", "full.zelk"}));
    ASSERT_EQ(full.code, 0) << full.err;
    // With L = 1 m the limit L / pi is 318.3099 mm, so 500 mm is cut down to it and the report
    // prints the limit, not the amount typed. The full circle has a circumference of 1 m, hence
    // the radius 1 / (2 pi) = 159.1549 mm.
    EXPECT_EQ(full.out.rfind("divodavu: Bar 360.0000 deg concave, radius 159.1549 mm, distance "
                             "318.3099 mm, 24 segments\n",
                             0),
              0u)
        << full.out;
    const test::Run negative =
        test::run_cli_in(dir_, divo({"--name", "Bar", "--bend", "-45", "--out", "negative.zelk"}));
    ASSERT_EQ(negative.code, 0) << negative.err;
    // No --convex was given: the sign alone turns the default concave into convex, and the angle
    // is then printed without its minus.
    EXPECT_EQ(negative.out.rfind("divodavu: Bar 45.0000 deg convex,", 0), 0u) << negative.out;
}

// The counts follow from 24 slices of a four-sided bar. Faces are 24 * 4 sides + 2 ends = 98,
// vertices are 25 rings * 4 = 100, and edges are 25 * 4 around the rings + 24 * 4 along the bar =
// 196. Only the 23 inner rings are softened, 23 * 4 = 92, so the end edges stay hard.
TEST_F(NodeBendCommands, DivoDavuReportsTheBentMeshAndSavesIt) {
    // The box follows from the radius too. The y = 0 side keeps its length on the 636.6198 mm arc,
    // so its ends drop by 636.6198 * (1 - cos 45) = 186.4616 mm while the middle stays put and max
    // y remains 100. The outer side lies 100 mm further out and reaches 736.6198 * sin 45 =
    // 520.8688 mm to either side of the middle at x = 500, giving -20.8688 and 1020.8688.
    check({
        // 24 slices of the box: its slice edges soft, the bent box 186 mm deep toward -y.
        {divo({"--name", "Bar", "--bend", "90", "--out", "bar.zelk"}), 0,
         "divodavu: Bar 90.0000 deg concave, radius 636.6198 mm, distance 79.5775 mm, 24 "
         "segments\n"
         "  98 faces, 196 edges, 100 vertices, 92 soft\n"
         "  local bbox mm: min -20.8688,-186.4616,0.0000  max 1020.8688,100.0000,200.0000\n"
         "  saved to \"bar.zelk\"\n",
         ""},
        // Without softening the slice edges stay hard; the printed count is the one given.
        {divo({"--name", "Bar", "--bend", "90", "--no-soften", "--out", "hard.zelk"}), 0,
         "divodavu: Bar 90.0000 deg concave, radius 636.6198 mm, distance 79.5775 mm, 24 "
         "segments\n"
         "  98 faces, 196 edges, 100 vertices, 0 soft\n"
         "  local bbox mm: min -20.8688,-186.4616,0.0000  max 1020.8688,100.0000,200.0000\n"
         "  saved to \"hard.zelk\"\n",
         ""},
        // A component bends its definition: the half-metre post on a tighter radius.
        {divo({"--name", "Post", "--bend", "90", "--out", "post.zelk"}), 0,
         "divodavu: Post 90.0000 deg concave, radius 318.3099 mm, distance 39.7887 mm, 24 "
         "segments\n"
         "  98 faces, 196 edges, 100 vertices, 92 soft\n"
         "  local bbox mm: min -45.7898,-93.2308,0.0000  max 545.7898,100.0000,100.0000\n"
         "  saved to \"post.zelk\"\n",
         ""},
    });
    // The first Bar in depth-first order is bent; the second keeps its six faces.
    Document bar = saved("bar.zelk");
    // Five children also means that the bend changed Bar in place and added no node. The assertion
    // guards the indexing below.
    ASSERT_EQ(bar.root()->children.size(), 5u);
    EXPECT_EQ(bar.node_mesh(bar.root()->children[0].get()).count_alive_faces(), 98u);
    EXPECT_EQ(bar.node_mesh(bar.root()->children[4].get()).count_alive_faces(), 6u);
    Document post = saved("post.zelk");
    // Child 1 is an instance, so its mesh comes from the definition; finding 98 faces here shows
    // that the bent definition was what got saved.
    EXPECT_EQ(post.node_mesh(post.root()->children[1].get()).count_alive_faces(), 98u);
}

TEST_F(NodeBendCommands, XyzListsAreStrict) {
    // The points field is the number left in the output, also after a refusal: parsing stops at
    // the first bad point and keeps those before it.
    struct Row {
        const char* text;
        bool ok;
        std::size_t points;
    };
    // Empty pieces between semicolons are skipped, but an empty number inside a point is an error.
    // "0,0,0" parses its one point and still fails, since a list needs two. Spaces, units, nan and
    // inf are refused, and so is 1e39, which is beyond the range of a float.
    for (const Row& row :
         {Row{"0,0,0;1,0,0", true, 2}, Row{";0,0,0;;1,2,3;", true, 2},
          Row{"0,0,0;1,0,0;2,0,1", true, 3}, Row{"0,0,0", false, 1}, Row{"", false, 0},
          Row{"0,0;1,0,0", false, 0}, Row{"0,0,0,0;1,0,0", false, 0},
          Row{"0,0,0;1,0,nan", false, 1}, Row{"0,0,0;1,0,inf", false, 1},
          Row{"0,0,0;1, 0,0", false, 1}, Row{"0,0,0;1,0,0mm", false, 1},
          Row{"0,,0;1,0,0", false, 0}, Row{"0,0,0;1e39,0,0", false, 1}}) {
        std::vector<Vec3> points;
        EXPECT_EQ(parse_xyz_list(row.text, points), row.ok) << row.text;
        EXPECT_EQ(points.size(), row.points) << row.text;
    }
}

TEST_F(NodeBendCommands, DidovOvazovRefusesBadOptionsNodesAndPicks) {
    const std::string out = "refused.zelk";
    // The line runs at y = -1 and the curve at y = -3, so they share no point. The cases below
    // replace one of them at a time to reach a single refusal.
    const std::string line = "0,-1,0;1,-1,0", curve = "0,-3,0;0.5,-3,0.3;1,-3,0";
    // A trailing --out without a value is reported by name and not by the usage sentence, so the
    // option scan fails before the required options are checked. A line of three points passes the
    // option parser and is refused only as a pick, even though it is straight. A curve is closed
    // when its last point repeats its first. Empty exits with 2 here, whereas divodavu refuses the
    // same node with 1.
    check({
        {{"didovovazov"}, 1, "", kDidovRequires},
        {didov({"--name", "Bar", "--line", line, "--curve", curve}), 1, "", kDidovRequires},
        {didov({"--line", line, "--curve", curve, "--out", out}), 1, "", kDidovRequires},
        {didov({"--name", "Bar", "--line", "0,-1;1,-1,0", "--curve", curve, "--out", out}), 1, "",
         kDidovRequires},
        {didov({"--name", "Bar", "--line", line, "--curve", "nan,-3,0;1,-3,0", "--out", out}), 1,
         "", kDidovRequires},
        {didov({"--name", "Bar", "--line", line, "--curve", "0,-3,0", "--out", out}), 1, "",
         kDidovRequires},
        {didov({"--name", "Bar", "--line", line, "--curve", curve, "--out", out, "--bend"}), 1, "",
         "didovovazov: unknown or incomplete option --bend\n"},
        {didov({"--name", "Bar", "--line", line, "--curve", curve, "--out"}), 1, "",
         "didovovazov: unknown or incomplete option --out\n"},
        {{"didovovazov", "--in", "missing.zelk", "--name", "Bar", "--line", line, "--curve", curve,
          "--out", out},
         1,
         "",
         "Failed to load \"missing.zelk\": " ZELKOR_NOT_OPENED "\n"},
        {didov({"--name", "Nowhere", "--line", line, "--curve", curve, "--out", out}), 1, "",
         "No node named Nowhere\n"},
        // The line must be one straight segment on the red axis, apart from the curve.
        {didov({"--name", "Bar", "--line", "0,-1,0;1,-1,1", "--curve", curve, "--out", out}), 1, "",
         "Please select a line that is drawn on the red axis.\n"},
        {didov({"--name", "Bar", "--line", "0,-1,0;1,-1,0;2,-1,0", "--curve", curve, "--out", out}),
         1, "", "Please select a single straight line first.\n"},
        {didov({"--name", "Bar", "--line", "0,-3,0;1,-3,0", "--curve", curve, "--out", out}), 1, "",
         "Please select a single straight line first.\n"},
        {didov({"--name", "Bar", "--line", line, "--curve", "0,-3,0;0.5,-3,0.3;0,-3,0", "--out",
                out}),
         1, "", "You can not select a close loop - like a circle.\n"},
        {didov({"--name", "Empty", "--line", line, "--curve", curve, "--out", out}), 2, "",
         "didovovazov: nothing to bend (the shape has no geometry)\n"},
    });
}

TEST_F(NodeBendCommands, DidovOvazovAddsTheBentCopyAsANewComponent) {
    // Each half of the curve is sqrt(0.5^2 + 0.3^2) = 0.5831 m, so its length is 1.1662 m. Its
    // middle point adds a cut halfway along the bar: 2 slices * 4 sides + 2 ends = 10 faces, with
    // the 4 edges of that cut soft. The copy moves by the offset from line to curve, y - 2, and
    // the rise of 0.3 m puts the top of the 0.2 m bar at 0.5.
    check({
        {didov({"--name", "Bar", "--line", "0,-1,0;1,-1,0", "--curve", "0,-3,0;0.5,-3,0.3;1,-3,0",
                "--out", "arch.zelk"}),
         0,
         "didovovazov: Bar onto a curve of 1.1662 m along a line of 1.0000 m (x scale 1.1662)\n"
         "  cut at 3 line positions: 10 faces, 4 soft cut edges\n"
         "  new component \"Didov Ovazov Component\": 10 faces, 20 edges, 12 vertices, 4 soft\n"
         "  bbox m: min 0.0000,-2.0000,0.0000  max 1.0000,-1.9000,0.5000\n"
         "  saved to \"arch.zelk\"\n",
         ""},
        // A straight curve of the line's length: no cut inside the shape, no stretch.
        {didov({"--name", "Bar", "--line", "0,-1,0;1,-1,0", "--curve", "0,-3,0;1,-3,0", "--out",
                "straight.zelk"}),
         0,
         "didovovazov: Bar onto a curve of 1.0000 m along a line of 1.0000 m (x scale 1.0000)\n"
         "  cut at 2 line positions: 6 faces, 0 soft cut edges\n"
         "  new component \"Didov Ovazov Component\": 6 faces, 12 edges, 8 vertices, 0 soft\n"
         "  bbox m: min 0.0000,-2.0000,0.0000  max 1.0000,-1.9000,0.2000\n"
         "  saved to \"straight.zelk\"\n",
         ""},
    });
    // The shape stays, one instance of the new definition is added, and the two drawn lines
    // are kept in the model.
    Document arch = saved("arch.zelk");
    // The bent copy is appended as a sixth child, so the five original nodes keep their indices.
    ASSERT_EQ(arch.root()->children.size(), 6u);
    EXPECT_EQ(arch.node_mesh(arch.root()->children[0].get()).count_alive_faces(), 6u);
    const SceneNode* made = arch.root()->children[5].get();
    EXPECT_EQ(made->kind, SceneNode::ComponentInstance);
    const ComponentDefinition* definition = arch.find_definition(made->definition_id);
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition->name, "Didov Ovazov Component");
    // The bent curve has two segments and the line one, so a count of 2 shows that each is stored
    // as one curve and not split by segment.
    EXPECT_EQ(arch.model_mesh().count_alive_curves(), 2u);
}

}  // namespace
}  // namespace zelkor
