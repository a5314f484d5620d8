// OBJ and MTL export: vertex numbering, shared texture coordinates, material groups in first
// appearance order, and the material library in the same order.
#include "exchange/obj_export.h"


#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/foundation/exact_float_keys.h"
#include "core/foundation/parallel.h"
#include "core/foundation/reserve_large.h"
#include "core/persist/number_text.h"
#include "exchange/record_windows.h"
#include "platform/files.h"

namespace zelkor {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::size_t last_separator(std::string_view path) {
    return path.find_last_of("/\\");
}

// The mesh's alive faces grouped by material id: groups in order of first appearance, faces
// ascending within a group.
struct MaterialGroups {
    std::vector<std::uint32_t> materials;
    std::vector<std::vector<std::uint32_t>> faces;
};

MaterialGroups group_faces(const Mesh& mesh) {
    constexpr std::uint64_t kChunk = std::uint64_t{1} << 16;
    const auto& faces = mesh.faces();
    // Each chunk of faces is grouped on its own, groups in its own first-appearance order;
    // taking the chunks in order then gives the groups in the mesh's first-appearance order
    // and each group's faces ascending. Runs of one material (the usual case) skip the table.
    struct ChunkGroups {
        std::vector<std::uint32_t> materials;
        std::vector<std::vector<std::uint32_t>> faces;
    };
    std::vector<ChunkGroups> parts((faces.size() + kChunk - 1) / kChunk);
    parallel_chunks(faces.size(), kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t c) {
        ChunkGroups& part = parts[c];
        std::unordered_map<std::uint32_t, std::size_t> index;
        std::uint32_t last_material = 0;
        std::size_t last_group = 0;
        bool have_last = false;
        for (std::uint64_t f = a; f < b; ++f) {
            if (!faces[f].alive) continue;
            const auto material = static_cast<std::uint32_t>(faces[f].material);
            if (!have_last || material != last_material) {
                auto [it, fresh] = index.emplace(material, part.materials.size());
                if (fresh) {
                    part.materials.push_back(material);
                    part.faces.emplace_back();
                }
                last_material = material;
                last_group = it->second;
                have_last = true;
            }
            part.faces[last_group].push_back(static_cast<std::uint32_t>(f));
        }
    });
    MaterialGroups g;
    std::unordered_map<std::uint32_t, std::size_t> index;
    std::vector<std::uint64_t> sizes;
    std::vector<std::vector<std::size_t>> group_of(parts.size());
    for (std::size_t c = 0; c < parts.size(); ++c) {
        for (std::size_t j = 0; j < parts[c].materials.size(); ++j) {
            auto [it, fresh] = index.emplace(parts[c].materials[j], g.materials.size());
            if (fresh) {
                g.materials.push_back(parts[c].materials[j]);
                sizes.push_back(0);
            }
            group_of[c].push_back(it->second);
            sizes[it->second] += parts[c].faces[j].size();
        }
    }
    g.faces.resize(g.materials.size());
    for (std::size_t k = 0; k < sizes.size(); ++k) reserve_large(g.faces[k], sizes[k]);
    for (std::size_t c = 0; c < parts.size(); ++c) {
        for (std::size_t j = 0; j < parts[c].faces.size(); ++j) {
            std::vector<std::uint32_t>& to = g.faces[group_of[c][j]];
            to.insert(to.end(), parts[c].faces[j].begin(), parts[c].faces[j].end());
        }
    }
    return g;
}

// Texture numbers per face: numbers[first[f] ... first[f] + count[f]) for face f (count 0
// when the face is written without them), and the shared pairs in order of first use.
struct TextureNumbers {
    std::vector<Uv> pairs;
    std::vector<std::uint32_t> numbers;
    std::vector<std::uint64_t> first;
    std::vector<std::uint32_t> count;
};

// Faces per chunk of the parallel corner walks.
constexpr std::uint64_t kFaceChunk = 16384;

