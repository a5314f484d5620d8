// DXF against the ezdxf library (Debian's python3-ezdxf, run by Debian's own interpreter): its
// drawings import with the world geometry ezdxf gives for them, and our export passes its
// reader and audit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "exchange/cad_drawing.h"
#include "exchange/dxf_fixtures.h"
#include "exchange/dxf_reader.h"
#include "exchange/dxf_writer.h"
#include "exchange/peers/peer_tools.h"

namespace zelkor {
namespace {

using dxf_test::ScratchDir;

// Runs a Python script that uses ezdxf to write DXF drawings with matching .ref text files into a
// scratch folder, then reads the drawings and compares them with those records. The fixture runs
// the script once for the suite, and SetUp fails a test before its body starts if the script did
// not exit with 0. Tests take one of two paths: read_dxf_drawing for the polylines as drawn,
// compared by index, or import_dxf for the finished mesh, compared without regard to order. The
// last test goes the other way and hands an exported mesh to ezdxf.
constexpr const char* kPython = "/usr/bin/python3";

// The records of one reference file.
struct Reference {
    std::vector<std::array<Vec3, 2>> segments;
    // Tests pair these by index with CadDrawing::polylines, so the pts lines must stand in the
    // order in which the reader yields its polylines.
    std::vector<std::vector<Vec3>> curves;
    // Centre x, y, z, then the radius.
    std::vector<std::array<float, 4>> circles;
    // Centre, then the major and minor half axes as vectors from the centre.
    std::vector<std::array<Vec3, 3>> ellipses;
    std::vector<Vec3> fits;
    std::vector<std::pair<std::string, std::uint64_t>> counts;

    // A missing name records a failure as well as returning 0, so a test that expects 0 cannot
    // pass on an absent record.
    std::uint64_t count(const std::string& name) const {
        for (const auto& [k, v] : counts) {
            if (k == name) return v;
        }
        ADD_FAILURE() << "no count " << name;
        return 0;
    }
};

Vec3 read_point(std::istringstream& in) {
    double x, y, z;
    in >> x >> y >> z;
    // Parsed as double and narrowed here, so that the comparisons run at the mesh's own float
    // precision.
    return {float(x), float(y), float(z)};
}

// Each line is one record whose first word picks its kind; blank lines and unknown kinds are
// passed over. A file that cannot be opened gives an empty Reference, not an error.
Reference load_reference(const std::string& path) {
    Reference r;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string kind;
        s >> kind;
        if (kind == "seg") {
            const Vec3 a = read_point(s);
            r.segments.push_back({a, read_point(s)});
        } else if (kind == "pts") {
            std::size_t n = 0;
            s >> n;
            std::vector<Vec3> pts;
            for (std::size_t i = 0; i < n; ++i) pts.push_back(read_point(s));
            r.curves.push_back(pts);
        } else if (kind == "circle") {
            const Vec3 c = read_point(s);
            double radius;
            s >> radius;
            r.circles.push_back({c.x, c.y, c.z, float(radius)});
        } else if (kind == "ellipse") {
            // Declarators are evaluated left to right, so the centre is read before the major
            // axis, and the minor axis is what remains on the line.
            const Vec3 c = read_point(s), major = read_point(s);
            r.ellipses.push_back({c, major, read_point(s)});
        } else if (kind == "fit") {
            r.fits.push_back(read_point(s));
        } else if (kind == "count") {
            std::string name;
            std::uint64_t v;
            s >> name >> v;
            r.counts.push_back({name, v});
        }
    }
    return r;
}

// Within float rounding of the reference's metre values: relative 1e-6 (absolute below 1).
bool near(Vec3 a, Vec3 b) {
    // The largest coordinate of b, the reference point, sets one tolerance for all three axes: for
    // (1000, 0, 0) it is 0.001, in y and z too. Swapping the arguments can change the result.
    const float size = std::max({1.0f, std::fabs(b.x), std::fabs(b.y), std::fabs(b.z)});
    const float tol = 1e-6f * size;
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol &&
           std::fabs(a.z - b.z) <= tol;
}

std::string describe(Vec3 v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

void expect_same_points(const std::vector<Vec3>& ours, const std::vector<Vec3>& theirs,
                        const std::string& what) {
    // A failed ASSERT leaves only this helper, and the calling test goes on. The size check also
    // keeps theirs[i] in range below.
    ASSERT_EQ(ours.size(), theirs.size()) << what;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_TRUE(near(ours[i], theirs[i]))
            << what << " point " << i << ": " << describe(ours[i]) << " vs " << describe(theirs[i]);
    }
}

// Every reference segment matches one curve of the mesh (either direction), one to one.
void expect_segments(const Mesh& mesh, const std::vector<std::array<Vec3, 2>>& segments) {
    std::vector<const Curve*> open;
    for (const Curve& c : mesh.curves()) {
        if (c.alive) open.push_back(&c);
    }
    // Equal counts, together with the erase below, make the match one to one: a surplus curve
    // fails here, a missing one in the search.
    ASSERT_EQ(open.size(), segments.size());
    for (const auto& s : segments) {
        auto it = std::find_if(open.begin(), open.end(), [&](const Curve* c) {
            if (c->points.size() != 2) return false;
            return (near(c->points[0], s[0]) && near(c->points[1], s[1])) ||
                   (near(c->points[0], s[1]) && near(c->points[1], s[0]));
        });
        ASSERT_NE(it, open.end()) << "no curve for " << describe(s[0]) << " - " << describe(s[1]);
        // A used curve is taken out, so two coincident segments need two curves.
        open.erase(it);
    }
}

class DxfEzdxfTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new ScratchDir();
        // The scratch folder is the script's only argument. A failure is just stored here, and
        // SetUp reports it with the script's output for each test.
        const test::PeerRun r = test::run_peer(
            {kPython, test::peers_dir() + "/dxf_ezdxf_fixtures.py", dir_->path().string()});
        output_ = r.out + r.err;
        ok_ = r.code == 0;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // A fatal failure in SetUp makes gtest skip the test body, so no test opens files that were
    // never written.
    void SetUp() override { ASSERT_TRUE(ok_) << "ezdxf fixtures failed:\n" << output_; }

