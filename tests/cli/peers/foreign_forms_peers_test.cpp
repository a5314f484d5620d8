// Files in forms that other programs read, imported by the console as those programs read them:
// DXF face entities counted by type as ezdxf counts them (a drawing of nothing else refused
// with that count), and OBJ's relative face numbers, continued lines and bent polygons and
// glTF's sparse accessors coming in with the triangles, area and box that assimp and Blender
// give. Every import's printed face count is the saved model's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/gltf_fixture.h"
#include "exchange/peers/peer_tools.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

using test::ScratchDir;

// What `stats` says of a saved model.
struct ModelStats {
    long long faces = -1;
    double area = NAN;
    double min[3] = {NAN, NAN, NAN};
    double max[3] = {NAN, NAN, NAN};
};

ModelStats read_stats(const ScratchDir& dir, const std::string& model) {
    ModelStats s;
    const test::Run r = test::run_cli_in(dir.path(), {"stats", "--in", model});
    EXPECT_EQ(r.code, 0) << r.err;
    std::smatch m;
    if (std::regex_search(r.out, m, std::regex(" faces=([0-9]+) "))) s.faces = std::stoll(m[1]);
    if (std::regex_search(r.out, m, std::regex("\\barea=([-0-9.e+]+)"))) s.area = std::stod(m[1]);
    const std::string number = "([-0-9.e+]+)";
    const std::regex box("bbox=min=\\(" + number + "," + number + "," + number + "\\) max=\\(" +
                         number + "," + number + "," + number + "\\)");
    if (std::regex_search(r.out, m, box)) {
        for (int k = 0; k < 3; ++k) {
            s.min[k] = std::stod(m[1 + k]);
            s.max[k] = std::stod(m[4 + k]);
        }
    }
    return s;
}

// The triangles of a saved model: its binary STL export's count.
long long stl_triangles(const ScratchDir& dir, const std::string& model) {
    const test::Run r =
        test::run_cli_in(dir.path(), {"export-stl", "--in", model, "--out", model + ".stl"});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string bytes = test::read_bytes(dir.file(model + ".stl"));
    if (bytes.size() < 84) return -1;
    std::uint32_t n = 0;
    std::memcpy(&n, bytes.data() + 80, 4);
    return n;
}

// Imports FILE with COMMAND into OUT; the printed face count must be what `stats` reads back.
ModelStats import_checked(const ScratchDir& dir, const std::string& command,
                          const std::string& file, const std::string& out) {
    const test::Run r = test::run_cli_in(dir.path(), {command, "--in", file, "--out", out});
    EXPECT_EQ(r.code, 0) << file << ": " << r.err;
    const ModelStats s = read_stats(dir, out + "/import.zelk");
    std::smatch m;
    EXPECT_TRUE(std::regex_search(r.out, m, std::regex("\n  faces=([0-9]+)"))) << r.out;
    if (!m.empty()) {
        EXPECT_EQ(std::stoll(m[1]), s.faces) << file;
    }
    return s;
}

bool close_to(double ours, double theirs) {
    // stats prints six significant digits.
    return std::fabs(ours - theirs) <= 1e-5 * std::max(1.0, std::fabs(theirs));
}

// ---------------- DXF face entities against ezdxf ----------------

TEST(ForeignForms, DxfFaceEntitiesAreCountedAsEzdxfCountsThem) {
    ScratchDir dir;
    const test::PeerRun py = test::run_peer(
        {"/usr/bin/python3", test::peers_dir() + "/dxf_face_entities.py", dir.path().string()});
    ASSERT_EQ(py.code, 0) << py.out << py.err;
    std::istringstream lines(py.out);
    std::string line;
    int files = 0;
    while (std::getline(lines, line)) {
        // "NAME TYPE=N;TYPE=N..." -> "N TYPE, N TYPE", the import's own order (sorted by type).
        const std::string name = line.substr(0, line.find(' '));
        std::stringstream counts(line.substr(name.size() + 1));
        std::string item, expected;
        while (std::getline(counts, item, ';')) {
            const std::size_t eq = item.rfind('=');
            expected += (expected.empty() ? "" : ", ") + item.substr(eq + 1) + " " +
                        item.substr(0, eq);
        }
        const std::string note = "DXF entities not imported (no Zelkor equivalent yet): " + expected;
        const std::string file = name + ".dxf";
        if (name.starts_with("only_")) {
            // Nothing the reader builds: refused with what was left out, nothing written.
            const test::Run r = test::run_cli_in(dir.path(), {"import-dxf", "--in", file, "--out", name});
            EXPECT_EQ(r.code, 1) << file << r.out;
            EXPECT_EQ(r.err, "Failed to import DXF \"" + file + "\": " + note + "\n");
            EXPECT_FALSE(std::filesystem::exists(dir.path() / name)) << file;
        } else {
            const test::Run r = test::run_cli_in(dir.path(), {"import-dxf", "--in", file, "--out", name});
            ASSERT_EQ(r.code, 0) << file << r.err;
            EXPECT_NE(r.out.find("\n  note: " + note + ".\n"), std::string::npos) << r.out;
            // The two LINEs of model space come in (the block's goes into its definition).
            EXPECT_NE(r.out.find("  faces=0 guides=0 curves=2\n"), std::string::npos) << r.out;
            EXPECT_EQ(read_stats(dir, name + "/import.zelk").faces, 0) << file;
        }
        ++files;
    }
    EXPECT_EQ(files, 4) << py.out;
}

// ---------------- OBJ forms and sparse accessors against assimp and Blender ----------------

