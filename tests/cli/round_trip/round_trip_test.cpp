// The round trip of saved models: every built-in building and generator model is written by
// the real program, read and saved again here, and the second save must hold the same bytes
// as the first and give the same `stats`. Soft, hidden and hard edges, node order and curve
// ids all travel through the file, so any of them changing on a load shows here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sstream>

#include "cli/model_io.h"
#include "core/persist/native_file.h"
#include "core/persist/native_format.h"
#include "generators/demo_buildings.h"
#include "support/cli_runner.h"

namespace zelkor::test {
namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path path;
    Folder() {
        path = fs::temp_directory_path() /
               ("zelkor_round_trip_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
};

// The statistics lines of `stats` on FILE (the load time, on standard error, is left out).
std::string stats_of(const fs::path& dir, const std::string& file) {
    const test::Run r = run_cli_in(dir, {"stats", "--in", file});
    EXPECT_EQ(r.code, 0) << file << ": " << r.err;
    return r.out;
}

// Loads FROM and saves it to TO, as opening and saving in the program does.
void load_and_save(const fs::path& from, const fs::path& to) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    std::string message;
    ASSERT_TRUE(read_native_model_file(from.string(), doc, materials, mesh, &message, true))
        << from << ": " << message;
    ASSERT_TRUE(save_native_model(to.string(), doc, materials, &mesh, &message)) << message;
}

// The lines around the first byte where A and B differ, for the failure message.
std::string first_difference(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    const std::size_t from = a.rfind('\n', i == 0 ? 0 : i - 1);
    const std::size_t start = from == std::string::npos ? 0 : from + 1;
    return "first:  " + a.substr(start, 400) + "\nsecond: " + b.substr(start, 400);
}

// FIRST is a saved model in DIR. A load and a save give the same stats; a second load and
// save give the same bytes again, and with SAME_BYTES so does the first one. (A command whose
// model still holds open edges that meet writes a mesh that a load links, and the file then
// carries the linked mesh from the second save on.)
void expect_round_trip(const fs::path& dir, const std::string& first, bool same_bytes,
                       const std::string& what) {
    const std::string name = fs::path(first).filename().string();
    const fs::path second = dir / ("again_" + name);
    const fs::path third = dir / ("third_" + name);
    load_and_save(dir / first, second);
    load_and_save(second, third);
    const std::string a = slurp(dir / first);
    const std::string b = slurp(second);
    const std::string c = slurp(third);
    ASSERT_FALSE(a.empty()) << what;
    if (same_bytes) {
        EXPECT_TRUE(a == b) << what << ": the second save differs from the first at\n"
                            << first_difference(a, b);
    }
    EXPECT_TRUE(b == c) << what << ": the third save differs from the second at\n"
                        << first_difference(b, c);
    EXPECT_EQ(stats_of(dir, first), stats_of(dir, second.filename().string())) << what;
}

TEST(RoundTrip, EveryBuiltInModelSavesTheSameBytesTwice) {
    Folder f;
    const struct {
        std::vector<std::string> args;
        std::string file;  // what the command wrote, inside the folder
        bool same_bytes;
    } models[] = {
        // The townhouse and the villa as their demos build them (without the demos' pictures).
        {{"shell-townhouse", "--out", "shell_townhouse.zelk"}, "shell_townhouse.zelk", true},
        {{"shell-villa", "--out", "shell_villa.zelk"}, "shell_villa.zelk", true},
        {{"gen-townhouse", "--out", "gen_townhouse.zelk", "--storeys", "3"}, "gen_townhouse.zelk",
         true},
        {{"gen-villa", "--out", "gen_villa.zelk"}, "gen_villa.zelk", true},
        {{"gen-stair", "--out", "stair.zelk"}, "stair.zelk", true},
        {{"gen-wall", "--out", "wall.zelk"}, "wall.zelk", true},
        {{"openings-demo", "--out", "op"}, "op/openings_demo.zelk", true},
        {{"thinwall-demo", "--out", "tw"}, "tw/thinwall.zelk", true},
        {{"flat-roof", "--out", "flat_roof.zelk"}, "flat_roof.zelk", true},
        {{"pitched-roof", "--out", "pitched_roof.zelk"}, "pitched_roof.zelk", true},
        {{"skeleton-roof", "--out", "skeleton_roof.zelk"}, "skeleton_roof.zelk", true},
        {{"railing", "--out", "railing.zelk"}, "railing.zelk", true},
        {{"facade-screen", "--out", "facade_screen.zelk"}, "facade_screen.zelk", true},
        // The frame's faces meet the wall's cut along open edges that only a load links.
        {{"window-joinery", "--out", "window_joinery.zelk"}, "window_joinery.zelk", false},
    };
    for (const auto& m : models) {
        const test::Run r = run_cli_in(f.path, m.args);
        ASSERT_EQ(r.code, 0) << m.args[0] << ": " << r.out << r.err;
        ASSERT_TRUE(fs::exists(f.path / m.file)) << m.args[0] << ": " << r.out;
        expect_round_trip(f.path, m.file, m.same_bytes, m.args[0]);
    }
}

// The stats lines, less the middle of edge 0: edges are rebuilt when a file is read, so edge
// ids are not kept (every count of edges and flags is).
std::string stats_text(const Mesh& mesh, const Document& doc, const MaterialLibrary& materials) {
    std::ostringstream out;
    print_model_stats(mesh, doc, materials, out);
    std::string text = out.str();
    const std::size_t at = text.find(" edge0_mid=");
    if (at != std::string::npos) text.erase(at, text.find('\n', at) - at);
    return text;
}

std::string save_text(const Document& doc, const MaterialLibrary& materials, const Mesh& mesh) {
    std::string text;
    write_native_sections(text, doc, materials);
    append_model_mesh_block(text, mesh);
    return text;
}

// A built document: its stats before the first save equal those after a load, and the
// second save writes the first save's bytes.
void expect_document_round_trip(const Document& doc, const MaterialLibrary& materials,
                                const std::string& what) {
    const Mesh& mesh = doc.root()->mesh;
    const std::string first = save_text(doc, materials, mesh);
    Document back;
    MaterialLibrary back_materials;
    Mesh back_mesh;
    std::string text = first;
    ASSERT_TRUE(parse_native_model(std::move(text), kNativeReadWindow, back, back_materials,
                                   back_mesh, true))
        << what;
    EXPECT_EQ(stats_text(mesh, doc, materials), stats_text(back_mesh, back, back_materials))
        << what;
    EXPECT_TRUE(save_text(back, back_materials, back_mesh) == first) << what;
}

TEST(RoundTrip, BuiltBuildingsKeepTheirStatsThroughAFile) {
    const MaterialLibrary materials = default_material_library();
    for (bool openings : {true, false}) {
        expect_document_round_trip(
            BuildingGenerator::make_townhouse_document(TownhouseSpec{}, &materials, openings),
            materials, openings ? "townhouse with openings" : "townhouse");
    }
    TownhouseSpec solid;
    solid.hollow = false;
    expect_document_round_trip(BuildingGenerator::make_townhouse_document(solid, &materials, true),
                               materials, "townhouse massing");
    expect_document_round_trip(BuildingGenerator::make_villa_document(VillaSpec{}, &materials),
                               materials, "villa");
    VillaSpec pool;
    pool.pool = true;
    pool.hollow = false;
    expect_document_round_trip(BuildingGenerator::make_villa_document(pool, &materials),
                               materials, "villa massing with a pool");
}

}  // namespace
}  // namespace zelkor::test