TextureNumbers number_textures(const Mesh& mesh) {
    TextureNumbers t;
    const auto& faces = mesh.faces();
    const auto& half_edges = mesh.half_edges();
    const auto& uvs = mesh.corner_uvs();
    t.first.assign(faces.size(), 0);
    t.count.assign(faces.size(), 0);
    // The corners of the faces with complete UVs, in face order: counted in parallel, placed
    // by a running sum, then their UVs and vertices copied in parallel.
    const auto complete = [&](const std::vector<std::uint32_t>& ring) {
        for (const std::uint32_t h : ring) {
            if (h >= uvs.size() || !uvs[h].valid) return false;
        }
        return !ring.empty();
    };
    parallel_chunks(faces.size(), kFaceChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
        std::vector<std::uint32_t> ring;
        for (std::uint64_t f = a; f < b; ++f) {
            mesh.face_half_edges_into(static_cast<std::uint32_t>(f), ring);
            if (complete(ring)) t.count[f] = static_cast<std::uint32_t>(ring.size());
        }
    });
    std::uint64_t total = 0;
    for (std::uint64_t f = 0; f < faces.size(); ++f) {
        t.first[f] = total;
        total += t.count[f];
    }
    std::vector<Uv> corners;
    std::vector<std::uint32_t> corner_vertex;
    reserve_large(corners, total);
    reserve_large(corner_vertex, total);
    corners.resize(total);
    corner_vertex.resize(total);
    parallel_chunks(faces.size(), kFaceChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
        std::vector<std::uint32_t> ring;
        for (std::uint64_t f = a; f < b; ++f) {
            if (t.count[f] == 0) continue;
            mesh.face_half_edges_into(static_cast<std::uint32_t>(f), ring);
            for (std::size_t k = 0; k < ring.size(); ++k) {
                const CornerUv& uv = uvs[ring[k]];
                corners[t.first[f] + k] = {uv.u, uv.v};
                corner_vertex[t.first[f] + k] = half_edges[ring[k]].vertex;
            }
        }
    });
    // Most corners of one vertex carry the UV of that vertex's first corner: such a corner
    // takes that corner's number, and only the others (each vertex's first corner, and seams)
    // are numbered by their pairs. The numbers are those of numbering every corner: a corner
    // left out equals an earlier one that is kept, so no pair first appears at it.
    // A corner naming no vertex (a damaged ring) is always kept.
    const std::uint64_t vertex_count = mesh.vertices().size();
    std::vector<std::uint32_t> first;  // per vertex: its first corner
    first_positions(corner_vertex, vertex_count, first);
    const auto same = [](const Uv& a, const Uv& b) { return a.u == b.u && a.v == b.v; };
    constexpr std::uint64_t kChunk = std::uint64_t{1} << 16;
    const std::uint64_t chunks = (total + kChunk - 1) / kChunk;
    std::vector<std::uint8_t> kept(total);
    std::vector<std::uint64_t> base(chunks + 1, 0);
    parallel_chunks(total, kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t c) {
        std::uint64_t count = 0;
        for (std::uint64_t k = a; k < b; ++k) {
            const std::uint32_t v = corner_vertex[k];
            kept[k] = v >= vertex_count || first[v] == k || !same(corners[k], corners[first[v]]);
            count += kept[k];
        }
        base[c + 1] = count;
    });
    for (std::uint64_t c = 0; c < chunks; ++c) base[c + 1] += base[c];
    std::vector<std::uint32_t> kept_corner(base[chunks]);
    parallel_chunks(total, kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t c) {
        std::uint64_t at = base[c];
        for (std::uint64_t k = a; k < b; ++k) {
            if (kept[k]) kept_corner[at++] = static_cast<std::uint32_t>(k);
        }
    });
    std::vector<std::uint32_t> kept_number;
    std::vector<std::uint32_t> firsts;
    number_by_first_appearance<2>(
        kept_corner.size(),
        [&](std::uint64_t i) {
            const Uv& uv = corners[kept_corner[i]];
            return std::array<float, 2>{uv.u, uv.v};
        },
        kept_number, firsts);
    // Each vertex's first corner is kept and gives its number to the vertex.
    std::vector<std::uint32_t> vertex_number(vertex_count);
    parallel_chunks(kept_corner.size(), kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
        for (std::uint64_t i = a; i < b; ++i) {
            const std::uint32_t k = kept_corner[i];
            const std::uint32_t v = corner_vertex[k];
            if (v < vertex_count && first[v] == k) vertex_number[v] = kept_number[i];
        }
    });
    reserve_large(t.numbers, total);
    t.numbers.resize(total);
    parallel_chunks(total, kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t c) {
        std::uint64_t at = base[c];
        for (std::uint64_t k = a; k < b; ++k) {
            // OBJ numbers from 1.
            t.numbers[k] = 1 + (kept[k] ? kept_number[at++] : vertex_number[corner_vertex[k]]);
        }
    });
    reserve_large(t.pairs, firsts.size());
    t.pairs.resize(firsts.size());
    for (std::size_t i = 0; i < firsts.size(); ++i) t.pairs[i] = corners[kept_corner[firsts[i]]];
    return t;
}

