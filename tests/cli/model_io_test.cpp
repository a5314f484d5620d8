// Model helpers: save and load through the native format, folder creation,
// the quoted path form of the failure lines, and the statistics lines.
#include "cli/model_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/console_text.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

class ModelIo : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/zelkor_model_io_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A unit square face at z = 0.
    static void build_square(Mesh& mesh) {
        const std::uint32_t a = mesh.add_vertex({0, 0, 0});
        const std::uint32_t b = mesh.add_vertex({1, 0, 0});
        const std::uint32_t c = mesh.add_vertex({1, 1, 0});
        const std::uint32_t d = mesh.add_vertex({0, 1, 0});
        ASSERT_TRUE(mesh.add_quad(a, b, c, d).has_value());
    }

    static std::vector<std::string> lines_of(const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }

    fs::path dir_;
};

TEST_F(ModelIo, SaveCreatesFoldersAndLoadReadsItBack) {
    Document doc;
    MaterialLibrary materials = default_material_library();
    Mesh mesh;
    build_square(mesh);
    const fs::path out = dir_ / "a" / "b" / "square.zelk";
    ASSERT_TRUE(save_model(out, doc, materials, mesh));
    EXPECT_TRUE(fs::is_regular_file(out));

    Document loaded;
    MaterialLibrary loaded_materials;
    Mesh loaded_mesh;
    std::uint64_t linked = 99;
    ASSERT_TRUE(load_model_or_default_counted(out, loaded, loaded_materials, loaded_mesh, linked));
    EXPECT_EQ(loaded_mesh.count_alive_faces(), 1u);
    EXPECT_EQ(loaded_mesh.count_alive_vertices(), 4u);
    EXPECT_EQ(loaded_materials.size(), materials.size());
    EXPECT_NE(linked, 99u);
}

TEST_F(ModelIo, FailuresAreOneQuotedLineAndFalse) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(load_model_or_default(dir_ / "no \"such\\ file.zelk", doc, materials, mesh));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Failed to load \"" + dir_.string() +
                  "/no \\\"such\\\\ file.zelk\": " ZELKOR_NOT_OPENED "\n");

    // A file standing where a folder is needed: an orderly failure, the file kept.
    const fs::path blocker = dir_ / "blocker";
    std::ofstream(blocker) << "keep";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_model(blocker / "x" / "m.zelk", doc, materials, mesh));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Failed to save: " + quoted_path(blocker / "x" / "m.zelk"), 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    std::ifstream in(blocker);
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "keep");

    // A writer that cannot put the file in place: the documented line, with why.
    const fs::path folder = dir_ / "taken";
    fs::create_directory(folder);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_model(folder, doc, materials, mesh));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Failed to save: " + quoted_path(folder) + ": '" + folder.string() +
                  "' is a folder, not a regular file, so it is not replaced\n");
    EXPECT_TRUE(fs::is_directory(folder));
}

// An empty input replaces whatever the three objects held with the built-in townhouse:
// default materials, the shell as working mesh and root mesh, its scenes and its openings.
TEST_F(ModelIo, EmptyInputBuildsTheBuiltInTownhouse) {
    Document doc;
    doc.add_scene(Scene{});
    MaterialLibrary materials;
    Mesh mesh;
    build_square(mesh);
    std::uint64_t linked = 99;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(load_model_or_default_counted({}, doc, materials, mesh, linked));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(linked, 0u) << "the model is built linked";
    EXPECT_EQ(materials.size(), default_material_library().size());
    ASSERT_EQ(doc.scenes.size(), 3u);
    EXPECT_EQ(doc.scenes[2].name, "Góc");
    EXPECT_GT(mesh.count_alive_faces(), 50u);
    EXPECT_EQ(mesh.count_alive_faces(), doc.root()->mesh.count_alive_faces());
    Aabb box;
    ASSERT_TRUE(mesh.compute_aabb(box));
    EXPECT_EQ(box.min.z, -0.15f);
    EXPECT_EQ(box.max.z, 6.75f);
    ASSERT_EQ(doc.root()->children.size(), 1u);
    EXPECT_EQ(doc.root()->children[0]->name, "Openings");
    EXPECT_EQ(doc.root()->children[0]->children.size(), 3u);
    EXPECT_EQ(doc.definition_count(), 3u);
    EXPECT_NE(doc.find_definition("door_go_2canh_90"), nullptr);

    // The plain load gives the same model.
    Document again;
    MaterialLibrary again_materials;
    Mesh again_mesh;
    ASSERT_TRUE(load_model_or_default({}, again, again_materials, again_mesh));
    EXPECT_EQ(again_mesh.count_alive_faces(), mesh.count_alive_faces());
    EXPECT_EQ(again_mesh.count_alive_edges(), mesh.count_alive_edges());
}

