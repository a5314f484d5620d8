// Our OBJ, glTF and GLB files read by outside programs (the reference validator, assimp,
// three.js, Blender), and files those programs write read by ours, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "exchange/axes.h"
#include "exchange/exchange_fixtures.h"
#include "exchange/gltf_extension_assets.h"
#include "exchange/gltf_export.h"
#include "exchange/gltf_import.h"
#include "exchange/obj_export.h"
#include "exchange/obj_import.h"
#include "peer_tools.h"

namespace zelkor {
namespace {

using test::json_lines;
using test::peers_dir;
using test::run_peer;
using test::ScratchDir;
using test::write_bytes;

// A closed box of 2 x 3 x 4 at (1, -2, 0.5): six quads facing out, corner UVs on every face,
// materials 0 and 1 taking turns (the two-material box with UVs).
Mesh two_material_box() {
    Mesh m;
    const float x0 = 1, y0 = -2, z0 = 0.5f, x1 = 3, y1 = 1, z1 = 4.5f;
    // Corners 0 to 3 run round the bottom and 4 to 7 stand above them in the same order. The
    // bottom quad is listed as 0, 3, 2, 1 so that it faces down.
    const Vec3 p[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                       {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    for (const Vec3& v : p) m.add_vertex(v);
    const std::uint32_t quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                       {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (int f = 0; f < 6; ++f) {
        const auto id = m.add_quad(quads[f][0], quads[f][1], quads[f][2], quads[f][3]);
        // Faces 0, 2 and 4 get material 0 and the others material 1, the indices that
        // two_materials fills in the order of its add calls.
        m.set_face_material(*id, f % 2);
        // Each face spans the whole unit square, so a shared vertex carries different UVs: vertex
        // 0 is the first corner of faces 0 and 2, with (0, 0), but the second corner of face 5,
        // with (1, 0). A format with one UV per vertex has to split it.
        m.set_face_uvs(*id, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    }
    m.link_shared_edges();
    return m;
}

MaterialLibrary two_materials(bool alpha) {
    MaterialLibrary lib;
    Material a;
    a.name = "Painted steel";
    a.albedo = {0.25f, 0.5f, 0.75f};
    a.metallic = 1.0f;
    a.roughness = 0.3f;
    lib.add(a);
    Material b;
    b.name = "Frosted glass";
    // The name stays the same in both cases; only with alpha set is the second material
    // see-through.
    b.opacity = alpha ? 0.4f : 1.0f;
    lib.add(b);
    return lib;
}

Aabb bounds(const Mesh& m) {
    Aabb box;
    m.compute_aabb(box);
    return box;
}

// Sorting makes the comparison independent of vertex order, while repeated positions stay in the
// list, so an unwelded duplicate shows as a difference. Tuples compare their floats exactly, with
// no tolerance.
std::vector<std::tuple<float, float, float>> sorted_positions(const Mesh& m) {
    std::vector<std::tuple<float, float, float>> out;
    for (const Vertex& v : m.vertices()) {
        if (v.alive) out.emplace_back(v.x, v.y, v.z);
    }
    std::sort(out.begin(), out.end());
    return out;
}

double number_at(const JsonValue& v, const char* key, int i) {
    const JsonValue* arr = json_member(v, key);
    // A missing or short array gives NAN, which equals nothing, so the caller's EXPECT_EQ fails
    // and nothing is read out of range.
    return arr != nullptr && arr->is_array() && i < static_cast<int>(arr->items.size())
               ? arr->items[static_cast<std::size_t>(i)].number
               : NAN;
}

// ---------------- our files, their readers ----------------

TEST(PeersReadOurs, ValidatorAcceptsEveryGltfAndGlbWithoutErrorsOrWarnings) {
    ZELKOR_REQUIRE_NPM("gltf-validator");
    ScratchDir dir;
    std::vector<std::string> files;
    Mesh box = two_material_box();
    Mesh plain = box;
    // plain is a copy, so box keeps its UVs. The faces of plain still carry materials 0 and 1.
    for (std::uint32_t h = 0; h < plain.corner_uvs().size(); ++h) plain.clear_corner_uv(h);
    MaterialLibrary one;
    // The library holds one material while the faces use indices 0 and 1, so the variants with
    // this library also export faces whose index lies beyond its end.
    one.add(Material{});
    const MaterialLibrary two = two_materials(false);
    const MaterialLibrary alpha = two_materials(true);
    struct Variant {
        const char* name;
        const Mesh* mesh;
        // Null exports the mesh without a material library.
        const MaterialLibrary* lib;
    } variants[] = {{"plain", &plain, nullptr},  {"uv", &box, nullptr},
                    {"plain_one", &plain, &one}, {"uv_one", &box, &one},
                    {"uv_two", &box, &two},      {"plain_two", &plain, &two},
                    {"uv_alpha", &box, &alpha}};
    for (const Variant& v : variants) {
        // The space in the .gltf names means that the export and the validator also run on paths
        // that must not be split at blanks.
        const std::string g = dir.file(std::string(v.name) + " model.gltf");
        const std::string b = dir.file(std::string(v.name) + ".glb");
        ASSERT_TRUE(io::export_gltf(g, *v.mesh, v.lib)) << v.name;
        ASSERT_TRUE(io::export_glb(b, *v.mesh, v.lib)) << v.name;
        files.push_back(g);
        files.push_back(b);
    }
    // One node process takes all fourteen files, two for each variant, and must print one JSON
    // report for each.
    std::vector<std::string> argv{"node", peers_dir() + "/validate_gltf.mjs"};
    argv.insert(argv.end(), files.begin(), files.end());
    const test::PeerRun run = run_peer(argv);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<JsonValue> reports = json_lines(run.out, "");
    // Without this count, a file that the validator passed over would go unnoticed.
    ASSERT_EQ(reports.size(), files.size()) << run.out << run.err;
    for (const JsonValue& r : reports) {
        const std::string file = json_string_member(r, "file", "");
        // The default of -1 makes a report without this member fail, where a default of 0 would
        // pass.
        EXPECT_EQ(json_int_member(r, "errors", -1), 0) << file << "\n" << json_to_string(r, 2);
        EXPECT_EQ(json_int_member(r, "warnings", -1), 0) << file << "\n" << json_to_string(r, 2);
    }
}

// The glTF assets of the extension tests are real glTF: the reference validator finds no error
// in the square that requires each material, technique and light extension the reader passes
// over (which imports), in the one whose base colour texture carries a texture transform
// (which imports), or in one that requires an extension nobody knows (which the reader
// refuses).
TEST(PeersReadOurs, TheValidatorFindsNoErrorInTheExtensionTestAssets) {
    ZELKOR_REQUIRE_NPM("gltf-validator");
    ScratchDir dir;
    const test::SquareAsset a;
    struct File {
        std::string path;
        std::string json;
        // Whether import_gltf must accept the file. This is separate from the validator's verdict,
        // which must be free of errors for every file.
        bool imports;
    };
    std::vector<File> files;
    for (const test::NotedAsset& c : test::passed_over_assets()) {
        // The name is built before the push, so the files are called 0.glb, 1.glb and so on.
        files.push_back({dir.file(std::to_string(files.size()) + ".glb"),
                         test::square_json(a, c.members), true});
    }
    files.push_back(
        {dir.file("transform.glb"),
         test::square_json(a, test::transformed_texture(
                                  R"({"offset":[0.1,0.2],"rotation":0.3,"scale":[2,0.5]})")),
         true});
    files.push_back({dir.file("unknown.glb"),
                     test::square_json(a, test::square_members(
                                              test::required_members("\"EXT_unknown_geometry\""))),
                     false});
    std::vector<std::string> argv{"node", peers_dir() + "/validate_gltf.mjs"};
    for (const File& f : files) {
        // Files are written and added to argv in the order of the list, which is what lets
        // reports[i] be checked against files[i]. All of them share the one binary buffer of the
        // square.
        write_bytes(f.path, test::glb(f.json, a.bin.bytes));
        argv.push_back(f.path);
    }
    const test::PeerRun run = run_peer(argv);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<JsonValue> reports = json_lines(run.out, "");
    ASSERT_EQ(reports.size(), files.size()) << run.out << run.err;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const JsonValue& r = reports[i];
        SCOPED_TRACE(files[i].path);
        EXPECT_EQ(json_int_member(r, "errors", -1), 0) << json_to_string(r, 2);
        // The warnings are those of what the assets are: a specular-glossiness material with
        // another extension on it (as in the files the peers read), and the picture of a GLB
        // given as a data URI.
        const JsonValue* codes = json_member(r, "codes");
        // The list must be there even when it is empty, since the loop below reads through the
        // pointer.
        ASSERT_NE(codes, nullptr);
        for (const JsonValue& code : codes->items) {
            // rfind with position 0 can match only at the start, so this is a prefix test; the
            // rest of the message is free to vary.
            const bool expected = code.string.rfind(
                                      "MULTIPLE_EXTENSIONS /materials/0/extensions/"
                                      "KHR_materials_pbrSpecularGlossiness",
                                      0) == 0 ||
                                  code.string.rfind("DATA_URI_GLB /images/0/uri", 0) == 0;
            EXPECT_TRUE(expected) << code.string;
        }
        Mesh m;
        ImportReport report;
        EXPECT_EQ(io::import_gltf(files[i].path, m, &report), files[i].imports) << report.refusal;
    }
}

// Our box as OBJ, glTF and GLB in a scratch folder.
struct BoxFiles {
    // Members are initialised in the order of declaration, so the folder, the box and the
    // materials exist before the constructor's body writes the files, and the folder object is
    // destroyed last.
    ScratchDir dir;
    Mesh box = two_material_box();
    MaterialLibrary lib = two_materials(false);
    std::vector<std::string> files;
    BoxFiles() {
        // The order matters: the Blender test takes index 0 as the OBJ and the rest as glTF.
        files = {dir.file("box.obj"), dir.file("box.gltf"), dir.file("box.glb")};
        // EXPECT and not ASSERT, because gtest's fatal assertions return from the function, which
        // a constructor does not allow.
        EXPECT_TRUE(io::export_obj(files[0], box, &lib));
        EXPECT_TRUE(io::export_gltf(files[1], box, &lib));
        EXPECT_TRUE(io::export_glb(files[2], box, &lib));
    }
};

TEST(PeersReadOurs, AssimpReadsOurTrianglesAndBounds) {
    ZELKOR_REQUIRE_PROGRAM("assimp");
    BoxFiles f;
    for (const std::string& file : f.files) {
        const test::PeerRun run = run_peer({"assimp", "info", file});
        ASSERT_EQ(run.code, 0) << file << run.err;
        // Six quads make twelve triangles. The newline in the pattern keeps a count such as 120
        // from matching.
        EXPECT_NE(run.out.find("Faces:              12\n"), std::string::npos) << file << run.out;
        EXPECT_NE(run.out.find("Minimum point      (1.000000 -2.000000 0.500000)"),
                  std::string::npos)
            << file << run.out;
        EXPECT_NE(run.out.find("Maximum point      (3.000000 1.000000 4.500000)"),
                  std::string::npos)
            << file << run.out;
    }
}

TEST(PeersReadOurs, ThreeLoadsOurTrianglesAndBounds) {
    ZELKOR_REQUIRE_NPM("three");
    BoxFiles f;
    std::vector<std::string> argv{"node", peers_dir() + "/three_load.mjs"};
    argv.insert(argv.end(), f.files.begin(), f.files.end());
    const test::PeerRun run = run_peer(argv);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<JsonValue> loads = json_lines(run.out, "");
    ASSERT_EQ(loads.size(), 3u) << run.out << run.err;
    const Aabb box = bounds(f.box);
    for (const JsonValue& l : loads) {
        // three splits OBJ quads into two triangles too.
        EXPECT_EQ(json_int_member(l, "triangles", -1), 12) << json_to_string(l, 0);
        // Exact equality holds because the box's coordinates are multiples of 0.5, which neither
        // decimal text nor float rounds.
        EXPECT_EQ(number_at(l, "min", 0), box.min.x);
        EXPECT_EQ(number_at(l, "min", 1), box.min.y);
        EXPECT_EQ(number_at(l, "min", 2), box.min.z);
        EXPECT_EQ(number_at(l, "max", 0), box.max.x);
        EXPECT_EQ(number_at(l, "max", 1), box.max.y);
        EXPECT_EQ(number_at(l, "max", 2), box.max.z);
    }
}

TEST(PeersReadOurs, BlenderLoadsOurTrianglesAndBounds) {
    ZELKOR_REQUIRE_PROGRAM("blender");
    BoxFiles f;
    // Factory startup keeps the user's own settings out of the result, and the arguments after the
    // bare double dash go to the script, not to Blender.
    std::vector<std::string> argv{"blender", "-b", "--factory-startup", "--python",
                                  peers_dir() + "/blender_probe.py", "--", "read"};
    argv.insert(argv.end(), f.files.begin(), f.files.end());
    const test::PeerRun run = run_peer(argv);
    ASSERT_EQ(run.code, 0) << run.err;
    // The prefix picks the script's reports out of the other lines that Blender prints.
    const std::vector<JsonValue> probes = json_lines(run.out, "ZELKOR_PROBE ");
    ASSERT_EQ(probes.size(), 3u) << run.out << run.err;
    for (std::size_t i = 0; i < probes.size(); ++i) {
        const JsonValue& p = probes[i];
        EXPECT_EQ(json_int_member(p, "triangles", -1), 12) << f.files[i];
        // Blender turns glTF's Y-up into its own Z-up; the OBJ is read with its axes kept.
        Mesh expect = f.box;
        // Blender places glTF's (x, y, z) at (x, -z, y), so the box's z range of 0.5 to 4.5
        // becomes a y range of -4.5 to -0.5.
        if (i > 0) expect.apply_transform(y_up_to_z_up_matrix);
        const Aabb box = bounds(expect);
        EXPECT_EQ(number_at(p, "min", 0), box.min.x) << f.files[i];
        EXPECT_EQ(number_at(p, "min", 1), box.min.y) << f.files[i];
        EXPECT_EQ(number_at(p, "min", 2), box.min.z) << f.files[i];
        EXPECT_EQ(number_at(p, "max", 0), box.max.x) << f.files[i];
        EXPECT_EQ(number_at(p, "max", 1), box.max.y) << f.files[i];
        EXPECT_EQ(number_at(p, "max", 2), box.max.z) << f.files[i];
    }
}

// ---------------- their files, our readers ----------------

// A 4 x 3 grid of quads with spacing 1/64 off 1/3 and 1024.5, corner UVs, two materials.
std::string uv_grid_obj_text() {
    std::string s = "mtllib grid.mtl\n";
    const int cols = 4, rows = 3;
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= cols; ++c) {
            // Neither 1/3 nor 0.1 is exact in binary, so a writer or reader that drops digits
            // changes these coordinates.
            s += "v " + test::real_text(c / 64.0f + 1.0f / 3) + " " +
                 test::real_text(r / 64.0f + 1024.5f) + " " + test::real_text(0.1f * c) + "\n";
            s += "vt " + test::real_text(c / 4.0f) + " " + test::real_text(r / 3.0f) + "\n";
        }
    }
    for (int r = 0; r < rows; ++r) {
        s += std::string("usemtl ") + (r % 2 ? "b" : "a") + "\n";
        for (int c = 0; c < cols; ++c) {
            // OBJ counts from 1, row by row with five points to a row. For r = 1 and c = 2, a is 8
            // and the quad is 8, 9, 14, 13.
            const int a = r * (cols + 1) + c + 1;
            const int ids[4] = {a, a + 1, a + cols + 2, a + cols + 1};
            s += "f";
            // One index serves both position and UV, because the v and vt lines are written in
            // pairs.
            for (int id : ids) s += " " + std::to_string(id) + "/" + std::to_string(id);
            s += "\n";
        }
    }
    return s;
}

void expect_welded_grid(const Mesh& m, const Mesh& reference, const std::string& what) {
    EXPECT_EQ(sorted_positions(m), sorted_positions(reference)) << what;
    // 5 x 4 grid points. Vertices that the other program split at UV or material borders must have
    // been welded again on import.
    EXPECT_EQ(m.count_alive_vertices(), 20u) << what;
    // Welded and linked: only the border of the 4 x 3 grid is naked.
    EXPECT_EQ(m.naked_edge_count(), 14u) << what;
    EXPECT_GT(m.valid_uv_count(), 0u) << what;
}

TEST(PeersWriteTheirs, AssimpFilesImportBitExact) {
    ZELKOR_REQUIRE_PROGRAM("assimp");
    ScratchDir dir;
    write_bytes(dir.file("grid.obj"), uv_grid_obj_text());
    write_bytes(dir.file("grid.mtl"), "newmtl a\nKd 1 0 0\nnewmtl b\nKd 0 0 1\n");
    Mesh reference;
    // The reference goes through our own OBJ reader from the same text, so a difference comes from
    // assimp's file or from how we read it.
    ASSERT_TRUE(import_obj(dir.file("grid.obj"), reference));
    ASSERT_EQ(reference.count_alive_faces(), 12u);
    for (const char* out : {"out.obj", "out.gltf", "out.glb"}) {
        const std::string fmt = std::string(out).ends_with(".obj")    ? "-fobj"
                                : std::string(out).ends_with(".gltf") ? "-fgltf2"
                                                                      : "-fglb2";
        const test::PeerRun run = run_peer({"assimp", "export", dir.file("grid.obj"),
                                            dir.file(out), fmt});
        ASSERT_EQ(run.code, 0) << out << run.out << run.err;
        Mesh m;
        // import_gltf takes both the .gltf and the .glb file; only the OBJ needs the other reader.
        ASSERT_TRUE(std::string(out).ends_with(".obj") ? import_obj(dir.file(out), m)
                                                        : io::import_gltf(dir.file(out), m))
            << out;
        // assimp's OBJ keeps the quads; its glTF splits each into two triangles.
        EXPECT_EQ(m.count_alive_faces(), std::string(out).ends_with(".obj") ? 12u : 24u) << out;
        expect_welded_grid(m, reference, out);
    }
}

TEST(PeersWriteTheirs, OursThroughAssimpKeepsEveryCoordinateBit) {
    ZELKOR_REQUIRE_PROGRAM("assimp");
    ScratchDir dir;
    Mesh m;
    const float xs[] = {512345.67f, 0.1f, 1.0f / 3, -2.7182817f, 1e-3f, 123.456f};
    std::vector<std::uint32_t> ids;
    // The shifts by 2 and 4 put each of the six values once on each axis: vertex 5 takes xs[5],
    // xs[1] and xs[3].
    for (int i = 0; i < 6; ++i) ids.push_back(m.add_vertex({xs[i], xs[(i + 2) % 6], xs[(i + 4) % 6]}));
    m.add_triangle(ids[0], ids[1], ids[2]);
    m.add_triangle(ids[3], ids[4], ids[5]);
    ASSERT_TRUE(io::export_obj(dir.file("ours.obj"), m, nullptr));
    const test::PeerRun run =
        run_peer({"assimp", "export", dir.file("ours.obj"), dir.file("theirs.obj"), "-fobj"});
    ASSERT_EQ(run.code, 0) << run.err;
    Mesh back;
    ASSERT_TRUE(import_obj(dir.file("theirs.obj"), back));
    // The coordinates have been through decimal text twice, in our export and in assimp's, so too
    // few digits in either one shows here.
    EXPECT_EQ(sorted_positions(back), sorted_positions(m));
}

TEST(PeersWriteTheirs, BlenderFilesImportBitExact) {
    ZELKOR_REQUIRE_PROGRAM("blender");
    ScratchDir dir;
    const std::vector<std::string> files = {dir.file("s.obj"), dir.file("s.gltf"),
                                            dir.file("s.glb")};
    std::vector<std::string> argv{"blender", "-b", "--factory-startup", "--python",
                                  peers_dir() + "/blender_probe.py", "--", "write"};
    argv.insert(argv.end(), files.begin(), files.end());
    const test::PeerRun run = run_peer(argv);
    ASSERT_EQ(run.code, 0) << run.err;
    for (const std::string& f : files) {
        // Blender can exit with 0 although its script raised an error, so each file must also be
        // confirmed by the script's own line.
        ASSERT_NE(run.out.find("ZELKOR_WROTE " + f + "\n"), std::string::npos) << run.out;
    }

    // The scene in world coordinates: a 4 x 3 grid of 0.25 at (1, 2, 0.5), and a 2 x 2 grid of
    // 0.5 placed by its parent, lifted by 1, turned half round z and mirrored in x: (x, y)
    // lands on (1 + x, 2 - y, 1.5).
    std::vector<std::tuple<float, float, float>> expect;
    for (int r = 0; r <= 3; ++r) {
        for (int c = 0; c <= 4; ++c) expect.emplace_back(1 + c * 0.25f, 2 + r * 0.25f, 0.5f);
    }
    for (int r = 0; r <= 2; ++r) {
        // For c = 1 and r = 2, the grid point (0.5, 1) lands on (1.5, 1, 1.5).
        for (int c = 0; c <= 2; ++c) expect.emplace_back(1 + c * 0.5f, 2 - r * 0.5f, 1.5f);
    }
    // sorted_positions returns sorted tuples, so this list needs the same order before the two can
    // be compared.
    std::sort(expect.begin(), expect.end());
    for (std::size_t i = 0; i < files.size(); ++i) {
        Mesh m;
        const bool obj = i == 0;
        ASSERT_TRUE(obj ? import_obj(files[i], m) : io::import_gltf(files[i], m)) << files[i];
        // glTF is Y-up, so its points are turned back to Blender's Z-up; the OBJ already has the
        // scene's axes.
        if (!obj) m.apply_transform(y_up_to_z_up_matrix);
        EXPECT_EQ(sorted_positions(m), expect) << files[i];
        // 12 + 4 quads in the OBJ, each split into two triangles in glTF.
        EXPECT_EQ(m.count_alive_faces(), obj ? 16u : 32u) << files[i];
        // The borders of the two separate grids: 2 * (4 + 3) = 14 and 2 * (2 + 2) = 8. Unwelded
        // faces would raise the count.
        EXPECT_EQ(m.naked_edge_count(), 14u + 8u) << files[i];
        EXPECT_GT(m.valid_uv_count(), 0u) << files[i];
        // Mirroring keeps the faces turned the way Blender shows them: all face up.
        for (std::uint32_t f : m.alive_faces()) {
            std::vector<Vec3> ring;
            for (std::uint32_t v : m.face_vertices(f)) ring.push_back(m.vertices()[v].position());
            const Vec3 e1 = ring[1] - ring[0], e2 = ring[2] - ring[0];
            // This is the z part of the cross product of two edges, positive when the corners run
            // anticlockwise seen from above. A mirrored grid whose winding was not turned back
            // would give a negative value.
            EXPECT_GT(e1.x * e2.y - e1.y * e2.x, 0.0f) << files[i] << " face " << f;
        }
    }
}

}  // namespace
}  // namespace zelkor
