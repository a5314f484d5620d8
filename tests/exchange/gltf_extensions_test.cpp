// glTF import of assets that ask more than plain glTF 2.0: other kinds of asset refused by
// name, and the extensions an asset uses or requires, refused, applied or passed over with a
// note.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "exchange/gltf_import.h"
#include "exchange_fixtures.h"
#include "gltf_extension_assets.h"
#include "gltf_fixture.h"

namespace zelkor {
namespace {

using test::GltfImport;
using test::SquareAsset;

// Assets of another kind are refused by name, the target untouched: glTF 1.0 (in a .gltf or
// a GLB), and assets that require the Draco or meshopt compression of their meshes. The same
// extensions merely used (with plain accessors beside them) are read.
TEST(GltfImportContainer, OtherKindsOfAssetAreRefusedByName) {
    SquareAsset a;
    const std::string plain = a.json("{\"byteLength\":88}");
    ASSERT_EQ(plain.rfind("{", 0), 0u);
    const auto with = [&](const std::string& members) {
        return "{" + members + "," + plain.substr(1);
    };
    const struct {
        std::string json;
        std::string refusal;
    } cases[] = {
        {R"({"asset":{"version":"1.0"},"meshes":{"m":{"primitives":[]}}})",
         "the asset is glTF 1.0 (version \"1.0\"), which is not read (only glTF 2.0)"},
        {R"({"asset":{"version":"1.0.3"}})",
         "the asset is glTF 1.0 (version \"1.0.3\"), which is not read (only glTF 2.0)"},
        {with(R"("extensionsRequired":["KHR_draco_mesh_compression"])"),
         "the asset needs the extension KHR_draco_mesh_compression (compressed meshes), which is "
         "not read"},
        {with(R"("extensionsRequired":["KHR_materials_unlit","EXT_meshopt_compression"])"),
         "the asset needs the extension EXT_meshopt_compression (compressed meshes), which is not "
         "read"},
    };
    for (const auto& c : cases) {
        for (bool glb : {false, true}) {
            GltfImport g;
            g.mesh.add_vertex({7, 7, 7});
            EXPECT_FALSE(g.read_file(glb ? "x.glb" : "x.gltf",
                                     glb ? test::glb(c.json, a.bin.bytes) : c.json))
                << c.json;
            EXPECT_EQ(g.report.refusal, c.refusal) << c.json;
            EXPECT_EQ(g.mesh.vertices().size(), 1u) << c.json;
        }
    }
    GltfImport used;
    EXPECT_TRUE(used.read_file(
        "u.glb",
        test::glb(with(R"("extensionsUsed":["KHR_draco_mesh_compression"])"), a.bin.bytes)))
        << used.report.refusal;
}

// An asset that requires an extension that changes only what the reader does not read (each
// material extension, the technique that shades materials, lights) imports its geometry and
// texture coordinates as the plain asset does, in a .gltf and in a GLB, and each extension is
// named in the notes with what it changes and where it is.
TEST(GltfImportExtensions, RequiredExtensionsOfWhatIsNotReadArePassedOverWithANote) {
    SquareAsset a;
    for (const test::NotedAsset& c : test::passed_over_assets()) {
        SCOPED_TRACE(c.name);
        const std::string json = test::square_json(a, c.members);
        for (const bool glb : {false, true}) {
            SCOPED_TRACE(glb ? "glb" : "gltf");
            GltfImport g;
            if (!glb) test::write_bytes(g.dir.file("x.gltf.bin"), a.bin.bytes);
            ASSERT_TRUE(
                g.read_file(glb ? "x.glb" : "x.gltf", glb ? test::glb(json, a.bin.bytes) : json))
                << g.report.refusal;
            EXPECT_EQ(test::mesh_dump(g.mesh), test::expected_square_dump());
            EXPECT_EQ(g.report.notes, c.notes);
            std::string lines;
            for (const std::string& note : c.notes) lines += note + "\n";
            EXPECT_EQ(import_notes_text(g.report), lines);
        }
    }
}

// An extension that changes what the reader builds and that it does not read, or one it does
// not know, still refuses the asset when required, naming it (or them), the target untouched:
// instancing, quantised geometry, unknown names (with the passed-over and applied ones left
// out of the list, and past sixteen names the rest counted).
TEST(GltfImportExtensions, RequiredExtensionsThatChangeTheGeometryOrAreUnknownAreRefused) {
    SquareAsset a;
    std::string seventeen;
    for (int i = 0; i < 17; ++i) seventeen += (i > 0 ? ",\"X" : "\"X") + std::to_string(i) + "\"";
    const struct {
        std::string names;
        std::string refusal;
    } cases[] = {
        {R"("EXT_unknown_geometry")",
         "the asset needs the extension EXT_unknown_geometry, which is not read"},
        {R"("A","KHR_materials_unlit","B","KHR_texture_transform","C","A")",
         "the asset needs the extensions A, B and C, which are not read"},
        {R"("KHR_texture_transform","EXT_mesh_gpu_instancing","KHR_texture_transform")",
         "the asset needs the extension EXT_mesh_gpu_instancing (instances placed by its nodes), "
         "which is not read"},
        {R"("KHR_lights_punctual","KHR_mesh_quantization")",
         "the asset needs the extension KHR_mesh_quantization (quantised geometry), which is not "
         "read"},
        {seventeen,
         "the asset needs the extensions X0, X1, X2, X3, X4, X5, X6, X7, X8, X9, X10, X11, X12, "
         "X13, X14, X15 and 1 more, which are not read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names);
        const std::string json =
            test::square_json(a, test::square_members(test::required_members(c.names)));
        for (const bool glb : {false, true}) {
            GltfImport g;
            g.mesh.add_vertex({7, 7, 7});
            if (!glb) test::write_bytes(g.dir.file("x.gltf.bin"), a.bin.bytes);
            EXPECT_FALSE(
                g.read_file(glb ? "x.glb" : "x.gltf", glb ? test::glb(json, a.bin.bytes) : json));
            EXPECT_EQ(g.report.refusal, c.refusal);
            EXPECT_EQ(g.mesh.vertices().size(), 1u);
        }
    }
}

// An extension the asset uses without requiring it is read past, and named in the notes with
// what was passed over: the instances EXT_mesh_gpu_instancing would have placed, what an
// extension of what is not read changes and where it is, and where any other is. A texture
// transform on a base colour texture that no primitive shows moves nothing kept, and is not
// named.
TEST(GltfImportExtensions, UsedExtensionsAreReadPastWithANote) {
    SquareAsset a;
    const std::string plain = a.json("{\"byteLength\":88}");
    const auto with = [&](const std::string& members) {
        return "{" + members + "," + plain.substr(1);
    };
    // 1,899 instances through EXT_mesh_gpu_instancing on three nodes: each node places its mesh
    // once, and the note counts the instances that were not placed.
    std::string instanced = with(R"("extensionsUsed":["EXT_mesh_gpu_instancing"])");
    const std::size_t meshes_at = instanced.find("],\"meshes\"");
    ASSERT_NE(meshes_at, std::string::npos);
    instanced.insert(meshes_at, "," + test::accessor_json(0, 5126, 633, "VEC3") + "," +
                                    test::accessor_json(0, 5126, 1266, "VEC3"));
    const auto node = [](int x, const char* attributes) {
        return "{\"mesh\":0,\"translation\":[" + std::to_string(x) +
               ",0,0],\"extensions\":{\"EXT_mesh_gpu_instancing\":{\"attributes\":" + attributes +
               "}}}";
    };
    instanced.insert(instanced.size() - 1, ",\"nodes\":[" + node(0, R"({"TRANSLATION":3})") + "," +
                                               node(5, R"({"ROTATION":4,"SCALE":3})") + "," +
                                               node(10, R"({"TRANSLATION":9})") + "]");
    // Extensions of materials, textures, nodes and the asset itself, and one used nowhere.
    std::string carried = with(
        R"("extensionsUsed":["KHR_materials_unlit","KHR_texture_transform","KHR_lights_punctual","EXT_nowhere"],)"
        R"("extensions":{"KHR_lights_punctual":{"lights":[{"type":"point"}]}},)"
        R"("nodes":[{"mesh":0,"extensions":{"KHR_lights_punctual":{"light":0}}}],)"
        R"("materials":[{"extensions":{"KHR_materials_unlit":{}},"pbrMetallicRoughness":)"
        R"({"baseColorTexture":{"index":0,"extensions":{"KHR_texture_transform":{"scale":[2,2]}}}}},)"
        R"({"extensions":{"KHR_materials_unlit":{}}}])");
    const struct {
        const char* name;
        std::string json;
        std::uint64_t faces;
        std::vector<std::string> notes;
    } noted[] = {
        {"instancing",
         instanced,
         6,
         {"the extension EXT_mesh_gpu_instancing was not read: 1,899 instances on 3 nodes were not "
          "placed (each node's mesh was placed once)"}},
        {"carried by objects",
         carried,
         2,
         {"the extension KHR_materials_unlit was not read: it changes only the materials, which "
          "the import does not read (it is on 2 of the materials)",
          "the extension KHR_lights_punctual was not read: it changes only the lights, which the "
          "import does not read (it is on the asset and 1 of the nodes)",
          "the extension EXT_nowhere was not read"}},
    };
    for (const auto& c : noted) {
        SCOPED_TRACE(c.name);
        GltfImport g;
        ASSERT_TRUE(g.read_file("n.glb", test::glb(c.json, a.bin.bytes))) << g.report.refusal;
        EXPECT_EQ(g.mesh.count_alive_faces(), c.faces);
        EXPECT_EQ(g.report.notes, c.notes);
        std::string lines;
        for (const std::string& note : c.notes) lines += note + "\n";
        EXPECT_EQ(import_notes_text(g.report), lines);
    }
}

// (u, v) moved by offset O, rotation R and scale S as the extension's definition composes them
// (offset x rotation x scale, the rotation turning the coordinates the way its worked example
// does), worked out as that product of 3 x 3 matrices.
Uv transformed(Uv uv, const double (&o)[2], double r, const double (&s)[2]) {
    const double t[3][3] = {{1, 0, o[0]}, {0, 1, o[1]}, {0, 0, 1}};
    const double q[3][3] = {
        {std::cos(r), std::sin(r), 0}, {-std::sin(r), std::cos(r), 0}, {0, 0, 1}};
    const double k[3][3] = {{s[0], 0, 0}, {0, s[1], 0}, {0, 0, 1}};
    const auto times = [](const double(&x)[3][3], const double(&y)[3][3], double(&out)[3][3]) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                out[i][j] = x[i][0] * y[0][j] + x[i][1] * y[1][j] + x[i][2] * y[2][j];
        }
    };
    double tq[3][3];
    double m[3][3];
    times(t, q, tq);
    times(tq, k, m);
    return {static_cast<float>(m[0][0] * uv.u + m[0][1] * uv.v + m[0][2]),
            static_cast<float>(m[1][0] * uv.u + m[1][1] * uv.v + m[1][2])};
}

// The corner UVs of every face, a line a face, each corner "u,v".
std::string face_uvs(const Mesh& m) {
    std::string out;
    for (const std::uint32_t f : m.alive_faces()) {
        std::vector<Uv> uvs;
        m.face_corner_uvs(f, uvs);
        for (const Uv& uv : uvs) out += test::real_text(uv.u) + "," + test::real_text(uv.v) + " ";
        out += "\n";
    }
    return out;
}

// The square's corner UVs as stored, each corner's (x, y) (less 5 for the copy placed 5 along
// x), moved by MOVE, as face_uvs writes them.
template <class Move>
std::string square_uvs(const Mesh& m, Move&& move) {
    std::string out;
    for (const std::uint32_t f : m.alive_faces()) {
        for (const std::uint32_t v : m.face_vertices(f)) {
            const Vec3 p = m.vertices()[v].position();
            const Uv uv = move(Uv{p.x >= 4.0f ? p.x - 5.0f : p.x, p.y});
            out += test::real_text(uv.u) + "," + test::real_text(uv.v) + " ";
        }
        out += "\n";
    }
    return out;
}

// KHR_texture_transform on a primitive's base colour texture moves the coordinates the reader
// keeps (TEXCOORD_0) as the extension defines: offset, scale, rotation and all three together
// (in that product's order, a scale of two different factors telling it from the other),
// including a texture whose own set is another that the transform names back to TEXCOORD_0,
// and every placement of the mesh once. A required transform is applied, not refused.
TEST(GltfImportExtensions, ATextureTransformMovesTheKeptCoordinates) {
    SquareAsset a;
    const struct {
        const char* name;
        test::SquareMembers members;
        double offset[2];
        double rotation;
        double scale[2];
    } cases[] = {
        {"offset", test::transformed_texture(R"({"offset":[0.5,-0.25]})"), {0.5, -0.25}, 0, {1, 1}},
        {"scale", test::transformed_texture(R"({"scale":[2,3]})"), {0, 0}, 0, {2, 3}},
        {"rotation", test::transformed_texture(R"({"rotation":0.7})"), {0, 0}, 0.7, {1, 1}},
        {"all three",
         test::transformed_texture(R"({"offset":[0.1,0.2],"rotation":0.3,"scale":[2,0.5]})"),
         {0.1, 0.2},
         0.3,
         {2, 0.5}},
        {"the texture's set named back to the kept one",
         test::transformed_texture(R"({"scale":[2,2],"texCoord":0})", "\"texCoord\":1"),
         {0, 0},
         0,
         {2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool twice : {false, true}) {
            SCOPED_TRACE(twice ? "two placements" : "one placement");
            test::SquareMembers members = c.members;
            if (twice) {
                members.placements =
                    "\"nodes\":[{\"mesh\":0},{\"mesh\":0,\"translation\":[5,0,0]}],"
                    "\"scenes\":[{\"nodes\":[0,1]}]";
            }
            const std::string json = test::square_json(a, members);
            GltfImport g;
            ASSERT_TRUE(g.read_file("t.glb", test::glb(json, a.bin.bytes))) << g.report.refusal;
            ASSERT_EQ(g.mesh.count_alive_faces(), twice ? 4u : 2u);
            EXPECT_EQ(face_uvs(g.mesh), square_uvs(g.mesh, [&](Uv uv) {
                          return transformed(uv, c.offset, c.rotation, c.scale);
                      }));
            EXPECT_EQ(g.report.notes, std::vector<std::string>{});
        }
    }
    // The extension's own worked example: the lower left quadrant of the picture, turned a
    // quarter clockwise (an offset of (0, 1), a quarter turn, half the size).
    GltfImport g;
    ASSERT_TRUE(g.read_file(
        "e.glb",
        test::glb(test::square_json(
                      a, test::transformed_texture(
                             R"({"offset":[0,1],"rotation":1.57079632679,"scale":[0.5,0.5]})")),
                  a.bin.bytes)));
    const Uv want[2][3] = {{{0, 1}, {0, 0.5f}, {0.5f, 0.5f}}, {{0, 1}, {0.5f, 0.5f}, {0.5f, 1}}};
    ASSERT_EQ(g.mesh.alive_faces().size(), 2u);
    for (std::uint32_t f = 0; f < 2; ++f) {
        std::vector<Uv> got;
        ASSERT_TRUE(g.mesh.face_corner_uvs(g.mesh.alive_faces()[f], got));
        ASSERT_EQ(got.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(got[k].u, want[f][k].u, 1e-7) << f << " " << k;
            EXPECT_NEAR(got[k].v, want[f][k].v, 1e-7) << f << " " << k;
        }
    }
}

// A texture transform that does not move the kept coordinates leaves them as stored and is
// named in the notes with the first texture it is on and why: one that moves another set, one
// on another texture than the base colour one, and one that is not well formed; a transform
// whose coordinates pass the float range leaves its faces without texture coordinates,
// counted.
TEST(GltfImportExtensions, ATextureTransformThatMovesNothingKeptIsNamed) {
    SquareAsset a;
    const std::string normal =
        R"("normalTexture":{"index":0,"extensions":{"KHR_texture_transform":{"scale":[4,4]}}})";
    const auto unapplied = [](const std::string& count, const std::string& first) {
        return "the extension KHR_texture_transform was not applied to " + count +
               " of the materials' textures (" + first + ")";
    };
    const struct {
        const char* name;
        test::SquareMembers members;
        std::vector<std::string> notes;
        std::uint64_t faces_without_uvs;
    } cases[] = {
        {"another set",
         test::transformed_texture(R"({"scale":[2,2],"texCoord":1})"),
         {unapplied("1", "material 0's baseColorTexture: it moves TEXCOORD_1, which is not read")},
         0},
        {"another texture",
         test::transformed_texture("", "", normal),
         {unapplied("1",
                    "material 0's normalTexture: only the base colour texture's coordinates "
                    "are kept")},
         0},
        {"another texture beside an applied one",
         test::transformed_texture(R"({"offset":[0,0]})", "", normal),
         {unapplied("1",
                    "material 0's normalTexture: only the base colour texture's coordinates "
                    "are kept")},
         0},
        {"a scale of one number",
         test::transformed_texture(R"({"scale":[2]})", "", normal),
         {unapplied("2",
                    "the first, material 0's normalTexture: only the base colour texture's "
                    "coordinates are kept")},
         0},
        {"an offset of text",
         test::transformed_texture(R"({"offset":["a",0]})"),
         {unapplied("1", "material 0's baseColorTexture: its \"offset\" is not two numbers")},
         0},
        {"a rotation of text",
         test::transformed_texture(R"({"rotation":"1"})"),
         {unapplied("1", "material 0's baseColorTexture: its \"rotation\" is not a number")},
         0},
        {"a set of half",
         test::transformed_texture(R"({"texCoord":0.5})"),
         {unapplied("1", "material 0's baseColorTexture: its \"texCoord\" is not a set number")},
         0},
        {"past the float range",
         test::transformed_texture(R"({"scale":[1e39,1]})"),
         {uv_dropped_faces_text(2)},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GltfImport g;
        ASSERT_TRUE(g.read_file("t.glb", test::glb(test::square_json(a, c.members), a.bin.bytes)))
            << g.report.refusal;
        ASSERT_EQ(g.mesh.count_alive_faces(), 2u);
        EXPECT_EQ(g.report.dropped_uv_faces, c.faces_without_uvs);
        if (c.faces_without_uvs == 0) {
            EXPECT_EQ(test::mesh_dump(g.mesh), test::expected_square_dump());
            EXPECT_EQ(g.report.notes, c.notes);
        } else {
            EXPECT_EQ(g.mesh.valid_uv_count(), 0u);
            EXPECT_EQ(g.report.notes, std::vector<std::string>{});
        }
        std::string lines;
        for (const std::string& note : c.notes) lines += note + "\n";
        EXPECT_EQ(import_notes_text(g.report), lines);
    }
}

}  // namespace
}  // namespace zelkor
