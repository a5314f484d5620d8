// Remove-lines: the heal of a visible diagonal and the cases it must leave (soft diagonal,
// two materials), loose curves, a definition mesh shown twice, the label, undo and redo of
// the whole run; and the order of heals against the plain scan that restarts at edge 0
// after every heal, on grids where heals change what later edges answer.
#include "core/commands/redundant_lines.h"

#include <gtest/gtest.h>

#include "core/commands/erase_commands.h"
#include "core/edit/edge_lookup.h"
#include "tests/core/commands/model_state.h"
#include "tests/core/commands/topology_fixtures.h"

namespace zelkor {
namespace {

using testing::Model;
using testing::run_model_case;
using topology_fixtures::edge_at;
using topology_fixtures::square_of_two_triangles;

// The point by which edge_at picks out the diagonal of the unit square.
constexpr Vec3 kRedundantDiagonal{0.5f, 0.5f, 0.0f};

// The builder fills the new group's own mesh. The returned pointer is borrowed; callers use it
// while the document lives.
SceneNode* group_with(Document& d, void (*build)(Mesh&)) {
    SceneNode* g = d.create_group(d.root(), "g");
    build(g->mesh);
    return g;
}

// Lists the root's children as they are at the moment of the call, as plain pointers, so the
// groups must be in the document before this runs and must stay there while the command is used.
std::unique_ptr<RemoveRedundantLinesCommand> remove_lines(Document& d) {
    std::vector<SceneNode*> nodes;
    for (const SceneNodePtr& c : d.root()->children) nodes.push_back(c.get());
    return std::make_unique<RemoveRedundantLinesCommand>(&d, std::move(nodes));
}

TEST(RemoveRedundantLinesCommand, HealsAVisibleDiagonalOfOneMaterialOnly) {
    // A plain pointer to the command that the case runner takes over. It is set when the command
    // is made and read in the check that the runner calls, not after the case has ended.
    RemoveRedundantLinesCommand* kept = nullptr;
    run_model_case({"visible diagonal",
                    [](Model& m) { group_with(m.document, square_of_two_triangles); },
                    [&](Model& m) {
                        auto c = remove_lines(m.document);
                        kept = c.get();
                        return c;
                    },
                    [&](Model& m) {
                        // Healing the diagonal joins two triangles into one square: faces go from
                        // 2 to 1 and edges from 5 to 4. The heal is the single child, since there
                        // is no curve to erase.
                        EXPECT_EQ(kept->edges_healed, 1u);
                        EXPECT_EQ(kept->curves_erased, 0u);
                        EXPECT_EQ(kept->children.size(), 1u);
                        const Mesh& mesh = m.document.root()->children[0]->mesh;
                        EXPECT_EQ(mesh.count_alive_faces(), 1u);
                        EXPECT_EQ(mesh.count_alive_edges(), 4u);
                    }});
    // Each refusal starts from the same square that heals above and changes one thing, so that
    // change alone must be what stops the heal.
    struct Refused {
        const char* name;
        void (*spoil)(Mesh&);
    };
    const Refused refused[] = {
        {"soft diagonal", [](Mesh& m) { m.set_edge_soft(edge_at(m, kRedundantDiagonal), 1); }},
        {"two materials", [](Mesh& m) { m.set_face_material(1, 4); }},
    };
    for (const Refused& r : refused) {
        run_model_case({r.name,
                        [&](Model& m) {
                            SceneNode* g = group_with(m.document, square_of_two_triangles);
                            // Applied while the model is built, so it belongs to the starting
                            // state and not to what the command did.
                            r.spoil(g->mesh);
                        },
                        [](Model& m) { return remove_lines(m.document); }, nullptr});
    }
    EXPECT_EQ(RemoveRedundantLinesCommand(nullptr, {}).label(),
              "Xóa nét dư thừa trong đối tượng được chọn");
    // Setting the mesh member switches the label to the other text. Both labels are asked of
    // commands with a null document, so label() must work without one.
    RemoveRedundantLinesCommand one_mesh(nullptr, {});
    Mesh mesh;
    one_mesh.mesh = &mesh;
    EXPECT_EQ(one_mesh.label(), "Delete Coplanar Edges Loose");
}

TEST(RemoveRedundantLinesCommand, ErasesLooseCurvesAndCleansASharedMeshOnce) {
    RemoveRedundantLinesCommand* kept = nullptr;
    run_model_case({"two loose curves and a bound one, one definition shown twice",
                    [](Model& m) {
                        Document& d = m.document;
                        // The definition gets one healable diagonal and three curves. The bound
                        // curve has index 1, between two loose ones, so erasing by a wrong rule or
                        // index would show.
                        ComponentDefinition def;
                        def.id = "panel";
                        square_of_two_triangles(def.mesh);
                        def.mesh.add_curve({{0, 0, 1}, {1, 0, 1}}, false);
                        const std::uint32_t bound = def.mesh.add_curve({{0, 0, 0}, {1, 0, 0}}, false);
                        def.mesh.curves()[bound].bound = 1;
                        def.mesh.add_curve({{0, 0, 2}, {1, 0, 2}}, false);
                        d.add_definition(std::move(def));
                        for (const char* name : {"i1", "i2"}) {
                            // Made as a plain group and then turned into an instance by hand: the
                            // kind and the definition id are what tie it to the shared mesh.
                            SceneNode* inst = d.create_group(d.root(), name);
                            inst->kind = SceneNode::ComponentInstance;
                            inst->definition_id = "panel";
                        }
                    },
                    [&](Model& m) {
                        auto c = remove_lines(m.document);
                        kept = c.get();
                        return c;
                    },
                    [&](Model& m) {
                        // Two instances lead to the same mesh, yet the counts are those of one
                        // pass. The three children are one for the heals and one for each of the
                        // two curves erased.
                        EXPECT_EQ(kept->edges_healed, 1u);
                        EXPECT_EQ(kept->curves_erased, 2u);
                        EXPECT_EQ(kept->children.size(), 3u);
                        const Mesh& mesh = m.document.definitions[0].mesh;
                        EXPECT_EQ(mesh.count_alive_curves(), 1u);
                        // The survivor must be the bound curve itself; the count above would also
                        // accept a wrong one.
                        EXPECT_TRUE(mesh.curves()[1].alive);
                    }});
    // The root among the nodes is skipped; nothing else listed: a no-op.
    Document d;
    // The root's own mesh holds a diagonal that could be healed, so the test would notice if the
    // root were not skipped.
    square_of_two_triangles(d.model_mesh());
    CommandHistory history;
    // The null entry must be passed over as well. With nothing left to do, the history records no
    // step.
    history.execute(std::make_unique<RemoveRedundantLinesCommand>(
        &d, std::vector<SceneNode*>{d.root(), nullptr}));
    EXPECT_EQ(history.size(), 0u);
    EXPECT_EQ(d.model_mesh().count_alive_faces(), 2u);
}

// ---------------------------------------------------------------- order of heals

// The plain scan: edge 0 upwards, a heal ends the pass, at most edges + 1 passes; then the
// loose curves go.
std::vector<std::uint32_t> plain_scan_heals(Mesh& mesh) {
    // Changes the mesh it is given and returns the healed edges in the order of healing. It is
    // slow but simple, which makes it the yardstick for the command's faster route to the same
    // result.
    std::vector<std::uint32_t> healed;
    // Worked out once, before any heal. Each pass but the last removes an edge, so one pass more
    // than there are edges is enough and the loop cannot run on for ever.
    const std::uint64_t passes = mesh.edges().size() + 1;
    for (std::uint64_t pass = 0; pass < passes; ++pass) {
        bool any = false;
        // A heal ends the pass and the next one starts again at edge 0, because joining two faces
        // can change the answer for edges already passed over.
        for (std::uint64_t i = 0; i < mesh.edges().size() && !any; ++i) {
            const auto edge = static_cast<std::uint32_t>(i);
            if (!redundant_edge_candidate(mesh, edge)) continue;
            HealCoplanarEdgeCommand heal(&mesh, edge);
            heal.redo();
            // Passing the candidate test is not enough: the heal itself may still refuse, and then
            // the scan goes on to the next edge.
            if (heal.changed) {
                healed.push_back(edge);
                any = true;
            }
        }
        // A whole pass without a heal means that further passes would find nothing either.
        if (!any) break;
    }
    // The same rule as the command's: live curves that are not bound. The grids below add no
    // curves, so there this loop erases nothing.
    for (std::uint64_t i = 0; i < mesh.curves().size(); ++i)
        if (mesh.curves()[i].alive && !mesh.curves()[i].bound) mesh.erase_curve(i);
    return healed;
}

// A cols x rows grid over shared vertices, each cell two triangles split by a visible
// diagonal; `material` picks each cell's material, `soft` marks edges soft afterwards.
void diagonal_grid(Mesh& m, int cols, int rows, int (*material)(int, int),
                   bool (*soft)(Vec3) = nullptr) {
    // Vertex ids run row by row with cols + 1 to a row, so grid point (c, r) has the id r * (cols
    // + 1) + c. The corner arithmetic below rests on this.
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c) m.add_vertex({float(c), float(r), 0.0f});
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            // a is the cell's lower left corner, b lies to its right, d above a and cc opposite a.
            // With 6 columns, cell (2, 1) has a = 9, b = 10, d = 16 and cc = 17.
            const auto a = static_cast<std::uint32_t>(r * (cols + 1) + c);
            const std::uint32_t b = a + 1;
            const auto cc = static_cast<std::uint32_t>(a + cols + 2);
            const auto d = static_cast<std::uint32_t>(a + cols + 1);
            const bool flip = (r + c) % 3 == 1;  // some diagonals the other way
            // Either way of splitting keeps both triangles counter-clockwise, so neighbouring
            // faces agree in their winding.
            const std::uint32_t f1 = flip ? *m.add_triangle(a, b, d) : *m.add_triangle(a, b, cc);
            const std::uint32_t f2 = flip ? *m.add_triangle(b, cc, d) : *m.add_triangle(a, cc, d);
            m.set_face_material(f1, material(c, r));
            m.set_face_material(f2, material(c, r));
        }
    }
    // Linking waits until the last triangle is in place; the edge ids used from here on are those
    // after linking.
    m.link_shared_edges();
    if (!soft) return;
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        std::uint32_t p = 0;
        std::uint32_t q = 0;
        if (!m.edge_endpoints(e, p, q)) continue;
        // Edges are chosen by where their middle lies, so a case can mark them without knowing the
        // ids that building and linking gave them.
        const Vec3 mid = (m.vertices()[p].position() + m.vertices()[q].position()) * 0.5f;
        if (soft(mid)) m.set_edge_soft(e, 1);
    }
}

