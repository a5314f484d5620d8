// Models as the console saves and opens them: models an earlier build saved (with values past
// their fields' ranges that its commands took, and vertices a move left just past the model's
// bound) open with a note for each value read otherwise, and models this build saves read back
// as they were saved, a second save writing the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "document_fixture.h"
#include "handler_capture.h"

namespace zelkor {
namespace {

class ModelRoundTrip : public test::HandlerFolder {
  protected:
    test::Run run(const std::vector<std::string>& args) { return test::run_cli_in(dir_, args); }

    // A model an earlier build saved, copied into the folder.
    void copy_earlier(const std::string& name) {
        std::filesystem::copy_file(std::filesystem::path(ZELKOR_TEST_DATA_DIR) / "models" / name,
                                   dir_ / name);
    }

    // The note lines of a run's standard error, without the "Note: \"FILE\": " in front.
    static std::vector<std::string> notes(const std::string& err, const std::string& file) {
        std::vector<std::string> out;
        std::istringstream in(err);
        const std::string head = "Note: \"" + file + "\": ";
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(head, 0) == 0) out.push_back(line.substr(head.size()));
        }
        return out;
    }
};

// The values the commands of an earlier build took (a roughness and a colour of 1e13, a light's
// intensity, colour, size and cone angles, a label's height, a texture rotation and tile width,
// dimension offsets) are read within their fields' ranges, each named in a note with its line;
// the model opens with its faces, and saved again it opens without a note.
TEST_F(ModelRoundTrip, AModelOfAnEarlierBuildWithValuesPastTheirRangesOpens) {
    const std::string file = "earlier_build_values_past_their_ranges.zelk";
    copy_earlier(file);
    const test::Run stats = run({"stats", "--in", file});
    ASSERT_EQ(stats.code, 0) << stats.err;
    EXPECT_NE(stats.out.find(" faces=6 "), std::string::npos) << stats.out;
    EXPECT_NE(stats.out.find(" dims=5 "), std::string::npos) << stats.out;
    const std::vector<std::string> expected = {
        "line 29, entry 26 of its MATERIALS block: the material \"Brick\"'s colour red = 1e+13 "
        "lies outside its range of 0 to 1; it was read as 1",
        "line 29, entry 26 of its MATERIALS block: the material \"Brick\"'s roughness = 1e+13 "
        "lies outside its range of 0 to 1; it was read as 1",
        "line 35, entry 5 of its MATERIALUV block: the material \"Brick\"'s tile width = 1e+13 m "
        "lies outside its range, above 0 and up to 1e12 m; it was read as 1e+12",
        "line 35, entry 5 of its MATERIALUV block: the material \"Brick\"'s texture rotation = "
        "1e+13 degrees lies outside its range of -360 to 360 degrees; it was read as 328",
        "line 39, entry 1 of its LIGHTS block: the light \"Lamp\"'s width = 1e+13 m lies outside "
        "its range of 0 to 1e12 m; it was read as 1e+12",
        "line 39, entry 1 of its LIGHTS block: the light \"Lamp\"'s colour red = 1e+13 lies "
        "outside its range of 0 to 1; it was read as 1",
        "line 39, entry 1 of its LIGHTS block: the light \"Lamp\"'s intensity = 1e+13 lies "
        "outside its range of 0 to 1e+06; it was read as 1e+06",
        "line 39, entry 1 of its LIGHTS block: the light \"Lamp\"'s inner cone angle = 1e+13 "
        "degrees lies outside its range of 0 to 90 degrees; it was read as 90",
        "line 39, entry 1 of its LIGHTS block: the light \"Lamp\"'s outer cone angle = 1e+13 "
        "degrees lies outside its range of 0 to 90 degrees; it was read as 90",
        "line 41, entry 1 of its LABELS block: the label's height = 1e+13 m lies outside its "
        "range, above 0 and up to 1e12 m; it was read as 1e+12",
    };
    const std::vector<std::string> got = notes(stats.err, file);
    ASSERT_GE(got.size(), expected.size() + 5) << stats.err;
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(got[i], expected[i]);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(got[expected.size() + i],
                  "line " + std::to_string(62 + i) + ", entry " + std::to_string(i + 1) +
                      " of its DIMENSIONS block: the dimension's offset = 1e+13 m lies outside "
                      "its range of -1e12 to 1e12 m; it was read as 1e+12");
    }

    const test::Run saved = run({"deep-unhide", "--in", file, "--out", "again.zelk"});
    ASSERT_EQ(saved.code, 0) << saved.err;
    const test::Run again = run({"stats", "--in", "again.zelk"});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_TRUE(notes(again.err, "again.zelk").empty()) << again.err;
    EXPECT_EQ(again.out, stats.out);
}

