// glTF/GLB import: the container, the buffers and where they may come from, accessors and
// index types, primitive modes, the node graph with its transforms, the budgets, and damaged
// or lying files.
#include "exchange/gltf_import.h"

#include "core/math/finite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "core/foundation/parallel.h"

#include "exchange_fixtures.h"
#include "gltf_fixture.h"

namespace zelkor {
namespace {

using test::GltfBin;
using test::mesh_dump;
using test::ScratchDir;
using test::write_bytes;

using test::expected_square_dump;
using test::GltfImport;
using test::SquareAsset;

// ---------------- container ----------------

TEST(GltfImportContainer, GltfWithBinAndGlbReadTheSame) {
    SquareAsset a;
    GltfImport g;
    write_bytes(g.dir.file("sq.bin"), a.bin.bytes);
    ASSERT_TRUE(g.read_file("sq.gltf", a.json(a.buffer_with_uri("sq.bin"))));
    EXPECT_EQ(mesh_dump(g.mesh), expected_square_dump());
    EXPECT_EQ(g.mesh.naked_edge_count(), 4u);

    GltfImport b;
    ASSERT_TRUE(b.read_file("sq.glb", test::glb(a.json("{\"byteLength\":88}"), a.bin.bytes)));
    EXPECT_EQ(mesh_dump(b.mesh), expected_square_dump());

    // Chunks need not be padded; a later chunk of one type replaces the earlier one, and
    // chunks of other types are skipped.
    std::string json = a.json("{\"byteLength\":88}");
    if (json.size() % 4 == 0) json += " ";
    std::string odd;
    auto chunk = [&](std::uint32_t type, const std::string& data) {
        test::put_u32(odd, static_cast<std::uint32_t>(data.size()));
        test::put_u32(odd, type);
        odd += data;
    };
    test::put_u32(odd, 0x46546C67u);
    test::put_u32(odd, 2);
    test::put_u32(odd, 0);  // the declared length only has to stay within the file
    chunk(0x4E4F534Au, "{\"nothing\":1}");
    chunk(0x004E4942u, "xyz");
    chunk(0x12345678u, "other");
    chunk(0x4E4F534Au, json);
    chunk(0x004E4942u, a.bin.bytes);
    odd += "1234567";  // fewer than 8 bytes left: the walk ends
    GltfImport c;
    ASSERT_TRUE(c.read_file("u.glb", odd));
    EXPECT_EQ(mesh_dump(c.mesh), expected_square_dump());
}

TEST(GltfImportContainer, DamagedContainersAndTextLeaveTheTargetUntouched) {
    SquareAsset a;
    const std::string good = test::glb(a.json("{\"byteLength\":88}"), a.bin.bytes);
    auto with_u32 = [&](std::size_t at, std::uint32_t v) {
        std::string s = good;
        std::memcpy(s.data() + at, &v, 4);
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"eleven bytes", "{\"a\":[1,2]}"},
        {"short json object", "{\"a\":[1,2]} "},  // valid JSON of 12 bytes: read, no faces
        {"not json", "this is not json at all"},
        {"json array", "[1, 2, 3, 4, 5, 6, 7, 8, 9]"},
        {"version 1", with_u32(4, 1)},
        {"length beyond file", with_u32(8, static_cast<std::uint32_t>(good.size() + 1))},
        {"chunk beyond file", with_u32(12, 0xFFFFFFF0u)},
        {"no json chunk", with_u32(16, 0x12345678u)},
        {"glb of 19 bytes", good.substr(0, 19)},
        {"truncated", good.substr(0, good.size() - 3)},
    };
    for (const Case& c : cases) {
        GltfImport g;
        g.mesh.add_vertex({7, 7, 7});
        EXPECT_FALSE(g.read_file("x.glb", c.bytes)) << c.what;
        const bool emptied = std::string(c.what) == "short json object";
        EXPECT_EQ(g.mesh.vertices().size(), emptied ? 0u : 1u) << c.what;
    }
    GltfImport missing;
    EXPECT_FALSE(io::import_gltf(missing.dir.file("none.gltf"), missing.mesh));
    EXPECT_FALSE(io::import_gltf(missing.dir.path().string(), missing.mesh));
}

// ---------------- buffers ----------------

TEST(GltfImportBuffers, DataUrisOfBothAlphabetsReadAsTheFile) {
    SquareAsset a;
    for (bool url_safe : {false, true}) {
        std::string b64 = test::base64(a.bin.bytes, url_safe);
        b64.insert(10, "\\n \\r");  // white space inside is skipped
        GltfImport g;
        ASSERT_TRUE(g.read_file(
            "d.gltf", a.json(a.buffer_with_uri("data:application/octet-stream;base64," + b64))));
        EXPECT_EQ(mesh_dump(g.mesh), expected_square_dump());
    }
    EXPECT_EQ(decode_base64("aGVsbG8="), "hello");
    EXPECT_EQ(decode_base64("aGVsbG8"), "hello");
    EXPECT_EQ(decode_base64("+/-_"), decode_base64("-_+/"));
    EXPECT_EQ(decode_base64("!!!"), "");
}

TEST(GltfImportBuffers, MissingUrisFallBackToTheBinBesideTheFile) {
    SquareAsset a;
    GltfImport g;
    write_bytes(g.dir.file("m.gltf.bin"), a.bin.bytes);
    // No URI in a .gltf: "<path>.bin".
    ASSERT_TRUE(g.read_file("m.gltf", a.json("{\"byteLength\":88}")));
    EXPECT_EQ(mesh_dump(g.mesh), expected_square_dump());
    // A URI naming a file that is not there: the same fallback.
    Mesh again;
    write_bytes(g.dir.file("m.gltf"), a.json(a.buffer_with_uri("renamed.bin")));
    ASSERT_TRUE(io::import_gltf(g.dir.file("m.gltf"), again));
    EXPECT_EQ(mesh_dump(again), expected_square_dump());
}

TEST(GltfImportBuffers, PercentDecodedNameFirstThenTheLiteralOne) {
    SquareAsset a;
    GltfImport g;
    write_bytes(g.dir.file("my model#1.bin"), a.bin.bytes);
    ASSERT_TRUE(g.read_file("p.gltf", a.json(a.buffer_with_uri("my%20model%231.bin"))));
    EXPECT_EQ(mesh_dump(g.mesh), expected_square_dump());

    GltfImport literal;
    write_bytes(literal.dir.file("a%20b.bin"), a.bin.bytes);
    ASSERT_TRUE(literal.read_file("l.gltf", a.json(a.buffer_with_uri("a%20b.bin"))));
    EXPECT_EQ(mesh_dump(literal.mesh), expected_square_dump());

    GltfImport nested;
    std::filesystem::create_directory(nested.dir.file("sub"));
    write_bytes(nested.dir.file("sub/s.bin"), a.bin.bytes);
    ASSERT_TRUE(nested.read_file("n.gltf", a.json(a.buffer_with_uri("sub/../sub/s.bin"))));
}

TEST(GltfImportBuffers, UrisCannotLeaveTheAssetsFolder) {
    SquareAsset a;
    ScratchDir outside;
    write_bytes(outside.file("o.bin"), a.bin.bytes);
    GltfImport g;
    std::filesystem::create_directory(g.dir.file("inner"));
    std::filesystem::create_symlink(outside.file("o.bin"), g.dir.file("inner/link.bin"));
    std::filesystem::create_directory(g.dir.file("inner/folder.bin"));
    const std::string rel_outside =
        "../../" + outside.path().filename().string() + "/o.bin";
    for (const std::string& uri :
         {outside.file("o.bin"), "file://" + outside.file("o.bin"), std::string("/dev/zero"),
          "../" + rel_outside, rel_outside, std::string("link.bin"), std::string("folder.bin"),
          std::string("%2E%2E/%2E%2E/") + outside.path().filename().string() + "/o.bin",
          std::string("http://example.invalid/o.bin")}) {
        write_bytes(g.dir.file("inner/e.gltf"), a.json(a.buffer_with_uri(uri)));
        Mesh m;
        EXPECT_FALSE(io::import_gltf(g.dir.file("inner/e.gltf"), m)) << uri;
    }
}

// ---------------- accessors ----------------

TEST(GltfImportAccessors, StridesOffsetsAndBoundsAreChecked) {
    GltfBin bin;
    // Interleaved position (12 bytes) + 4 bytes of padding, starting 8 bytes into the view.
    std::vector<float> inter;
    const float pts[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    inter.push_back(-1);
    inter.push_back(-1);
    for (const auto& p : pts) {
        inter.insert(inter.end(), {p[0], p[1], p[2], 99});
    }
    const std::size_t at = bin.add(inter);
    auto asset = [&](int view_length, int stride, int count) {
        return "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":56}]"
               ",\"bufferViews\":[" +
               test::view_json(at, static_cast<std::size_t>(view_length), stride) +
               "],\"accessors\":[" + test::accessor_json(0, 5126, count, "VEC3", 8) +
               "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0}}]}]}";
    };
    GltfImport ok;
    ASSERT_TRUE(ok.read_file("s.glb", test::glb(asset(56, 16, 3), bin.bytes)));
    EXPECT_EQ(ok.mesh.count_alive_faces(), 1u);
    EXPECT_EQ(ok.mesh.vertices()[2].position().y, 1.0f);
    // The last element ends at 8 + 2 * 16 + 12 = 52: a view of 51 bytes is too short.
    GltfImport shortview;
    EXPECT_FALSE(shortview.read_file("s.glb", test::glb(asset(51, 16, 3), bin.bytes)));
    EXPECT_EQ(shortview.mesh.vertices().size(), 0u);
    // Counts and strides that overflow 32 bits do not wrap around.
    GltfImport huge;
    EXPECT_FALSE(huge.read_file("s.glb", test::glb(asset(56, 16, 2147483647), bin.bytes)));
    GltfImport huge_stride;
    EXPECT_FALSE(
        huge_stride.read_file("s.glb", test::glb(asset(56, 2147483640, 3), bin.bytes)));

