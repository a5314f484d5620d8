// Fixtures of the native format tests: sample meshes and documents that use
// every field the format carries, and comparisons that check them field by
// field (positions bit for bit).
#pragma once
#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/document/document.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"
#include "core/persist/memory_stream.h"
#include "core/persist/mesh_block.h"
#include "core/persist/native_file.h"
#include "core/persist/native_format.h"
#include "core/persist/number_text.h"
#include "core/persist/read_failure.h"

namespace zelkor::test {

inline std::uint32_t bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

inline void expect_same_point(Vec3 a, Vec3 b, const std::string& what) {
    EXPECT_EQ(bits(a.x), bits(b.x)) << what << " x " << a.x << " vs " << b.x;
    EXPECT_EQ(bits(a.y), bits(b.y)) << what << " y " << a.y << " vs " << b.y;
    EXPECT_EQ(bits(a.z), bits(b.z)) << what << " z " << a.z << " vs " << b.z;
}

inline std::string mesh_text(const Mesh& mesh) {
    std::string s;
    NumberWriter w{&s};
    write_mesh_block(w, mesh);
    return s;
}

// Reads a block text (starting with "MESH") through the memory path, or
// through a plain string stream when STREAM_PATH is set.
inline bool read_block_text(const std::string& text, Mesh& mesh, bool stream_path = false,
                            std::string* last_line = nullptr) {
    read_failure_message().clear();
    std::string line;
    bool ok = false;
    if (stream_path) {
        std::istringstream in(text);
        std::getline(in, line);  // "MESH"
        std::getline(in, line);
        ok = read_mesh_block(in, line, mesh);
    } else {
        io::MemoryIStream in(std::string(text), 1 << 30);
        std::getline(in, line);
        std::getline(in, line);
        ok = read_mesh_block(in, line, mesh);
    }
    if (ok) resolve_dimension_edge_anchors(mesh);
    if (last_line) *last_line = line;
    return ok;
}

// A mesh using every field of the block: a dead vertex, a dead face, a quad
// and triangles on several layers and materials, hidden, soft and seam edges,
// corner UVs, face extras, hidden layer, guides, curves (one dead), notes and
// dimensions with anchors; coordinates that need all their digits.
inline Mesh sample_mesh() {
    Mesh m;
    const Vec3 pts[] = {{0, 0, 0},        {123456.7f, 0, 0}, {123456.7f, 2.5f, 0}, {0, 2.5f, 0},
                        {1e-7f, 3, 1.1f}, {-0.0f, 4, 0.1f},  {0.3f, 1.0f / 3, 7}};
    for (Vec3 p : pts) m.add_vertex(p);
    m.touch(kDirtyVertices);
    m.vertices().write(5).alive = 0;  // dead vertex keeps its slot
    const auto quad = *m.add_quad(0, 1, 2, 3);
    const auto dead = *m.add_triangle(0, 3, 4);
    const auto tri = *m.add_triangle(3, 2, 4);
    const auto ngon = *m.add_ngon({0, 4, 6, 1});
    m.link_shared_edges();
    m.faces().write(dead).alive = 0;
    m.set_face_material(tri, 2);
    m.set_face_layer(tri, 3);
    m.set_face_visible(ngon, 0);
    m.set_face_extras(quad, FaceExtras{1, 1, 0});
    m.set_face_uvs(quad, {{0, 0}, {1, 0}, {1, 0.1f}, {0, 1}});
    m.set_layer_visible(1, false);
    // Edge flags by their end vertices.
    for (std::uint64_t e = 0; e < m.edges().size(); ++e) {
        std::uint32_t a = 0, b = 0;
        if (!m.edges()[e].alive || !m.edge_endpoints(static_cast<std::uint32_t>(e), a, b)) continue;
        const auto key = std::minmax(a, b);
        if (key == std::minmax(0u, 1u)) m.set_edge_soft(static_cast<std::uint32_t>(e), 1);
        if (key == std::minmax(2u, 3u)) m.set_edge_visible(static_cast<std::uint32_t>(e), 0);
        if (key == std::minmax(2u, 4u)) m.set_edge_seam(static_cast<std::uint32_t>(e), 1);
    }
    m.add_guide({1, 2, 3}, {4, 5, 6.25f}, 1);
    m.add_guide({0, 0, 0}, {0, 0, 1}, 0);
    m.add_curve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true);
    m.curves().back().arc = 1;
    m.add_curve({{5, 5, 5}}, false);
    m.curves().back().alive = 0;
    m.add_curve({{2, 0, 0}, {3, 0, 0}}, false);
    m.curves().back().bound = 1;
    m.add_curve({}, false);
    TextNote note;
    note.anchor = {1, 2, 3};
    note.position = {1.5f, 2.5f, 3.5f};
    note.text = "caf\xC3\xA9 note";
    m.notes().push_back(note);
    TextNote screen = note;
    screen.screen_text = 1;
    screen.screen_x = 0.25f;
    screen.screen_y = 0.75f;
    screen.text = "on screen";
    m.notes().push_back(screen);
    Dimension* plain = m.dimensions().add({0, 0, 0}, {123456.7f, 0, 0}, "");
    (void)plain;
    Dimension* d = m.dimensions().add({0, 0, 0}, {0, 2.5f, 0}, "tall");
    d->kind = kDimAlong;
    d->offset = 0.5f;
    d->end_mark = 1;
    d->direction = {0, 1, 0};
    d->anchor_a = {kAnchorVertex, 0, 0.0f, {0, 0, 0}};
    d->anchor_b = {kAnchorFace, tri, 0.0f, {0, 2.5f, 0}};
    d->side = {1, 0, 0};
    return m;
}

