// Joined Push Pull as an undoable command (labels, no-op runs, undo and redo through the
// history keeping element counts) and its preview.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/commands/history.h"
#include "core/commands/undo_state.h"
#include "core/edit/thicken.h"
#include "core/mesh/mesh.h"
#include "generators/jpp_command.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

using Ids = std::vector<std::uint32_t>;

// Checks the push-pull command and its preview on small boxes by comparing element counts, vertex
// heights and refusal messages. A test adds a box, usually links its shared edges, and passes face
// ids with a mode and an offset. Commands run either through a history, which takes ownership
// while the test keeps a raw pointer to read the result, or by calling redo and undo directly. The
// previews take the same parameters and return line segments with an ok flag and a message.
JppParams jpp_params(std::int32_t mode, double offset) {
    JppParams p;
    p.mode = mode;
    p.offset = offset;
    return p;
}

// Totals only: two meshes of different shape can compare equal, so the undo test also looks at a
// vertex height after each redo.
bool same_counts(const MeshElementCounts& a, const MeshElementCounts& b) {
    return a.vertices == b.vertices && a.half_edges == b.half_edges && a.edges == b.edges && a.faces == b.faces &&
           a.curves == b.curves;
}

TEST(JppCommand, LabelsAreTheModesNames) {
    const char* names[] = {"Thickener",        "Joined Push Pull",  "Round Push Pull", "Vector Push Pull",
                           "Normal Push Pull", "Extrude Push Pull", "Follow Push Pull"};
    for (std::int32_t mode = 0; mode < 7; ++mode)
        EXPECT_EQ(JppCommand(nullptr, {}, jpp_params(mode, 0.1)).label(), names[mode]);
    // Mode numbers outside 0 to 6 take the name of mode 1, both above and below the range.
    EXPECT_EQ(JppCommand(nullptr, {}, jpp_params(9, 0.1)).label(), "Joined Push Pull");
    EXPECT_EQ(JppCommand(nullptr, {}, jpp_params(-1, 0.1)).label(), "Joined Push Pull");
}

TEST(JppCommand, UndoAndRedoSwitchBetweenTheRunsCounts) {
    Mesh mesh;
    const Ids box = test::add_box(mesh, {0, 0, 0}, {2, 3, 1});
    mesh.link_shared_edges();
    const MeshElementCounts before = MeshElementCounts::of(mesh);
    CommandHistory history;
    auto owned = std::make_unique<JppCommand>(&mesh, Ids{box[1]}, jpp_params(1, 0.5));
    JppCommand* cmd = owned.get();
    history.execute(std::move(owned));
    ASSERT_TRUE(cmd->result.ok);
    EXPECT_FALSE(cmd->is_noop());
    const MeshElementCounts after = MeshElementCounts::of(mesh);
    EXPECT_TRUE(same_counts(after, cmd->state.after_counts));
    EXPECT_GT(after.faces, before.faces);
    // The last vertex record comes from the run: the box top at z 1 plus the offset 0.5 gives 1.5.
    const float top_after = mesh.vertices()[mesh.vertices().size() - 1].z;
    EXPECT_NEAR(top_after, 1.5f, 1e-6f);

    // The second round shows that an undo followed by a redo leaves the command able to do both
    // again.
    for (int round = 0; round < 2; ++round) {
        history.undo();
        EXPECT_TRUE(same_counts(MeshElementCounts::of(mesh), before)) << round;
        EXPECT_EQ(mesh.count_alive_faces(), 6u);
        history.redo();
        EXPECT_TRUE(same_counts(MeshElementCounts::of(mesh), after)) << round;
        EXPECT_NEAR(mesh.vertices()[mesh.vertices().size() - 1].z, 1.5f, 1e-6f);
    }
}

TEST(JppCommand, AnEditAfterTheUndoNeverReusesTheRunsIds) {
    Mesh mesh;
    const Ids box = test::add_box(mesh, {0, 0, 0}, {1, 1, 1});
    mesh.link_shared_edges();
    JppCommand cmd(&mesh, {box[1]}, jpp_params(1, 0.5));
    cmd.redo();
    ASSERT_TRUE(cmd.result.ok);
    const std::uint64_t faces_after = mesh.faces().size();
    cmd.undo();
    // Another edit appends a face beyond the restored arrays; the redo then keeps it as a
    // dead record instead of handing its id out again.
    const std::uint32_t v0 = mesh.add_vertex({5, 5, 5});
    const std::uint32_t v1 = mesh.add_vertex({6, 5, 5});
    const std::uint32_t v2 = mesh.add_vertex({6, 6, 5});
    const auto extra = mesh.add_triangle(v0, v1, v2);
    ASSERT_TRUE(extra.has_value());
    const std::uint64_t grown = mesh.faces().size();
    cmd.redo();
    // The larger of both sizes is the lower bound: falling below grown would lose the extra face's
    // slot, and below faces_after would lose slots of the run.
    EXPECT_GE(mesh.faces().size(), std::max<std::uint64_t>(grown, faces_after));
}

