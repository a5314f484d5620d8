// The status line's selection sentence, its two measure caches, the summary owed for huge
// selections (posted after a painted frame) and the Solid Check row that selects a defect
// class.
#include "app/selection/selection_summary.h"

#include <gtest/gtest.h>

#include "app/actions/solid_check.h"
#include "app/selection/window_selection.h"
#include "core/foundation/units.h"
#include "support/box_mesh.h"
#include "app/actions/tool_switching.h"
#include "tools/select_tool.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

class Summary : public testing::WindowInput {
  protected:
    Summary() { state_.main_window = window_; }
    ~Summary() override {
        abandon_solid_scan();
        solid_inspection() = SolidInspection{};
    }
    Mesh& mesh() { return *state_.root_mesh; }
};

TEST_F(Summary, SentenceCountsSurfacesDistinctEdgesCurvesAndGuides) {
    const LengthUnit unit = state_.document.length_unit;
    // Two coplanar squares joined by a soft edge count as one face with both areas.
    std::uint32_t v[6];
    for (int i = 0; i < 6; ++i) v[i] = mesh().add_vertex({static_cast<float>(i % 3), static_cast<float>(i / 3), 0});
    const std::uint32_t a = *mesh().add_quad(v[0], v[1], v[4], v[3]);
    const std::uint32_t b = *mesh().add_quad(v[1], v[2], v[5], v[4]);
    mesh().link_shared_edges();
    std::uint32_t shared = 0xFFFFFFFFu;
    for (std::uint32_t e = 0; e < mesh().edges().size(); ++e) {
        std::uint32_t v0 = 0, v1 = 0;
        if (mesh().edge_endpoints(e, v0, v1) && mesh().vertices()[v0].position().x == 1.0f &&
            mesh().vertices()[v1].position().x == 1.0f) {
            mesh().set_edge_soft(e, 1);
            shared = e;
        }
    }
    ASSERT_NE(shared, 0xFFFFFFFFu);
    state_.selected_faces = {a, b};
    EXPECT_EQ(selection_summary_text(state_), "1 face selected · Area " + format_area(2.0, unit));
    // An edge listed twice counts and measures once.
    state_.selected_faces.clear();
    state_.selected_edges = {shared, shared};
    EXPECT_EQ(selection_summary_text(state_), "1 edge selected · Length " + format_length_approx(1.0f, unit));
    // A two-point curve reads as an edge; a three-point curve as a curve.
    state_.selected_edges.clear();
    mesh().curves().push_back(Curve{{{5, 5, 0}, {8, 5, 0}}});
    mesh().curves().push_back(Curve{{{5, 6, 0}, {6, 6, 0}, {6, 7, 0}}});
    state_.selected_curve_ids = {0};
    EXPECT_EQ(selection_summary_text(state_), "1 edge selected · Length " + format_length_approx(3.0f, unit));
    state_.selected_curve_ids = {1};
    EXPECT_EQ(selection_summary_text(state_), "1 curve selected · Length " + format_length_approx(2.0f, unit));
    // A guide line alone: its length; a stale guide index: no length, no crash.
    state_.selected_curve_ids.clear();
    mesh().guides().push_back(Guide{{0, 0, 0}, {0, 4, 0}, 0});
    state_.selected_guide = 0;
    EXPECT_EQ(selection_summary_text(state_), "1 guide selected · Length " + format_length_approx(4.0f, unit));
    state_.selected_guide = 99;
    EXPECT_EQ(selection_summary_text(state_), "1 guide selected");
    state_.selected_guide = -1;
    // One group and one face: two entities and no name.
    SceneNode* kitchen = state_.document.create_group(state_.document.root(), "Kitchen");
    state_.node_selection = {kitchen};
    state_.selected_faces = {a};
    EXPECT_EQ(selection_summary_text(state_), "2 entities selected");
    state_.selected_faces.clear();
    kitchen->name.clear();
    EXPECT_EQ(selection_summary_text(state_).rfind("1 group selected: ", 0), 0u);
    // Developer Info names the first target face.
    state_.node_selection.clear();
    state_.developer_info = true;
    state_.selected_faces = {b};
    EXPECT_EQ(selection_summary_text(state_), "1 face selected · Area " + format_area(1.0, unit) + " · face " +
                                                  std::to_string(b));
}

