// Deform, deep-unhide, push-face and the named-node tidy commands called in process on
// small models: their reports, refusals with exit codes, what they save, and face ids that
// name nothing (dead, repeated, out of range).
#include "cli/commands/tidy_commands.h"

#include <gtest/gtest.h>

#include "cli/model_io.h"
#include "document_fixture.h"
#include "handler_capture.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

using test::capture_handler;
using test::HandlerRun;

constexpr std::uint32_t kHugeId = 4294967295u;

// Root mesh: two unit squares side by side on z = 0 (faces 0 and 1), then a third square
// (face 2) erased, so id 2 names a dead face.
Document squares_document() {
    Document doc;
    Mesh& m = doc.model_mesh();
    const std::uint32_t v0 = m.add_vertex({0, 0, 0}), v1 = m.add_vertex({1, 0, 0}),
                        v2 = m.add_vertex({2, 0, 0}), v3 = m.add_vertex({0, 1, 0}),
                        v4 = m.add_vertex({1, 1, 0}), v5 = m.add_vertex({2, 1, 0});
    m.add_quad(v0, v1, v4, v3);
    m.add_quad(v1, v2, v5, v4);
    const std::uint32_t d0 = m.add_vertex({5, 0, 0}), d1 = m.add_vertex({6, 0, 0}),
                        d2 = m.add_vertex({6, 1, 0});
    m.add_triangle(d0, d1, d2);
    m.erase_face(2);
    m.link_shared_edges();
    return doc;
}

using test::read_back;

std::string saved_line(const std::filesystem::path& path) {
    return "  saved to \"" + path.string() + "\"\n";
}

class TidyCommands : public test::HandlerFolder {
  protected:
    void SetUp() override {
        HandlerFolder::SetUp();
        Document squares = squares_document();
        test::save_document(path("squares.zelk"), squares);
    }
};

TEST(DeformLabels, EveryKindHasItsWord) {
    const char* words[] = {"Bend", "Taper", "Twist", "Shear", "Radial Twist", "Radial Bend"};
    for (std::int32_t k = 0; k < 6; ++k) EXPECT_EQ(deform_kind_label(k), words[k]);
}

TEST_F(TidyCommands, DeformReportsTheFittedFrameAndItsOverrides) {
    struct Row {
        DeformRequest request;
        std::string out_head;
    };
    DeformRequest twist_zero;
    twist_zero.kind = 2;
    DeformRequest one_face;
    one_face.kind = 0;
    one_face.amount = 0.5f;
    one_face.faces = {1};
    DeformRequest longer;
    longer.kind = 3;
    longer.amount = 0.25f;
    longer.extent = 4.0f;
    const Row rows[] = {
        {twist_zero, "Twist: moved 0 vertices of 2 faces (amount=0 extent=2 origin=0,0.5,0 axis=1,0,0)"},
        {one_face, "Bend: moved 2 vertices of 1 face (amount=0.5 extent=1 origin=1,0.5,0 axis=1,0,0)"},
        {longer, "Shear: moved 4 vertices of 2 faces (amount=0.25 extent=4 origin=0,0.5,0 axis=1,0,0)"},
    };
    for (const Row& row : rows) {
        const std::filesystem::path out = path("deformed.zelk");
        const HandlerRun r =
            capture_handler([&] { return cmd_deform(path("squares.zelk"), out, row.request); });
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, row.out_head + ", saved to \"" + out.string() + "\"\n");
    }
    // A zero twist leaves every point where it was.
    const HandlerRun r =
        capture_handler([&] { return cmd_deform(path("squares.zelk"), path("t.zelk"), twist_zero); });
    ASSERT_EQ(r.code, 0);
    const WorkingModel before = read_back(path("squares.zelk"));
    const WorkingModel after = read_back(path("t.zelk"));
    ASSERT_EQ(before.mesh.vertices().size(), after.mesh.vertices().size());
    for (std::size_t v = 0; v < before.mesh.vertices().size(); ++v) {
        EXPECT_EQ(before.mesh.vertices()[v].position(), after.mesh.vertices()[v].position());
    }
}