// The end of one block text, written through a pointer: a line asks for room for its longest
// form, the text grows (doubling) only when that might not fit, and is cut to what was written
// when the block is done. Cheaper than appending number by number.
class TextTail {
  public:
    explicit TextTail(std::string& text) : text_(text), used_(text.size()) {
        text_.resize(std::max(text_.capacity(), used_ + 4096));
    }
    TextTail(const TextTail&) = delete;
    TextTail& operator=(const TextTail&) = delete;
    ~TextTail() { text_.resize(used_); }

    char* room(std::size_t n) {
        if (text_.size() - used_ < n) text_.resize(std::max(2 * text_.size(), used_ + n));
        return text_.data() + used_;
    }
    void done(const char* end) { used_ = static_cast<std::size_t>(end - text_.data()); }

  private:
    std::string& text_;
    std::size_t used_;
};

char* put(char* p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

// Lines 0 .. n-1 formatted by LINE(tail, i), handed to OUT in order through the export's
// reused block texts: the bytes are those of one serial pass, and no copy of the whole file
// is held.
template <class LineFn>
bool write_lines(platform::AtomicFileWriter& out, RecordWindowTexts& texts, std::size_t n,
                 LineFn&& line) {
    return write_record_windows(out, texts, n, kRecordBlock,
                                [&](std::uint64_t first, std::uint64_t last, std::string& text) {
                                    TextTail tail(text);
                                    for (std::uint64_t i = first; i < last; ++i) {
                                        line(tail, static_cast<std::size_t>(i));
                                    }
                                });
}

std::string mtl_path(std::string_view obj_path, const std::string& stem) {
    const std::size_t sep = last_separator(obj_path);
    const std::string_view folder =
        sep == std::string_view::npos ? std::string_view() : obj_path.substr(0, sep + 1);
    return std::string(folder) + stem + ".mtl";
}

void write_material(std::string& out, const Material& m, const std::string& name) {
    out += "newmtl " + name + std::string(kLineEnd);
    out += "Kd " + format_g(m.albedo[0]) + " " + format_g(m.albedo[1]) + " " +
           format_g(m.albedo[2]) + std::string(kLineEnd);
    // The products are taken in 32-bit floats before they are written.
    const float ka[3] = {0.2f * m.albedo[0], 0.2f * m.albedo[1], 0.2f * m.albedo[2]};
    out += "Ka " + format_g(ka[0]) + " " + format_g(ka[1]) + " " + format_g(ka[2]) +
           std::string(kLineEnd);
    const float gloss = 1.0f - m.roughness;
    const float ns = gloss * gloss * 1000.0f;
    out += "Ns " + format_g(ns) + std::string(kLineEnd);
    out += "d " + format_g(m.opacity) + std::string(kLineEnd);
    if (!m.albedo_map.empty()) out += "map_Kd " + m.albedo_map + std::string(kLineEnd);
    out += kLineEnd;
}

}  // namespace

std::string obj_file_stem(std::string_view path) {
    const std::size_t sep = last_separator(path);
    std::string_view name = sep == std::string_view::npos ? path : path.substr(sep + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return std::string(name);
}

std::string obj_material_base_name(const Material& material, std::uint32_t id) {
    std::string out;
    for (const char ch : material.name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ' || c == '\t') {
            out.push_back('_');
        } else if (c < 0x20 || c == 0x7F || c == '#') {
            continue;
        } else {
            out.push_back(ch);
        }
    }
    if (out.empty()) out = "mat_" + std::to_string(id);
    return out;
}

std::string obj_material_name(const Material& material, std::uint32_t id,
                              ObjMaterialNames& names) {
    const auto known = names.by_id.find(id);
    if (known != names.by_id.end()) return known->second;
    std::string name = obj_material_base_name(material, id);
    // A name that is still taken after one suffix gets another: two materials must never
    // share a name, or the second one's faces would take the first one's look.
    while (names.given.count(name) != 0) name += "_" + std::to_string(id);
    names.given.insert(name);
    names.by_id.emplace(id, name);
    return name;
}