    static std::string file(const std::string& name) { return dir_->file(name); }

    static CadDrawing read(const std::string& name) {
        CadDrawing d;
        std::ifstream in(file(name + ".dxf"), std::ios::binary);
        read_dxf_drawing(in, d);
        return d;
    }

    // Static because gtest builds a new fixture object for each test, while the folder and the
    // script's result serve the whole suite.
    static ScratchDir* dir_;
    static std::string output_;
    static bool ok_;
};

ScratchDir* DxfEzdxfTest::dir_ = nullptr;
std::string DxfEzdxfTest::output_;
bool DxfEzdxfTest::ok_ = false;

TEST_F(DxfEzdxfTest, MillimetreDrawingGivesMetres) {
    for (const char* version : {"R12", "R2000"}) {
        const std::string name = std::string("units_") + version;
        Mesh mesh;
        DxfImportReport report;
        ASSERT_TRUE(import_dxf(file(name + ".dxf"), mesh, nullptr, &report)) << version;
        const Reference ref = load_reference(file(name + ".ref"));
        EXPECT_EQ(report.insunits, ref.count("insunits")) << version;
        // Unit code 4 is millimetres, so a length of 2500 arrives as 2.5; with another code the
        // coordinates must stay unscaled.
        EXPECT_EQ(report.unit_scale, ref.count("insunits") == 4 ? 0.001f : 1.0f) << version;
        EXPECT_EQ(report.inserts_placed, 1u) << version;
        EXPECT_EQ(report.blocks_defined, ref.count("blocks_defined")) << version;
        EXPECT_TRUE(report.warnings.empty()) << version;
        expect_segments(mesh, ref.segments);
    }
}

TEST_F(DxfEzdxfTest, ArcsAndCirclesFollowTheirExtrusion) {
    for (const char* version : {"R12", "R2000"}) {
        const std::string name = std::string("arcs_") + version;
        const CadDrawing d = read(name);
        const Reference ref = load_reference(file(name + ".ref"));
        ASSERT_EQ(d.polylines.size(), ref.curves.size()) << version;
        for (std::size_t i = 0; i < ref.curves.size(); ++i) {
            expect_same_points(d.polylines[i].points, ref.curves[i],
                               name + " curve " + std::to_string(i));
        }
        // The mirrored arc lies at x -15 .. -10.
        for (const Vec3& p : d.polylines[0].points) {
            // These bounds do not depend on the reference file; the 0.0001 beyond each end leaves
            // room for float rounding.
            EXPECT_GE(p.x, -15.0001f);
            EXPECT_LE(p.x, -9.9999f);
        }
        EXPECT_EQ(d.polylines[2].closed, 1);
    }
}

