// The whole-mesh repair commands, cutting and combining run as the real
// binary: golden lines with their singular and plural forms, zero-count
// passes that still write, refusals that write nothing, and the written model.
#include <cmath>
#include <fstream>

#include "modelling_fixture.h"

namespace zelkor {
namespace {

// Fixture for the repair commands. The models are written once for the whole suite and shared by
// its tests, so a test must write its results under new names and leave these inputs alone. The
// name no.zelk is kept for refused runs: no test here may write it successfully, or the checks
// that it does not exist would fail.
class MeshRepairCommands : public test::CommandFolder {
  protected:
    static void SetUpTestSuite() {
        make_folder("zelkor_mesh_repair_commands");
        test::save_mesh_model(dir_ / "box.zelk", test::box_mesh({0, 0, 0}, {1, 1, 1}));
        Mesh open = test::box_mesh({0, 0, 0}, {1, 1, 1});
        // Taking one face off leaves five faces around a single four-sided hole, the one that the
        // fill and repair rows report.
        open.erase_face(1);
        test::save_mesh_model(dir_ / "open.zelk", open);
        // Two unit boxes standing face to face at x = 1, each with its own corners.
        Mesh pair;
        test::add_box(pair, {0, 0, 0}, {1, 1, 1});
        test::add_box(pair, {1, 0, 0}, {2, 1, 1});
        // Linking does not merge the corners: the saved model still holds four coincident pairs,
        // which the weld row counts as 4.
        pair.link_shared_edges();
        test::save_mesh_model(dir_ / "pair.zelk", pair);
        // Face 0 is the quad and face 1 the pentagon; the single-face row below depends on that
        // order.
        test::save_mesh_model(dir_ / "shapes.zelk", test::quad_and_pentagon());
        Mesh tris;
        // A lone triangle is the case where triangulating has nothing to do: --all reports zero
        // and still saves, while --face 0 is refused.
        tris.add_triangle(tris.add_vertex({0, 0, 0}), tris.add_vertex({1, 0, 0}),
                          tris.add_vertex({0, 1, 0}));
        test::save_mesh_model(dir_ / "tris.zelk", tris);
        // A slab 1 cm thick: a weld of 5 cm draws its four sides down to lines.
        test::save_mesh_model(dir_ / "slab.zelk", test::box_mesh({0, 0, 0}, {2, 1, 0.01f}));
    }
};

TEST_F(MeshRepairCommands, RepairPassesReportTheirCounts) {
    // Each row holds the arguments, the exit code, and the exact standard output and error text.
    // The pair welds at tolerance 0 because its corners coincide exactly. The slab is 0.01 thick,
    // below the tolerance of 0.05, so its 8 corners become 4 and its four narrow sides collapse.
    // Passes that find nothing still exit with 0 and save, which is why their lines name an output
    // too.
    check({
        {{"mesh-fill-holes", "box.zelk", "--out", "h0.zelk"},
         0,
         "Filled 0 holes (mesh already watertight), saved to \"h0.zelk\"\n",
         ""},
        {{"mesh-fill-holes", "open.zelk", "--out", "h1.zelk"},
         0,
         "Filled 1 hole, saved to \"h1.zelk\"\n",
         ""},
        {{"weld-vertices", "box.zelk", "--out", "w0.zelk"},
         0,
         "Welded 0 vertices (nothing within tolerance), saved to \"w0.zelk\"\n",
         ""},
        // The two boxes share four corner positions.
        {{"weld-vertices", "pair.zelk", "--tolerance", "0", "--out", "w1.zelk"},
         0,
         "Welded 4 vertices, saved to \"w1.zelk\"\n",
         ""},
        {{"weld-vertices", "slab.zelk", "--tolerance", "0.05", "--out", "w2.zelk"},
         0,
         "Welded 4 vertices, removed 4 faces the weld collapsed, saved to \"w2.zelk\"\n",
         ""},
        {{"mesh-repair", "slab.zelk", "--tolerance", "0.05", "--out", "rp2.zelk"},
         0,
         "Repaired mesh: welded 4 vertices, stitched 0 edge pairs, filled 0 holes, removed 4 "
         "faces the weld collapsed, saved to \"rp2.zelk\"\n",
         ""},
        {{"mesh-stitch-edges", "box.zelk", "--out", "s0.zelk"},
         0,
         "Stitched 0 edge pairs (no matching naked-edge pairs found), saved to \"s0.zelk\"\n",
         ""},
        {{"mesh-repair", "box.zelk", "--out", "rp0.zelk"},
         0,
         "Repaired mesh: welded 0 vertices, stitched 0 edge pairs, filled 0 holes, saved to "
         "\"rp0.zelk\"\n",
         ""},
        {{"mesh-repair", "open.zelk", "--tolerance", "0.001", "--out", "rp1.zelk"},
         0,
         "Repaired mesh: welded 0 vertices, stitched 4 edge pairs, filled 1 hole, saved to "
         "\"rp1.zelk\"\n",
         ""},
        {{"mesh-triangulate", "shapes.zelk", "--all", "--out", "t1.zelk"},
         0,
         "Triangulated 2 faces, saved to \"t1.zelk\"\n",
         ""},
        {{"mesh-triangulate", "tris.zelk", "--all", "--out", "t2.zelk"},
         0,
         "Triangulated 0 faces (mesh already all-triangles or empty), saved to \"t2.zelk\"\n",
         ""},
        {{"mesh-triangulate", "shapes.zelk", "--face", "1", "--out", "t3.zelk"},
         0,
         "Triangulated face 1, saved to \"t3.zelk\"\n",
         ""},
    });
    // Five faces were left in the open box, and the filled hole adds the sixth.
    EXPECT_EQ(test::load_back(dir_ / "h1.zelk").mesh.count_alive_faces(), 6u);
    const test::Loaded repaired = test::load_back(dir_ / "rp1.zelk");
    EXPECT_EQ(repaired.mesh.naked_edge_count(), 0u);
    // The volume is signed, so a value near +1 asks for a closed box that faces outwards; one
    // turned inside out would give -1.
    EXPECT_NEAR(repaired.mesh.signed_volume(), 1.0f, 1e-5f);
    // Only face 1 was cut up: the pentagon becomes 5 - 2 = 3 triangles, and the untouched quad
    // makes 4.
    EXPECT_EQ(test::load_back(dir_ / "t3.zelk").mesh.count_alive_faces(), 4u);
    // The slab's two sides are left, joined along their four edges.
    for (const char* slab : {"w2.zelk", "rp2.zelk"}) {
        const test::Loaded welded = test::load_back(dir_ / slab);
        EXPECT_EQ(welded.mesh.count_alive_faces(), 2u) << slab;
        EXPECT_EQ(welded.mesh.count_alive_edges(), 4u) << slab;
        // The two faces lie back to back on the same four edges, so each edge still has a face on
        // both sides and none counts as naked, although the solid has become flat.
        EXPECT_EQ(welded.mesh.naked_edge_count(), 0u) << slab;
    }
}

// Triangulate All of a pushed-up rectangle replaces each side by two triangles on the side's
// own edges: the saved box holds no loose edge, reloads with its eighteen edges, each between
// two faces, and its edges collapse. A file an older save left with the box's twelve old
// edges as loose lines is mended on load (and says so), while a line truly loose stays.
TEST_F(MeshRepairCommands, TriangulateAllLeavesNoLooseEdges) {
    // These setup runs are asserted, not just expected, since each later step reads the file the
    // one before it wrote.
    ASSERT_EQ(run({"new", "--out", "tb.zelk"}).code, 0);
    ASSERT_EQ(run({"create-rect", "--at", "0,0,0", "--width", "10", "--depth", "8", "--in",
                   "tb.zelk", "--out", "tb.zelk"})
                  .code,
              0);
    // The rectangle is the only face, hence number 0. Raising it by 3 gives the six-sided box,
    // saved over the same file.
    ASSERT_EQ(run({"face-pushpull", "--face", "0", "--distance", "3", "--in", "tb.zelk", "--out",
                   "tb.zelk"})
                  .code,
              0);
    check({{{"mesh-triangulate", "--all", "--in", "tb.zelk", "--out", "tri.zelk"},
            0,
            "Triangulated 6 faces, saved to \"tri.zelk\"\n",
            ""}});
    // The saved text is kept because it serves twice: it must hold no loose-edge section, and the
    // older file is built from it further down.
    const std::string text = test::slurp(dir_ / "tri.zelk");
    EXPECT_EQ(text.find("LOOSE_EDGES"), std::string::npos) << text;
    const test::Loaded tri = test::load_back(dir_ / "tri.zelk");
    // Six quads give 6 * 2 = 12 triangles. The edges are the box's 12 plus one diagonal for each
    // of the 6 sides, 18 in all, which agrees with 12 * 3 / 2 when every edge has two faces.
    EXPECT_EQ(tri.mesh.count_alive_faces(), 12u);
    EXPECT_EQ(tri.mesh.count_alive_edges(), 18u);
    EXPECT_EQ(tri.mesh.naked_edge_count(), 0u);
    const test::Run stats = run({"stats", "--in", "tri.zelk"});
    EXPECT_NE(stats.out.find(" edges=18 "), std::string::npos) << stats.out;
    // The collapse writes to its own file, so tri.zelk stays as it was checked.
    const test::Run collapse =
        run({"edge-collapse", "--edge", "0", "--in", "tri.zelk", "--out", "col.zelk"});
    EXPECT_EQ(collapse.code, 0) << collapse.err;
    EXPECT_NE(collapse.out.find("collapsed edge 0"), std::string::npos) << collapse.out;

    // The box's old edges as an older save kept them, and one line across the box.
    const std::size_t end = text.rfind("ENDMESH\n");
    ASSERT_NE(end, std::string::npos);
    // The count in the header must match the list that follows: 12 box edges and 1 extra line.
    std::string old = text.substr(0, end) + "LOOSE_EDGES 13\n";
    // Corners 0 to 3 form one ring and 4 to 7 the other, with four edges between the rings. The
    // last pair, 0 6, joins opposite corners through the inside of the box. It cannot fall on a
    // triangulation diagonal, as those lie in the sides, so it is the one line that must survive.
    for (const char* pair : {"0 1", "1 2", "2 3", "3 0", "4 5", "5 6", "6 7", "7 4", "0 4", "1 5",
                             "2 6", "3 7", "0 6"}) {
        old += std::string(pair) + " 0 1 0\n";
    }
    old += text.substr(end);
    // Binary mode keeps the line ends as they were read. The stream is a temporary, closed at the
    // end of this statement, so the file is complete before the next command opens it.
    std::ofstream(dir_ / "old.zelk", std::ios::binary) << old;
    const test::Run mended = run({"stats", "--in", "old.zelk"});
    EXPECT_EQ(mended.code, 0) << mended.err;
    // The repair is announced on the error stream while the exit code stays 0. Only the start is
    // compared, so more text may follow the note.
    EXPECT_EQ(mended.err.rfind(
                  "Note: \"old.zelk\": 12 edges saved as loose lie along an edge between two "
                  "faces; they were dropped\n",
                  0),
              0u)
        << mended.err;
    // 18 edges of the triangulated box plus the line across make 19; the twelve doubled ones add
    // nothing.
    EXPECT_NE(mended.out.find(" edges=19 "), std::string::npos) << mended.out;
    // The stats run was given no --out, so old.zelk still holds the twelve doubled edges and this
    // load has to drop them again.
    const test::Loaded back = test::load_back(dir_ / "old.zelk");
    EXPECT_EQ(back.mesh.count_alive_edges(), 19u);
    EXPECT_EQ(back.mesh.naked_edge_count(), 1u);  // the line across, with no face
}

TEST_F(MeshRepairCommands, CoincidentPairsRetireInPairs) {
    // In pair.zelk the face of each box at x = 1 covers the other, giving one pair and two retired
    // faces. The volume must not change, since the faces removed lie inside the joined solid. The
    // single box has no such pair and is saved all the same.
    check({
        {{"mesh-union-pairs", "pair.zelk", "--out", "u1.zelk"},
         0,
         "Retired 2 faces in 1 coincident pair, volume 2 -> 2, saved to \"u1.zelk\"\n",
         ""},
        {{"mesh-union-pairs", "box.zelk", "--out", "u2.zelk"},
         0,
         "Retired 0 faces in 0 coincident pairs, volume 1 -> 1, saved to \"u2.zelk\"\n",
         ""},
    });
    const test::Loaded merged = test::load_back(dir_ / "u1.zelk");
    EXPECT_EQ(merged.mesh.count_alive_faces(), 10u);
    // Removing the two faces opens both boxes, so zero naked edges shows that the two rims were
    // joined to each other, not just left side by side.
    EXPECT_EQ(merged.mesh.naked_edge_count(), 0u);
}

TEST_F(MeshRepairCommands, RefusalsWriteNothing) {
    // Face 0 exists but is already a triangle, and face 5 is beyond the single face of the model;
    // both get the same message. Giving both --face and --all is refused, as is giving neither.
    // The short rows show that each command asks for --out even when no input is named.
    check({
        {{"mesh-triangulate", "tris.zelk", "--face", "0", "--out", "no.zelk"},
         1,
         "",
         "mesh-triangulate: face 0 could not be triangulated (invalid, dead, or already <=3 "
         "sides)\n"},
        {{"mesh-triangulate", "tris.zelk", "--face", "5", "--out", "no.zelk"},
         1,
         "",
         "mesh-triangulate: face 5 could not be triangulated (invalid, dead, or already <=3 "
         "sides)\n"},
        {{"mesh-triangulate", "--face", "3", "--all", "--out", "no.zelk"},
         1,
         "",
         "mesh-triangulate: specify only one of --face or --all\n"},
        {{"mesh-triangulate", "--out", "no.zelk"},
         1,
         "",
         "mesh-triangulate requires --face N or --all\n"},
        {{"mesh-triangulate", "--all"}, 1, "", "mesh-triangulate requires --out\n"},
        {{"weld-vertices"}, 1, "", "weld-vertices requires --out\n"},
        {{"mesh-fill-holes", "box.zelk"}, 1, "", "mesh-fill-holes requires --out\n"},
        {{"mesh-stitch-edges"}, 1, "", "mesh-stitch-edges requires --out\n"},
        {{"mesh-union-pairs"}, 1, "", "mesh-union-pairs requires --out\n"},
        {{"mesh-repair"}, 1, "", "mesh-repair requires --out\n"},
        {{"weld-vertices", "missing.zelk", "--out", "no.zelk"},
         1,
         "",
         "Failed to load \"missing.zelk\": " ZELKOR_NOT_OPENED "\n"},
    });
    // Every row that has an output names this file, so one check at the end covers them all.
    EXPECT_FALSE(exists("no.zelk"));
}

// A negative tolerance would weld everything within its magnitude; every
// command that reads --tolerance refuses it, while 0 and a non-number keep
// their meaning.
TEST_F(MeshRepairCommands, NegativeToleranceIsRefused) {
    // All the commands get the same arguments, whatever else they may need, and each must answer
    // with exactly this line. A command that learns to read --tolerance belongs in this list.
    for (const char* word : {"weld-vertices", "mesh-stitch-edges", "mesh-union-pairs",
                             "mesh-repair", "weld-verts", "turn-edge"}) {
        const test::Run r = run({word, "pair.zelk", "--tolerance", "-1", "--out", "no.zelk"});
        EXPECT_EQ(r.code, 1) << word;
        EXPECT_EQ(r.out, "") << word;
        EXPECT_EQ(r.err, "--tolerance must not be negative\n") << word;
    }
    // Text that is no number has its own message, so a failed parse is not reported as a negative
    // value.
    check({{{"weld-vertices", "pair.zelk", "--tolerance", "abc", "--out", "no.zelk"},
            1,
            "",
            "--tolerance must be a float\n"}});
    EXPECT_FALSE(exists("no.zelk"));
}

// Without --in every repair command works on the built-in townhouse.
TEST_F(MeshRepairCommands, WithoutInputTheBuiltInModelIsRepaired) {
    // Only the start of each line is listed, so the counts may change with the built-in model. The
    // output name has to stay the last argument, because the loop reads it with args.back().
    const std::pair<std::vector<std::string>, const char*> rows[] = {
        {{"mesh-fill-holes", "--out", "town1.zelk"}, "Filled "},
        {{"weld-vertices", "--out", "town2.zelk"}, "Welded "},
        {{"mesh-stitch-edges", "--out", "town3.zelk"}, "Stitched "},
        {{"mesh-union-pairs", "--out", "town4.zelk"}, "Retired "},
        {{"mesh-repair", "--out", "town5.zelk"}, "Repaired mesh: welded "},
        {{"mesh-triangulate", "--all", "--out", "town6.zelk"}, "Triangulated "},
    };
    for (const auto& [args, head] : rows) {
        const test::Run r = run(args);
        EXPECT_EQ(r.code, 0) << test::joined(args);
        EXPECT_EQ(r.err, "") << test::joined(args);
        EXPECT_EQ(r.out.rfind(head, 0), 0u) << r.out;
        EXPECT_NE(r.out.find(", saved to \"" + args.back() + "\"\n"), std::string::npos) << r.out;
        // The reload shows that a real model was written: an empty mesh would pass the text checks
        // above but not this one.
        EXPECT_GT(test::load_back(dir_ / args.back()).mesh.count_alive_faces(), 0u);
    }
}

// Fixture for merging, slicing and the knife. It has a folder of its own, so its box.zelk and
// no.zelk never meet those of the repair suite, and its models too are written once and shared by
// the tests.
class CutCombineCommands : public test::CommandFolder {
  protected:
    static void SetUpTestSuite() {
        make_folder("zelkor_cut_combine_commands");
        test::save_mesh_model(dir_ / "box.zelk", test::box_mesh({0, 0, 0}, {1, 1, 1}));
        // A model without faces is the source for the merge that adds nothing.
        test::save_mesh_model(dir_ / "empty.zelk", Mesh{});
        // Two models with different material lists: the source's faces are
        // painted with its second material, which the target does not hold.
        Document doc;
        MaterialLibrary own;
        Material brick;
        brick.name = "Brick";
        own.add(brick);
        Material glass;
        glass.name = "Glass";
        glass.opacity = 0.3f;
        own.add(glass);
        Mesh source = test::box_mesh({5, 0, 0}, {6, 1, 1});
        // The numbers are places in the source's own list: face 0 gets 0, the brick, and the other
        // five get 1, the glass. In the target's list the same numbers stand for other materials,
        // so a merge that copied them unchanged would paint the faces wrongly.
        for (std::uint32_t f = 0; f < 6; ++f) source.set_face_material(f, f == 0 ? 0 : 1);
        doc.root()->mesh = source;
        ASSERT_TRUE(save_native_model((dir_ / "glass.zelk").string(), doc, own, &source));
    }
};

TEST_F(CutCombineCommands, MergeCarriesTheSourcesMaterials) {
    // The source is moved up by 2 while it is merged, which the last check of this test reads back
    // from a vertex.
    check({{{"mesh-merge", "box.zelk", "--src", "glass.zelk", "--translate", "0,0,2", "--out",
             "mg.zelk"},
            0,
            "Merged 6 faces from \"glass.zelk\", saved to \"mg.zelk\"\n",
            ""}});
    const test::Loaded merged = test::load_back(dir_ / "mg.zelk");
    const MaterialLibrary defaults = default_material_library();
    // The two source materials are added after the defaults, which puts the brick at
    // defaults.size() and the glass one after it.
    ASSERT_EQ(merged.materials.size(), defaults.size() + 2);
    // The target's six faces keep numbers 0 to 5 and the source's follow in their old order, so
    // face 6 is the source's face 0, the only brick one.
    for (std::uint32_t f = 6; f < 12; ++f) {
        const Material* m = merged.materials.get(merged.mesh.faces()[f].material);
        // This has to be an assertion, as the next line reads through the pointer.
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->name, f == 6 ? "Brick" : "Glass") << f;
    }
    // Opacity is compared as well as the name, so the material must arrive with its values and not
    // as a new one that is merely called the same.
    EXPECT_EQ(merged.materials.get(defaults.size() + 1)->opacity, 0.3f);
    // The target's own faces keep their materials.
    EXPECT_EQ(merged.mesh.faces()[0].material, 0);
    // The target box fills vertices 0 to 7, so number 8 is the first from the source. It lay at z
    // = 0 and must now be at 0 + 2 = 2.
    EXPECT_NEAR(merged.mesh.vertices()[8].position().z, 2.0f, 1e-6f);
}

TEST_F(CutCombineCommands, MergeLines) {
    // The bytes of the input are kept so that the end of the test can show that no merge wrote
    // back into it, not even the one using the file as both target and source.
    const std::string before = test::slurp(dir_ / "box.zelk");
    check({
        {{"mesh-merge", "box.zelk", "--src", "box.zelk", "--out", "self.zelk"},
         0,
         "Merged 6 faces from \"box.zelk\", saved to \"self.zelk\"\n",
         ""},
        {{"mesh-merge", "box.zelk", "--src", "empty.zelk", "--out", "none.zelk"},
         0,
         "Merged 0 faces from \"empty.zelk\" (source has no alive faces), saved to "
         "\"none.zelk\"\n",
         ""},
        {{"mesh-merge", "box.zelk", "--src", "missing.zelk", "--out", "no.zelk"},
         1,
         "",
         "Failed to load \"missing.zelk\": " ZELKOR_NOT_OPENED "\n"},
        {{"mesh-merge", "--out", "no.zelk"}, 1, "", "mesh-merge requires --src\n"},
        {{"mesh-merge", "--src", "box.zelk"}, 1, "", "mesh-merge requires --out\n"},
    });
    EXPECT_EQ(test::slurp(dir_ / "box.zelk"), before);
    // Merging a box with itself adds its faces again without dropping the coincident ones: 6 + 6 =
    // 12.
    EXPECT_EQ(test::load_back(dir_ / "self.zelk").mesh.count_alive_faces(), 12u);
    EXPECT_FALSE(exists("no.zelk"));
}

// The order of the rows matters: the first capping row reads sl2.zelk, which the slice with
// --no-cap writes. Cutting with a plane keeps both parts, slicing keeps one and may close it, and
// the knife follows a path on a face.
TEST_F(CutCombineCommands, PlaneCutsAndKnife) {
    // The plane x = 0.5 crosses four sides, so 6 + 4 = 10 faces. Slicing at z = 0.5 also reaches
    // 10, then drops four half sides and one end, 5 in all. The uncapped volume is a sum over the
    // remaining faces measured from the origin: the sides at x = 1 and y = 1 give 0.5 / 3 each,
    // together 0.333333, and the others give 0. The absent cap would add the last 0.5 / 3 to reach
    // 0.5.
    check({
        {{"mesh-split-plane", "box.zelk", "--point", "0.5,0,0", "--normal", "1,0,0", "--out",
          "sp.zelk"},
         0,
         "Split 4 faces (6 -> 10), 4 seam vertices shared 4 times, 0 naked edges, saved to "
         "\"sp.zelk\"\n",
         ""},
        {{"mesh-split-plane", "box.zelk", "--point", "5,0,0", "--normal", "1,0,0", "--out",
          "no.zelk"},
         1,
         "",
         "Error: no face crosses that plane (or the normal is degenerate)\n"},
        {{"mesh-split-plane", "box.zelk", "--point", "0.5,0,0", "--normal", "0,0,0", "--out",
          "no.zelk"},
         1,
         "",
         "--normal must be a direction: X,Y,Z not all zero (a length from 1e-6 to 1e18)\n"},
        {{"mesh-slice", "box.zelk", "--point", "0,0,0.5", "--normal", "0,0,1", "--keep", "+",
          "--out", "sl.zelk"},
         0,
         "Sliced: split 4, removed 5, capped 1 loop with 2 triangles; volume 1 -> 0.5; closed "
         "solid (0 naked edges), saved to \"sl.zelk\"\n",
         ""},
        {{"mesh-slice", "box.zelk", "--point", "0,0,0.5", "--normal", "0,0,1", "--keep", "neg",
          "--no-cap", "--out", "sl2.zelk"},
         0,
         "Sliced: split 4, removed 5, capped 0 loops with 0 triangles; volume 1 -> 0.333333; OPEN "
         "SHELL (4 naked edges), saved to \"sl2.zelk\"\n",
         ""},
        {{"mesh-slice", "box.zelk", "--point", "0,0,5", "--normal", "0,0,1", "--keep", "neg",
          "--out", "no.zelk"},
         1,
         "",
         "Error: that plane neither cuts nor discards anything (or the normal is degenerate)\n"},
        {{"mesh-slice-cap", "sl2.zelk", "--point", "0,0,0.5", "--normal", "0,0,1", "--out",
          "sc.zelk"},
         0,
         "Capped 1 loop with 2 triangles, 0 naked edges, saved to \"sc.zelk\"\n",
         ""},
        {{"mesh-slice-cap", "box.zelk", "--point", "0,0,0.5", "--normal", "0,0,1", "--out",
          "no.zelk"},
         1,
         "",
         "Error: no boundary loop lies on that plane, or no winding produced a closed, "
         "correctly-signed result (mesh left unchanged)\n"},
        {{"mesh-knife", "box.zelk", "--path", "0.5,0,1 0.5,1,1", "--out", "kn.zelk"},
         0,
         "Knifed 1 face, 2 T-vertices (0 reused), saved to \"kn.zelk\"\n",
         ""},
        {{"mesh-knife", "box.zelk", "--path", "5,5,5;6,6,6", "--out", "no.zelk"},
         1,
         "",
         "Error: the path cut nothing (no face contains it)\n"},
        {{"mesh-slice", "--point", "0,0,1", "--normal", "0,0,1", "--out", "no.zelk"},
         1,
         "",
         "mesh-slice requires --keep pos or --keep neg\n"},
        {{"mesh-slice", "--keep", "up"},
         1,
         "",
         "--keep must be pos or neg (the side of the plane the normal points to, or the other "
         "one)\n"},
        {{"mesh-slice-cap", "--point", "0,0,1", "--out", "no.zelk"},
         1,
         "",
         "mesh-slice-cap requires --normal\n"},
        {{"mesh-split-plane", "--point", "0,0,1", "--out", "no.zelk"},
         1,
         "",
         "mesh-split-plane requires --normal\n"},
        {{"mesh-knife", "--out", "no.zelk"}, 1, "", "mesh-knife requires --path\n"},
    });
    // Each refused row that has an output names this file, so a cut that fails after it has begun
    // must not leave one behind either.
    EXPECT_FALSE(exists("no.zelk"));
}

}  // namespace
}  // namespace zelkor