    GltfAccessorView none = read_gltf_accessor(JsonValue{}, 0, {});
    EXPECT_FALSE(none.valid);
}

// The glTF sample of a sparse accessor: a 3 x 1 strip of two squares (8 positions) whose
// middle top corners are lifted by a sparse substitution, and a sparse accessor without a
// buffer view (zeros, then the substitutions).
TEST(GltfImportAccessors, SparseAccessorsSubstituteTheirElements) {
    const test::SparseStrip strip = test::sparse_strip();
    const GltfBin& bin = strip.bin;
    const std::size_t sparse_idx_at = strip.sparse_indices_at;
    auto asset = [&](const std::string& position_accessor) {
        return "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":" +
               std::to_string(bin.bytes.size()) + "}],\"bufferViews\":[" + strip.views +
               "],\"accessors\":[" + test::accessor_json(0, 5123, 18, "SCALAR") + "," +
               position_accessor +
               "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":1},\"indices\":0}]}]}";
    };
    const std::string sparse = std::string(",") + test::kSparseStripSubstitution + "}";
    std::string with_view = test::accessor_json(1, 5126, 8, "VEC3");
    with_view.pop_back();
    GltfImport lifted;
    ASSERT_TRUE(lifted.read_file("s.glb", test::glb(asset(with_view + sparse), bin.bytes)));
    EXPECT_EQ(lifted.mesh.count_alive_faces(), 6u);
    EXPECT_EQ(lifted.mesh.vertices()[5].position().y, 4.0f);
    EXPECT_EQ(lifted.mesh.vertices()[6].position().x, 2.0f);
    EXPECT_EQ(lifted.mesh.vertices()[7].position().y, 1.0f);
    // The lifted strip: 2.5 + 4 + 2.5 (flat it would be 3).
    EXPECT_NEAR(lifted.mesh.total_area(), 9.0, 1e-5);

    // Without a buffer view the elements start as zeros: only the two listed ones move.
    const std::string zeros = "{\"componentType\":5126,\"count\":8,\"type\":\"VEC3\"" + sparse;
    GltfImport from_zero;
    ASSERT_TRUE(from_zero.read_file("z.glb", test::glb(asset(zeros), bin.bytes)));
    EXPECT_EQ(from_zero.mesh.vertices()[0].position().x, 0.0f);

    // A substitution past the accessor's elements refuses it, and the reason says so.
    GltfBin bad = bin;
    std::uint16_t nine = 9;
    std::memcpy(bad.bytes.data() + sparse_idx_at, &nine, 2);
    GltfImport refused;
    const std::string path = refused.dir.file("p.glb");
    write_bytes(path, test::glb(asset(with_view + sparse), bad.bytes));
    ImportReport report;
    EXPECT_FALSE(io::import_gltf(path, refused.mesh, &report));
    EXPECT_EQ(report.refusal, "mesh 0 primitive 0 has unreadable positions: accessor 1 has sparse index 9, "
                   "past its 8 elements");
}