// A document and material list whose tags and materials cover every index
// that sample_mesh() uses, so a load keeps them.
inline void prepare_for_sample(Document& d, MaterialLibrary& materials) {
    d.tags = {{"Layer0", true}, {"A", true}, {"B", true}, {"C", true}};
    for (const char* id : {"m0", "m1", "m2"}) {
        Material m;
        m.id = id;
        materials.add(m);
    }
}

// Per-face records of the alive faces in id order, with edge flags keyed by
// vertex pair, so meshes that were rebuilt compare by what they show.
struct MeshView {
    std::vector<std::vector<std::uint32_t>> rings;
    std::vector<std::int32_t> materials, layers;
    std::vector<int> visible;
    std::vector<FaceExtras> extras;
    std::vector<std::vector<Uv>> uvs;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> edge_flags;
};

inline MeshView view_of(const Mesh& m) {
    MeshView v;
    for (std::uint32_t f : m.alive_faces()) {
        v.rings.push_back(m.face_vertices(f));
        const Face& face = m.faces()[f];
        v.materials.push_back(face.material);
        v.layers.push_back(face.layer);
        v.visible.push_back(face.visible);
        v.extras.push_back(face.extras);
        std::vector<Uv> uv;
        m.face_corner_uvs(f, uv);
        v.uvs.push_back(uv);
    }
    for (std::uint64_t e = 0; e < m.edges().size(); ++e) {
        const Edge& edge = m.edges()[e];
        std::uint32_t a = 0, b = 0;
        if (!edge.alive || !m.edge_endpoints(static_cast<std::uint32_t>(e), a, b)) continue;
        std::string& f = v.edge_flags[std::minmax(a, b)];
        if (edge.soft) f += "s";
        if (!edge.visible) f += "h";
        if (edge.seam) f += "m";
    }
    return v;
}

