// glTF import of assets that ask more than plain glTF 2.0: other kinds of asset refused by
// name, and the extensions an asset uses or requires, refused, applied or passed over with a
// note.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/gltf_import.h"
#include "exchange_fixtures.h"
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
    const auto with = [&](const std::string& members) { return "{" + members + "," + plain.substr(1); };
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
        "u.glb", test::glb(with(R"("extensionsUsed":["KHR_draco_mesh_compression"])"), a.bin.bytes)))
        << used.report.refusal;
}

// The reader builds no extension: an asset that requires any is refused naming it (or them),
// the target untouched; one it merely uses is read as plain glTF, and each such extension is
// named in the report's notes with what was passed over.
TEST(GltfImportContainer, RequiredExtensionsAreRefusedAndUsedOnesNoted) {
    SquareAsset a;
    const std::string plain = a.json("{\"byteLength\":88}");
    const auto with = [&](const std::string& members) { return "{" + members + "," + plain.substr(1); };
    const struct {
        std::string members;
        std::string refusal;
    } refused[] = {
        {R"("extensionsUsed":["KHR_materials_unlit"],"extensionsRequired":["KHR_materials_unlit"])",
         "the asset needs the extension KHR_materials_unlit, which is not read"},
        {R"("extensionsRequired":["KHR_texture_transform","EXT_mesh_gpu_instancing","KHR_texture_transform"])",
         "the asset needs the extensions KHR_texture_transform and EXT_mesh_gpu_instancing, which "
         "are not read"},
        {R"("extensionsRequired":["A","B","C"])", "the asset needs the extensions A, B and C, which are not read"},
    };
    for (const auto& c : refused) {
        for (bool glb : {false, true}) {
            GltfImport g;
            g.mesh.add_vertex({7, 7, 7});
            const std::string json = with(c.members);
            EXPECT_FALSE(g.read_file(glb ? "x.glb" : "x.gltf", glb ? test::glb(json, a.bin.bytes) : json));
            EXPECT_EQ(g.report.refusal, c.refusal) << c.members;
            EXPECT_EQ(g.mesh.vertices().size(), 1u) << c.members;
        }
    }
    // 1,899 instances through EXT_mesh_gpu_instancing on three nodes: each node places its mesh
    // once, and the note counts the instances that were not placed.
    std::string instanced = with(R"("extensionsUsed":["EXT_mesh_gpu_instancing"])");
    const std::size_t meshes_at = instanced.find("],\"meshes\"");
    ASSERT_NE(meshes_at, std::string::npos);
    instanced.insert(meshes_at, "," + test::accessor_json(0, 5126, 633, "VEC3") + "," +
                                    test::accessor_json(0, 5126, 1266, "VEC3"));
    const auto node = [](int x, const char* attributes) {
        return "{\"mesh\":0,\"translation\":[" + std::to_string(x) +
               ",0,0],\"extensions\":{\"EXT_mesh_gpu_instancing\":{\"attributes\":" + attributes + "}}}";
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
        {"instancing", instanced, 6,
         {"the extension EXT_mesh_gpu_instancing was not read: 1,899 instances on 3 nodes were not "
          "placed (each node's mesh was placed once)"}},
        {"carried by objects", carried, 2,
         {"the extension KHR_materials_unlit was not read (it is on 2 of the materials)",
          "the extension KHR_texture_transform was not read (it is on 1 of the materials)",
          "the extension KHR_lights_punctual was not read (it is on the asset and 1 of the nodes)",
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

}  // namespace
}  // namespace zelkor