TEST_F(DxfEzdxfTest, LwPolylinesWithBulgesElevationAndExtrusion) {
    const CadDrawing d = read("lwpolyline_R2000");
    const Reference ref = load_reference(file("lwpolyline_R2000.ref"));
    ASSERT_EQ(d.polylines.size(), 3u);
    // Runs on across all three polylines without a reset, because the reference lists its circles
    // in one sequence, one for each bulged segment.
    std::size_t circle = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        const std::vector<Vec3>& ours = d.polylines[k].points;
        const std::vector<Vec3>& vertices = ref.curves[k];
        // Every vertex appears in order; the points between two vertices lie on that segment's
        // bulge circle.
        std::size_t at = 0;
        // Index in ours of each reference vertex, closed off with ours.size() so that the points
        // after the last vertex form a span too.
        std::vector<std::size_t> where;
        for (const Vec3& v : vertices) {
            while (at < ours.size() && !near(ours[at], v)) ++at;
            ASSERT_LT(at, ours.size()) << "vertex " << describe(v) << " of polyline " << k;
            where.push_back(at);
        }
        where.push_back(ours.size());
        for (std::size_t s = 0; s + 1 < where.size(); ++s) {
            // The points strictly between two vertices. With where = {0, 1, 9, 10}, the first span
            // is 1 to 1, a straight segment that uses no circle; the second is 2 to 9, seven
            // points on one arc; the last is empty.
            const std::size_t first = where[s] + 1, last = where[s + 1];
            if (first == last) continue;
            ASSERT_LT(circle, ref.circles.size());
            const auto& c = ref.circles[circle++];
            for (std::size_t i = first; i < last; ++i) {
                const Vec3 p = ours[i];
                const float r = length(p - Vec3{c[0], c[1], c[2]});
                EXPECT_NEAR(r, c[3], 1e-5f) << "polyline " << k << " point " << i;
            }
        }
    }
    // A bulge flattened to a straight chord would leave its circle unused and fail here.
    EXPECT_EQ(circle, ref.circles.size());
}

TEST_F(DxfEzdxfTest, PolylinesTwoAndThreeDimensional) {
    for (const char* version : {"R12", "R2000"}) {
        const std::string name = std::string("polyline_") + version;
        const CadDrawing d = read(name);
        const Reference ref = load_reference(file(name + ".ref"));
        ASSERT_EQ(d.polylines.size(), 2u) << version;  // the polyface mesh gives nothing
        expect_same_points(d.polylines[0].points, ref.curves[0], name + " 2D");
        EXPECT_EQ(d.polylines[0].closed, 1);
        expect_same_points(d.polylines[1].points, ref.curves[1], name + " 3D");
    }
}

TEST_F(DxfEzdxfTest, EllipsesLieOnEzdxfsEllipse) {
    const CadDrawing d = read("ellipse_R2000");
    const Reference ref = load_reference(file("ellipse_R2000.ref"));
    ASSERT_EQ(d.polylines.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        const auto& [centre, major, minor] = ref.ellipses[k];
        for (const Vec3& p : d.polylines[k].points) {
            const Vec3 q = p - centre;
            // c and s are the offset measured in half axes: with major (2, 0, 0), the offset (2,
            // 0, 0) gives c = 4 / 4 = 1 and s = 0. A point on the ellipse has c * c + s * s = 1.
            const float c = dot(q, major) / dot(major, major);
            const float s = dot(q, minor) / dot(minor, minor);
            EXPECT_NEAR(c * c + s * s, 1.0f, 1e-5f) << k;
            // Rebuilding the point from c and s catches an offset out of the ellipse's plane,
            // which both dot products miss.
            EXPECT_TRUE(near(centre + major * c + minor * s, p)) << k;
        }
        EXPECT_TRUE(near(d.polylines[k].points.front(), ref.curves[k].front())) << k;
        if (k == 0) {
            EXPECT_EQ(d.polylines[k].closed, 1);
            // Pins the sampling of the full ellipse, so a change of density must change this
            // number too.
            EXPECT_EQ(d.polylines[k].points.size(), 24u);
        } else {
            EXPECT_TRUE(near(d.polylines[k].points.back(), ref.curves[k].back())) << k;
        }
    }
}

TEST_F(DxfEzdxfTest, SplinesMatchEzdxfsEvaluation) {
    const CadDrawing d = read("spline_R2000");
    const Reference ref = load_reference(file("spline_R2000.ref"));
    EXPECT_EQ(d.splines_imported, ref.count("splines_imported"));
    EXPECT_EQ(d.splines_refused, 0u);
    EXPECT_TRUE(d.warnings.empty());
    ASSERT_EQ(d.polylines.size(), 3u);
    expect_same_points(d.polylines[0].points, ref.curves[0], "rational spline");
    expect_same_points(d.polylines[1].points, ref.curves[1], "open spline");
    // The fit-point spline runs through its fit points (its samples, 8 per span, are uniform in
    // the parameter, so a chord passes within its sagitta of them).
    const std::vector<Vec3>& fit = d.polylines[2].points;
    EXPECT_TRUE(near(fit.front(), ref.fits.front()));
    EXPECT_TRUE(near(fit.back(), ref.fits.back()));
    for (const Vec3& f : ref.fits) {
        float best = 1e30f;
        for (std::size_t i = 0; i + 1 < fit.size(); ++i) {
            const Vec3 ab = fit[i + 1] - fit[i];
            // Position of the fit point's projection on the chord, held to its ends. For ab = (2,
            // 0, 0) and an offset of (3, 1, 0), 6 / 4 = 1.5 becomes 1, and the distance is taken
            // to the chord's end.
            const float t = std::clamp(dot(f - fit[i], ab) / dot(ab, ab), 0.0f, 1.0f);
            best = std::min(best, length(fit[i] + ab * t - f));
        }
        EXPECT_LT(best, 0.05f) << describe(f);
    }
    for (const CadPolyline& p : d.polylines) EXPECT_EQ(p.keep_as_curve, 1);
}