// A vertex, or a group's placement, that a move left one float step past 1e12 (1.00000006e12,
// as an earlier build saved it) is read as it is, with a note; the model saves again.
TEST_F(ModelRoundTrip, AModelWithValuesJustPastTheBoundOpens) {
    const struct {
        const char* file;
        const char* note;
    } cases[] = {
        {"earlier_build_vertices_just_past_the_bound.zelk",
         "line 42, entry 1 of its VERTICES block, and 7 more of the block: vertices lie just past "
         "the model's bound of 1e12 m, as the rounding of a move near the bound leaves one; they "
         "were read as they are"},
        {"earlier_build_placement_just_past_the_bound.zelk",
         "line 39, its GROUP line: the group \"G\"'s placement holds 1.00000006e+12, just past "
         "the model's bound of 1e12, as the rounding of a move near the bound leaves one; it was "
         "read as it is"},
    };
    for (const auto& c : cases) {
        copy_earlier(c.file);
        const test::Run stats = run({"stats", "--in", c.file});
        ASSERT_EQ(stats.code, 0) << stats.err;
        EXPECT_NE(stats.out.find(" world_faces=6 "), std::string::npos) << stats.out;
        EXPECT_EQ(notes(stats.err, c.file), std::vector<std::string>{c.note}) << stats.err;
        const test::Run saved = run({"deep-unhide", "--in", c.file, "--out", "again.zelk"});
        EXPECT_EQ(saved.code, 0) << saved.err;
        EXPECT_EQ(run({"stats", "--in", "again.zelk"}).out, stats.out) << c.file;
    }
}

// Models this build saves read back as saved: the boards push-face makes of the townhouse's
// faces, whose edges more than two faces share, keep the pairing and the flags of every edge
// (their shared-pair lines all find their edges), and a second save writes the same bytes.
TEST_F(ModelRoundTrip, PushedBoardsOfTheTownhouseComeBackAsSaved) {
    for (const char* faces : {"3", "30", "79", "0,1,2,3", ""}) {
        std::vector<std::string> args = {"push-face", "--out", "boards.zelk"};
        if (*faces != '\0') args.insert(args.end(), {"--faces", faces});
        ASSERT_EQ(run(args).code, 0) << faces;
        const test::Run saved = run({"deep-unhide", "--in", "boards.zelk", "--out", "again.zelk"});
        ASSERT_EQ(saved.code, 0) << saved.err;
        EXPECT_TRUE(notes(saved.err, "boards.zelk").empty()) << faces << ": " << saved.err;
        EXPECT_EQ(test::slurp(dir_ / "again.zelk"), test::slurp(dir_ / "boards.zelk")) << faces;
    }
}

// Faces erased and vertices welded: an edge left loose along which faces now run both ways is
// one the load makes an edge between two faces, so the save leaves it out; no note blames a
// command that never ran, and a second save writes the same loose edges.
TEST_F(ModelRoundTrip, AWeldOverErasedFacesSavesNoLooseEdgeTheLoadDrops) {
    ASSERT_EQ(run({"faces-erase", "--faces", "4,5", "--out", "erased.zelk"}).code, 0);
    ASSERT_EQ(
        run({"weld-vertices", "--in", "erased.zelk", "--tolerance", "0.5", "--out", "welded.zelk"})
            .code,
        0);
    const test::Run saved = run({"deep-unhide", "--in", "welded.zelk", "--out", "again.zelk"});
    ASSERT_EQ(saved.code, 0) << saved.err;
    for (const std::string& note : notes(saved.err, "welded.zelk")) {
        EXPECT_EQ(note.find("loose"), std::string::npos) << note;
        EXPECT_EQ(note.find("Triangulate"), std::string::npos) << note;
    }
    const auto loose_lines = [](const std::string& text) {
        const std::size_t at = text.find("LOOSE_EDGES ");
        if (at == std::string::npos) return std::string();
        return text.substr(at, text.find("\nG", at) - at);
    };
    EXPECT_EQ(loose_lines(test::slurp(dir_ / "again.zelk")),
              loose_lines(test::slurp(dir_ / "welded.zelk")));
}