TEST(GltfImportAccessors, IndexTypesGiveOneMeshAndOthersGiveNoTriangles) {
    auto asset_with = [](int type, const std::string& index_bytes) {
        GltfBin bin;
        const std::size_t p = bin.add(std::vector<float>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
        const std::size_t i = bin.bytes.size();
        bin.bytes += index_bytes;
        while (bin.bytes.size() % 4) bin.bytes.push_back('\0');
        const std::string json =
            "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":" +
            std::to_string(bin.bytes.size()) + "}],\"bufferViews\":[" + test::view_json(p, 48) +
            "," + test::view_json(i, index_bytes.size()) + "],\"accessors\":[" +
            test::accessor_json(0, 5126, 4, "VEC3") + "," +
            test::accessor_json(1, type, 6, "SCALAR") +
            "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1}]}]}";
        return test::glb(json, bin.bytes);
    };
    auto bytes_of = [](auto values) {
        return std::string(reinterpret_cast<const char*>(values.data()),
                           values.size() * sizeof(values[0]));
    };
    const std::string u8 = bytes_of(std::vector<std::uint8_t>{0, 1, 2, 0, 2, 3});
    const std::string u16 = bytes_of(std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3});
    const std::string u32 = bytes_of(std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3});
    GltfImport a, b, c;
    ASSERT_TRUE(a.read_file("a.glb", asset_with(5121, u8)));
    ASSERT_TRUE(b.read_file("b.glb", asset_with(5123, u16)));
    ASSERT_TRUE(c.read_file("c.glb", asset_with(5125, u32)));
    EXPECT_EQ(mesh_dump(a.mesh), mesh_dump(b.mesh));
    EXPECT_EQ(mesh_dump(a.mesh), mesh_dump(c.mesh));
    EXPECT_EQ(a.mesh.count_alive_faces(), 2u);
    GltfImport s, f;
    EXPECT_FALSE(s.read_file("s.glb", asset_with(5120, u8)));
    EXPECT_FALSE(f.read_file("f.glb", asset_with(5126, u32)));
    EXPECT_EQ(s.mesh.count_alive_vertices(), 4u);  // the vertices stay
}

// Every way of storing a triangle list's indices (8, 16 or 32 bits, packed or with a stride
// between them), placed as it is or mirrored, keeps and drops the same triangles: a collapsed
// one (two elements at one position), one with a corner that is not finite, one with an index
// past the positions and one that names an element twice.
TEST(GltfImportAccessors, EveryIndexFormKeepsAndDropsTheSameTriangles) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> positions{0, 0, 0, 1, 0,   0, 1, 1, 0, 0, 1,
                                       0, 1, 0, 0, nan, 0, 0, 2, 0, 0};
    const std::vector<float> uvs{0, 0, 0.5f, 0, 0.5f, 0.5f, 0, 0.5f, 0.25f, 0, 9, 9, 1, 0};
    const std::vector<std::uint32_t> triangles{0, 1, 2, 0, 2, 3, 0, 1, 4, 1, 6,
                                               5, 0, 9, 2, 2, 2, 3, 1, 6, 2};
    struct Form {
        int type;
        int size;
        int stride;  // 0: packed
    };
    auto asset = [&](const Form& form, bool mirrored) {
        GltfBin bin;
        const std::size_t p = bin.add(positions);
        const std::size_t u = bin.add(uvs);
        const std::size_t step =
            form.stride > 0 ? std::size_t(form.stride) : std::size_t(form.size);
        std::string index_bytes(triangles.size() * step, '\x7f');
        for (std::size_t k = 0; k < triangles.size(); ++k) {
            std::memcpy(index_bytes.data() + k * step, &triangles[k], std::size_t(form.size));
        }
        const std::size_t i = bin.bytes.size();
        bin.bytes += index_bytes;
        while (bin.bytes.size() % 4 != 0) bin.bytes.push_back('\0');
        const std::string json =
            "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":" +
            std::to_string(bin.bytes.size()) + "}],\"bufferViews\":[" +
            test::view_json(p, positions.size() * 4) + "," + test::view_json(u, uvs.size() * 4) +
            "," + test::view_json(i, index_bytes.size(), form.stride) + "],\"accessors\":[" +
            test::accessor_json(0, 5126, 7, "VEC3") + "," +
            test::accessor_json(1, 5126, 7, "VEC2") + "," +
            test::accessor_json(2, form.type, static_cast<int>(triangles.size()), "SCALAR") +
            "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0,\"TEXCOORD_0\":1},"
            "\"indices\":2}]}]" +
            (mirrored ? ",\"nodes\":[{\"mesh\":0,\"scale\":[1,1,-1]}]" : "") + "}";
        return test::glb(json, bin.bytes);
    };
    const Form forms[] = {{5125, 4, 0}, {5123, 2, 0}, {5121, 1, 0},
                          {5125, 4, 8}, {5123, 2, 4}, {5121, 1, 2}};
    for (const bool mirrored : {false, true}) {
        GltfImport first;
        ASSERT_TRUE(first.read_file("i.glb", asset(forms[0], mirrored)));
        ASSERT_EQ(first.mesh.count_alive_faces(), 3u);
        // The element at NaN adds no vertex: the last element's vertex is number 5.
        const std::vector<std::uint32_t> last_face =
            mirrored ? std::vector<std::uint32_t>{1, 2, 5} : std::vector<std::uint32_t>{1, 5, 2};
        EXPECT_EQ(first.mesh.face_vertices(first.mesh.alive_faces().back()), last_face);
        EXPECT_EQ(first.report.dropped_collapsed, 1u);
        EXPECT_EQ(first.report.dropped_non_finite, 1u);
        EXPECT_EQ(first.report.dropped_out_of_range, 0u);
        for (const Form& form : forms) {
            GltfImport g;
            ASSERT_TRUE(g.read_file("i.glb", asset(form, mirrored)))
                << form.type << " " << form.stride;
            test::expect_same_mesh_and_uvs(g.mesh, first.mesh);
            EXPECT_EQ(g.report.dropped_collapsed, 1u);
            EXPECT_EQ(g.report.dropped_non_finite, 1u);
        }
    }
}