namespace io {

bool export_obj(const std::string& path, const Mesh& mesh, const MaterialLibrary* library) {
    const bool with_library = library != nullptr && !library->empty();
    const std::string stem = obj_file_stem(path);
    platform::AtomicFileWriter out(path);
    RecordWindowTexts texts;
    std::string window;
    NumberWriter w{&window};
    append_text(w, "# Zelkor OBJ export").output->append(kLineEnd);
    if (with_library) append_text(w, "mtllib " + stem + ".mtl").output->append(kLineEnd);
    if (!out.write(window)) return false;

    // Vertices: every alive one, numbered from 1 in id order.
    const auto& vertices = mesh.vertices();
    // Counted per chunk, placed by a running sum.
    constexpr std::uint64_t kVertexChunk = std::uint64_t{1} << 16;
    const std::uint64_t vertex_chunks = (vertices.size() + kVertexChunk - 1) / kVertexChunk;
    std::vector<std::uint64_t> base(vertex_chunks + 1, 0);
    parallel_chunks(vertices.size(), kVertexChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t c) {
        std::uint64_t count = 0;
        for (std::uint64_t v = a; v < b; ++v) count += vertices[v].alive ? 1 : 0;
        base[c + 1] = count;
    });
    for (std::uint64_t c = 0; c < vertex_chunks; ++c) base[c + 1] += base[c];
    std::vector<std::uint32_t> alive(base[vertex_chunks]);
    std::vector<std::uint32_t> number(vertices.size());
    parallel_chunks(vertices.size(), kVertexChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t c) {
        std::uint64_t at = base[c];
        for (std::uint64_t v = a; v < b; ++v) {
            number[v] = 0;
            if (!vertices[v].alive) continue;
            alive[at++] = static_cast<std::uint32_t>(v);
            number[v] = static_cast<std::uint32_t>(at);
        }
    });
    const bool vertices_written =
        write_lines(out, texts, alive.size(), [&](TextTail& tail, std::size_t i) {
            const Vertex& v = vertices[alive[i]];
            char* p = put(tail.room(4 + 3 * kMaxNumberText), "v ");
            p = put_real(p, v.x);
            *p++ = ' ';
            p = put_real(p, v.y);
            *p++ = ' ';
            p = put_real(p, v.z);
            tail.done(put(p, kLineEnd));
        });
    if (!vertices_written) return false;

    TextureNumbers tex;
    if (mesh.valid_uv_count() != 0) {
        tex = number_textures(mesh);
        const bool pairs_written =
            write_lines(out, texts, tex.pairs.size(), [&](TextTail& tail, std::size_t i) {
                char* p = put(tail.room(5 + 2 * kMaxNumberText), "vt ");
                p = put_real(p, tex.pairs[i].u);
                *p++ = ' ';
                p = put_real(p, tex.pairs[i].v);
                tail.done(put(p, kLineEnd));
            });
        if (!pairs_written) return false;
    }

    const MaterialGroups groups = group_faces(mesh);
    ObjMaterialNames names;
    for (std::size_t g = 0; g < groups.materials.size(); ++g) {
        const std::uint32_t material = groups.materials[g];
        const Material* m = with_library ? library->get(material) : nullptr;
        if (m != nullptr) {
            window.clear();
            append_text(w, "usemtl " + obj_material_name(*m, material, names)).output->append(kLineEnd);
            if (!out.write(window)) return false;
        }
        const std::vector<std::uint32_t>& faces = groups.faces[g];
        const bool faces_written =
            write_lines(out, texts, faces.size(), [&](TextTail& tail, std::size_t i) {
                thread_local std::vector<std::uint32_t> ring;
                const std::uint32_t f = faces[i];
                mesh.face_vertices_into(f, ring);
                const bool textured = !tex.count.empty() && tex.count[f] == ring.size();
                char* p = tail.room(3 + ring.size() * (2 + 2 * kMaxNumberText));
                *p++ = 'f';
                const std::uint32_t* numbers = textured ? tex.numbers.data() + tex.first[f] : nullptr;
                for (std::size_t k = 0; k < ring.size(); ++k) {
                    *p++ = ' ';
                    p = put_uint(p, ring[k] < number.size() ? number[ring[k]] : 0);
                    if (textured) {
                        *p++ = '/';
                        p = put_uint(p, numbers[k]);
                    }
                }
                tail.done(put(p, kLineEnd));
            });
        if (!faces_written) return false;
    }
    if (!with_library) return static_cast<bool>(out.commit());

    std::string mtl = "# Zelkor material library" + std::string(kLineEnd);
    for (const std::uint32_t material : groups.materials) {
        const Material* m = library->get(material);
        if (m != nullptr) write_material(mtl, *m, obj_material_name(*m, material, names));
    }
    // The library is written before the model replaces anything, so a library that cannot be
    // written leaves neither file; a model that was new is removed again when the library
    // then fails.
    platform::AtomicFileWriter library_out(mtl_path(path, stem));
    if (!library_out.write(mtl)) return false;
    return platform::commit_together(out, path, library_out);
}

}  // namespace io

}  // namespace zelkor
