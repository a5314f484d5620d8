// What the STL and PLY peer tests share: a grid fixture whose coordinates need all nine digits,
// the distinct positions of a point list, and the Blender probe that reads and writes those
// files.
#pragma once
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "core/mesh/mesh.h"
#include "exchange/exchange_fixtures.h"
#include "exchange/peers/peer_tools.h"

namespace zelkor::test {

// A 4 x 3 grid of points as OBJ text (six quads), and its points as floats.
struct GridFixture {
    std::string obj;
    std::vector<Vec3> points;
};

inline GridFixture grid_fixture() {
    GridFixture g;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 4; ++i) {
            const Vec3 p{0.1f * float(i), float(j) / 3.0f, 0.015625f * float(i * j) - 7.3f};
            g.points.push_back(p);
            g.obj += "v " + real_text(p.x) + " " + real_text(p.y) + " " + real_text(p.z) + "\n";
        }
    }
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 3; ++i) {
            const int a = 1 + j * 4 + i;
            g.obj += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " +
                     std::to_string(a + 5) + " " + std::to_string(a + 4) + "\n";
        }
    }
    return g;
}

using PointKey = std::tuple<float, float, float>;

// The distinct points, sorted.
inline std::vector<PointKey> sorted_points(const std::vector<Vec3>& points) {
    std::vector<PointKey> out;
    for (const Vec3& p : points) out.emplace_back(p.x, p.y, p.z);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The grid mesh_blender_probe.py writes: 5 x 4 points, multiples of 1/64, twelve quads.
inline std::vector<Vec3> blender_grid_points() {
    std::vector<Vec3> out;
    for (int r = 0; r <= 3; ++r) {
        for (int c = 0; c <= 4; ++c) {
            out.push_back({float(c / 64.0 - 1.5), float(r / 64.0 + 2.25), float(c * r / 64.0)});
        }
    }
    return out;
}

// Runs the Blender probe in MODE on FILES.
inline PeerRun run_mesh_blender_probe(const std::string& mode, const std::vector<std::string>& files) {
    std::vector<std::string> argv{"blender", "-b", "--factory-startup", "--python",
                                  peers_dir() + "/mesh_blender_probe.py", "--", mode};
    argv.insert(argv.end(), files.begin(), files.end());
    return run_peer(argv);
}

// The positions of one probe line, as floats (Blender keeps 32-bit coordinates).
inline std::vector<Vec3> probe_points(const JsonValue& probe) {
    std::vector<Vec3> out;
    const JsonValue* list = json_member(probe, "positions");
    if (list == nullptr || !list->is_array()) return out;
    for (const JsonValue& p : list->items) {
        if (!p.is_array() || p.items.size() != 3) continue;
        out.push_back({float(p.items[0].number), float(p.items[1].number), float(p.items[2].number)});
    }
    return out;
}

// The text with every run of blanks made one space, so column widths do not matter.
inline std::string single_spaced(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == ' ' || c == '\t') {
            if (!out.empty() && out.back() == ' ') continue;
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace zelkor::test