TEST_F(TidyCommands, DeformSkipsIdsThatNameNoLiveFace) {
    DeformRequest request;
    request.kind = 1;
    request.amount = 1.0f;
    request.faces = {0, 0, 2, kHugeId};
    const HandlerRun r = capture_handler(
        [&] { return cmd_deform(path("squares.zelk"), path("d.zelk"), request); });
    EXPECT_EQ(r.code, 0) << r.err;
    // Face 0 alone is fitted and moved: its two far corners taper, the near two stay.
    EXPECT_EQ(r.out.rfind("Taper: moved 2 vertices of 4 faces (amount=1 extent=1 ", 0), 0u)
        << r.out;

    request.faces = {2, kHugeId};
    const HandlerRun none = capture_handler(
        [&] { return cmd_deform(path("squares.zelk"), path("n.zelk"), request); });
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "deform: the selection has no bounding box to fit a frame to\n");
    EXPECT_FALSE(std::filesystem::exists(path("n.zelk")));

    const HandlerRun unreadable = capture_handler(
        [&] { return cmd_deform(path("missing.zelk"), path("n.zelk"), request); });
    EXPECT_EQ(unreadable.code, 1);
    EXPECT_EQ(unreadable.err.rfind("Failed to load ", 0), 0u);
}

TEST_F(TidyCommands, DeepUnhideCountsEveryHiddenThingAndAlwaysSaves) {
    Document doc = test::nodes_document();
    doc.model_mesh().hide_face(0);
    SceneNode* wall = doc.find_node_by_name("Wall A");
    wall->visible = false;
    wall->mesh.hide_face(0);
    doc.find_node_by_name("Inner")->visible = false;
    test::save_document(path("hidden.zelk"), doc);

    const HandlerRun r = capture_handler(
        [&] { return cmd_deep_unhide(path("hidden.zelk"), path("shown.zelk")); });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "deep-unhide: brought back 4 hidden thing(s)\n" + saved_line(path("shown.zelk")));
    const WorkingModel shown = read_back(path("shown.zelk"));
    EXPECT_TRUE(shown.doc.find_node_by_name("Wall A")->visible);
    EXPECT_TRUE(shown.doc.find_node_by_name("Inner")->visible);
    EXPECT_TRUE(shown.mesh.faces()[0].visible);

    const HandlerRun clean = capture_handler(
        [&] { return cmd_deep_unhide(path("shown.zelk"), path("again.zelk")); });
    EXPECT_EQ(clean.code, 0);
    EXPECT_EQ(clean.out,
              "deep-unhide: brought back 0 hidden thing(s)\n" + saved_line(path("again.zelk")));
    EXPECT_TRUE(std::filesystem::exists(path("again.zelk")));
}

TEST_F(TidyCommands, PushFaceMakesOneClosedBoardPerFace) {
    const HandlerRun r = capture_handler(
        [&] { return cmd_push_face(path("squares.zelk"), path("boards.zelk"), {}, 0.0175f); });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "push-face thickness=0.0175 m: boards=2 refused=0 groups 0->2\n"
              "  Board: faces=6 naked=0 volume=0.0175 m3\n"
              "  Board: faces=6 naked=0 volume=0.0175 m3\n" +
                  saved_line(path("boards.zelk")));
    const WorkingModel boards = read_back(path("boards.zelk"));
    EXPECT_EQ(boards.doc.root()->children.size(), 2u);
    EXPECT_EQ(boards.mesh.count_alive_faces(), 0u);
}

TEST_F(TidyCommands, PushFaceRefusesWhatCannotBecomeABoard) {
    // Dead, repeated and out-of-range ids are refused one by one; the live face is pushed.
    const HandlerRun mixed = capture_handler([&] {
        return cmd_push_face(path("squares.zelk"), path("one.zelk"), {1, 1, 2, kHugeId}, -0.02f);
    });
    EXPECT_EQ(mixed.code, 0) << mixed.err;
    EXPECT_EQ(mixed.out.rfind("push-face thickness=-0.02 m: boards=1 refused=3 groups 0->1\n", 0),
              0u)
        << mixed.out;
    EXPECT_EQ(read_back(path("one.zelk")).mesh.count_alive_faces(), 1u);

    const HandlerRun flat = capture_handler(
        [&] { return cmd_push_face(path("squares.zelk"), path("flat.zelk"), {}, 0.0f); });
    EXPECT_EQ(flat.code, 2);
    EXPECT_EQ(flat.out, "");
    EXPECT_EQ(flat.err,
              "push-face: no board made (2 face(s) refused -- zero thickness, or a "
              "dead/degenerate face)\n");
    EXPECT_FALSE(std::filesystem::exists(path("flat.zelk")));
}

