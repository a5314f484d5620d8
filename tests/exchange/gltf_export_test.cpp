// glTF/GLB export: the exact JSON text and binary bytes, vertex sharing, material primitives,
// shown faces only, the buffer URI, failures, and the round trip through the reader.
#include "exchange/gltf_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

#include "core/edit/triangle_corners.h"
#include "core/foundation/parallel.h"
#include "exchange/gltf_import.h"
#include "exchange_fixtures.h"

namespace zelkor {
namespace {

using test::read_bytes;
using test::ScratchDir;
using test::unit_square;

// Copies the four bytes with memcpy, so the offset needs no alignment (the GLB test reads at 20 +
// padded). The value is in the host's byte order, so the GLB expectations hold on a little-endian
// host. There is no bounds check: the caller makes sure four bytes follow the offset.
std::uint32_t u32_at(const std::string& s, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

// The byte counts follow from the square: 4 positions of 12 bytes give 48, 6 indices of 4 bytes
// give 24, together 72, and the indices start at 48. The buffer URI ties this text to an export
// named sq.gltf. Lines end in a bare LF here; each test adapts that to its format.
const char* kSquareJson =
    "{\n"
    "  \"asset\": {\"version\": \"2.0\", \"generator\": \"Zelkor\"},\n"
    "  \"buffers\": [{\"byteLength\": 72, \"uri\": \"sq.gltf.bin\"}],\n"
    "  \"bufferViews\": [{\"buffer\": 0, \"byteOffset\": 0, \"byteLength\": 48, \"target\": 34962},\n"
    "                   {\"buffer\": 0, \"byteOffset\": 48, \"byteLength\": 24, \"target\": 34963}],\n"
    "  \"accessors\": [{\"bufferView\": 0, \"componentType\": 5126, \"count\": 4, \"type\": \"VEC3\", "
    "\"max\": [1,1,0], \"min\": [0,0,0]},\n"
    "                 {\"bufferView\": 1, \"componentType\": 5125, \"count\": 6, \"type\": \"SCALAR\"}],\n"
    "  \"meshes\": [{\"primitives\": [{\"attributes\": {\"POSITION\": 0}, \"indices\": 1, \"mode\": 4}]}],\n"
    "  \"nodes\": [{\"mesh\": 0}],\n"
    "  \"scenes\": [{\"nodes\": [0]}],\n"
    "  \"scene\": 0\n"
    "}\n";

// Expects bare LF line ends. Text that already holds CRLF would come out as CR CR LF.
std::string with_crlf(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// ---------------- bytes ----------------

TEST(GltfExportBytes, SquareAsGltfAndBin) {
    ScratchDir dir;
    ASSERT_TRUE(io::export_gltf(dir.file("sq.gltf"), unit_square(), nullptr));
    // The comparison is byte for byte, so spacing, member order, number format and the CRLF line
    // ends of the .gltf text are all part of the expectation.
    EXPECT_EQ(read_bytes(dir.file("sq.gltf")), with_crlf(kSquareJson));
    const std::string bin = read_bytes(dir.file("sq.gltf.bin"));
    // Must stop the test on a wrong size, since the memcpy and memcmp below read all 72 bytes
    // without checking.
    ASSERT_EQ(bin.size(), 72u);
    float p[12];
    std::memcpy(p, bin.data(), 48);
    const float expect[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    // memcmp compares bits, so a -0 written in place of 0 fails here although == would accept it.
    EXPECT_EQ(std::memcmp(p, expect, 48), 0);
    // The quad splits along the diagonal from corner 0 to corner 2, and both triangles start at
    // corner 0.
    const std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_EQ(std::memcmp(bin.data() + 48, idx, 24), 0);
}

TEST(GltfExportBytes, SquareAsGlb) {
    ScratchDir dir;
    ASSERT_TRUE(io::export_glb(dir.file("sq.glb"), unit_square(), nullptr));
    const std::string glb = read_bytes(dir.file("sq.glb"));
    std::string json = kSquareJson;
    const std::string uri = ", \"uri\": \"sq.gltf.bin\"";
    // The JSON inside a GLB is the same text with LF line ends and no buffer URI, because the
    // buffer is the file's own binary chunk. The erased piece must match kSquareJson exactly: if
    // find returned npos, erase would throw.
    json.erase(json.find(uri), uri.size());
    // Rounds up to a multiple of 4 by integer division: a length of 701 gives 704 / 4 * 4 = 704,
    // and 704 stays 704.
    const std::size_t padded = (json.size() + 3) / 4 * 4;
    // The 28 fixed bytes are the 12-byte file header and two chunk headers of 8 bytes each. The 72
    // bytes of binary data are already a multiple of 4 and need no padding.
    ASSERT_EQ(glb.size(), 28 + padded + 72);
    EXPECT_EQ(u32_at(glb, 0), 0x46546C67u);
    EXPECT_EQ(u32_at(glb, 4), 2u);
    // The length in the header counts the whole file, headers and padding included.
    EXPECT_EQ(u32_at(glb, 8), glb.size());
    EXPECT_EQ(u32_at(glb, 12), padded);
    EXPECT_EQ(u32_at(glb, 16), 0x4E4F534Au);
    // The padding is spaces and belongs to the chunk, so the chunk length checked above is the
    // padded one.
    EXPECT_EQ(glb.substr(20, padded), json + std::string(padded - json.size(), ' '));
    EXPECT_EQ(u32_at(glb, 20 + padded), 72u);
    EXPECT_EQ(u32_at(glb, 24 + padded), 0x004E4942u);
    // The lambda exports the square as .gltf first and then returns the path of the buffer file,
    // so the binary chunk is compared with a file that exists by then. It uses EXPECT_TRUE because
    // ASSERT_TRUE returns without a value and cannot stand in a lambda that returns a string.
    EXPECT_EQ(glb.substr(28 + padded), read_bytes([&] {
                  EXPECT_TRUE(io::export_gltf(dir.file("sq.gltf"), unit_square(), nullptr));
                  return dir.file("sq.gltf.bin");
              }()));
}

TEST(GltfExportBytes, JsonPaddingIsOneToThreeSpacesOrNone) {
    ScratchDir dir;
    // Names of four lengths move the JSON length through all four remainders.
    for (int extra = 0; extra < 4; ++extra) {
        MaterialLibrary lib;
        Material m;
        // Gives "n", "nx", "nxx" and "nxxx", so the JSON grows by one byte each pass.
        m.name = "n" + std::string(static_cast<std::size_t>(extra), 'x');
        lib.add(m);
        GltfBuffers b;
        // The JSON is built a second time outside the exporter to learn its unpadded length. Mesh,
        // library, grouping by material and the empty URI must match what export_glb uses, or the
        // lengths below are not comparable.
        ASSERT_TRUE(build_gltf_buffers(unit_square(), b, true));
        const std::string json = write_gltf_json(b, "", &lib);
        ASSERT_TRUE(io::export_glb(dir.file("p.glb"), unit_square(), &lib));
        const std::string glb = read_bytes(dir.file("p.glb"));
        const std::uint32_t j = u32_at(glb, 12);
        EXPECT_EQ(j % 4, 0u);
        // The outer remainder turns 4 into 0 when the length already fits: a length of 8 gives (4
        // - 0) % 4 = 0, a length of 9 gives 3.
        EXPECT_EQ(j - json.size(), (4 - json.size() % 4) % 4);
    }
}

TEST(GltfExportBytes, BoundsAndCoordinatesKeepEveryBit) {
    Mesh m;
    // One vertex can supply both a minimum and a maximum: the second has the smallest x (-1e-7)
    // and the largest y (2) and z (1e20). The smallest z is the -0 of the third.
    m.add_triangle(m.add_vertex({512345.67f, -0.1f, 3}), m.add_vertex({-1e-7f, 2, 1e20f}),
                   m.add_vertex({0.3f, 1e-40f, -0.0f}));
    GltfBuffers b;
    ASSERT_TRUE(build_gltf_buffers(m, b, false));
    const std::string json = write_gltf_json(b, "", nullptr);
    // Numbers are written with just enough digits to read back as the same float, so 512345.67f,
    // whose nearest float is 512345.65625, appears as 512345.66. The minus sign of -0 is kept as
    // well.
    EXPECT_NE(json.find("\"max\": [512345.66,2,1e+20], \"min\": [-1e-07,-0.1,-0]"),
              std::string::npos)
        << json;
}

// ---------------- vertex sharing ----------------

TEST(GltfExportSharing, FiveFloatKeysDecideWhatIsShared) {
    Mesh m;
    const std::uint32_t a = m.add_vertex({0, 0, 0});
    const std::uint32_t b = m.add_vertex({1, 0, 0});
    const std::uint32_t c = m.add_vertex({1, 1, 0});
    const std::uint32_t d = m.add_vertex({0, 1, 0});
    const std::uint32_t e = m.add_vertex({2, 0, 0});
    m.add_triangle(a, b, c);
    m.add_triangle(b, e, c);
    m.add_triangle(a, c, d);
    GltfBuffers plain;
    ASSERT_TRUE(build_gltf_buffers(m, plain, false));
    EXPECT_EQ(plain.positions.size(), 5u);
    // Numbers follow the first corner that uses a vertex, not the mesh's vertex ids: e comes up in
    // the second triangle and gets 3, d in the third and gets 4, the reverse of the order they
    // were added in.
    EXPECT_EQ(plain.indices, (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2, 0, 2, 4}));
    EXPECT_TRUE(plain.texture_coordinates.empty());

    // Corner (1, 0, 0) gets two different UVs; (0, 0, 0) gets +0 and -0, which are one key.
    ASSERT_TRUE(m.set_face_uvs(0, {{0, 0}, {1, 0}, {1, 1}}));
    // Vertex b had (1, 0) on face 0 and has (5, 5) here, so it gets a second glTF vertex. Vertex c
    // keeps (1, 1) and stays shared.
    ASSERT_TRUE(m.set_face_uvs(1, {{5, 5}, {2, 0}, {1, 1}}));
    ASSERT_TRUE(m.set_face_uvs(2, {{0, -0.0f}, {1, 1}, {0, 1}}));
    GltfBuffers uv;
    ASSERT_TRUE(build_gltf_buffers(m, uv, false));
    EXPECT_EQ(uv.positions.size(), 6u);
    // The second triangle now reads 3, 4, 2: a new vertex for b with its other UV, then e, then
    // the shared c. The third finds a again as 0 despite the -0 in its UV, and d becomes 5.
    EXPECT_EQ(uv.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 2, 0, 2, 5}));
    ASSERT_EQ(uv.texture_coordinates.size(), 6u);
    EXPECT_EQ(uv.texture_coordinates[3].u, 5.0f);
}

TEST(GltfExportSharing, NotANumberIsNeverShared) {
    Mesh m;
    const float nan = std::nanf("");
    const std::uint32_t a = m.add_vertex({nan, 0, 0});
    const std::uint32_t b = m.add_vertex({1, 0, 0});
    const std::uint32_t c = m.add_vertex({1, 1, 0});
    const std::uint32_t d = m.add_vertex({0, 1, 0});
    m.add_triangle(a, b, c);
    m.add_triangle(a, c, d);
    GltfBuffers buf;
    ASSERT_TRUE(build_gltf_buffers(m, buf, false));
    // The six corners name four mesh vertices, but a has a NaN and is written once per corner: a,
    // b, c, a again, d. Sharing by vertex id or by equal bits would give 4.
    EXPECT_EQ(buf.positions.size(), 5u);
}

// The numbering a lookup per corner gives: corners with equal positions (== on each float, so
// +0 and -0 alike) share the number of the first; NaN shares with nothing.
std::vector<std::uint32_t> numbers_by_corner(const std::vector<Vec3>& corners) {
    std::vector<std::uint32_t> numbers;
    std::vector<Vec3> seen;
    for (const Vec3& p : corners) {
        // Starts at the number a new position would get, and a match below replaces it. If no
        // match is found, n still equals seen.size() and the position is added. A NaN fails each
        // ==, so its corner takes this path every time.
        std::uint32_t n = static_cast<std::uint32_t>(seen.size());
        for (std::uint32_t i = 0; i < seen.size(); ++i)
            if (seen[i].x == p.x && seen[i].y == p.y && seen[i].z == p.z) {
                n = i;
                break;
            }
        if (n == seen.size()) seen.push_back(p);
        numbers.push_back(n);
    }
    return numbers;
}

// Separate vertices that sit at one point (a face drawn twice, a seam not welded, +0 beside
// -0) share one glTF vertex, numbered where their first corner comes, exactly as a lookup per
// corner would number them; the corners name the same triangles the triangle arrays hold.
TEST(GltfExportSharing, VerticesAtOnePointShareAsALookupPerCornerWould) {
    struct Case {
        const char* what;
        // Each case carries a function that builds its mesh, so the loop below makes one fresh
        // mesh per case.
        std::function<Mesh()> make;
    };
    const Case cases[] = {
        {"two squares on their own vertices, one edge over the other",
         [] {
             Mesh m = unit_square();
             // a and d repeat the positions of the square's vertices 1 and 2, so the mesh has 8
             // vertices but 6 distinct points.
             const std::uint32_t a = m.add_vertex({1, 0, 0}), b = m.add_vertex({2, 0, 0});
             const std::uint32_t c = m.add_vertex({2, 1, 0}), d = m.add_vertex({1, 1, 0});
             m.add_quad(a, b, c, d);
             return m;
         }},
        {"a face drawn twice, later vertices first",
         [] {
             Mesh m;
             const std::uint32_t a = m.add_vertex({0, 0, 1}), b = m.add_vertex({3, 0, 1});
             const std::uint32_t c = m.add_vertex({3, 2, 1});
             const std::uint32_t c2 = m.add_vertex({3, 2, 1}), b2 = m.add_vertex({3, 0, 1});
             const std::uint32_t a2 = m.add_vertex({0, 0, 1});
             // The copies added last are drawn first, so c2, b2, a2 get 0, 1, 2 and the second
             // triangle reads 2, 1, 0. Numbering by vertex id would give a different order.
             m.add_triangle(c2, b2, a2);
             m.add_triangle(a, b, c);
             return m;
         }},
        {"+0 beside -0, and an L-shaped face cut into triangles",
         [] {
             Mesh m;
             const std::uint32_t z = m.add_vertex({0, 0, 0}), nz = m.add_vertex({-0.0f, 0, -0.0f});
             const std::uint32_t p = m.add_vertex({2, 0, 0}), q = m.add_vertex({2, 1, 0});
             const std::uint32_t r = m.add_vertex({1, 1, 0}), t = m.add_vertex({1, 2, 0});
             const std::uint32_t u = m.add_vertex({0, 2, 0}), w = m.add_vertex({0, -1, 0});
             // The face turns inward at r, so its six corners are cut as a concave polygon into
             // four triangles.
             m.add_ngon({z, p, q, r, t, u});
             m.add_triangle(nz, w, p);
             return m;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Mesh m = c.make();
        std::vector<Vec3> corners, normals;
        std::vector<std::uint32_t> materials;
        m.build_triangle_arrays(corners, normals, materials);
        TriangleCorners ids;
        build_triangle_corners(m, ids, false);
        // Both arrays are indexed by the same k below, so a length mismatch has to end the test
        // here.
        ASSERT_EQ(ids.vertices.size(), corners.size());
        for (std::size_t k = 0; k < corners.size(); ++k) {
            const Vec3 p = m.vertices()[ids.vertices[k]].position();
            EXPECT_TRUE(p.x == corners[k].x && p.y == corners[k].y && p.z == corners[k].z) << k;
        }
        EXPECT_EQ(ids.materials, materials);
        GltfBuffers b;
        ASSERT_TRUE(build_gltf_buffers(m, b, false));
        EXPECT_EQ(b.indices, numbers_by_corner(corners));
        // The highest index plus one must equal the number of positions, which catches both an
        // index past the end and trailing positions that no corner uses.
        const std::uint32_t count = *std::max_element(b.indices.begin(), b.indices.end()) + 1;
        ASSERT_EQ(b.positions.size(), count);
        for (std::size_t k = 0; k < corners.size(); ++k) {
            const Vec3 p = b.positions[b.indices[k]];
            // Compared with == and not by bits, because a shared vertex holds the position of one
            // of its corners: it may have +0 where this corner has -0.
            EXPECT_TRUE(p.x == corners[k].x && p.y == corners[k].y && p.z == corners[k].z) << k;
        }
    }
}

// A grid large enough for several chunks of corners, drawn once more over part of itself on
// vertices of its own listed in reverse (so vertex ids and first corners disagree), with
// +0 beside -0 and a seam of duplicate positions: the numbers are those of one lookup per
// corner, on any number of threads.
TEST(GltfExportSharing, LargeMeshesShareAsALookupPerCornerWouldOnAnyThreadCount) {
    Mesh m;
    const int n = 260;  // 135,200 triangles: 405,600 corners
    // Column 0 holds +0 on even rows and -0 on odd ones. The copied rows further down have +0
    // there throughout, so on odd rows the two zeros must meet in one vertex.
    for (int r = 0; r <= n; ++r) {
        for (int c = 0; c <= n; ++c)
            m.add_vertex({c == 0 ? (r % 2 ? -0.0f : 0.0f) : c * 0.5f, r * 0.25f, 0});
    }
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            // Vertex ids run row by row with n + 1 = 261 per row, so row 1, column 2 is 263 and
            // the vertex diagonally across the cell is a + n + 2.
            const std::uint32_t a = r * (n + 1) + c;
            m.add_quad(a, a + 1, a + n + 2, a + n + 1);
        }
    }
    // The first 40 rows once more, on fresh vertices added last row first.
    std::vector<std::uint32_t> copy((n + 1) * 41);
    // 40 rows of faces need 41 rows of vertices. Row 40 is added first and gets ids from 261 * 261
    // = 68,121 on, while row 0 gets the highest, starting at 78,561. The copy array still finds
    // them by row and column.
    for (int r = 40; r >= 0; --r) {
        for (int c = 0; c <= n; ++c) copy[r * (n + 1) + c] = m.add_vertex({c * 0.5f, r * 0.25f, 0});
    }
    for (int r = 0; r < 40; ++r) {
        for (int c = 0; c < n; ++c) {
            const std::uint32_t a = r * (n + 1) + c;
            // The corners start from the upper row and run the other way round than in the grid.
            // These 20,800 extra triangles bring the mesh to 468,000 corners, yet add no new
            // position: 68,121 distinct points remain.
            m.add_quad(copy[a + n + 1], copy[a + n + 2], copy[a + 1], copy[a]);
        }
    }
    std::vector<Vec3> corners, normals;
    std::vector<std::uint32_t> materials;
    m.build_triangle_arrays(corners, normals, materials);
    // One lookup per corner, keyed by the bits with -0 read as +0.
    std::vector<std::uint32_t> expected;
    // A map, because the linear search of numbers_by_corner would take far too long on this many
    // corners.
    std::map<std::array<std::uint32_t, 3>, std::uint32_t> seen;
    // Both zeros equal 0.0f and so give the key 0. Keying by bits would also let equal NaNs share,
    // which does not matter here since the mesh has none.
    const auto bits = [](float f) { return f == 0.0f ? 0u : std::bit_cast<std::uint32_t>(f); };
    // The second argument to emplace is the map's size before insertion, which is the next free
    // number. For a position already present, emplace leaves the stored number alone.
    for (const Vec3& p : corners) {
        const auto [it, fresh] =
            seen.emplace(std::array<std::uint32_t, 3>{bits(p.x), bits(p.y), bits(p.z)},
                         static_cast<std::uint32_t>(seen.size()));
        expected.push_back(it->second);
    }
    // Here 0 means that no limit is set, so the second pass runs with the default thread count.
    for (const std::size_t threads : {std::size_t{1}, std::size_t{0}}) {
        SCOPED_TRACE(threads);
        // Declared inside the loop so that a limit lasts for one pass and is gone before the next.
        std::optional<ParallelThreadLimit> limit;
        if (threads != 0) limit.emplace(threads);
        GltfBuffers b;
        ASSERT_TRUE(build_gltf_buffers(m, b, false));
        // ASSERT and not EXPECT, here and in the loop below: one wrong number could otherwise
        // print a failure for each of several hundred thousand corners.
        ASSERT_EQ(b.indices, expected);
        ASSERT_EQ(b.positions.size(), seen.size());
        for (std::size_t k = 0; k < corners.size(); ++k) {
            const Vec3 p = b.positions[b.indices[k]];
            ASSERT_TRUE(p.x == corners[k].x && p.y == corners[k].y && p.z == corners[k].z) << k;
        }
    }
}

// ---------------- materials ----------------

// Two unit squares side by side, the second one's face on material 1, UVs on both.
Mesh two_material_mesh() {
    Mesh m = unit_square();
    const std::uint32_t e = m.add_vertex({2, 0, 0});
    const std::uint32_t f = m.add_vertex({2, 1, 0});
    // Reuses vertices 1 and 2 of the square, so the two faces share an edge and the mesh has 6
    // vertices.
    const auto g = m.add_quad(1, e, f, 2);
    // The first face gets material 1 and the second material 0, so order of appearance and order
    // of ids differ and a test can tell them apart.
    m.set_face_material(0, 1);
    m.set_face_material(*g, 0);
    m.set_face_uvs(0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // The same four UVs as on the first face, so the shared vertices carry different ones: vertex
    // 1 has (1, 0) there and (0, 0) here. Each of the two is split, which gives 8 glTF vertices
    // from 6.
    m.set_face_uvs(*g, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    return m;
}

TEST(GltfExportMaterials, OnePrimitivePerMaterialInFirstAppearanceOrder) {
    MaterialLibrary lib;
    Material plaster;
    plaster.id = "mat_plaster";
    plaster.name = "";  // the key stands in for an empty display name
    lib.add(plaster);
    Material glass;
    glass.name = "Glass \"clear\"";
    glass.albedo = {0.1f, 0.2f, 0.3f};
    glass.opacity = 0.5f;
    glass.metallic = 0.25f;
    glass.roughness = 0.05f;
    lib.add(glass);
    GltfBuffers b;
    ASSERT_TRUE(build_gltf_buffers(two_material_mesh(), b, true));
    ASSERT_EQ(b.primitives.size(), 2u);
    // This is the id in the library, 1 for the glass. In the JSON the same primitive says
    // "material": 0, an index into the materials as written.
    EXPECT_EQ(b.primitives[0].material, 1u);
    EXPECT_EQ(b.primitives[1].first_index, 6u);
    const std::string json = write_gltf_json(b, "", &lib);
    // The second primitive starts at index 6, which is byte 6 * 4 = 24 of the index view. The UV
    // accessor comes after one index accessor per primitive, hence number 3.
    EXPECT_NE(json.find("\n                 {\"bufferView\": 1, \"byteOffset\": 24, "
                        "\"componentType\": 5125, \"count\": 6, \"type\": \"SCALAR\"},\n"
                        "                 {\"bufferView\": 2, \"componentType\": 5126, "
                        "\"count\": 8, \"type\": \"VEC2\"}],\n"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("  \"meshes\": [{\"primitives\": [{\"attributes\": {\"POSITION\": 0, "
                        "\"TEXCOORD_0\": 3}, \"indices\": 1, \"material\": 0, \"mode\": 4},\n"
                        "                               {\"attributes\": {\"POSITION\": 0, "
                        "\"TEXCOORD_0\": 3}, \"indices\": 2, \"material\": 1, \"mode\": 4}]}],\n"),
              std::string::npos)
        << json;
    // Materials are listed in the order of the primitives, so the glass comes before the plaster
    // although it was added later. The quotes in its name are escaped, and the opaque material has
    // no alphaMode member.
    EXPECT_NE(json.find("  \"materials\": [{\"name\": \"Glass \\\"clear\\\"\", \"doubleSided\": "
                        "true, \"pbrMetallicRoughness\": {\"baseColorFactor\": [0.1, 0.2, 0.3, "
                        "0.5], \"metallicFactor\": 0.25, \"roughnessFactor\": 0.05}, "
                        "\"alphaMode\": \"BLEND\"},\n"
                        "                {\"name\": \"mat_plaster\", \"doubleSided\": true, "
                        "\"pbrMetallicRoughness\": {\"baseColorFactor\": [0.8, 0.8, 0.8, 1], "
                        "\"metallicFactor\": 0, \"roughnessFactor\": 0.6}}],\n"),
              std::string::npos)
        << json;
}

TEST(GltfExportMaterials, AlphaBlendOnlyBelowNearlyOpaque) {
    // One value below the limit, the limit itself and one above. The comparison is strict, so
    // 0.999f itself is written without blending.
    for (float opacity : {0.5f, 0.999f, 1.0f}) {
        MaterialLibrary lib;
        Material m;
        m.opacity = opacity;
        lib.add(m);
        GltfBuffers b;
        ASSERT_TRUE(build_gltf_buffers(unit_square(), b, true));
        const bool blend = write_gltf_json(b, "", &lib).find("BLEND") != std::string::npos;
        EXPECT_EQ(blend, opacity < 0.999f) << opacity;
    }
}

TEST(GltfExportMaterials, EmptyLibraryAndUnknownIdsGetDefaults) {
    MaterialLibrary empty;
    GltfBuffers b;
    ASSERT_TRUE(build_gltf_buffers(two_material_mesh(), b, true));
    // The faces name ids 1 and 0, which the empty library does not hold, so the names are made
    // from the ids and the other values are defaults.
    const std::string json = write_gltf_json(b, "", &empty);
    EXPECT_NE(json.find("[{\"name\": \"material 1\", \"doubleSided\": true, "
                        "\"pbrMetallicRoughness\": {\"baseColorFactor\": [0.8, 0.8, 0.8, 1], "
                        "\"metallicFactor\": 0, \"roughnessFactor\": 0.6}},\n"
                        "                {\"name\": \"material 0\""),
              std::string::npos)
        << json;
    // A null library: one primitive, no materials.
    GltfBuffers plain;
    ASSERT_TRUE(build_gltf_buffers(two_material_mesh(), plain, false));
    const std::string none = write_gltf_json(plain, "", nullptr);
    EXPECT_EQ(none.find("materials"), std::string::npos);
    // Without a library the UVs are still written. With a single index accessor, theirs is number
    // 2 instead of 3.
    EXPECT_NE(none.find("\"TEXCOORD_0\": 2}, \"indices\": 1, \"mode\": 4}"), std::string::npos);
}

// ---------------- shown faces, names, failures ----------------

TEST(GltfExportFaces, HiddenFacesAndLayersAreLeftOut) {
    ScratchDir dir;
    Mesh m = two_material_mesh();
    m.hide_face(0);
    GltfBuffers b;
    ASSERT_TRUE(build_gltf_buffers(m, b, false));
    // Two triangles of the second face remain.
    EXPECT_EQ(b.indices.size(), 6u);
    // Face 1 is the last one showing. With its layer hidden nothing is left to write, and the
    // export fails before any file appears, as the empty directory confirms.
    m.set_face_layer(1, 3);
    m.set_layer_visible(3, false);
    EXPECT_FALSE(io::export_gltf(dir.file("h.gltf"), m, nullptr));
    EXPECT_FALSE(io::export_glb(dir.file("h.glb"), m, nullptr));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(GltfExportFaces, BufferUriIsPercentEncodedAndReadBack) {
    // The two UTF-8 bytes of the accented letter are encoded one by one, and the percent sign
    // itself becomes %25, so that decoding gives the same name back.
    EXPECT_EQ(gltf_uri_encode("a b#c%d\xC3\xA9.bin"), "a%20b%23c%25d%C3%A9.bin");
    EXPECT_EQ(gltf_uri_encode("plain-name_1.gltf.bin"), "plain-name_1.gltf.bin");
    ScratchDir dir;
    const std::string path = dir.file("my house #2 100%\xC3\xA9.gltf");
    ASSERT_TRUE(io::export_gltf(path, unit_square(), nullptr));
    EXPECT_NE(read_bytes(path).find("\"uri\": \"my%20house%20%232%20100%25%C3%A9.gltf.bin\""),
              std::string::npos);
    // The reader finds the buffer by its decoded name, not through the fallback.
    std::filesystem::rename(path, dir.file("other.gltf"));
    Mesh back;
    ASSERT_TRUE(io::import_gltf(dir.file("other.gltf"), back));
    // The one quad comes back as two faces because glTF stores triangles.
    EXPECT_EQ(back.count_alive_faces(), 2u);
}

// The glTF buffers triangulate as the STL writer does: a quad that crosses itself gives the two
// triangles of the diagonal that keeps the most area.
TEST(GltfExportFaces, ASelfCrossingQuadGivesTwoTriangles) {
    Mesh m;
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 1, 0}, Vec3{2, 0, 0}, Vec3{2, 1, 0}}) m.add_vertex(p);
    ASSERT_TRUE(m.add_quad(0, 1, 2, 3).has_value());
    TriangleCorners corners;
    build_triangle_corners(m, corners, false);
    // Cutting from 0 to 2 gives two triangles of area 1, together 2. Cutting from 1 to 3 gives two
    // of 0.5, together 1. The first cut keeps more area, even though its two triangles wind in
    // opposite directions.
    EXPECT_EQ(corners.vertices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
}

TEST(GltfExportFaces, UnwritablePlacesFail) {
    ScratchDir dir;
    EXPECT_FALSE(io::export_gltf(dir.file("no/such.gltf"), unit_square(), nullptr));
    EXPECT_FALSE(io::export_glb(dir.file("no/such.glb"), unit_square(), nullptr));
    EXPECT_FALSE(io::export_glb("", unit_square(), nullptr));
    // A directory with the target's name blocks the .gltf while its buffer file, x.gltf.bin, could
    // still be created, so this case exercises the cleanup of a half-finished export.
    std::filesystem::create_directory(dir.file("x.gltf"));
    EXPECT_FALSE(io::export_gltf(dir.file("x.gltf"), unit_square(), nullptr));
    // A failed export leaves nothing it wrote: no buffer file beside the place it failed, and
    // no temporary file.
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.gltf.bin")));
    // The one entry left is the directory made above.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

// ---------------- round trip ----------------

TEST(GltfExportRoundTrip, ReaderGetsPositionsUvsAndFacesBack) {
    ScratchDir dir;
    Mesh m = two_material_mesh();
    // Vertex 5 is the far corner of the second quad. Raising it gives the box a top that shows
    // whether a coordinate needing full float precision survives.
    m.vertices().write(5).z = 512345.67f;
    MaterialLibrary lib = default_material_library();
    for (const char* name : {"rt.gltf", "rt.glb"}) {
        const std::string path = dir.file(name);
        const bool glb = std::string(name).ends_with(".glb");
        ASSERT_TRUE(glb ? io::export_glb(path, m, &lib) : io::export_gltf(path, m, &lib));
        Mesh back;
        ASSERT_TRUE(io::import_gltf(path, back)) << name;
        EXPECT_EQ(back.count_alive_faces(), 4u);
        // The file holds 8 vertices because of the UV split, and the reader joins those at equal
        // positions back into 6.
        EXPECT_EQ(back.count_alive_vertices(), 6u);
        // The outline of the 2 by 1 strip has 6 edges. If the split vertices were not joined, the
        // shared edge would count once for each side and give 8.
        EXPECT_EQ(back.naked_edge_count(), 6u);
        Aabb box;
        ASSERT_TRUE(back.compute_aabb(box));
        EXPECT_EQ(box.max.z, 512345.67f);
        // Four triangles with three corners each, all with a UV.
        EXPECT_EQ(back.valid_uv_count(), 12u);
    }
}

}  // namespace
}  // namespace zelkor
