// Set-up shared by the modelling command tests: closed boxes with outward
// faces, a lone quad and pentagon, a load-back of a written model, and a test
// base that runs golden command lines in a fresh folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "command_fixture.h"
#include "support/box_mesh.h"

namespace zelkor::test {

inline Mesh box_mesh(Vec3 lo, Vec3 hi) {
    Mesh m;
    add_box(m, lo, hi);
    m.link_shared_edges();
    return m;
}

// One unit quad (face 0) and a pentagon (face 1), apart from each other.
inline Mesh quad_and_pentagon() {
    Mesh m;
    const Vec3 points[] = {{0, 0, 0},  {1, 0, 0},  {1, 1, 0},     {0, 1, 0},      {10, 0, 0},
                           {11, 0, 0}, {11.5f, 1, 0}, {10.5f, 2, 0}, {9.5f, 1, 0}};
    for (const Vec3 p : points) m.add_vertex(p);
    m.add_quad(0, 1, 2, 3);
    m.add_ngon({4, 5, 6, 7, 8});
    return m;
}

struct Loaded {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
};

// Reads a written model back; fails the test when it cannot.
inline Loaded load_back(const std::filesystem::path& path) {
    Loaded l;
    EXPECT_TRUE(read_native_model_file(path.string(), l.doc, l.materials, l.mesh, nullptr, true))
        << path;
    return l;
}

// Golden command lines run in one temporary folder per test program.
class CommandFolder : public ::testing::Test {
  protected:
    static void make_folder(const char* stem) {
        std::string pattern = std::string("/tmp/") + stem + "_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
    static test::Run run(const std::vector<std::string>& args) { return run_cli_in(dir_, args); }
    static void check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            const test::Run r = run(c.args);
            EXPECT_EQ(r.code, c.code) << joined(c.args);
            EXPECT_EQ(r.out, c.out) << joined(c.args);
            EXPECT_EQ(r.err, c.err) << joined(c.args);
        }
    }
    static bool exists(const std::string& name) { return std::filesystem::exists(dir_ / name); }
    static inline std::filesystem::path dir_;
};

// A folder holding box.zelk, the 10 x 8 x 3 m box a new user builds with three commands
// (bottom 0, sides 1-4, top 5), and the two readings of a written model the console tests
// compare: its volume and its defect total.
class BoxScriptFolder : public CommandFolder {
  protected:
    static void make_box_folder(const char* stem) {
        make_folder(stem);
        check({
            {{"new", "--out", "box.zelk"}, 0, "Created an empty model, saved to \"box.zelk\"\n", ""},
            {{"create-rect", "--in", "box.zelk", "--at", "0,0,0", "--width", "10", "--depth", "8",
              "--out", "box.zelk"},
             0,
             "Created rectangle face 0, saved to \"box.zelk\"\n",
             ""},
            {{"face-pushpull", "--in", "box.zelk", "--face", "0", "--distance", "3", "--out",
              "box.zelk"},
             0,
             "Pushed/pulled face 0 -> new cap face 5, saved to \"box.zelk\"\n",
             ""},
        });
    }

    // The volume mesh-volume prints for FILE.
    static float volume_of(const std::string& file) {
        const test::Run r = run({"mesh-volume", file});
        EXPECT_EQ(r.code, 0) << r.err;
        return std::strtof(r.out.substr(r.out.find('=') + 1).c_str(), nullptr);
    }

    // The TOTAL line of mesh-check for FILE.
    static std::string check_total(const std::string& file) {
        const test::Run r = run({"mesh-check", file});
        const std::size_t at = r.out.find("TOTAL: ");
        return at == std::string::npos ? r.out : r.out.substr(at);
    }
};

}  // namespace zelkor::test