// Only corners at one point (equal as numbers, so -0 meets 0) collapse a triangle as it is
// read: corners 1e-30 apart, whose side is too short to square in floats, make a triangle,
// which the weld then joins away; a plain triangle elsewhere keeps the import.
TEST(GltfImportAccessors, OnlyCornersAtOnePointCollapseATriangle) {
    GltfBin bin;
    const std::size_t p = bin.add(std::vector<float>{0, 0, 0, 1e-30f, 0, 0, 0, 1, 0, 0, 0, 0,
                                                     -0.0f, 0, 0, 5, 5, 0, 6, 5, 0, 5, 6, 0});
    const std::size_t i = bin.add(std::vector<std::uint32_t>{0, 1, 2, 0, 3, 2, 4, 0, 2, 5, 6, 7});
    const std::string json =
        "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":" +
        std::to_string(bin.bytes.size()) + "}],\"bufferViews\":[" + test::view_json(p, 96) + "," +
        test::view_json(i, 48) + "],\"accessors\":[" + test::accessor_json(0, 5126, 8, "VEC3") +
        "," + test::accessor_json(1, 5125, 12, "SCALAR") +
        "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1}]}]}";
    GltfImport g;
    ASSERT_TRUE(g.read_file("c.glb", test::glb(json, bin.bytes)));
    EXPECT_EQ(g.report.dropped_collapsed, 2u);
    EXPECT_EQ(g.mesh.faces().size(), 2u);
    EXPECT_EQ(g.mesh.count_alive_faces(), 1u);
    EXPECT_EQ(g.mesh.count_alive_vertices(), 5u);
}

// The weld's reach shrinks to a quarter of the shortest side of the kept triangles, measured
// as they are read: a side of 2e-4 in each place of a triangle keeps two corners 8e-5 apart
// (joined at the full reach of 1e-4, not at 5e-5) of two other triangles apart; without it
// they join. Once as a plain list and once mirrored by its node, which reverses every ring.
TEST(GltfImportAccessors, TheShortestSideInAnyPlaceSetsTheWeldReach) {
    const struct {
        int place;  // of the short side in the first triangle; -1 none
        std::uint64_t alive_vertices;
    } cases[] = {{0, 9}, {1, 9}, {2, 9}, {-1, 8}};
    for (const auto& c : cases) {
        std::vector<float> at = {0, 0, 0, 1, 0, 0, 0, 1, 0,    // the first triangle
                                 5, 5, 0, 6, 5, 0, 5, 6, 0,    // two triangles with a corner
                                 5, 5, 0, 4, 5, 0, 5, 4, 0};   // 8e-5 off
        at[18] += 8e-5f;
        if (c.place >= 0) {
            const int moved = 3 * ((c.place + 1) % 3);
            at[moved] = at[3 * c.place];
            at[moved + 1] = at[3 * c.place + 1] + 2e-4f;
            at[moved + 2] = at[3 * c.place + 2];
        }
        for (const bool mirrored : {false, true}) {
            GltfBin bin;
            const std::size_t p = bin.add(at);
            const std::size_t i = bin.add(std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8});
            const std::string json =
                "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":" +
                std::to_string(bin.bytes.size()) + "}],\"bufferViews\":[" + test::view_json(p, 108) +
                "," + test::view_json(i, 36) + "],\"accessors\":[" +
                test::accessor_json(0, 5126, 9, "VEC3") + "," +
                test::accessor_json(1, 5125, 9, "SCALAR") +
                "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1}]}]," +
                (mirrored ? "\"nodes\":[{\"mesh\":0,\"scale\":[1,1,-1]}]," : "\"nodes\":[{\"mesh\":0}],") +
                "\"scenes\":[{\"nodes\":[0]}]}";
            for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
                SCOPED_TRACE(testing::Message() << "place " << c.place << " mirrored " << mirrored
                                                << " threads " << threads);
                ParallelThreadLimit limit(threads);
                GltfImport g;
                ASSERT_TRUE(g.read_file("w.glb", test::glb(json, bin.bytes)));
                EXPECT_EQ(g.mesh.count_alive_faces(), 3u);
                EXPECT_EQ(g.mesh.count_alive_vertices(), c.alive_vertices);
            }
        }
    }
}

TEST(GltfImportAccessors, UnusableTextureCoordinatesOnlyDropTheUvs) {
    SquareAsset a;
    const std::string buffer = "{\"byteLength\":88}";
    // Normalized shorts, a count that differs from the positions, a missing accessor.
    for (const std::string& change :
         {std::string("\"componentType\":5126,\"count\":4,\"type\":\"VEC2\"|"
                      "\"componentType\":5123,\"count\":4,\"type\":\"VEC2\""),
          std::string("\"componentType\":5126,\"count\":4,\"type\":\"VEC2\"|"
                      "\"componentType\":5126,\"count\":3,\"type\":\"VEC2\""),
          std::string("\"TEXCOORD_0\":1|\"TEXCOORD_0\":9")}) {
        std::string json = a.json(buffer);
        const std::size_t bar = change.find('|');
        const std::string from = change.substr(0, bar), to = change.substr(bar + 1);
        const std::size_t at = json.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        json.replace(at, from.size(), to);
        GltfImport g;
        ASSERT_TRUE(g.read_file("t.glb", test::glb(json, a.bin.bytes))) << to;
        EXPECT_EQ(g.mesh.count_alive_faces(), 2u);
        EXPECT_EQ(g.mesh.valid_uv_count(), 0u) << to;
    }
}

// A texture coordinate that is not a finite number or lies beyond 1e12 leaves only the faces
// that use it without texture coordinates, counted; their geometry and the other faces' UVs
// stay.
TEST(GltfImportAccessors, AnUnusableTextureCoordinateDropsOnlyItsFacesUvs) {
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), -1e20f}) {
        SCOPED_TRACE(bad);
        SquareAsset a;
        // Vertex 1's u: only the first triangle (0, 1, 2) uses vertex 1.
        std::memcpy(&a.bin.bytes[a.uv_at + 8], &bad, 4);
        GltfImport g;
        ASSERT_TRUE(g.read_file("t.glb", test::glb(a.json("{\"byteLength\":88}"), a.bin.bytes)));
        EXPECT_EQ(g.mesh.count_alive_faces(), 2u);
        EXPECT_EQ(g.report.dropped_uv_faces, 1u);
        EXPECT_EQ(import_notes_text(g.report),
                  "1 face kept without texture coordinates: a coordinate that is not a finite "
                  "number or lies beyond 1e12\n");
        std::vector<Uv> uvs;
        EXPECT_FALSE(g.mesh.face_corner_uvs(0, uvs));
        ASSERT_TRUE(g.mesh.face_corner_uvs(1, uvs));
        EXPECT_EQ(uvs[1].u, 1.0f);
        EXPECT_EQ(uvs[1].v, 1.0f);
    }
}

