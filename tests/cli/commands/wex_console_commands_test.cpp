// The clean-up toolset and quick node and tag commands called in process on a small
// document: name lists, the purge report text, each command's lines, its nothing-to-do exit
// and what it saves.
#include "cli/commands/wex_console_commands.h"

#include <gtest/gtest.h>

#include "cli/commands/node_command_frame.h"
#include "cli/model_io.h"
#include "core/persist/native_file.h"
#include "document_fixture.h"
#include "handler_capture.h"
#include "support/box_mesh.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

using test::capture_handler;
using test::HandlerRun;

// Tags Untagged, Del, Keep, Unused. Root: one triangle. Children of the root in order:
//   Outer (group on Del) holding Leaf (group, a triangle at 3,0,0)
//   Box copy 2 (group, the box 0,0,0 .. 1,2,3)
//   Solo (group, a triangle at 0,0,0)
//   Empty (group, nothing)
// The root triangle carries the library's last material, so no material is unused.
Document wex_document() {
    Document doc;
    doc.tags = {Tag{"Untagged", true}, Tag{"Del", true}, Tag{"Keep", true},
                Tag{"Unused", true}};
    test::add_triangle_at(doc.model_mesh(), {0, 0, -1},
                          static_cast<std::int32_t>(default_material_library().size() - 1));
    SceneNode* outer = doc.create_group(doc.root(), "Outer");
    // A node's tag is an index into doc.tags, so 1 is Del and 2 is Keep. No node gets index 3,
    // which leaves Unused for the purge to find.
    outer->tag = 1;
    SceneNode* leaf = doc.create_group(outer, "Leaf");
    test::add_triangle_at(leaf->mesh, {3, 0, 0});
    SceneNode* box = doc.create_group(doc.root(), "Box copy 2");
    box->tag = 2;
    test::add_box(box->mesh, {0, 0, 0}, {1, 2, 3});
    SceneNode* solo = doc.create_group(doc.root(), "Solo");
    test::add_triangle_at(solo->mesh, {0, 0, 0});
    doc.create_group(doc.root(), "Empty");
    return doc;
}

using test::read_back;

// Every test starts with a newly saved wex.zelk. The commands read that file and write to
// out.zelk, so the rows of a table share an unchanged input and do not build on each other's
// results.
class WexCommands : public test::HandlerFolder {
  protected:
    void SetUp() override {
        HandlerFolder::SetUp();
        Document doc = wex_document();
        test::save_document(model(), doc);
    }
    std::filesystem::path model() const { return path("wex.zelk"); }
    std::filesystem::path out() const { return path("out.zelk"); }
    // The expected texts in the rows leave out the "saved to" line, which a direct capture does
    // contain, as PurgeOfACleanModelStillSaves shows.
    void check(const std::vector<test::HandlerCase>& cases) { test::check_cases(cases, out()); }
};