inline void expect_meshes_equal(const Mesh& a, const Mesh& b) {
    ASSERT_EQ(a.vertices().size(), b.vertices().size());
    for (std::uint64_t i = 0; i < a.vertices().size(); ++i) {
        expect_same_point(a.vertices()[i].position(), b.vertices()[i].position(),
                          "vertex " + std::to_string(i));
        EXPECT_EQ(a.vertices()[i].alive, b.vertices()[i].alive) << i;
    }
    const MeshView va = view_of(a), vb = view_of(b);
    EXPECT_EQ(va.rings, vb.rings);
    EXPECT_EQ(va.materials, vb.materials);
    EXPECT_EQ(va.layers, vb.layers);
    EXPECT_EQ(va.visible, vb.visible);
    ASSERT_EQ(va.extras.size(), vb.extras.size());
    for (std::size_t i = 0; i < va.extras.size(); ++i) EXPECT_TRUE(va.extras[i] == vb.extras[i]);
    ASSERT_EQ(va.uvs.size(), vb.uvs.size());
    for (std::size_t i = 0; i < va.uvs.size(); ++i) {
        ASSERT_EQ(va.uvs[i].size(), vb.uvs[i].size());
        for (std::size_t k = 0; k < va.uvs[i].size(); ++k) {
            EXPECT_EQ(bits(va.uvs[i][k].u), bits(vb.uvs[i][k].u));
            EXPECT_EQ(bits(va.uvs[i][k].v), bits(vb.uvs[i][k].v));
        }
    }
    // Flags by vertex pair; pairs without flags may differ in edge count.
    auto flagged = [](const MeshView& v) {
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> out;
        for (const auto& [k, f] : v.edge_flags) {
            if (!f.empty()) out[k] = f;
        }
        return out;
    };
    EXPECT_EQ(flagged(va), flagged(vb));
    const std::uint32_t top = std::max(a.max_face_layer(), b.max_face_layer());
    for (std::uint32_t l = 0; l <= top; ++l) {
        EXPECT_EQ(a.is_layer_visible(static_cast<std::int32_t>(l)),
                  b.is_layer_visible(static_cast<std::int32_t>(l)))
            << "layer " << l;
    }
    ASSERT_EQ(a.guides().size(), b.guides().size());
    for (std::size_t i = 0; i < a.guides().size(); ++i) {
        expect_same_point(a.guides()[i].a, b.guides()[i].a, "guide a");
        expect_same_point(a.guides()[i].b, b.guides()[i].b, "guide b");
        EXPECT_EQ(a.guides()[i].infinite, b.guides()[i].infinite);
    }
    // Dead curves come back as dead records: every curve keeps its id.
    std::vector<const Curve*> ca, cb;
    for (const Curve& c : a.curves()) ca.push_back(&c);
    for (const Curve& c : b.curves()) cb.push_back(&c);
    ASSERT_EQ(ca.size(), cb.size());
    for (std::size_t i = 0; i < ca.size(); ++i) {
        ASSERT_EQ(ca[i]->points.size(), cb[i]->points.size());
        for (std::size_t k = 0; k < ca[i]->points.size(); ++k) {
            expect_same_point(ca[i]->points[k], cb[i]->points[k], "curve point");
        }
        EXPECT_EQ(ca[i]->alive, cb[i]->alive);
        EXPECT_EQ(ca[i]->closed, cb[i]->closed);
        EXPECT_EQ(ca[i]->arc, cb[i]->arc);
        EXPECT_EQ(ca[i]->bound, cb[i]->bound);
    }
    std::vector<const TextNote*> na, nb;
    for (const TextNote& n : a.notes()) {
        if (n.alive && !n.text.empty()) na.push_back(&n);
    }
    for (const TextNote& n : b.notes()) {
        if (n.alive && !n.text.empty()) nb.push_back(&n);
    }
    ASSERT_EQ(na.size(), nb.size());
    for (std::size_t i = 0; i < na.size(); ++i) {
        EXPECT_EQ(na[i]->text, nb[i]->text);
        expect_same_point(na[i]->anchor, nb[i]->anchor, "note anchor");
        expect_same_point(na[i]->position, nb[i]->position, "note position");
        EXPECT_EQ(na[i]->screen_text, nb[i]->screen_text);
        EXPECT_EQ(bits(na[i]->screen_x), bits(nb[i]->screen_x));
        EXPECT_EQ(bits(na[i]->screen_y), bits(nb[i]->screen_y));
    }
    ASSERT_EQ(a.dimensions().size(), b.dimensions().size());
    for (std::size_t i = 0; i < a.dimensions().size(); ++i) {
        const Dimension& x = a.dimensions()[i];
        const Dimension& y = b.dimensions()[i];
        EXPECT_EQ(x.text, y.text);
        expect_same_point(x.a, y.a, "dimension a");
        expect_same_point(x.b, y.b, "dimension b");
        EXPECT_EQ(bits(x.value), bits(y.value));
        EXPECT_EQ(x.kind, y.kind);
        EXPECT_EQ(bits(x.offset), bits(y.offset));
        EXPECT_EQ(x.end_mark, y.end_mark);
        expect_same_point(x.direction, y.direction, "dimension direction");
        expect_same_point(x.centre, y.centre, "dimension centre");
        expect_same_point(x.side, y.side, "dimension side");
        EXPECT_EQ(x.anchor_a.kind, y.anchor_a.kind);
        EXPECT_EQ(x.anchor_b.kind, y.anchor_b.kind);
    }
}

// The model text the writer makes of D, M and MESH, without the save's checks.
inline std::string model_text(const Document& d, const MaterialLibrary& m, const Mesh& mesh) {
    std::string text;
    write_native_sections(text, d, m);
    append_model_mesh_block(text, mesh);
    return text;
}

// What a read of a whole model text gives: its result, the failure message and the model.
struct ParsedModel {
    bool ok = false;
    std::string message;
    std::vector<std::string> notes;  // what the read brought into range or left out, and where
    Document document;
    MaterialLibrary materials;
    Mesh mesh;
};

inline std::unique_ptr<ParsedModel> parse_model_text(std::string text, bool copy_to_root = false) {
    auto p = std::make_unique<ParsedModel>();
    read_failure_message().clear();
    p->ok = parse_native_model(std::move(text), kNativeReadWindow, p->document, p->materials,
                               p->mesh, copy_to_root);
    p->message = read_failure_message();
    p->notes = read_repair_notes();
    read_failure_message().clear();
    return p;
}

}  // namespace zelkor::test