// ---------------- modes ----------------

TEST(GltfImportModes, StripsFansListsAndOthers) {
    GltfBin bin;
    const std::size_t p =
        bin.add(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 2, 0, 1, 2, 0, 5, 5, 5});
    auto asset = [&](int mode, int count) {
        return "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":84}],"
               "\"bufferViews\":[" +
               test::view_json(p, 84) + "],\"accessors\":[" +
               test::accessor_json(0, 5126, count, "VEC3") +
               "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"mode\":" +
               std::to_string(mode) + "}]}]}";
    };
    GltfImport strip;
    ASSERT_TRUE(strip.read_file("s.glb", test::glb(asset(5, 5), bin.bytes)));
    ASSERT_EQ(strip.mesh.count_alive_faces(), 3u);
    EXPECT_EQ(strip.mesh.face_vertices(1), (std::vector<std::uint32_t>{1, 3, 2}));
    for (std::uint32_t f = 0; f < 3; ++f) EXPECT_GT(strip.mesh.faces()[f].normal.z, 0.0f);

    GltfImport fan;
    ASSERT_TRUE(fan.read_file("f.glb", test::glb(asset(6, 4), bin.bytes)));
    EXPECT_EQ(fan.mesh.face_vertices(1), (std::vector<std::uint32_t>{0, 2, 3}));

    GltfImport list;  // 7 elements: two triangles, the seventh ignored (a loose vertex)
    ASSERT_TRUE(list.read_file("l.glb", test::glb(asset(4, 7), bin.bytes)));
    EXPECT_EQ(list.mesh.count_alive_faces(), 2u);
    EXPECT_EQ(list.mesh.count_alive_vertices(), 7u);
    for (int mode : {0, 1, 2, 3, 7}) {
        GltfImport other;
        EXPECT_FALSE(other.read_file("o.glb", test::glb(asset(mode, 6), bin.bytes))) << mode;
    }
}

// ---------------- nodes ----------------

// The square's asset with NODES (a JSON array text) and optional scenes.
std::string with_nodes(const SquareAsset& a, const std::string& nodes,
                       const std::string& scenes = "") {
    return a.json("{\"byteLength\":88}", ",\"nodes\":" + nodes + scenes);
}

TEST(GltfImportNodes, MatricesAndTrsPlaceTheMesh) {
    SquareAsset a;
    GltfImport m;
    ASSERT_TRUE(m.read_file(
        "m.glb", test::glb(with_nodes(a, "[{\"mesh\":0,\"matrix\":[2,0,0,0,0,2,0,0,0,0,2,0,"
                                         "10,20,30,1]}]"),
                           a.bin.bytes)));
    EXPECT_EQ(m.mesh.vertices()[2].position().x, 12.0f);
    EXPECT_EQ(m.mesh.vertices()[2].position().z, 30.0f);
    // 15 elements fall back to translation / rotation / scale.
    GltfImport t;
    ASSERT_TRUE(t.read_file(
        "t.glb", test::glb(with_nodes(a, "[{\"mesh\":0,\"matrix\":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0],"
                                         "\"translation\":[0,0,5],\"rotation\":[0,0,1,0],"
                                         "\"scale\":[2,1,1]}]"),
                           a.bin.bytes)));
    // Half a turn about z after doubling x: (1, 1, 0) goes to (-2, -1, 5).
    const Vec3 p = t.mesh.vertices()[2].position();
    EXPECT_EQ(p.x, -2.0f);
    EXPECT_EQ(p.y, -1.0f);
    EXPECT_EQ(p.z, 5.0f);

    JsonValue node;
    ASSERT_TRUE(json_parse("{\"matrix\":[1,0,0,0,0,1,0,0,0,0,1,0,7,\"x\",9,1]}", node));
    const Mat4 local = gltf_node_local_matrix(node);
    EXPECT_EQ(local.m[12], 7.0f);
    EXPECT_EQ(local.m[13], 0.0f);  // the identity's value
    float out[3];
    const float defaults[3] = {4, 5, 6};
    ASSERT_TRUE(json_parse("{\"v\":[1,\"a\",3]}", node));
    read_gltf_float_array(node, "v", 3, defaults, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 5.0f);
    read_gltf_float_array(node, "v", 2, defaults, out);
    EXPECT_EQ(out[0], 4.0f);
}

TEST(GltfImportNodes, NegativeScaleKeepsFacesFacingOutward) {
    SquareAsset a;
    GltfImport g;
    ASSERT_TRUE(g.read_file(
        "n.glb", test::glb(with_nodes(a, "[{\"mesh\":0,\"scale\":[-1,1,1]}]"), a.bin.bytes)));
    for (std::uint32_t f : g.mesh.alive_faces()) EXPECT_GT(g.mesh.faces()[f].normal.z, 0.0f);
    EXPECT_EQ(g.mesh.face_vertices(0), (std::vector<std::uint32_t>{0, 2, 1}));
    std::vector<Uv> uvs;
    ASSERT_TRUE(g.mesh.face_corner_uvs(0, uvs));
    EXPECT_EQ(uvs[1].u, 1.0f);  // the UVs follow their corners
    EXPECT_EQ(uvs[1].v, 1.0f);
}

