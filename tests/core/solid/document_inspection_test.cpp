/*
 * Builds small scenes and meshes by hand and checks how inspection results are listed per mesh,
 * totalled and put into words. Documents go through inspect_document, which gives one row with a
 * path and a report for a mesh that has faces. The summary tests pair a report with an allowance,
 * the number of naked edges to excuse, and flat_sheet_naked_edges supplies that number for real
 * meshes.
 */
#include "core/solid/document_inspection.h"

#include <gtest/gtest.h>

#include "core/document/document.h"
#include "solid_fixtures.h"

namespace zelkor {
namespace {

using test::add_box;
const SolidInspectionOptions kOptions{1e-9f, 1e-4f};

// One four-sided face at z = 0 with its own four vertices and no neighbour, so each square adds
// exactly four naked edges to a report.
void add_square(Mesh& m, float x) {
    m.add_ngon({m.add_vertex({x, 0, 0}), m.add_vertex({x + 1, 0, 0}), m.add_vertex({x + 1, 1, 0}),
                m.add_vertex({x, 1, 0})});
}

TEST(DocumentInspection, PathsOrderAndDefinitions) {
    Document doc;
    EXPECT_TRUE(inspect_document(doc, kOptions).empty());
    doc.root()->name = "Model";
    add_square(doc.root()->mesh, 0);
    // Nodes are filled in before they are moved into their parent, since the local pointer is null
    // afterwards. This group keeps its empty name to exercise the placeholder in the path.
    auto group = std::make_unique<SceneNode>();
    auto empty_parent = std::make_unique<SceneNode>();
    empty_parent->name = "Walls";
    auto leaf = std::make_unique<SceneNode>();
    leaf->name = "Door";
    add_box(leaf->mesh, {0, 0, 0}, {1, 1, 1});
    empty_parent->children.push_back(std::move(leaf));
    add_square(group->mesh, 3);
    doc.root()->children.push_back(std::move(group));
    doc.root()->children.push_back(std::move(empty_parent));
    ComponentDefinition with_faces;
    with_faces.id = "chair";
    add_box(with_faces.mesh, {0, 0, 0}, {1, 1, 1}, 1);
    ComponentDefinition without;
    without.id = "ghost";
    doc.definitions.push_back(std::move(with_faces));
    doc.definitions.push_back(std::move(without));

    const std::vector<InspectedMesh> rows = inspect_document(doc, kOptions);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].path, "Model");
    EXPECT_EQ(rows[1].path, "Model/<unnamed>");
    EXPECT_EQ(rows[2].path, "Model/Walls/Door");
    EXPECT_EQ(rows[3].path, "definition:chair");
    EXPECT_EQ(rows[0].report.naked_edges.size(), 4u);
    // Two squares give 4 + 4; the closed boxes add none, and the chair's box adds the one reversed
    // face.
    EXPECT_EQ(inspection_class_total(rows, DefectClass::naked_edges), 8u);
    EXPECT_EQ(inspection_class_total(rows, DefectClass::reversed_faces), 1u);
    EXPECT_EQ(inspection_class_total(rows, DefectClass(9)), 0u);

    std::vector<InspectedMesh> prefixed;
    // The given prefix stands in for the root's own name, and definitions are not part of the
    // walk, hence three rows.
    inspect_node_tree(prefixed, *doc.root(), kOptions, "Top");
    ASSERT_EQ(prefixed.size(), 3u);
    EXPECT_EQ(prefixed[2].path, "Top/Walls/Door");
}

TEST(DocumentInspection, DeepTreeIsWalkedWithoutRecursion) {
    Document doc;
    SceneNode* tip = doc.root();
    // The document is also destroyed at this depth when the test ends.
    for (int k = 0; k < 50000; ++k) {
        tip->children.push_back(std::make_unique<SceneNode>());
        tip = tip->children.back().get();
    }
    add_square(tip->mesh, 0);
    const std::vector<InspectedMesh> rows = inspect_document(doc, kOptions);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].report.face_count, 1u);
}

TEST(DocumentInspection, SummaryTexts) {
    SolidInspectionReport clean;
    SolidInspectionReport square;
    square.naked_edges = {0, 1, 2, 3};
    SolidInspectionReport square_and_reversed = square;
    square_and_reversed.reversed_faces = {7};
    SolidInspectionReport open_box;
    open_box.naked_edges = {0, 1, 2, 3};
    struct Case {
        const SolidInspectionReport* report;
        std::uint64_t allowance;
        const char* text;
    };
    // The allowance comes off the naked edges only: with 2 excused, 4 - 2 naked plus 1 reversed
    // makes 3 defects in 2 classes. An allowance above the count, as 9 against 0, must not wrap
    // around.
    const Case cases[] = {
        {&clean, 0, "solid"},
        {&clean, 9, "solid"},
        {&square, 4, "open surface -- not a solid, no defects"},
        {&square_and_reversed, 4, "1 defect(s) in 1 class(es)"},
        {&open_box, 0, "4 defect(s) in 1 class(es)"},
        {&square_and_reversed, 2, "3 defect(s) in 2 class(es)"},
    };
    for (const Case& c : cases) EXPECT_EQ(inspection_summary(*c.report, c.allowance), c.text);
}

TEST(DocumentInspection, FlatSheetNakedEdges) {
    Mesh flat;
    add_square(flat, 0);
    const SolidInspectionReport r = inspect_solid(flat, kOptions);
    EXPECT_EQ(flat_sheet_naked_edges(flat, r), r.naked_edges);
    EXPECT_EQ(inspection_summary(r, flat_sheet_naked_edges(flat, r).size()),
              "open surface -- not a solid, no defects");

    Mesh open_box;
    // The last argument leaves out one face, so the rim has four naked edges, but the remaining
    // faces do not lie flat and none are excused.
    add_box(open_box, {0, 0, 0}, {1, 1, 1}, 0, 1u << 1);
    const SolidInspectionReport rb = inspect_solid(open_box, kOptions);
    EXPECT_EQ(rb.naked_edges.size(), 4u);
    EXPECT_TRUE(flat_sheet_naked_edges(open_box, rb).empty());
    EXPECT_EQ(inspection_summary(rb, 0), "4 defect(s) in 1 class(es)");

    // Nothing naked: nothing to keep, whatever the faces.
    Mesh closed;
    add_box(closed, {0, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(flat_sheet_naked_edges(closed, inspect_solid(closed, kOptions)).empty());
}

}  // namespace
}  // namespace zelkor
