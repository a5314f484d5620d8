// The list panels of the tray: the Materials grid (columns, the 24-swatch room, the current
// material's outline, the category label), the Components rows (groups, keys, paging, the
// placeholder), the Solid Check rows (flat-sheet borders, Fix buttons only where a repair
// exists, the Fix area before its row's), the Tags rows (12 at most) and the Layers rows;
// and the clicks on swatches and rows.
#include "app/chrome/list_panels.h"

#include <gtest/gtest.h>

#include "app/actions/solid_check.h"
#include "app/actions/tray_actions.h"
#include "app/chrome/tray_frame.h"
#include "app/chrome/tray_widgets.h"
#include "app/chrome/chrome_mouse.h"
#include "app/input/tray_input.h"
#include "support/box_mesh.h"
#include "text_runs_surface.h"
#include "window_input_fixture.h"

namespace zelkor::testing {
namespace {

class ListPanels : public WindowInput {
  protected:
    ListPanels() {
        reset_chrome_input();
        reset_tray_state();
    }
    // Paints one panel at y 0 of a 240-pixel layout reaching far down.
    std::vector<std::string> paint(void (*panel)(PanelCursor&), int width = 240) {
        tray_state().tray_hit_areas.clear();
        surface_ = std::make_unique<TextRunsSurface>(400, 1400);
        PanelCursor p{*surface_, {0, 0, width, 200000}, 0};
        panel(p);
        end_y_ = p.y;
        return surface_->texts;
    }
    std::vector<TrayHitArea> areas_of(std::int32_t kind) {
        std::vector<TrayHitArea> out;
        for (const TrayHitArea& a : tray_state().tray_hit_areas)
            if (a.kind == kind) out.push_back(a);
        return out;
    }
    // The accent (184, 92, 46) within a few steps per channel (the ring is anti-aliased).
    static bool near_accent(gui::Argb p) {
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        return std::abs(r - 184) + std::abs(g - 92) + std::abs(b - 46) < 24;
    }
    static bool has(const std::vector<std::string>& texts, const std::string& t) {
        return std::find(texts.begin(), texts.end(), t) != texts.end();
    }
    void add_materials(int n, const std::string& collection = "") {
        for (int i = 0; i < n; ++i) {
            Material m;
            m.id = "t" + std::to_string(i);
            m.name = "T" + std::to_string(i);
            m.collection = collection;
            state_.materials.add(m);
        }
    }
    std::unique_ptr<TextRunsSurface> surface_;
    int end_y_ = 0;
};

TEST_F(ListPanels, MaterialColumnsFollowTheWidthAndNeverDropBelowOne) {
    const struct {
        int width, columns;
    } cases[] = {{240, 8}, {72, 2}, {68, 2}, {67, 1}, {40, 1}, {0, 1}, {-50, 1}};
    for (const auto& c : cases) EXPECT_EQ(material_columns(c.width), c.columns) << c.width;
}

TEST_F(ListPanels, MaterialsShowAtMostTwentyFourWithRoomReservedAndTheCurrentOutlined) {
    state_.materials = MaterialLibrary{};
    add_materials(3);
    state_.current_material_index = 1;
    std::vector<std::string> t = paint(paint_materials_panel);
    EXPECT_EQ(t.front(), "All materials");
    EXPECT_EQ(t.back(), "T1");
    EXPECT_EQ(areas_of(tray_hit::material_swatch).size(), 3u);
    const int short_end = end_y_;
    // The current swatch carries the accent ring; another does not.
    const TrayHitArea current = areas_of(tray_hit::material_swatch)[1];
    EXPECT_EQ(current.arg, 1);
    EXPECT_TRUE(near_accent(
        surface_->pixel(current.rect.left - 2, (current.rect.top + current.rect.bottom) / 2)));
    const TrayHitArea other = areas_of(tray_hit::material_swatch)[0];
    EXPECT_FALSE(near_accent(
        surface_->pixel(other.rect.left - 2, (other.rect.top + other.rect.bottom) / 2)));

    add_materials(40);
    state_.current_material_index = 30;  // not among the shown 24: no outline, the name still shows
    t = paint(paint_materials_panel);
    EXPECT_EQ(areas_of(tray_hit::material_swatch).size(), 24u);
    EXPECT_EQ(end_y_, short_end);  // the grid keeps room for 24 either way
    EXPECT_EQ(t.back(), state_.materials.materials()[30].name);

    // One column in a narrow tray still reserves 24 rows.
    paint(paint_materials_panel, 60);
    EXPECT_EQ(end_y_, 27 + 26 * 24 + 26 + 4);
    const auto swatches = areas_of(tray_hit::material_swatch);
    EXPECT_EQ(swatches[1].rect.left, swatches[0].rect.left);

    // A filter left over from a longer category list shows everything.
    tray_state().material_filter = 99;
    t = paint(paint_materials_panel);
    EXPECT_EQ(tray_state().material_filter, -1);
    EXPECT_EQ(t.front(), "All materials");
    ASSERT_EQ(areas_of(tray_hit::material_category_arrow).size(), 2u);
}

TEST_F(ListPanels, ASwatchClickArmsPaintWithThatMaterial) {
    add_materials(5);
    paint(paint_materials_panel);
    const TrayHitArea a = areas_of(tray_hit::material_swatch)[3];
    tray_hit_action(window_, a, 0);
    EXPECT_EQ(state_.active_tool_kind, kToolPaint);
    EXPECT_EQ(state_.current_material_index, a.arg);
}

TEST_F(ListPanels, ComponentsGroupModelThenLibraryWithPlaceholders) {
    paint(paint_components_panel);
    if (state_.document.definitions.empty()) {
        EXPECT_TRUE(has(surface_->texts, "(no components)"));
        EXPECT_TRUE(areas_of(tray_hit::component_row).empty());
    }
    state_.document.definitions.clear();
    for (int i = 0; i < 3; ++i) {
        ComponentDefinition d;
        d.id = "made" + std::to_string(i);
        d.name = i == 1 ? "" : "Made " + std::to_string(i);
        d.category = i == 2 ? "Doors" : "";
        state_.document.definitions.push_back(d);
    }
    std::vector<std::string> t = paint(paint_components_panel);
    EXPECT_EQ(t.front(), "In Model");
    EXPECT_FALSE(has(t, "Library"));
    const auto rows = areas_of(tray_hit::component_row);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].arg, 0);
    EXPECT_EQ(rows[2].arg, 2);
    EXPECT_EQ(rows[0].rect.height(), 34);
    EXPECT_EQ(component_row_text("", "made1", ""), "<made1>");
    EXPECT_EQ(component_row_text("", "", ""), "<unnamed>");
    EXPECT_EQ(component_row_text("Made 2", "made2", "Doors"), "Made 2  (Doors)");
    EXPECT_EQ(component_row_key("made2", "Made 2  (Doors)", true, false, false, 28),
              "comp|made2|Made 2  (Doors)|100|28");
    // No thumbnail yet: the placeholder fills the box.
    const gui::Rect r = rows[0].rect;
    EXPECT_EQ(surface_->pixel(r.left + 2 + 14, r.top + 3 + 14) & 0xFFFFFF, 0xE8E5DFu);
    // Paging arrows only when there is more than one page.
    EXPECT_TRUE(areas_of(tray_hit::component_page_arrow).empty());
    // Rows scrolled out of the tray's view keep their areas but are not painted.
    tray_state().content_rect = {0, 0, 240, 40};
    paint(paint_components_panel);
    EXPECT_EQ(areas_of(tray_hit::component_row).size(), 3u);
    EXPECT_NE(surface_->pixel(rows[2].rect.left + 2 + 14, rows[2].rect.top + 3 + 14) & 0xFFFFFF, 0xE8E5DFu);
    tray_state().content_rect = {};
    tray_state().component_page = 7;  // clamped
    paint(paint_components_panel);
    EXPECT_EQ(tray_state().component_page, 0);
}