// The built-in model with its instances, definitions and accented scene names comes back
// whole from a save and load.
TEST_F(ModelIo, BuiltInTownhouseSurvivesASaveAndLoad) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    ASSERT_TRUE(load_model_or_default({}, doc, materials, mesh));
    const fs::path out = dir_ / "townhouse.zelk";
    ASSERT_TRUE(save_model(out, doc, materials, mesh));
    Document loaded;
    MaterialLibrary loaded_materials;
    Mesh loaded_mesh;
    ASSERT_TRUE(load_model_or_default(out, loaded, loaded_materials, loaded_mesh));
    // The statistics tokens of a model, less those the filter drops.
    auto stats_tokens = [](const Mesh& m, const Document& d, const MaterialLibrary& l,
                           bool (*dropped)(const std::string&)) {
        std::ostringstream text;
        print_model_stats(m, d, l, text);
        std::istringstream in(text.str());
        std::string kept;
        for (std::string token; in >> token;) {
            if (!dropped(token)) kept += token + " ";
        }
        return kept;
    };
    // The statistics agree apart from the edges: the file keeps the edges of faces only.
    auto edge_token = [](const std::string& t) {
        return t.find("edge") != std::string::npos || t.rfind("soft_", 0) == 0;
    };
    EXPECT_EQ(stats_tokens(loaded_mesh, loaded, loaded_materials, edge_token),
              stats_tokens(mesh, doc, materials, edge_token));
    EXPECT_EQ(loaded_mesh.count_alive_faces(), mesh.count_alive_faces());
    // The build erases the edges left with no face, so the edge count, the mean
    // edge length and the first edge agree as well. (Soft flags travel by vertex
    // pair, so their counts are compared apart.)
    auto soft_token = [](const std::string& t) {
        return t.rfind("soft_", 0) == 0 || t.rfind("hard_edges", 0) == 0;
    };
    EXPECT_EQ(stats_tokens(loaded_mesh, loaded, loaded_materials, soft_token),
              stats_tokens(mesh, doc, materials, soft_token));
    EXPECT_EQ(loaded_mesh.count_alive_edges(), mesh.count_alive_edges());
    ASSERT_EQ(loaded.scenes.size(), 3u);
    EXPECT_EQ(loaded.scenes[0].name, "Phối cảnh chính");
    EXPECT_NE(loaded.find_definition("window_ban_cong_180"), nullptr);
}

TEST_F(ModelIo, CreateDirectoriesReportsWhatItMade) {
    EXPECT_TRUE(zelkor::create_directories(dir_ / "x" / "y"));
    EXPECT_FALSE(zelkor::create_directories(dir_ / "x" / "y"));
    std::ofstream(dir_ / "file") << "1";
    EXPECT_THROW(zelkor::create_directories(dir_ / "file" / "z"), fs::filesystem_error);
}