TEST(JppCommand, ARefusedRunLeavesNoTraceAndIsANoOp) {
    struct Case {
        Ids faces;
        double offset;
        std::int32_t mode;
        const char* message;
    };
    Mesh mesh;
    const Ids box = test::add_box(mesh, {0, 0, 0}, {1, 1, 1});
    mesh.link_shared_edges();
    // The first two rows have no usable face: an empty list and the largest 32-bit id.
    // Not-a-number is refused with the zero offset's message. Mode 7 is refused here although its
    // label falls back to Joined Push Pull, and mode 3 fails since the helper leaves the vector at
    // its default, which lies in the plane of box[1].
    const Case cases[] = {
        {{}, 0.1, 1, "no face to push-pull"},
        {{4294967295u}, 0.1, 1, "no face to push-pull"},
        {{box[1]}, 0.0, 1, "the offset is zero"},
        {{box[1]}, std::numeric_limits<double>::quiet_NaN(), 1, "the offset is zero"},
        {{box[1]}, 0.1, 7, "nothing could be push-pulled"},
        {{box[1]}, 0.1, 3, "the vector lies in the plane of a face that belongs to a solid"},
    };
    // All cases share one mesh, which works only while each refused run leaves it as it was.
    for (const Case& c : cases) {
        const MeshElementCounts before = MeshElementCounts::of(mesh);
        const Vec3 corner = mesh.vertices()[7].position();
        CommandHistory history;
        auto owned = std::make_unique<JppCommand>(&mesh, c.faces, jpp_params(c.mode, c.offset));
        JppCommand* cmd = owned.get();
        history.execute(std::move(owned));
        EXPECT_TRUE(cmd->is_noop()) << c.message;
        EXPECT_EQ(cmd->result.message, c.message);
        EXPECT_EQ(history.size(), 0u) << c.message;
        EXPECT_TRUE(same_counts(MeshElementCounts::of(mesh), before)) << c.message;
        EXPECT_EQ(mesh.vertices()[7].position().z, corner.z);
    }
    // No mesh: nothing happens.
    JppCommand none(nullptr, {0}, jpp_params(1, 0.1));
    none.redo();
    none.undo();
    EXPECT_TRUE(none.is_noop());
}

TEST(JppPreview, JointModesDrawTheThickenShellElseTheMovedRings) {
    Mesh mesh;
    const Ids box = test::add_box(mesh, {0, 0, 0}, {1, 1, 1});
    mesh.link_shared_edges();
    // Two faces in a joint mode: exactly the thicken preview, one-sided and mitred at 4.
    ThickenOptions options;
    options.distance = 0.2f;
    options.both_sides = false;
    options.miter = true;
    options.max_miter_scale = 4.0f;
    const ToolPreview thick = thicken_preview(mesh, {box[1], box[5]}, options);
    for (std::int32_t mode : {0, 1, 2}) {
        const ToolPreview p = jpp_preview(mesh, {box[1], box[5]}, jpp_params(mode, 0.2));
        EXPECT_EQ(p.ok, thick.ok);
        EXPECT_EQ(p.segments, thick.segments) << mode;
    }
    // One face in Joint mode: four corners moved along the normal and the moved ring.
    ToolPreview one = jpp_preview(mesh, {box[1]}, jpp_params(1, 0.2));
    ASSERT_TRUE(one.ok);
    ASSERT_EQ(one.segments.size(), 8u);
    // Segments 0 to 3 lead from a corner to its moved place, 4 to 7 form the moved ring. The box
    // top lies at z 1, so the ring lies at 1.2.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(one.segments[i][1].z - one.segments[i][0].z, 0.2f, 1e-6f);
        EXPECT_NEAR(one.segments[4 + i][0].z, 1.2f, 1e-6f);
    }
    EXPECT_EQ(one.segments[7][1].x, one.segments[4][0].x);  // the ring is closed
    // Vector mode moves along the vector; Extrude along the faces' average.
    JppParams v = jpp_params(3, 0.5);
    // Length 2 shows that the vector gives only the direction: the corners move by the offset 0.5,
    // not by 1.
    v.vector = {0, 2, 0};
    one = jpp_preview(mesh, {box[1]}, v);
    EXPECT_NEAR(one.segments[0][1].y - one.segments[0][0].y, 0.5f, 1e-6f);
    one = jpp_preview(mesh, {box[1], box[5]}, jpp_params(5, 0.5));
    // box[1] faces +z and box[5] faces +x, so their unit average is (1, 0, 1) / sqrt(2) and each
    // component of the move is 0.5 / 1.4142, about 0.354.
    const float diagonal = 0.5f / std::sqrt(2.0f);
    EXPECT_NEAR(one.segments[0][1].z - one.segments[0][0].z, diagonal, 1e-5f);
    EXPECT_NEAR(one.segments[0][1].x - one.segments[0][0].x, diagonal, 1e-5f);
    // Normal mode: each face along its own normal.
    one = jpp_preview(mesh, {box[1], box[5]}, jpp_params(4, 0.5));
    // Each face gives four corner segments and four ring segments, 8 + 8 = 16, so the second face
    // starts at index 8.
    ASSERT_EQ(one.segments.size(), 16u);
    EXPECT_NEAR(one.segments[8][1].x - one.segments[8][0].x, 0.5f, 1e-6f);
}

TEST(JppPreview, Refusals) {
    Mesh mesh;
    const Ids box = test::add_box(mesh, {0, 0, 0}, {1, 1, 1});
    ToolPreview p = jpp_preview(mesh, {4294967295u}, jpp_params(1, 0.1));
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.message, "no face to push-pull");
    // A tiny offset and an infinite one are both reported as zero; the smallest accepted offset is
    // above 1e-7.
    for (double offset : {0.0, 1e-7, std::numeric_limits<double>::infinity()}) {
        p = jpp_preview(mesh, {box[1]}, jpp_params(1, offset));
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.message, "the offset is zero");
        EXPECT_TRUE(p.segments.empty());
    }
}

}  // namespace
}  // namespace zelkor
