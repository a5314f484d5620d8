// Face areas against shapely (Debian's python3-shapely under Debian's own interpreter): the
// faces a polyline split makes cover the split face exactly, and closed runs and strokes make
// faces of the areas shapely computes for their rings.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/edit/close_run.h"
#include "core/edit/close_stroke.h"
#include "core/edit/polyline_split.h"
#include "core/mesh/mesh.h"
#include "exchange/peers/peer_tools.h"

namespace zelkor {
namespace {

constexpr const char* kPython = "/usr/bin/python3";

struct ShapelyAreas {
    std::vector<double> each;
    double union_area = 0.0;
};

// The rings of the faces in the z = 0 plane, measured by shapely.
ShapelyAreas shapely_areas(const Mesh& m, const std::vector<std::uint32_t>& faces) {
    test::ScratchDir dir;
    const std::string path = dir.file("rings.txt");
    {
        std::ofstream out(path);
        out.precision(9);
        for (std::uint32_t f : faces) {
            for (std::uint32_t v : m.face_vertices(f)) {
                out << m.vertices()[v].x << ' ' << m.vertices()[v].y << ' ';
            }
            out << '\n';
        }
    }
    const test::PeerRun r =
        test::run_peer({kPython, std::string(ZELKOR_SOURCE_DIR) +
                                     "/tests/core/edit/peers/shapely_areas.py", path});
    EXPECT_EQ(r.code, 0) << r.err;
    std::istringstream in(r.out);
    ShapelyAreas areas;
    double a = 0.0;
    while (in >> a) areas.each.push_back(a);
    if (!areas.each.empty()) {
        areas.union_area = areas.each.back();
        areas.each.pop_back();
    }
    EXPECT_EQ(areas.each.size(), faces.size());
    return areas;
}

std::uint32_t ngon(Mesh& m, const std::vector<Vec3>& pts) {
    std::vector<std::uint32_t> ring;
    for (Vec3 p : pts) ring.push_back(m.find_or_add_vertex(p, 1e-5f));
    return m.add_ngon(ring).value_or(kNoId);
}

TEST(ShapelyAreas, SplitFacesCoverTheSplitFace) {
    // An L-shaped face cut by a zigzag that crosses it several times.
    Mesh m;
    const std::uint32_t face =
        ngon(m, {{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}});
    const ShapelyAreas whole = shapely_areas(m, {face});
    const PolylineSplitResult r = face_new_edges(
        m, {{-0.5f, 0.5f, 0}, {0.5f, 2.5f, 0}, {1.5f, -0.5f, 0}, {2.5f, 1.5f, 0}, {3.5f, 0.2f, 0},
            {4.5f, 0.7f, 0}});
    ASSERT_TRUE(r.ok);
    const std::vector<std::uint32_t> pieces = m.alive_faces();
    ASSERT_EQ(pieces.size(), 1 + r.splits);
    const ShapelyAreas parts = shapely_areas(m, pieces);
    double sum = 0.0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        sum += parts.each[i];
        EXPECT_NEAR(m.face_area(pieces[i]), parts.each[i], 1e-5) << "face " << pieces[i];
    }
    EXPECT_NEAR(sum, whole.each[0], 1e-5);
    // The pieces do not overlap: their union is the whole face.
    EXPECT_NEAR(parts.union_area, whole.each[0], 1e-5);
}

TEST(ShapelyAreas, ClosedRunMakesTheFaceShapelyMeasures) {
    Mesh m;
    ngon(m, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    const CloseRunResult r =
        close_run_into_face(m, {{0, 1.5f, 0}, {0.3f, 1.2f, 0}, {0.7f, 1.6f, 0}, {0.5f, 2, 0}});
    ASSERT_TRUE(r.ok) << r.message;
    const ShapelyAreas a = shapely_areas(m, {std::uint32_t(r.face)});
    EXPECT_NEAR(r.area, a.each[0], 1e-5);
}

TEST(ShapelyAreas, ClosedStrokeMakesFacesShapelyMeasures) {
    Mesh m;
    ngon(m, {{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}, {1, 1, 0}, {0, 1, 0}});
    ngon(m, {{0, 2, 0}, {1, 2, 0}, {2, 2, 0}, {3, 2, 0}, {3, 3, 0}, {0, 3, 0}});
    ngon(m, {{0, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}});
    ngon(m, {{2, 1, 0}, {3, 1, 0}, {3, 2, 0}, {2, 2, 0}});
    m.link_shared_edges();
    const CloseStrokeResult r =
        close_stroke_into_face(m, {{1.3f, 1, 0}, {1.4f, 1.5f, 0}, {1.8f, 1.6f, 0}, {1.6f, 2, 0}});
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.faces.size(), 2u);
    std::vector<std::uint32_t> faces(r.faces.begin(), r.faces.end());
    const ShapelyAreas a = shapely_areas(m, faces);
    for (std::size_t i = 0; i < faces.size(); ++i) {
        EXPECT_NEAR(m.face_area(faces[i]), a.each[i], 1e-5);
    }
    // Together they fill the 1 x 1 opening.
    EXPECT_NEAR(a.union_area, 1.0, 1e-5);
}

}  // namespace
}  // namespace zelkor
