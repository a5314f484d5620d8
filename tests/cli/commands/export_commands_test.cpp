// The export commands run as the real binary: the five whole-model exports with their file or
// folder choice (extensions compared exactly), the flattened world mesh, glTF's Y-up copy,
// the empty-model refusals, faces-export-obj with its checks, and writes that fail.
#include <gtest/gtest.h>

#include <regex>

#include "cli/commands/export_commands.h"
#include "cli/model_io.h"
#include "core/document/document.h"
#include "exchange/axis_turns.h"
#include "exchange/gltf_export.h"
#include "exchange/obj_export.h"
#include "exchange/gltf_import.h"
#include "exchange/obj_import.h"
#include "exchange/ply.h"
#include "exchange/stl.h"
#include "generators/demo_buildings.h"
#include "modelling_fixture.h"

namespace zelkor::test {
namespace {

std::string q(const std::string& path) {
    return "\"" + path + "\"";
}

class ExportCommands : public CommandFolder {
  protected:
    static void SetUpTestSuite() {
        make_folder("zelkor_export_commands");
        std::ofstream(dir_ / "blocker") << "a file where a folder should be";
        save_mesh_model(dir_ / "box.zelk", box_mesh({0, 0, 0}, {2, 3, 4}));
        // Four loose edges and no face.
        Mesh edges;
        edges.add_quad(edges.add_vertex({0, 0, 0}), edges.add_vertex({1, 0, 0}),
                       edges.add_vertex({1, 1, 0}), edges.add_vertex({0, 1, 0}));
        edges.erase_face(0);
        save_mesh_model(dir_ / "edges.zelk", edges);
        // A guide line alone.
        Mesh guides;
        guides.add_guide({0, 0, 0}, {1, 0, 0}, 0);
        save_mesh_model(dir_ / "guides.zelk", guides);
        // Curves alone: a drawing of lines.
        Mesh lines;
        lines.add_curve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false);
        lines.add_curve({{1, 0, 0}, {0, 0, 0}}, false);
        save_mesh_model(dir_ / "lines.zelk", lines);
        // An empty root with one group holding a box raised by 10.
        Document doc;
        MaterialLibrary materials = default_material_library();
        SceneNode* group = doc.create_group(doc.root(), "Raised");
        add_box(doc.mutable_node_mesh(group), {0, 0, 10}, {1, 1, 11});
        ASSERT_TRUE(save_native_model((dir_ / "grouped.zelk").string(), doc, materials, nullptr));
    }