TEST(GltfImportNodes, PathsDepthAndRoots) {
    SquareAsset a;
    auto faces_for = [&](const std::string& nodes, const std::string& scenes = "") {
        GltfImport g;
        g.read_file("g.glb", test::glb(with_nodes(a, nodes, scenes), a.bin.bytes));
        return g.mesh.count_alive_faces();
    };
    // A node listing itself is a cycle: the graph is refused, naming the node.
    GltfImport self;
    EXPECT_FALSE(self.read_file(
        "s.glb", test::glb(with_nodes(a, "[{\"mesh\":0,\"children\":[0]}]",
                                      ",\"scenes\":[{\"nodes\":[0]}]"),
                           a.bin.bytes)));
    EXPECT_EQ(self.report.refusal, "node 0 is its own ancestor");
    // A chain of 70 nodes is placed whole: no depth cuts it.
    std::string chain = "[";
    for (int i = 0; i < 70; ++i) {
        chain += std::string(i ? "," : "") + "{\"mesh\":0";
        if (i < 69) chain += ",\"children\":[" + std::to_string(i + 1) + "]";
        chain += "}";
    }
    chain += "]";
    EXPECT_EQ(faces_for(chain), 70u * 2u);
    // A node reached along two paths is placed twice; the copies weld into one set.
    GltfImport dag;
    ASSERT_TRUE(dag.read_file(
        "d.glb", test::glb(with_nodes(a, "[{\"children\":[1,2]},{\"children\":[2]},{\"mesh\":0}]"),
                           a.bin.bytes)));
    EXPECT_EQ(dag.mesh.count_alive_faces(), 4u);
    EXPECT_EQ(dag.mesh.count_alive_vertices(), 4u);
    // Roots without scenes: the nodes no node names. A bad scene index means scene 0.
    EXPECT_EQ(faces_for("[{\"mesh\":0},{\"mesh\":0,\"children\":[0,7,-1]}]"), 4u);
    EXPECT_EQ(faces_for("[{\"mesh\":0},{\"mesh\":0}]",
                        ",\"scenes\":[{\"nodes\":[1]},{\"nodes\":[0,1]}],\"scene\":5"),
              2u);
    EXPECT_EQ(faces_for("[{\"mesh\":0},{\"mesh\":0}]",
                        ",\"scenes\":[{\"nodes\":[1]},{\"nodes\":[0,1,\"x\",9]}],\"scene\":1"),
              4u);
    // No nodes: every mesh once, untransformed.
    GltfImport flat;
    ASSERT_TRUE(flat.read_file("f.glb", test::glb(a.json("{\"byteLength\":88}"), a.bin.bytes)));
    EXPECT_EQ(flat.mesh.count_alive_faces(), 2u);
}

TEST(GltfImportNodes, NonFiniteCornersSkipTheirTriangles) {
    SquareAsset a;
    GltfImport g;
    ASSERT_TRUE(g.read_file("nf.glb", test::glb(with_nodes(a, "[{\"mesh\":0,\"scale\":[1e10,1,1],"
                                                               "\"children\":[1]},"
                                                               "{\"mesh\":0,\"scale\":[1e30,1,1]}]"),
                                                a.bin.bytes)));
    // The first node keeps every corner finite (x up to 1e10); its child's x reach infinity
    // at (1, y): both of its triangles use such a corner, and are dropped and counted.
    EXPECT_EQ(g.report.dropped_non_finite, 2u);
    EXPECT_EQ(g.mesh.count_alive_faces(), 2u);
    for (const Vertex& v : g.mesh.vertices()) {
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    }
}

// A node's scale may carry corners to the edge of the model's range or past it: those within
// it are kept, those past it drop their triangles, counted, however close to the edge.
TEST(GltfImportNodes, CornersPlacedPastTheModelsRangeDropTheirTriangles) {
    SquareAsset a;
    const struct {
        const char* scale;
        std::uint64_t faces;
        std::uint64_t dropped;
    } cases[] = {{"9.99e11", 4, 0}, {"1e12", 4, 0}, {"1.0001e12", 2, 2}, {"3e38", 2, 2}};
    for (const auto& c : cases) {
        GltfImport g;
        ASSERT_TRUE(g.read_file(
            "r.glb", test::glb(with_nodes(a, std::string("[{\"mesh\":0},{\"mesh\":0,\"scale\":[") +
                                                 c.scale + ",1,1]}]"),
                               a.bin.bytes)))
            << c.scale;
        EXPECT_EQ(g.mesh.count_alive_faces(), c.faces) << c.scale;
        EXPECT_EQ(g.report.dropped_out_of_range, c.dropped) << c.scale;
        for (const Vertex& v : g.mesh.vertices()) EXPECT_TRUE(is_model_point(v.position()));
    }
}

// ---------------- weld ----------------

// The weld's reach is a quarter of the shortest side of any primitive's kept triangles (at most
// 0.1 mm), whichever primitive holds it: two triangles whose shared corners lie 0.08 mm apart
// weld into one edge alone, and stay apart beside a triangle of 0.2 mm sides (which no reach
// up to 0.1 mm collapses), before or after them.
TEST(GltfImportWeld, TheReachFollowsTheShortestSideOfEveryPrimitive) {
    GltfBin bin;
    constexpr float kGap = 8e-5f;
    constexpr float kTiny = 2e-4f;
    const std::size_t pair_at = bin.add(std::vector<float>{
        0, 0, 0, 1, 0, 0, 0, 1, 0,              // the first triangle
        1 + kGap, 0, 0, 1, 1, 0, kGap, 1, 0});  // the second, its shared corners moved
    const std::size_t tiny_at =
        bin.add(std::vector<float>{5, 5, 0, 5 + kTiny, 5, 0, 5, 5 + kTiny, 0});
    const auto asset = [&](const std::vector<int>& accessors) {
        std::string primitives;
        for (const int a : accessors) {
            if (!primitives.empty()) primitives += ",";
            primitives += "{\"attributes\":{\"POSITION\":" + std::to_string(a) + "}}";
        }
        return "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":" +
               std::to_string(bin.bytes.size()) + "}],\"bufferViews\":[" +
               test::view_json(pair_at, 72) + "," + test::view_json(tiny_at, 36) +
               "],\"accessors\":[" + test::accessor_json(0, 5126, 6, "VEC3") + "," +
               test::accessor_json(1, 5126, 3, "VEC3") + "],\"meshes\":[{\"primitives\":[" +
               primitives + "]}]}";
    };
    struct Case {
        std::vector<int> accessors;  // 0 the pair, 1 the small triangle
        std::uint64_t vertices;      // alive after the weld
        std::uint64_t naked_edges;
    };
    const Case cases[] = {{{0}, 4, 4}, {{0, 1}, 9, 9}, {{1, 0}, 9, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accessors.front());
        GltfImport g;
        ASSERT_TRUE(g.read_file("w.glb", test::glb(asset(c.accessors), bin.bytes)));
        EXPECT_EQ(g.mesh.count_alive_faces(), c.accessors.size() == 1 ? 2u : 3u);
        EXPECT_EQ(g.mesh.count_alive_vertices(), c.vertices);
        EXPECT_EQ(g.mesh.count_naked_edges(), c.naked_edges);
    }
}

// ---------------- large primitives ----------------

// A grid of W x H elements with UVs, some of them not finite (unless NON_FINITE is false), as
// an indexed triangle list (with indices out of range and repeated ones among them) and a strip
// over its first elements; placed twice, the second time mirrored.
struct LargeAsset {
    static constexpr std::uint32_t kW = 400, kH = 200, kCount = (kW + 1) * (kH + 1);
    static constexpr std::uint32_t kStrip = 70000;
    std::vector<float> positions, uvs;
    std::vector<std::uint32_t> indices;
    std::string nodes = "[{\"mesh\":0,\"matrix\":[1,0,0,0,0,1,0,0,0,0,1,0,3.5,0.25,0,1],"
                        "\"children\":[1]},{\"mesh\":0,\"scale\":[-1,1,1]}]";

