// Shape Bend and Soft Move commands: only the vertices that moved are recorded (NaN counts as
// moved), the changed face normals are kept, refusals are no-ops with empty logs, and undo
// and redo write positions and normals back bit for bit.
#include "core/commands/bend_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "core/commands/history.h"
#include "tests/core/commands/command_harness.h"
#include "tests/core/edit/edit_fixtures.h"

namespace zelkor {
namespace {

using testing::add_cube;
using testing::add_face;
using testing::run_command_case;

// Two squares side by side along x: vertices 0..3, then 4 and 5 at x = 2.
void strip(Mesh& m) {
    add_face(m, testing::square(0, 0, 1));
    const std::uint32_t a = m.add_vertex({2, 0, 0});
    const std::uint32_t b = m.add_vertex({2, 1, 0});
    m.add_ngon({1, a, b, 2});
    m.link_shared_edges();
}

ShapeBendOptions quarter_turn() {
    ShapeBendOptions o;
    o.ref_start = {0, 0, 0};
    o.ref_end = {2, 0, 0};
    o.curve = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}};
    return o;
}

TEST(ShapeBendCommand, RecordsOnlyWhatMoved) {
    auto make = [](Mesh& m) {
        return std::make_unique<ShapeBendCommand>(&m, std::vector<std::uint32_t>{0, 1},
                                                  quarter_turn());
    };
    run_command_case({"bend", strip, make, [&](Mesh& m) { make(m)->redo(); }});
    Mesh m;
    strip(m);
    ShapeBendCommand c(&m, {0, 1}, quarter_turn());
    c.redo();
    ASSERT_TRUE(c.result.ok);
    EXPECT_FALSE(c.is_noop());
    // Only the second square's far corners (4 and 5) turn up the curve.
    EXPECT_EQ(c.moved.ids, (std::vector<std::uint32_t>{4, 5}));
    ASSERT_EQ(c.moved.normals.size(), 1u);
    EXPECT_EQ(c.moved.normals[0].face, 1u);
    EXPECT_EQ(c.label(), "Shape Bend");

    // The vertex form, with a repeated id: each vertex once.
    Mesh v;
    strip(v);
    ShapeBendCommand by_vertices(&v, {5, 4, 5}, quarter_turn(), false);
    by_vertices.redo();
    EXPECT_EQ(by_vertices.result.duplicated, 1u);
    EXPECT_EQ(by_vertices.moved.ids, (std::vector<std::uint32_t>{4, 5}));
    testing::expect_same_mesh(v, m);
}

TEST(ShapeBendCommand, RefusedBendIsANoOpWithEmptyLogs) {
    ShapeBendOptions bad = quarter_turn();
    bad.ref_end = bad.ref_start;
    run_command_case(
        {"refused",
         strip,
         [&](Mesh& m) {
             return std::make_unique<ShapeBendCommand>(&m, std::vector<std::uint32_t>{0, 1}, bad);
         },
         {}});
    Mesh m;
    strip(m);
    ShapeBendCommand c(&m, {0, 1}, bad);
    c.redo();
    EXPECT_FALSE(c.result.ok);
    EXPECT_EQ(c.result.error, "reference line has no length");
    EXPECT_TRUE(c.moved.ids.empty());
    EXPECT_TRUE(c.moved.normals.empty());
}

TEST(SoftMoveVerticesCommand, RecordsTheFalloffAndRefusals) {
    auto make = [](Mesh& m) {
        SoftMoveOptions o;
        o.radius = 1.5f;
        return std::make_unique<SoftMoveVerticesCommand>(&m, std::vector<std::uint32_t>{0},
                                                         Vec3{0, 0, 1}, o);
    };
    run_command_case({"soft move", strip, make, [&](Mesh& m) { make(m)->redo(); }});
    Mesh m;
    strip(m);
    auto c = make(m);
    c->redo();
    ASSERT_TRUE(c->result.ok) << c->result.message;
    EXPECT_EQ(c->moved.ids.front(), 0u);
    EXPECT_EQ(c->moved.ids.size(), c->result.moved);
    EXPECT_EQ(c->label(), "Soft Move");

    run_command_case({"no handles",
                      strip,
                      [](Mesh& m) {
                          return std::make_unique<SoftMoveVerticesCommand>(
                              &m, std::vector<std::uint32_t>{}, Vec3{0, 0, 1}, SoftMoveOptions{});
                      },
                      {}});
}

TEST(MovedVertexRecord, NotANumberCountsAsMoved) {
    Mesh m;
    add_cube(m, 1.0f);
    MovedVertexRecord record;
    record.record(m, [&] {
        m.touch(kDirtyVertices);
        m.vertices().write(3).x = std::numeric_limits<float>::quiet_NaN();
        m.vertices().write(6).y = 1.0f;  // written, but unchanged
        return true;
    });
    EXPECT_EQ(record.ids, (std::vector<std::uint32_t>{3}));
    record.write(m, false);
    EXPECT_EQ(m.vertices()[3].x, 1.0f);
}

}  // namespace
}  // namespace zelkor
