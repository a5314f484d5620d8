// Set-up shared by the modelling command tests: closed boxes with outward
// faces, a lone quad and pentagon, a load-back of a written model, and a test
// base that runs golden command lines in a fresh folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "command_fixture.h"

namespace zelkor::test {

// Adds an axis-aligned box from LO to HI as six outward quads sharing their
// corners (not linked).
inline void add_box(Mesh& m, Vec3 lo, Vec3 hi) {
    std::uint32_t v[8];
    for (int i = 0; i < 8; ++i) {
        v[i] = m.add_vertex({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    }
    m.add_quad(v[0], v[2], v[3], v[1]);  // bottom, facing -Z
    m.add_quad(v[4], v[5], v[7], v[6]);  // top
    m.add_quad(v[0], v[1], v[5], v[4]);  // front, -Y
    m.add_quad(v[2], v[6], v[7], v[3]);  // back
    m.add_quad(v[0], v[4], v[6], v[2]);  // left, -X
    m.add_quad(v[1], v[3], v[7], v[5]);  // right
}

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

}  // namespace zelkor::test
