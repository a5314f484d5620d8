// The plan's Cut lines and the section cut's segments against GEOS through shapely (Debian's
// python3-shapely under Debian's own interpreter): polygonize the segments, take the faces
// that an odd number of face outlines enclose as material, and compare their count and area
// with the poche rings and the fill (relative 1e-4). The section cut keeps overlapping loops
// where solids overlap (the wall pieces of the townhouse), so its fill is compared with the
// faces' areas weighted by their winding number about the directed segments, and its region
// count only where no loops overlap. The models' sizes are multiples of
// 5 cm while cut points carry float noise below the weld tolerance, so shapely gets the
// coordinates rounded to 1e-3: its noding is exact and would leave such ends apart.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"
#include "exchange/peers/peer_tools.h"
#include "generators/demo_buildings.h"
#include "support/box_mesh.h"
#include "tools/plan.h"
#include "tools/section_cut.h"

namespace zelkor {
namespace {

constexpr const char* kShapelyScript = R"PY(
import sys
from shapely.geometry import LineString, Polygon
from shapely.ops import polygonize, unary_union
segs = []
for row in open(sys.argv[1]):
    x0, y0, x1, y1 = (round(float(v), 3) for v in row.split())
    if (x0, y0) != (x1, y1):
        segs.append((x0, y0, x1, y1))
faces = list(polygonize(unary_union([LineString([(a, b), (c, d)]) for a, b, c, d in segs])))
outlines = [Polygon(f.exterior) for f in faces]
def winding(px, py):
    w = 0
    for x0, y0, x1, y1 in segs:
        side = (x1 - x0) * (py - y0) - (px - x0) * (y1 - y0)
        if y0 <= py < y1 and side > 0:
            w += 1
        elif y1 <= py < y0 and side < 0:
            w -= 1
    return w
count = 0
area = 0.0
weighted = 0.0
for f in faces:
    p = f.representative_point()
    depth = sum(1 for o in outlines if o.contains(p))
    if depth % 2 == 1:
        count += 1
        area += f.area
    weighted += winding(p.x, p.y) * f.area
print(count, repr(area), repr(weighted))
)PY";

struct Material {
    int count = -1;
    double area = 0.0;
    double winding_area = 0.0;
};

Material shapely_material(const std::vector<std::array<float, 4>>& segments) {
    test::ScratchDir dir;
    const std::string path = dir.file("segments.txt");
    {
        std::ofstream out(path);
        out.precision(9);
        for (const auto& s : segments) out << s[0] << ' ' << s[1] << ' ' << s[2] << ' ' << s[3] << '\n';
    }
    const test::PeerRun run = test::run_peer({"/usr/bin/python3", "-c", kShapelyScript, path});
    EXPECT_EQ(run.code, 0) << run.err;
    Material m;
    std::istringstream in(run.out);
    in >> m.count >> m.area >> m.winding_area;
    return m;
}

double ring_area(const PocheRing& r) {
    std::vector<Vec2> ring;
    for (const PlanPoint& q : r.points) ring.push_back(Vec2{q.x, q.y});
    return signed_area_2d(ring);
}

void expect_plan_agrees(const Mesh& mesh, float z) {
    PlanSettings s;
    s.section_z = z;
    const PlanDrawing plan = build_plan(mesh, s);
    ASSERT_EQ(plan.junction_nodes, 0u);
    ASSERT_EQ(plan.open_chains, 0u);
    std::vector<std::array<float, 4>> cut;
    for (const PlanLine& l : plan.lines) {
        if (l.kind == kPlanLineCut) cut.push_back({l.x0, l.y0, l.x1, l.y1});
    }
    ASSERT_FALSE(cut.empty());
    const Material m = shapely_material(cut);
    int outer = 0;
    double hatch_area = 0.0;
    for (const PocheRing& r : plan.poche_rings) {
        outer += r.hole ? 0 : 1;
        hatch_area += ring_area(r);
    }
    EXPECT_EQ(outer, m.count);
    EXPECT_NEAR(hatch_area, m.area, 1e-4 * m.area);
}

void expect_cut_agrees(const Mesh& mesh, float z, bool loops_overlap) {
    const SectionCut c =
        build_section_cut({{Mat4{}, &mesh}}, Vec3{0, 0, z}, Vec3{0, 0, 1}, 1e-4f);
    ASSERT_EQ(c.open_chains, 0u);
    std::vector<std::array<float, 4>> segs;
    for (std::size_t i = 0; i + 1 < c.lines.size(); i += 2) {
        segs.push_back({c.lines[i].x, c.lines[i].y, c.lines[i + 1].x, c.lines[i + 1].y});
    }
    const Material m = shapely_material(segs);
    double fill = 0.0;
    for (std::size_t i = 0; i + 2 < c.fill.size(); i += 3) {
        fill += 0.5 * length(cross(c.fill[i + 1] - c.fill[i], c.fill[i + 2] - c.fill[i]));
    }
    EXPECT_NEAR(fill, m.winding_area, 1e-4 * m.winding_area);
    if (!loops_overlap) {
        EXPECT_EQ(int(c.regions), m.count);
        EXPECT_NEAR(fill, m.area, 1e-4 * m.area);
    }
}

TEST(PlanAgainstShapely, TownhouseAtStoreyCutHeight) {
    Document doc = BuildingGenerator::make_townhouse_document(TownhouseSpec{}, nullptr, true);
    const Mesh& mesh = doc.model_mesh();
    expect_plan_agrees(mesh, 1.2f);
    expect_cut_agrees(mesh, 1.2f, true);
}

TEST(PlanAgainstShapely, TouchingBoxesAndAHollowBox) {
    Mesh touching;
    test::add_box(touching, Vec3{0, 0, 0}, Vec3{2, 2, 3});
    test::add_box(touching, Vec3{2, 0, 0}, Vec3{5, 2, 3});
    expect_plan_agrees(touching, 1.2f);
    expect_cut_agrees(touching, 1.2f, false);
    Mesh hollow;
    test::add_box(hollow, Vec3{0, 0, 0}, Vec3{6, 5, 3});
    test::add_box(hollow, Vec3{1, 1, 0.5f}, Vec3{5, 4, 2.5f}, true);
    expect_plan_agrees(hollow, 1.2f);
    expect_cut_agrees(hollow, 1.2f, false);
}

}  // namespace
}  // namespace zelkor
