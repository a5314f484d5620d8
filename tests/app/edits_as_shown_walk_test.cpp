// The real window never edits a model out of sight, and an edit leaves it as closed and as
// counted as it says, each walk read back with the console from the saved model: a click, a
// box, the Eraser and Delete where the active section hides a wall change nothing, and Select
// All passes over the wall; Explode leaves geometry that a triple-click and Delete, and the
// Eraser, edit as they would after a reopen; a copy made with Move (of faces and of a group) is
// what the next Delete erases; Delete of everything (by a triple-click, then Select All, which
// count alike) leaves no edge behind, seams included; Entity Info gives a group's volume to
// the model's precision. Runs on a private Xvfb with synthetic input (xdotool); every wait is a
// bounded retry on a condition.
#include <cstdio>
#include <string>
#include <vector>

#include "support/box_mesh.h"
#include "top_view_walk.h"

namespace zelkor {
namespace {

// A closed box from (x0, y0, 0) to (x1, y1, h) whose faces along y = y0 are two pieces split
// at x = xs (the top and bottom take the split corners): 7 faces and 15 edges, the piece
// join JOIN_SEAM a seam (as a cut opening leaves it) or a hard edge; and with split_top the
// top is split at xs instead (two top pieces, a hard edge between). Linked.
struct SplitBox {
    float x0, y0, x1, y1, h, xs;
    bool split_top;
    bool join_seam;
};

void add_split_box(Mesh& mesh, const SplitBox& b) {
    // Corners: four at the bottom, four at the top, and the two split corners.
    const auto v = [&](float x, float y, float z) { return mesh.add_vertex({x, y, z}); };
    const std::uint32_t a0 = v(b.x0, b.y0, 0), a1 = v(b.x1, b.y0, 0), a2 = v(b.x1, b.y1, 0),
                        a3 = v(b.x0, b.y1, 0);
    const std::uint32_t t0 = v(b.x0, b.y0, b.h), t1 = v(b.x1, b.y0, b.h), t2 = v(b.x1, b.y1, b.h),
                        t3 = v(b.x0, b.y1, b.h);
    std::uint32_t join_a = 0, join_b = 0;
    if (b.split_top) {
        const std::uint32_t m0 = v(b.xs, b.y0, b.h), m1 = v(b.xs, b.y1, b.h);
        ASSERT_TRUE(mesh.add_ngon({a0, a3, a2, a1}));      // bottom
        ASSERT_TRUE(mesh.add_ngon({t0, m0, m1, t3}));      // top, left piece
        ASSERT_TRUE(mesh.add_ngon({m0, t1, t2, m1}));      // top, right piece
        ASSERT_TRUE(mesh.add_ngon({a0, a1, t1, m0, t0}));  // front
        ASSERT_TRUE(mesh.add_ngon({a2, a3, t3, m1, t2}));  // back
        ASSERT_TRUE(mesh.add_ngon({a1, a2, t2, t1}));      // right
        ASSERT_TRUE(mesh.add_ngon({a3, a0, t0, t3}));      // left
        join_a = m0;
        join_b = m1;
    } else {
        const std::uint32_t s0 = v(b.xs, b.y0, 0), s1 = v(b.xs, b.y0, b.h);
        ASSERT_TRUE(mesh.add_ngon({a0, a3, a2, a1, s0}));  // bottom
        ASSERT_TRUE(mesh.add_ngon({t0, s1, t1, t2, t3}));  // top
        ASSERT_TRUE(mesh.add_ngon({a0, s0, s1, t0}));      // front, left piece
        ASSERT_TRUE(mesh.add_ngon({s0, a1, t1, s1}));      // front, right piece
        ASSERT_TRUE(mesh.add_ngon({a2, a3, t3, t2}));      // back
        ASSERT_TRUE(mesh.add_ngon({a1, a2, t2, t1}));      // right
        ASSERT_TRUE(mesh.add_ngon({a3, a0, t0, t3}));      // left
        join_a = s0;
        join_b = s1;
    }
    mesh.link_shared_edges();
    if (!b.join_seam) return;
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
        std::uint32_t p = 0, q = 0;
        if (mesh.edge_endpoints(e, p, q) &&
            ((p == join_a && q == join_b) || (p == join_b && q == join_a)))
            mesh.set_edge_seam(e, 1);
    }
}

// The value of the field KEY= in the first line of TEXT holding " KEY=" ("" without one).
std::string field_of(const std::string& text, const std::string& key) {
    const auto at = text.find(" " + key + "=");
    if (at == std::string::npos) return "";
    const std::string rest = text.substr(at + key.size() + 2);
    return rest.substr(0, rest.find_first_of(" \n"));
}

class EditsAsShownWalk : public testing::TopViewWalk {
  protected:
    void select_tool() { key_until("space", starts("Click or drag to select")); }
    void eraser() { key_until("e", has(" to erase")); }
    // Delete, and the status line it writes (one that starts with WANT).
    std::string press_delete(const std::string& want) {
        xdo("key --clearmodifiers Delete");
        return status_once(starts(want));
    }
    // Ctrl+S, then the saved model's counts.
    std::string save_and_counts() {
        save_now();
        return counts();
    }
    // The model file's `stats` counts of the model's own faces and edges, of groups and of the
    // faces of the whole scene: "faces=N edges=N groups=N world_faces=N".
    std::string counts() {
        const std::string out = cli({"stats", "--in", file()}).out;
        return "faces=" + field_of(out, "faces") + " edges=" + field_of(out, "edges") +
               " groups=" + field_of(out, "groups") +
               " world_faces=" + field_of(out, "world_faces");
    }
    // The size of the model file's whole scene as `stats` gives it: "(x,y,z)".
    std::string scene_size() {
        const std::string out = cli({"stats", "--in", file()}).out;
        const auto size = out.find("size=(");
        return size == std::string::npos ? ""
                                         : out.substr(size + 5, out.find(')', size) - size - 4);
    }
    // How many of the model's own faces the console finds with their centres in the box.
    std::string faces_in_box(Vec3 lo, Vec3 hi) {
        const auto text = [](Vec3 p) {
            return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
        };
        return field_of(
            " " + cli({"faces-in-aabb", "--min", text(lo), "--max", text(hi), "--in", file()}).out,
            "count");
    }
    // The edge records, naked edges and redundant edge records of the model file's own mesh
    // as `mesh-check` reports them: "edges=N naked=N redundant=N".
    std::string saved_edges() {
        const std::string out = mesh_check();
        const auto naked = out.find("half-edge naked ");
        const auto redundant = out.find("redundant edge records ");
        if (naked == std::string::npos || redundant == std::string::npos) return out;
        const auto number_at = [&](std::size_t from) {
            return out.substr(from, out.find_first_not_of("0123456789", from) - from);
        };
        return "edges=" + field_of(out, "edges") + " naked=" + number_at(naked + 16) +
               " redundant=" + number_at(redundant + 23);
    }
};

// A wall the active section cuts away: a click there selects nothing (the view shows nothing),
// Delete then erases nothing, nor does the Eraser's click there or a box drawn over it; Select
// All takes the rest of the model and passes over the wall, which a Delete then leaves whole.
TEST_F(EditsAsShownWalk, WhatTheSectionCutsAwayIsNeitherPickedNorErased) {
    Mesh mesh;
    test::add_box(mesh, {0, -2, 0}, {6, -1.5f, 3});  // the front wall, cut away
    test::add_box(mesh, {0, 1.5f, 0}, {6, 2, 3});    // the back wall, shown
    mesh.link_shared_edges();
    Document doc;
    cut_away_the_front(doc);
    save_top_view_model("walls.zelk", doc, mesh);
    if (HasFatalFailure()) return;
    open_top_view();
    if (HasFatalFailure()) return;
    const std::string whole = counts();
    ASSERT_EQ(whole, "faces=13 edges=28 groups=0 world_faces=13");

    // The back wall's top is picked, then the click where the front wall was takes nothing.
    xdo("mousemove --sync " + at(3, 1.75) + " click 1");
    EXPECT_EQ(entity_info_once("Face"), "Face");
    xdo("mousemove --sync " + at(3, -1.75) + " click 1");
    EXPECT_EQ(entity_info_once("Nothing selected"), "Nothing selected");
    EXPECT_EQ(press_delete("Nothing selected to erase."), "Nothing selected to erase.");
    // A box drawn over the hidden wall alone takes nothing either.
    xdo("mousemove --sync " + at(3, 1.75) + " click 1");
    EXPECT_EQ(entity_info_once("Face"), "Face");
    xdo("mousemove --sync " + at(-1, -1.2) + " mousedown 1");
    for (int step = 1; step <= 4; ++step)
        xdo("mousemove --sync " + at(-1 + 2 * step, -1.2 - 0.3 * step));
    xdo("mouseup 1");
    EXPECT_EQ(entity_info_once("Nothing selected"), "Nothing selected");
    EXPECT_EQ(press_delete("Nothing selected to erase."), "Nothing selected to erase.");
    // The Eraser's click there finds nothing to erase.
    eraser();
    xdo("mousemove --sync " + at(3, -1.75) + " click 1");
    xdo("mousemove --sync " + at(3, -1.5) + " click 1");
    select_tool();
    EXPECT_EQ(save_and_counts(), whole);
    EXPECT_EQ(saved_edges(), "edges=28 naked=4 redundant=0");  // the square's four

    // Select All takes the back wall and the square, never the front wall.
    xdo("key --clearmodifiers ctrl+a");
    EXPECT_EQ(entity_info_once("23 Entities"), "23 Entities");  // 7 faces and 16 edges
    EXPECT_EQ(press_delete("Erased "),
              "Erased 7 face(s), 16 edge(s) and 0 group(s) or component(s).");
    EXPECT_EQ(save_and_counts(), "faces=6 edges=12 groups=0 world_faces=6");
    EXPECT_EQ(saved_edges(), "edges=12 naked=0 redundant=0");
    EXPECT_EQ(faces_in_box({-0.1f, -2.1f, -0.1f}, {6.1f, -1.4f, 3.1f}), "6")
        << "the front wall, whole";
}

// A group exploded in the window is linked as a reopened file would be: a triple-click counts
// its faces and edges once and Delete erases them all, and the Eraser on the edge between two
// pieces of its top joins them into one face of a closed box; no redundant record is left.
TEST_F(EditsAsShownWalk, AnExplodedGroupIsEditedAsAfterAReopen) {
    Document doc;
    SceneNode* block = doc.create_group(doc.root(), "Block");
    add_split_box(block->mesh, {0, -0.5f, 2, 0.5f, 1, 1, true, false});
    if (HasFatalFailure()) return;
    Mesh mesh;
    save_top_view_model("block.zelk", doc, mesh);
    if (HasFatalFailure()) return;
    open_top_view();
    if (HasFatalFailure()) return;

    // The group is picked, then Edit > Explode.
    xdo("mousemove --sync " + at(0.5, 0) + " click 1");
    const std::string picked = entity_info_when([](const std::string& info) {
        return info.find("Group (1 in model)") != std::string::npos;
    });
    ASSERT_NE(picked.find("Group (1 in model)"), std::string::npos) << picked;
    choose_menu_item(1725);
    if (HasFatalFailure()) return;
    EXPECT_EQ(status_once(starts("Exploded ")), "Exploded Block: 7 face(s) added to the model.");
    EXPECT_EQ(triple_click(0.5, 0), "Selected everything attached: 7 faces, 15 edges");
    EXPECT_EQ(press_delete("Erased "),
              "Erased 7 face(s), 15 edge(s) and 0 group(s) or component(s).");
    EXPECT_EQ(save_and_counts(), "faces=1 edges=4 groups=0 world_faces=1");  // the square alone
    EXPECT_EQ(saved_edges(), "edges=4 naked=4 redundant=0");

    // Undone, the exploded box is back; the Eraser on the join of its top makes the two top
    // pieces one face of a box that stays closed (the square's four edges are the only naked ones).
    press("ctrl+z", paint(1), starts("Undo: "));
    eraser();
    xdo("mousemove --sync " + at(1, 0.2) + " click 1");
    status_once(starts("Click the next edge or face to erase"));
    select_tool();
    const std::string closed = save_and_counts();
    EXPECT_EQ(closed.rfind("faces=7 ", 0), 0u) << closed;
    const std::string edges = saved_edges();
    EXPECT_NE(edges.find(" naked=4 redundant=0"), std::string::npos) << edges;
}

// Move with Ctrl makes a copy and selects it, so the Delete pressed next erases the copy and
// the original stays where it was: a box of faces, then a group.
TEST_F(EditsAsShownWalk, TheCopyAMoveMadeIsWhatDeleteErases) {
    struct Case {
        const char* name;
        bool group;
        const char* erased;
    };
    const Case cases[] = {
        {"faces", false, "Erased 6 face(s), 12 edge(s) and 0 group(s) or component(s)."},
        {"group", true, "Erased 0 face(s), 0 edge(s) and 1 group(s) or component(s)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stop_program();
        Document doc;
        Mesh mesh;
        if (c.group) {
            SceneNode* door = doc.create_group(doc.root(), "Door");
            test::add_box(door->mesh, {0, -0.5f, 0}, {1, 0.5f, 1});
            door->mesh.link_shared_edges();
        } else {
            test::add_box(mesh, {0, -0.5f, 0}, {1, 0.5f, 1});
            mesh.link_shared_edges();
        }
        save_top_view_model(std::string(c.name) + ".zelk", doc, mesh);
        if (HasFatalFailure()) return;
        open_top_view();
        if (HasFatalFailure()) return;
        const std::string original = counts(), size = scene_size();

        if (c.group) {
            xdo("mousemove --sync " + at(0.5, 0) + " click 1");
            const std::string heading = entity_info_when([](const std::string& info) {
                return info.find("Group (1 in model)") != std::string::npos;
            });
            EXPECT_NE(heading.find("Group (1 in model)"), std::string::npos) << heading;
        } else {
            EXPECT_EQ(triple_click(0.5, 0), "Selected everything attached: 6 faces, 12 edges");
        }
        key_until("m", starts("Click the point to move from"));
        xdo("mousemove --sync " + at(0.5, 0) + " click 1");
        status_once(starts("Click the point to move to"));
        xdo("mousemove --sync " + at(3.5, 0) + " keydown ctrl click 1 keyup ctrl");
        // The copy is the selection now: Delete erases it.
        EXPECT_EQ(press_delete("Erased "), c.erased);
        EXPECT_EQ(save_and_counts(), original);
        // The original where it stood: its faces (or its group's box).
        if (c.group) {
            EXPECT_EQ(scene_size(), size);
        } else {
            EXPECT_EQ(faces_in_box({-0.1f, -0.6f, -0.1f}, {1.1f, 0.6f, 1.1f}), "6");
        }
    }
}

// Delete of everything leaves no edge: the seam that joins a wall's two pieces (as a cut
// opening leaves it) goes with the faces, whether a triple-click or Select All chose them, and
// the two count the same geometry alike; the status counts what was erased.
TEST_F(EditsAsShownWalk, DeleteOfEverythingLeavesNoEdge) {
    Mesh mesh;
    add_split_box(mesh, {0, -0.5f, 2, 0.5f, 1, 1, false, true});
    if (HasFatalFailure()) return;
    Document doc;
    save_top_view_model("wall.zelk", doc, mesh);
    if (HasFatalFailure()) return;
    open_top_view();
    if (HasFatalFailure()) return;

    // The wall's two front pieces are one face to the user, its seam no edge: 6 faces, 14 edges.
    EXPECT_EQ(triple_click(0.5, 0), "Selected everything attached: 6 faces, 14 edges");
    EXPECT_EQ(entity_info_once("20 Entities"), "20 Entities");
    // Select All counts the same wall the same way, with the square's face and four edges.
    xdo("key --clearmodifiers ctrl+a");
    EXPECT_EQ(entity_info_once("25 Entities"), "25 Entities");
    EXPECT_EQ(triple_click(0.5, 0), "Selected everything attached: 6 faces, 14 edges");
    EXPECT_EQ(press_delete("Erased "),
              "Erased 6 face(s), 14 edge(s) and 0 group(s) or component(s).");
    EXPECT_EQ(save_and_counts(), "faces=1 edges=4 groups=0 world_faces=1");
    EXPECT_EQ(saved_edges(), "edges=4 naked=4 redundant=0");

    press("ctrl+z", paint(1), starts("Undo: "));
    xdo("key --clearmodifiers ctrl+a");
    EXPECT_EQ(entity_info_once("25 Entities"), "25 Entities");
    EXPECT_EQ(press_delete("Erased "),
              "Erased 7 face(s), 18 edge(s) and 0 group(s) or component(s).");
    EXPECT_EQ(save_and_counts(), "faces=0 edges=0 groups=0 world_faces=0");
}

// Entity Info gives the volume of a 21.12 m³ group in the model's unit (millimetres) to the
// precision a volume of 32-bit coordinates carries, not with the digits of its float sum.
TEST_F(EditsAsShownWalk, EntityInfoGivesAVolumeToTheModelsPrecision) {
    Document doc;
    doc.length_unit = kUnitMillimetres;
    SceneNode* walls = doc.create_group(doc.root(), "Walls");
    test::add_box(walls->mesh, {0, -1.1f, 0}, {4.8f, 1.1f, 2});
    walls->mesh.link_shared_edges();
    Mesh mesh;
    save_top_view_model("volume.zelk", doc, mesh);
    if (HasFatalFailure()) return;
    open_top_view();
    if (HasFatalFailure()) return;

    xdo("mousemove --sync " + at(2.4, 0) + " click 1");
    std::vector<std::string> lines;
    std::string volume;
    testing::RetryPauses pauses(10000);
    do {
        lines = entity_info_lines();
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i] == "Volume") volume = lines[i + 1];
    } while (volume.empty() && pauses.wait());
    EXPECT_EQ(volume, "21120000000 mm\xc2\xb3");
}

}  // namespace
}  // namespace zelkor