    explicit LargeAsset(bool non_finite = true) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (std::uint32_t r = 0; r <= kH; ++r) {
            for (std::uint32_t c = 0; c <= kW; ++c) {
                positions.insert(positions.end(), {0.5f * float(c), 0.5f * float(r), 0.0f});
                uvs.insert(uvs.end(), {float(c) / kW, float(r) / kH});
            }
        }
        if (non_finite) {
            for (const std::uint32_t bad : {5u, 66000u, 80000u}) positions[3 * bad + 1] = nan;
            positions[3 * 70001] = std::numeric_limits<float>::infinity();
        }
        for (std::uint32_t r = 0; r < kH; ++r) {
            for (std::uint32_t c = 0; c < kW; ++c) {
                const std::uint32_t a = r * (kW + 1) + c;
                indices.insert(indices.end(), {a, a + 1, a + kW + 2, a, a + kW + 2, a + kW + 1});
            }
        }
        indices[3 * 1000 + 1] = kCount + 3;     // out of range
        indices[3 * 90000 + 2] = indices[3 * 90000];  // repeated corner
    }

    // The JSON with BUFFER_MEMBERS (as "uri" and the like) added to its one buffer, and the
    // buffer's bytes, TAIL bytes more than the views use.
    std::string json(GltfBin& bin, const std::string& buffer_members = "",
                     std::size_t tail = 0) const {
        const std::size_t p = bin.add(positions);
        const std::size_t u = bin.add(uvs);
        const std::size_t i = bin.add(indices);
        bin.bytes.append(tail, '\0');
        const int n = static_cast<int>(kCount);
        return "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":" +
               std::to_string(bin.bytes.size()) + buffer_members + "}],\"bufferViews\":[" +
               test::view_json(p, positions.size() * 4) + "," + test::view_json(u, uvs.size() * 4) +
               "," + test::view_json(i, indices.size() * 4) + "],\"accessors\":[" +
               test::accessor_json(0, 5126, n, "VEC3") + "," +
               test::accessor_json(1, 5126, n, "VEC2") + "," +
               test::accessor_json(2, 5125, static_cast<int>(indices.size()), "SCALAR") + "," +
               test::accessor_json(0, 5126, static_cast<int>(kStrip), "VEC3") + "," +
               test::accessor_json(1, 5126, static_cast<int>(kStrip), "VEC2") +
               "],\"meshes\":[{\"primitives\":["
               "{\"attributes\":{\"POSITION\":0,\"TEXCOORD_0\":1},\"indices\":2},"
               "{\"attributes\":{\"POSITION\":3,\"TEXCOORD_0\":4},\"mode\":5}]}],\"nodes\":" +
               nodes + "}";
    }

    std::string glb() const {
        GltfBin bin;
        const std::string text = json(bin);
        return test::glb(text, bin.bytes);
    }

    // The one-by-one reading: per placement and primitive, a vertex per finite element, then
    // its triangles as add_triangle adds them; welded, linked, then each face's UVs.
    Mesh read_one_by_one() const {
        JsonValue list;
        EXPECT_TRUE(json_parse(nodes, list));
        const Mat4 first = Mat4{} * gltf_node_local_matrix(list.items[0]);
        const Mat4 second = first * gltf_node_local_matrix(list.items[1]);
        Mesh m;
        std::vector<std::pair<std::uint32_t, std::vector<Uv>>> pending;
        for (const Mat4& w : {first, second}) {
            for (const bool strip : {false, true}) {
                const std::uint32_t count = strip ? kStrip : kCount;
                std::vector<std::uint32_t> ids(count, kNoId);
                for (std::uint32_t e = 0; e < count; ++e) {
                    const Vec3 q = w.transform_point(
                        {positions[3 * e], positions[3 * e + 1], positions[3 * e + 2]});
                    if (is_model_point(q)) ids[e] = m.add_vertex(q);
                }
                const std::uint64_t triangles = strip ? count - 2 : indices.size() / 3;
                for (std::uint64_t t = 0; t < triangles; ++t) {
                    std::uint32_t c[3];
                    if (strip) {
                        const std::uint64_t i = t + 2;
                        c[0] = std::uint32_t(i - 2);
                        c[1] = std::uint32_t(i % 2 == 0 ? i - 1 : i);
                        c[2] = std::uint32_t(i % 2 == 0 ? i : i - 1);
                    } else {
                        for (int k = 0; k < 3; ++k) c[k] = indices[3 * t + k];
                    }
                    if (w.det3() < 0.0f) std::swap(c[1], c[2]);
                    if (c[0] >= count || c[1] >= count || c[2] >= count) continue;
                    if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;
                    if (ids[c[0]] == kNoId || ids[c[1]] == kNoId || ids[c[2]] == kNoId) continue;
                    // Corners that collapse into fewer than three positions make no face.
                    if (import_ring_fault(3, [&](std::uint32_t k) {
                            return m.vertices()[ids[c[k]]].position();
                        }) != RingFault::kNone) {
                        continue;
                    }
                    const std::optional<std::uint32_t> f =
                        m.add_triangle(ids[c[0]], ids[c[1]], ids[c[2]]);
                    if (!f) continue;
                    std::vector<Uv> corner_uvs;
                    for (int k = 0; k < 3; ++k) corner_uvs.push_back({uvs[2 * c[k]], uvs[2 * c[k] + 1]});
                    pending.push_back({*f, corner_uvs});
                }
            }
        }
        m.weld_vertices(1e-4f);
        m.link_shared_edges();
        for (const auto& [face, corner_uvs] : pending) m.set_face_uvs(face, corner_uvs);
        return m;
    }
};

// With positions not all finite each element's vertex is looked up; with all finite, element
// i's vertex follows from the first (and the UVs of a kept triangle from its vertex ids).
TEST(GltfImportLarge, PrimitivesOfManyChunksGiveTheOneByOneResult) {
    for (const bool non_finite : {true, false}) {
        SCOPED_TRACE(non_finite ? "some positions not finite" : "every position finite");
        const LargeAsset asset(non_finite);
        const Mesh want = asset.read_one_by_one();
        ASSERT_GT(want.count_alive_faces(), 450000u);
        const std::string bytes = asset.glb();
        for (const std::size_t threads : {std::size_t(8), std::size_t(1)}) {
            ParallelThreadLimit limit(threads);
            GltfImport g;
            ASSERT_TRUE(g.read_file("large.glb", bytes));
            test::expect_same_mesh_and_uvs(g.mesh, want);
        }
    }
}

