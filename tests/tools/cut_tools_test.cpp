// Slice, Knife and Split Edge through recorded input: one undo step per cut, the side kept
// by Ctrl, degenerate drags, and the prompts that report each outcome.
#include <gtest/gtest.h>

#include <memory>

#include "core/mesh/mesh.h"
#include "drawing_input.h"
#include "support/box_mesh.h"
#include "support/tool_replay.h"
#include "tools/cut_tools.h"

namespace zelkor {
namespace {

using test::exact_click;
using test::ToolReplay;

// Cuts are drawn with clicks on a flat square or a unit box, then judged by the faces left, the
// undo label and the status text. Knife gathers a path over several clicks, Slice takes the two
// ends of a line, and Split Edge acts on a single click. A cut that succeeds adds one history
// step, and a refused one adds none. The bounds are taken from the corners of alive faces, so
// vertices that no such face uses cannot widen the measured box.
Aabb alive_bounds(const Mesh& mesh) {
    Aabb box;
    for (std::uint32_t f : mesh.alive_faces()) {
        for (std::uint32_t v : mesh.face_vertices(f)) box.include_point(mesh.vertices()[v].position());
    }
    return box;
}

TEST(KnifeTool, CtrlClicksKeepDrawingAndThePathIsCutInOneUndoStep) {
    ToolReplay r(std::make_unique<KnifeTool>());
    ASSERT_TRUE(r.mesh().add_face_from_points({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}},
                                              1e-4f, 1e-4f));
    EXPECT_EQ(r.tool->prompt(), "Knife: click the first point of the cut");
    r.play({exact_click({1, 0, 0})});
    EXPECT_EQ(r.status,
              "Knife: 1 point \xe2\x80\x94 Ctrl+click to keep drawing, click or Enter to cut");
    // The path goes up from the bottom side, across at y = 2 and, with the last click, back down
    // to the bottom side, so it outlines a piece of the square.
    r.play({exact_click({1, 2, 0}, false, true), exact_click({3, 2, 0}, false, true)});
    EXPECT_EQ(static_cast<KnifeTool&>(*r.tool).points.size(), 3u);
    // Points gathered with Ctrl live in the tool; the mesh and the history are untouched until the
    // path is cut.
    EXPECT_EQ(r.history.size(), 0u);
    r.play({exact_click({3, 0, 0})});
    EXPECT_FALSE(r.tool->is_busy());
    EXPECT_EQ(r.history.size(), 1u);
    EXPECT_EQ(test::undo_label(r.history), "Knife");
    EXPECT_GE(r.mesh().alive_faces().size(), 2u);
    // Looking for the text at position 0 only makes this a prefix check; what follows "cut " is
    // left open.
    EXPECT_EQ(r.status.rfind("Knife: click the first point of the cut \xe2\x80\x94 cut ", 0), 0u)
        << r.status;
    r.history.undo();
    EXPECT_EQ(r.mesh().alive_faces().size(), 1u);
}

TEST(KnifeTool, EnterCutsThePathAndTooShortAPathIsRefused) {
    ToolReplay r(std::make_unique<KnifeTool>());
    ASSERT_TRUE(r.mesh().add_face_from_points({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}},
                                              1e-4f, 1e-4f));
    auto& knife = static_cast<KnifeTool&>(*r.tool);
    r.play({exact_click({0, 1, 0})});
    // One point is no path. The refusal keeps it, so the next click can extend it.
    EXPECT_FALSE(knife.finish(r.context));
    EXPECT_TRUE(r.tool->is_busy());
    r.play({exact_click({4, 1, 0}, false, true)});
    EXPECT_TRUE(knife.finish(r.context));
    EXPECT_FALSE(r.tool->is_busy());
    // The line y = 1 runs from the left side to the right side of the square and leaves two faces.
    EXPECT_EQ(r.mesh().alive_faces().size(), 2u);
    r.tool->reset();
    // Resetting also clears the outcome of the last cut, which was a success.
    EXPECT_FALSE(knife.last_result.ok);
}

