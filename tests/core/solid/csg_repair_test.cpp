// The booleans' repair of a BSP result's polygon soup, with each T-junction split after the
// first going on from the previous split's mark, against the same repair with every split
// scanning every edge: the same records after every step.
#include <gtest/gtest.h>

#include <vector>

#include "core/edit/t_junctions.h"
#include "core/mesh/mesh.h"
#include "core/solid/csg.h"
#include "core/solid/solid_healing.h"
#include "solid_fixtures.h"
#include "tests/core/mesh/mesh_compare.h"

namespace zelkor {
namespace {

// The union's polygons by the plain clip sequence: thousands of pieces whose corners stand
// on other pieces' sides.
std::vector<CsgPolygon> union_soup(const Mesh& target, const Mesh& tool) {
    CsgNode a, b;
    a.build(mesh_to_polygons(target));
    b.build(mesh_to_polygons(tool));
    a.clip_to(b);
    b.clip_to(a);
    b.invert();
    b.clip_to(a);
    b.invert();
    std::vector<CsgPolygon> pieces;
    b.all_polygons(pieces);
    a.build(std::move(pieces));
    std::vector<CsgPolygon> out;
    a.all_polygons(out);
    return out;
}

// Each polygon as a fan of triangles over corners of its own.
Mesh fans(const std::vector<CsgPolygon>& polygons) {
    Mesh m;
    for (const CsgPolygon& p : polygons) {
        if (p.points.size() < 3) continue;
        const std::uint32_t first = m.add_vertex(p.points[0]);
        for (std::size_t k = 1; k < p.points.size(); ++k) m.add_vertex(p.points[k]);
        for (std::uint32_t k = 1; k + 1 < p.points.size(); ++k) {
            m.add_triangle(first, first + k, first + k + 1);
        }
    }
    return m;
}

TEST(CsgRepair, SplitsFromMarksGiveTheRecordsOfFullScans) {
    struct Row {
        const char* name;
        Mesh target, tool;
    };
    const Row rows[] = {
        {"spheres", test::uv_sphere({0, 0, 0}, 1, 16, 16),
         test::uv_sphere({0.5f, 0.3f, 0.2f}, 1, 16, 16)},
        {"torus and box", test::torus({0, 0, 0}, 1.0f, 0.35f, 24, 12),
         test::box_mesh({0.2f, -0.5f, -0.2f}, {1.6f, 0.7f, 0.6f})},
    };
    // Splits after the first pass (the spheres make some): the marks were gone on from.
    std::uint64_t later_splits = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Mesh marked = fans(union_soup(row.target, row.tool));
        Mesh full = marked;
        TJunctionScanMark mark;
        for (int pass = 0; pass < 6; ++pass) {
            SCOPED_TRACE(::testing::Message() << "pass " << pass);
            // A hairline round between the passes, as the booleans close the gaps.
            if (pass == 4) {
                EXPECT_EQ(close_hairline_gaps(marked, 0.001f), close_hairline_gaps(full, 0.001f));
            }
            EXPECT_EQ(marked.weld_vertices(1e-4f), full.weld_vertices(1e-4f));
            const std::uint64_t splits = split_edges_at_t_junctions(marked, 1e-4f, 100000, &mark);
            EXPECT_EQ(full.split_edges_at_t_junctions(1e-4f, 100000), splits);
            if (pass == 0) {
                EXPECT_GT(splits, 100u);
            }
            if (pass > 0) later_splits += splits;
            marked.link_shared_edges();
            full.link_shared_edges();
            EXPECT_EQ(marked.stitch_naked_edges(1e-4f), full.stitch_naked_edges(1e-4f));
            ASSERT_TRUE(testing_fixtures::same_elements(marked, full));
        }
    }
    EXPECT_GT(later_splits, 0u);
}

}  // namespace
}  // namespace zelkor
