// The quad-face tools' verb table and menu list, the polygon counts and their text, and the
// undoable Make Planar.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

#include "core/commands/history.h"
#include "core/document/document.h"
#include "generators/roridara_tools.h"
#include "quad_fixtures.h"

namespace zelkor {
namespace {

using test::make_grid;

// Pins the results of the quad-face tools: the verb rows and the menu that refers to them by id,
// the polygon counts with their printed report, and the planar projection as a command that can be
// undone. The menu is flattened to text with labels looked up in the verb table, so a changed
// label shows in both places. Counts are checked on single meshes first, then summed over a
// document tree. The projection is run both through a command history and by direct call, and
// positions are compared bit for bit wherever nothing may change.
TEST(QuadToolsVerbs, TableRows) {
    // The id doubles as the row's index, so a row inserted, dropped or swapped shows up here even
    // when the samples below miss it.
    for (std::int32_t id = 0; id < kQftVerbCount; ++id) EXPECT_EQ(qft_verb(id).id, id);
    struct Row {
        std::int64_t id;
        const char* label;
        const char* title;
        const char* description;
        const char* operation;
        int implemented;
    };
    const Row rows[] = {
        {1, "Grow Selection", "Grow Selection",
         "Expands the selection to the neighbouring entities.", "", 1},
        {9, "Offset Loop", "Offset Loop", "Offset an edge loop.", "Loop Offset", 0},
        {16, "Connect Edges", "Connect Edges Tool",
         "Creates new edges between adjacent pairs of selected edges.", "Connect Edges", 0},
        {19, "Build Corners", "Build Corners",
         "Builds a quad corner based on the selected edges to make an edge-loop turn. ",
         "Build Corners", 0},
        {33, "Make Planar", "Make Planar",
         "Projects the vertices of selected faces to a best fit plane.", "Make Planar", 1},
        {41, "About RoriDara Tools\xE2\x80\xA6", "Display plugin information and related links.",
         "Display plugin information and related links.", "", 0},
        {42, "Count Polygons", "Count the number of polygons.",
         "Count the number of polygons in the current context.", "", 1},
        {44, "Live Mesh Analysis", "Live mesh analysis which will colorize tris, quads and n-gons.",
         "Colorize tris, quads and n-gons.", "Colorize Quads", 0},
        // Out of range: row 0.
        {45, "Select", "Select", "Selection tool to work with quads.", "", 0},
        {-1, "Select", "Select", "Selection tool to work with quads.", "", 0},
        {std::int64_t(1) << 40, "Select", "Select", "Selection tool to work with quads.", "", 0},
    };
    // The last valid id is 44, so 45, -1 and 2^40 must all come back as the "Select" row rather
    // than read outside the table.
    for (const Row& r : rows) {
        const QftVerb& v = qft_verb(r.id);
        EXPECT_STREQ(v.label, r.label) << r.id;
        EXPECT_STREQ(v.title, r.title) << r.id;
        EXPECT_STREQ(v.description, r.description) << r.id;
        EXPECT_STREQ(v.operation, r.operation) << r.id;
        EXPECT_EQ(v.implemented, r.implemented) << r.id;
    }
    // strlen counts bytes, and the ellipsis takes three in UTF-8. Three plain dots would be just
    // as long; the text comparison of row 41 above is what tells them apart.
    EXPECT_EQ(std::strlen(qft_verb(41).label),
              std::strlen("About RoriDara Tools") + 3);  // one character
    // Ids are gathered in ascending order and compared as a whole list, so switching a verb on or
    // off has to be matched here.
    std::vector<std::int32_t> implemented;
    for (std::int32_t id = 0; id < kQftVerbCount; ++id) {
        if (qft_verb(id).implemented) implemented.push_back(id);
    }
    EXPECT_EQ(implemented,
              (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 11, 13, 14, 15, 33, 42}));
}

// The menu as an outline: verbs by label, "-" for separators, submenus indented.
std::string outline(const std::vector<QftMenuItem>& items) {
    std::string out;
    int depth = 0;
    for (const QftMenuItem& item : items) {
        // An end marker closes the innermost submenu and prints no line, so it leaves before the
        // indent and the field checks below.
        if (item.kind == kQftMenuEnd) {
            --depth;
            continue;
        }
        // The indent is taken before a submenu raises the depth, so its title stays at the
        // parent's level: "[Analyze]" gets no spaces and "Count Polygons" under it gets two.
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ');
        if (item.kind == kQftMenuVerb) out += qft_verb(item.verb).label;
        if (item.kind == kQftMenuSeparator) out += "-";
        if (item.kind == kQftMenuSubmenu) {
            out += "[" + item.text + "]";
            ++depth;
        }
        out += "\n";
        // Items that run no verb hold the verb count, one past the last valid id, so they can't be
        // mistaken for row 0.
        if (item.kind != kQftMenuVerb) {
            EXPECT_EQ(item.verb, kQftVerbCount);
        }
        // Only submenus carry their own text. A verb item's wording comes from the table, which
        // keeps a single source for each label.
        if (item.kind != kQftMenuSubmenu) {
            EXPECT_TRUE(item.text.empty());
        }
    }
    // Each submenu opened must have been closed by its own end marker.
    EXPECT_EQ(depth, 0);
    return out;
}

TEST(QuadToolsVerbs, MenuListGroupsSubmenusAndOrder) {
    const auto& items = quad_tools_menu_items();
    EXPECT_EQ(&items, &quad_tools_menu_items());  // built once
    // The literal begins straight after the opening parenthesis and ends with a newline, because
    // the outline finishes each printed item with one.
    EXPECT_EQ(outline(items), R"(Select
-
Grow Selection
Shrink Selection
-
Select Ring
Select Loop
-
Selection Region to Loop
Selection Loop to Region
-
Select Quads from Edges
Select Bounding Edges
Deselect Triangulation
-
Smooth Quads
Unsmooth Quads
-
Connect Edges
Insert Loops
Remove Loops
Offset Loop
-
Build Corners
Build Ends
-
Flip Triangulation Tool
Flip Triangulation
Flip by Slope
Triangulate
Remove Triangulation
Quad Edge Tool
-
Make Planar
-
UV Mapping
Copy UV Mapping
Paste UV Mapping
Unwrap UV Grid
-
Line
-
[Analyze]
  Count Polygons
  Colorize Polygons
  -
  Live Mesh Analysis
  -
  Flip by Slope Tool
-
[Convert]
  Triangulated Mesh to Quads
  -
  Wireframe to Quads
  -
  Blender Quads to RoriDara Quads
  Sandbox Quads to RoriDara Quads
-
[Export]
  OBJ Format
-
[Preferences]
  Context Menu
-
About RoriDara Tools…
)");
    // Verbs 4, 5, 7 and 8 are marked implemented in the table, yet the menu must not offer them.
    for (const QftMenuItem& item : items) {
        EXPECT_TRUE(item.kind != kQftMenuVerb ||
                    (item.verb != 4 && item.verb != 5 && item.verb != 7 && item.verb != 8));
    }
}

TEST(QuadToolsVerbs, MenuListIsSafeOnConcurrentFirstUse) {
    const std::vector<QftMenuItem>* seen[4] = {};
    std::vector<std::thread> threads;
    // Each thread writes its own slot of the array, so no lock is needed; the joins below must
    // finish before the slots are read.
    for (auto& s : seen) threads.emplace_back([&s] { s = &quad_tools_menu_items(); });
    for (auto& t : threads) t.join();
    for (const auto* s : seen) EXPECT_EQ(s, seen[0]);
}

// ---------------- counts ----------------

TEST(QuadPolygonCounts, OneMesh) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint32_t>> rings;
        bool soft_shared;
        QftPolygonCounts expected;
    };
    // The expected counts are in the order triangles, quads, n-gons. The two pair cases have the
    // same rings and differ only in the softness of the diagonal: soft reads as one quad, hard as
    // two triangles.
    const Case cases[] = {
        {"one quad", {{0, 1, 2, 3}}, false, {0, 1, 0}},
        {"soft pair", {{0, 1, 2}, {0, 2, 3}}, true, {0, 1, 0}},
        {"hard pair", {{0, 1, 2}, {0, 2, 3}}, false, {2, 0, 0}},
        {"pentagon", {{0, 1, 4, 2, 3}}, false, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        // All cases get the same five vertices. Only the pentagon uses vertex 4, which lies out at
        // x = 1.5 between corners 1 and 2, giving a real fifth corner.
        Mesh m;
        for (const Vec3 v :
             {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}, Vec3{1.5f, 0.5f, 0}}) {
            m.add_vertex(v);
        }
        test::add_linked_rings(m, c.rings);
        if (c.soft_shared) m.set_edge_soft(test::edge_joining(m, 0, 2), 1);
        const QftPolygonCounts n = qft_count_polygons(m);
        EXPECT_EQ(n.triangles, c.expected.triangles) << c.name;
        EXPECT_EQ(n.quads, c.expected.quads) << c.name;
        EXPECT_EQ(n.ngons, c.expected.ngons) << c.name;
    }
    // Twelve cells split in two make 24 triangles; with one erased, eleven pairs still read as
    // quads and one triangle is left over.
    auto g = make_grid(4, 3, true);
    g.mesh.erase_face(g.face(0, 0));  // its partner is now a lone triangle
    const QftPolygonCounts n = qft_count_polygons(g.mesh);
    EXPECT_EQ(n.quads, 11u);
    EXPECT_EQ(n.triangles, 1u);
    EXPECT_EQ(n.ngons, 0u);
}