TEST(SliceTool, CtrlKeepsTheOtherHalfAndDegenerateDragsDoNothing) {
    float kept_max[2] = {0, 0};
    for (const bool ctrl : {false, true}) {
        ToolReplay r(std::make_unique<SliceTool>());
        test::add_box(r.mesh(), {0, 0, 0}, {1, 1, 1});
        r.mesh().link_shared_edges();
        EXPECT_EQ(r.tool->prompt(), "Slice: click one end of the cut line");
        // The drag starts below the box at z = -1 and ends above it at z = 2, so at x = 0.5 it
        // crosses the whole model.
        r.play({exact_click({0.5f, 0.5f, -1})});
        EXPECT_EQ(r.status,
                  "Slice: drag to the far side of the model (Ctrl keeps the other half)");
        const ToolPreview p = r.tool->preview(r.context, {0.5f, 0.5f, 2});
        EXPECT_EQ(p.markers.size(), 2u);
        r.play({exact_click({0.5f, 0.5f, 2}, false, ctrl)});
        EXPECT_FALSE(r.tool->is_busy());
        auto& slice = static_cast<SliceTool&>(*r.tool);
        ASSERT_TRUE(slice.last_ok) << ctrl;
        EXPECT_EQ(test::undo_label(r.history), "Slice");
        const Aabb box = alive_bounds(r.mesh());
        // Either half is 0.5 wide, so the width cannot tell which one was kept. The largest x can:
        // it is 0.5 for one half and 1 for the other.
        EXPECT_NEAR(box.max.x - box.min.x, 0.5f, 1e-5f);
        kept_max[ctrl ? 1 : 0] = box.max.x;
        EXPECT_NE(r.status.find(" \xe2\x80\x94 removed "), std::string::npos) << r.status;
        EXPECT_NE(r.status.find(", capped with "), std::string::npos) << r.status;
    }
    EXPECT_NE(kept_max[0], kept_max[1]);

    ToolReplay r(std::make_unique<SliceTool>());
    test::add_box(r.mesh(), {0, 0, 0}, {1, 1, 1});
    auto& slice = static_cast<SliceTool&>(*r.tool);
    r.play({exact_click({0.5f, 0.5f, 0.5f}), exact_click({0.5f, 0.5f, 0.5f})});  // no length
    EXPECT_FALSE(r.tool->is_busy());
    EXPECT_FALSE(slice.last_ok);
    // The cutting plane holds both the drag and the view direction. A drag parallel to the view
    // leaves that plane undefined, so nothing is cut.
    r.play({exact_click({0.5f, 0, 0.5f}), exact_click({0.5f, 1, 0.5f})});  // along the view
    EXPECT_FALSE(slice.last_ok);
    // A zero view direction fails for the same reason, even with the drag that cut the box above.
    slice.view_dir = Vec3{};
    r.play({exact_click({0.5f, 0.5f, -1}), exact_click({0.5f, 0.5f, 2})});
    EXPECT_FALSE(slice.last_ok);
    // None of the three refused drags may leave an undo step or change the six faces of the box.
    EXPECT_EQ(r.history.size(), 0u);
    EXPECT_EQ(r.mesh().alive_faces().size(), 6u);
}

TEST(SplitEdgeTool, SplitsTheMiddleAndReportsTheEdge) {
    ToolReplay r(std::make_unique<SplitEdgeTool>());
    test::add_box(r.mesh(), {0, 0, 0}, {1, 1, 1});
    r.mesh().link_shared_edges();
    const std::uint64_t vertices = r.mesh().count_alive_vertices();
    // Looked up before the click, because the split changes the edges of the mesh.
    const std::uint32_t edge = r.mesh().find_edge_at({0.3f, 0, 0}, 0.01f);
    r.play({exact_click({0.3f, 0, 0})});
    auto& tool = static_cast<SplitEdgeTool&>(*r.tool);
    EXPECT_EQ(tool.last_edge, std::int32_t(edge));
    EXPECT_EQ(r.mesh().count_alive_vertices(), vertices + 1);
    // The edge runs from x = 0 to x = 1 and is split at 0.5, not at the clicked 0.3.
    EXPECT_NE(r.mesh().nearest_vertex({0.5f, 0, 0}, 1e-5f), kNoId);
    EXPECT_EQ(r.status, "Split Edge: click an edge (t=0.5) \xe2\x80\x94 last split edge " +
                            std::to_string(edge));
    // This click is far from any edge. It resets last_edge to -1 and drops the edge from the
    // status, but the earlier split stays as the single undo step.
    r.play({exact_click({0.5f, 0.5f, 5})});
    EXPECT_EQ(tool.last_edge, -1);
    EXPECT_EQ(r.status, "Split Edge: click an edge (t=0.5)");
    EXPECT_EQ(r.history.size(), 1u);
}

}  // namespace
}  // namespace zelkor
