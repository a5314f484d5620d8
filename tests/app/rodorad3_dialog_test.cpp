// The RodorAd³ options dialog: its template as words (header, group boxes, rows, buttons),
// the round trip of the options through the dialog (numbers good and bad, check boxes, the
// scope's radio buttons, tooltips), Cancel, Esc and the close box, a dialog that cannot be
// made, the default scope and the run's target, the menu commands' saving, and what a run
// leaves on the status line, in message boxes and in the selection.
#include "app/toolsets/rodorad3_dialog.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/mesh/mesh.h"
#include "dialog_fixture.h"
#include "platform/gui/dialog_template.h"
#include "platform/gui/messages.h"
#include "tests/generators/repair_fixtures.h"
#include "tools/select_tool.h"

namespace zelkor {
namespace {

using namespace gui;

TEST(Rodorad3DialogTemplate, HeaderGroupsRowsAndButtons) {
    const std::vector<std::uint16_t> words = rodorad3_dialog_template();
    ASSERT_GE(words.size(), 9u);
    EXPECT_EQ(words[0], 0x08C0);
    EXPECT_EQ(words[1], 0x80C8);
    EXPECT_EQ(words[4], 29);   // items
    EXPECT_EQ(words[7], 250);  // cx
    EXPECT_EQ(words[8], 341);  // cy, patched after the rows
    DialogLayout layout;
    std::string error;
    ASSERT_TRUE(parse_dialog_template(words, layout, &error)) << error;
    EXPECT_EQ(layout.title, "RodorAd\u00b3");
    EXPECT_EQ(layout.point_size, 9);
    EXPECT_EQ(layout.typeface, "Segoe UI");
    ASSERT_EQ(layout.items.size(), 29u);
    std::vector<int> group_y;
    std::vector<std::string> group_names;
    for (const DialogItemLayout& item : layout.items) {
        // WS_CHILD | WS_VISIBLE in every item's high style word.
        EXPECT_EQ(item.style & 0x50000000u, 0x50000000u) << item.text;
        if (item.cls == DialogClass::Button && (item.style & 0xF) == BS_GROUPBOX) {
            EXPECT_EQ(item.id, 90 + group_y.size());
            EXPECT_EQ(item.x, 7);
            EXPECT_EQ(item.cx, 236);
            group_y.push_back(item.y);
            group_names.push_back(item.text);
        }
    }
    EXPECT_EQ(group_y, (std::vector<int>{7, 61, 115, 145, 187, 253}));
    EXPECT_EQ(group_names, (std::vector<std::string>{"General", "Optimisations", "Layers", "Materials",
                                                     "Coplanar Faces", "Edges"}));
    struct Expect {
        std::size_t at;
        std::uint32_t style;
        int x, y, cx, cy, id;
        DialogClass cls;
        const char* text;
    };
    const Expect rows[] = {
        {1, 0x50000000, 14, 19, 30, 10, 99, DialogClass::Static, "Scope"},
        {2, 0x50030009, 46, 18, 58, 10, 300, DialogClass::Button, "Model"},
        {3, 0x50010009, 108, 18, 58, 10, 301, DialogClass::Button, "Local"},
        {4, 0x50010009, 170, 18, 58, 10, 302, DialogClass::Button, "Selected"},
        {5, 0x50010003, 14, 30, 222, 10, 401, DialogClass::Button, "Validate Results"},
        {25, 0x50000000, 14, 302, 120, 10, 98, DialogClass::Static, "Smooth Edges by Angle"},
        {26, 0x50810080, 140, 300, 50, 12, 416, DialogClass::Edit, ""},
        {27, 0x50010001, 135, 320, 50, 14, 1, DialogClass::Button, "RodorAd"},
        {28, 0x50010000, 189, 320, 50, 14, 2, DialogClass::Button, "Cancel"},
    };
    for (const Expect& e : rows) {
        const DialogItemLayout& item = layout.items[e.at];
        SCOPED_TRACE(e.text);
        EXPECT_EQ(item.style, e.style);
        EXPECT_EQ(item.x, e.x);
        EXPECT_EQ(item.y, e.y);
        EXPECT_EQ(item.cx, e.cx);
        EXPECT_EQ(item.cy, e.cy);
        EXPECT_EQ(item.id, e.id);
        EXPECT_EQ(item.cls, e.cls);
        EXPECT_EQ(item.text, e.text);
    }
}

class Rodorad3Dialog : public testing::DialogTest {
  protected:
    // Opens the dialog on OPTIONS, runs SCRIPT in it; the result of show_rodorad3_dialog.
    bool run(Rodorad3Options& options, std::function<void(HeadlessDialog&)> script) {
        host_->script(std::move(script));
        return show_rodorad3_dialog(window_, options);
    }
    static constexpr int kAngle = 416;
};

TEST_F(Rodorad3Dialog, TheSmoothAngleFieldTakesOnlyFiniteNumbersNotBelowZero) {
    struct Case {
        const char* typed;
        double stored;
    };
    const std::string seventy(70, '7');
    const Case cases[] = {
        {"12.5", 12.5}, {"", 0.0},       {"-1", 20.0},   {"1e400", 20.0}, {"nan", 20.0}, {"inf", 20.0},
        {"12abc", 12.0}, {"abc", 20.0},  {"  3", 3.0},   {"0", 0.0},      {"1,5", 1.0},
        // Only the first 64 characters are read.
        {seventy.c_str(), std::stod(std::string(64, '7'))},
    };
    for (const Case& c : cases) {
        Rodorad3Options o;
        o.smooth_angle = 20.0;
        ASSERT_TRUE(run(o, [&](HeadlessDialog& d) {
            d.type(kAngle, c.typed);
            d.press_enter();
        })) << c.typed;
        EXPECT_EQ(o.smooth_angle, c.stored) << c.typed;
    }
}

TEST_F(Rodorad3Dialog, TheFieldShowsTheAngleAsPercentG) {
    for (const auto& [angle, shown] : std::vector<std::pair<double, std::string>>{
             {20.0, "20"}, {0.5, "0.5"}, {12.3456789, "12.3457"}, {1e7, "1e+07"}}) {
        Rodorad3Options o;
        o.smooth_angle = angle;
        std::string seen;
        run(o, [&](HeadlessDialog& d) {
            seen = d.item_text(kAngle, 64);
            d.press_escape();
        });
        EXPECT_EQ(seen, shown);
    }
}

TEST_F(Rodorad3Dialog, CheckBoxesScopeAndTooltipsGoBothWays) {
    Rodorad3Options o;
    o.scope = 1;
    o.erase_hidden = true;
    int tips = 0, width = 0;
    bool local_checked = false;
    ASSERT_TRUE(run(o, [&](HeadlessDialog& d) {
        local_checked = d.is_checked(301) && !d.is_checked(300) && !d.is_checked(302);
        for (int id = 400; id < 417; ++id) tips += d.control(id).tooltip.empty() ? 0 : 1;
        width = d.tooltip_width();
        d.click(404);  // Erase Hidden Geometry off
        d.click(401);  // Validate Results off
        d.click(302);  // Selected
        d.click(kAngle);
        d.press_enter();
    }));
    EXPECT_TRUE(local_checked);
    EXPECT_EQ(tips, 13);  // the rows with a help text, the scope row never
    EXPECT_EQ(width, 320);
    EXPECT_FALSE(o.erase_hidden);
    EXPECT_FALSE(o.validate);
    EXPECT_TRUE(o.statistics);
    EXPECT_EQ(o.scope, 2);
    // Tooltips end without the help text's line feed.
    std::string tip;
    Rodorad3Options again;
    run(again, [&](HeadlessDialog& d) {
        tip = d.control(403).tooltip;
        d.press_escape();
    });
    EXPECT_EQ(tip, "Purges all unused items in model. (Components, Materials, Styles, Layers)");
}

TEST_F(Rodorad3Dialog, CancelEscAndTheCloseBoxChangeNothing) {
    const std::function<void(HeadlessDialog&)> endings[] = {
        [](HeadlessDialog& d) { d.click(IDCANCEL); },
        [](HeadlessDialog& d) { d.press_escape(); },
        [](HeadlessDialog& d) { d.close_box(); },
    };
    for (const auto& end : endings) {
        Rodorad3Options o;
        o.smooth_angle = 7;
        const Rodorad3Options before = o;
        EXPECT_FALSE(run(o, [&](HeadlessDialog& d) {
            d.click(401);
            d.click(302);
            d.type(kAngle, "99");
            end(d);
        }));
        EXPECT_EQ(o, before);
    }
}

TEST_F(Rodorad3Dialog, TheMenuCommandSavesOnlyWhenRodorAdIsPressed) {
    const std::filesystem::path file = root_ / "config" / "zelkor" / "rodorad3.txt";
    // A dialog that cannot be made (no script): nothing saved.
    EXPECT_TRUE(rodorad3_menu_command(state_, window_, 3700));
    EXPECT_FALSE(std::filesystem::exists(file));
    host_->script([](HeadlessDialog& d) {
        d.type(416, "-5");
        d.press_escape();
    });
    rodorad3_menu_command(state_, window_, 3700);
    EXPECT_FALSE(std::filesystem::exists(file));
    // A negative angle keeps the saved one; RodorAd saves.
    Rodorad3Options saved;
    saved.smooth_angle = 30;
    ASSERT_TRUE(save_rodorad3_options(saved));
    host_->script([](HeadlessDialog& d) {
        d.type(416, "-5");
        d.click(404);
        d.press_enter();
    });
    rodorad3_menu_command(state_, window_, 3700);
    const Rodorad3Options back = load_rodorad3_options();
    EXPECT_EQ(back.smooth_angle, 30);
    EXPECT_TRUE(back.erase_hidden);
    // The quick commands neither open the dialog nor save.
    const auto opened = host_->opened().size();
    std::filesystem::remove(file);
    for (int id = 3701; id <= 3707; ++id) EXPECT_TRUE(rodorad3_menu_command(state_, window_, id));
    EXPECT_EQ(host_->opened().size(), opened);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(rodorad3_menu_command(state_, window_, 3708));
}

TEST_F(Rodorad3Dialog, TheDefaultScopeAndTheRunsTarget) {
    state_.root_mesh = &state_.document.model_mesh();
    SceneNode* group = state_.document.create_group(state_.document.root(), "G");
    SceneNode* other = state_.document.create_group(state_.document.root(), "H");
    // Nothing selected at the top level: Model; inside a group: Local.
    EXPECT_EQ(window_rodorad3_scope(state_), 0);
    state_.open_node = group;
    EXPECT_EQ(window_rodorad3_scope(state_), 1);
    // Only the open group in the node list counts as nothing.
    state_.node_selection = {group, nullptr};
    EXPECT_EQ(window_rodorad3_scope(state_), 1);
    Rodorad3Scope t = make_rodorad3_target(state_, 2);
    EXPECT_TRUE(t.whole_model);
    EXPECT_TRUE(t.nodes.empty());
    // Local: the open node; with none open, the whole model.
    t = make_rodorad3_target(state_, 1);
    EXPECT_EQ(t.nodes, std::vector<SceneNode*>{group});
    EXPECT_FALSE(t.whole_model);
    state_.open_node = nullptr;
    EXPECT_TRUE(make_rodorad3_target(state_, 1).whole_model);
    // A curve id that names no curve of the edit mesh is no selection.
    state_.node_selection = {};
    state_.selected_curve_ids = {3};
    EXPECT_EQ(window_rodorad3_scope(state_), 0);
    EXPECT_TRUE(make_rodorad3_target(state_, 2).whole_model);
    // Selected with nodes and curves: the nodes in order, the root mesh restricted, the
    // curves each once.
    for (int i = 0; i < 4; ++i)
        state_.root_mesh->add_curve({{0, 0, 0}, {1, 0, static_cast<float>(i)}}, false);
    state_.node_selection = {other, group};
    state_.selected_curve_ids = {3, 3};
    EXPECT_EQ(window_rodorad3_scope(state_), 2);
    t = make_rodorad3_target(state_, 2);
    EXPECT_EQ(t.nodes, (std::vector<SceneNode*>{other, group}));
    EXPECT_TRUE(t.selected_only);
    EXPECT_EQ(t.mesh, state_.root_mesh);
    EXPECT_TRUE(t.restricted);
    EXPECT_EQ(t.curves, std::vector<std::uint64_t>{3});
    EXPECT_FALSE(t.whole_model);
    // Model, and any other value, is the whole model.
    for (const Rodorad3ScopeKind k : {0, 3, -1}) EXPECT_TRUE(make_rodorad3_target(state_, k).whole_model) << k;
}

class Rodorad3Run : public Rodorad3Dialog {
  protected:
    Rodorad3Run() {
        state_.root_mesh = &state_.document.model_mesh();
        for (int i = 0; i < 3; ++i) {
            Mesh& m = *state_.root_mesh;
            test::wire_edge(m, m.add_vertex({float(i), 5, 0}), m.add_vertex({float(i), 6, 0}));
        }
    }
    std::size_t live_edges() const { return state_.root_mesh->count_alive_edges(); }
};

TEST_F(Rodorad3Run, APassWritesItsCountAndTheFullRunItsStatistics) {
    // Mode 2 (3703, Erase Stray Edges): its one line, no box.
    EXPECT_TRUE(rodorad3_menu_command(state_, window_, 3703));
    EXPECT_EQ(state_.status_text, "3 stray edges erased");
    EXPECT_EQ(live_edges(), 0u);
    EXPECT_TRUE(backend_.message_boxes().empty());
    EXPECT_EQ(state_.history.size(), 1u);
    // The whole clean-up (3701): the statistics box, then "Done!" with nothing left to report.
    Mesh& m = *state_.root_mesh;
    test::wire_edge(m, m.add_vertex({9, 5, 0}), m.add_vertex({9, 6, 0}));
    EXPECT_TRUE(rodorad3_menu_command(state_, window_, 3701));
    ASSERT_EQ(backend_.message_boxes().size(), 1u);
    EXPECT_EQ(backend_.message_boxes()[0].rfind("Zelkor|Rodorad Statistics:\n", 0), 0u)
        << backend_.message_boxes()[0];
    EXPECT_EQ(state_.status_text, "Done!");
    EXPECT_EQ(live_edges(), 0u);
    // Without statistics (saved so): no box.
    Rodorad3Options quiet;
    quiet.statistics = false;
    ASSERT_TRUE(save_rodorad3_options(quiet));
    EXPECT_TRUE(rodorad3_menu_command(state_, window_, 3701));
    EXPECT_EQ(backend_.message_boxes().size(), 1u);
    EXPECT_EQ(state_.status_text, "Done!");
}

TEST_F(Rodorad3Run, SelectedWithOnlyTheOpenGroupCleansTheWholeModelAndClearsTheSelection) {
    SceneNode* group = state_.document.create_group(state_.document.root(), "G");
    state_.open_node = group;
    state_.node_selection = {group};
    Rodorad3Options o;
    o.scope = 2;
    run_rodorad3(state_, o, 2);
    EXPECT_EQ(state_.status_text, "3 stray edges erased");
    EXPECT_EQ(live_edges(), 0u);
    EXPECT_TRUE(state_.node_selection.empty());
    // A run that changes nothing keeps the selection.
    state_.node_selection = {group};
    run_rodorad3(state_, o, 2);
    EXPECT_EQ(state_.status_text, "0 stray edges erased");
    EXPECT_EQ(state_.node_selection, std::vector<SceneNode*>{group});
}

}  // namespace
}  // namespace zelkor