// The folders a run made are taken back, innermost first, when it fails: only those it
// made (not one that was there, nor one reached through a link), and only while empty.
TEST_F(ModelIo, AFailedRunTakesBackTheEmptyFoldersItMade) {
    remove_folders_made_by_this_run();  // what earlier tests of this program made
    const struct {
        std::vector<std::string> folders;  // there before
        std::string path;
        std::vector<std::string> after;  // the scratch folder's entries after the removal
        const char* put;                 // a file someone puts inside before the removal
    } cases[] = {
        {{}, "a/b/c", {}, nullptr},
        {{}, "a/b/", {}, nullptr},
        {{"kept"}, "kept/new/deeper", {"kept"}, nullptr},
        {{}, "a/./b/../c", {}, nullptr},
        {{"real"}, "via/new", {"real", "via"}, nullptr},
        {{}, "a/b", {"a", "a/b", "a/b/notes.txt"}, "a/b/notes.txt"},
        {{}, "a/b", {"a", "a/notes.txt"}, "a/notes.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        for (const std::string& f : c.folders) fs::create_directories(dir_ / f);
        if (c.path.starts_with("via/")) fs::create_directory_symlink(dir_ / "real", dir_ / "via");
        EXPECT_TRUE(zelkor::create_directories(dir_ / c.path));
        EXPECT_TRUE(fs::is_directory(dir_ / c.path));
        if (c.put != nullptr) std::ofstream(dir_ / c.put) << "mine\n";
        remove_folders_made_by_this_run();
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            names.push_back(e.path().lexically_relative(dir_).string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.after);
    }
    // A path that cannot be made whole leaves none of the folders it did make.
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    std::ofstream(dir_ / "file") << "1";
    EXPECT_THROW(zelkor::create_directories(dir_ / "new" / ".." / "file" / "z"),
                 fs::filesystem_error);
    EXPECT_TRUE(fs::is_directory(dir_ / "new"));
    remove_folders_made_by_this_run();
    EXPECT_FALSE(fs::exists(dir_ / "new"));
    EXPECT_TRUE(fs::is_regular_file(dir_ / "file"));
}

TEST_F(ModelIo, StatisticsOfASquare) {
    Document doc;
    const MaterialLibrary materials = default_material_library();
    Mesh mesh;
    build_square(mesh);
    doc.model_mesh() = mesh;  // as a load leaves it: the root holds the model mesh
    std::ostringstream out;
    print_model_stats(mesh, doc, materials, out);
    const std::vector<std::string> lines = lines_of(out.str());
    ASSERT_EQ(lines.size(), 3u);

    // Line 1: the keys in their order, single spaces, no leading space.
    std::vector<std::string> keys;
    std::istringstream l1(lines[0]);
    for (std::string token; l1 >> token;) keys.push_back(token.substr(0, token.find('=') + 1));
    const std::vector<std::string> want = {
        "empty=",       "doc_empty=",  "faces=",       "visible=",    "hidden=",     "edges=",
        "verts=",       "soft_edges=", "hard_edges=",  "soft_ratio=", "guides=",     "dims=",
        "world_faces=", "instances=",  "tags=",        "groups=",     "scenes=",     "sections=",
        "materials=",   "mats_used=",  "mats_unused=", "defs=",       "defs_unused="};
    EXPECT_EQ(keys, want);
    EXPECT_EQ(lines[0].rfind("empty=0 doc_empty=0 faces=1 visible=1 hidden=0 edges=4 verts=4 "
                             "soft_edges=0 hard_edges=4 soft_ratio=0 guides=0 dims=0 world_faces=1",
                             0),
              0u)
        << lines[0];
    EXPECT_NE(lines[0].find(" materials=" + std::to_string(materials.size()) + " mats_used=1 "),
              std::string::npos);

    EXPECT_EQ(lines[1],
              "bbox=min=(0,0,0) max=(1,1,0) size=(1,1,0) diag=1.41421 vol=0 center=(0.5,0.5,0) "
              "box_area=2");
    EXPECT_EQ(lines[2].rfind("area=1 avg_face_area=1 avg_edge_len=1 edge0_mid=(", 0), 0u)
        << lines[2];
}

TEST_F(ModelIo, StatisticsOfAnEmptyModel) {
    Document doc;
    const MaterialLibrary materials;
    const Mesh mesh;
    std::ostringstream out;
    print_model_stats(mesh, doc, materials, out);
    const std::vector<std::string> lines = lines_of(out.str());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("empty=1 doc_empty=1 faces=0", 0), 0u);
    EXPECT_NE(lines[0].find(" soft_ratio=0 "), std::string::npos);
    EXPECT_EQ(lines[1], "bbox=empty");
    EXPECT_EQ(lines[2], "area=0 avg_face_area=0 avg_edge_len=0");
}