TEST_F(ListPanels, SolidCheckCountsFixButtonsAndFlatSheetBorders) {
    // An open box: five faces, four naked edges around the opening.
    std::vector<std::uint32_t> faces = test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    state_.root_mesh->link_shared_edges();
    state_.root_mesh->erase_face(faces[1]);
    inspect_active_mesh_now(true);
    const SolidInspectionReport& report = solid_inspection().report;
    ASSERT_GT(report.count(DefectClass::naked_edges), 0u);
    std::vector<std::string> t = paint(paint_solid_check_panel);
    EXPECT_EQ(t[0], "Degenerate faces");
    EXPECT_TRUE(has(t, std::to_string(report.count(DefectClass::naked_edges) -
                                      solid_inspection().border_edges.size())));
    EXPECT_TRUE(has(t, "Fix"));
    EXPECT_TRUE(has(t, "Re-scan"));
    EXPECT_TRUE(has(t, solid_check_summary()));
    // The Fix area of the naked-edge row comes before that row's area.
    const auto& all = tray_state().tray_hit_areas;
    std::size_t fix = all.size(), row = all.size();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].kind == tray_hit::defect_fix && all[i].arg == 5) fix = i;
        if (all[i].kind == tray_hit::defect_row && all[i].arg == 5 && row == all.size()) row = i;
    }
    ASSERT_LT(fix, all.size());
    EXPECT_LT(fix, row);
    EXPECT_EQ(areas_of(tray_hit::defect_row).size(), 8u);
    EXPECT_EQ(areas_of(tray_hit::inspector_rescan).size(), 1u);

    // Whatever the counts, non-planar faces and non-manifold vertices have no Fix button.
    SolidInspection& current = solid_inspection();
    current.report.non_planar_faces = {1, 2};
    current.report.non_manifold_vertices = {3};
    paint(paint_solid_check_panel);
    for (const TrayHitArea& a : areas_of(tray_hit::defect_fix)) {
        EXPECT_NE(a.arg, 1);
        EXPECT_NE(a.arg, 6);
    }
    // Naked edges that are all flat-sheet borders count 0 and get no Fix button.
    current.report = SolidInspectionReport{};
    current.report.naked_edges = {1, 2, 3, 4, 5};
    current.border_edges = {1, 2, 3, 4, 5};
    paint(paint_solid_check_panel);
    EXPECT_TRUE(areas_of(tray_hit::defect_fix).empty());

    // Developer lines.
    state_.developer_info = true;
    t = paint(paint_solid_check_panel);
    EXPECT_TRUE(has(t, "flat-sheet borders 5 (not holes)"));
    state_.developer_info = false;
}