TEST(QuadPolygonCounts, ContextCountsInstancesPerPlacementAndSkipsOtherKinds) {
    Document doc;
    ComponentDefinition def;
    def.id = "cell";
    def.mesh = make_grid(2, 1).mesh;  // 2 quads
    doc.add_definition(std::move(def));
    SceneNode* root = doc.root();
    for (int i = 0; i < 3; ++i) doc.create_instance(root, "cell", "c", Mat4{}, false);
    auto group = std::make_unique<SceneNode>();
    group->kind = SceneNode::Group;
    group->mesh = make_grid(1, 1, true).mesh;  // 1 quad of two triangles
    // The address is taken before the move below empties the unique_ptr; the node itself stays
    // where it is, so the pointer can still serve as a parent.
    SceneNode* group_ptr = group.get();
    root->children.push_back(std::move(group));
    doc.create_instance(group_ptr, "cell", "inner", Mat4{}, false);  // 2 more quads
    auto other = std::make_unique<SceneNode>();
    // This kind stops the descent: neither the 25 quads here nor the 25 in the child node may
    // reach the total.
    other->kind = 1;
    other->mesh = make_grid(5, 5).mesh;
    auto hidden_below = std::make_unique<SceneNode>();
    hidden_below->mesh = make_grid(5, 5).mesh;
    other->children.push_back(std::move(hidden_below));
    root->children.push_back(std::move(other));

    Mesh active = make_grid(3, 1).mesh;  // 3 quads
    const QftPolygonCounts n = qft_count_polygons_in_context(doc, root, active);
    // The active mesh gives 3, three placements of the two-quad cell give 6, the group's own mesh
    // 1 and the instance inside it 2, so 12 in all.
    EXPECT_EQ(n.quads, 3u + 3 * 2 + 1 + 2);
    EXPECT_EQ(n.triangles, 0u);
    // With a null root there is no tree to walk, and the active mesh alone is counted.
    QftPolygonCounts only_mesh = qft_count_polygons_in_context(doc, nullptr, active);
    EXPECT_EQ(only_mesh.quads, 3u);
}

