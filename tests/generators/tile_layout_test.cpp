// Tiles on a face: whole and trimmed tiles, coverage per pattern, the record checks in their
// order, the cell budget, flipped faces, determinism and what tile_face writes.
#include "generators/tile_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <tuple>

#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"
#include "generators/face_fixtures.h"
#include "tests/core/mesh/mesh_compare.h"

namespace zelkor {
namespace {

// The corners run counter-clockwise seen from +z, so the ring's own normal is +z and tiles lifted
// by the relief end at positive z. The test of a face stored against its ring depends on this
// winding when it writes the opposite normal.
std::vector<Vec3> square(float size) {
    return {{0, 0, 0}, {size, 0, 0}, {size, size, 0}, {0, size, 0}};
}

// The reflex corner at (1, 1) makes the ring concave. Its area is 3 x 1 plus 1 x 1.5 = 4.5, the
// figure the coverage test expects.
std::vector<Vec3> l_shape() {
    return {{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {1, 1, 0}, {1, 2.5f, 0}, {0, 2.5f, 0}};
}

// Fields not set here keep the TileSpec defaults. Length equals width, so a test that switches to
// herringbone or basketweave must also change one side, or the size rule refuses the spec.
TileSpec stack(float size, float joint) {
    TileSpec spec;
    spec.pattern = kTileStack;
    spec.length = size;
    spec.width = size;
    spec.joint = joint;
    return spec;
}

TEST(TileLayout, CentredStackOnAMetreSquare) {
    Mesh mesh;
    const std::uint32_t face = add_face(mesh, square(1.0f));
    TileSpec spec = stack(0.3f, 0.0f);
    spec.centre_origin = true;
    const TileLayoutResult r = layout_tiles(mesh, face, spec);
    ASSERT_TRUE(r.ok) << r.message;
    // Four whole tiles mean that a tile corner, not a tile centre, sits at the middle of the face.
    // The cuts then fall at 0.2, 0.5 and 0.8 on both axes, leaving two whole tiles and a 0.2 strip
    // at either end. A tile centred there would give three whole tiles per axis, nine in all.
    EXPECT_EQ(r.whole, 4u);
    EXPECT_EQ(r.trimmed, r.tiles.size() - 4u);
    EXPECT_NEAR(r.face_area, 1.0f, 1e-6);
    // With no joint, whole and trimmed pieces together must fill the face, so a lost or doubled
    // piece shows up here.
    EXPECT_NEAR(r.covered, r.face_area, 1e-5);
    for (const TileRecord& t : r.tiles) {
        for (const Vec3& p : t.points) {
            EXPECT_GE(p.x, -1e-5f);
            EXPECT_LE(p.x, 1.0f + 1e-5f);
            EXPECT_NEAR(p.z, 0.001f, 1e-7);  // lifted by the relief
        }
        // Only whole tiles have a known area, 0.3 x 0.3 = 0.09; a trimmed one depends on where the
        // edge cuts it.
        if (!t.trimmed) {
            EXPECT_NEAR(t.area, 0.09f, 1e-6);
        }
    }
}

// Length and width are the tile's module with the joint included: a 0.5 module with a 0.01 joint
// leaves 0.49 a side, an area of 0.2401.
TEST(TileLayout, AJointShrinksEveryWholeTile) {
    Mesh mesh;
    const std::uint32_t face = add_face(mesh, square(2.0f));
    const TileLayoutResult r = layout_tiles(mesh, face, stack(0.5f, 0.01f));
    ASSERT_TRUE(r.ok);
    // Without a whole tile the loop below would skip every record and check nothing.
    ASSERT_GT(r.whole, 0u);
    for (const TileRecord& t : r.tiles) {
        if (t.trimmed) continue;
        EXPECT_NEAR(t.area, 0.49f * 0.49f, 1e-6);
        EXPECT_EQ(t.points.size(), 4u);
    }
}

TEST(TileLayout, EveryFullPatternCoversAConcaveFace) {
    for (TilePattern p = 0; p <= 16; ++p) {
        // Regular octagons alone cannot fill a plane, and this is the one pattern left out of the
        // coverage check. The comparison with the plain scan further down still runs it.
        if (p == kTileOctagon) continue;
        SCOPED_TRACE(std::string(tile_pattern_name(p)));
        Mesh mesh;
        const std::uint32_t face = add_face(mesh, l_shape());
        TileSpec spec;
        spec.pattern = p;
        // Width is 0.2 for all patterns, so the two that need a 2:1 tile get 0.4; 0.3 would be
        // refused before any tile is laid.
        spec.length = p == kTileBasketweave || p == kTileHerringbone ? 0.4f : 0.3f;
        spec.width = 0.2f;
        spec.joint = 0.0f;
        // A turn of 17 degrees keeps the tile rows from running parallel to the face's edges, so
        // the edges cut tiles at a slant.
        spec.rotation = 17.0f;
        spec.seed = 5;
        const TileLayoutResult r = layout_tiles(mesh, face, spec);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_NEAR(r.face_area, 4.5f, 1e-5);
        EXPECT_NEAR(r.covered, r.face_area, 2e-3f);
        // A record counts as either whole or trimmed, never both and never neither.
        EXPECT_EQ(r.whole + r.trimmed, r.tiles.size());
    }
}

// Most cases change one thing in a spec that is otherwise accepted. The NaN relief case breaks two
// rules at once, a bad value and a missing face, and so pins that spec values are checked before
// the face id.
TEST(TileLayout, RefusalsInTheirOrder) {
    struct Case {
        const char* name;
        TileSpec spec;
        // Index into the mesh built below the table: 0 is the 1 m square, 1 the erased face, 2 the
        // 5 m square and 3 the 100 km square; 99 does not exist.
        std::uint32_t face;
        std::string message;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each call starts from a fresh spec, so one case's change cannot leak into the next.
    const auto with = [](auto change) {
        TileSpec s = stack(0.3f, 0.002f);
        change(s);
        return s;
    };
    const Case cases[] = {
        {"NaN origin", with([&](TileSpec& s) { s.origin.x = nan; }), 0,
         "a tile spec value is not finite"},
        {"NaN relief before the face", with([&](TileSpec& s) { s.relief = nan; }), 99,
         "a tile spec value is not finite"},
        {"id past the end", stack(0.3f, 0.0f), 99, "no such face"},
        {"dead face", stack(0.3f, 0.0f), 1, "no such face"},
        {"zero width", with([](TileSpec& s) { s.width = 0.0f; }), 0,
         "tile length and width must be positive"},
        {"negative joint", with([](TileSpec& s) { s.joint = -0.001f; }), 0,
         "joint must not be negative"},
        {"joint as wide as the tile", with([](TileSpec& s) { s.joint = 0.3f; }), 0,
         "joint is at least as wide as the tile"},
        {"herringbone 0.21 x 0.1",
         with([](TileSpec& s) {
             // Twice the width is 0.2, so 0.21 is off by 0.01. The acceptance test below shows
             // that 0.200005 still passes.
             s.pattern = kTileHerringbone;
             s.length = 0.21f;
             s.width = 0.1f;
         }),
         0, "herringbone and basketweave need length == 2 * width"},
        {"basketweave of 1 slat uses the 2:1 rule",
         with([](TileSpec& s) {
             // The message shows that a single slat is not held to length == 1 * width. The 2:1
             // rule applies instead, and 0.3 against 0.2 breaks it.
             s.pattern = kTileBasketweave;
             s.slats = 1;
             s.length = 0.3f;
             s.width = 0.1f;
         }),
         0, "herringbone and basketweave need length == 2 * width"},
        {"basketweave of 3 slats",
         with([](TileSpec& s) {
             // Three slats of 0.1 need a length of 0.3. The 0.2 used here would satisfy the 2:1
             // rule, so this refusal proves that the slat count decides.
             s.pattern = kTileBasketweave;
             s.slats = 3;
             s.length = 0.2f;
             s.width = 0.1f;
         }),
         0, "basketweave needs length == slats * width"},
        {"I-block joint",
         with([](TileSpec& s) {
             // The limit is an eighth of the length, 0.16 / 8 = 0.02. This joint is just over it,
             // and the acceptance test uses exactly 0.02.
             s.pattern = kTileIBlock;
             s.length = 0.16f;
             s.width = 0.08f;
             s.joint = 0.0201f;
         }),
         0, "joint is too wide for an I_Block of this size"},
        {"10 mm tiles on 5 m", stack(0.01f, 0.0f), 2,
         "tile is too small for this face (cell budget exceeded)"},
        {"tiny tiles on a huge face", stack(1e-4f, 0.0f), 3,
         "tile is too small for this face (cell budget exceeded)"},
        {"a 1e7 m tile on a 1 m face", stack(1e7f, 0.003f), 0,
         "tile is too large for this face (more than 10000 times its size)"},
        {"pattern 17", with([](TileSpec& s) { s.pattern = 17; }), 0, "pattern has no cells"},
        // 42 tiles a cell: about 98,000 cells pass the cell budget but not the tile bound.
        {"hopscotch4 near the cell budget",
         with([](TileSpec& s) {
             // Passing the first limit is the point of these sizes: about 98,000 cells times 42
             // tiles is roughly 4.1 million, just above the 4,000,000 allowed.
             s.pattern = kTileHopscotch4;
             s.length = 0.0046f;
             s.width = 0.0023f;
             s.joint = 0.0f;
         }),
         2, "the layout would need more than 4000000 tiles"},
    };
    // The order of these calls fixes the face ids that the table refers to. A new face has to go
    // at the end, or the cases will test the wrong one.
    Mesh mesh;
    add_face(mesh, square(1.0f));
    const std::uint32_t dead = add_face(mesh, square(1.0f));
    // The erased face keeps its id: the table expects the next face to be 2, not a reused 1.
    mesh.erase_face(dead);
    // Tiles of 10 mm would need 500 x 500 = 250,000 cells here, which is over the cell budget.
    add_face(mesh, square(5.0f));
    // Tiles of 1e-4 m would need 1e9 cells along each side, about 1e18 in all, so the budget check
    // has to cope with a count far beyond 32 bits.
    add_face(mesh, square(1e5f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TileLayoutResult r = layout_tiles(mesh, c.face, c.spec);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        // A refusal leaves no partial layout behind: no records and no covered area.
        EXPECT_TRUE(r.tiles.empty());
        EXPECT_EQ(r.covered, 0.0f);
    }
}

// These are the accepted neighbours of the refusals above. The herringbone that is 0.000005 too
// long and the I-block joint at exactly L/8 mark the near side of each limit.
TEST(TileLayout, SizeRulesAcceptWhatTheyShould) {
    struct Case {
        const char* name;
        TilePattern pattern;
        std::int32_t slats;
        float length;
        float width;
        float joint;
    };
    const Case cases[] = {
        {"herringbone 0.2 x 0.1", kTileHerringbone, 2, 0.2f, 0.1f, 0.0f},
        {"herringbone within tolerance", kTileHerringbone, 2, 0.200005f, 0.1f, 0.0f},
        {"basketweave 3 slats", kTileBasketweave, 3, 0.3f, 0.1f, 0.0f},
        {"I-block at L/8", kTileIBlock, 2, 0.16f, 0.08f, 0.02f},
    };
    Mesh mesh;
    const std::uint32_t face = add_face(mesh, square(1.0f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TileSpec spec;
        spec.pattern = c.pattern;
        spec.slats = c.slats;
        spec.length = c.length;
        spec.width = c.width;
        spec.joint = c.joint;
        const TileLayoutResult r = layout_tiles(mesh, face, spec);
        EXPECT_TRUE(r.ok) << r.message;
        EXPECT_GT(r.tiles.size(), 0u);
    }
}

TEST(TileLayout, AFaceStoredAgainstItsRingTilesAlongTheStoredNormal) {
    Mesh mesh;
    const std::uint32_t face = add_face(mesh, square(1.0f));
    // Only the stored normal changes; the ring still runs counter-clockwise. The layout must
    // follow the stored normal, both for the winding of its tiles and for the direction of the
    // relief.
    mesh.faces().write(face).normal = {0.0f, 0.0f, -1.0f};
    const TileLayoutResult r = layout_tiles(mesh, face, stack(0.25f, 0.0f));
    ASSERT_TRUE(r.ok);
    ASSERT_FALSE(r.tiles.empty());
    for (const TileRecord& t : r.tiles) {
        // The cross products of successive points add up to twice the tile's area along its
        // normal, so a negative z means that the tile winds clockwise seen from +z.
        Vec3 n;
        for (std::size_t k = 0; k < t.points.size(); ++k)
            n += cross(t.points[k], t.points[(k + 1) % t.points.size()]);
        EXPECT_LT(n.z, 0.0f);
        for (const Vec3& p : t.points) EXPECT_NEAR(p.z, -0.001f, 1e-7);
    }
}

TEST(TileLayout, TheSameSpecLaysTheSameFloor) {
    Mesh mesh;
    const std::uint32_t face = add_face(mesh, l_shape());
    mesh.set_face_material(face, 6);
    TileSpec spec = stack(0.3f, 0.003f);
    spec.pattern = kTileIrregular;
    spec.seed = 42;
    const TileLayoutResult plain = layout_tiles(mesh, face, spec);
    ASSERT_TRUE(plain.ok);
    // With no materials in the spec, every tile takes the material of the face.
    for (const TileRecord& t : plain.tiles) EXPECT_EQ(t.material, 6u);
    spec.materials = {1, 2, 3};
    const TileLayoutResult a = layout_tiles(mesh, face, spec);
    const TileLayoutResult b = layout_tiles(mesh, face, spec);
    ASSERT_EQ(a.tiles.size(), b.tiles.size());
    // Guards the comparison below, which would also hold if the index function gave the same entry
    // for every tile.
    bool several = false;
    for (std::size_t n = 0; n < a.tiles.size(); ++n) {
        EXPECT_EQ(a.tiles[n].points, b.tiles[n].points);
        EXPECT_EQ(a.tiles[n].material, b.tiles[n].material);
        // A tile's material follows from the seed, its cell (j, i), its number k and the count of
        // materials, not from its place in the list. Note the order of the arguments: j comes
        // before i.
        EXPECT_EQ(a.tiles[n].material,
                  spec.materials[tile_material_index(42, a.tiles[n].j, a.tiles[n].i, a.tiles[n].k, 3)]);
        several = several || a.tiles[n].material != a.tiles[0].material;
    }
    EXPECT_TRUE(several);
}

// A band whose bottom and top edges zigzag, so that its triangulation is a strip of narrow
// triangles across it; moved by `at` (a face far from the origin).
std::vector<Vec3> zigzag_band(std::uint32_t teeth, float side, Vec3 at) {
    std::vector<Vec3> ring;
    const auto x_at = [&](std::uint32_t i) { return side * float(i) / float(teeth); };
    // The bottom edge runs left to right and the top edge right to left, which keeps the ring
    // counter-clockwise. Odd points move inwards by 3% of the side, 0.06 for a side of 2, so 400
    // teeth give 802 points.
    for (std::uint32_t i = 0; i <= teeth; ++i)
        ring.push_back(Vec3{x_at(i), i % 2 == 0 ? 0.0f : 0.03f * side, 0} + at);
    // Counting down with the decrement inside the test visits teeth, ..., 1, 0 and stops there,
    // although the index is unsigned.
    for (std::uint32_t i = teeth + 1; i-- > 0;)
        ring.push_back(Vec3{x_at(i), side - (i % 2 == 0 ? 0.0f : 0.03f * side), 0} + at);
    return ring;
}

// A comb: long teeth joined at the bottom, whose triangulation has long diagonal slivers.
std::vector<Vec3> comb(std::uint32_t teeth, float side) {
    std::vector<Vec3> ring{{0, 0, 0}, {side, 0, 0}};
    const float step = side / float(teeth);
    // The passes run from right to left along the top, and each one cuts a notch in the middle
    // fifth of its step. With 40 teeth on a side of 2 the step is 0.05, so a notch is 0.01 wide
    // and 1.8 deep.
    for (std::uint32_t k = teeth; k-- > 0;) {
        const float x = step * float(k);
        ring.push_back({x + step, side, 0});
        ring.push_back({x + step * 0.6f, side, 0});
        ring.push_back({x + step * 0.6f, side * 0.1f, 0});
        ring.push_back({x + step * 0.4f, side * 0.1f, 0});
        ring.push_back({x + step * 0.4f, side, 0});
        ring.push_back({x, side, 0});
    }
    ring.pop_back();
    return ring;
}

// Floats are compared exactly and records by position, so a change in summing order or record
// order fails. The size check has to come before the loop, which indexes both lists. A failed
// ASSERT only leaves this helper; the calling test carries on.
void expect_same_layout(const TileLayoutResult& a, const TileLayoutResult& b) {
    ASSERT_EQ(a.ok, b.ok);
    ASSERT_EQ(a.tiles.size(), b.tiles.size());
    EXPECT_EQ(a.whole, b.whole);
    EXPECT_EQ(a.trimmed, b.trimmed);
    EXPECT_EQ(a.covered, b.covered);
    for (std::size_t n = 0; n < a.tiles.size(); ++n) {
        const TileRecord& x = a.tiles[n];
        const TileRecord& y = b.tiles[n];
        ASSERT_EQ(x.points, y.points) << "record " << n;
        ASSERT_EQ(std::make_tuple(x.material, x.area, x.trimmed, x.j, x.i, x.k),
                  std::make_tuple(y.material, y.area, y.trimmed, y.j, y.i, y.k))
            << "record " << n;
    }
}

// The grid and the parallel rows are only a faster way to the plain loop's records: every
// pattern on faces of many narrow, long or far-off triangles gives the same records, in the
// same order, on one thread and on many.
TEST(TileLayout, TheGridAndTheParallelRowsGiveThePlainLoopsRecords) {
    struct Case {
        const char* name;
        std::vector<Vec3> ring;
        float tile;
    };
    const Case cases[] = {
        {"zigzag band", zigzag_band(400, 2.0f, {0, 0, 0}), 0.07f},
        {"band far off", zigzag_band(300, 2.0f, {4000.0f, -2500.0f, 0}), 0.09f},
        {"comb", comb(40, 2.0f), 0.06f},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        const std::uint32_t face = add_face(mesh, c.ring);
        for (TilePattern pattern = 0; pattern <= kTileIrregular; ++pattern) {
            SCOPED_TRACE(std::string(c.name) + ", pattern " + std::to_string(pattern));
            TileSpec spec = stack(c.tile, c.tile * 0.05f);
            spec.pattern = pattern;
            spec.rotation = 30.0f;
            spec.materials = {3, 4, 5};
            spec.seed = 7;
            // Halving the width meets the 2:1 rule of these two patterns; the others keep square
            // tiles.
            if (pattern == kTileHerringbone || pattern == kTileBasketweave)
                spec.width = c.tile / 2.0f;
            const TileLayoutResult plain = layout_tiles_by_scan(mesh, face, spec);
            ASSERT_TRUE(plain.ok) << plain.message;
            // Makes sure there are enough records for the comparison to mean something.
            ASSERT_GT(plain.tiles.size(), 50u);
            expect_same_layout(layout_tiles(mesh, face, spec), plain);
            // Declared after the first comparison, so that one runs without the limit and only the
            // second is held to one thread. Its scope ends with this pass of the loop.
            const ParallelThreadLimit one(1);
            expect_same_layout(layout_tiles(mesh, face, spec), plain);
        }
    }
}

TEST(TileFace, WritesEachRecordAsAFaceOnTheSourceLayer) {
    Mesh mesh;
    const std::uint32_t face = add_face(mesh, square(1.0f));
    mesh.set_face_layer(face, 4);
    mesh.set_face_material(face, 2);
    const std::uint64_t vertices_before = mesh.vertices().size();
    TileLayoutResult r;
    TileSpec spec = stack(0.3f, 0.002f);
    // Neither material equals the source face's 2, so a tile that merely inherited its material
    // would be caught.
    spec.materials = {8, 9};
    const std::vector<std::uint32_t> ids = tile_face(mesh, face, spec, &r);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(ids.size(), r.tiles.size());
    std::uint64_t points = 0;
    // The ids run parallel to the records: ids[n] is the face made from r.tiles[n].
    for (std::size_t n = 0; n < ids.size(); ++n) {
        const Face& f = mesh.faces()[ids[n]];
        EXPECT_EQ(f.layer, 4);
        EXPECT_EQ(f.material, static_cast<std::int32_t>(r.tiles[n].material));
        points += r.tiles[n].points.size();
    }
    EXPECT_EQ(mesh.vertices().size(), vertices_before + points);  // no shared vertices
    // The source face stays in the mesh, with its own material; the tiles are added beside it.
    EXPECT_TRUE(mesh.faces()[face].alive);
    EXPECT_EQ(mesh.faces()[face].material, 2);

    TileLayoutResult refused;
    // A refusal returns no ids, and the reason is available only through the result argument.
    EXPECT_TRUE(tile_face(mesh, 999, spec, &refused).empty());
    EXPECT_EQ(refused.message, "no such face");
}

// Many tiles are written in bulk: the mesh holds exactly the records of adding each tile's
// points and ring in turn and setting its material and the source face's layer.
TEST(TileFace, ManyTilesGiveTheRecordsOfAddingEachInTurn) {
    Mesh mesh;
    const std::uint32_t face = add_face(mesh, l_shape());
    mesh.set_face_layer(face, 70);
    // A 0.01 module on 4.5 square metres gives about 45,000 tiles, enough for the count asserted
    // below.
    TileSpec spec = stack(0.01f, 0.001f);
    spec.rotation = 20.0f;
    spec.materials = {3, 4, 5};
    // Copied before any tile is added, so both meshes start with the same elements and the new
    // face ids can be compared directly.
    Mesh expected = mesh;
    const TileLayoutResult layout = layout_tiles(expected, face, spec);
    ASSERT_GT(layout.tiles.size(), 40000u);
    std::vector<std::uint32_t> expected_ids;
    for (const TileRecord& record : layout.tiles) {
        std::vector<std::uint32_t> ring;
        for (const Vec3& p : record.points) ring.push_back(expected.add_vertex(p));
        const std::uint32_t made = *expected.add_ngon(ring);
        expected.set_face_material(made, static_cast<std::int32_t>(record.material));
        expected.set_face_layer(made, 70);
        expected_ids.push_back(made);
    }
    for (const std::size_t threads : {std::size_t{0}, std::size_t{1}}) {
        // Holding the limit by pointer lets it be created for one pass only and still last until
        // tile_face has run. A value of 0 in the list means that no limit is set.
        std::unique_ptr<ParallelThreadLimit> limit;
        if (threads == 1) limit = std::make_unique<ParallelThreadLimit>(1);
        Mesh tiled = mesh;
        EXPECT_EQ(tile_face(tiled, face, spec), expected_ids);
        EXPECT_TRUE(testing_fixtures::same_elements(tiled, expected));
        EXPECT_EQ(tiled.layer_bits().size(), expected.layer_bits().size());
    }
}

}  // namespace
}  // namespace zelkor
