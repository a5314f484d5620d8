// FBX import: units and up axis, the polygon index stream (closing marks, refusals, the fan),
// instances per connected Model with their world chain and geometric transform, non-finite
// values, the budget, the same scene in binary and ASCII, and every failure with its message.
#include "exchange/fbx_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "exchange/axes.h"
#include "exchange_fixtures.h"
#include "fbx_fixtures.h"
#include "tests/core/mesh/mesh_compare.h"

namespace zelkor {
namespace {

using test::alive_positions;
using test::ScratchDir;
using test::write_bytes;

std::string settings(const std::string& unit, const std::string& up) {
    std::string s = "GlobalSettings: {\n Properties70: {\n";
    if (!unit.empty()) s += "  P: \"UnitScaleFactor\", \"double\", \"Number\", \"\"," + unit + "\n";
    if (!up.empty()) s += "  P: \"UpAxis\", \"int\", \"Integer\", \"\"," + up + "\n";
    return s + " }\n}\n";
}

std::string geometry(std::int64_t id, const std::string& vertices, const std::string& indices) {
    return " Geometry: " + std::to_string(id) + ", \"Geometry::g\", \"Mesh\" {\n  Vertices: *0 {\n   a: " +
           vertices + "\n  }\n  PolygonVertexIndex: *0 {\n   a: " + indices + "\n  }\n }\n";
}

// A Model with Properties70 entries given as (name, "x,y,z") pairs.
std::string model(std::int64_t id, const std::vector<std::pair<std::string, std::string>>& p) {
    std::string s = " Model: " + std::to_string(id) + ", \"Model::m\", \"Mesh\" {\n  Properties70: {\n";
    for (const auto& [name, v] : p) s += "   P: \"" + name + "\", \"Lcl\", \"\", \"A\"," + v + "\n";
    return s + "  }\n }\n";
}

std::string oo(std::int64_t child, std::int64_t parent) {
    return " C: \"OO\"," + std::to_string(child) + "," + std::to_string(parent) + "\n";
}

std::string scene(const std::string& global, const std::string& objects, const std::string& links) {
    return "; FBX 7.4.0 project file\nFBXHeaderExtension: {\n FBXVersion: 7400\n}\n" + global +
           "Objects: {\n" + objects + "}\nConnections: {\n" + links + "}\n";
}

struct FbxImported {
    bool ok = false;
    Mesh mesh;
    FbxImportReport report;
};

FbxImported import_text(const std::string& text) {
    ScratchDir dir;
    write_bytes(dir.file("s.fbx"), text);
    FbxImported r;
    r.ok = import_fbx(dir.file("s.fbx"), r.mesh, &r.report);
    return r;
}

const std::string kTriangle = geometry(10, "0,0,0, 0,1,0, 1,0,0", "0,1,-3");

TEST(FbxImportUnits, ScaleAndUpAxisPlaceThePoints) {
    const struct {
        const char* name;
        std::string global;
        double unit_scale;
        bool z_up;
        Vec3 second;  // where the file point (0, 1, 0) lands
    } cases[] = {
        {"Y up, centimetres", settings("1", "1"), 0.01, false, {0, 0, 0.01f}},
        {"Z up, metres", settings("100", "2"), 1, true, {0, 1, 0}},
        {"no GlobalSettings", "", 0.01, false, {0, 0, 0.01f}},
        {"up axis 2.9 truncates to 2", settings("1", "2.9"), 0.01, true, {0, 0.01f, 0}},
        {"up axis 0 counts as Y", settings("1", "0"), 0.01, false, {0, 0, 0.01f}},
        {"unit scale 0 takes 1", settings("0", "2"), 0.01, true, {0, 0.01f, 0}},
        {"unit scale -5 takes 1", settings("-5", "2"), 0.01, true, {0, 0.01f, 0}},
        {"unit scale nan (a word) reads 0 and takes 1", settings("nan", "2"), 0.01, true, {0, 0.01f, 0}},
        {"unit scale 1e999 takes 1", settings("1e999", "2"), 0.01, true, {0, 0.01f, 0}},
    };
    for (const auto& c : cases) {
        const FbxImported r = import_text(scene(c.global, kTriangle, ""));
        ASSERT_TRUE(r.ok) << c.name << r.report.message;
        EXPECT_DOUBLE_EQ(r.report.unit_scale, c.unit_scale) << c.name;
        EXPECT_EQ(r.report.z_up, c.z_up) << c.name;
        EXPECT_EQ(r.report.version, 7400u);
        const std::vector<Vec3> p = alive_positions(r.mesh);
        ASSERT_EQ(p.size(), 3u) << c.name;
        EXPECT_EQ(p[1], c.second) << c.name;
    }
}

TEST(FbxImportPolygons, IndexStreamsGiveTheirPolygonsAndRefusals) {
    const std::string square = "0,0,0, 1,0,0, 1,1,0, 0,1,0, 5,5,5";
    const struct {
        const char* indices;
        std::uint64_t polygons, refused, vertices;
        std::vector<std::uint32_t> first_ring;  // sides of the polygons in order
    } cases[] = {
        {"0,1,-3", 1, 0, 3, {3}},
        {"0,1,2,-4", 1, 0, 4, {4}},
        {"0,-2, 0,1,-4", 1, 1, 3, {3}},           // closed after two; then a triangle
        {"0,1,9, 2,3,-1", 1, 1, 4, {3}},           // 9 empties 0,1; 2,3,0 closes
        {"0,1,-10, 1,2,-4", 1, 1, 4, {3}},         // a closing bad index is not acted on
        {"0,1,1,-3", 1, 0, 3, {3}},                // refused as a whole; the fan keeps (0,1,2)
        {"0,1,-1", 0, 1, 2, {}},                   // ring 0,1,0 and its fan both refused
        {"0,1,2", 0, 0, 3, {}},                    // never closed: dropped without a count
        {"0,1,2,-4, 0,2,3,-2", 2, 0, 4, {4, 4}},   // the shared points are one vertex each
    };
    for (const auto& c : cases) {
        const FbxImported r = import_text(scene("", geometry(10, square, c.indices), ""));
        EXPECT_EQ(r.ok, c.polygons > 0) << c.indices;
        EXPECT_EQ(r.report.polygons, c.polygons) << c.indices;
        EXPECT_EQ(r.report.refused, c.refused) << c.indices;
        EXPECT_EQ(r.report.meshes, 1u) << c.indices;
        EXPECT_EQ(r.mesh.count_alive_vertices(), c.vertices) << c.indices;  // point 4 unused
        std::vector<std::uint32_t> sides;
        for (std::uint32_t f : r.mesh.alive_faces()) sides.push_back(r.mesh.face_side_count(f));
        EXPECT_EQ(sides, c.first_ring) << c.indices;
    }
}

// The mesh of an index stream as the Part's loop builds it: each index's vertex added on first
// use, each polygon through add_ngon, a refused one through its fan; identity placement.
Mesh one_by_one(const std::vector<Vec3>& points, const std::vector<std::int64_t>& stream,
                int instances) {
    Mesh m;
    for (int copy = 0; copy < instances; ++copy) {
        std::vector<std::uint32_t> table(points.size(), kNoId);
        std::vector<std::uint32_t> polygon;
        for (const std::int64_t k : stream) {
            const std::uint64_t index = static_cast<std::uint64_t>(k < 0 ? ~k : k);
            if (index >= points.size()) {
                polygon.clear();
                continue;
            }
            if (table[index] == kNoId) table[index] = m.add_vertex(points[index]);
            polygon.push_back(table[index]);
            if (k >= 0) continue;
            if (polygon.size() >= 3 && !m.add_ngon(polygon)) {
                for (std::size_t i = 1; i + 1 < polygon.size(); ++i) {
                    m.add_ngon({polygon[0], polygon[i], polygon[i + 1]});
                }
            }
            polygon.clear();
        }
    }
    return m;
}

TEST(FbxImportPolygons, LongMixedStreamGivesTheOneByOneMesh) {
    // Polygons of 3 to 7 corners over a 30 x 30 lattice, with fans (a corner repeated in a
    // row), rings of two distinct points, short polygons and indices past the points mixed
    // in, under two Models: ids, order and records must be those of the one-by-one loop.
    std::vector<Vec3> points;
    std::string vertices;
    for (int i = 0; i < 900; ++i) {
        points.push_back({float(i % 30), float(i / 30), float(i % 7)});
        vertices += (i == 0 ? "" : ",") + std::to_string(i % 30) + "," + std::to_string(i / 30) +
                    "," + std::to_string(i % 7);
    }
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> kind(0, 19), corner(0, 899), sides(3, 7);
    std::vector<std::int64_t> stream;
    for (int p = 0; p < 4000; ++p) {
        std::vector<std::int64_t> ring;
        const int k = kind(rng);
        if (k == 0) {
            ring = {corner(rng), corner(rng)};  // too short
        } else if (k == 1) {
            const int a = corner(rng), b = corner(rng);
            ring = {a, b, a, b};  // two distinct points: the ring and its fan refused
        } else if (k == 2) {
            const int a = corner(rng);
            const int b = corner(rng);
            ring = {a, b, b, corner(rng), corner(rng)};  // a repeat in a row: the fan
        } else if (k == 3) {
            ring = {corner(rng), 5000, corner(rng), corner(rng)};  // past the points
        } else {
            for (int i = sides(rng); i > 0; --i) ring.push_back(corner(rng));
        }
        ring.back() = ~ring.back();
        stream.insert(stream.end(), ring.begin(), ring.end());
    }
    std::string indices;
    for (const std::int64_t k : stream) indices += (indices.empty() ? "" : ",") + std::to_string(k);
    const std::string objects = geometry(10, vertices, indices) + model(20, {}) + model(30, {});
    const FbxImported r = import_text(scene(settings("100", "2"), objects, oo(10, 20) + oo(10, 30)));
    ASSERT_TRUE(r.ok) << r.report.message;
    const Mesh expected = one_by_one(points, stream, 2);
    EXPECT_GT(r.report.polygons, 6000u);
    EXPECT_GT(r.report.refused, 600u);
    EXPECT_EQ(r.mesh.faces().size(), expected.faces().size());
    EXPECT_TRUE(testing_fixtures::same_elements(r.mesh, expected));
}

TEST(FbxImportModels, EachConnectedModelPlacesOneInstance) {
    // The Geometry hangs under Model 20 (moved by 1 along X, turned 90 degrees about X) and
    // under Model 30 (a child of 20, scaled by 2, with a geometric translation of 5 along Y).
    const std::string objects =
        kTriangle +
        model(20, {{"Lcl Translation", "1,0,0"}, {"Lcl Rotation", "90,0,0"}}) +
        model(30, {{"Lcl Scaling", "2,2,2"}, {"GeometricTranslation", "0,5,0"}});
    const FbxImported r = import_text(scene(settings("100", "2"), objects,
                                         oo(10, 20) + oo(10, 30) + oo(30, 20) + oo(20, 0)));
    ASSERT_TRUE(r.ok) << r.report.message;
    EXPECT_EQ(r.report.polygons, 2u);
    EXPECT_EQ(r.report.meshes, 1u);
    const std::vector<Vec3> p = alive_positions(r.mesh);
    ASSERT_EQ(p.size(), 6u);
    const auto near = [](Vec3 a, Vec3 b) { return distance(a, b) < 1e-5f; };
    // Under 20: (0, 1, 0) turns to (0, 0, 1), then moves to (1, 0, 1).
    EXPECT_TRUE(near(p[1], {1, 0, 1})) << p[1].x << " " << p[1].y << " " << p[1].z;
    // Under 30: (0, 1, 0) + (0, 5, 0), scaled by 2 -> (0, 12, 0), then 20's turn and move.
    EXPECT_TRUE(near(p[4], {1, 0, 12})) << p[4].x << " " << p[4].y << " " << p[4].z;
    EXPECT_TRUE(near(p[3], {1, 0, 10}));
}

// A Model scaled by -1 along one axis mirrors its polygons: they are read backwards, so a
// face keeps facing the way the unmirrored one does (the triangle lies in the mirror's
// plane, so the two normals are the same).
TEST(FbxImportModels, AMirroringModelKeepsFacesFacingOut) {
    Vec3 normals[2];
    for (int mirrored = 0; mirrored < 2; ++mirrored) {
        const std::string objects =
            kTriangle + model(20, {{"Lcl Scaling", mirrored ? "-1,1,1" : "1,1,1"}});
        const FbxImported r = import_text(scene(settings("100", "2"), objects, oo(10, 20)));
        ASSERT_TRUE(r.ok) << r.report.message;
        ASSERT_EQ(r.mesh.count_alive_faces(), 1u);
        const std::uint32_t f = r.mesh.alive_faces()[0];
        normals[mirrored] = r.mesh.ring_normal(r.mesh.face_vertices(f));
    }
    EXPECT_GT(dot(normals[0], normals[1]), 0.99f);
}

TEST(FbxImportModels, MatricesFollowTheirDefinitions) {
    // Rz * Ry * Rx: X turns first.
    const Mat4 e = fbx_euler_matrix(90, 90, 0);
    const Vec3 v = e.transform_point({0, 1, 0});  // X: (0, 0, 1); then Y: (1, 0, 0)
    EXPECT_NEAR(v.x, 1, 1e-6);
    EXPECT_NEAR(v.y, 0, 1e-6);
    EXPECT_NEAR(v.z, 0, 1e-6);
    EXPECT_EQ(fbx_local_matrix(nullptr), Mat4{});
    EXPECT_EQ(fbx_geometric_matrix(nullptr), Mat4{});
    // Pre-rotation applies after the Lcl rotation: (1,0,0) -R z90-> (0,1,0) -P x90-> (0,0,1).
    ScratchDir dir;
    const std::string text = scene("", kTriangle + model(20, {{"Lcl Rotation", "0,0,90"}, {"PreRotation", "90,0,0"}}),
                                   oo(10, 20));
    FbxAsciiParser parser(text);
    const FbxNodeList top = parser.parse_document();
    ASSERT_TRUE(parser.ok);
    const FbxNode* m = nullptr;
    for (const auto& n : top) {
        if (n->name == "Objects") m = n->find_child("Model");
    }
    ASSERT_NE(m, nullptr);
    const Vec3 w = fbx_local_matrix(m).transform_point({1, 0, 0});
    EXPECT_NEAR(w.x, 0, 1e-6);
    EXPECT_NEAR(w.y, 0, 1e-6);
    EXPECT_NEAR(w.z, 1, 1e-6);
    // Two Models that name each other as parents: the chain stops after 256 levels.
    std::map<std::int64_t, const FbxNode*> models{{1, m}, {2, m}};
    std::map<std::int64_t, std::int64_t> parents{{1, 2}, {2, 1}};
    const Mat4 cycle = fbx_world_matrix(1, models, parents);
    const Vec3 c = cycle.transform_point({1, 0, 0});
    EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
}

TEST(FbxImportModels, UnconnectedGeometryIsAddedOnceAndNonFiniteTransformsRefuse) {
    const FbxImported once = import_text(scene("", kTriangle, oo(10, 99)));  // 99 is no Model
    EXPECT_EQ(once.report.polygons, 1u);
    // A Model translated by 1e39 (beyond float) makes every point infinite: refused.
    const FbxImported far = import_text(scene(settings("100", "2"), kTriangle + model(20, {{"Lcl Translation", "1e39,0,0"}}),
                                           oo(10, 20)));
    EXPECT_FALSE(far.ok);
    EXPECT_EQ(far.report.polygons, 0u);
    EXPECT_EQ(far.report.refused, 1u);
    EXPECT_EQ(far.mesh.count_alive_vertices(), 0u);
}

TEST(FbxImportBudget, TooManyInstancesFailBeforeTheMeshChanges) {
    // 1024 points used by 1024 polygons, connected to 65537 Models: past the budget.
    std::string points, indices;
    for (int i = 0; i < 1024; ++i) {
        points += (i ? "," : "") + std::to_string(i) + ",0,0";
        indices += (i ? "," : "") + std::to_string(i) + "," + std::to_string((i + 1) % 1024) + ",-1";
    }
    std::string links;
    for (int m = 0; m < 65537; ++m) links += oo(10, 1000 + m);
    FbxImported r = import_text(scene("", geometry(10, points, indices), links));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.report.message.find("too large"), std::string::npos) << r.report.message;
    EXPECT_EQ(r.mesh.vertices().size(), 0u);
}

TEST(FbxImportEncodings, BinaryOfEitherWidthGivesTheAsciiResult) {
    using test::BinNode;
    const auto p70 = [](const std::string& name, std::vector<std::string> values) {
        std::vector<std::string> props{test::prop_str(name), test::prop_str("t"), test::prop_str(""),
                                       test::prop_str("A")};
        for (const std::string& v : values) props.push_back(v);
        return BinNode{"P", props, {}};
    };
    const std::vector<BinNode> top{
        {"GlobalSettings", {}, {{"Properties70", {}, {p70("UnitScaleFactor", {test::prop_f64(100)}),
                                                      p70("UpAxis", {test::prop_i32(2)})}}}},
        {"Objects",
         {},
         {{"Geometry",
           {test::prop_i64(10), test::prop_str("g"), test::prop_str("Mesh")},
           {{"Vertices", {test::prop_doubles({0, 0, 0, 0, 1, 0, 1, 0, 0})}, {}},
            {"PolygonVertexIndex", {test::prop_ints({0, 1, -3})}, {}}}},
          {"Model",
           {test::prop_i64(20), test::prop_str("m"), test::prop_str("Mesh")},
           {{"Properties70", {}, {p70("Lcl Translation", {test::prop_f64(1), test::prop_f64(0), test::prop_f64(0)}),
                                  p70("Lcl Rotation", {test::prop_f64(90), test::prop_f64(0), test::prop_f64(0)})}}}}}},
        {"Connections", {}, {{"C", {test::prop_str("OO"), test::prop_i64(10), test::prop_i64(20)}, {}}}}};
    const FbxImported ascii = import_text(scene(settings("100", "2"),
                                             kTriangle + model(20, {{"Lcl Translation", "1,0,0"}, {"Lcl Rotation", "90,0,0"}}),
                                             oo(10, 20)));
    ASSERT_TRUE(ascii.ok);
    for (const std::uint32_t version : {7400u, 7500u}) {
        const FbxImported bin = import_text(test::binary_fbx(version, top));
        ASSERT_TRUE(bin.ok) << version << bin.report.message;
        EXPECT_EQ(bin.report.version, version);
        EXPECT_EQ(test::mesh_dump(bin.mesh), test::mesh_dump(ascii.mesh)) << version;
    }
}

TEST(FbxImportFailures, EachFailureSaysWhy) {
    std::string damaged = test::binary_fbx(7500, {{"Objects", {}, {}}});
    damaged.resize(damaged.size() - 30);  // cut inside the first record
    // The header of a big-endian file: byte 22 is 1 and the version's bytes run high first.
    std::string big_endian = test::binary_fbx(7500, {{"Objects", {}, {}}});
    big_endian[22] = 1;
    std::reverse(big_endian.begin() + 23, big_endian.begin() + 27);
    const struct {
        const char* name;
        std::string text;
        std::string message;
        std::uint32_t version;
    } cases[] = {
        {"damaged binary", damaged, "the file is damaged (a record runs past its end)", 7500},
        {"no signature", "solid x\n", "not an FBX file", 0},
        {"short file that begins Kaydara", "Kaydara FBX Binary  \0\x1a", "not an FBX file", 0},
        {"unbalanced ASCII", "; FBX 7.4.0\nObjects: {\n",
         "the ASCII FBX is damaged (unbalanced braces or a line with no name)", 0},
        {"ASCII 6.1", "; FBX 6.1.0\nFBXHeaderExtension: {\n FBXVersion: 6100\n}\nObjects: {\n}\n",
         "FBX 6100 (ASCII, before 7.0) is not read -- export FBX 7", 6100},
        {"no Objects", "; FBX 7.4.0\nConnections: {\n}\n", "the file has no Objects", 0},
        {"Objects without polygons", "; FBX 7.4.0\nObjects: {\n Geometry: 1 {\n  Vertices: *3 {\n   a: 1,2,3\n  }\n }\n}\n",
         "the file has no polygon geometry (no Geometry with vertices and polygon indices)", 0},
        // Files before 7.0 are told by the version they state before anything is parsed: an
        // ASCII 6.1 file's comment (its arrays, lines that begin with a comma, would not parse),
        // a binary one's header.
        {"ASCII 6.1 by its comment", "; FBX 6.1.0 project file\n; ----\nObjects:  {\n Model: \"Model::Box\", \"Mesh\" {\n  Vertices: 0,0,0,1,0,0\n,1,1,0\n }\n}\n",
         "FBX 6100 (ASCII, before 7.0) is not read -- export FBX 7", 6100},
        // Without its comment an ASCII file is known by the FBXVersion of the header block it
        // opens with (after blank and comment lines), nested blocks and all.
        {"ASCII 6.1 by its header", "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n"
                                    "\tCreationTimeStamp:  {\n\t\tVersion: 1000\n\t}\n"
                                    "\tFBXVersion: 6100\n}\nObjects:  {\n Model: \"Model::Box\", "
                                    "\"Mesh\" {\n  Vertices: 0,0,0,1,0,0\n,1,1,0\n }\n}\n",
         "FBX 6100 (ASCII, before 7.0) is not read -- export FBX 7", 6100},
        {"ASCII 6.0 by its header after comments", "\r\n; exported scene\n\nFBXHeaderExtension: {\r\n"
                                                  " FBXVersion: 6000\r\n}\r\n",
         "FBX 6000 (ASCII, before 7.0) is not read -- export FBX 7", 6000},
        {"a version only in a nested block", "FBXHeaderExtension: {\n Other: {\n  FBXVersion: 6100\n"
                                             " }\n}\nFBXVersion: 6100\n",
         "not an FBX file", 0},
        {"a header that is not first", "Objects: {\n}\nFBXHeaderExtension: {\n FBXVersion: 6100\n}\n",
         "not an FBX file", 0},
        {"binary 6.1", test::binary_fbx(6100, {{"Objects", {}, {}}}),
         "FBX 6100 (binary, before 7.0) is not read -- export FBX 7", 6100},
        {"big-endian binary 7.5", big_endian,
         "FBX 7500 is a big-endian binary file, which is not read -- export it again as a "
         "little-endian binary or an ASCII FBX 7",
         7500},
        {"indices that close nothing", "; FBX 7.4.0\nObjects: {\n Geometry: 1 {\n  Vertices: *9 {\n   a: 0,0,0,1,0,0,1,1,0\n  }\n  PolygonVertexIndex: *3 {\n   a: 0,1,2\n  }\n }\n}\n",
         "the file's polygon indices close no polygon", 0},
        {"every polygon refused", "; FBX 7.4.0\nObjects: {\n Geometry: 1 {\n  Vertices: *9 {\n   a: 0,0,0,1,0,0,1,1,0\n  }\n  PolygonVertexIndex: *3 {\n   a: 0,-2,7\n  }\n }\n}\n",
         "none of the file's polygons could be added (2 refused: fewer than three corners, "
         "corners that are not finite numbers or indices out of range)",
         0},
    };
    for (const auto& c : cases) {
        const FbxImported r = import_text(c.text);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.report.message, c.message) << c.name;
        EXPECT_EQ(r.report.version, c.version) << c.name;
        if (c.name != std::string("indices that close nothing") &&
            c.name != std::string("every polygon refused")) {
            EXPECT_EQ(r.report.meshes, 0u) << c.name;  // a Geometry without indices is not counted
        }
    }
    // A file that cannot be read leaves the caller's report as it was but for the reason.
    FbxImportReport report;
    report.polygons = 42;
    Mesh m;
    EXPECT_FALSE(import_fbx("/nonexistent/x.fbx", m, &report));
    EXPECT_EQ(report.polygons, 42u);
    EXPECT_FALSE(report.message.empty());
    // An ASCII file without a header reads as version 0; the geometry is appended to the mesh.
    FbxImported r = import_text("; FBX 7.5\nObjects: {\n" + kTriangle + "}\n");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.report.version, 0u);
    // A 7.x file without its comment is known by its header and read.
    FbxImported headed =
        import_text("FBXHeaderExtension: {\n FBXVersion: 7400\n}\nObjects: {\n" + kTriangle + "}\n");
    EXPECT_TRUE(headed.ok) << headed.report.message;
    EXPECT_EQ(headed.report.version, 7400u);
    EXPECT_EQ(headed.report.polygons, 1u);
}

}  // namespace
}  // namespace zelkor
