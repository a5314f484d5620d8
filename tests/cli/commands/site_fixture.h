// Set-up shared by the in-process tests of the curve, contour, site, road and plan handlers:
// a capture of both standard streams around one handler call, a temporary folder per test,
// and small site models (flat ground, level contours, footprints) saved as model files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands/site_handlers.h"
#include "command_fixture.h"

namespace zelkor::test {

// What one handler call gave back.
struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs F with standard output and error captured.
template <class F>
Outcome captured(F&& f) {
    std::ostringstream out, err;
    struct Swap {
        std::streambuf* o;
        std::streambuf* e;
        ~Swap() {
            std::cout.rdbuf(o);
            std::cerr.rdbuf(e);
        }
    } swap{std::cout.rdbuf(out.rdbuf()), std::cerr.rdbuf(err.rdbuf())};
    Outcome r;
    r.code = f();
    r.out = out.str();
    r.err = err.str();
    return r;
}

// A fresh folder per test, removed afterwards.
class SiteFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = "/tmp/zelkor_site_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path at(const std::string& name) const { return dir_ / name; }
    // Saves MESH as NAME in the folder and gives its path.
    std::filesystem::path model(const std::string& name, const Mesh& mesh) const {
        save_mesh_model(at(name), mesh);
        return at(name);
    }
    std::filesystem::path dir_;
};

// A closed axis-aligned square contour from (x0, y0) to (x1, y1) at height Z, counter-
// clockwise.
inline std::vector<Vec3> square(float x0, float y0, float x1, float y1, float z) {
    return {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
}

// One flat quad from (x0, y0) to (x1, y1) at height Z, facing up.
inline void add_ground(Mesh& m, float x0, float y0, float x1, float y1, float z) {
    const std::uint32_t a = m.add_vertex({x0, y0, z}), b = m.add_vertex({x1, y0, z}),
                        c = m.add_vertex({x1, y1, z}), d = m.add_vertex({x0, y1, z});
    m.add_quad(a, b, c, d);
}

// Lines of TEXT that begin with PREFIX, joined with their line ends.
inline std::string lines_starting(const std::string& text, const std::string& prefix) {
    std::istringstream in(text);
    std::string line, found;
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0) found += line + "\n";
    }
    return found;
}

}  // namespace zelkor::test