TEST(QuadPolygonCounts, DeepTreeIsWalkedWithoutRecursion) {
    Document doc;
    SceneNode* at = doc.root();
    // One stack frame per level could exhaust the stack at this depth. The only quad sits at the
    // very bottom, so the count is right only if the walk gets there.
    for (int i = 0; i < 100000; ++i) {
        auto child = std::make_unique<SceneNode>();
        SceneNode* next = child.get();
        at->children.push_back(std::move(child));
        at = next;
    }
    at->mesh = make_grid(1, 1).mesh;
    Mesh none;
    EXPECT_EQ(qft_count_polygons_in_context(doc, doc.root(), none).quads, 1u);
}

TEST(QuadPolygonCounts, AnalyzeText) {
    // Names are padded on the left to nine characters so the colons line up, and the total is the
    // sum of the three counts, 2 + 5 + 1 = 8.
    EXPECT_EQ(qft_analyze({2, 5, 1}),
              "Triangles: 2\n    Quads: 5\n   N-Gons: 1\n--------------------\n    Total: 8\n");
    EXPECT_EQ(qft_analyze({0, 0, 0}),
              "Triangles: 0\n    Quads: 0\n   N-Gons: 0\n--------------------\n    Total: 0\n");
    // This count doesn't fit in 32 bits. The 22 characters compared are the 11 of "Triangles: "
    // and the 11 digits.
    EXPECT_EQ(qft_analyze({12345678901ull, 0, 0}).substr(0, 22), "Triangles: 12345678901");
}

// ---------------- Make Planar ----------------