    // The number after KEY= in TEXT, or -1.
    static long long field(const std::string& text, const std::string& key) {
        std::smatch m;
        if (!std::regex_search(text, m, std::regex("(^|[ \\n])" + key + "=([0-9]+)"))) return -1;
        return std::stoll(m[2].str());
    }
};

// The faces the built-in model's export must hold, counted from the shown meshes before they
// are flattened: the world mesh takes a face of three or four corners whole and triangulates a
// larger one, and a face of n corners over all its rings and h holes gives n + 2h - 2
// triangles. A face of the mesh is one ring, so h is 0 here.
struct ExpectedWorldFaces {
    long long world_faces = 0;      // what stats counts: every alive face of every placement
    long long added_triangles = 0;  // the triangles of the larger faces, less the face itself
};

ExpectedWorldFaces expected_world_faces_of_the_townhouse() {
    MaterialLibrary materials = default_material_library();
    const TownhouseSpec spec{5.0f, 12.0f, 2, 3.3f, true, true, true};
    Document doc = BuildingGenerator::make_townhouse_document(spec, &materials, true);
    const Mesh root = doc.model_mesh();
    std::vector<VisibleMesh> shown;
    doc.collect_visible_meshes(shown, &root);
    ExpectedWorldFaces expected;
    for (const VisibleMesh& vm : shown) {
        if (vm.mesh == nullptr) continue;
        for (const std::uint32_t f : vm.mesh->alive_faces()) {
            ++expected.world_faces;
            const long long corners = static_cast<long long>(vm.mesh->face_vertices(f).size());
            const long long holes = 0;
            if (corners > 4) expected.added_triangles += corners + 2 * holes - 2 - 1;
        }
    }
    return expected;
}

// The world mesh is the flattened document: the openings' instances are in it, and faces of
// more than four corners come out as triangles, so the count is stats' world faces plus the
// triangles that adds.
TEST_F(ExportCommands, NoFlagsWritesTheShellTownhouse) {
    const ExpectedWorldFaces expected = expected_world_faces_of_the_townhouse();
    const test::Run stats = run({"stats"});
    ASSERT_EQ(stats.code, 0) << stats.err;
    EXPECT_EQ(field(stats.out, "world_faces"), expected.world_faces);
    // The townhouse has faces of more than four corners, so the difference is tested.
    EXPECT_GT(expected.added_triangles, 0);
    const test::Run r = run({"export-obj"});
    ASSERT_EQ(r.code, 0) << r.err;
    const long long faces = field(r.out, "faces");
    EXPECT_EQ(r.out, "Wrote \"zelkor_out/export.obj\"\n  faces=" + std::to_string(faces) + "\n");
    EXPECT_EQ(faces, field(stats.out, "world_faces") + expected.added_triangles);
    Mesh obj;
    ASSERT_TRUE(import_obj((dir_ / "zelkor_out/export.obj").string(), obj));
    EXPECT_EQ(static_cast<long long>(obj.count_alive_faces()), faces);
}

// Without faces of more than four corners the count is stats' world_faces.
TEST_F(ExportCommands, FaceCountIsTheWorldFacesOfStats) {
    const test::Run stats = run({"stats", "--in", "grouped.zelk"});
    ASSERT_EQ(stats.code, 0) << stats.err;
    EXPECT_EQ(field(stats.out, "world_faces"), 6);
    for (const char* command : {"export-obj", "export-ply", "export-stl", "export-gltf"}) {
        const test::Run r =
            run({command, "--in", "box.zelk", "--out", std::string("w_") + command});
        EXPECT_EQ(field(r.out, "faces"), 6) << command << r.err;
    }
}

TEST_F(ExportCommands, FileOrFolderByExtensionInAnyCase) {
    struct Target {
        const char* command;
        const char* out;
        const char* file;
        const char* suffix;  // after the quoted path
        const char* count;
    };
    const Target targets[] = {
        {"export-obj", "a/m.obj", "a/m.obj", "\n", "  faces=6\n"},
        {"export-obj", "E.OBJ", "E.OBJ", "\n", "  faces=6\n"},
        {"export-obj", "o.ply", "o.ply/export.obj", "\n", "  faces=6\n"},
        {"export-ply", "m.ply", "m.ply", "\n", "  faces=6\n"},
        {"export-ply", "plys", "plys/export.ply", "\n", "  faces=6\n"},
        {"export-stl", "b/m.stl", "b/m.stl", "\n", "  faces=6\n"},
        {"export-stl", "m.Stl", "m.Stl", "\n", "  faces=6\n"},
        // The box's twelve edges, each once although two faces share it.
        {"export-dxf", "m.dxf", "m.dxf", "\n", "  edges=12\n"},
        {"export-dxf", "dxfs", "dxfs/export.dxf", "\n", "  edges=12\n"},
        {"export-gltf", "m.glb", "m.glb", " (Y-up, materials)\n", "  faces=6\n"},
        {"export-gltf", "m.gltf", "m.gltf", " (+ .bin, Y-up, materials)\n", "  faces=6\n"},
        {"export-gltf", "M.GLB", "M.GLB", " (Y-up, materials)\n", "  faces=6\n"},
        {"export-gltf", "gl", "gl/export.gltf", " (+ .bin, Y-up, materials)\n", "  faces=6\n"},
    };
    for (const Target& t : targets) {
        check({{{t.command, "--in", "box.zelk", "--out", t.out},
                0,
                "Wrote " + q(t.file) + t.suffix + t.count,
                ""}});
        EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / t.file)) << t.command << " " << t.out;
    }
    // The text glTF keeps its buffer beside it; the binary one is a single file.
    EXPECT_TRUE(exists("m.gltf.bin"));
    EXPECT_FALSE(exists("m.glb.bin"));
}