// A buffer file of several megabytes is read in blocks on several threads (the last one
// short): the result is the container's, whose buffer is its own binary chunk.
TEST(GltfImportLarge, ABufferFileReadInBlocksGivesTheContainersResult) {
    const LargeAsset asset;
    GltfImport from_glb;
    ASSERT_TRUE(from_glb.read_file("large.glb", asset.glb()));
    GltfBin bin;
    const std::string json = asset.json(bin, ",\"uri\":\"large.bin\"", std::size_t(1) << 20);
    ASSERT_GT(bin.bytes.size(), std::size_t(4) << 20);
    ASSERT_NE(bin.bytes.size() % (std::size_t(1) << 20), 0u);
    for (const std::size_t threads : {std::size_t(8), std::size_t(1)}) {
        ParallelThreadLimit limit(threads);
        GltfImport g;
        write_bytes(g.dir.file("large.bin"), bin.bytes);
        ASSERT_TRUE(g.read_file("large.gltf", json));
        test::expect_same_mesh_and_uvs(g.mesh, from_glb.mesh);
    }
}

// The file named is read in blocks as well once it holds several megabytes (the last block
// short): a GLB or a JSON text that large reads as its small form does, and a damaged GLB that
// large is refused for what is wrong with it, the target untouched.
TEST(GltfImportLarge, AFileOfSeveralMegabytesReadsAsASmallOne) {
    const SquareAsset a;
    // White space may stand between any two tokens of JSON: it takes the texts past the size
    // from which files are read in blocks.
    const std::string spaces((std::size_t(5) << 20) + 3, ' ');
    const std::string good = test::glb(a.json("{\"byteLength\":88}") + spaces, a.bin.bytes);
    for (const std::size_t threads : {std::size_t(8), std::size_t(1)}) {
        ParallelThreadLimit limit(threads);
        GltfImport g;
        ASSERT_TRUE(g.read_file("large.glb", good));
        EXPECT_EQ(mesh_dump(g.mesh), expected_square_dump());
        GltfImport t;
        write_bytes(t.dir.file("sq.bin"), a.bin.bytes);
        ASSERT_TRUE(t.read_file("large.gltf", a.json(a.buffer_with_uri("sq.bin")) + spaces));
        EXPECT_EQ(mesh_dump(t.mesh), expected_square_dump());
    }
    const auto with_u32 = [&](std::size_t at, std::uint32_t v) {
        std::string s = good;
        std::memcpy(s.data() + at, &v, 4);
        return s;
    };
    const std::string size = std::to_string(good.size());
    const std::string declared = "GLB: the header declares ";
    struct Case {
        const char* what;
        std::string bytes;
        std::string refusal;
    } cases[] = {
        {"version 1", with_u32(4, 1), "GLB: version 1 is not read (only 2)"},
        {"length beyond file", with_u32(8, static_cast<std::uint32_t>(good.size() + 1)),
         declared + std::to_string(good.size() + 1) + " bytes but the file has " + size},
        {"truncated", good.substr(0, good.size() - 3),
         declared + size + " bytes but the file has " + std::to_string(good.size() - 3)},
        {"chunk beyond file", with_u32(12, 0xFFFFFFF0u),
         "GLB: the chunk at byte 12 runs past the end of the file"},
    };
    for (const Case& c : cases) {
        GltfImport g;
        g.mesh.add_vertex({7, 7, 7});
        EXPECT_FALSE(g.read_file("x.glb", c.bytes)) << c.what;
        EXPECT_EQ(g.report.refusal, c.refusal) << c.what;
        EXPECT_EQ(g.mesh.vertices().size(), 1u) << c.what;
    }
}

// ---------------- budgets ----------------

TEST(GltfImportBudgets, SelfMultiplyingGraphsAreRefusedAtOnce) {
    SquareAsset a;
    GltfImport g;
    g.mesh.add_vertex({1, 2, 3});
    // Two roots whose nodes list each other twice: 2^64 paths within the depth limit.
    EXPECT_FALSE(g.read_file(
        "c.glb", test::glb(with_nodes(a, "[{\"children\":[1,1]},{\"children\":[0,0]}]",
                                      ",\"scenes\":[{\"nodes\":[0,1]}]"),
                           a.bin.bytes)));
    EXPECT_EQ(g.mesh.vertices().size(), 0u);
    // The same with a mesh on every node.
    GltfImport m;
    EXPECT_FALSE(m.read_file(
        "m.glb", test::glb(with_nodes(a, "[{\"mesh\":0,\"children\":[1,1]},"
                                         "{\"mesh\":0,\"children\":[0,0]}]"),
                           a.bin.bytes)));
    EXPECT_EQ(m.mesh.vertices().size(), 0u);
}

TEST(GltfImportBudgets, ManyPlacementsOfABigMeshAreRefusedBeforeBuilding) {
    // One mesh of 2^16 triangles (index bytes only) placed by 600 nodes: 39M triangles.
    GltfBin bin;
    const std::size_t p = bin.add(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0});
    std::vector<std::uint8_t> idx;
    for (int t = 0; t < 65536; ++t) idx.insert(idx.end(), {0, 1, 2});
    const std::size_t i = bin.add(idx);
    std::string nodes = "[";
    for (int n = 0; n < 600; ++n) nodes += std::string(n ? "," : "") + "{\"mesh\":0}";
    nodes += "]";
    const std::string json =
        "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":" +
        std::to_string(bin.bytes.size()) + "}],\"bufferViews\":[" + test::view_json(p, 36) + "," +
        test::view_json(i, idx.size()) + "],\"accessors\":[" +
        test::accessor_json(0, 5126, 3, "VEC3") + "," +
        test::accessor_json(1, 5121, static_cast<int>(idx.size()), "SCALAR") +
        "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1}]}],"
        "\"nodes\":" +
        nodes + "}";
    GltfImport g;
    EXPECT_FALSE(g.read_file("big.glb", test::glb(json, bin.bytes)));
    EXPECT_EQ(g.mesh.vertices().size(), 0u);
    EXPECT_EQ(g.mesh.faces().size(), 0u);
}

}  // namespace
}  // namespace zelkor