// The box of turned placements is the box of their points one by one through
// transform_point, to the bit: placements at many angles and scales (each row met more than
// once), quarter turns whose rows hold exact zeros, offsets of either sign of zero, points
// on zero coordinates, a dead vertex and a curve.
TEST(ShownBounds, TurnedPlacementsBoundTheirPointsExactly) {
    ComponentDefinition def;
    def.id = "part";
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 300; ++i) {
        const float x = i % 20 == 0 ? -0.0f : i % 10 == 0 ? 0.0f : (next() - 0.5f) * 7.0f;
        const float z = i % 14 == 0 ? -0.0f : i % 7 == 0 ? 0.0f : next();
        ids.push_back(def.mesh.add_vertex({x, (next() - 0.3f) * 3.0f, z}));
    }
    ASSERT_TRUE(def.mesh.add_triangle(ids[0], ids[1], ids[2]).has_value());
    const std::uint32_t far = def.mesh.add_vertex({500.0f, 500.0f, 500.0f});
    def.mesh.vertices().write(far).alive = false;
    def.mesh.add_curve({{-9.0f, 0.5f, 0.25f}, {0.0f, -0.0f, 4.0f}}, false);
    std::vector<Mat4> mixed;
    for (int i = 0; i < 60; ++i) {
        Mat4 m = Mat4::translation({i % 4 == 0 ? -0.0f : static_cast<float>(i) * 0.37f,
                                    i % 5 == 0 ? 0.0f : -1.5f, 0.0f}) *
                 rotation_about_axis({}, {0.3f, 0.2f, 1.0f}, 0.21f * static_cast<float>(i % 9));
        m.m[0] *= 1.0f + static_cast<float>(i % 3);
        mixed.push_back(m);
    }
    // Quarter turns about z (rows of exact zeros) with offsets of -0, so that a zero extreme
    // keeps the sign of the first point's.
    std::vector<Mat4> quarter;
    for (const float s : {1.0f, -1.0f}) {
        Mat4 m;
        m.m[0] = 0.0f, m.m[1] = s, m.m[4] = -s, m.m[5] = 0.0f;
        m.m[12] = -0.0f, m.m[13] = -0.0f, m.m[14] = -0.0f;
        quarter.push_back(m);
        mixed.push_back(m);
        m.m[13] = 2.0f;
        mixed.push_back(m);
    }
    const auto text = [](const Aabb& b) {
        return format_g(b.min.x) + " " + format_g(b.min.y) + " " + format_g(b.min.z) + " " +
               format_g(b.max.x) + " " + format_g(b.max.y) + " " + format_g(b.max.z);
    };
    for (const std::vector<Mat4>* places : {&mixed, &quarter}) {
        Document placed;
        placed.add_definition(def);
        for (const Mat4& m : *places) placed.create_instance(placed.root(), "part", "p", m, false);
        Aabb want;
        std::vector<VisibleMesh> shown;
        placed.collect_visible_meshes(shown, nullptr);
        for (const VisibleMesh& vm : shown) {
            if (vm.mesh == nullptr) continue;
            for (const Vertex& v : vm.mesh->vertices()) {
                if (v.alive) want.include_point(vm.world.transform_point(v.position()));
            }
            for (const Curve& c : vm.mesh->curves()) {
                if (!c.alive) continue;
                for (const Vec3& p : c.points) want.include_point(vm.world.transform_point(p));
            }
        }
        Aabb got;
        ASSERT_TRUE(shown_bounds(placed, nullptr, got));
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0)
            << text(got) << " against " << text(want);
    }
}

TEST(ConsoleText, GFormAndQuotedPaths) {
    EXPECT_EQ(format_g(0.5), "0.5");
    EXPECT_EQ(format_g(12), "12");
    EXPECT_EQ(format_g(1e-05), "1e-05");
    EXPECT_EQ(format_g(1.0 / 3.0), "0.333333");
    EXPECT_EQ(format_g(1234567), "1.23457e+06");
    EXPECT_EQ(quoted_path("a\\b\"c"), "\"a\\\\b\\\"c\"");
}

}  // namespace
}  // namespace zelkor