// Groups and instances are flattened with their transforms; OBJ and glTF turn the copy to Y up.
TEST_F(ExportCommands, WorldSpaceAndYUp) {
    check({{{"export-obj", "--in", "grouped.zelk", "--out", "g.obj"},
            0,
            "Wrote \"g.obj\"\n  faces=6\n",
            ""},
           {{"export-gltf", "--in", "grouped.zelk", "--out", "g.glb"},
            0,
            "Wrote \"g.glb\" (Y-up, materials)\n  faces=6\n",
            ""}});
    // In both files (x, y, z) became (x, z, -y).
    for (const char* name : {"g.obj", "g.glb"}) {
        SCOPED_TRACE(name);
        Mesh file;
        ASSERT_TRUE(std::string(name) == "g.obj" ? import_obj((dir_ / name).string(), file)
                                                 : io::import_gltf((dir_ / name).string(), file));
        Aabb box;
        ASSERT_TRUE(file.compute_aabb(box));
        EXPECT_EQ(box.min.y, 10.0f);
        EXPECT_EQ(box.max.y, 11.0f);
        EXPECT_EQ(box.min.z, -1.0f);
        EXPECT_EQ(box.max.z, 0.0f);
    }
}

// The commands turn their own flattened world to Y up in place: the files hold the bytes the
// writers give for a turned copy of that world.
TEST_F(ExportCommands, YUpFilesHoldTheWritersBytesOfTheTurnedWorld) {
    EXPECT_EQ(run({"export-obj", "--in", "grouped.zelk", "--out", "cmd/w.obj"}).code, 0);
    EXPECT_EQ(run({"export-gltf", "--in", "grouped.zelk", "--out", "cmd/w.glb"}).code, 0);
    Mesh world;
    MaterialLibrary materials;
    ASSERT_TRUE(load_world_mesh(dir_ / "grouped.zelk", world, &materials));
    const Mesh turned = y_up_copy(world);
    std::filesystem::create_directories(dir_ / "lib");
    ASSERT_TRUE(io::export_obj((dir_ / "lib" / "w.obj").string(), turned, &materials));
    ASSERT_TRUE(io::export_glb((dir_ / "lib" / "w.glb").string(), turned, &materials));
    for (const char* name : {"w.obj", "w.mtl", "w.glb"}) {
        SCOPED_TRACE(name);
        const std::string made = test::slurp(dir_ / "cmd" / name);
        EXPECT_FALSE(made.empty());
        EXPECT_TRUE(test::same_bytes(made, test::slurp(dir_ / "lib" / name)));
    }
}

// A root mesh of shared-corner quads and a triangle whose vertices are not numbered in the
// order the faces name them, with a loose vertex, an erased face, a corner at -0, two materials
// and two quads that share an edge's place but not its corners: the kind of model an export
// can write without flattening it.
Mesh shuffled_root_mesh() {
    Mesh m;
    std::vector<std::uint32_t> v;
    for (int i = 0; i < 12; ++i) {
        const float x = float((i * 5) % 4);
        const float y = float((i * 5) % 12 / 4);
        v.push_back(m.add_vertex({x == 0.0f && y == 0.0f ? -0.0f : x, y, 0.25f * float(i % 3)}));
    }
    // The grid point (c, r) is vertex k with (5k mod 12) = 4r + c.
    const auto at = [&](int c, int r) {
        for (int k = 0; k < 12; ++k) {
            if ((k * 5) % 12 == 4 * r + c) return v[k];
        }
        return v[0];
    };
    m.add_vertex({9, 9, 9});  // named by no face
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) m.add_quad(at(c, r), at(c + 1, r), at(c + 1, r + 1), at(c, r + 1));
    }
    m.add_triangle(at(3, 2), at(2, 2), at(3, 1));
    // Two quads on corners of their own that meet along x = 6.
    for (const float x : {5.0f, 6.0f}) {
        m.add_quad(m.add_vertex({x, 0, 0}), m.add_vertex({x + 1, 0, 0}),
                   m.add_vertex({x + 1, 1, 0}), m.add_vertex({x, 1, 0}));
    }
    m.erase_face(1);
    m.set_face_material(2, 3);
    return m;
}