TEST_F(TidyCommands, PushFaceWithoutAModelPushesEveryFaceOfTheBuiltInOne) {
    WorkingModel town;
    ASSERT_TRUE(town.load({}));
    const std::uint64_t faces = town.mesh.count_alive_faces();
    const HandlerRun r =
        capture_handler([&] { return cmd_push_face({}, path("town.zelk"), {}, 0.0175f); });
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string head = r.out.substr(0, r.out.find('\n'));
    const std::size_t boards = head.find("boards="), refused = head.find(" refused=");
    ASSERT_NE(boards, std::string::npos) << head;
    ASSERT_NE(refused, std::string::npos) << head;
    EXPECT_EQ(std::stoull(head.substr(boards + 7)) + std::stoull(head.substr(refused + 9)), faces)
        << head;
}

// A group "Split" holding one unit square cut into two coplanar triangles of one material
// and a loose line, and a group "Merged" holding a single square; the root mesh is a triangle.
Document split_document() {
    Document doc;
    test::add_triangle_at(doc.model_mesh(), {0, 0, -1});
    SceneNode* split = doc.create_group(doc.root(), "Split");
    Mesh& m = split->mesh;
    const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({1, 0, 0}),
                        c = m.add_vertex({1, 1, 0}), d = m.add_vertex({0, 1, 0});
    m.add_triangle(a, b, c);
    m.add_triangle(a, c, d);
    m.link_shared_edges();
    m.add_curve({{3, 0, 0}, {4, 0, 0}}, false);
    SceneNode* merged = doc.create_group(doc.root(), "Merged");
    Mesh& q = merged->mesh;
    q.add_quad(q.add_vertex({0, 0, 0}), q.add_vertex({1, 0, 0}), q.add_vertex({1, 1, 0}),
               q.add_vertex({0, 1, 0}));
    return doc;
}

TEST_F(TidyCommands, RemoveLinesJoinsCoplanarFacesOfTheNamedNodes) {
    Document doc = split_document();
    test::save_document(path("split.zelk"), doc);
    const auto in = path("split.zelk");
    const auto out = path("out.zelk");
    test::check_cases(
        {
            {"empty pieces skipped", [&] { return cmd_remove_lines(in, out, ",,Split,"); }, 0,
             "remove-lines: 1 join(s), 1 loose line(s) erased\n", ""},
            {"already merged", [&] { return cmd_remove_lines(in, out, "Merged"); }, 2, "",
             "remove-lines: nothing redundant\n"},
            {"unknown", [&] { return cmd_remove_lines(in, out, "Merged,Nowhere"); }, 1, "",
             "No node named Nowhere\n"},
            {"blank kept", [&] { return cmd_remove_lines(in, out, "Split, Merged"); }, 1, "",
             "No node named  Merged\n"},
        },
        out);
    EXPECT_EQ(read_back(path("split.zelk")).doc.find_node_by_name("Split")->mesh.count_alive_faces(),
              2u);
}

// Nodes: the instance "Door 1" of door at 2,0,0, the instance "Spare 1" of spare at
// 10,0,0 and the group "Wall A" (from the shared nodes document).
Document components_document() {
    Document doc = test::nodes_document();
    doc.create_instance(doc.root(), "spare", "Spare 1", Mat4::translation({10, 0, 0}), true);
    return doc;
}

TEST_F(TidyCommands, ReplaceComponentStretchesTheTargetOverTheOldBox) {
    Document doc = components_document();
    test::save_document(path("parts.zelk"), doc);
    const auto in = path("parts.zelk");
    const auto out = path("out.zelk");
    test::check_cases(
        {
            {"instance by instance", [&] { return cmd_replace_component(in, out, "Door 1,Spare 1"); },
             0, "replace-component: now spare over box 2,0,0 .. 3,1,0\n", ""},
            {"no comma", [&] { return cmd_replace_component(in, out, "Door 1"); }, 1, "",
             "replace-component: --name must be OLD,TARGET\n"},
            {"no target", [&] { return cmd_replace_component(in, out, "Door 1,Nothing"); }, 1, "",
             "replace-component: no such node\n"},
            {"a group", [&] { return cmd_replace_component(in, out, "Wall A,Spare 1"); }, 2, "",
             "replace-component: needs a component to replace and a component target\n"},
        },
        out);
}