TEST(RemoveRedundantLinesCommand, HealsTheSameEdgesInTheSameOrderAsThePlainScan) {
    struct Case {
        const char* name;
        int cols;
        int rows;
        int (*material)(int, int);
        bool (*soft)(Vec3);
    };
    // In the checkerboard, neighbouring cells differ in material, so just the diagonals can go;
    // with one material, grid edges can go too. In the last case, a midpoint with both fractions
    // above 0.1 belongs to a diagonal, since a grid edge has one whole coordinate. Row 0 and
    // column 0 all have material 0 there, which leaves grid edges to heal.
    const Case cases[] = {
        {"checkerboard", 6, 5, [](int c, int r) { return (c + r) % 2; }, nullptr},
        {"one material", 4, 4, [](int, int) { return 0; }, nullptr},
        {"stripes", 5, 4, [](int c, int) { return c / 2; }, nullptr},
        {"soft band", 5, 5, [](int, int) { return 0; },
         [](Vec3 p) { return p.x > 1.0f && p.x < 3.0f; }},
        {"soft diagonals in a checkerboard", 5, 4, [](int c, int r) { return (c * r) % 3; },
         [](Vec3 p) { return p.x - float(int(p.x)) > 0.1f && p.y - float(int(p.y)) > 0.1f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two models come from the same builder with the same arguments, so their edge ids match
        // and the two lists of heals can be compared number by number.
        Model plain_model;
        diagonal_grid(plain_model.mesh(), c.cols, c.rows, c.material, c.soft);
        Model model;
        diagonal_grid(model.mesh(), c.cols, c.rows, c.material, c.soft);
        const std::vector<std::uint32_t> expected = plain_scan_heals(plain_model.mesh());
        // No nodes are listed; the mesh is set by hand instead, and the command then works on that
        // mesh alone.
        RemoveRedundantLinesCommand command(&model.document, {});
        command.mesh = &model.mesh();
        command.redo();
        // The heals of the mesh are one child, before a child for each loose curve erased.
        ASSERT_EQ(command.children.size(), 1u + command.curves_erased);
        const auto* run = dynamic_cast<const CoplanarHealRun*>(command.children[0].get());
        ASSERT_NE(run, nullptr);
        // Two empty lists would be equal as well, so each case must heal at least one edge to
        // prove anything.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(run->healed, expected);
        EXPECT_EQ(command.edges_healed, expected.size());
        testing::expect_same_mesh(model.mesh(), plain_model.mesh());
        // Undo takes every heal back, to the mesh as it was built; redo brings the healed
        // mesh again; and so on, any number of times.
        Mesh original;
        diagonal_grid(original, c.cols, c.rows, c.material, c.soft);
        // A copy, because the undo below changes the model's own mesh.
        const Mesh healed_mesh = model.mesh();
        // The second round catches an undo or redo that works once but leaves its stored state
        // spoiled.
        for (int cycle = 0; cycle < 2; ++cycle) {
            command.undo();
            testing::expect_same_mesh(model.mesh(), original);
            command.redo();
            testing::expect_same_mesh(model.mesh(), healed_mesh);
        }
    }
}

}  // namespace
}  // namespace zelkor