// A 2 x 1 grid whose corner (2, 1) is lifted by HEIGHT.
test::QuadGrid warped_pair(float height) {
    auto g = make_grid(2, 1);
    g.mesh.vertices().write(g.vertex(2, 1)).set_position({2.0f, 1.0f, height});
    // The corner was written straight to the vertex, so the normals are refreshed here to give
    // later comparisons a correct starting value.
    for (const std::uint32_t f : g.cell_faces) g.mesh.update_face_normal(f);
    return g;
}

std::vector<Vec3> positions(const Mesh& m) {
    std::vector<Vec3> out;
    for (std::uint32_t v = 0; v < m.vertices().size(); ++v)
        out.push_back(m.vertices()[v].position());
    return out;
}

bool same_bits(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    // Comparing bytes is stricter than comparing floats, as 0.0 and -0.0 differ. The size check
    // comes first so that memcmp stays inside both arrays.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)) == 0;
}

TEST(QuadMakePlanar, WarpedQuadMovesOntoOnePlaneAndUndoRestoresBits) {
    auto g = warped_pair(0.4f);
    const std::vector<Vec3> before = positions(g.mesh);
    // Face (0, 0) doesn't touch the lifted corner, so it is still flat at this point; its normal
    // can change only through the two corners it shares with the projected face.
    const Vec3 untouched_normal = g.mesh.faces()[g.face(0, 0)].normal;
    CommandHistory history;
    auto command = std::make_unique<QftMakePlanarCommand>(
        &g.mesh, std::vector<std::uint32_t>{g.face(1, 0)}, 1e-6f);
    // The history takes ownership on execute. This pointer is kept to read the result, and it
    // stays usable because the command remains in the history through undo and redo.
    QftMakePlanarCommand* cmd = command.get();
    history.execute(std::move(command));
    ASSERT_TRUE(cmd->result.changed);
    EXPECT_EQ(cmd->label(), "Make Planar");
    EXPECT_EQ(cmd->result.considered, 4u);
    EXPECT_EQ(cmd->result.moved, 4u);
    EXPECT_TRUE(history.can_undo());
    const Vec3 n = cmd->result.plane_normal;
    const Vec3 o = cmd->result.plane_point;
    float longest = 0.0f;
    // The longest move is worked out again from the recorded old positions, independently of the
    // figure the command reports.
    for (std::size_t i = 0; i < cmd->vertices.size(); ++i) {
        const Vec3 p = g.mesh.vertices()[cmd->vertices[i]].position();
        EXPECT_NEAR(dot(p - o, n), 0.0f, 1e-6f);
        longest = std::max(longest, distance(p, cmd->old_positions[i]));
    }
    EXPECT_NEAR(cmd->result.longest, longest, 1e-6f);
    // The unlisted face beside it shares two moved corners: fresh normal.
    EXPECT_NE(g.mesh.faces()[g.face(0, 0)].normal.z, untouched_normal.z);
    const std::vector<Vec3> after = positions(g.mesh);
    history.undo();
    EXPECT_TRUE(same_bits(positions(g.mesh), before));
    // Redo writes the recorded positions, not a new fit: a recorded corner moved meanwhile
    // lands where the first run put it, and an unrecorded vertex is left alone.
    g.mesh.vertices().write(g.vertex(2, 1)).set_position({2.0f, 1.0f, 5.0f});
    // Vertex (0, 0) belongs only to the unlisted face, so the command has no record of it.
    g.mesh.vertices().write(g.vertex(0, 0)).set_position({-5, -5, -5});
    history.redo();
    std::vector<Vec3> now = positions(g.mesh);
    EXPECT_EQ(now[g.vertex(0, 0)].x, -5.0f);
    // The one deliberate difference is patched out so that the bitwise check can cover all the
    // other vertices.
    now[g.vertex(0, 0)] = after[g.vertex(0, 0)];
    EXPECT_TRUE(same_bits(now, after));
}