TEST_F(ListPanels, TagsShowTwelveRowsAndTheirButtons) {
    state_.document.tags.clear();
    paint(paint_tags_panel);  // the default tag comes back
    ASSERT_EQ(state_.document.tags.size(), 1u);
    EXPECT_EQ(areas_of(tray_hit::tag_row).size(), 1u);
    EXPECT_EQ(areas_of(tray_hit::tag_add).size(), 1u);
    EXPECT_EQ(areas_of(tray_hit::tag_delete).size(), 1u);
    for (int i = 1; i < 15; ++i)
        state_.document.tags.push_back({"T" + std::to_string(i), i % 2 == 0});
    paint(paint_tags_panel);
    const auto rows = areas_of(tray_hit::tag_row);
    const auto boxes = areas_of(tray_hit::tag_visibility);
    ASSERT_EQ(rows.size(), 12u);
    ASSERT_EQ(boxes.size(), 12u);
    EXPECT_EQ(rows[11].arg, 11);
    EXPECT_EQ(boxes[3].rect.right - boxes[3].rect.left, 24);
    EXPECT_EQ(rows[3].rect.left, boxes[3].rect.right);
    // A visibility click hides the tag's geometry; the default tag stays visible.
    tray_hit_action(window_, boxes[2], 0);
    EXPECT_FALSE(state_.document.tags[2].visible);
    tray_hit_action(window_, boxes[0], 0);
    EXPECT_TRUE(state_.document.tags[0].visible);
}

TEST_F(ListPanels, LayersListFaceLayersWithCounts) {
    test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    std::vector<std::string> t = paint(paint_layers_panel);
    EXPECT_EQ(t, (std::vector<std::string>{"L0  (6)"}));
    state_.root_mesh->set_face_layer(0, 3);
    t = paint(paint_layers_panel);
    EXPECT_EQ(t, (std::vector<std::string>{"L0  (5)", "L1  (0)", "L2  (0)", "L3  (1)"}));
    EXPECT_EQ(areas_of(tray_hit::layer_row).size(), 4u);
    EXPECT_EQ(areas_of(tray_hit::layer_visibility).size(), 4u);
}

}  // namespace
}  // namespace zelkor::testing

namespace zelkor::testing {
namespace {

// The panel asks for the inspection at every paint: once a scan's result is taken, the next
// paint must find it current rather than start another scan.
TEST_F(ListPanels, ATakenScanIsCurrentSoPaintsStartNoOtherScan) {
    test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    state_.root_mesh->link_shared_edges();
    int started = 0;
    const SolidScanStarter now = [&](std::function<void()> body) {
        ++started;
        body();
        return true;
    };
    EXPECT_FALSE(ensure_solid_inspection(now));
    collect_solid_inspection(0);
    EXPECT_TRUE(ensure_solid_inspection(now));
    EXPECT_EQ(started, 1);
}

}  // namespace
}  // namespace zelkor::testing