// The weld case: faces erased and vertices welded 0.5 m apart draw the townhouse's walls down
// to lines. The weld removes the faces it collapsed and says so, and the model it saves reads
// back with every entry it holds (no note of anything dropped or read otherwise: faces, edge
// flags, shared pairs, loose edges and texture coordinates), a second save writing the same
// bytes; likewise at other tolerances, and with baked texture coordinates.
TEST_F(ModelRoundTrip, AWeldThatCollapsesFacesSavesWhatTheLoadKeeps) {
    const struct {
        std::vector<std::vector<std::string>> before;  // commands that make "start.zelk"
        const char* tolerance;
        const char* said;  // the weld's report, "" to leave it unchecked
    } cases[] = {
        {{{"faces-erase", "--faces", "4,5", "--out", "start.zelk"}},
         "0.5",
         "Welded 52 vertices, removed 50 faces the weld collapsed, saved to \"welded.zelk\"\n"},
        {{{"deep-unhide", "--out", "start.zelk"}}, "0.5", ""},
        {{{"deep-unhide", "--out", "start.zelk"}}, "0.2", ""},
        {{{"deep-unhide", "--out", "start.zelk"}}, "1.5", ""},
        {{{"uv-bake", "--out", "baked.zelk"},
          {"faces-erase", "--in", "baked.zelk", "--faces", "4,5", "--out", "start.zelk"}},
         "0.5",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tolerance);
        for (const auto& args : c.before) ASSERT_EQ(run(args).code, 0) << args[0];
        const test::Run weld = run(
            {"weld-vertices", "--in", "start.zelk", "--tolerance", c.tolerance, "--out", "welded.zelk"});
        ASSERT_EQ(weld.code, 0) << weld.err;
        if (*c.said != '\0') {
            EXPECT_EQ(weld.out, c.said);
        }
        EXPECT_NE(weld.out.find("the weld collapsed"), std::string::npos) << weld.out;
        const test::Run saved = run({"deep-unhide", "--in", "welded.zelk", "--out", "again.zelk"});
        ASSERT_EQ(saved.code, 0) << saved.err;
        EXPECT_TRUE(notes(saved.err, "welded.zelk").empty()) << saved.err;
        const std::string text = test::slurp(dir_ / "welded.zelk");
        EXPECT_EQ(test::slurp(dir_ / "again.zelk"), text);
        if (c.before.size() > 1) {
            EXPECT_NE(text.find("\nFACE_UV "), std::string::npos);
        }
        EXPECT_EQ(run({"stats", "--in", "again.zelk"}).out, run({"stats", "--in", "welded.zelk"}).out);
    }
}

