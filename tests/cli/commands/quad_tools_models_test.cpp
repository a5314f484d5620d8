// The quad-face tools on models the console program makes: its 2 x 3 x 1.5 m box (native
// quads), the same box triangulated (hard diagonals: triangles) and then softened (soft
// diagonals: quads again), and the openings demo with its component instances.
#include <algorithm>

#include "generators/roridara_tools.h"
#include "modelling_fixture.h"

namespace zelkor {
namespace {

class QuadToolsModels : public test::CommandFolder {
  protected:
    static void SetUpTestSuite() {
        make_folder("zelkor_quad_tools");
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"new", "--out", "box.zelk"},
                 {"create-rect", "--in", "box.zelk", "--at", "0,0,0", "--width", "2", "--depth",
                  "3", "--out", "box.zelk"},
                 {"face-pushpull", "--in", "box.zelk", "--face", "0", "--distance", "1.5", "--out",
                  "box.zelk"},
                 {"mesh-triangulate", "--all", "--in", "box.zelk", "--out", "split.zelk"},
                 {"soften", "--in", "split.zelk", "--out", "soft.zelk", "--angle", "1"},
                 {"openings-demo", "--out", "demo"}}) {
            const test::Run r = run(args);
            ASSERT_EQ(r.code, 0) << test::joined(args) << r.err;
        }
    }

    // The model of FILE read back as the programs read it.
    static void load(const std::string& file, Document& doc) {
        MaterialLibrary materials;
        Mesh model;
        std::string message;
        ASSERT_TRUE(
            read_native_model_file((dir_ / file).string(), doc, materials, model, &message, true))
            << message;
    }

    // The alive faces whose centre lies at height Z (within 1e-4), or strictly between the
    // cap heights when Z is negative.
    static std::vector<std::uint32_t> faces_at(const Mesh& m, float z) {
        std::vector<std::uint32_t> out;
        for (const std::uint32_t f : m.alive_faces()) {
            const float c = m.face_center(f).z;
            if (z >= 0 ? std::fabs(c - z) < 1e-4f : (c > 1e-4f && c < 1.5f - 1e-4f))
                out.push_back(f);
        }
        return out;
    }

    static std::string count_text(Document& doc) {
        return qft_analyze(qft_count_polygons_in_context(doc, doc.root(), doc.model_mesh()));
    }
};

std::vector<std::uint32_t> joined_sorted(std::vector<std::uint32_t> a,
                                         const std::vector<std::uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    return a;
}

TEST_F(QuadToolsModels, BoxCapGrowsByItsFourSidesAndCountsSixQuads) {
    Document doc;
    load("box.zelk", doc);
    const Mesh& m = doc.model_mesh();
    const std::vector<std::uint32_t> cap = faces_at(m, 1.5f);
    ASSERT_EQ(cap.size(), 1u);
    const std::vector<std::uint32_t> sides = faces_at(m, -1.0f);
    ASSERT_EQ(sides.size(), 4u);
    EXPECT_EQ(qft_grow_selection(m, ElementSelection::from_faces(cap)).faces,
              joined_sorted(cap, sides));
    EXPECT_EQ(count_text(doc),
              "Triangles: 0\n    Quads: 6\n   N-Gons: 0\n--------------------\n    Total: 6\n");
    // The cap's own loop is its border; the box is closed, so all six faces have none.
    EXPECT_EQ(qft_region_to_loop(m, ElementSelection::from_faces(cap)).edges.size(), 4u);
    EXPECT_TRUE(qft_region_to_loop(m, ElementSelection::from_faces(m.alive_faces())).edges.empty());
}

TEST_F(QuadToolsModels, TriangulatedBoxCountsTrianglesUntilItsDiagonalsAreSoft) {
    Document split;
    load("split.zelk", split);
    EXPECT_EQ(count_text(split),
              "Triangles: 12\n    Quads: 0\n   N-Gons: 0\n--------------------\n    Total: 12\n");

    Document soft;
    load("soft.zelk", soft);
    const Mesh& m = soft.model_mesh();
    EXPECT_EQ(count_text(soft),
              "Triangles: 0\n    Quads: 6\n   N-Gons: 0\n--------------------\n    Total: 6\n");
    const std::vector<std::uint32_t> cap = faces_at(m, 1.5f);
    ASSERT_EQ(cap.size(), 2u);
    const std::vector<std::uint32_t> sides = faces_at(m, -1.0f);
    ASSERT_EQ(sides.size(), 8u);
    // One triangle of the cap grows as the whole cap quad and the four side quads.
    EXPECT_EQ(qft_grow_selection(m, ElementSelection::from_faces({cap[0]})).faces,
              joined_sorted(cap, sides));
    // The lone cap quad's loop takes both strips through it: the whole box.
    EXPECT_EQ(qft_select_loop(m, ElementSelection::from_faces({cap[1]})).faces, m.alive_faces());
    // A vertical edge's ring runs round the four sides; its loop stops at the three-edge corners.
    std::uint32_t vertical = kNoId;
    for (std::uint32_t e = 0; e < m.edges().size() && vertical == kNoId; ++e) {
        std::uint32_t a = kNoId, b = kNoId;
        if (m.edge_endpoints(e, a, b) && m.vertices()[a].x == m.vertices()[b].x &&
            m.vertices()[a].y == m.vertices()[b].y) {
            vertical = e;
        }
    }
    ASSERT_NE(vertical, kNoId);
    ElementSelection edge;
    edge.edges = {vertical};
    EXPECT_EQ(qft_select_ring(m, edge).edges.size(), 4u);
    EXPECT_EQ(qft_select_loop(m, edge).edges, edge.edges);
    // Deselect Triangulation drops the six diagonals from a selection of every edge.
    ElementSelection all;
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        if (m.edges()[e].alive) all.edges.push_back(e);
    }
    EXPECT_EQ(qft_deselect_triangulation(m, all).edges.size(), all.edges.size() - 6);
}

TEST_F(QuadToolsModels, OpeningsDemoCountsEveryPlacement) {
    Document doc;
    load("demo/openings_demo.zelk", doc);
    // The same sum over the document's own depth-first list of groups and instances.
    QftPolygonCounts expected = qft_count_polygons(doc.model_mesh());
    std::size_t instances = 0;
    for (std::size_t i = 0; i < doc.count_explodables(); ++i) {
        const SceneNode* node = doc.explodable_at(i);
        const QftPolygonCounts n = qft_count_polygons(doc.node_mesh(node));
        expected.triangles += n.triangles;
        expected.quads += n.quads;
        expected.ngons += n.ngons;
        instances += node->kind == SceneNode::ComponentInstance ? 1 : 0;
    }
    EXPECT_EQ(instances, 3u);
    const QftPolygonCounts got = qft_count_polygons_in_context(doc, doc.root(), doc.model_mesh());
    EXPECT_EQ(got.triangles, expected.triangles);
    EXPECT_EQ(got.quads, expected.quads);
    EXPECT_EQ(got.ngons, expected.ngons);
    EXPECT_GT(got.quads + got.ngons + got.triangles,
              qft_count_polygons(doc.model_mesh()).quads +
                  qft_count_polygons(doc.model_mesh()).triangles +
                  qft_count_polygons(doc.model_mesh()).ngons);
}

}  // namespace
}  // namespace zelkor
