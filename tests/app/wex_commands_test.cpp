// The Wex menu's commands, the display modes, the size read-out under the cursor, the
// component replacement's pick and the selection filter: what each changes, that each edit
// is one undo step (the custom lines with their tag), and their texts.
#include "app/actions/wex_commands.h"

#include <gtest/gtest.h>

#include "app/actions/selection_filter.h"
#include "app/chrome/chrome_mouse.h"
#include "app/dialogs/dialogs.h"
#include "app/commands/edit_commands.h"
#include "app/commands/group_commands.h"
#include "app/document/open_container.h"
#include "app/input/window_input.h"
#include "platform/gui/headless_dialogs.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor::testing {
namespace {

// Fixture for the tests that drive commands through the window. It adds to WindowInput a dialog
// host without a screen and a known start state: one tag, Layer0 at index 0, and four materials,
// Brick 0, Oak 1, Glass 2 and Tile 3. The tests below name tags and materials by these indices, so
// a change in the order breaks them.
class Wex : public WindowInput {
  protected:
    Wex() {
        reset_chrome_input();
        auto host = std::make_unique<gui::HeadlessDialogHost>();
        // The raw pointer is taken before the move, because the unique_ptr is empty afterwards and
        // tests still need the host to queue their dialog scripts.
        host_ = host.get();
        set_dialog_host(std::move(host));
        state_.main_window = window_;
        state_.document.tags = {{"Layer0", true}};
        state_.materials.clear();
        for (const char* name : {"Brick", "Oak", "Glass", "Tile"}) {
            Material m;
            m.name = name;
            state_.materials.add(m);
        }
    }
    // The host is installed through a free function rather than held by the fixture, so it has to
    // be taken out here. Otherwise it would stay in place for the next test. host_ must not be
    // used after this.
    ~Wex() override { set_dialog_host(nullptr); }
    // Adds a node under the root with a unit box from x 3 to 4. Every node made here has its box
    // in the same place, so tests that aim at pixels create their own. KIND is written over
    // afterwards, which makes a ComponentInstance without giving it a definition here.
    SceneNode* group(const std::string& name, std::uint32_t kind = SceneNode::Group) {
        SceneNode* g = state_.document.create_group(state_.document.root(), name);
        g->kind = kind;
        test::add_box(g->mesh, {3, 0, 0}, {4, 1, 1});
        return g;
    }
    // Runs a handler by its name instead of a command id. The ASSERT leaves only this helper, so
    // after an unknown name the calling test still carries on.
    void run(const char* handler, const std::string& argument = "") {
        const CommandHandler* h = find_handler(handler);
        ASSERT_NE(h, nullptr) << handler;
        (*h)(window_, argument);
    }
    gui::HeadlessDialogHost* host_ = nullptr;
};

TEST_F(Wex, ToggleTagsNeverTouchesTheFirstTag) {
    // Layer0 is the only tag at this point, so there is nothing to toggle and the command just
    // says so.
    run("do_wex_toggle_tags");
    EXPECT_EQ(state_.status_text, "Ẩn / Hiện Tags: file chưa có Tag nào (ngoài Untagged)");
    // A mixed state: A is shown and B is hidden. One hidden tag is enough for the first press to
    // show all of them, and only the second press, with all shown, hides A and B.
    state_.document.tags = {{"Layer0", true}, {"A", true}, {"B", false}};
    command(3317);
    EXPECT_EQ(state_.status_text, "Ẩn / Hiện Tags: đã hiện tất cả Tag (trừ Untagged)");
    EXPECT_TRUE(state_.document.tags[2].visible);
    command(3317);
    EXPECT_EQ(state_.status_text, "Ẩn / Hiện Tags: đã ẩn tất cả Tag (trừ Untagged)");
    EXPECT_TRUE(state_.document.tags[0].visible);
    EXPECT_FALSE(state_.document.tags[1].visible);
}

TEST_F(Wex, SelectByMaterialTakesTheNodesMaterialAndSelectsEveryUser) {
    const std::vector<std::uint32_t> faces = test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    // Just one face of the loose box gets Tile, so the face list in the result must hold exactly
    // that one.
    state_.root_mesh->set_face_material(faces[1], 3);
    SceneNode* a = group("A");
    SceneNode* b = group("B");
    a->material = 3;
    b->material = 3;
    SceneNode* c = group("C");
    // C comes first in the selection but was given no material above, so the material has to come
    // from A.
    state_.node_selection = {c, a};
    command(3320);
    EXPECT_EQ(state_.current_material_index, 3);
    // The old selection is replaced, not extended: C drops out and B, which was not selected,
    // comes in.
    EXPECT_EQ(state_.node_selection, (std::vector<SceneNode*>{a, b}));
    EXPECT_EQ(state_.selected_faces, (std::vector<std::uint32_t>{faces[1]}));
    EXPECT_EQ(state_.status_text, "Chọn theo vật liệu \"Tile\": 2 group/component, 1 mặt");
}

TEST_F(Wex, MonochromeQuickTagsAndTheReplacementPick) {
    // Only Oak has a texture, so the status must count 1 material.
    state_.materials.set_albedo_map(1, "materials/textures/oak.png");
    command(3323);
    EXPECT_EQ(state_.status_text, "Màu đơn sắc: đã gỡ texture của 1 vật liệu • Ctrl+Z để hoàn tác");
    EXPECT_TRUE(state_.materials.materials()[1].albedo_map.empty());
    state_.history.undo();
    EXPECT_EQ(state_.materials.materials()[1].albedo_map, "materials/textures/oak.png");

    command(3332);
    // Layer0 was there before the command, so it is taken off the count of tags made.
    const std::size_t made = state_.document.tags.size() - 1;
    EXPECT_GT(made, 0u);
    EXPECT_EQ(state_.status_text, "Đã tạo " + std::to_string(made) + " Tag thường dùng • Ctrl+Z để hoàn tác");

    // Values left over as if from an earlier pick. The command must start afresh with mode 1 and
    // no source (-1), not carry on from these.
    state_.replace_material_mode = 2;
    state_.replace_material_source = 1;
    command(3321);
    EXPECT_EQ(state_.replace_material_mode, 1);
    EXPECT_EQ(state_.replace_material_source, -1);
    EXPECT_EQ(state_.status_text, "Chọn Vật liệu khác để thay thế");
    // Ends the pick by hand, since the command leaves it waiting for a click.
    state_.replace_material_mode = 0;
}

TEST_F(Wex, FileCleanUpLevels) {
    SceneNode* open = group("Open");
    // An open group blocks commands 3326 and 3327, which both answer with the same refusal, while
    // 3325 still runs.
    state_.open_node = open;
    command(3326);
    EXPECT_EQ(state_.status_text, "Dọn rác: hãy thoát khỏi group đang mở trước");
    command(3327);
    EXPECT_EQ(state_.status_text, "Dọn rác: hãy thoát khỏi group đang mở trước");
    command(3325);  // level 1 works inside an open group
    EXPECT_EQ(state_.status_text, "Dọn rác xong • Ctrl+Z để hoàn tác");
    state_.open_node = nullptr;

    // The new tag lands at index 1, behind Layer0, and that is the index the label node is given
    // below.
    state_.document.tags.push_back({"ABF_Label", true});
    SceneNode* label = group("label");
    label->tag = 1;
    // Counted with the label already in place, so the clean-up must bring it down by exactly one:
    // the label goes, the group Open stays.
    const std::size_t before = state_.document.root()->children.size();
    command(3327);
    EXPECT_EQ(state_.document.root()->children.size(), before - 1);
    EXPECT_EQ(state_.document.find_tag("ABF_Label"), -1);
    const std::vector<std::string> boxes = backend_.message_boxes();
    ASSERT_FALSE(boxes.empty());
    // The search text includes the padding between the caption and the number, so a change in the
    // report's column spacing fails here too.
    EXPECT_NE(boxes.back().find("Layers-Tags:                    1 đã xóa."), std::string::npos) << boxes.back();
    // The time taken differs from run to run, so only its unit is checked.
    EXPECT_NE(boxes.back().find(" giây."), std::string::npos);
    // A single undo must bring the removed child back.
    state_.history.undo();
    EXPECT_EQ(state_.document.root()->children.size(), before);
}

TEST_F(Wex, CleanUpReportText) {
    // The whole report is compared, blanks and line breaks included. The tests further down look
    // only at parts of it.
    EXPECT_EQ(wex_rodorad_report(0, 0, 0, 0, 0.25),
              "\n      ^.6     Chà, dọn dẹp sạch dữ: @@~\n\n      Components:                  0 đã xóa.\n"
              "      Layers-Tags:                    0 đã xóa.\n      Material:                         0 đã xóa.\n"
              "      Styles:                             0 đã xóa.\n\n      Thời gian thực thi:  0.25 giây.\n\n"
              "      Nên đặt phím tắt để dọn rác liên tục nhé!\n                                            Dova Quen\n");
    // The opening goes by the sum of the four counts; the counts stand in their own lines.
    struct Case {
        std::uint64_t components, tags, materials, styles;
        const char* opening;
    };
    // The sums are 0, 1, 10, 11 and 11, which pins both limits: 0 has its own opening, 1 to 10
    // share the second, and 11 or more get the third. The last two rows reach 11 in different
    // ways, from four counts and from one.
    const Case cases[] = {
        {0, 0, 0, 0, "Chà, dọn dẹp sạch dữ"},        {0, 0, 0, 1, "Chà, cũng siêng dọn dẹp đấy"},
        {4, 3, 2, 1, "Chà, cũng siêng dọn dẹp đấy"}, {4, 3, 2, 2, "Chà, rác gì lắm thế"},
        {11, 0, 0, 0, "Chà, rác gì lắm thế"},
    };
    for (const Case& c : cases) {
        const std::string text =
            wex_rodorad_report(c.components, c.tags, c.materials, c.styles, 1.0);
        // rfind with position 0 can match only at the very start, so this tests a prefix.
        EXPECT_EQ(text.rfind(std::string("\n      ^.6     ") + c.opening + ": @@~\n", 0), 0u)
            << text;
        // Different numbers in the four counts, as in the row 4, 3, 2, 1, would show up a report
        // that swapped the components with another line.
        EXPECT_NE(text.find("Components:                  " + std::to_string(c.components) +
                            " đã xóa.\n"),
                  std::string::npos);
        EXPECT_NE(text.find("Styles:                             " + std::to_string(c.styles) +
                            " đã xóa.\n"),
                  std::string::npos);
    }
    // Large counts are printed whole, unsigned; the seconds with five significant digits.
    EXPECT_NE(wex_rodorad_report(18446744073709551615ull, 0, 0, 0, 1)
                  .find("18446744073709551615 đã xóa."),
              std::string::npos);
    // Five significant digits, with trailing zeros dropped and an exponent for large values:
    // 123456.7 becomes 1.2346e+05, while 12.3 stays 12.3 and 0 is a bare 0.
    const std::pair<double, const char*> times[] = {
        {0.000123456, "0.00012346"}, {12.3, "12.3"}, {123456.7, "1.2346e+05"}, {0, "0"}};
    for (const auto& [seconds, text] : times)
        EXPECT_NE(wex_rodorad_report(0, 0, 0, 0, seconds)
                      .find(std::string("thực thi:  ") + text + " giây."),
                  std::string::npos)
            << text;
}

TEST_F(Wex, CustomLinesTagTheirGroupsInTheSameUndoStep) {
    const std::vector<std::uint32_t> faces = test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    // The box exists but nothing is selected, so the command stops with a request to select first.
    command(3337);
    EXPECT_EQ(state_.status_text, "Tạo đường tùy biến: chọn nét hoặc mặt rời trước");

    state_.selected_faces = faces;
    // The script has to be queued before the command runs, because it answers the dialog which
    // that command opens. Control 101 takes the tag name; here it is left empty.
    host_->script([](gui::HeadlessDialog& d) {
        d.type(101, "");
        d.click(gui::IDOK);
    });
    const std::uint64_t stamp = state_.history.stamp();
    command(3337);
    EXPECT_EQ(state_.history.stamp(), stamp);  // an empty name changes nothing
    EXPECT_NE(backend_.message_boxes().back().find("Vui lòng chọn hoặc nhập một Layer."), std::string::npos);

    // Selected again so that the second run starts from the same faces, whatever the refused run
    // left behind.
    state_.selected_faces = faces;
    host_->script([](gui::HeadlessDialog& d) {
        d.type(101, "CUTON_Z1_WEX");
        d.click(gui::IDOK);
    });
    // The step count is compared, not just the stamp: making the group and making its tag must
    // together add exactly one step.
    const std::size_t steps = state_.history.size();
    command(3337);
    EXPECT_EQ(state_.status_text, "Đã tạo đường tùy biến trên Tag \"CUTON_Z1_WEX\"");
    EXPECT_EQ(state_.history.size(), steps + 1);
    const int tag = state_.document.find_tag("CUTON_Z1_WEX");
    // Rules out both -1, which find_tag gives for an unknown name, and 0, the first tag.
    ASSERT_GT(tag, 0);
    ASSERT_EQ(state_.node_selection.size(), 1u);
    SceneNode* made = state_.node_selection[0];
    EXPECT_EQ(made->tag, tag);
    // One undo must take the tag away again, since it belongs to the same step as the group.
    state_.history.undo();
    EXPECT_EQ(state_.document.find_tag("CUTON_Z1_WEX"), -1);
    state_.history.redo();
    // The tag must come back at the same index, because nodes refer to their tag by index and not
    // by name.
    EXPECT_EQ(state_.document.find_tag("CUTON_Z1_WEX"), tag);
    ASSERT_EQ(state_.document.root()->children.size(), 1u);
    // The node is read from the document again instead of through the pointer taken before the
    // undo and redo.
    EXPECT_EQ(state_.document.root()->children[0]->tag, tag);
}

TEST_F(Wex, DisplayModesSwitchTheLabelTagsAxesAndFaceStyle) {
    // ABF_Label stands at index 0 on purpose: at any other index its name would get it switched,
    // so this shows that the index rule wins over the name. Other is a name the modes leave alone.
    state_.document.tags = {{"ABF_Label", true}, {"Wex_Arrow", true}, {"Fuji_label", true}, {"Other", true}};
    command(3334);
    EXPECT_TRUE(state_.document.tags[0].visible);  // index 0 is never switched
    EXPECT_FALSE(state_.document.tags[1].visible);
    EXPECT_FALSE(state_.document.tags[2].visible);
    EXPECT_TRUE(state_.document.tags[3].visible);
    EXPECT_FALSE(state_.world_axes);
    EXPECT_EQ(state_.status_text, "Chế độ DIM — ẩn vật liệu");
    // Drawing mode brings back what the dimension mode hid: the label tags and the world axes.
    command(3333);
    EXPECT_TRUE(state_.document.tags[1].visible);
    EXPECT_TRUE(state_.world_axes);
    EXPECT_EQ(state_.status_text, "Chế độ Vẽ");

    // None of the five tags: no command, but the axes and the face style still switch.
    state_.document.tags = {{"Layer0", true}};
    // An unchanged stamp shows that nothing went into the undo history, although the axes are
    // switched off.
    const std::uint64_t stamp = state_.history.stamp();
    command(3335);
    EXPECT_EQ(state_.history.stamp(), stamp);
    EXPECT_FALSE(state_.world_axes);
    EXPECT_EQ(state_.status_text, "Chế độ DIM — hiện vật liệu");
}

TEST_F(Wex, ModelInfoHoverAndNesting) {
    EXPECT_FALSE(state_.edit.size_hover_on);
    command(3336);
    EXPECT_TRUE(state_.edit.size_hover_on);
    EXPECT_EQ(state_.status_text, "Model Info: rê chuột lên đối tượng để xem kích thước • bấm lại để tắt");
    command(3336);
    EXPECT_FALSE(state_.edit.size_hover_on);
    EXPECT_EQ(state_.status_text, "Model Info: đã tắt");
    // There is no nesting diagram in this state, so the command answers with a message box.
    command(3338);
    EXPECT_NE(backend_.message_boxes().back().find("Không có sơ đồ Nesting mà đòi mở ?"), std::string::npos);
}

// The size read-out and the replacement pick under the cursor, with a camera looking down on
// the origin from the front.
class WexInView : public Wex {
  protected:
    // The eye is 20 m in front of the origin and 12 m above it, so both the tops and the front
    // faces (those towards negative y) of the boxes can be pointed at.
    WexInView() {
        state_.view_camera.eye = {0, -20, 12};
        state_.view_camera.target = {0, 0, 0};
        state_.view_camera.up = {0, 0, 1};
    }
    // The status after a mouse move over world point P.
    std::string hover(Vec3 p) {
        const auto at = pixel_of(p);
        move(at[0], at[1]);
        // The status is not cleared first, so a move that reports nothing returns the older text.
        // The tests below use this to show that no read-out was made.
        return state_.status_text;
    }
};

TEST_F(WexInView, AGroupShowsItsWholeSizeAndLooseGeometryTheOneFaceUnderTheCursor) {
    SceneNode* board = state_.document.create_group(state_.document.root(), "Board");
    // 2.4 x 0.6 x 0.018 m, read out as 2400 × 600 × 18 mm. The pointer is on the top face, yet the
    // thickness is shown too, because a group is measured whole.
    test::add_box(board->mesh, {-1.2f, -0.3f, 0}, {1.2f, 0.3f, 0.018f});
    test::add_box(*state_.root_mesh, {3, -1, 0}, {5, 1, 2});
    command(3336);
    EXPECT_EQ(hover({0, 0, 0.018f}), "Kích thước: 2400 × 600 × 18 mm");
    // The point lies on the loose box's front face at y -1. That face is 2 m wide and 2 m high but
    // has no depth, hence the 0 in the middle.
    EXPECT_EQ(hover({4, -1, 1}), "Kích thước: 2000 × 0 × 2000 mm");  // the front face alone
    // Nothing measurable under the cursor keeps the last read-out.
    move(5, 5);
    EXPECT_EQ(state_.status_text, "Kích thước: 2000 × 0 × 2000 mm");
    // Off again, a move over the board reports nothing.
    command(3336);
    // The text is the one the second press wrote, so the move itself has added nothing.
    EXPECT_EQ(hover({0, 0, 0.018f}), "Model Info: đã tắt");
}

TEST_F(WexInView, InsideAnOpenGroupTheFaceIsMeasuredOnTheGroupsMesh) {
    // The root's faces have the same ids as the open group's, but other sizes: the face
    // under the cursor is the group's.
    test::add_box(*state_.root_mesh, {6, 6, 0}, {7, 7, 1});
    SceneNode* shed = state_.document.create_group(state_.document.root(), "Shed");
    // The open group's box is 3 x 2 x 0.5 m and the root's is a 1 m cube, so a face looked up in
    // the wrong mesh would give a different size.
    test::add_box(state_.document.mutable_node_mesh(shed), {-1, -1, 0}, {2, 1, 0.5f});
    // A nested group shows its world size from inside too.
    SceneNode* crate = state_.document.create_group(shed, "Crate");
    test::add_box(state_.document.mutable_node_mesh(crate), {-4, -0.5f, 0}, {-3, 0.5f, 0.25f});
    open_container_node(state_, shed);
    ASSERT_EQ(state_.open_node, shed);
    command(3336);
    // The front face of the shed's box at y -1: 3 m wide, no depth, 0.5 m high.
    EXPECT_EQ(hover({0.5f, -1, 0.25f}), "Kích thước: 3000 × 0 × 500 mm");
    // The crate is a group inside the open one, so it is measured whole even though the pointer is
    // on its top face.
    EXPECT_EQ(hover({-3.5f, 0, 0.25f}), "Kích thước: 1000 × 1000 × 250 mm");
    // A face whose id is past the root's last face is measured as well.
    test::add_box(state_.document.mutable_node_mesh(shed), {-1, 2, 0}, {0, 3, 3});
    // Makes sure the second box's face ids really lie beyond the root's, or the next check would
    // prove nothing.
    ASSERT_GE(shed->mesh.faces().size(), 2 * state_.root_mesh->faces().size());
    // Height 2 is well above the first box, which ends at 0.5, so the pointer meets the new box's
    // front face.
    EXPECT_EQ(hover({-0.5f, 2, 2}), "Kích thước: 1000 × 0 × 3000 mm");
}

TEST_F(Wex, HideAroundAfterTheHiddenNodeIsGoneOrAnotherModelIsOpen) {
    SceneNode* kitchen = group("Kitchen");
    SceneNode* shed = group("Shed");
    state_.node_selection = {kitchen};
    // Hides everything around the selected kitchen, which here is the shed.
    command(3318);
    EXPECT_FALSE(shed->visible);
    // The hidden node leaves the document; the second press skips it.
    SceneNodePtr slot;
    // Detaching hands the node to the slot, and resetting the slot destroys it. The command's
    // memory of what it hid now refers to a node that no longer exists.
    ASSERT_TRUE(state_.document.root()->detach_child(shed, slot));
    slot.reset();
    // With nothing selected the press cannot start a new hide, so it ends in the request to select
    // something.
    state_.node_selection.clear();
    command(3318);
    EXPECT_EQ(state_.status_text, "Ẩn / Hiện xung quanh: chọn đối tượng cần giữ lại trước");

    state_.node_selection = {kitchen};
    command(3318);
    // The nodes remembered from the old model must not be applied to the new one: the press only
    // asks for a selection and adds no undo step.
    run("do_new_document");
    group("Fresh");
    const std::uint64_t stamp = state_.history.stamp();
    command(3318);
    EXPECT_EQ(state_.status_text, "Ẩn / Hiện xung quanh: chọn đối tượng cần giữ lại trước");
    EXPECT_EQ(state_.history.stamp(), stamp);
}

TEST_F(Wex, SelectionFilterKeepsOrDropsOneKind) {
    SceneNode* g1 = group("G1");
    SceneNode* g2 = group("G2");
    SceneNode* inst = group("I", SceneNode::ComponentInstance);
    // Each filter changes the selection, so it is filled anew before every row. The null entry
    // shows which filters clean the node list and which leave it as it is.
    const auto fill = [&] {
        state_.node_selection = {g1, nullptr, inst, g2};
        state_.selected_faces = {1, 2};
        state_.primary_face = 1;
        state_.selected_edges = {4};
        state_.selected_curve_ids = {0};
    };
    // Only the node filters drop null entries; the other kinds leave the node list alone.
    const struct {
        int id;
        std::vector<SceneNode*> nodes;
        // True where the list must still hold something after the filter. The node list is
        // compared entry by entry, the other lists only for being empty or not.
        bool faces, edges, curves;
        const char* text;
    } rows[] = {
        {3961, {}, true, false, false, "Selection filter: keep only Faces"},
        {3962, {}, false, true, false, "Selection filter: keep only Edges"},
        {3963, {g1, g2}, false, false, false, "Selection filter: keep only Groups"},
        {3964, {inst}, false, false, false, "Selection filter: keep only Components"},
        {3965, {}, false, false, true, "Selection filter: keep only Curves"},
        {3966, {g1, nullptr, inst, g2}, false, true, true, "Selection filter: deselect Faces"},
        {3967, {g1, nullptr, inst, g2}, true, false, true, "Selection filter: deselect Edges"},
        {3968, {inst}, true, true, true, "Selection filter: deselect Groups"},
        {3969, {g1, g2}, true, true, true, "Selection filter: deselect Components"},
        {3970, {g1, nullptr, inst, g2}, true, true, false, "Selection filter: deselect Curves"},
    };
    // The first five rows keep one kind and drop the rest; the last five drop one kind and keep
    // the rest.
    for (const auto& r : rows) {
        fill();
        command(static_cast<CommandId>(r.id));
        EXPECT_EQ(state_.status_text, r.text);
        EXPECT_EQ(state_.node_selection, r.nodes) << r.id;
        EXPECT_EQ(!state_.selected_faces.empty(), r.faces) << r.id;
        EXPECT_EQ(!state_.selected_edges.empty(), r.edges) << r.id;
        EXPECT_EQ(!state_.selected_curve_ids.empty(), r.curves) << r.id;
    }
}

// A component armed for replacement that has left the model since (here taken out and
// destroyed, as the end of an undone step's life destroys it) is not replaced: the click on a
// target refuses and the model keeps its target.
TEST_F(Wex, AnArmedComponentThatLeftTheModelIsNotReplaced) {
    ComponentDefinition chair;
    chair.id = "chair";
    test::add_box(chair.mesh, {0, 0, 0}, {1, 1, 1});
    state_.document.add_definition(std::move(chair));
    SceneNode* root = state_.document.root();
    SceneNode* source = state_.document.create_instance(root, "chair", "Chair", Mat4::translation({-3, 0, 0}), false);
    SceneNode* target = state_.document.create_instance(root, "chair", "Other", Mat4::translation({2, 0, 0}), false);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    // The source is read from the selection when the command runs, so it has to be selected before
    // the pick is armed.
    state_.node_selection = {source};
    command(3322);
    ASSERT_TRUE(state_.edit.replace_pick_armed);
    {
        // The detached node belongs to this local, which destroys it at the end of the block while
        // the pick is still armed with it.
        SceneNodePtr taken;
        ASSERT_TRUE(root->detach_child(source, taken));
    }  // destroyed here
    // The selection still points to the destroyed node and must be emptied before anything reads
    // it.
    state_.node_selection.clear();
    const std::uint64_t at = state_.history.stamp();
    // True means that the click was taken, not that something was replaced: the refusal shows only
    // in the status and in the unchanged model.
    EXPECT_TRUE(replace_component_with(target));
    EXPECT_FALSE(state_.edit.replace_pick_armed);
    EXPECT_EQ(
        state_.status_text,
        "Thay thế Components: không thay được (chọn Component cần thay, rồi bấm Component đích)");
    EXPECT_TRUE(state_.document.contains_node(target));
    EXPECT_EQ(root->children.size(), 1u);
    EXPECT_EQ(state_.history.stamp(), at);  // no empty undo step
}

TEST_F(WexInView, TheReplacementPickTakesAClickOnAComponentAndSwallowsTheRest) {
    // Registers a definition. Without geometry its mesh stays empty, which gives the target that
    // cannot be used further down.
    const auto define = [&](const char* id, bool geometry) {
        ComponentDefinition d;
        d.id = id;
        if (geometry) test::add_box(d.mesh, {0, 0, 0}, {1, 1, 1});
        state_.document.add_definition(std::move(d));
    };
    define("chair", true);
    define("stool", true);
    define("empty", false);
    SceneNode* root = state_.document.root();
    SceneNode* source = state_.document.create_instance(root, "chair", "Chair",
                                                        Mat4::translation({-3, 0, 0}), false);
    // The stool's unit box is moved to x 2 to 3, so the point at x 2.5 below hits the middle of
    // its front face, clear of the chair at -3 and the shed from 3.
    SceneNode* target = state_.document.create_instance(root, "stool", "Stool",
                                                        Mat4::translation({2, 0, 0}), false);
    SceneNode* hollow = state_.document.create_instance(root, "empty", "Empty", Mat4{}, false);
    group("Shed");  // a group from x 3 to 4
    ASSERT_NE(target, nullptr);
    ASSERT_NE(hollow, nullptr);
    // Not armed: the press goes on to the other handlers.
    const auto on_target = pixel_of({2.5f, 0, 0.5f});
    // False lets the press through to the other tools. Once the pick is armed, every press below
    // returns true, even one that hits nothing.
    EXPECT_FALSE(do_replace_component(on_target[0], on_target[1]));

    state_.node_selection = {source};
    command(3322);
    ASSERT_EQ(state_.status_text, "Select Target Component:");
    // Empty space and a group are swallowed and the pick stays armed.
    const std::uint64_t at = state_.history.stamp();
    // Pixel (5, 5) is in the corner of the view, away from all the boxes.
    EXPECT_TRUE(do_replace_component(5, 5));
    const auto on_shed = pixel_of({3.5f, 0, 0.5f});
    EXPECT_TRUE(do_replace_component(on_shed[0], on_shed[1]));
    EXPECT_TRUE(state_.edit.replace_pick_armed);
    EXPECT_EQ(state_.history.stamp(), at);
    EXPECT_EQ(state_.status_text, "Select Target Component:");
    // A target whose definition holds no geometry replaces nothing: disarmed, refused.
    EXPECT_TRUE(replace_component_with(hollow));
    EXPECT_FALSE(state_.edit.replace_pick_armed);
    EXPECT_EQ(
        state_.status_text,
        "Thay thế Components: không thay được (chọn Component cần thay, rồi bấm Component đích)");
    EXPECT_TRUE(state_.document.contains_node(source));
    // The click on the stool replaces the chair and selects what took its place.
    state_.node_selection = {source};
    command(3322);
    EXPECT_TRUE(do_replace_component(on_target[0], on_target[1]));
    EXPECT_FALSE(state_.edit.replace_pick_armed);
    EXPECT_EQ(state_.status_text, "Đã thay Component • Ctrl+Z để hoàn tác");
    ASSERT_EQ(state_.node_selection.size(), 1u);
    // The replacement is a different node: the old source pointer is no longer in the document, so
    // code that goes on with the component must take it from the selection.
    EXPECT_EQ(state_.node_selection[0]->definition_id, "stool");
    EXPECT_FALSE(state_.document.contains_node(source));
}

}  // namespace
}  // namespace zelkor::testing