TEST_F(Summary, MeasuresAreCachedPerSlotUntilTheMeshChanges) {
    test::add_box(mesh(), {0, 0, 0}, {1, 1, 1});
    std::vector<std::uint32_t> big(5000, 0), small = {0, 1};
    const std::uint64_t before = selection_measure_computations();
    cached_surface_count(mesh(), big);
    cached_surface_count(mesh(), small);
    cached_surface_count(mesh(), big);  // the long-list slot still holds it
    EXPECT_EQ(selection_measure_computations() - before, 2u);
    EXPECT_FLOAT_EQ(cached_selection_area(mesh(), small), 2.0f);
    mesh().apply_transform(Mat4::scale({2, 2, 2}));
    EXPECT_FLOAT_EQ(cached_selection_area(mesh(), small), 8.0f);
    // Dead and out-of-range ids with duplicates neither count nor crash.
    std::vector<std::uint32_t> junk(1000000, 0xFFFFFF00u);
    junk[0] = 0;
    junk[1] = 0;
    EXPECT_EQ(cached_surface_count(mesh(), junk), 1u);
    EXPECT_FLOAT_EQ(cached_selection_area(mesh(), junk), 4.0f);
}

TEST_F(Summary, HugeSelectionsAreCountedAfterTheNextFrame) {
    test::add_box(mesh(), {0, 0, 0}, {1, 1, 1});
    // 19,999 listed ids (duplicates count) are summarised at once.
    state_.selected_faces.assign(9999, 0);
    state_.selected_edges.assign(10000, 0);
    update_selection_summary(state_);
    EXPECT_FALSE(state_.summary_pending);
    EXPECT_EQ(state_.status_text.rfind("2 entities selected", 0), 0u) << state_.status_text;
    state_.selected_faces.push_back(1);
    update_selection_summary(state_);
    EXPECT_TRUE(state_.summary_pending);
    EXPECT_EQ(state_.status_text, kCountingSelection);
    // The paint posts the message once; the message replaces the placeholder.
    backend_.invalidate(window_);
    backend_.pump();
    EXPECT_FALSE(state_.summary_pending);
    EXPECT_FALSE(state_.summary_posted);
    EXPECT_EQ(state_.status_text.rfind("3 entities selected", 0), 0u) << state_.status_text;
    // A newer status written meanwhile stays.
    update_selection_summary(state_);
    state_.status_text = "Erased";
    backend_.invalidate(window_);
    backend_.pump();
    EXPECT_EQ(state_.status_text, "Erased");
    EXPECT_FALSE(state_.summary_pending);
}

TEST_F(Summary, DefectClassRowsSelectTheirElements) {
    // An open box (top face erased): four naked edges; a flat sheet beside it whose border
    // edges are not defects.
    const std::vector<std::uint32_t> box = test::add_box(mesh(), {0, 0, 0}, {1, 1, 1});
    mesh().link_shared_edges();
    mesh().erase_faces({box[1]});
    activate_tool(kToolSelect);
    state_.selected_vertices = {3};
    select_defect_class(state_, DefectClass::naked_edges);
    EXPECT_EQ(state_.selected_edges.size(), 4u);
    EXPECT_TRUE(state_.selected_faces.empty());
    EXPECT_TRUE(state_.selected_vertices.empty());
    EXPECT_EQ(state_.primary_face, -1);
    EXPECT_EQ(dynamic_cast<SelectTool*>(state_.active_tool.get())->edges, state_.selected_edges);
    EXPECT_EQ(state_.status_text, "Naked edges: selected 4 edge(s)");
    // A class with nothing in it: ": none" and the selection stays.
    select_defect_class(state_, DefectClass::reversed_faces);
    EXPECT_EQ(state_.status_text, "Reversed faces: none");
    EXPECT_EQ(state_.selected_edges.size(), 4u);
    select_defect_class(state_, static_cast<DefectClass>(12));
    EXPECT_EQ(state_.status_text, "Unknown: none");
    EXPECT_EQ(state_.selected_edges.size(), 4u);
}

TEST_F(Summary, FlatSheetBordersAreNoNakedEdgeDefects) {
    mesh().create_rectangle({0, 0, 0}, 2, 2, 0);
    mesh().link_shared_edges();
    state_.selected_edges = {0};
    select_defect_class(state_, DefectClass::naked_edges);
    EXPECT_EQ(state_.status_text, "Naked edges: none");
    EXPECT_EQ(state_.selected_edges, std::vector<std::uint32_t>{0});
    EXPECT_EQ(solid_check_summary(), "open surface -- not a solid, no defects");
}

}  // namespace
}  // namespace zelkor