// Blanks belong to the name, so "A, B" would ask for a node called " B" with its leading space.
TEST(NameList, CutsAtCommasSkipsEmptyPiecesAndKeepsBlanks) {
    EXPECT_EQ(split_name_list(",A,,B,"), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(split_name_list(" A , B"), (std::vector<std::string>{" A ", " B"}));
    // Cutting at the comma byte cannot split a UTF-8 letter, because every byte of a multi-byte
    // character is 0x80 or above.
    EXPECT_EQ(split_name_list("Nhà,Cửa"), (std::vector<std::string>{"Nhà", "Cửa"}));
    EXPECT_TRUE(split_name_list(",,").empty());
    EXPECT_TRUE(split_name_list("").empty());
}

TEST(PurgeReport, PiecesAndRemarkByTotal) {
    const std::string clean =
        "\n      ^.6     Chà, dọn dẹp sạch dữ: @@~\n\n"
        "      Components:                  0 đã xóa.\n"
        "      Layers-Tags:                    0 đã xóa.\n"
        "      Material:                         0 đã xóa.\n"
        "      Styles:                             0 đã xóa.\n\n"
        "      Thời gian thực thi:  0 giây.\n\n"
        "      Nên đặt phím tắt để dọn rác liên tục nhé!\n"
        "                                            Orlathen\n";
    EXPECT_EQ(wex_purge_report(0, 0, 0, 0, 0.0), clean);
    struct Case {
        std::uint64_t c, t, m, s;
        const char* remark;
    };
    // The remark depends on the sum of the four counts: 4+3+2+1 = 10 still gets the milder one and
    // 4+3+2+2 = 11 the stronger. The last row holds the largest 64-bit value beside zeros, so the
    // sum reaches the limit without wrapping.
    const Case cases[] = {
        {1, 0, 0, 0, "Chà, cũng siêng dọn dẹp đấy"},
        {4, 3, 2, 1, "Chà, cũng siêng dọn dẹp đấy"},
        {4, 3, 2, 2, "Chà, rác gì lắm thế"},
        {0, 0, 0, 18446744073709551615u, "Chà, rác gì lắm thế"},
    };
    for (const Case& c : cases) {
        const std::string text = wex_purge_report(c.c, c.t, c.m, c.s, 0.0);
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test.
        EXPECT_EQ(text.rfind(std::string("\n      ^.6     ") + c.remark + ": @@~\n", 0), 0u)
            << text;
    }
    // The time is printed with five significant digits, so 0.000123456 becomes 0.00012346, and a
    // zero time is a plain 0.
    const std::string timed = wex_purge_report(2, 0, 0, 0, 0.000123456);
    EXPECT_NE(timed.find("      Components:                  2 đã xóa.\n"), std::string::npos);
    EXPECT_NE(timed.find("thực thi:  0.00012346 giây."), std::string::npos) << timed;
}

// Deleting by the default tags removes Outer on Del and the Leaf inside it, hence 2 groups and 1
// tag. Unused has no groups, but deleting the tag alone still counts as a change. Untagged cannot
// be deleted, so naming it ends as nothing to do.
TEST_F(WexCommands, DeleteTaggedPurgeAndRename) {
    Document plain = test::nodes_document();
    test::save_document(path("plain.zelk"), plain);
    const auto in = model();
    const auto o = out();
    // Each row holds a label, the call, the exit code and two texts, the first for success and the
    // second for messages. Code 0 means done, 2 means nothing to do, and 1 means a bad argument,
    // an unknown node or an unreadable file. Mode names are case-sensitive, so LV0 is refused.
    check({
        {"default tags", [&] { return cmd_wex_delete_tagged(in, o, ""); }, 0,
         "wex-delete-tagged: 2 group(s), 1 tag(s) deleted\n", ""},
        {"default tags, none present",
         [&] { return cmd_wex_delete_tagged(path("plain.zelk"), o, ""); }, 2, "",
         "wex-delete-tagged: nothing on those tags\n"},
        {"one unused tag", [&] { return cmd_wex_delete_tagged(in, o, ",Unused,"); }, 0,
         "wex-delete-tagged: 0 group(s), 1 tag(s) deleted\n", ""},
        {"the first tag only", [&] { return cmd_wex_delete_tagged(in, o, "Untagged"); }, 2, "",
         "wex-delete-tagged: nothing on those tags\n"},
        {"purge", [&] { return cmd_wex_purge(in, o); }, 0,
         wex_purge_report(0, 1, 0, 0, 0.0), ""},
        {"rename lv0", [&] { return cmd_wex_rename(in, o, "lv0"); }, 0,
         "wex-rename: 1 group(s) renamed\n", ""},
        {"rename oc", [&] { return cmd_wex_rename(in, o, "oc"); }, 2, "",
         "wex-rename: no group name changed\n"},
        {"rename LV0", [&] { return cmd_wex_rename(in, o, "LV0"); }, 1, "",
         "wex-rename: --name must be lv0, abf or oc\n"},
        {"unreadable", [&] { return cmd_wex_purge(path("none.zelk"), o); }, 1, "",
         "Failed to load \"" + path("none.zelk").string() + "\": " ZELKOR_NOT_OPENED "\n"},
    });
    // The rename runs once more on its own so that out.zelk holds its result and not that of
    // another row. "Box copy 2" must have lost its suffix and become "Box".
    ASSERT_EQ(capture_handler([&] { return cmd_wex_rename(in, o, "lv0"); }).code, 0);
    EXPECT_NE(read_back(o).doc.find_node_by_name("Box"), nullptr);
}

// Unlike the commands that return 2 when nothing changes, the purge returns 0, prints its report
// with four zeros and writes the file.
TEST_F(WexCommands, PurgeOfACleanModelStillSaves) {
    Document doc;
    // Using the last material of the library keeps the material count at 0, as in wex_document.
    test::add_triangle_at(doc.model_mesh(), {0, 0, 0},
                          static_cast<std::int32_t>(default_material_library().size() - 1));
    test::save_document(path("clean.zelk"), doc);
    const HandlerRun r = capture_handler([&] { return cmd_wex_purge(path("clean.zelk"), out()); });
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, wex_purge_report(0, 0, 0, 0, 0.0) + "  saved to \"" + out().string() + "\"\n");
    EXPECT_NE(r.out.find("Chà, dọn dẹp sạch dữ"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(out()));
}

// Exploding Outer unwraps it and keeps Leaf, whose origin moves to its triangle at 3,0,0. Solo's
// triangle already starts at its origin, so there is nothing to move. One unknown name in a list
// fails the whole call with 1, even when the names before it exist.
TEST_F(WexCommands, ExplodeIsolateAndExplodeAll) {
    const auto in = model();
    const auto o = out();
    // This document supplies "Door 1", a component instance, which wex-explode leaves alone and so
    // reports as nothing to do.
    Document nodes = test::nodes_document();
    test::save_document(path("nodes.zelk"), nodes);
    // Isolate counts the root's direct children: keeping Solo and Empty hides Outer and Box, and
    // Leaf is not counted apart from Outer. Leaf is not a root child, so naming it hides all four.
    // The 1 face and 3 edges are the root's own triangle. Explode-all dissolves the children of
    // the named node instead, so Outer ends with Leaf's one face and no child, while Solo, holding
    // only raw geometry, has nothing to explode.
    check({
        {"explode a component instance",
         [&] { return cmd_wex_explode(path("nodes.zelk"), o, "Door 1"); }, 2, "",
         "wex-explode: nothing to unwrap or re-axe\n"},
        {"explode nested", [&] { return cmd_wex_explode(in, o, "Outer"); }, 0,
         "wex-explode: 1 container group(s) exploded, 1 leaf group(s) re-axed\n"
         "  Leaf: origin 3,0,0\n",
         ""},
        {"explode a square leaf", [&] { return cmd_wex_explode(in, o, "Solo"); }, 2, "",
         "wex-explode: nothing to unwrap or re-axe\n"},
        {"explode unknown", [&] { return cmd_wex_explode(in, o, "Solo,Gone"); }, 1, "",
         "No node named Gone\n"},
        {"isolate nested", [&] { return cmd_wex_isolate(in, o, "Leaf"); }, 0,
         "wex-isolate: hid 4 node(s), 1 face(s), 3 edge(s)\n", ""},
        {"isolate a root child", [&] { return cmd_wex_isolate(in, o, "Solo,Empty"); }, 0,
         "wex-isolate: hid 2 node(s), 1 face(s), 3 edge(s)\n", ""},
        {"isolate unknown", [&] { return cmd_wex_isolate(in, o, "Nope"); }, 1, "",
         "No node named Nope\n"},
        {"explode-all", [&] { return cmd_explode_all(in, o, "Outer"); }, 0,
         "explode-all: 1 child node(s) exploded\n  Outer: 1 face(s), 0 child node(s)\n", ""},
        {"explode-all raw only", [&] { return cmd_explode_all(in, o, "Solo"); }, 2, "",
         "explode-all: nothing inside to explode\n"},
        {"explode-all unknown", [&] { return cmd_explode_all(in, o, ",Gone"); }, 1, "",
         "No node named Gone\n"},
        {"explode-all unknown in UTF-8", [&] { return cmd_explode_all(in, o, "Outer,Cửa sổ"); },
         1, "", "No node named Cửa sổ\n"},
    });
}

// The box's six faces form one island and so one group, with its origin at the box's lowest corner
// 1,1,1. Its edges belong to faces and are not reported as lines. A document with no geometry ends
// with 2.
TEST_F(WexCommands, LooseToGroupsWrapsEachIsland) {
    Document solid;
    test::add_box(solid.model_mesh(), {1, 1, 1}, {2, 3, 4});
    solid.model_mesh().link_shared_edges();
    test::save_document(path("solid.zelk"), solid);
    Document bare;
    test::save_document(path("bare.zelk"), bare);
    const auto o = out();
    check({
        {"one solid", [&] { return cmd_loose_to_groups(path("solid.zelk"), o); }, 0,
         "loose-to-groups: 1 group(s), root left with 0 face(s)\n"
         "  Group: origin 1,1,1, 6 face(s), 0 line(s)\n",
         ""},
        {"nothing loose", [&] { return cmd_loose_to_groups(path("bare.zelk"), o); }, 2, "",
         "loose-to-groups: nothing loose to group\n"},
    });
}

// The pivot is the centre of the first named node, 0.5,1,1.5 for the box, so that centre stays
// put. A 90 degree turn about X swaps the y and z extents, from 1 x 2 x 3 to 1 x 3 x 2. With
// "Empty,Solo" the first node has no geometry to give a centre, so nothing turns, although Solo
// has some.
TEST_F(WexCommands, QuickRotateTurnsAboutTheFirstNodesCentre) {
    const auto in = model();
    const auto o = out();
    check({
        {"default", [&] { return cmd_quick_rotate(in, o, "Box copy 2", 0, 90.0f, false); }, 0,
         "quick-rotate axis=X degrees=90 copy=0: turned=1\n"
         "  Box copy 2: centre 0.5,1,1.5 extent 1 x 3 x 2\n",
         ""},
        {"copy about z",
         [&] { return cmd_quick_rotate(in, o, "Box copy 2", 2, 180.0f, true); }, 0,
         "quick-rotate axis=Z degrees=180 copy=1: turned=1\n"
         "  Box copy 2: centre 0.5,1,1.5 extent 1 x 2 x 3\n",
         ""},
        {"no pivot", [&] { return cmd_quick_rotate(in, o, "Empty,Solo", 1, 90.0f, false); }, 2,
         "", "quick-rotate: nothing turned\n"},
        {"unknown", [&] { return cmd_quick_rotate(in, o, "Solo,X", 1, 90.0f, false); }, 1, "",
         "No node named X\n"},
    });
    // A 90 degree turn is used here because the 180 degrees of the table would leave the bounds
    // unchanged. Had the original turned about Z, its maximum would be 1.5,1.5,3 and not 1,2,3.
    ASSERT_EQ(capture_handler([&] { return cmd_quick_rotate(in, o, "Box copy 2", 2, 90.0f, true); })
                  .code,
              0);
    const WorkingModel copied = read_back(o);
    // The root starts with four children, and the copy is added beside them as the fifth.
    EXPECT_EQ(copied.doc.root()->children.size(), 5u);
    Aabb original;
    ASSERT_TRUE(copied.doc.node_world_bounds(copied.doc.find_node_by_name("Box copy 2"), original));
    EXPECT_EQ(original.max, Vec3(1, 2, 3));  // the named node stays
}

TEST_F(WexCommands, QuickTagsAndToggleTags) {
    const auto in = model();
    const auto o = out();
    // A new Document has no tags besides Untagged, which gives toggle-tags nothing to switch.
    Document only_first;
    test::save_document(path("untagged.zelk"), only_first);
    check({
        {"quick tags", [&] { return cmd_quick_tags(in, o); }, 0,
         "quick-tags: 15 tag(s) added\n", ""},
        {"toggle hides", [&] { return cmd_toggle_tags(in, o); }, 0,
         "toggle-tags: every tag hidden (3, Untagged left alone)\n", ""},
        {"toggle without tags", [&] { return cmd_toggle_tags(path("untagged.zelk"), o); }, 2, "",
         "toggle-tags: no tags besides Untagged\n"},
    });
    ASSERT_EQ(capture_handler([&] { return cmd_quick_tags(in, o); }).code, 0);
    // The second run reads the first run's output, where the quick tags already exist, so it adds
    // none. It still returns 0, not the nothing-to-do code.
    const HandlerRun again = capture_handler([&] { return cmd_quick_tags(o, path("again.zelk")); });
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.out.rfind("quick-tags: 0 tag(s) added\n", 0), 0u);

    // Toggling twice must bring the tags back: the first run hides Del, Keep and Unused, which all
    // start visible, and the second reads that result and shows them again.
    ASSERT_EQ(capture_handler([&] { return cmd_toggle_tags(in, o); }).code, 0);
    const HandlerRun shown =
        capture_handler([&] { return cmd_toggle_tags(o, path("shown.zelk")); });
    // Only the start is compared, since more output may follow the command's own line.
    EXPECT_EQ(shown.out.rfind("toggle-tags: every tag shown (3, Untagged left alone)\n", 0), 0u);
    const WorkingModel back = read_back(path("shown.zelk"));
    for (const Tag& tag : back.doc.tags) EXPECT_TRUE(tag.visible) << tag.name;
}

}  // namespace
}  // namespace zelkor