// Two quads by relative numbers, one written over two lines, and a five-corner face with its
// fifth corner lifted off its plane.
constexpr const char* kObjForms =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf -4 -3 -2 -1\n"
    "v 2 0 0\nv 2 1 0\nf 2 -2 \\\r\n -1 3\n"
    "v 0 0 5\nv 4 0 5\nv 4 2 5\nv 2 2 6\nv 0 2 5\nf -5 -4 -3 -2 -1\n";

// A 3 x 1 strip of squares (8 positions) whose two middle top corners a sparse substitution
// lifts to height 4; the accessor states no bounds, so a reader must apply the substitution.
std::string sparse_gltf() {
    const test::SparseStrip strip = test::sparse_strip();
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
           R"("meshes":[{"primitives":[{"attributes":{"POSITION":1},"indices":0}]}],)"
           R"("buffers":[{"byteLength":)" + std::to_string(strip.bin.bytes.size()) +
           R"(,"uri":"data:application/octet-stream;base64,)" + test::base64(strip.bin.bytes) +
           R"("}],"bufferViews":[)" + strip.views + R"(],"accessors":[)" +
           test::accessor_json(0, 5123, 18, "SCALAR") +
           R"(,{"bufferView":1,"componentType":5126,"count":8,"type":"VEC3",)" +
           test::kSparseStripSubstitution + "}]}";
}

// assimp's triangles and box for FILE, in the file's own axes.
struct AssimpInfo {
    long long triangles = -1;
    double min[3] = {NAN, NAN, NAN};
    double max[3] = {NAN, NAN, NAN};
};

AssimpInfo assimp_info(const std::string& file) {
    AssimpInfo a;
    const test::PeerRun r = test::run_peer({"assimp", "info", file});
    EXPECT_EQ(r.code, 0) << file << r.err;
    std::smatch m;
    if (std::regex_search(r.out, m, std::regex("\nFaces: +([0-9]+)\n"))) a.triangles = std::stoll(m[1]);
    const std::string number = "([-0-9.e+]+)";
    const std::string point = "\\(" + number + " " + number + " " + number + "\\)";
    if (std::regex_search(r.out, m, std::regex("Minimum point +" + point))) {
        for (int k = 0; k < 3; ++k) a.min[k] = std::stod(m[1 + k]);
    }
    if (std::regex_search(r.out, m, std::regex("Maximum point +" + point))) {
        for (int k = 0; k < 3; ++k) a.max[k] = std::stod(m[1 + k]);
    }
    EXPECT_NE(r.out.find("Primitive Types:    triangles"), std::string::npos) << r.out;
    return a;
}

TEST(ForeignForms, ObjFormsAndSparseAccessorsComeInAsAssimpAndBlenderReadThem) {
    ZELKOR_REQUIRE_PROGRAM("assimp");
    ZELKOR_REQUIRE_PROGRAM("blender");
    ScratchDir dir;
    test::write_bytes(dir.file("forms.obj"), kObjForms);
    test::write_bytes(dir.file("sparse.gltf"), sparse_gltf());
    struct Case {
        const char* command;
        const char* file;
        bool blender_z_up;  // Blender turns glTF's Y-up into Z-up; its OBJ keeps the file's axes
    };
    const Case cases[] = {{"import-obj", "forms.obj", false}, {"import-gltf", "sparse.gltf", true}};
    const test::PeerRun blender = test::run_peer(
        {"blender", "-b", "--factory-startup", "--python", test::peers_dir() + "/blender_probe.py",
         "--", "read", dir.file("forms.obj"), dir.file("sparse.gltf")});
    ASSERT_EQ(blender.code, 0) << blender.err;
    const std::vector<JsonValue> probes = test::json_lines(blender.out, "ZELKOR_PROBE ");
    ASSERT_EQ(probes.size(), 2u) << blender.out << blender.err;
    for (std::size_t i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.file);
        const std::string out = std::string("o_") + c.file;
        const ModelStats ours = import_checked(dir, c.command, c.file, out);
        const long long triangles = stl_triangles(dir, out + "/import.zelk");
        const AssimpInfo a = assimp_info(dir.file(c.file));
        const JsonValue& b = probes[i];
        EXPECT_EQ(triangles, a.triangles);
        EXPECT_EQ(triangles, json_int_member(b, "triangles", -1));
        EXPECT_TRUE(close_to(ours.area, json_number_member(b, "area", NAN)))
            << ours.area << " vs Blender's " << json_number_member(b, "area", NAN);
        // Both files are Y-up to us: (x, y, z) of the file is (x, -z, y) here.
        const double a_min[3] = {a.min[0], -a.max[2], a.min[1]};
        const double a_max[3] = {a.max[0], -a.min[2], a.max[1]};
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(close_to(ours.min[k], a_min[k])) << k << ": " << ours.min[k] << " vs " << a_min[k];
            EXPECT_TRUE(close_to(ours.max[k], a_max[k])) << k << ": " << ours.max[k] << " vs " << a_max[k];
            const JsonValue* lo = json_member(b, "min");
            const JsonValue* hi = json_member(b, "max");
            ASSERT_TRUE(lo != nullptr && hi != nullptr && lo->is_array() && hi->is_array());
            const int from = c.blender_z_up ? k : (k == 1 ? 2 : k == 2 ? 1 : 0);
            const double b_min = c.blender_z_up || k != 1 ? lo->items[from].number
                                                          : -hi->items[from].number;
            const double b_max = c.blender_z_up || k != 1 ? hi->items[from].number
                                                          : -lo->items[from].number;
            EXPECT_TRUE(close_to(ours.min[k], b_min)) << k << ": " << ours.min[k] << " vs " << b_min;
            EXPECT_TRUE(close_to(ours.max[k], b_max)) << k << ": " << ours.max[k] << " vs " << b_max;
        }
    }
}

}  // namespace
}  // namespace zelkor