// COLS x ROWS quads over shared grid points added to MESH, the points in rows, so that the
// faces name them in another order than their own; and a face painted every seventh.
void add_quad_grid(Mesh& mesh, std::uint32_t cols, std::uint32_t rows) {
    const std::uint32_t first = static_cast<std::uint32_t>(mesh.vertices().size());
    for (std::uint32_t r = 0; r <= rows; ++r) {
        for (std::uint32_t c = 0; c <= cols; ++c)
            mesh.add_vertex({float(c), float(r) + 10.0f, 0.0f});
    }
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < cols; ++c) {
            const std::uint32_t a = first + r * (cols + 1) + c;
            const std::optional<std::uint32_t> f =
                mesh.add_quad(a, a + 1, a + cols + 2, a + cols + 1);
            ASSERT_TRUE(f.has_value());
            if (*f % 7 == 0) mesh.set_face_material(*f, 2);
        }
    }
}

// Every whole-model export writes the bytes the writers give for Document::flatten_world of
// the model, whether the model is one root mesh (placed, painted, mirrored, with corner UVs or
// not) or takes a real flattening (a face of five corners, a face on a hidden layer);
// the large models span several chunks of the shortcut's side-by-side passes, the last with
// a face of five corners after all the quads. The same faces in a group alone, or in a group
// beside the root's, give the same bytes as their flattening too.
TEST_F(ExportCommands, FilesHoldTheBytesOfTheFlattenedWorld) {
    struct Model {
        const char* name;
        Mat4 transform;  // of the node that holds the changed faces
        std::int32_t material;
        // 0 none, 1 pentagon, 2 hidden layer, 3 corner UVs, 4 a large grid, 5 the grid, then
        // a pentagon, 6 a hidden face and a face on layer -1, 7 n-gons of every kind (convex,
        // concave with corner UVs, collinear corners, all corners on a line, one on a hidden
        // layer), 8 the grid with a hexagon in place of every 97th pair of quads and a hidden
        // layer, 9 a ring that names a corner twice
        int change;
        int nodes = 0;  // 0 the root alone, 1 the root and a group, 2 a group alone
    };
    const Mat4 placed = Mat4::translation({1.5f, -2.0f, 0.5f}) * Mat4::rotation_z(0.7f);
    const Model models[] = {
        {"plain", Mat4{}, -1, 0},
        {"placed", placed, -1, 0},
        {"painted", Mat4{}, 5, 0},
        {"mirrored", Mat4::scale({-1, 1, 1}), -1, 0},
        {"pentagon", Mat4{}, -1, 1},
        {"hidden_layer", Mat4{}, -1, 2},
        {"uvs", Mat4{}, -1, 3},
        {"large", placed, 5, 4},
        {"large_pentagon", Mat4{}, -1, 5},
        {"hidden_face", placed, 5, 6},
        {"group_alone", placed, 5, 0, 2},
        {"group_alone_large", placed, -1, 4, 2},
        {"group_alone_mirrored", Mat4::scale({-1, 1, 1}), -1, 0, 2},
        {"grouped", placed, 5, 0, 1},
        {"grouped_large", placed, 5, 4, 1},
        {"grouped_hidden_face", Mat4{}, 3, 6, 1},
        {"grouped_pentagon", placed, -1, 1, 1},
        {"grouped_uvs", Mat4{}, -1, 3, 1},
        {"grouped_mirrored", Mat4::scale({-1, 1, 1}), -1, 0, 1},
        {"group_alone_uvs_mirrored", Mat4::scale({-1, 1, 1}) * placed, 5, 3, 2},
        {"ngons", placed, 5, 7},
        {"ngons_mirrored", Mat4::scale({-1, 1, 1}) * placed, -1, 7},
        {"grouped_ngons", Mat4{}, 3, 7, 1},
        {"group_alone_ngons_mirrored", Mat4::scale({1, -1, 1}), 5, 7, 2},
        {"grouped_hidden_layer", placed, -1, 2, 1},
        {"large_hexagons", placed, 5, 8},
        {"grouped_large_hexagons", Mat4::scale({-1, 1, 1}), -1, 8, 1},
        {"twice_named_corner", Mat4{}, -1, 9},
        {"grouped_twice_named_corner", placed, -1, 9, 1},
    };
    for (const Model& model : models) {
        SCOPED_TRACE(model.name);
        Mesh mesh = shuffled_root_mesh();
        if (model.change >= 4) {
            ASSERT_NO_FATAL_FAILURE(add_quad_grid(mesh, 200, 180));
        }
        if (model.change == 1 || model.change == 5) {
            const std::uint32_t a = mesh.add_vertex({0, 5, 0}), b = mesh.add_vertex({2, 5, 0}),
                                c = mesh.add_vertex({3, 6, 0}), d = mesh.add_vertex({1, 7, 0}),
                                e = mesh.add_vertex({-1, 6, 0});
            ASSERT_TRUE(mesh.add_ngon({a, b, c, d, e}));
        } else if (model.change == 2) {
            mesh.set_face_layer(3, 1);
            mesh.set_layer_visible(1, false);
        } else if (model.change == 3) {
            const std::vector<std::uint32_t> corners = mesh.face_half_edges(0);
            for (std::size_t k = 0; k < corners.size(); ++k)
                ASSERT_TRUE(mesh.set_corner_uv(corners[k], float(k), 0.5f));
        } else if (model.change == 6) {
            ASSERT_TRUE(mesh.set_face_visible(4, 0));
            mesh.faces().write(6).layer = kInvalidLayer;
        } else if (model.change == 7) {
            const auto ring = [&](std::initializer_list<Vec3> points) {
                std::vector<std::uint32_t> ids;
                for (const Vec3& p : points) ids.push_back(mesh.add_vertex(p));
                const std::optional<std::uint32_t> f = mesh.add_ngon(ids);
                EXPECT_TRUE(f.has_value());
                return f.value_or(0);
            };
            ring({{0, 5, 0}, {2, 5, 0}, {3, 6, 0.5f}, {2, 7, 1}, {0, 7, 1}, {-1, 6, 0.5f}});
            const std::uint32_t concave =
                ring({{4, 4, 0}, {8, 4, 0}, {8, 5, 0}, {5, 5, 0}, {5, 8, 0}, {4, 8, 0}});
            const std::vector<std::uint32_t> corners = mesh.face_half_edges(concave);
            for (std::size_t k = 0; k < corners.size(); ++k)
                ASSERT_TRUE(mesh.set_corner_uv(corners[k], 0.25f * float(k), 1.0f - float(k)));
            ring({{10, 0, 0},
                  {11, 0, 0},
                  {12, 0, 0},
                  {12, 1, 0},
                  {12, 2, 0},
                  {11, 2, 0},
                  {10, 2, 0},
                  {10, 1, 0}});
            ring({{14, 0, 0}, {15, 1, 0}, {16, 2, 0}, {17, 3, 0}, {18, 4, 0}});
            const std::uint32_t hidden = ring({{20, 0, 0},
                                               {22, 0, 0},
                                               {23, 1, 0},
                                               {22, 2, 0},
                                               {21, 3, 0},
                                               {20, 2, 0},
                                               {19, 1, 0}});
            mesh.set_face_layer(hidden, 1);
            mesh.set_layer_visible(1, false);
            mesh.set_face_material(hidden, 2);
        } else if (model.change == 8) {
            // A hexagon on the corners of two quads side by side, in place of the pair.
            const auto& faces = mesh.faces();
            for (std::uint32_t f = 20; f + 1 < faces.size(); f += 97) {
                const std::vector<std::uint32_t> a = mesh.face_vertices(f);
                const std::vector<std::uint32_t> b = mesh.face_vertices(f + 1);
                if (a.size() != 4 || b.size() != 4 || a[1] != b[0]) continue;
                mesh.erase_face(f);
                mesh.erase_face(f + 1);
                const std::optional<std::uint32_t> h =
                    mesh.add_ngon({a[0], a[1], b[1], b[2], b[3], a[3]});
                ASSERT_TRUE(h.has_value());
                if (*h % 3 == 0) mesh.set_face_layer(*h, 1);
            }
            mesh.set_face_layer(5, 1);
            mesh.set_layer_visible(1, false);
        } else if (model.change == 9) {
            // A bow tie on a shared corner: the triangles of its ring name that corner twice.
            const std::uint32_t o = mesh.add_vertex({0, 5, 0}), a = mesh.add_vertex({2, 4, 0}),
                                b = mesh.add_vertex({2, 6, 0}), c = mesh.add_vertex({-2, 4, 0}),
                                d = mesh.add_vertex({-2, 6, 0});
            ASSERT_TRUE(mesh.add_ngon({o, a, b, o, c, d}));
        }
        Document doc;
        while (doc.tags.size() < 1) doc.tags.push_back(Tag{"Layer0", true});
        doc.tags.push_back(
            Tag{"Layer1", model.change != 2 && model.change != 7 && model.change != 8});
        SceneNode* holder = doc.root();
        if (model.nodes != 0) holder = doc.create_group(doc.root(), "Held");
        // Beside the group, the root holds the plain faces, painted.
        if (model.nodes == 1) {
            doc.root()->mesh = shuffled_root_mesh();
            doc.root()->material = 4;
        }
        holder->mesh = mesh;
        holder->transform = model.transform;
        holder->material = model.material;
        const std::filesystem::path file = dir_ / (std::string("flat_") + model.name + ".zelk");
        ASSERT_TRUE(
            save_native_model(file.string(), doc, default_material_library(), &doc.root()->mesh));

        // The flattened road: the loaded document flattened, then each writer as the command
        // calls it.
        Document loaded;
        MaterialLibrary materials;
        Mesh working;
        ASSERT_TRUE(load_model_or_default(file, loaded, materials, working));
        Mesh world;
        loaded.flatten_world(world, &working);
        ASSERT_GT(world.count_alive_faces(), 0u);
        const std::filesystem::path lib = dir_ / "flat_lib" / model.name;
        std::filesystem::create_directories(lib);
        const Mesh turned = y_up_copy(world);
        ASSERT_TRUE(io::export_obj((lib / "m.obj").string(), turned, &materials));
        ASSERT_TRUE(io::export_ply((lib / "m.ply").string(), world));
        ASSERT_TRUE(io::export_stl((lib / "m.stl").string(), world));
        ASSERT_TRUE(io::export_glb((lib / "m.glb").string(), turned, &materials));
        ASSERT_TRUE(io::export_gltf((lib / "m.gltf").string(), turned, &materials));

        const std::string out = std::string("flat_cmd/") + model.name + "/m";
        for (const char* command : {"export-obj", "export-ply", "export-stl", "export-gltf"}) {
            ASSERT_EQ(run({command, "--in", file.string(), "--out",
                           out + (std::string(command) == "export-gltf" ? ".glb" : "." + std::string(command + 7))})
                          .code,
                      0)
                << command;
        }
        ASSERT_EQ(run({"export-gltf", "--in", file.string(), "--out", out + ".gltf"}).code, 0);
        for (const char* name : {"m.obj", "m.mtl", "m.ply", "m.stl", "m.glb", "m.gltf", "m.gltf.bin"}) {
            SCOPED_TRACE(name);
            const std::string made = test::slurp(dir_ / "flat_cmd" / model.name / name);
            EXPECT_FALSE(made.empty());
            EXPECT_TRUE(test::same_bytes(made, test::slurp(lib / name)));
        }
    }
}

