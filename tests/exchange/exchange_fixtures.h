// Shared by the exchange tests: a scratch folder per test, whole-file reads and writes, and a
// text dump of a mesh (positions, rings, corner UVs) for comparing two imports.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/mesh/mesh.h"
#include "core/persist/number_text.h"

namespace zelkor::test {

// A fresh folder of unpredictable name under the temporary folder, removed afterwards.
class ScratchDir {
  public:
    ScratchDir() {
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        std::string pattern = (base / "zelkor-exchange-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

inline void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string real_text(float v) {
    std::string s;
    NumberWriter{&s}.write_real(v);
    return s;
}

// A unit square in the x-y plane: vertices 0-3 counter-clockwise from the origin, face 0.
inline Mesh unit_square() {
    Mesh m;
    const std::uint32_t a = m.add_vertex({0, 0, 0});
    const std::uint32_t b = m.add_vertex({1, 0, 0});
    const std::uint32_t c = m.add_vertex({1, 1, 0});
    const std::uint32_t d = m.add_vertex({0, 1, 0});
    m.add_quad(a, b, c, d);
    return m;
}

// A unit square of face-less edges (as the line tool leaves them) at height Z.
inline void add_loose_square(Mesh& mesh, float z) {
    std::uint32_t v[4];
    for (int i = 0; i < 4; ++i) v[i] = mesh.add_vertex({float(i == 1 || i == 2), float(i >= 2), z});
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t h = mesh.append_half_edge(), t = mesh.append_half_edge();
        mesh.half_edges().write(h).vertex = v[i];
        mesh.half_edges().write(t).vertex = v[(i + 1) % 4];
        mesh.make_edge(h, t);
    }
}

// The alive vertices (id: x y z), then every alive face (id: ring ids) with its corner UVs.
inline std::string mesh_dump(const Mesh& m) {
    std::string out;
    for (std::uint64_t v = 0; v < m.vertices().size(); ++v) {
        const Vertex& r = m.vertices()[v];
        if (!r.alive) continue;
        out += "v" + std::to_string(v) + " " + real_text(r.x) + " " + real_text(r.y) + " " +
               real_text(r.z) + "\n";
    }
    std::vector<Uv> uvs;
    for (std::uint32_t f : m.alive_faces()) {
        out += "f" + std::to_string(f) + ":";
        for (std::uint32_t v : m.face_vertices(f)) out += " " + std::to_string(v);
        if (m.face_corner_uvs(f, uvs)) {
            out += " |";
            for (const Uv& uv : uvs) out += " " + real_text(uv.u) + "," + real_text(uv.v);
        }
        out += "\n";
    }
    return out;
}

// "" when the texts are equal; else the first line where they differ, from both sides. For
// comparing the dumps of large meshes without a whole-text diff in the failure message.
inline std::string first_difference(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    std::size_t line = 1;
    while (at < a.size() && at < b.size() && a[at] == b[at]) {
        if (a[at] == '\n') ++line;
        ++at;
    }
    if (at == a.size() && at == b.size()) return "";
    auto line_of = [](const std::string& s, std::size_t i) {
        const std::size_t from = s.rfind('\n', i == 0 ? 0 : i - 1);
        const std::size_t start = (from == std::string::npos || i == 0) ? 0 : from + 1;
        return s.substr(start, s.find('\n', start) - start);
    };
    return "line " + std::to_string(line) + ": \"" + line_of(a, at) + "\" vs \"" +
           line_of(b, at) + "\"";
}

// Two imports agree: the dump, and the corner UV records byte for byte with their count.
inline void expect_same_mesh_and_uvs(const Mesh& got, const Mesh& want) {
    EXPECT_EQ(first_difference(mesh_dump(got), mesh_dump(want)), "");
    ASSERT_EQ(got.corner_uvs().size(), want.corner_uvs().size());
    // (memcmp must not be handed the null data of two empty lists.)
    if (!want.corner_uvs().empty()) {
        EXPECT_EQ(std::memcmp(got.corner_uvs().data(), want.corner_uvs().data(),
                              want.corner_uvs().size() * sizeof(CornerUv)),
                  0);
    }
    EXPECT_EQ(got.valid_uv_count(), want.valid_uv_count());
}

// The positions of the alive vertices, in id order.
inline std::vector<Vec3> alive_positions(const Mesh& m) {
    std::vector<Vec3> out;
    for (const Vertex& v : m.vertices()) {
        if (v.alive) out.push_back(v.position());
    }
    return out;
}

// A writer given a missing folder or a folder as its target returns false, and one that cannot
// replace a file (its folder read-only) returns false and leaves the old file whole.
template <class Write>
void expect_failed_writes_keep_old_files(Write&& write) {
    ScratchDir dir;
    EXPECT_FALSE(write(dir.file("missing/out")));
    EXPECT_FALSE(write(dir.path().string()));
    const std::string old = dir.file("old");
    write_bytes(old, "keep me");
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_exec);
    const bool written = write(old);
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    if (::geteuid() != 0) {  // root writes anywhere
        EXPECT_FALSE(written);
        EXPECT_EQ(read_bytes(old), "keep me");
    }
}

// The rings of the alive faces as lists of positions, face by face.
inline std::vector<std::vector<Vec3>> face_positions(const Mesh& m) {
    std::vector<std::vector<Vec3>> out;
    for (std::uint32_t f : m.alive_faces()) {
        std::vector<Vec3> ring;
        for (std::uint32_t v : m.face_vertices(f)) ring.push_back(m.vertices()[v].position());
        out.push_back(ring);
    }
    return out;
}

// A binary STL of one triangle (normal +z, corners (0,0,0), (1,0,0), (0,1,0)): the 80-byte
// header, the count 1 and its 50 bytes.
inline std::string binary_stl_triangle() {
    std::string stl(80, '\0');
    const auto u32 = [&](std::uint32_t v) { stl.append(reinterpret_cast<const char*>(&v), 4); };
    const auto f32 = [&](float v) { stl.append(reinterpret_cast<const char*>(&v), 4); };
    u32(1);
    for (const float v : {0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) f32(v);
    stl += std::string(2, '\0');
    return stl;
}

}  // namespace zelkor::test
