// Shared set-up of the console command tests: small model files built with the
// core mesh API and saved with the native writer, and a runner of the real
// zelkor_cli binary that captures its streams and exit code.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/document/document.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"
#include "core/persist/native_file.h"
#include "support/cli_runner.h"

namespace zelkor::test {

// One run of the binary and what it must give back.
struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
    std::string err;
};

inline std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) text += a + " ";
    return text;
}

// Runs each case in DIR and checks its exit code and both streams. With NO_FILE, that file
// is removed before each run and no run may leave it behind.
inline void check_runs(const std::filesystem::path& dir, const std::vector<Case>& cases,
                       const std::filesystem::path& no_file = {}) {
    for (const Case& c : cases) {
        if (!no_file.empty()) std::filesystem::remove(dir / no_file);
        const Run r = run_cli_in(dir, c.args);
        EXPECT_EQ(r.code, c.code) << joined(c.args);
        EXPECT_EQ(r.out, c.out) << joined(c.args);
        EXPECT_EQ(r.err, c.err) << joined(c.args);
        if (!no_file.empty()) {
            EXPECT_FALSE(std::filesystem::exists(dir / no_file)) << joined(c.args);
        }
    }
}

// Saves MESH as the model of a new document holding TAGS tags (the reader
// resets a face layer the document does not hold to layer 0).
inline void save_mesh_model(const std::filesystem::path& path, const Mesh& mesh,
                            std::size_t tags = 1) {
    Document doc;
    while (doc.tags.size() < tags)
        doc.tags.push_back(Tag{"Layer" + std::to_string(doc.tags.size()), true});
    MaterialLibrary materials = default_material_library();
    doc.root()->mesh = mesh;
    if (!save_native_model(path.string(), doc, materials, &mesh)) {
        throw std::runtime_error("fixture save");
    }
}

// Two unit squares side by side (faces 0 and 1, sharing the edge x = 1) and
// three separate triangles: face 2 (area 1) on layer 7, face 3 (area 0.5)
// hidden, face 4 (area 2) visible on layer 1. Materials 2, 3, 2, 0, 0; layers
// 0, 1, 7, 0, 1, with layer 1 switched off. Saved with 8 tags.
inline Mesh pair_mesh() {
    Mesh m;
    const std::uint32_t v0 = m.add_vertex({0, 0, 0}), v1 = m.add_vertex({1, 0, 0}),
                        v2 = m.add_vertex({2, 0, 0}), v3 = m.add_vertex({0, 1, 0}),
                        v4 = m.add_vertex({1, 1, 0}), v5 = m.add_vertex({2, 1, 0});
    m.add_quad(v0, v1, v4, v3);
    m.add_quad(v1, v2, v5, v4);
    const Vec3 triangles[3][3] = {{{5, 0, 0}, {6, 0, 0}, {5, 2, 0}},
                                  {{10, 0, 0}, {11, 0, 0}, {10, 1, 0}},
                                  {{20, 0, 0}, {22, 0, 0}, {20, 2, 0}}};
    for (const auto& t : triangles) {
        m.add_triangle(m.add_vertex(t[0]), m.add_vertex(t[1]), m.add_vertex(t[2]));
    }
    m.link_shared_edges();
    m.set_face_material(0, 2);
    m.set_face_material(1, 3);
    m.set_face_material(2, 2);
    m.set_face_layer(1, 1);
    m.set_face_layer(2, 7);
    m.set_face_layer(4, 1);
    m.set_layer_visible(1, false);
    m.hide_face(3);
    return m;
}

// The edge joining vertices A and B, or kNoId.
inline std::uint32_t edge_between(const Mesh& m, std::uint32_t a, std::uint32_t b) {
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        std::uint32_t p = 0, q = 0;
        if (m.edges()[e].alive && m.edge_endpoints(e, p, q) &&
            ((p == a && q == b) || (p == b && q == a))) {
            return e;
        }
    }
    return kNoId;
}

// Face 0 (v0 v1 v2) and face 1 (v0 v2 v3) split the unit square along the soft
// edge v0-v2; face 2 is a 1 by 2 rectangle (v4..v7); face 3 a triangle with
// hard edges (v8..v10); face 4 a pentagon (v11..v15).
inline Mesh quads_mesh() {
    Mesh m;
    const Vec3 points[] = {{0, 0, 0},  {1, 0, 0},     {1, 1, 0},     {0, 1, 0},
                           {3, 0, 0},  {4, 0, 0},     {4, 2, 0},     {3, 2, 0},
                           {6, 0, 0},  {7, 0, 0},     {6, 1, 0},     {10, 0, 0},
                           {11, 0, 0}, {11.5f, 1, 0}, {10.5f, 2, 0}, {9.5f, 1, 0}};
    for (const Vec3 p : points) m.add_vertex(p);
    m.add_triangle(0, 1, 2);
    m.add_triangle(0, 2, 3);
    m.add_quad(4, 5, 6, 7);
    m.add_triangle(8, 9, 10);
    m.add_ngon({11, 12, 13, 14, 15});
    m.link_shared_edges();
    m.set_edge_soft(edge_between(m, 0, 2), 1);
    return m;
}

// A 3 by 3 grid of unit quads on z = 0, vertex (i, j) at id j * 4 + i, face
// (i, j) at id j * 3 + i.
inline Mesh grid_mesh() {
    Mesh m;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) m.add_vertex({float(i), float(j), 0});
    }
    for (std::uint32_t j = 0; j < 3; ++j) {
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::uint32_t a = j * 4 + i;
            m.add_quad(a, a + 1, a + 5, a + 4);
        }
    }
    m.link_shared_edges();
    return m;
}

}  // namespace zelkor::test