TEST(QuadMakePlanar, NothingToProjectIsANoop) {
    struct Case {
        const char* name;
        std::vector<Vec3> corners;  // one face per case, unless empty
        std::uint64_t considered;
        bool plane;  // a plane was fitted
    };
    // Vertices are counted by id, not by place, so even four coincident corners give a considered
    // count of 4.
    const Case cases[] = {
        {"planar quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 4, true},
        {"collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 4, false},
        {"coincident", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 4, false},
    };
    for (const Case& c : cases) {
        Mesh m;
        std::vector<std::uint32_t> ring;
        for (const Vec3& p : c.corners) ring.push_back(m.add_vertex(p));
        const auto face = m.add_ngon(ring);
        ASSERT_TRUE(face.has_value()) << c.name;
        const std::vector<Vec3> before = positions(m);
        CommandHistory history;
        auto command =
            std::make_unique<QftMakePlanarCommand>(&m, std::vector<std::uint32_t>{*face}, 1e-6f);
        QftMakePlanarCommand* cmd = command.get();
        history.execute(std::move(command));
        EXPECT_FALSE(cmd->result.changed) << c.name;
        EXPECT_TRUE(cmd->is_noop()) << c.name;
        EXPECT_FALSE(history.can_undo()) << c.name;
        EXPECT_EQ(cmd->result.moved, 0u) << c.name;
        EXPECT_EQ(cmd->result.considered, c.considered) << c.name;
        // Without a fit the result keeps a default plane. The corners average x = 1.5 in the
        // collinear case and 1 in the coincident one, so x = 0 shows that no centre was stored.
        if (!c.plane) {
            EXPECT_EQ(cmd->result.plane_normal.z, 1.0f) << c.name;
            EXPECT_EQ(cmd->result.plane_point.x, 0.0f) << c.name;
        }
        EXPECT_TRUE(same_bits(positions(m), before)) << c.name;
    }
    // Fewer than three distinct vertices, bad ids and a null mesh: nothing happens.
    auto g = make_grid(1, 1);
    // The revision is noted so that a call with no usable face can be shown to leave the mesh
    // entirely unmarked.
    const std::uint64_t revision = g.mesh.revision();
    const QftPlanarResult none = qft_make_planar(g.mesh, {kNoId, 500u, 4294967295u}, 1e-6f);
    EXPECT_EQ(none.considered, 0u);
    EXPECT_EQ(g.mesh.revision(), revision);
    QftMakePlanarCommand null_mesh(nullptr, {0}, 1e-6f);
    null_mesh.redo();
    null_mesh.undo();
    EXPECT_FALSE(null_mesh.result.changed);
    // A planar fit still starts a revision.
    qft_make_planar(g.mesh, {g.face(0, 0)}, 1e-6f);
    EXPECT_GT(g.mesh.revision(), revision);
}

TEST(QuadMakePlanar, SharedVerticesOnceAndToleranceBoundary) {
    auto g = warped_pair(0.3f);
    const QftPlanarResult both =
        qft_make_planar(g.mesh, {g.face(0, 0), g.face(1, 0), g.face(0, 0)}, 1e-6f);
    // Two quads of four corners share two, so 4 + 4 - 2 = 6; listing face (0, 0) twice adds
    // nothing.
    EXPECT_EQ(both.considered, 6u);
    EXPECT_TRUE(both.changed);
    EXPECT_LE(both.moved, 6u);

    // Distances below, at and above the tolerance, measured as the projection does: a vertex
    // exactly that far stays.
    auto h = warped_pair(0.2f);
    // A trial run on a copy finds the longest move, while the original stays warped for the runs
    // below.
    const QftPlanarResult probe = [&] {
        Mesh copy = h.mesh;
        return qft_make_planar(copy, {h.face(1, 0)}, 1e-6f);
    }();
    ASSERT_TRUE(probe.changed);
    const float exact = probe.longest;
    // No vertex lies farther than the longest move: at that tolerance (or above) all stay.
    for (const float tolerance : {exact, std::nextafter(exact, 1.0f)}) {
        // Each tolerance needs a fresh copy, since a run that moved anything would alter the next
        // fit.
        Mesh copy = h.mesh;
        const QftPlanarResult r = qft_make_planar(copy, {h.face(1, 0)}, tolerance);
        EXPECT_EQ(r.moved, 0u);
        EXPECT_FALSE(r.changed);
        EXPECT_EQ(copy.vertices()[h.vertex(2, 1)].position().z, 0.2f);
    }
    Mesh copy = h.mesh;
    const QftPlanarResult below =
        qft_make_planar(copy, {h.face(1, 0)}, std::nextafter(exact, 0.0f));
    // One float step under the longest distance is enough to move the farthest vertex. The other
    // corners may round slightly differently, so only one move is certain.
    EXPECT_GE(below.moved, 1u);
    // Exact equality holds because the same input gives the same fit; the tolerance decides who
    // moves, not where the plane lies.
    EXPECT_EQ(below.longest, exact);
}

}  // namespace
}  // namespace zelkor
