// The round trip of saved models: every built-in building and generator model is written by
// the real program, read and saved again here, and the second save must hold the same bytes
// as the first and give the same `stats`. Soft, hidden and hard edges, node order and curve
// ids all travel through the file, so any of them changing on a load shows here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <sstream>

#include "cli/model_io.h"
#include "core/persist/native_file.h"
#include "core/persist/native_format.h"
#include "generators/demo_buildings.h"
#include "support/cli_runner.h"
#include "support/edge_signatures.h"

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

// The edges and curves of a model: of its root mesh, of each definition and of each group
// below the root (pre-order), each line led by whose mesh it is.
struct Lines {
    std::vector<std::string> edges;
    std::vector<std::string> curves;
};
// With LINK, of a copy whose open edges that meet are linked first, as a load links them.
void add_lines(Lines& out, const std::string& owner, const Mesh& mesh, bool link) {
    if (link) {
        Mesh linked = mesh;
        linked.link_shared_edges();
        return add_lines(out, owner, linked, false);
    }
    for (std::string& e : edge_signatures(mesh)) out.edges.push_back(owner + ": " + e);
    for (std::string& c : curve_signatures(mesh)) out.curves.push_back(owner + ": " + c);
}
Lines lines_of(const Mesh& mesh, const Document* doc = nullptr, bool link = false) {
    Lines out;
    add_lines(out, "model", mesh, link);
    if (doc == nullptr) return out;
    for (const ComponentDefinition& d : doc->definitions) add_lines(out, "definition " + d.id, d.mesh, link);
    std::vector<std::pair<const SceneNode*, std::string>> stack{{doc->root(), "root"}};
    while (!stack.empty()) {
        const auto [node, path] = stack.back();
        stack.pop_back();
        if (node != doc->root() && node->kind == SceneNode::Group) add_lines(out, path, node->mesh, link);
        for (std::size_t i = node->children.size(); i-- > 0;) {
            stack.emplace_back(node->children[i].get(), path + "/" + std::to_string(i));
        }
    }
    return out;
}

// The lines of A missing from B and those of B missing from A (both sorted), for messages.
std::string line_difference(std::vector<std::string> a, std::vector<std::string> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::vector<std::string> only_a, only_b;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(only_a));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(only_b));
    std::string out = "only before:";
    for (const std::string& l : only_a) out += "\n  " + l;
    out += "\nonly after:";
    for (const std::string& l : only_b) out += "\n  " + l;
    return out;
}

// Loads FROM and saves it to TO, as opening and saving in the program does; LOADED gets the
// edges and curves of what was loaded.
void load_and_save(const fs::path& from, const fs::path& to, Lines* loaded = nullptr) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    std::string message;
    ASSERT_TRUE(read_native_model_file(from.string(), doc, materials, mesh, &message, true))
        << from << ": " << message;
    if (loaded != nullptr) *loaded = lines_of(mesh, &doc);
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
    Lines from_first, from_second;
    load_and_save(dir / first, second, &from_first);
    load_and_save(second, third, &from_second);
    EXPECT_TRUE(from_first.edges == from_second.edges)
        << what << "\n" << line_difference(from_first.edges, from_second.edges);
    EXPECT_TRUE(from_first.curves == from_second.curves)
        << what << "\n" << line_difference(from_first.curves, from_second.curves);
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
        SCOPED_TRACE(m.args[0]);
        const test::Run r = run_cli_in(f.path, m.args);
        ASSERT_EQ(r.code, 0) << m.args[0] << ": " << r.out << r.err;
        ASSERT_TRUE(fs::exists(f.path / m.file)) << m.args[0] << ": " << r.out;
        expect_round_trip(f.path, m.file, m.same_bytes, m.args[0]);
    }
}

// What a user drew and then left without faces stays: a rectangle whose face is erased keeps
// its four edges through a save and every later load and save.
TEST(RoundTrip, EdgesLeftByAnErasedFaceAreSaved) {
    Folder f;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"new", "--out", "loose.zelk"},
          {"create-rect", "--at", "0,0,0", "--width", "2", "--depth", "3", "--in", "loose.zelk",
           "--out", "loose.zelk"},
          {"faces-erase", "--faces", "0", "--in", "loose.zelk", "--out", "loose.zelk"}}) {
        const test::Run r = run_cli_in(f.path, args);
        ASSERT_EQ(r.code, 0) << args[0] << ": " << r.out << r.err;
    }
    EXPECT_NE(stats_of(f.path, "loose.zelk").find(" faces=0 visible=0 hidden=0 edges=4 verts=4 "),
              std::string::npos)
        << stats_of(f.path, "loose.zelk");
    expect_round_trip(f.path, "loose.zelk", true, "erased rectangle");
    Lines loaded;
    load_and_save(f.path / "loose.zelk", f.path / "again.zelk", &loaded);
    EXPECT_EQ(loaded.edges, (std::vector<std::string>{"model: 0-1 sides=0", "model: 1-2 sides=0",
                                                      "model: 2-3 sides=0", "model: 3-0 sides=0"}));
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
    // A built model may hold open edges that meet, which a load links.
    const Lines saved = lines_of(mesh, &doc, true);
    const Lines loaded = lines_of(back_mesh, &back);
    EXPECT_TRUE(saved.edges == loaded.edges) << what << "\n" << line_difference(saved.edges, loaded.edges);
    EXPECT_TRUE(saved.curves == loaded.curves)
        << what << "\n" << line_difference(saved.curves, loaded.curves);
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