// A glTF file written in the folder: the points as one accessor of positions, one primitive a
// list of triangle corners (32-bit indices, in a .bin beside it), NODES nodes placing the mesh.
void write_gltf(const std::filesystem::path& dir, const std::string& name,
                const std::vector<Vec3>& points,
                const std::vector<std::vector<std::uint32_t>>& primitives, int nodes = 1) {
    std::string bin;
    const auto put = [&bin](const auto& value) {
        bin.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    Vec3 lo = points.front(), hi = points.front();
    for (const Vec3& p : points) {
        put(p.x);
        put(p.y);
        put(p.z);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const auto num = [](float f) {
        std::ostringstream o;
        o.precision(9);
        o << f;
        return o.str();
    };
    std::string views = "{\"buffer\":0,\"byteLength\":" + std::to_string(bin.size()) + "}";
    std::string accessors = "{\"bufferView\":0,\"componentType\":5126,\"count\":" +
                            std::to_string(points.size()) + ",\"type\":\"VEC3\",\"min\":[" +
                            num(lo.x) + "," + num(lo.y) + "," + num(lo.z) + "],\"max\":[" +
                            num(hi.x) + "," + num(hi.y) + "," + num(hi.z) + "]}";
    std::string prims;
    for (std::size_t k = 0; k < primitives.size(); ++k) {
        const std::size_t at = bin.size();
        for (const std::uint32_t i : primitives[k]) put(i);
        views += ",{\"buffer\":0,\"byteOffset\":" + std::to_string(at) + ",\"byteLength\":" +
                 std::to_string(bin.size() - at) + "}";
        accessors += ",{\"bufferView\":" + std::to_string(k + 1) +
                     ",\"componentType\":5125,\"count\":" + std::to_string(primitives[k].size()) +
                     ",\"type\":\"SCALAR\"}";
        prims += std::string(k == 0 ? "" : ",") + "{\"attributes\":{\"POSITION\":0},\"indices\":" +
                 std::to_string(k + 1) + "}";
    }
    std::string node_list, node_ids;
    for (int n = 0; n < nodes; ++n) {
        node_list += std::string(n == 0 ? "" : ",") + "{\"mesh\":0}";
        node_ids += std::string(n == 0 ? "" : ",") + std::to_string(n);
    }
    std::ofstream(dir / (name + ".bin"), std::ios::binary) << bin;
    std::ofstream(dir / (name + ".gltf"), std::ios::binary)
        << "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[" << node_ids
        << "]}],\"nodes\":[" << node_list << "],\"meshes\":[{\"primitives\":[" << prims
        << "]}],\"buffers\":[{\"byteLength\":" << bin.size() << ",\"uri\":\"" << name
        << ".bin\"}],\"bufferViews\":[" << views << "],\"accessors\":[" << accessors << "]}";
}

// Imported glTF meshes whose primitives cover the same triangles (two primitives of one mesh,
// one mesh placed by two nodes, a primitive that repeats half of another's) make faces that
// lie on one another, so that three or four faces run along one pair of vertices, with their
// edge flags differing where a repeated face meets one that is not: the model the import
// saves reads back with every face and every flag line matched (no note), and saved again it
// writes the same bytes.
TEST_F(ModelRoundTrip, AGltfImportWhosePrimitivesCoverTheSameTrianglesComesBackAsSaved) {
    // A gently bent 4 x 4 grid of triangles, whose inner edges the import softens, and a flat
    // square of two.
    std::vector<Vec3> bent;
    std::vector<std::uint32_t> grid;
    constexpr std::uint32_t kSide = 4;
    for (std::uint32_t r = 0; r <= kSide; ++r) {
        for (std::uint32_t c = 0; c <= kSide; ++c) {
            const float a = (float(c) / kSide - 0.5f) * 0.8f;
            bent.push_back({std::sin(a), float(r) / kSide, 1.0f - std::cos(a)});
        }
    }
    for (std::uint32_t r = 0; r < kSide; ++r) {
        for (std::uint32_t c = 0; c < kSide; ++c) {
            const std::uint32_t a = r * (kSide + 1) + c, d = a + kSide + 1;
            grid.insert(grid.end(), {a, a + 1, d + 1, a, d + 1, d});
        }
    }
    const std::vector<std::uint32_t> half(grid.begin(), grid.begin() + grid.size() / 2);
    const std::vector<Vec3> square = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    const std::vector<std::uint32_t> two = {0, 1, 2, 0, 2, 3};
    const struct {
        const char* name;
        const std::vector<Vec3>& points;
        std::vector<std::vector<std::uint32_t>> primitives;
        int nodes;
        std::uint64_t faces;
        bool shared_pairs;  // the save names edges of a shared pair by their faces
    } cases[] = {
        {"same_triangles", bent, {grid, grid}, 1, 64, false},
        {"two_nodes", bent, {grid}, 2, 64, false},
        {"half_again", bent, {grid, half}, 1, 48, true},
        {"one_again", square, {two, {0, 1, 2}}, 1, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_gltf(dir_, c.name, c.points, c.primitives, c.nodes);
        const std::string out = std::string("out_") + c.name;
        const test::Run imported =
            run({"import-gltf", "--in", std::string(c.name) + ".gltf", "--out", out});
        ASSERT_EQ(imported.code, 0) << imported.err;
        EXPECT_NE(imported.out.find("faces=" + std::to_string(c.faces) + "\n"), std::string::npos)
            << imported.out;
        const std::string file = out + "/import.zelk";
        const std::string text = test::slurp(dir_ / file);
        EXPECT_EQ(text.find("\nSHARED_PAIR_EDGES ") != std::string::npos, c.shared_pairs);
        const test::Run stats = run({"stats", "--in", file});
        ASSERT_EQ(stats.code, 0) << stats.err;
        EXPECT_TRUE(notes(stats.err, file).empty()) << stats.err;
        EXPECT_NE(stats.out.find(" faces=" + std::to_string(c.faces) + " "), std::string::npos)
            << stats.out;
        const test::Run saved = run({"deep-unhide", "--in", file, "--out", "again.zelk"});
        ASSERT_EQ(saved.code, 0) << saved.err;
        EXPECT_TRUE(notes(saved.err, file).empty()) << saved.err;
        EXPECT_EQ(test::slurp(dir_ / "again.zelk"), text);
    }
}

}  // namespace
}  // namespace zelkor
