// The drawing build: units, block flattening (nesting, cycles, depth), exploded references,
// component definitions and instances, multiple inserts and the reference point budget.
#include "exchange/cad_build.h"

#include <gtest/gtest.h>

#include <string>

#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "exchange/dxf_fixtures.h"

namespace zelkor {
namespace {

using dxf_test::expect_near;

// Builds small CadDrawing values in memory, runs them through build_cad_drawing and checks the
// geometry made as well as the counters, warnings and refusal text that the build writes back into
// the drawing. The helpers segment, square, reference and block assemble the input. With a null
// document, references are exploded into the mesh; with a Document they become definitions and
// instances under its root, so several tests run both ways. Because a build changes its drawing,
// each run gets a fresh or copied one, and a copy of a built drawing has its block state and
// counters set back first.
CadPolyline segment(Vec3 a, Vec3 b) {
    CadPolyline p;
    p.points = {a, b};
    return p;
}

// The corners run counterclockwise seen from above, so the face made from them looks towards +Z.
// The first corner is not repeated at the end; the closed flag stands for the last edge.
CadPolyline square(float x, float y, float size) {
    CadPolyline p;
    p.points = {{x, y, 0}, {x + size, y, 0}, {x + size, y + size, 0}, {x, y + size, 0}};
    p.closed = 1;
    return p;
}

// The name is not checked against any block here, which lets the tests for unknown blocks and
// cycles name whatever they need.
CadInsert reference(const std::string& name, Mat4 transform = Mat4{}) {
    CadInsert in;
    in.block_name = name;
    in.transform = transform;
    return in;
}

// The base point is the point of the block that lands on the insert's origin: the build subtracts
// it from the block's coordinates before applying the transform.
CadBlock block(const std::string& name, std::vector<CadPolyline> polylines = {},
               std::vector<CadInsert> inserts = {}, Vec3 base = {}) {
    CadBlock b;
    b.name = name;
    b.polylines = std::move(polylines);
    b.inserts = std::move(inserts);
    b.base_point = base;
    return b;
}

TEST(CadBuildTest, MillimetreDrawingIsScaledToMetres) {
    CadDrawing d;
    d.insunits = 4;
    d.polylines.push_back(segment({0, 0, 0}, {1000, 0, 0}));
    // In drawing units the far end goes 600 - 500 = 100 in the block, then 2000 + 100 = 2100 when
    // placed, and 2.1 after scaling by 0.001. Scale and base point must both reach the
    // translation, or the copy would be the right size in the wrong place.
    d.blocks.push_back(block("B", {segment({500, 0, 0}, {600, 0, 0})}, {}, {500, 0, 0}));
    d.inserts.push_back(reference("B", Mat4::translation({2000, 0, 0})));
    Mesh mesh;
    ASSERT_TRUE(build_cad_drawing(d, mesh, nullptr));
    EXPECT_EQ(d.units_code, 4u);
    EXPECT_EQ(d.unit_scale, 0.001f);
    // The drawing's own polylines come before the exploded references, so curve 0 is the loose
    // line and curve 1 the block's.
    ASSERT_EQ(mesh.curves().size(), 2u);
    expect_near(mesh.curves()[0].points[1], {1, 0, 0});
    expect_near(mesh.curves()[1].points[0], {2, 0, 0});
    expect_near(mesh.curves()[1].points[1], {2.1f, 0, 0});
    EXPECT_EQ(d.inserts_placed, 1u);
}

TEST(CadBuildTest, UnitCodesThatLeaveCoordinates) {
    // All three codes leave the coordinates as they are, but only 9 names a unit the build can't
    // convert, so only that one adds a warning.
    for (int code : {0, 6, 9}) {
        CadDrawing d;
        d.insunits = code;
        d.polylines.push_back(segment({0, 0, 0}, {1000, 0, 0}));
        Mesh mesh;
        ASSERT_TRUE(build_cad_drawing(d, mesh, nullptr));
        EXPECT_EQ(mesh.curves()[0].points[1].x, 1000.0f) << code;
        EXPECT_EQ(d.unit_scale, 1.0f) << code;
        if (code == 9) {
            ASSERT_EQ(d.warnings.size(), 1u);
            EXPECT_EQ(d.warnings[0],
                      "DXF $INSUNITS 9 is a unit this importer does not convert; the drawing was "
                      "read as metres.");
        } else {
            EXPECT_TRUE(d.warnings.empty()) << code;
        }
    }
}

TEST(CadBuildTest, BasePointAndRotation) {
    CadDrawing d;
    d.blocks.push_back(block("B", {segment({1, 2, 0}, {2, 2, 0})}, {}, {1, 2, 0}));
    // The order is base point, then rotation, then translation: (2, 2) less (1, 2) is (1, 0), the
    // quarter turn makes it (0, 1), and the move puts it at (10, 1). Rotating before subtracting
    // the base would swing the block away from its insertion point.
    d.inserts.push_back(reference("B", Mat4::translation({10, 0, 0}) * Mat4::rotation_z(1.5707964f)));
    Mesh mesh;
    ASSERT_TRUE(build_cad_drawing(d, mesh, nullptr));
    ASSERT_EQ(mesh.curves().size(), 1u);
    expect_near(mesh.curves()[0].points[0], {10, 0, 0});
    expect_near(mesh.curves()[0].points[1], {10, 1, 0});
}

TEST(CadBuildTest, ReferenceCycleIsDroppedOnce) {
    CadDrawing d;
    // The walk goes A, B, then A again while A is still being expanded. That inner reference is
    // dropped and everything else kept, so the build still succeeds and reports a single refusal.
    d.blocks.push_back(block("A", {segment({0, 0, 0}, {1, 0, 0})}, {reference("B")}));
    d.blocks.push_back(block("B", {segment({0, 0, 0}, {0, 1, 0})}, {reference("A")}));
    d.inserts.push_back(reference("A"));
    Mesh mesh;
    ASSERT_TRUE(build_cad_drawing(d, mesh, nullptr));
    ASSERT_EQ(d.warnings.size(), 1u);
    EXPECT_EQ(d.warnings[0],
              "DXF block \"A\" is inserted inside itself (block reference cycle); that INSERT was "
              "dropped.");
    EXPECT_EQ(d.inserts_refused, 1u);
    EXPECT_EQ(mesh.curves().size(), 2u);  // A's line and B's line, once
    EXPECT_EQ(d.blocks[1].flattened.size(), 1u);  // B's cache lacks A
    // State 2 marks a block whose flattening has finished; a block the build never entered stays
    // at 0, as the depth test below shows for B17.
    EXPECT_EQ(d.blocks[0].expand_state, 2);
}

TEST(CadBuildTest, NestingDeeperThanSixteenLevelsIsRefused) {
    CadDrawing d;
    // B0 is expanded at depth 0 and B16 at depth 16, the last one allowed. B17 would be at depth
    // 17 and is refused, which leaves the 17 lines of B0 to B16. Each line has its own length, i +
    // 1.
    for (int i = 0; i < 18; ++i) {
        std::vector<CadInsert> inner;
        if (i < 17) inner.push_back(reference("B" + std::to_string(i + 1)));
        d.blocks.push_back(block("B" + std::to_string(i), {segment({0, 0, 0}, {float(i + 1), 0, 0})},
                                 inner));
    }
    d.inserts.push_back(reference("B0"));
    Mesh mesh;
    ASSERT_TRUE(build_cad_drawing(d, mesh, nullptr));
    ASSERT_EQ(d.warnings.size(), 1u);
    EXPECT_EQ(d.warnings[0],
              "DXF block \"B17\" nests deeper than 16 levels; the nested INSERT was dropped.");
    EXPECT_EQ(d.inserts_refused, 1u);
    EXPECT_EQ(d.inserts_too_deep, 1u);
    EXPECT_EQ(dropped_references_text(d), "1 nested deeper than the limit of 16 levels");
    EXPECT_EQ(mesh.curves().size(), 17u);
    EXPECT_EQ(d.blocks[17].expand_state, 0);
    EXPECT_EQ(d.blocks[16].expand_state, 2);
}

TEST(CadBuildTest, UnknownBlocks) {
    CadDrawing d;
    // The unknown name inside A costs only that inner reference: A itself is still placed with its
    // own line. Both unknown names count as refused, whether they stand in a block or in the
    // drawing.
    d.blocks.push_back(block("A", {segment({0, 0, 0}, {1, 0, 0})}, {reference("Ghost")}));
    d.inserts.push_back(reference("A"));
    d.inserts.push_back(reference("Door"));
    Mesh mesh;
    ASSERT_TRUE(build_cad_drawing(d, mesh, nullptr));
    EXPECT_EQ(d.warnings, (std::vector<std::string>{
                              "DXF block \"A\" inserts unknown block \"Ghost\".",
                              "DXF INSERT names unknown block \"Door\"."}));
    EXPECT_EQ(d.inserts_refused, 2u);
    EXPECT_EQ(d.inserts_placed, 1u);

    CadDrawing only;
    // The list of warnings stops at 32 entries while the counter goes on to 40, so take totals
    // from inserts_refused and not from the number of warnings.
    for (int i = 0; i < 40; ++i) only.inserts.push_back(reference("Nope"));
    Mesh empty;
    EXPECT_FALSE(build_cad_drawing(only, empty, nullptr));
    EXPECT_EQ(only.warnings.size(), 32u);
    EXPECT_EQ(only.inserts_refused, 40u);
}

TEST(CadBuildTest, WithoutDocumentReferencesAreExploded) {
    CadDrawing d;
    // The closed square becomes a face and the open segment a curve, so two exploded doors give
    // two of each.
    d.blocks.push_back(block("Door", {square(0, 0, 1), segment({0, 0, 0}, {0, 0, 2})}));
    d.inserts.push_back(reference("Door"));
    d.inserts.push_back(reference("Door", Mat4::translation({5, 0, 0})));
    Mesh mesh;
    ASSERT_TRUE(build_cad_drawing(d, mesh, nullptr));
    EXPECT_EQ(mesh.count_alive_faces(), 2u);
    EXPECT_EQ(mesh.count_alive_curves(), 2u);
    expect_near(mesh.curves()[1].points[0], {5, 0, 0});
    EXPECT_EQ(d.inserts_placed, 2u);
}

TEST(CadBuildTest, WithDocumentBlocksBecomeDefinitionsAndInstances) {
    CadDrawing d;
    d.blocks.push_back(block("Door", {square(0, 0, 1)}));
    d.inserts.push_back(reference("Door"));
    d.inserts.push_back(reference("Door", Mat4::translation({5, 0, 0})));
    Document doc;
    Mesh mesh;
    ASSERT_TRUE(build_cad_drawing(d, mesh, &doc));
    ASSERT_EQ(doc.definitions.size(), 1u);
    const ComponentDefinition& def = doc.definitions[0];
    EXPECT_EQ(def.id, "dxf:Door");
    EXPECT_EQ(def.name, "Door");
    EXPECT_EQ(def.category, "dxf");
    EXPECT_EQ(def.mesh.count_alive_faces(), 1u);
    EXPECT_EQ(d.blocks[0].definition_id, "dxf:Door");
    ASSERT_EQ(doc.root()->children.size(), 2u);
    EXPECT_EQ(doc.root()->children[1]->definition_id, "dxf:Door");
    EXPECT_EQ(doc.root()->children[1]->name, "Door");
    EXPECT_EQ(doc.root()->children[1]->transform, Mat4::translation({5, 0, 0}));
    // An instance shows its definition's mesh and holds no copy of its own.
    EXPECT_EQ(&doc.node_mesh(doc.root()->children[1].get()), &def.mesh);
    EXPECT_EQ(doc.root()->children[1]->mesh.vertices().size(), 0u);
    // The references went into the document, so the mesh passed in receives none of their
    // geometry.
    EXPECT_EQ(mesh.count_alive_faces(), 0u);
    EXPECT_EQ(d.inserts_placed, 2u);
}

// A unit cube as six closed outlines, each wound so its face looks out of the cube.
std::vector<CadPolyline> cube_outlines() {
    // The index of a corner spells its coordinates in binary, with bit 0 for x, bit 1 for y and
    // bit 2 for z: corner 5 is (1, 0, 1). The rings below can be checked against that.
    const Vec3 c[8] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                       {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    // The winding decides the sign of the volume. The first ring goes from corner 0 along +Y and
    // then +X, whose cross product is -Z, out of the bottom; the second goes along +X and then +Y,
    // out of the top.
    const int rings[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {1, 3, 7, 5}, {3, 2, 6, 7}, {2, 0, 4, 6}};
    std::vector<CadPolyline> out;
    for (const auto& r : rings) {
        CadPolyline p;
        for (int k : r) p.points.push_back(c[k]);
        p.closed = 1;
        out.push_back(std::move(p));
    }
    return out;
}

// Placements that mirror (and some that only turn) must leave a closed block facing out: its
// volume stays positive, exploded into the mesh or nested inside a block made a definition.
TEST(CadBuildTest, MirroredReferencesKeepFacesFacingOut) {
    // The expected volume is the size of the transform's determinant. A negative determinant
    // reverses the winding, so those outlines have to be turned round: scale (2, -1, 1) would
    // otherwise give -2. The half turn has two negative factors but a determinant of +1, so
    // counting minus signs or looking at one axis is not enough to decide.
    const struct {
        const char* name;
        Mat4 transform;
        float volume;
    } cases[] = {
        {"plain", Mat4::translation({3, 0, 0}), 1.0f},
        {"mirror x", Mat4::scale({-1, 1, 1}), 1.0f},
        {"mirror y, scaled", Mat4::scale({2, -1, 1}), 2.0f},
        {"mirror z", Mat4::scale({1, 1, -1}), 1.0f},
        {"half turn (no mirror)", Mat4::scale({-1, -1, 1}), 1.0f},
        {"turned and mirrored", Mat4::rotation_z(0.5f) * Mat4::scale({-3, 1, 1}), 3.0f},
        {"mirrored through the origin", Mat4::scale({-1, -1, -1}), 1.0f},
    };
    for (const auto& c : cases) {
        CadDrawing exploded;
        exploded.blocks.push_back(block("Box", cube_outlines()));
        exploded.inserts.push_back(reference("Box", c.transform));
        Mesh mesh;
        ASSERT_TRUE(build_cad_drawing(exploded, mesh, nullptr)) << c.name;
        EXPECT_EQ(mesh.count_alive_faces(), 6u) << c.name;
        EXPECT_NEAR(mesh.signed_volume(), c.volume, 1e-4f) << c.name;

        // The same placement one level down: the outer block's definition holds the copy.
        CadDrawing nested;
        nested.blocks.push_back(block("Box", cube_outlines()));
        nested.blocks.push_back(block("Outer", {}, {reference("Box", c.transform)}));
        // The outer reference has no mirror of its own, so the turning round must already happen
        // when Box is flattened into Outer.
        nested.inserts.push_back(reference("Outer"));
        Document doc;
        Mesh unused;
        ASSERT_TRUE(build_cad_drawing(nested, unused, &doc)) << c.name;
        // Outer is the one block the drawing itself references, so it alone becomes a definition;
        // Box lives on inside it as flattened geometry.
        ASSERT_EQ(doc.definitions.size(), 1u) << c.name;
        EXPECT_NEAR(doc.definitions[0].mesh.signed_volume(), c.volume, 1e-4f) << c.name;
    }
}

// Turning a mirrored outline round keeps its first point and its other points, curves
// included; open polylines keep their order.
TEST(CadBuildTest, MirroredOutlinesStartAtTheirFirstPoint) {
    CadDrawing d;
    CadPolyline curve = square(0, 0, 1);
    // With this flag the closed outline yields a curve besides its face, so the test can read the
    // point order from the curve.
    curve.keep_as_curve = 1;
    d.blocks.push_back(block("B", {curve, segment({0, 0, 0}, {2, 0, 0})}));
    d.inserts.push_back(reference("B", Mat4::scale({-1, 1, 1})));
    Mesh mesh;
    ASSERT_TRUE(build_cad_drawing(d, mesh, nullptr));
    ASSERT_EQ(mesh.count_alive_faces(), 1u);
    ASSERT_EQ(mesh.curves().size(), 2u);
    const std::vector<Vec3>& ring = mesh.curves()[0].points;
    ASSERT_EQ(ring.size(), 4u);
    // The mirror alone gives (0, 0), (-1, 0), (-1, 1), (0, 1), which runs clockwise. Keeping the
    // first point and reversing the other three gives the order expected here; reversing the whole
    // list would start the ring at (0, 1).
    expect_near(ring[0], {0, 0, 0});
    expect_near(ring[1], {0, 1, 0});
    expect_near(ring[2], {-1, 1, 0});
    expect_near(ring[3], {-1, 0, 0});
    // An open line has no facing to correct, so its points are mirrored but stay in order.
    expect_near(mesh.curves()[1].points[1], {-2, 0, 0});
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
        if (mesh.faces()[f].alive) {
            EXPECT_GT(mesh.face_normal(f).normal.z, 0.9f);
        }
    }
}

TEST(CadBuildTest, DefinitionIdsSearchOnUntilFree) {
    for (int taken : {1, 2, 1200}) {
        Document doc;
        for (int i = 1; i <= taken; ++i) {
            ComponentDefinition def;
            // The first id has no suffix and the numbering starts at #2, so with 1200 ids taken
            // the next free one is #1201. The search may not give up early or fall back on an id
            // in use, because instances find their definition by id.
            def.id = i == 1 ? "dxf:Door" : "dxf:Door#" + std::to_string(i);
            doc.add_definition(std::move(def));
        }
        CadDrawing d;
        d.blocks.push_back(block("Door", {square(0, 0, 1)}));
        d.inserts.push_back(reference("Door"));
        Mesh mesh;
        ASSERT_TRUE(build_cad_drawing(d, mesh, &doc));
        const std::string want = "dxf:Door#" + std::to_string(taken + 1);
        EXPECT_EQ(d.blocks[0].definition_id, want);
        EXPECT_EQ(doc.definitions.back().id, want);
        EXPECT_EQ(doc.root()->children.back()->definition_id, want);
    }
}

TEST(CadBuildTest, EveryCopyOfAMultipleInsertIsPlaced) {
    CadDrawing d;
    d.blocks.push_back(block("P", {segment({0, 0, 0}, {1, 0, 0})}));
    // The insert's transform places the first copy and the steps move on from there, with columns
    // running fastest: copy 1 is at (11, 1) and copy 5, the last, at (1 + 2 * 10, 1 + 5) = (21,
    // 6).
    CadInsert grid = reference("P", Mat4::translation({1, 1, 0}));
    grid.columns = 3;
    grid.rows = 2;
    grid.column_step = {10, 0, 0};
    grid.row_step = {0, 5, 0};
    d.inserts.push_back(grid);
    // Nested grids multiply.
    CadInsert nested = reference("P");
    nested.columns = 2;
    nested.column_step = {0, 0, 1};
    d.blocks.push_back(block("Q", {}, {nested}));
    d.inserts.push_back(reference("Q"));
    Mesh mesh;
    ASSERT_TRUE(build_cad_drawing(d, mesh, nullptr));
    // Only placements made by the drawing itself are counted, six for the grid and one for Q. The
    // two copies inside Q show up as curves, which is why there are eight of those.
    EXPECT_EQ(d.inserts_placed, 7u);
    ASSERT_EQ(mesh.curves().size(), 8u);
    expect_near(mesh.curves()[0].points[0], {1, 1, 0});
    expect_near(mesh.curves()[1].points[0], {11, 1, 0});
    expect_near(mesh.curves()[5].points[0], {21, 6, 0});
    expect_near(mesh.curves()[7].points[0], {0, 0, 1});

    CadDrawing with_doc = d;
    // The copied drawing still carries the flattened blocks and counters of the first build. They
    // are set back so that the second build does its own flattening and the counts start from
    // nothing.
    for (CadBlock& b : with_doc.blocks) {
        b.expand_state = 0;
        b.flattened.clear();
    }
    with_doc.inserts_placed = 0;
    with_doc.reference_points_used = 0;
    Document doc;
    Mesh unused;
    ASSERT_TRUE(build_cad_drawing(with_doc, unused, &doc));
    EXPECT_EQ(doc.root()->children.size(), 7u);
    EXPECT_EQ(doc.definitions.size(), 2u);
}

// Instances cost a node each: a drawing whose references ask for more instances than the
// budget is refused before one is placed, naming the limit; up to the budget every copy is
// placed. Exploded copies have no nodes and are bounded by points alone.
TEST(CadBuildTest, InstancesPastTheInstanceBudgetRefuseTheDrawing) {
    // The grid asks for 4 * 3 = 12 copies and the single reference for one more, 13 in all, so
    // budgets of 12 and 13 lie on either side of the limit.
    const auto drawing = [](std::uint64_t budget) {
        CadDrawing d;
        d.instance_budget = budget;
        d.blocks.push_back(block("E", {segment({0, 0, 0}, {1, 0, 0})}));
        CadInsert grid = reference("E");
        grid.columns = 4;
        grid.rows = 3;
        d.inserts.push_back(grid);
        d.inserts.push_back(reference("E"));
        return d;
    };
    CadDrawing d = drawing(12);
    Document doc;
    Mesh unused;
    EXPECT_FALSE(build_cad_drawing(d, unused, &doc));
    EXPECT_EQ(d.refusal,
              "the drawing asks for 13 component instances, more than the 12 an import may place");
    // The refusal comes before any change to the document: not even the definition is left behind,
    // although the first 12 instances would have fitted.
    EXPECT_EQ(doc.root()->children.size(), 0u);
    EXPECT_EQ(doc.definitions.size(), 0u);
    EXPECT_EQ(d.inserts_placed, 0u);
    CadDrawing within = drawing(13);
    Document all;
    EXPECT_TRUE(build_cad_drawing(within, unused, &all));
    EXPECT_EQ(all.root()->children.size(), 13u);
    EXPECT_EQ(within.inserts_refused, 0u);
    CadDrawing exploded = drawing(12);
    Mesh mesh;
    EXPECT_TRUE(build_cad_drawing(exploded, mesh, nullptr));
    EXPECT_EQ(exploded.inserts_placed, 13u);
    EXPECT_EQ(exploded.inserts_refused, 0u);
    EXPECT_EQ(exploded.refusal, "");
}

TEST(CadBuildTest, AmplifyingReferencesStopAtTheBudget) {
    // 16 levels each inserting the next one 10 times ask for 10^16 copies of one line: the
    // drawing is refused before anything is placed, with the importers' budget sentence.
    auto amplifying = [](int levels) {
        // Level L0 is referenced twice and each level holds ten of the next, so n levels ask for 2
        // * (1 + 10 + ... + 10^(n-1)) placements. With 16 levels that is a 2 repeated 16 times.
        // Only the last level has geometry, a line of two points.
        CadDrawing d;
        d.reference_point_budget = 50000;
        for (int i = 0; i < levels; ++i) {
            std::vector<CadInsert> inner;
            if (i + 1 < levels) {
                for (int k = 0; k < 10; ++k) {
                    inner.push_back(reference("L" + std::to_string(i + 1),
                                              Mat4::translation({float(k), 0, 0})));
                }
            }
            d.blocks.push_back(block("L" + std::to_string(i),
                                     i + 1 == levels
                                         ? std::vector<CadPolyline>{segment({0, 0, 0}, {1, 0, 0})}
                                         : std::vector<CadPolyline>{},
                                     inner));
        }
        d.inserts.push_back(reference("L0"));
        d.inserts.push_back(reference("L0"));
        return d;
    };
    CadDrawing refused = amplifying(16);
    Mesh nothing;
    EXPECT_FALSE(build_cad_drawing(refused, nothing, nullptr));
    EXPECT_EQ(refused.refusal,
              "the drawing asks for 2,222,222,222,222,222 placements, more than the 4,000,000 "
              "an import may place");
    EXPECT_EQ(nothing.faces().size() + nothing.curves().size(), 0u);
    // 7 levels (2,222,222 placements) pass the placement budget and ask for more points than
    // the point budget: the two exploded copies of 2,000,000 points each (the nested copies
    // are what those copies hold, not charged again). The drawing is refused naming it, before
    // a block is flattened.
    CadDrawing d = amplifying(7);
    Mesh mesh;
    EXPECT_FALSE(build_cad_drawing(d, mesh, nullptr));
    EXPECT_EQ(d.refusal,
              "the drawing asks for 4,000,000 points of block references, more than the 50,000 "
              "an import may place");
    // Nothing is spent and every block stays at state 0, which shows that the points are counted
    // from the references alone, without flattening first.
    EXPECT_EQ(d.reference_points_used, 0u);
    for (const CadBlock& b : d.blocks) EXPECT_EQ(b.expand_state, 0);
    EXPECT_EQ(mesh.curves().size(), 0u);
    // The count is what the build spends: with exactly that budget every copy is placed.
    CadDrawing exact = amplifying(5);
    // Five levels make 10^4 lines, or 20,000 points, per copy of L0, and two copies of that.
    // Spending exactly the budget is allowed; one point less, as tried below, refuses the drawing.
    exact.reference_point_budget = 2 * 20000;
    Mesh placed;
    ASSERT_TRUE(build_cad_drawing(exact, placed, nullptr));
    EXPECT_EQ(exact.reference_points_used, exact.reference_point_budget);
    EXPECT_EQ(exact.inserts_refused, 0u);
    EXPECT_EQ(placed.curves().size(), 20000u);
    CadDrawing short_by_one = amplifying(5);
    short_by_one.reference_point_budget = 2 * 20000 - 1;
    EXPECT_FALSE(build_cad_drawing(short_by_one, placed, nullptr));
    // A 2e9 x 2e9 grid of empty blocks asks for 4e18 placements: refused before any is made.
    CadDrawing grid;
    grid.reference_point_budget = 1000;
    grid.blocks.push_back(block("E"));
    CadInsert huge = reference("E");
    // The factor fits in 32 bits but the product of 4e18 does not, so the count has to be made in
    // 64 bits; a wrapped product could slip under the limit.
    huge.columns = 2000000000u;
    huge.rows = 2000000000u;
    grid.inserts.push_back(huge);
    Mesh mesh2;
    EXPECT_FALSE(build_cad_drawing(grid, mesh2, nullptr));
    EXPECT_EQ(grid.inserts_placed, 0u);
    EXPECT_EQ(grid.refusal,
              "the drawing asks for 4,000,000,000,000,000,000 placements, more than the "
              "4,000,000 an import may place");
    // Within the placement budget, empty copies still spend the point budget.
    CadDrawing small;
    small.reference_point_budget = 1000;
    small.blocks.push_back(block("E"));
    CadInsert wide = reference("E");
    // 2000 * 1000 copies stay below the 4,000,000 placements allowed. A copy of an empty block is
    // still charged as one point, which makes 2,000,000 against a budget of 1,000; charged as
    // nothing, such a grid would be held back by the placement limit alone.
    wide.columns = 2000u;
    wide.rows = 1000u;
    small.inserts.push_back(wide);
    Mesh mesh3;
    EXPECT_FALSE(build_cad_drawing(small, mesh3, nullptr));
    EXPECT_EQ(small.inserts_placed, 0u);
    EXPECT_EQ(small.refusal,
              "the drawing asks for 2,000,000 points of block references, more than the 1,000 "
              "an import may place");
}

// The point budget counts what the build places: instances share their definition, which
// pays its block's points once, so 1,700 references of a 10,000-point block import as
// instances under the default budget, while exploding them would place 17,000,000 points and
// is refused before anything is copied.
TEST(CadBuildTest, InstancesSpendTheirDefinitionsPointsOnce) {
    const auto drawing = [] {
        CadDrawing d;
        CadPolyline line;
        for (int i = 0; i < 10000; ++i) line.points.push_back({float(i) * 0.01f, float(i % 2), 0});
        d.blocks.push_back(block("Rail", {line}));
        // 1,700 copies of 10,000 points are 17,000,000, just over the default budget of 16,777,216
        // points. The same input is therefore refused when exploded and accepted when its copies
        // share one definition.
        for (int k = 0; k < 1700; ++k) {
            d.inserts.push_back(reference("Rail", Mat4::translation({0, float(k) * 3, 0})));
        }
        return d;
    };
    CadDrawing d = drawing();
    Document doc;
    Mesh mesh;
    ASSERT_TRUE(build_cad_drawing(d, mesh, &doc)) << d.refusal;
    EXPECT_EQ(d.refusal, "");
    EXPECT_EQ(d.reference_points_used, 10000u);
    EXPECT_EQ(d.inserts_placed, 1700u);
    EXPECT_EQ(d.inserts_refused, 0u);
    ASSERT_EQ(doc.definitions.size(), 1u);
    ASSERT_EQ(doc.definitions[0].mesh.curves().size(), 1u);
    EXPECT_EQ(doc.definitions[0].mesh.curves()[0].points.size(), 10000u);
    EXPECT_EQ(doc.count_instances(), 1700u);
    for (const SceneNodePtr& node : doc.root()->children) {
        // Compares addresses, not contents: equal copies of the mesh would fail, since the single
        // charge of 10,000 points holds only while the mesh is shared.
        EXPECT_EQ(&doc.node_mesh(node.get()), &doc.definitions[0].mesh);
    }
    CadDrawing exploded = drawing();
    Mesh flat;
    EXPECT_FALSE(build_cad_drawing(exploded, flat, nullptr));
    EXPECT_EQ(exploded.refusal,
              "the drawing asks for 17,000,000 points of block references, more than the "
              "16,777,216 an import may place");
    EXPECT_EQ(exploded.reference_points_used, 0u);
    EXPECT_EQ(flat.curves().size(), 0u);
    // The model still shows every instance's points: a 1000 x 500 array of the block, within
    // the instance budget, would show 5,000,000,000 and is refused before anything is placed.
    CadDrawing array = drawing();
    // Keeps one reference and turns it into a grid of 500,000 instances. The definition still
    // costs only 10,000 points, so it is the separate limit on points shown, 500,000 * 10,000,
    // that stops this drawing. The 1,700 instances above show 17,000,000 and stay under that
    // limit.
    array.inserts.resize(1);
    array.inserts[0].columns = 1000;
    array.inserts[0].rows = 500;
    Document none;
    EXPECT_FALSE(build_cad_drawing(array, mesh, &none));
    EXPECT_EQ(array.refusal,
              "the drawing asks for 5,000,000,000 points shown by component instances, more than "
              "the 33,554,432 an import may place");
    EXPECT_EQ(none.definitions.size(), 0u);
    EXPECT_EQ(none.count_instances(), 0u);
}

// Nested copies are charged once, as the points of the copy that places them: a block holding
// 900 copies of a 100-point block, placed once, spends the 90,000 points it places (exploded,
// or as the definition its instances share), and a budget one point short refuses it.
TEST(CadBuildTest, NestedCopiesAreChargedAsThePointsTheyPlace) {
    const auto drawing = [](std::uint64_t budget, int instances) {
        CadDrawing d;
        d.reference_point_budget = budget;
        CadPolyline line;
        for (int i = 0; i < 100; ++i) line.points.push_back({float(i), 0, 0});
        d.blocks.push_back(block("Post", {line}));
        std::vector<CadInsert> copies;
        // The 900 copies sit inside Fence, so they are paid for when Fence is placed, as 900 * 100
        // = 90,000 points. Charging them again while Fence is flattened would double that and
        // refuse the first drawing below.
        for (int k = 0; k < 900; ++k) {
            copies.push_back(reference("Post", Mat4::translation({0, float(k), 0})));
        }
        d.blocks.push_back(block("Fence", {}, copies));
        for (int k = 0; k < instances; ++k) {
            d.inserts.push_back(reference("Fence", Mat4::translation({0, 0, float(k)})));
        }
        return d;
    };
    CadDrawing once = drawing(90000, 1);
    Mesh mesh;
    ASSERT_TRUE(build_cad_drawing(once, mesh, nullptr)) << once.refusal;
    EXPECT_EQ(once.reference_points_used, 90000u);
    EXPECT_EQ(mesh.curves().size(), 900u);
    // Five instances cost the same as one, because the definition pays and the instances add
    // nodes, not points.
    CadDrawing shared = drawing(90000, 5);
    Document doc;
    Mesh unused;
    ASSERT_TRUE(build_cad_drawing(shared, unused, &doc)) << shared.refusal;
    EXPECT_EQ(shared.reference_points_used, 90000u);
    EXPECT_EQ(doc.count_instances(), 5u);
    CadDrawing short_by_one = drawing(89999, 1);
    Mesh none;
    EXPECT_FALSE(build_cad_drawing(short_by_one, none, nullptr));
    EXPECT_EQ(short_by_one.refusal,
              "the drawing asks for 90,000 points of block references, more than the 89,999 an "
              "import may place");
    // Without a document there is nothing to share, so the second reference pays for another
    // 90,000 points.
    CadDrawing twice = drawing(90000, 2);
    EXPECT_FALSE(build_cad_drawing(twice, none, nullptr));
    EXPECT_EQ(twice.refusal,
              "the drawing asks for 180,000 points of block references, more than the 90,000 an "
              "import may place");
}

TEST(CadBuildTest, FlattenGivesCopiesAndEmptyListsOutsideTheRange) {
    CadDrawing d;
    d.blocks.push_back(block("A", {segment({1, 0, 0}, {2, 0, 0})}, {}, {1, 0, 0}));
    // An index past the end or below zero gives an empty list and no failure, so a caller can't
    // tell a bad index from a block without geometry.
    EXPECT_TRUE(flatten_cad_block(d, 5, 0).empty());
    EXPECT_TRUE(flatten_cad_block(d, -1, 0).empty());
    std::vector<CadPolyline> a = flatten_cad_block(d, 0, 0);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].points[0], (Vec3{0, 0, 0}));
    // Changing the returned list must not reach the flattened geometry kept in the block, which
    // later references read again. The second call proves that it still starts at the origin, the
    // base point having been subtracted.
    a[0].points[0] = {7, 7, 7};
    EXPECT_EQ(flatten_cad_block(d, 0, 0)[0].points[0], (Vec3{0, 0, 0}));
}

