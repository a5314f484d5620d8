// The texts the tray derives from the model: the scene fingerprint and its stale check,
// the Model Info counts behind their cache, and the Outliner's lines with the rows its
// clicks select.
#include <gtest/gtest.h>

#include "app/chrome/model_info_texts.h"
#include "app/chrome/tray_frame.h"
#include "app/chrome/chrome_mouse.h"
#include "app/view/scene_fingerprint.h"
#include "core/commands/history.h"
#include "core/mesh/stamped_array.h"
#include "shell_fixture.h"
#include "support/box_mesh.h"

namespace zelkor::testing {
namespace {

// Each test edits the inherited state_ directly and then calls text builders that take no model
// argument, so both sides meet in that shared state. add_node grows the scene tree, lines splits a
// built text for checks by index, and count_of reads one Model Info value. Outliner tests build
// the text first and read outliner_rows() afterwards, because the rows describe the built lines.
class TrayTexts : public ShellTest {
  protected:
    TrayTexts() { reset_chrome_input(); }
    // The parent owns the new node; the returned pointer is a plain view of it. Adding siblings
    // moves the owning pointers but not the nodes, so earlier results stay valid until the node or
    // one of its ancestors is removed.
    SceneNode* add_node(SceneNode* parent, std::uint32_t kind, const std::string& name,
                        const std::string& definition = "") {
        auto node = std::make_unique<SceneNode>();
        node->kind = kind;
        node->name = name;
        node->definition_id = definition;
        // Taken before the move below, which leaves node null.
        SceneNode* raw = node.get();
        parent->children.push_back(std::move(node));
        return raw;
    }
    // A final line break adds no empty entry: "a\nb\n" gives two lines, while an empty line in the
    // middle is kept.
    std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            out.push_back(text.substr(start, end - start));
            // Without a further break, end is npos: substr has clamped the count to the rest of
            // the text, and end + 1 would wrap to 0 and start the loop over.
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return out;
    }
    // The count shown on a Model Info line.
    std::string count_of(const std::string& label) {
        // The tab belongs to the prefix, so a label can't match a longer one that begins with the
        // same words.
        for (const std::string& line : lines(build_model_info_text_uncached()))
            if (line.rfind(label + "\t", 0) == 0) return line.substr(label.size() + 1);
        // Not a number, so a missing label fails the comparison instead of passing as a count of
        // 0.
        return "?";
    }
};

TEST_F(TrayTexts, TheFingerprintCombinesAsStatedAndFollowsUndoAndRedo) {
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(fingerprint_combine(0, 0), 0x9e3779b97f4a7c15ULL);
    // The first argument appears twice, as the 1 XORed in and as the 64 added to the constant. The
    // zero case above can't tell whether either is present.
    EXPECT_EQ(fingerprint_combine(1, 0), 1ULL ^ (0x9e3779b97f4a7c15ULL + 64));

    test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    const std::uint64_t before = scene_fingerprint(state_);
    add_node(state_.document.root(), SceneNode::Group, "G");
    const std::uint64_t with_group = scene_fingerprint(state_);
    EXPECT_NE(before, with_group);
    // Taking the node away must bring back the earlier value, so the fingerprint has to follow the
    // content and can't be a counter that grows with each edit.
    state_.document.root()->children.pop_back();
    EXPECT_EQ(scene_fingerprint(state_), before);
}

TEST_F(TrayTexts, AWriteAfterTheBuildRaisesTheStaleFlagWithoutAnyCountChanging) {
    test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    // Opened after the box is added, so the box's own writes don't count as stale, and before the
    // edit that must.
    const std::uint32_t generation = open_block_epoch();
    bool stale = false;
    const std::uint64_t value = scene_fingerprint_checked(state_, stale, generation);
    EXPECT_FALSE(stale);
    // Moving a vertex keeps every count.
    state_.root_mesh->vertices().write(0).x += 0.5f;
    // The value alone misses a moved vertex, so a caller has to look at the flag as well. This
    // call also refreshes stale for the next check.
    EXPECT_EQ(scene_fingerprint_checked(state_, stale, generation), value);
    EXPECT_TRUE(stale);
}

TEST_F(TrayTexts, ModelInfoCountsAPushedBoxAndItsMaterials) {
    test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    // The unpainted faces together count as one material. The tag count is read from the document,
    // so the test doesn't depend on how many tags the fixture starts with.
    EXPECT_EQ(build_model_info_text_uncached(),
              "Edges\t12\nFaces\t6\nGroups\t0\nComponent Instances\t0\nComponent "
              "Definitions\t0\nGuides\t0\n"
              "Dimensions\t0\nSection Planes\t0\nText\t0\nMaterials\t1\nTags\t" +
                  std::to_string(state_.document.tags.size()));
    // Two painted ids beside the unpainted faces: three materials.
    state_.root_mesh->faces().write(0).material = 3;
    state_.root_mesh->faces().write(1).material = 7;
    EXPECT_EQ(count_of("Materials"), "3");
    // A definition counts only while an instance uses it.
    ComponentDefinition used, unused;
    used.id = "door";
    unused.id = "window";
    state_.document.definitions.push_back(used);
    state_.document.definitions.push_back(unused);
    EXPECT_EQ(count_of("Component Definitions"), "0");
    // The inner call runs first and its group becomes the instance's parent, so the counts must
    // reach nested nodes. Nothing uses "window", which leaves one definition counted.
    add_node(add_node(state_.document.root(), SceneNode::Group, "G"), SceneNode::ComponentInstance,
             "", "door");
    EXPECT_EQ(count_of("Component Definitions"), "1");
    EXPECT_EQ(count_of("Component Instances"), "1");
    EXPECT_EQ(count_of("Groups"), "1");
}

TEST_F(TrayTexts, TheCachedTextIsRebuiltOnlyWhenTheModelChanged) {
    test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    const std::string first = model_info_text();
    // Read after the first call and compared relatively, so builds made earlier don't matter.
    const std::uint64_t builds = model_info_text_builds();
    EXPECT_EQ(model_info_text(), first);
    EXPECT_EQ(model_info_text_builds(), builds);
    // An in-place edit (no count changes) is caught by the stamps.
    state_.root_mesh->faces().write(2).material = 9;
    EXPECT_NE(model_info_text(), first);
    EXPECT_EQ(model_info_text_builds(), builds + 1);
    // A new node is caught by the fingerprint.
    add_node(state_.document.root(), SceneNode::Group, "G");
    EXPECT_NE(model_info_text().find("Groups\t1"), std::string::npos);
}

TEST_F(TrayTexts, TheOutlinerListsNodesWithCapsIndentsAndMarks) {
    SceneNode* root = state_.document.root();
    for (int i = 0; i < 20; ++i) add_node(root, SceneNode::Group, "G" + std::to_string(i));
    const std::vector<std::string> out = lines(build_outliner_text());
    // The title, 14 listed groups and the overflow line; 20 - 14 = 6 groups are left for that last
    // one, which gets no row.
    ASSERT_EQ(out.size(), 1u + 14u + 1u);
    EXPECT_EQ(out[0], "Untitled");
    EXPECT_EQ(out[1], "   ▣ G0");  // depth 1: 3 spaces
    EXPECT_EQ(out[15], "  … +6 more");
    EXPECT_EQ(outliner_rows().size(), 14u);
    EXPECT_EQ(outliner_rows()[0].line, 1);
    EXPECT_EQ(outliner_rows()[0].kind, group_line);

    root->children.clear();
    SceneNode* a = add_node(root, SceneNode::Group, "");
    SceneNode* b = add_node(a, SceneNode::Group, "B");
    SceneNode* c = add_node(b, SceneNode::Group, "C");  // depth 3: 5 spaces
    c->visible = false;
    SceneNode* deep = c;
    for (int i = 0; i < 6; ++i)
        deep = add_node(deep, SceneNode::Group, "D" + std::to_string(i));  // depth 9
    add_node(b, SceneNode::ComponentInstance, "", "door");
    add_node(b, SceneNode::ComponentInstance, "");
    const std::vector<std::string> nested = lines(build_outliner_text());
    // Instances are listed ahead of groups, although these were added last. Both hang from B at
    // depth 2, so they sit at depth 3 and get 3 + 2 = 5 spaces.
    EXPECT_EQ(nested[1], "     ◆ <door>");
    EXPECT_EQ(nested[2], "     ◆ <unnamed>");
    // A group without a name shows "Group"; an instance falls back to its definition id, then to
    // <unnamed>.
    EXPECT_EQ(nested[3], "   ▣ Group");
    EXPECT_EQ(nested[5], "     ▣ C (hidden)");
    EXPECT_EQ(nested.back(), "        ▣ D5");  // capped at min(depth, 6) + 2
}

TEST_F(TrayTexts, TheLooseGeometryLineAndTheEmptyModel) {
    EXPECT_EQ(build_outliner_text(), "Untitled\n  (no groups or components)\n");
    EXPECT_TRUE(outliner_rows().empty());
    test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    // Leaves face 0 alone alive, which brings out the singular "face" and the "Face 0" line below.
    for (std::uint32_t f = 1; f < 6; ++f) state_.root_mesh->faces().write(f).alive = 0;
    EXPECT_EQ(build_outliner_text(),
              "Untitled\n  (no groups or components)\n  Loose geometry (1 face)\n");
    ASSERT_EQ(outliner_rows().size(), 1u);
    EXPECT_EQ(outliner_rows()[0].kind, loose_geometry_line);
    // Lines count from 0: the title, the placeholder, then this one.
    EXPECT_EQ(outliner_rows()[0].line, 2);
    state_.developer_info = true;
    EXPECT_EQ(lines(build_outliner_text()).back(), "    · Face 0");
}

TEST_F(TrayTexts, AClickOnALineSelectsWhatItLists) {
    test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    SceneNode* g = add_node(state_.document.root(), SceneNode::Group, "Porch");
    g->transform = Mat4::translation({4, 5, 6});
    state_.tray_outliner_open = true;
    TrayState& t = tray_state();
    // A click's line is (y - 300) / 20: 305 gives 0, 325 gives 1 and 345 gives 2. The bottom edge,
    // 380, is already outside.
    t.outliner_rect = {1204, 300, 1436, 380};  // four lines of 20
    t.outliner_line_height = 20;
    struct Case {
        int y;
        std::string status;
        std::size_t faces;
        std::size_t nodes;
    } cases[] = {
        {305, "", 0, 0},                     // the title line: nothing
        {325, "Selected Porch", 0, 1},       // the group
        {345, "7 entities selected", 6, 1},  // loose geometry: every alive face (the group stays)
    };
    // The order matters, as the selection isn't cleared between cases: the last one finds Porch
    // still selected, and 6 faces + 1 node make 7.
    for (const Case& c : cases) {
        state_.status_text.clear();
        EXPECT_TRUE(on_outliner_click(1300, c.y));
        EXPECT_EQ(state_.status_text.substr(0, c.status.size()), c.status) << c.y;
        EXPECT_EQ(state_.selected_faces.size(), c.faces) << c.y;
        EXPECT_EQ(state_.node_selection.size(), c.nodes) << c.y;
    }
    // The x of Porch's translation, still in place after the later click on the loose geometry.
    EXPECT_EQ(state_.orbit_target.x, 4.0f);
    EXPECT_EQ(state_.hovered_face, 0);
    // Outside the rectangle, or with the panel closed: not handled.
    EXPECT_FALSE(on_outliner_click(1300, 380));
    state_.tray_outliner_open = false;
    // The height that selected Porch before, so the closed panel is what refuses the click.
    EXPECT_FALSE(on_outliner_click(1300, 325));
}

TEST_F(TrayTexts, HugeTreesAndLongOrBrokenNamesStayBounded) {
    // A chain 100,000 deep: walked without recursion, listed capped.
    SceneNode* at = state_.document.root();
    for (int i = 0; i < 100000; ++i) at = add_node(at, SceneNode::Group, "n");
    const std::vector<std::string> out = lines(build_outliner_text());
    EXPECT_EQ(out.size(), 16u);
    // 100000 - 14 listed groups.
    EXPECT_EQ(out.back(), "  … +99986 more");
    EXPECT_NE(build_model_info_text_uncached().find("Groups\t100000"), std::string::npos);
    // Destroys the whole chain, so at dangles from here on.
    state_.document.root()->children.clear();
    // A 10,000-character name is cut inside its 208-character line, which keeps its break.
    add_node(state_.document.root(), SceneNode::Group, std::string(10000, 'x'));
    add_node(state_.document.root(), SceneNode::Group, "bad\xff\xfe name");
    const std::vector<std::string> cut = lines(build_outliner_text());
    // 3 spaces, 3 bytes for the mark, a space and 201 letters make 208 bytes; the mark is a single
    // UTF-16 unit, hence 206.
    EXPECT_EQ(cut[1].size(), 208u);  // 206 UTF-16 units
    EXPECT_EQ(cut[2], "   ▣ bad\xff\xfe name");
}

// The limit is in UTF-16 units while the text is UTF-8: "€" takes three bytes but one unit, and
// the four-byte character takes two. One that doesn't fit is dropped whole, even if a unit stays
// unused. An invalid byte counts as one unit and is kept as it is.
TEST(Utf16Cut, NeverSplitsACharacter) {
    struct Case {
        std::string text;
        std::size_t units;
        std::string want;
    } cases[] = {
        {"abc", 2, "ab"},
        {"aé", 2, "aé"},
        {"a€b", 2, "a€"},
        {"a\xF0\x9F\x98\x80", 2, "a"},  // a surrogate pair does not fit in one unit
        {"a\xF0\x9F\x98\x80", 3, "a\xF0\x9F\x98\x80"},
        {"\xff\xfe", 1, "\xff"},
        {"", 5, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(cut_to_utf16_units(c.text, c.units), c.want) << c.text;
}

}  // namespace
}  // namespace zelkor::testing