TEST_F(ExportCommands, RefusalsAndFailedWrites) {
    check({
        {{"export-obj", "--in", "no such.zelk", "--out", "x.obj"},
         1,
         "",
         "Failed to load \"no such.zelk\": " ZELKOR_NOT_OPENED "\n"},
        {{"export-stl", "--in", "edges.zelk", "--out", "x.stl"}, 1, "", "No faces to export\n"},
        {{"export-gltf", "--in", "guides.zelk", "--out", "x.glb"}, 1, "", "No faces to export\n"},
        {{"export-dxf", "--in", "guides.zelk", "--out", "x.dxf"}, 1, "", "No edges to export\n"},
        {{"export-obj", "--in", "box.zelk", "--out", "blocker/x.obj"},
         1,
         "",
         "Failed to export OBJ \"blocker/x.obj\": cannot create a temporary file beside 'blocker/x.obj': Not a directory\n"},
        {{"export-ply", "--in", "box.zelk", "--out", "blocker/sub"},
         1,
         "",
         "Failed to export PLY \"blocker/sub/export.ply\": cannot create a temporary file beside 'blocker/sub/export.ply': Not a directory\n"},
        {{"export-stl", "--in", "box.zelk", "--out", "blocker"},
         1,
         "",
         "Failed to export STL \"blocker/export.stl\": cannot create a temporary file beside 'blocker/export.stl': Not a directory\n"},
        {{"export-dxf", "--in", "box.zelk", "--out", "blocker/x.dxf"},
         1,
         "",
         "Failed to export DXF \"blocker/x.dxf\": cannot create a temporary file beside 'blocker/x.dxf': Not a directory\n"},
        {{"export-gltf", "--in", "box.zelk", "--out", "blocker/x.gltf"},
         1,
         "",
         "Failed to export glTF \"blocker/x.gltf\": cannot create a temporary file beside 'blocker/x.gltf.bin': Not a directory\n"},
    });
    EXPECT_FALSE(exists("x.obj") || exists("x.stl") || exists("x.glb") || exists("x.dxf"));
    // The edges an erased face leaves are kept through the file, and a drawing draws them.
    check({{{"export-dxf", "--in", "edges.zelk", "--out", "loose.dxf"},
            0,
            "Wrote \"loose.dxf\"\n  edges=4\n",
            ""}});
    // A drawing of lines only exports its lines, once each: a polyline of two pieces and a
    // line over its first piece the other way round.
    check({{{"export-dxf", "--in", "lines.zelk", "--out", "e.dxf"},
            0,
            "Wrote \"e.dxf\"\n  edges=2\n",
            ""},
           {{"export-dxf", "--in", "grouped.zelk", "--out", "g.dxf"},
            0,
            "Wrote \"g.dxf\"\n  edges=12\n",
            ""}});
    const std::string dxf = test::slurp(dir_ / "e.dxf");
    std::size_t lines = 0;
    for (std::size_t at = dxf.find("\nLINE\r"); at != std::string::npos;
         at = dxf.find("\nLINE\r", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 2u);
}

TEST_F(ExportCommands, FacesExportObj) {
    check({
        {{"faces-export-obj", "--out", "f.obj"}, 1, "", "faces-export-obj requires --faces\n"},
        {{"faces-export-obj", "--faces", "0"}, 1, "", "faces-export-obj requires --out\n"},
        {{"faces-export-obj", "--faces", "0,x", "--out", "f.obj"},
         1,
         "",
         "--faces must be a comma-separated list of face ids (whole numbers from 0: N0,N1,...)\n"},
        {{"faces-export-obj", "--in", "box.zelk", "--faces", "99,4000000000", "--out", "dead.obj"},
         1,
         "",
         "Error: no alive faces to export (count=0)\n"},
        {{"faces-export-obj", "--in", "no such.zelk", "--faces", "0", "--out", "f.obj"},
         1,
         "",
         "Failed to load \"no such.zelk\": " ZELKOR_NOT_OPENED "\n"},
        {{"faces-export-obj", "--in", "box.zelk", "--faces", "0", "--out", "blocker/f.obj"},
         1,
         "",
         "Failed to write OBJ: \"blocker/f.obj\": cannot create a temporary file beside 'blocker/f.obj': Not a directory\n"},
        // The model as a bare argument; unknown ids are skipped.
        {{"faces-export-obj", "box.zelk", "--faces", "1,3,77", "--out", "sub/f.obj"},
         0,
         "Exported 2 face(s) to \"sub/f.obj\"\n",
         ""},
    });
    // Without a model: the shell townhouse's root mesh, whose alive faces all come out (and
    // none of its instances).
    std::string every = "0";
    for (int i = 1; i < 400; ++i) every += "," + std::to_string(i);
    const test::Run stats = run({"stats"});
    check({{{"faces-export-obj", "--faces", every, "--out", "t.obj"},
            0,
            "Exported " + std::to_string(field(stats.out, "faces")) + " face(s) to \"t.obj\"\n",
            ""}});
    EXPECT_FALSE(exists("dead.obj"));
    Mesh two;
    ASSERT_TRUE(import_obj((dir_ / "sub/f.obj").string(), two));
    EXPECT_EQ(two.count_alive_faces(), 2u);
}

}  // namespace
}  // namespace zelkor::test