TEST_F(DxfEzdxfTest, NestedBlocksRotationScaleAndGrids) {
    for (const char* version : {"R12", "R2000"}) {
        const std::string name = std::string("blocks_") + version;
        Mesh mesh;
        DxfImportReport report;
        // With no document passed, the inserted geometry lands in this one mesh, so the segments
        // can be compared in world coordinates.
        ASSERT_TRUE(import_dxf(file(name + ".dxf"), mesh, nullptr, &report)) << version;
        const Reference ref = load_reference(file(name + ".ref"));
        EXPECT_EQ(report.inserts_placed, ref.count("inserts_placed")) << version;
        EXPECT_EQ(report.blocks_defined, ref.count("blocks_defined")) << version;
        EXPECT_EQ(report.inserts_refused, 0u) << version;
        expect_segments(mesh, ref.segments);
    }
}

TEST_F(DxfEzdxfTest, DoorsBecomeOneDefinitionAndTwoInstances) {
    Document doc;
    Mesh mesh;
    DxfImportReport report;
    // With a document passed, the block becomes a shared definition, and its two inserts become
    // instances of it.
    ASSERT_TRUE(import_dxf(file("doors_R2000.dxf"), mesh, &doc, &report));
    ASSERT_NE(doc.find_definition("dxf:Door"), nullptr);
    EXPECT_EQ(doc.find_definition("dxf:Door")->category, "dxf");
    EXPECT_EQ(doc.find_definition("dxf:Door")->mesh.count_alive_faces(), 1u);
    EXPECT_EQ(report.inserts_placed, 2u);
    EXPECT_EQ(doc.count_instances(), 2u);
}

TEST_F(DxfEzdxfTest, ExportPassesEzdxfsReaderAndAudit) {
    Mesh mesh;
    // A unit box of six faces and one loose edge with a coordinate that needs seven digits.
    std::uint32_t v[8];
    for (int i = 0; i < 8; ++i) {
        // The three bits of i are the coordinates: i = 5 gives (1, 0, 1).
        v[i] = mesh.add_vertex({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    }
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) mesh.add_quad(v[q[0]], v[q[1]], v[q[2]], v[q[3]]);
    mesh.link_shared_edges();
    // Stream output at its default six digits would write this x as 1.23457e+06 and lose the
    // value.
    const std::uint32_t far = mesh.add_vertex({1234567.0f, -0.1f, 3.0f});
    // Corners 0 and 7 are opposite ends of the box's diagonal, so none of the triangle's three
    // edges is a box edge.
    mesh.add_triangle(v[0], far, v[7]);
    std::uint64_t edges = 0;
    for (const Edge& e : mesh.edges()) edges += e.alive ? 1 : 0;
    const std::string path = file("export.dxf");
    ASSERT_TRUE(export_dxf(path, mesh));
    const std::string check =
        "import sys, ezdxf\n"
        "doc = ezdxf.readfile(sys.argv[1])\n"
        "auditor = doc.audit()\n"
        "lines = doc.modelspace().query('LINE')\n"
        "xs = sorted(max(e.dxf.start.x, e.dxf.end.x) for e in lines)\n"
        "print(len(auditor.errors), len(lines), repr(xs[-1]))\n";
    const std::string script = file("check_export.py");
    // The temporary stream closes at the end of this statement, so the script is fully on disk
    // before Python starts.
    std::ofstream(script) << check;
    const test::PeerRun r = test::run_peer({kPython, script, path});
    const std::string out = r.out + r.err;
    ASSERT_EQ(r.code, 0) << out;
    std::istringstream s(out);
    // If the script prints nothing, the extraction leaves 99 in place and the check for zero
    // errors fails.
    std::uint64_t errors = 99, lines = 0;
    double largest = 0;
    s >> errors >> lines >> largest;
    EXPECT_EQ(errors, 0u) << out;
    EXPECT_EQ(lines, edges) << out;
    // The script prints x with repr, which keeps every digit of the double, so narrowing must give
    // back the exact float.
    EXPECT_EQ(float(largest), 1234567.0f) << out;
}

}  // namespace
}  // namespace zelkor