TEST(CadBuildTest, EmptyDrawingFails) {
    CadDrawing d;
    Mesh mesh;
    EXPECT_FALSE(build_cad_drawing(d, mesh, nullptr));
    // References of a block that holds nothing make nothing, with or without a document.
    for (const bool with_document : {false, true}) {
        CadDrawing empty;
        empty.blocks.push_back(block("Empty"));
        empty.inserts.push_back(reference("Empty"));
        Document doc;
        Mesh out;
        EXPECT_FALSE(build_cad_drawing(empty, out, with_document ? &doc : nullptr));
        // The reference counts as placed although the build returns false: success depends on
        // geometry having been made, so don't read it from this counter.
        EXPECT_EQ(empty.inserts_placed, 1u);
    }
}

// A drawing whose only geometry lies past a limit is refused, by the build's result, with the
// reason naming the limit: a polyline nested 17 blocks deep, a reference cycle, unknown blocks.
TEST(CadBuildTest, ADrawingLeftEmptyByItsDroppedReferencesSaysWhy) {
    const auto chain = [] {
        CadDrawing d;
        // Only B17, one level too deep, has geometry, so dropping that single reference leaves the
        // whole drawing empty.
        for (int i = 0; i < 18; ++i) {
            std::vector<CadInsert> inner;
            if (i < 17) inner.push_back(reference("B" + std::to_string(i + 1)));
            d.blocks.push_back(block("B" + std::to_string(i),
                                     i == 17 ? std::vector<CadPolyline>{segment({0, 0, 0}, {1, 0, 0})}
                                             : std::vector<CadPolyline>{},
                                     inner));
        }
        d.inserts.push_back(reference("B0"));
        return d;
    };
    const auto cycle = [] {
        CadDrawing d;
        // Neither block has geometry. The reference back to A is dropped as a cycle and Nowhere as
        // unknown, one for each reason in the expected sentence.
        d.blocks.push_back(block("A", {}, {reference("B")}));
        d.blocks.push_back(block("B", {}, {reference("A")}));
        d.inserts.push_back(reference("A"));
        d.inserts.push_back(reference("Nowhere"));
        return d;
    };
    const struct {
        const char* name;
        CadDrawing drawing;
        const char* reason;
    } cases[] = {
        {"17 deep", chain(),
         "nothing could be imported: 1 block reference was dropped (1 nested deeper than the "
         "limit of 16 levels)"},
        {"cycle and unknown", cycle(),
         "nothing could be imported: 2 block references were dropped (1 in a block reference "
         "cycle, 1 naming a block the drawing does not define)"},
    };
    for (const auto& c : cases) {
        for (const bool with_document : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (with_document ? " with a document" : ""));
            // The build writes counters and flattened blocks into its drawing, so each run works
            // on its own copy; a second run on the same one would not start clean.
            CadDrawing d = c.drawing;
            Document doc;
            Mesh mesh;
            EXPECT_FALSE(build_cad_drawing(d, mesh, with_document ? &doc : nullptr));
            // The refusal text belongs to exceeded budgets. A drawing that merely ends up empty
            // leaves it blank, and the reason is put together afterwards from the counts of
            // dropped references.
            EXPECT_EQ(d.refusal, "");
            EXPECT_EQ(empty_drawing_reason(d), c.reason);
        }
    }
}

// A drawing that names no unit is read as metres and says so; one that names a unit says
// nothing of it.
TEST(CadBuildTest, ADrawingWithoutAUnitSaysWhichUnitItWasReadIn) {
    // Codes 0 and 6 both leave the coordinates unscaled, so the note is the only sign that the
    // unit was assumed and not read from the drawing.
    for (const std::int32_t code : {0, 4, 6}) {
        CadDrawing d;
        d.insunits = code;
        d.polylines.push_back(segment({0, 0, 0}, {1000, 0, 0}));
        Mesh mesh;
        ASSERT_TRUE(build_cad_drawing(d, mesh, nullptr));
        EXPECT_EQ(d.unit_note,
                  code == 0 ? "the drawing names no unit; read as metres (1 unit = 1 m)" : "")
            << code;
        DxfImportReport report;
        // Call this after the build, which is what writes the note into the drawing; the report
        // then repeats it word for word.
        fill_cad_import_report(d, report);
        EXPECT_EQ(report.unit_note, d.unit_note);
    }
}

}  // namespace
}  // namespace zelkor