TEST(MaterialPair, ReadsTwoLeadingIntegers) {
    struct Row {
        const char* text;
        bool ok;
        std::int64_t from, to;
    };
    const Row rows[] = {
        {"0,3", true, 0, 3},
        {"-1,2", true, -1, 2},
        {"7,-9", true, 7, -9},
        {"  7,-9", false, 0, 0},
        {"7x,-9", false, 0, 0},
        {"7,-9 tail", false, 0, 0},
        {"9223372036854775807,-9223372036854775808", true, INT64_MAX, INT64_MIN},
        {"9223372036854775808,1", false, 0, 0},
        {"1,a2", false, 0, 0},
        {"12", false, 0, 0},
        {",3", false, 0, 0},
        {"- 1,3", false, 0, 0},
    };
    for (const Row& row : rows) {
        std::int64_t from = 0, to = 0;
        EXPECT_EQ(parse_material_pair(row.text, from, to), row.ok) << row.text;
        if (row.ok) {
            EXPECT_EQ(from, row.from) << row.text;
            EXPECT_EQ(to, row.to) << row.text;
        }
    }
}

TEST_F(TidyCommands, ReplaceMaterialRepaintsFacesAndNodesAtEveryLevel) {
    Document doc = test::nodes_document();
    test::save_document(path("nodes.zelk"), doc);
    const auto in = path("nodes.zelk");
    const auto out = path("out.zelk");
    // The root triangle, Wall A's and Wall B's carry the default material (-1, stored as
    // face material 0); the door definition's face carries 1; every node is unpainted.
    test::check_cases(
        {
            {"default", [&] { return cmd_replace_material(in, out, "-1,2"); }, 0,
             "replace-material: -1 -> 2: 3 face(s), 6 node(s)\n", ""},
            {"a pair", [&] { return cmd_replace_material(in, out, "1,4"); }, 0,
             "replace-material: 1 -> 4: 1 face(s), 0 node(s)\n", ""},
            {"spaces and tails", [&] { return cmd_replace_material(in, out, " 1xyz,4,5"); }, 1,
             "", "replace-material: --name must be FROM,TO (material ids, -1 = default)\n"},
            {"nothing on 0", [&] { return cmd_replace_material(in, out, "0,3"); }, 2, "",
             "replace-material: nothing is painted with 0\n"},
            {"not a number", [&] { return cmd_replace_material(in, out, "x,1"); }, 1, "",
             "replace-material: --name must be FROM,TO (material ids, -1 = default)\n"},
        },
        out);
}

TEST_F(TidyCommands, ResetAxisSquaresATurnedGroupOnly) {
    Document doc;
    test::add_triangle_at(doc.model_mesh(), {0, 0, -1});
    SceneNode* square = doc.create_group(doc.root(), "Square");
    test::add_box(square->mesh, {0, 0, 0}, {1, 2, 3});
    SceneNode* turned = doc.create_group(doc.root(), "Turned");
    test::add_box(turned->mesh, {0, 0, 0}, {1, 2, 3});
    turned->mesh.apply_transform(Mat4::rotation_z(0.5f));
    test::save_document(path("axes.zelk"), doc);

    const HandlerRun r = capture_handler(
        [&] { return cmd_reset_axis(path("axes.zelk"), path("out.zelk"), "Turned,Square"); });
    EXPECT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> expected_head = {"reset-axis: 1 re-axed"};
    EXPECT_EQ(r.out.rfind("reset-axis: 1 re-axed\n  Turned: red axis ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\n  Square: red axis 1,0,0 size 1 x 2 x 3\n"), std::string::npos)
        << r.out;
    EXPECT_TRUE(r.out.ends_with(saved_line(path("out.zelk"))));

    const HandlerRun square_only = capture_handler(
        [&] { return cmd_reset_axis(path("axes.zelk"), path("x.zelk"), "Square"); });
    EXPECT_EQ(square_only.code, 2);
    EXPECT_EQ(square_only.err, "reset-axis: every axis was already square\n");
    const HandlerRun unknown = capture_handler(
        [&] { return cmd_reset_axis(path("axes.zelk"), path("x.zelk"), "Turned,Gone"); });
    EXPECT_EQ(unknown.code, 1);
    EXPECT_EQ(unknown.err, "No node named Gone\n");
    EXPECT_FALSE(std::filesystem::exists(path("x.zelk")));
}

}  // namespace
}  // namespace zelkor
