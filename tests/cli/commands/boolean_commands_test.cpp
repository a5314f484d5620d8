// mesh-boolean runs as the real binary: the closedness refusal block (exit 2), the
// refusal of an input whose faces pass through each other (exit 2),
// the operation word checked only after both loads, the empty result (exit 2),
// a union of two overlapping boxes that comes back closed, two UV spheres brought
// in from OBJ whose three booleans mesh-check finds free of defects, and solids that touch
// (a sphere on a slab, spheres pole to pole) whose results are as clean.
#include <cmath>

#include "exchange/obj_export.h"
#include "modelling_fixture.h"
#include "tests/core/solid/sphere_fixture.h"

namespace zelkor {
namespace {

// Opening line of the refusal for open inputs. The expected stderr is put together as this head,
// then one line per open input with the target before the tool, then kAdvice, so a change of
// wording here must match the command's own text exactly.
const char* const kHead =
    "mesh-boolean refused: a boolean needs two CLOSED solids, and \"inside\" is not a property "
    "an open surface has.\n";
const char* const kAdvice =
    "  run mesh-repair on the open one first, or mesh-check to see what is open\n";
// The whole stderr of a run whose result has no faces. It goes with exit code 2 although both
// inputs loaded and were closed, so scripts can tell it from the exit code 1 of a wrong argument
// or a model that did not load.
const char* const kEmpty =
    "mesh-boolean produced an EMPTY mesh. Both inputs were closed, so this is a real answer for a "
    "disjoint --op intersect or for subtracting a solid from itself -- but nothing will be "
    "written.\n";

// Fixture whose input models are made once and then shared by its tests, so a test must not write
// to a.zelk, b.zelk or the other input names. SphereBooleans derives from it and is a test suite
// of its own, so GoogleTest runs the same set-up again for that suite.
class BooleanCommands : public test::CommandFolder {
  protected:
    static void SetUpTestSuite() {
        make_folder("zelkor_boolean_commands");
        // a.zelk and b.zelk both measure 2 x 3 x 1.5 = 9, the |a| and |b| that the command prints
        // in TwoOverlappingBoxes. Changing a corner here changes the volumes and the text expected
        // there.
        test::save_mesh_model(dir_ / "a.zelk", test::box_mesh({0, 0, 0}, {2, 3, 1.5f}));
        test::save_mesh_model(dir_ / "b.zelk", test::box_mesh({1, 1, 0.5f}, {3, 4, 2}));
        // Starts at 10 on each axis, well past the far corner of a.zelk at (2, 3, 1.5), so
        // intersecting the two must come out empty.
        test::save_mesh_model(dir_ / "far.zelk", test::box_mesh({10, 10, 10}, {11, 11, 11}));
        Mesh open = test::box_mesh({0, 0, 0}, {1, 1, 1});
        // Taking one face out of the box leaves the four edges around it with a face on one side
        // only, which is the "4 naked edge(s)" the refusals report for open.zelk.
        open.erase_face(1);
        test::save_mesh_model(dir_ / "open.zelk", open);
        Mesh rect;
        // A lone flat face: all four of its sides are naked, so it gives the same count of 4 as
        // the box with a face missing.
        rect.create_rectangle({0, 0, 0}, 2, 3, 0);
        test::save_mesh_model(dir_ / "rect.zelk", rect);
        // Two closed boxes in one mesh, one through the other: closed, but crossing itself.
        Mesh crossed = test::box_mesh({0, 0, 0}, {2, 3, 1.5f});
        // The second box starts at x = 1.5, inside the first, and ends at x = 3.5, beyond its side
        // at x = 2. In y and z it stays within the first box, so its long sides cut through that
        // one side and no faces merely touch.
        test::add_box(crossed, {1.5f, 0.5f, 0.25f}, {3.5f, 2.5f, 1.25f});
        crossed.link_shared_edges();
        test::save_mesh_model(dir_ / "crossed.zelk", crossed);
    }
};

// Pins the order of the checks. The second case passes the word "whatever" to --op together with
// two open inputs and still gets the refusal about open solids, so the word is judged later. A
// model that cannot be loaded ends with exit code 1, while an open one ends with 2.
TEST_F(BooleanCommands, OpenInputsAreRefusedFirst) {
    check({
        {{"mesh-boolean", "a.zelk", "--src", "rect.zelk", "--op", "union", "--out", "no.zelk"},
         2,
         "",
         std::string(kHead) + "  tool   (\"rect.zelk\") has 4 naked edge(s)\n" + kAdvice},
        {{"mesh-boolean", "open.zelk", "--src", "rect.zelk", "--op", "whatever", "--out",
          "no.zelk"},
         2,
         "",
         std::string(kHead) + "  target (\"open.zelk\") has 4 naked edge(s)\n" +
             "  tool   (\"rect.zelk\") has 4 naked edge(s)\n" + kAdvice},
        {{"mesh-boolean", "open.zelk", "--src", "a.zelk", "--op", "union", "--out", "no.zelk"},
         2,
         "",
         std::string(kHead) + "  target (\"open.zelk\") has 4 naked edge(s)\n" + kAdvice},
        {{"mesh-boolean", "a.zelk", "--src", "missing.zelk", "--op", "union", "--out", "no.zelk"},
         1,
         "",
         "Failed to load --src \"missing.zelk\": " ZELKOR_NOT_OPENED "\n"},
        {{"mesh-boolean", "missing.zelk", "--src", "a.zelk", "--op", "union", "--out", "no.zelk"},
         1,
         "",
         "Failed to load \"missing.zelk\": " ZELKOR_NOT_OPENED "\n"},
    });
    // All the cases above name the same output, so one look after the last of them covers them
    // all.
    EXPECT_FALSE(exists("no.zelk"));
}

TEST_F(BooleanCommands, SelfCrossingInputsAreRefused) {
    // The crossing mesh is tried on both sides, because the target and the tool are reported with
    // different words. The other input is the plain box, so the refusal can be due to crossed.zelk
    // alone.
    for (const bool as_tool : {false, true}) {
        const std::string target = as_tool ? "a.zelk" : "crossed.zelk";
        const std::string tool = as_tool ? "crossed.zelk" : "a.zelk";
        const test::Run r =
            run({"mesh-boolean", target, "--src", tool, "--op", "union", "--out", "no.zelk"});
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        const std::string who = as_tool ? "  tool   (\"crossed.zelk\") crosses itself: "
                                        : "  target (\"crossed.zelk\") crosses itself: ";
        // rfind with position 0 matches at the very start or not at all, so this is a "starts
        // with" test. The number of crossing pairs comes right after this prefix and is left open;
        // the next check looks for the words that follow the number.
        EXPECT_EQ(r.err.rfind("mesh-boolean refused: a boolean needs two solids whose faces do "
                              "not pass through each other, or \"inside\" has no single "
                              "answer.\n" +
                                  who,
                              0),
                  0u)
            << r.err;
        EXPECT_NE(r.err.find(" pair(s) of faces\n"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(exists("no.zelk"));
}

// The operation word is case sensitive: "Union" is refused although both inputs are fit for a
// boolean. The last three cases add one flag at a time and so fix the order in which missing flags
// are named: --src, then --op, then --out. They give no target model either, and the flag is still
// what gets reported.
TEST_F(BooleanCommands, WordsAndEmptyResults) {
    check({
        {{"mesh-boolean", "a.zelk", "--src", "b.zelk", "--op", "Union", "--out", "no.zelk"},
         1,
         "",
         "mesh-boolean --op must be union, subtract or intersect (got \"Union\")\n"},
        {{"mesh-boolean", "a.zelk", "--src", "far.zelk", "--op", "intersect", "--out", "no.zelk"},
         2,
         "",
         kEmpty},
        {{"mesh-boolean", "a.zelk", "--src", "a.zelk", "--op", "subtract", "--out", "no.zelk"},
         2,
         "",
         kEmpty},
        {{"mesh-boolean"}, 1, "", "mesh-boolean requires --src other.zelk (the second solid)\n"},
        {{"mesh-boolean", "--src", "b.zelk"},
         1,
         "",
         "mesh-boolean requires --op union|subtract|intersect\n"},
        {{"mesh-boolean", "--src", "b.zelk", "--op", "union"}, 1, "", "mesh-boolean requires --out\n"},
    });
    EXPECT_FALSE(exists("no.zelk"));
}

TEST_F(BooleanCommands, TwoOverlappingBoxes) {
    // The boxes overlap in 1 x 2 x 1 = 2 cubic metres.
    const struct {
        // The volumes follow from two boxes of 9 that share 2: the union is 9 + 9 - 2 = 16, the
        // difference 9 - 2 = 7 and the intersection 2. The line holds the same figures as printed,
        // along with the bound the command states for that operation.
        const char* op;
        const char* line;
        float volume;
    } rows[] = {
        {"union", "mesh-boolean union: |a|=9 |b|=9 -> 16 (union <= |a| + |b|)\n", 16.0f},
        {"subtract", "mesh-boolean subtract: |a|=9 |b|=9 -> 7 (subtract <= |a|)\n", 7.0f},
        {"intersect", "mesh-boolean intersect: |a|=9 |b|=9 -> 2 (intersect <= min(|a|, |b|))\n",
         2.0f},
    };
    for (const auto& row : rows) {
        const std::string out = std::string(row.op) + ".zelk";
        const test::Run r = run({"mesh-boolean", "a.zelk", "--src", "b.zelk", "--op", row.op,
                                 "--out", out});
        EXPECT_EQ(r.code, 0) << row.op;
        EXPECT_EQ(r.err, "") << row.op;
        // Must be an ASSERT: the next statement cuts the output at the length of this line, and
        // substr throws if the output is shorter than that.
        ASSERT_EQ(r.out.rfind(row.line, 0), 0u) << r.out;
        const std::string second = r.out.substr(std::string(row.line).size());
        EXPECT_EQ(second.rfind("  faces ", 0), 0u) << second;
        EXPECT_NE(second.find(", holes 0, non-manifold vertices 0 (a boolean of two closed solids "
                              "must come back closed; both should read 0), saved to \"" +
                              out + "\"\n"),
                  std::string::npos)
            << second;
        // The volume and the naked edges are measured on the saved file, not taken from the
        // printed text. The volume is signed, so a result whose faces point inwards would come out
        // negative and fail as well.
        const test::Loaded result = test::load_back(dir_ / out);
        EXPECT_NEAR(result.mesh.signed_volume(), row.volume, 1e-3f) << row.op;
        EXPECT_EQ(result.mesh.naked_edge_count(), 0u) << row.op;
        // Saved as the boolean made it: the printed face count is the file's.
        EXPECT_EQ(second.rfind("  faces " + std::to_string(result.mesh.count_alive_faces()) +
                                   ", holes",
                               0),
                  0u)
            << second;
    }
}

// Two spheres (stacks = slices = n, radius 1, centres (0, 0, 0) and (0.5, 0.3, 0.2)) written
// as OBJ and imported: every boolean exits 0, mesh-check reports no defect in the result,
// and the volumes add up (union + intersection = both; difference + intersection = target).
class SphereBooleans : public BooleanCommands, public ::testing::WithParamInterface<int> {};

TEST_P(SphereBooleans, ComeBackClosedThroughObjImport) {
    const int n = GetParam();
    // The names carry n (sa20 and sb20 for n = 20), because the sizes share one folder and must
    // not overwrite each other's files.
    const std::string a = "sa" + std::to_string(n), b = "sb" + std::to_string(n);
    ASSERT_TRUE(io::export_obj((dir_ / (a + ".obj")).string(), test::uv_sphere({0, 0, 0}, 1, n, n),
                               nullptr));
    ASSERT_TRUE(io::export_obj((dir_ / (b + ".obj")).string(),
                               test::uv_sphere({0.5f, 0.3f, 0.2f}, 1, n, n), nullptr));
    for (const std::string& s : {a, b}) {
        // import-obj takes a folder as --out, here one named like the sphere, and the model to use
        // afterwards is import.zelk inside it.
        ASSERT_EQ(run({"import-obj", "--in", s + ".obj", "--out", s}).code, 0) << s;
    }
    // Filled in the order of ops: 0 is the union, 1 the difference, 2 the intersection. The sums
    // at the end of the test rely on these positions.
    double volume[3] = {0, 0, 0};
    const char* ops[] = {"union", "subtract", "intersect"};
    for (int k = 0; k < 3; ++k) {
        const std::string out = std::string(ops[k]) + std::to_string(n) + ".zelk";
        const test::Run r = run({"mesh-boolean", a + "/import.zelk", "--src", b + "/import.zelk",
                                 "--op", ops[k], "--out", out});
        ASSERT_EQ(r.code, 0) << ops[k] << r.err;
        EXPECT_NE(r.out.find(", holes 0, non-manifold vertices 0 "), std::string::npos) << r.out;
        const test::Run check = run({"mesh-check", out});
        EXPECT_NE(check.out.find("TOTAL: 0 defect(s)"), std::string::npos) << check.out;
        volume[k] = test::load_back(dir_ / out).mesh.signed_volume();
    }
    // The inputs are measured as imported instead of using the formula for a ball, because a
    // sphere made of flat faces holds less than the round one. The sums then hold for any n, with
    // a tolerance relative to the volume.
    const double va = test::load_back(dir_ / a / "import.zelk").mesh.signed_volume();
    const double vb = test::load_back(dir_ / b / "import.zelk").mesh.signed_volume();
    EXPECT_NEAR(volume[0] + volume[2], va + vb, 1e-3 * (va + vb));
    EXPECT_NEAR(volume[1] + volume[2], va, 1e-3 * va);
}

// A sphere of n stacks and slices has 2n(n - 1) triangles, so these sizes run from 760 through
// 3,120 to 19,800 triangles per input.
INSTANTIATE_TEST_SUITE_P(Sizes, SphereBooleans, ::testing::Values(20, 40, 100));

// Solids that touch: a sphere of 60 stacks and slices (7,080 triangles) standing by its pole on
// a slab, and two such spheres pole to pole. The union and the difference are saved closed and
// mesh-check finds no defect in them (the touching point stays one corner of each shell); the
// intersection is empty.
TEST_F(BooleanCommands, TouchingSolidsComeBackClosed) {
    // All three solids meet at the origin: the top of the slab is at z = 0, the ball about z = 1
    // has its lowest point there, and the ball about z = -1 its highest.
    test::save_mesh_model(dir_ / "slab.zelk", test::box_mesh({-2, -2, -0.5f}, {2, 2, 0}));
    test::save_mesh_model(dir_ / "ball.zelk", test::uv_sphere({0, 0, 1}, 1, 60, 60));
    test::save_mesh_model(dir_ / "lower.zelk", test::uv_sphere({0, 0, -1}, 1, 60, 60));
    const struct {
        const char* target;
        const char* tool;
    } pairs[] = {{"slab", "ball"}, {"ball", "slab"}, {"lower", "ball"}};
    // Slab and ball are tried both ways round, since subtracting depends on which one is the
    // target.
    for (const auto& pair : pairs) {
        const std::string a = std::string(pair.target) + ".zelk";
        const std::string b = std::string(pair.tool) + ".zelk";
        const double va = test::load_back(dir_ / a).mesh.signed_volume();
        const double vb = test::load_back(dir_ / b).mesh.signed_volume();
        // Solids that share one point have no common volume, so the union holds the sum of both
        // and the difference keeps all of the target. For the slab minus the ball that is 4 x 4 x
        // 0.5 = 8, with 0.0008 allowed by the relative tolerance below.
        for (const auto& [op, expected] : {std::pair{"union", va + vb}, std::pair{"subtract", va}}) {
            const std::string label = a + " " + op + " " + b;
            const std::string out = std::string(pair.target) + "_" + op + "_" + pair.tool + ".zelk";
            const test::Run r = run({"mesh-boolean", a, "--src", b, "--op", op, "--out", out});
            ASSERT_EQ(r.code, 0) << label << r.err;
            EXPECT_NE(r.out.find(", holes 0, non-manifold vertices 0 "), std::string::npos) << r.out;
            const test::Run check = run({"mesh-check", out});
            EXPECT_NE(check.out.find("TOTAL: 0 defect(s)"), std::string::npos)
                << label << "\n" << check.out;
            EXPECT_NEAR(test::load_back(dir_ / out).mesh.signed_volume(), expected, 1e-4 * expected)
                << label;
        }
        // A single shared point encloses nothing, so the intersection counts as empty and gets the
        // same exit code and text as two solids far apart.
        const test::Run r = run({"mesh-boolean", a, "--src", b, "--op", "intersect", "--out", "no.zelk"});
        EXPECT_EQ(r.code, 2) << a << " intersect " << b;
        EXPECT_EQ(r.err, kEmpty);
    }
    EXPECT_FALSE(exists("no.zelk"));
}

}  // namespace
}  // namespace zelkor
