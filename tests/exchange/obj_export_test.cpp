// OBJ/MTL export: axis matrices, file stems, material names, the exact bytes of both files,
// shared texture coordinates, failures, and the round trip through the reader.
#include "exchange/obj_export.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>

#include "core/foundation/parallel.h"
#include "exchange/axes.h"
#include "exchange/obj_import.h"
#include "exchange_fixtures.h"

namespace zelkor {
namespace {

using test::read_bytes;
using test::ScratchDir;

Material named(const std::string& name) {
    Material m;
    m.name = name;
    return m;
}

// A unit square (face 0) and a triangle beside it (face 1).
Mesh square_and_triangle() {
    Mesh m = test::unit_square();
    const std::uint32_t e = m.add_vertex({2, 0, 0});
    m.add_triangle(1, e, 2);
    m.link_shared_edges();
    return m;
}

// ---------------- axes ----------------

TEST(ObjAxes, MatricesTurnTheUpAxisBothWays) {
    const Vec3 p{1.5f, -2.25f, 3.0f};
    const Vec3 z_up = y_up_to_z_up_matrix.transform_point(p);
    EXPECT_EQ(z_up.x, 1.5f);
    EXPECT_EQ(z_up.y, -3.0f);
    EXPECT_EQ(z_up.z, -2.25f);
    const Vec3 y_up = z_up_to_y_up_matrix.transform_point(p);
    EXPECT_EQ(y_up.x, 1.5f);
    EXPECT_EQ(y_up.y, 3.0f);
    EXPECT_EQ(y_up.z, 2.25f);
    const Vec3 back = y_up_to_z_up_matrix.transform_point(y_up);
    EXPECT_EQ(back.x, p.x);
    EXPECT_EQ(back.y, p.y);
    EXPECT_EQ(back.z, p.z);
    EXPECT_EQ(y_up_to_z_up_matrix.det3(), 1.0f);
    EXPECT_EQ(z_up_to_y_up_matrix.det3(), 1.0f);
}

// ---------------- names ----------------

TEST(ObjNames, FileStems) {
    EXPECT_EQ(obj_file_stem("house.obj"), "house");
    EXPECT_EQ(obj_file_stem("/a/b.c/house.final.obj"), "house.final");
    EXPECT_EQ(obj_file_stem("C:\\x\\model.OBJ"), "model");
    EXPECT_EQ(obj_file_stem("dir/noext"), "noext");
    EXPECT_EQ(obj_file_stem("dir.v2/noext"), "noext");
}

TEST(ObjNames, BaseNamesAreMadeSafe) {
    EXPECT_EQ(obj_material_base_name(named("Red Brick\tOld"), 3), "Red_Brick_Old");
    EXPECT_EQ(obj_material_base_name(named("a#b\x01\x7F" "c"), 3), "abc");
    EXPECT_EQ(obj_material_base_name(named("G\xC3\xB6" "ch"), 3), "G\xC3\xB6" "ch");
    EXPECT_EQ(obj_material_base_name(named("\x01#\x1F"), 12), "mat_12");
    EXPECT_EQ(obj_material_base_name(named(""), 0), "mat_0");
}

TEST(ObjNames, EveryIdGetsItsOwnNameForTheWholeExport) {
    ObjMaterialNames names;
    EXPECT_EQ(obj_material_name(named("Wood"), 5, names), "Wood");
    EXPECT_EQ(obj_material_name(named("Wood_7"), 6, names), "Wood_7");
    // The first suffix gives a taken name: suffixed again.
    EXPECT_EQ(obj_material_name(named("Wood"), 7, names), "Wood_7_7");
    EXPECT_EQ(obj_material_name(named("Wood"), 5, names), "Wood");
    EXPECT_EQ(obj_material_name(named("Other name"), 7, names), "Wood_7_7");
    // A first suffix that is free is kept.
    EXPECT_EQ(obj_material_name(named("Stone tile"), 8, names), "Stone_tile");
    EXPECT_EQ(obj_material_name(named("Stone_tile"), 9, names), "Stone_tile_9");
}

// ---------------- file bytes ----------------

TEST(ObjExportBytes, PlainMeshWithoutLibrary) {
    ScratchDir dir;
    Mesh m = square_and_triangle();
    m.add_vertex({512345.67f, 0.1f, -0.0f});  // loose vertices are written too
    m.add_vertex({1e-5f, 1e20f, 3.0f});
    ASSERT_TRUE(io::export_obj(dir.file("plain.obj"), m, nullptr));
    EXPECT_EQ(read_bytes(dir.file("plain.obj")),
              "# Zelkor OBJ export\r\n"
              "v 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\nv 0 1 0\r\nv 2 0 0\r\n"
              "v 512345.66 0.1 -0\r\nv 1e-05 1e+20 3\r\n"
              "f 1 2 3 4\r\nf 2 5 3\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("plain.mtl")));
    // An empty library writes the same.
    MaterialLibrary empty;
    ASSERT_TRUE(io::export_obj(dir.file("plain2.obj"), m, &empty));
    EXPECT_EQ(read_bytes(dir.file("plain2.obj")), read_bytes(dir.file("plain.obj")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("plain2.mtl")));
}

TEST(ObjExportBytes, MaterialsGroupsAndLibrary) {
    ScratchDir dir;
    Mesh m = square_and_triangle();
    const std::uint32_t f = m.add_vertex({3, 0, 0});
    const std::uint32_t g = m.add_vertex({3, 1, 0});
    m.add_triangle(4, f, g);
    m.set_face_material(0, 1);
    m.set_face_material(1, 0);
    m.set_face_material(2, 1);
    MaterialLibrary lib;
    lib.add(Material{});  // 0: defaults
    Material brick;
    brick.name = "Brick red";
    brick.albedo = {0.6f, 0.25f, 0.1f};
    brick.opacity = 0.5f;
    brick.roughness = 0.9f;
    brick.albedo_map = "textures/brick 1.png";
    lib.add(brick);
    lib.add(named("unused"));
    const std::string path = dir.file("house.final.obj");
    ASSERT_TRUE(io::export_obj(path, m, &lib));
    EXPECT_EQ(read_bytes(path),
              "# Zelkor OBJ export\r\nmtllib house.final.mtl\r\n"
              "v 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\nv 0 1 0\r\nv 2 0 0\r\nv 3 0 0\r\nv 3 1 0\r\n"
              "usemtl Brick_red\r\nf 1 2 3 4\r\nf 5 6 7\r\n"
              "usemtl mat_0\r\nf 2 5 3\r\n");
    EXPECT_EQ(read_bytes(dir.file("house.final.mtl")),
              "# Zelkor material library\r\n"
              "newmtl Brick_red\r\nKd 0.6 0.25 0.1\r\nKa 0.12 0.05 0.02\r\nNs 10\r\nd 0.5\r\n"
              "map_Kd textures/brick 1.png\r\n\r\n"
              "newmtl mat_0\r\nKd 0.8 0.8 0.8\r\nKa 0.16 0.16 0.16\r\nNs 160\r\nd 1\r\n\r\n");
}

TEST(ObjExportBytes, IdsWithoutMaterialGetNoUsemtl) {
    ScratchDir dir;
    Mesh m = square_and_triangle();
    m.set_face_material(1, 7);
    MaterialLibrary lib;
    lib.add(named("Only"));
    ASSERT_TRUE(io::export_obj(dir.file("m.obj"), m, &lib));
    const std::string obj = read_bytes(dir.file("m.obj"));
    EXPECT_NE(obj.find("usemtl Only\r\nf 1 2 3 4\r\nf 2 5 3\r\n"), std::string::npos) << obj;
    EXPECT_EQ(read_bytes(dir.file("m.mtl")).find("newmtl", 30), std::string::npos);
}

TEST(ObjExportBytes, TextureCoordinatesAreSharedAndExact) {
    ScratchDir dir;
    Mesh m = square_and_triangle();
    ASSERT_TRUE(m.set_face_uvs(0, {{0, 0}, {0.1f, 0}, {0.1f, 1}, {0, 1}}));
    // Face 1 reuses two pairs (one as -0) and holds a new one.
    ASSERT_TRUE(m.set_face_uvs(1, {{0.1f, -0.0f}, {0.123456789f, 0}, {0.1f, 1}}));
    ASSERT_TRUE(io::export_obj(dir.file("uv.obj"), m, nullptr));
    EXPECT_EQ(read_bytes(dir.file("uv.obj")),
              "# Zelkor OBJ export\r\n"
              "v 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\nv 0 1 0\r\nv 2 0 0\r\n"
              "vt 0 0\r\nvt 0.1 0\r\nvt 0.1 1\r\nvt 0 1\r\nvt 0.12345679 0\r\n"
              "f 1/1 2/2 3/3 4/4\r\nf 2/2 5/5 3/3\r\n");
}

TEST(ObjExportBytes, FacesWithoutCompleteUvsKeepPlainNumbers) {
    ScratchDir dir;
    Mesh m = square_and_triangle();
    ASSERT_TRUE(m.set_face_uvs(1, {{0.5f, 0.5f}, {1, 0}, {1, 1}}));
    m.clear_corner_uv(m.faces()[1].first_half_edge);
    ASSERT_TRUE(m.set_face_uvs(0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    ASSERT_TRUE(io::export_obj(dir.file("part.obj"), m, nullptr));
    const std::string obj = read_bytes(dir.file("part.obj"));
    EXPECT_NE(obj.find("f 1/1 2/2 3/3 4/4\r\nf 2 5 3\r\n"), std::string::npos) << obj;
}

TEST(ObjExportBytes, DeadElementsAreSkippedAndHiddenFacesWritten) {
    ScratchDir dir;
    Mesh m = square_and_triangle();
    m.hide_face(0);
    m.erase_face(1);
    m.vertices().write(4).alive = 0;
    ASSERT_TRUE(io::export_obj(dir.file("d.obj"), m, nullptr));
    EXPECT_EQ(read_bytes(dir.file("d.obj")),
              "# Zelkor OBJ export\r\nv 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\nv 0 1 0\r\n"
              "f 1 2 3 4\r\n");
}

// Over several chunks of faces and vertices: dead vertices leave no gap in the numbers, dead
// faces are skipped, and the groups follow the first appearance of their material across the
// whole mesh (one met first in a late chunk comes last), each group's faces ascending; the
// file is the one a plain walk over the mesh writes.
TEST(ObjExportBytes, LargeMeshesNumberVerticesAndGroupFacesAsOneWalk) {
    ScratchDir dir;
    Mesh m;
    const std::uint32_t n = 140'000;  // quads of a strip: 280,002 vertices
    for (std::uint32_t i = 0; i <= n; ++i) {
        m.add_vertex({float(i), 0, 0});
        m.add_vertex({float(i), 1, 0});
    }
    const auto material_of = [](std::uint32_t f) {
        return f < 1000 ? 5 : f < 131'000 ? (f % 2 ? 2 : 5) : (f % 3 ? 7 : 2);
    };
    for (std::uint32_t i = 0; i < n; ++i) {
        const auto f = m.add_quad(2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1);
        m.set_face_material(*f, material_of(i));
    }
    for (std::uint32_t f = 7; f < n; f += 9973) m.erase_face(f);
    for (std::uint32_t v = 11; v < 2 * (n + 1); v += 7919) m.vertices().write(v).alive = 0;
    MaterialLibrary lib;
    for (int k = 0; k < 8; ++k) lib.add(named("m" + std::to_string(k)));
    // The plain walk.
    std::string expected = "# Zelkor OBJ export\r\nmtllib big.mtl\r\n";
    std::vector<std::uint32_t> number(m.vertices().size(), 0);
    std::uint32_t next = 0;
    for (std::uint32_t v = 0; v < m.vertices().size(); ++v) {
        if (!m.vertices()[v].alive) continue;
        number[v] = ++next;
        expected += "v " + std::to_string(v / 2) + " " + std::to_string(v % 2) + " 0\r\n";
    }
    for (const int material : {5, 2, 7}) {
        expected += "usemtl m" + std::to_string(material) + "\r\n";
        for (std::uint32_t f = 0; f < n; ++f) {
            if (!m.faces()[f].alive || material_of(f) != material) continue;
            expected += "f";
            for (const std::uint32_t v : m.face_vertices(f)) expected += " " + std::to_string(number[v]);
            expected += "\r\n";
        }
    }
    for (const std::size_t threads : {std::size_t{1}, std::size_t{0}}) {
        SCOPED_TRACE(threads);
        std::optional<ParallelThreadLimit> limit;
        if (threads != 0) limit.emplace(threads);
        ASSERT_TRUE(io::export_obj(dir.file("big.obj"), m, &lib));
        ASSERT_TRUE(read_bytes(dir.file("big.obj")) == expected);
    }
}

// ---------------- failures ----------------

TEST(ObjExportFailures, UnwritablePlacesReportFalseAndKeepOldFiles) {
    ScratchDir dir;
    const Mesh m = square_and_triangle();
    EXPECT_FALSE(io::export_obj(dir.file("missing/x.obj"), m, nullptr));
    EXPECT_FALSE(io::export_obj("", m, nullptr));
    // The MTL target is a folder: the call fails and leaves no OBJ that names the library, nor
    // any temporary file; an OBJ that was there before stays as it was.
    std::filesystem::create_directory(dir.file("x.mtl"));
    MaterialLibrary lib;
    lib.add(Material{});
    EXPECT_FALSE(io::export_obj(dir.file("x.obj"), m, &lib));
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.obj")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
    test::write_bytes(dir.file("x.obj"), "old");
    EXPECT_FALSE(io::export_obj(dir.file("x.obj"), m, &lib));
    EXPECT_EQ(read_bytes(dir.file("x.obj")), "old");
}

// ---------------- round trip and chunked writing ----------------

TEST(ObjExportRoundTrip, ReaderGetsEveryBitBack) {
    ScratchDir dir;
    Mesh m;
    // Extremes within the model's coordinate range (1e12 m) come back bit for bit.
    const float xs[] = {512345.67f, 0.1f, -1e-7f, 9.9999998e11f, 1.17549435e-38f, -0.0f};
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 6; ++i) ids.push_back(m.add_vertex({xs[i], xs[(i + 1) % 6], float(i)}));
    m.add_triangle(ids[0], ids[1], ids[2]);
    m.add_triangle(ids[3], ids[4], ids[5]);
    ASSERT_TRUE(m.set_face_uvs(0, {{0.1f, 0.7f}, {1.0f / 3, 2.5e-9f}, {1e9f, -0.3f}}));
    ASSERT_TRUE(io::export_obj(dir.file("rt.obj"), m, nullptr));
    Mesh back;
    ASSERT_TRUE(import_obj(dir.file("rt.obj"), back));
    EXPECT_EQ(test::mesh_dump(back), test::mesh_dump(m));
}

// The texture numbers of a plain scan: faces in id order, corners in ring order, a pair equal
// (== on both floats, so -0 is 0; NaN equals nothing) to an earlier one reusing its number.
struct ScannedUvs {
    std::vector<Uv> pairs;
    std::vector<std::vector<std::uint32_t>> face_numbers;  // empty for a face without complete UVs
};

ScannedUvs scan_uvs(const Mesh& m) {
    ScannedUvs s;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> seen;
    const auto bits = [](float f) { return f == 0.0f ? 0u : std::bit_cast<std::uint32_t>(f); };
    std::vector<Uv> face;
    for (std::uint32_t f = 0; f < m.faces().size(); ++f) {
        s.face_numbers.emplace_back();
        if (!m.faces()[f].alive || !m.face_corner_uvs(f, face)) continue;
        for (const Uv& uv : face) {
            auto number = static_cast<std::uint32_t>(s.pairs.size() + 1);
            if (std::isnan(uv.u) || std::isnan(uv.v)) {
                s.pairs.push_back(uv);
            } else {
                const auto [it, fresh] = seen.emplace(std::pair{bits(uv.u), bits(uv.v)}, number);
                if (fresh) s.pairs.push_back(uv);
                number = it->second;
            }
            s.face_numbers.back().push_back(number);
        }
    }
    return s;
}

// What an exported OBJ says about texture coordinates: its "vt" pairs and, per "f" line, the
// texture number of each corner (none for plain corners).
ScannedUvs read_uvs(const std::string& obj) {
    ScannedUvs s;
    std::size_t at = 0;
    while (at < obj.size()) {
        const std::size_t end = obj.find("\r\n", at);
        const std::string line = obj.substr(at, end - at);
        at = end + 2;
        std::istringstream in(line.substr(std::min<std::size_t>(line.size(), 3)));
        if (line.starts_with("vt ")) {
            std::string u, v;
            in >> u >> v;
            Uv uv;
            std::from_chars(u.data(), u.data() + u.size(), uv.u);
            std::from_chars(v.data(), v.data() + v.size(), uv.v);
            if (u.find("nan") != std::string::npos) uv.u = std::nanf("");
            if (v.find("nan") != std::string::npos) uv.v = std::nanf("");
            s.pairs.push_back(uv);
        } else if (line.starts_with("f ")) {
            in.str(line.substr(2));
            s.face_numbers.emplace_back();
            std::string corner;
            while (in >> corner) {
                const std::size_t slash = corner.find('/');
                if (slash != std::string::npos) s.face_numbers.back().push_back(std::stoul(corner.substr(slash + 1)));
            }
        }
    }
    return s;
}

// A grid over several chunks of corners whose UVs mostly follow the vertices, with seams (a
// vertex's corners holding different pairs, the first corner's pair not the most common), the
// same pair at many vertices, -0 beside 0, NaN pairs and faces without complete UVs: the
// numbers are those of the plain scan on one thread and on all.
TEST(ObjExportBytes, TextureNumbersAreThoseOfAPlainScanOnAnyThreadCount) {
    ScratchDir dir;
    Mesh m;
    const int n = 150;  // 22,500 quads: 90,000 corners
    for (int r = 0; r <= n; ++r) {
        for (int c = 0; c <= n; ++c) m.add_vertex({float(c), float(r), 0});
    }
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            const std::uint32_t a = r * (n + 1) + c;
            const auto f = m.add_quad(a, a + 1, a + n + 2, a + n + 1);
            std::vector<Uv> uv;
            for (const auto& [dc, dr] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
                // Pairs repeat every 9 columns; a seam every 7th column and every 5th row.
                float u = float((c + dc) % 9) * 0.125f, v = float(r + dr) * 0.5f;
                if (c % 7 == 3) u += 100.0f;
                if (r % 5 == 1 && dr == 0) v = -v - 1.0f;
                if ((c + r) % 13 == 0 && u == 0.0f) u = -0.0f;
                if ((c * 31 + r) % 97 == 0 && dc == 1) v = std::nanf("");
                uv.push_back({u, v});
            }
            ASSERT_TRUE(m.set_face_uvs(*f, uv));
            if ((c + 2 * r) % 29 == 0) m.clear_corner_uv(m.faces()[*f].first_half_edge);
        }
    }
    const ScannedUvs expected = scan_uvs(m);
    for (const std::size_t threads : {std::size_t{1}, std::size_t{0}}) {
        SCOPED_TRACE(threads);
        std::optional<ParallelThreadLimit> limit;
        if (threads != 0) limit.emplace(threads);
        ASSERT_TRUE(io::export_obj(dir.file("uv.obj"), m, nullptr));
        const ScannedUvs written = read_uvs(read_bytes(dir.file("uv.obj")));
        ASSERT_EQ(written.pairs.size(), expected.pairs.size());
        for (std::size_t i = 0; i < expected.pairs.size(); ++i) {
            const Uv a = written.pairs[i], b = expected.pairs[i];
            ASSERT_TRUE(std::bit_cast<std::uint32_t>(a.u) == std::bit_cast<std::uint32_t>(b.u) ||
                        (std::isnan(a.u) && std::isnan(b.u)))
                << i;
            ASSERT_TRUE(std::bit_cast<std::uint32_t>(a.v) == std::bit_cast<std::uint32_t>(b.v) ||
                        (std::isnan(a.v) && std::isnan(b.v)))
                << i;
        }
        ASSERT_EQ(written.face_numbers, expected.face_numbers);
    }
}

TEST(ObjExportRoundTrip, LargeMeshesWriteTheSameBytesOnOneThread) {
    ScratchDir dir;
    Mesh m;
    const int n = 300;  // 90,601 vertices and 90,000 faces: several blocks of lines
    for (int r = 0; r <= n; ++r) {
        for (int c = 0; c <= n; ++c) m.add_vertex({c * 0.1f, r * 0.37f, float(c * r) * 1e-3f});
    }
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            const std::uint32_t a = r * (n + 1) + c;
            const auto f = m.add_quad(a, a + 1, a + n + 2, a + n + 1);
            m.set_face_uvs(*f, {{c * 0.1f, r * 0.1f}, {c * 0.1f + 0.1f, r * 0.1f},
                                {c * 0.1f + 0.1f, r * 0.1f + 0.1f}, {c * 0.1f, r * 0.1f + 0.1f}});
            m.set_face_material(*f, (r + c) % 3);
        }
    }
    MaterialLibrary lib = default_material_library();
    ASSERT_TRUE(io::export_obj(dir.file("par.obj"), m, &lib));
    {
        ParallelThreadLimit one(1);
        ASSERT_TRUE(io::export_obj(dir.file("ser.obj"), m, &lib));
    }
    EXPECT_EQ(read_bytes(dir.file("par.obj")).substr(40),
              read_bytes(dir.file("ser.obj")).substr(40));
    Mesh back;
    ASSERT_TRUE(import_obj(dir.file("par.obj"), back));
    EXPECT_EQ(back.count_alive_faces(), std::uint64_t(n) * n);
    EXPECT_EQ(back.count_alive_vertices(), std::uint64_t(n + 1) * (n + 1));
}

}  // namespace
}  // namespace zelkor
