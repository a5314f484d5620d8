// The bound checks of every number a model holds; see model_bounds.h.
#include "core/document/model_bounds.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/document/field_ranges.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelkor {

namespace {

// One value of FIELD, named by WHAT and AXIS ("the light's colour" "red").
std::string field_fault(ModelField field, std::string_view what, std::string_view axis, float v) {
    if (in_field_range(field, v)) return {};
    std::string s(what);
    if (!axis.empty()) {
        s += ' ';
        s.append(axis);
    }
    return field_range_fault(field, v, s);
}

constexpr std::string_view kXyz[3] = {"x", "y", "z"};
constexpr std::string_view kRgb[3] = {"red", "green", "blue"};

std::string triple_fault(ModelField field, std::string_view what, const float (&c)[3],
                         const std::string_view (&axes)[3] = kXyz) {
    for (int i = 0; i < 3; ++i) {
        if (std::string f = field_fault(field, what, axes[i], c[i]); !f.empty()) return f;
    }
    return {};
}

std::string triple_fault(ModelField field, std::string_view what, Vec3 p) {
    const float c[3] = {p.x, p.y, p.z};
    return triple_fault(field, what, c);
}

// "the instance \"Chair\"", or "the instance" when it has no name.
std::string subject(std::string_view kind, const std::string& name) {
    std::string s = "the ";
    s.append(kind);
    if (!name.empty()) s += " \"" + name + "\"";
    return s;
}

std::string node_subject(const SceneNode& node) {
    return subject(node.kind == SceneNode::ComponentInstance ? "instance" : "group", node.name);
}

// The first fault of a list of checks, each made only when the ones before it held.
template <class... Checks>
std::string first_of(Checks&&... checks) {
    std::string s;
    ((s.empty() ? (void)(s = checks()) : (void)0), ...);
    return s;
}

std::string indexed(std::string_view kind, std::uint64_t i, std::string_view field) {
    std::string s(kind);
    s += ' ' + std::to_string(i) + "'s ";
    s.append(field);
    return s;
}

// Every point of a mesh that its file carries, in the order they are written (the vertices
// only WITH_VERTICES), given to VISIT with its name's parts; stops at the first VISIT that
// answers with a fault.
template <class Visit>
std::string for_each_point(const Mesh& mesh, Visit&& visit, bool with_vertices = true) {
    const auto& vertices = mesh.vertices();
    for (std::size_t i = 0; with_vertices && i < vertices.size(); ++i) {
        const Vertex& v = vertices[i];
        if (!v.alive) continue;
        if (std::string f = visit("vertex", i, "position", v.position()); !f.empty()) return f;
    }
    const auto& curves = mesh.curves();
    for (std::size_t i = 0; i < curves.size(); ++i) {
        if (!curves[i].alive) continue;
        for (const Vec3& p : curves[i].points) {
            if (std::string f = visit("curve", i, "point", p); !f.empty()) return f;
        }
    }
    const auto& guides = mesh.guides();
    for (std::size_t i = 0; i < guides.size(); ++i) {
        if (std::string f = visit("guide", i, "start", guides[i].a); !f.empty()) return f;
        if (std::string f = visit("guide", i, "end", guides[i].b); !f.empty()) return f;
    }
    const auto& notes = mesh.notes();
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (!notes[i].alive) continue;
        if (std::string f = visit("note", i, "anchor", notes[i].anchor); !f.empty()) return f;
        if (std::string f = visit("note", i, "position", notes[i].position); !f.empty()) return f;
    }
    const DimensionSet& dims = mesh.dimensions();
    for (std::size_t i = 0; i < dims.size(); ++i) {
        if (std::string f = visit("dimension", i, "start", dims[i].a); !f.empty()) return f;
        if (std::string f = visit("dimension", i, "end", dims[i].b); !f.empty()) return f;
        if (std::string f = visit("dimension", i, "centre", dims[i].centre); !f.empty()) return f;
    }
    return {};
}

// True when every corner texture coordinate in use among [FIRST, LAST) lies within the bound.
bool uvs_within(const CornerUv* uv, std::size_t first, std::size_t last) {
    bool within = true;
    for (std::size_t i = first; i < last; ++i) {
        within &= uv[i].valid == 0 ||
                  (within_model_bound_rounding(uv[i].u) & within_model_bound_rounding(uv[i].v));
    }
    return within;
}

// The meshes whose texture coordinates all lay within the bound when last checked, kept
// between checks as the vertex boxes are: the blocks written since are all that is read again.
struct KeptUvCheck {
    std::uint64_t serial = 0;
    std::uint32_t epoch = 0;  // 0: empty slot
    std::uint64_t size = 0;
};
std::mutex g_kept_uv_mutex;
KeptUvCheck g_kept_uv[8];
std::size_t g_kept_uv_next = 0;

// True when every texture coordinate MESH holds lies within the bound; a fast pass over the
// array, which an exact one follows only for a value past it.
bool mesh_uvs_within(const Mesh& mesh) {
    const auto& uvs = mesh.corner_uvs();
    const CornerUv* uv = uvs.data();
    const std::size_t n = uvs.size();
    if (n < 16384) return uvs_within(uv, 0, n);
    std::lock_guard<std::mutex> lock(g_kept_uv_mutex);
    KeptUvCheck* kept = nullptr;
    for (KeptUvCheck& k : g_kept_uv) {
        if (k.epoch != 0 && k.serial == mesh.serial()) kept = &k;
    }
    if (kept != nullptr && kept->size == n && uvs.array_stamp() < kept->epoch) return true;
    const std::uint32_t epoch = open_block_epoch();
    bool within = true;
    if (kept != nullptr && kept->size <= n) {
        constexpr std::uint64_t kRun = kBlockSize << kRunBits;
        uvs.for_each_run_stamped_since(kept->epoch, [&](std::uint64_t run) {
            const std::uint64_t first = run * kRun;
            if (first < kept->size)
                within &= uvs_within(uv, first, std::min<std::uint64_t>(first + kRun, kept->size));
        });
        within &= uvs_within(uv, kept->size, n);
    } else {
        within = uvs_within(uv, 0, n);
    }
    if (!within) {
        if (kept != nullptr) kept->epoch = 0;
        return false;
    }
    if (kept == nullptr) {
        kept = &g_kept_uv[g_kept_uv_next];
        g_kept_uv_next = (g_kept_uv_next + 1) % std::size(g_kept_uv);
    }
    *kept = {mesh.serial(), epoch, n};
    return true;
}

}  // namespace

std::string texture_coordinate_fault(const Mesh& mesh) {
    if (mesh.valid_uv_count() == 0 || mesh_uvs_within(mesh)) return {};
    const auto& faces = mesh.faces();
    std::vector<Uv> corner;
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        if (!faces[f].alive || !mesh.face_corner_uvs(f, corner)) continue;
        for (std::size_t k = 0; k < corner.size(); ++k) {
            const std::string what =
                " of face " + std::to_string(f) + "'s corner " + std::to_string(k);
            if (std::string e = value_fault(ModelField::texture_coordinate,
                                            "the texture coordinate u" + what, corner[k].u);
                !e.empty())
                return e;
            if (std::string e = value_fault(ModelField::texture_coordinate,
                                            "the texture coordinate v" + what, corner[k].v);
                !e.empty())
                return e;
        }
    }
    return {};
}

namespace {

// The values of a mesh's records that are not points.
std::string mesh_values_fault(const Mesh& mesh) {
    const auto& notes = mesh.notes();
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (!notes[i].alive) continue;
        if (std::string f = note_fault(notes[i]); !f.empty()) return f;
    }
    const DimensionSet& dims = mesh.dimensions();
    for (std::size_t i = 0; i < dims.size(); ++i) {
        if (std::string f = dimension_fault(dims[i]); !f.empty()) return f;
    }
    return texture_coordinate_fault(mesh);
}

// F after "in the instance \"Chair\", " (PREPOSITION "in") when WHERE names a placement.
std::string with_where(std::string_view preposition, std::string_view where, std::string f) {
    if (f.empty() || where.empty()) return f;
    return std::string(preposition) + " " + std::string(where) + ", " + f;
}

// A mesh's points in its own coordinates and their box, found once for all its placements.
struct LocalBounds {
    std::string fault;  // the first point or value out of bounds, in the mesh's own coordinates
    Aabb box;           // of every point; empty when there is none
};

// The box of the vertices in use among [FIRST, LAST) into BOX; false when one lies past the
// bound or is not finite. A dead vertex keeps only its place for the ids after it: it is never
// drawn, measured or exported, and an undone edit leaves its vertices so. One tight pass: the
// vertices are the bulk of a model's numbers.
bool vertex_box(const Vertex* v, std::size_t first, std::size_t last, Aabb& box) {
#if defined(__SSE2__)
    // A vertex's 16 bytes are its three coordinates and its flags: one load gives the three
    // in the low lanes, and the lowest and highest so far stay in two registers. The lane
    // operations are the scalar ones below (minps and maxps keep the running value when the
    // vertex's is not a number, as std::min and std::max do), and the fourth lane, the flags,
    // is never read back.
    static_assert(sizeof(Vertex) == 16 && offsetof(Vertex, x) == 0 && offsetof(Vertex, y) == 4 &&
                  offsetof(Vertex, z) == 8);
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 bound = _mm_set1_ps(kModelBoundWithRounding);
    __m128 lo = _mm_setr_ps(box.min.x, box.min.y, box.min.z, 0.0f);
    __m128 hi = _mm_setr_ps(box.max.x, box.max.y, box.max.z, 0.0f);
    __m128 held = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (std::size_t i = first; i < last; ++i) {
        if (!v[i].alive) continue;
        const __m128 p = _mm_loadu_ps(&v[i].x);
        held = _mm_and_ps(held, _mm_cmple_ps(_mm_andnot_ps(sign, p), bound));
        lo = _mm_min_ps(p, lo);
        hi = _mm_max_ps(p, hi);
    }
    const bool within = (_mm_movemask_ps(held) & 7) == 7;
    if (within && last > first) {
        alignas(16) float l[4], h[4];
        _mm_store_ps(l, lo);
        _mm_store_ps(h, hi);
        box.min = {l[0], l[1], l[2]};
        box.max = {h[0], h[1], h[2]};
    }
    return within;
#else
    bool within = true;
    Vec3 lo = box.min, hi = box.max;
    for (std::size_t i = first; i < last; ++i) {
        if (!v[i].alive) continue;
        within &= within_model_bound_rounding(v[i].x) & within_model_bound_rounding(v[i].y) &
                  within_model_bound_rounding(v[i].z);
        lo = {std::min(lo.x, v[i].x), std::min(lo.y, v[i].y), std::min(lo.z, v[i].z)};
        hi = {std::max(hi.x, v[i].x), std::max(hi.y, v[i].y), std::max(hi.z, v[i].z)};
    }
    if (within && last > first) {
        box.min = lo;
        box.max = hi;
    }
    return within;
#endif
}

// The vertex boxes of the largest meshes, kept between checks: the window checks the whole
// model after every edit, and most edits leave the million vertices of the root mesh as they
// were. An entry stands for the mesh of its serial while every vertex held the bound; the
// vertices written since its epoch (a write stamps its block with the current stamp, at or
// above any epoch opened before it) are all that is read again, and their box is taken into
// the kept one. The kept box may so hold more than the vertices in use, which only sends a
// placement test to the exact pass over the points; the faults named stay the same.
struct KeptVertexBox {
    std::uint64_t serial = 0;
    std::uint32_t epoch = 0;  // 0: empty slot
    std::uint64_t size = 0;
    Aabb box;
};
constexpr std::uint64_t kKeptVertexMinimum = 16384;
constexpr std::size_t kKeptVertexSlots = 8;
std::mutex g_kept_mutex;
KeptVertexBox g_kept[kKeptVertexSlots];
std::size_t g_kept_next = 0;

// The box of MESH's vertices in use into BOX (which starts empty); false when one lies past the
// bound or is not finite.
bool vertex_box(const Mesh& mesh, Aabb& box) {
    const auto& vertices = mesh.vertices();
    const Vertex* v = vertices.data();
    const std::size_t n = vertices.size();
    if (n < kKeptVertexMinimum) return vertex_box(v, 0, n, box);
    std::lock_guard<std::mutex> lock(g_kept_mutex);
    KeptVertexBox* kept = nullptr;
    for (KeptVertexBox& k : g_kept) {
        if (k.epoch != 0 && k.serial == mesh.serial()) kept = &k;
    }
    // No write since the entry was kept: its box stands as it is.
    if (kept != nullptr && kept->size == n && vertices.array_stamp() < kept->epoch) {
        box = kept->box;
        return true;
    }
    // Every write from here on carries this epoch or a later one.
    const std::uint32_t epoch = open_block_epoch();
    bool within = true;
    Aabb found = box;
    if (kept != nullptr && kept->size <= n) {
        found = kept->box;
        constexpr std::uint64_t kRun = kBlockSize << kRunBits;
        vertices.for_each_run_stamped_since(kept->epoch, [&](std::uint64_t run) {
            const std::uint64_t first = run * kRun;
            if (first < kept->size)
                within &= vertex_box(v, first, std::min<std::uint64_t>(first + kRun, kept->size),
                                     found);
        });
        within &= vertex_box(v, kept->size, n, found);
    } else {
        within = vertex_box(v, 0, n, found);
    }
    if (!within) {
        // The pass over the points names the fault; nothing is kept for a mesh past the bound.
        if (kept != nullptr) kept->epoch = 0;
        return false;
    }
    if (kept == nullptr) {
        kept = &g_kept[g_kept_next];
        g_kept_next = (g_kept_next + 1) % kKeptVertexSlots;
    }
    *kept = {mesh.serial(), epoch, n, found};
    box = found;
    return true;
}

LocalBounds local_bounds(const Mesh& mesh) {
    LocalBounds b;
    const bool vertices_within = vertex_box(mesh, b.box);
    // With a vertex out of bounds the scan names the first one; else it takes the rest.
    b.fault = for_each_point(
        mesh,
        [&b](std::string_view kind, std::size_t i, std::string_view field, Vec3 p) {
            if (!is_kept_point(p)) return coordinate_fault(indexed(kind, i, field), p);
            b.box.include_point(p);
            return std::string();
        },
        !vertices_within);
    if (b.fault.empty()) b.fault = mesh_values_fault(mesh);
    return b;
}

// True when every point of a box lies within the bound under WORLD: the moved corners hold
// the moved box, so the points inside hold.
bool box_within(const Aabb& box, const Mat4& world) {
    if (box.is_empty()) return true;
    // Under no placement each moved corner is the corner itself (1 * x + 0 * y + 0 * z + 0 is
    // x for a finite box): the box's own two corners decide, without eight products.
    static const Mat4 kIdentity;
    if (std::equal(std::begin(world.m), std::end(world.m), std::begin(kIdentity.m)))
        return is_kept_point(box.min) && is_kept_point(box.max);
    for (int k = 0; k < 8; ++k) {
        const Vec3 corner{(k & 1) ? box.max.x : box.min.x, (k & 2) ? box.max.y : box.min.y,
                          (k & 4) ? box.max.z : box.min.z};
        if (!is_kept_point(world.transform_point(corner))) return false;
    }
    return true;
}

// True when placement_fault finds nothing in M: its sixteen entries all within the bound.
bool placement_within(const Mat4& m) {
    bool within = true;
    for (float e : m.m) within &= within_model_bound_rounding(e);
    return within;
}

std::string placed_fault(const Mesh& mesh, const LocalBounds& local, const Mat4& world,
                         std::string_view where) {
    if (!local.fault.empty()) return with_where("in", where, local.fault);
    if (box_within(local.box, world)) return {};
    // Some moved point may lie past the bound: the first one, named with its moved value.
    return with_where("placed by", where,
                      for_each_point(mesh, [&world](std::string_view kind, std::size_t i,
                                                    std::string_view field, Vec3 p) {
                          const Vec3 q = world.transform_point(p);
                          return is_kept_point(q) ? std::string()
                                                  : coordinate_fault(indexed(kind, i, field), q);
                      }));
}

}  // namespace

std::string coordinate_fault(std::string_view what, Vec3 p) {
    return triple_fault(ModelField::position, what, p);
}

std::string value_fault(ModelField field, std::string_view what, float v) {
    return field_fault(field, what, {}, v);
}

std::string vector_fault(ModelField field, std::string_view what, Vec3 v) {
    return triple_fault(field, what, v);
}

std::string placement_fault(std::string_view what, const Mat4& m) {
    std::string translation(what);
    translation += " translation";
    if (std::string f = coordinate_fault(translation, {m.m[12], m.m[13], m.m[14]}); !f.empty()) {
        return f;
    }
    for (int i = 0; i < 16; ++i) {
        if (i >= 12 && i < 15) continue;
        if (std::string f = value_fault(
                ModelField::placement,
                std::string(what) + " transform entry " + std::to_string(i + 1), m.m[i]);
            !f.empty()) {
            return f;
        }
    }
    return {};
}

std::string node_placement_fault(const SceneNode& node, const Mat4& world) {
    // The node's name is written only for a fault: the load asks this of every node it reads.
    if (placement_within(world)) return {};
    return placement_fault(node_subject(node) + "'s", world);
}

namespace {

// The fields of each kind of record, in the order the checks name them: VISIT(field, name,
// value, fallback) for each value, where NAME follows the record's subject ("eye x",
// "roughness") and FALLBACK is the record's default, which a value at or past an open end of
// its range is read as. R is the record or a const record. Each list serves the checks, which
// refuse a value out of range, and the load, which brings one back into range: one list of
// fields and their ranges for both.
constexpr std::string_view kXyzNames[3] = {" x", " y", " z"};
constexpr std::string_view kRgbNames[3] = {" red", " green", " blue"};

template <class V, class Visit>
void visit_triple(ModelField field, std::string_view name, V& v, Visit&& visit,
                  const std::string_view (&axes)[3] = kXyzNames) {
    visit(field, std::string(name) + std::string(axes[0]), v.x, 0.0f);
    visit(field, std::string(name) + std::string(axes[1]), v.y, 0.0f);
    visit(field, std::string(name) + std::string(axes[2]), v.z, 0.0f);
}

template <class A, class Visit>
void visit_array3(ModelField field, std::string_view name, A& a, Visit&& visit) {
    for (int i = 0; i < 3; ++i)
        visit(field, std::string(name) + std::string(kRgbNames[i]), a[i], 0.0f);
}

struct MaterialFields {
    template <class M, class Visit>
    void operator()(M& m, Visit&& visit) const {
        using F = ModelField;
        const Material defaults;
        visit_array3(F::material_colour, "colour", m.albedo, visit);
        visit(F::material_opacity, "opacity", m.opacity, defaults.opacity);
        visit(F::material_roughness, "roughness", m.roughness, defaults.roughness);
        visit(F::material_metalness, "metalness", m.metallic, defaults.metallic);
        visit(F::tile_size, "tile width", m.uv_scale[0], defaults.uv_scale[0]);
        visit(F::tile_size, "tile height", m.uv_scale[1], defaults.uv_scale[1]);
        visit(F::texture_offset, "texture offset u", m.uv_offset[0], 0.0f);
        visit(F::texture_offset, "texture offset v", m.uv_offset[1], 0.0f);
        visit(F::texture_rotation, "texture rotation", m.uv_rotation, 0.0f);
    }
};

struct LightFields {
    template <class L, class Visit>
    void operator()(L& l, Visit&& visit) const {
        using F = ModelField;
        const Light defaults;
        visit_triple(F::position, "position", l.position, visit);
        visit_triple(F::direction, "direction", l.direction, visit);
        visit_triple(F::direction, "up", l.up, visit);
        visit(F::light_size, "width", l.size[0], defaults.size[0]);
        visit(F::light_size, "height", l.size[1], defaults.size[1]);
        visit_array3(F::light_colour, "colour", l.colour, visit);
        visit(F::light_intensity, "intensity", l.intensity, defaults.intensity);
        visit(F::light_cone_angle, "inner cone angle", l.cone_inner, defaults.cone_inner);
        visit(F::light_cone_angle, "outer cone angle", l.cone_outer, defaults.cone_outer);
    }
};

struct LabelFields {
    template <class L, class Visit>
    void operator()(L& l, Visit&& visit) const {
        visit_triple(ModelField::position, "position", l.position, visit);
        visit(ModelField::label_height, "height", l.height, TextLabel().height);
    }
};

struct SceneFields {
    template <class S, class Visit>
    void operator()(S& s, Visit&& visit) const {
        using F = ModelField;
        const Scene defaults;
        visit_triple(F::position, "eye", s.eye, visit);
        visit_triple(F::position, "target", s.target, visit);
        visit_triple(F::direction, "up", s.up, visit);
        visit(F::field_of_view, "field of view", s.fov, defaults.fov);
        visit(F::ortho_height, "ortho height", s.props.ortho_height, defaults.props.ortho_height);
        visit(F::fog, "fog", s.props.fog, 0.0f);
        for (std::size_t i = 0; i < s.photo_match.size(); ++i) {
            visit(F::photo_match_value, "photo match value " + std::to_string(i + 1),
                  s.photo_match[i], 0.0f);
        }
    }
};

struct SectionFields {
    template <class S, class Visit>
    void operator()(S& s, Visit&& visit) const {
        visit_triple(ModelField::position, "point", s.point, visit);
        visit_triple(ModelField::direction, "normal", s.normal, visit);
    }
};

struct ViewFields {
    template <class C, class Visit>
    void operator()(C& c, Visit&& visit) const {
        using F = ModelField;
        const Camera defaults = default_view_camera();
        visit_triple(F::position, "eye", c.eye, visit);
        visit_triple(F::position, "target", c.target, visit);
        visit_triple(F::direction, "up", c.up, visit);
        visit(F::field_of_view, "field of view", c.fov, defaults.fov);
        visit(F::ortho_height, "ortho height", c.ortho_height, defaults.ortho_height);
    }
};

struct NoteFields {
    template <class N, class Visit>
    void operator()(N& n, Visit&& visit) const {
        visit_triple(ModelField::position, "anchor", n.anchor, visit);
        visit_triple(ModelField::position, "position", n.position, visit);
        visit(ModelField::note_screen_position, "screen x", n.screen_x, 0.0f);
        visit(ModelField::note_screen_position, "screen y", n.screen_y, 0.0f);
    }
};

struct DimensionFields {
    template <class D, class Visit>
    void operator()(D& d, Visit&& visit) const {
        using F = ModelField;
        visit_triple(F::position, "start", d.a, visit);
        visit_triple(F::position, "end", d.b, visit);
        visit(F::dimension_value, "value", d.value, 0.0f);
        visit(F::dimension_length, "offset", d.offset, 0.0f);
        visit(F::dimension_length, "extension gap", d.extension_gap, 0.0f);
        visit(F::dimension_length, "extension overshoot", d.extension_overshoot, 0.0f);
        visit_triple(F::direction, "direction", d.direction, visit);
        visit_triple(F::position, "centre", d.centre, visit);
        visit(F::dimension_parameter, "start parameter", d.anchor_a.t, 0.0f);
        visit(F::dimension_parameter, "end parameter", d.anchor_b.t, 0.0f);
        visit_triple(F::direction, "side", d.side, visit);
    }
};

struct UnitsFields {
    template <class Doc, class Visit>
    void operator()(Doc& d, Visit&& visit) const {
        const Document defaults;
        visit(ModelField::length_snap, "length snap", d.length_snap, defaults.length_snap);
        visit(ModelField::angle_snap, "angle snap", d.angle_snap, defaults.angle_snap);
    }
};

// The first value of a record out of its field's range, named after SUBJECT ("the material
// \"Brick\"'s"): FIELDS(record, visit) lists them. A record whose values all hold builds no
// name (the check runs after every edit, over every material of the library).
template <class R, class Fields>
std::string record_fault(const R& record, Fields&& fields, const std::string& subject) {
    bool within = true;
    fields(record, [&within](ModelField field, const std::string&, float v, float) {
        within = within && in_field_range(field, v);
    });
    if (within) return {};
    std::string fault;
    fields(record, [&](ModelField field, const std::string& name, float v, float) {
        if (fault.empty()) fault = field_range_fault(field, v, subject + " " + name);
    });
    return fault;
}

// Each value of RECORD past its field's own range brought back into it, NOTE told of each; a
// field that places geometry is left as it is (its checks refuse it).
template <class R, class Fields>
void record_into_range(R& record, Fields&& fields, const std::string& subject,
                       const RangeNote& note) {
    fields(record, [&](ModelField field, const std::string& name, float& v, float fallback) {
        if (field_range(field).places_geometry || in_field_range(field, v) || !std::isfinite(v))
            return;
        const std::string sentence = field_range_fault(field, v, subject + " " + name);
        v = into_field_range(field, v, fallback);
        if (note) note(sentence, v);
    });
}

// The subjects of the records' sentences.
std::string material_subject(const Material& m) {
    return subject("material", m.name.empty() ? m.id : m.name) + "'s";
}
std::string light_subject(const Light& l) {
    return subject("light", l.name) + "'s";
}
std::string scene_subject(const Scene& s) {
    return subject("scene", s.name) + "'s";
}
std::string section_subject(const SectionPlane& s) {
    return subject("section plane", s.name) + "'s";
}

}  // namespace

std::string guide_fault(const Guide& g) {
    return first_of([&] { return coordinate_fault("the guide's start", g.a); },
                    [&] { return coordinate_fault("the guide's end", g.b); });
}

std::string curve_fault(const Curve& c) {
    for (const Vec3& p : c.points) {
        if (std::string f = coordinate_fault("the curve's point", p); !f.empty()) return f;
    }
    return {};
}

std::string note_fault(const TextNote& n) {
    return record_fault(n, NoteFields(), "the note's");
}

std::string dimension_fault(const Dimension& d) {
    return record_fault(d, DimensionFields(), "the dimension's");
}

std::string scene_fault(const Scene& s) {
    return record_fault(s, SceneFields(), scene_subject(s));
}

std::string section_fault(const SectionPlane& s) {
    return record_fault(s, SectionFields(), section_subject(s));
}

std::string light_fault(const Light& l) {
    return record_fault(l, LightFields(), light_subject(l));
}

std::string label_fault(const TextLabel& l) {
    return record_fault(l, LabelFields(), "the label's");
}

std::string material_fault(const Material& m) {
    return record_fault(m, MaterialFields(), material_subject(m));
}

std::string view_fault(const Camera& c) {
    return record_fault(c, ViewFields(), "the saved view's");
}

std::string units_fault(const Document& d) {
    return record_fault(d, UnitsFields(), "the");
}

void bring_into_range(Material& m, const RangeNote& note) {
    record_into_range(m, MaterialFields(), material_subject(m), note);
}
void bring_into_range(Light& l, const RangeNote& note) {
    record_into_range(l, LightFields(), light_subject(l), note);
}
void bring_into_range(TextLabel& l, const RangeNote& note) {
    record_into_range(l, LabelFields(), "the label's", note);
}
void bring_into_range(Scene& s, const RangeNote& note) {
    record_into_range(s, SceneFields(), scene_subject(s), note);
}
void bring_into_range(SectionPlane& s, const RangeNote& note) {
    record_into_range(s, SectionFields(), section_subject(s), note);
}
void bring_into_range(Camera& c, const RangeNote& note) {
    record_into_range(c, ViewFields(), "the saved view's", note);
}
void bring_into_range(TextNote& n, const RangeNote& note) {
    record_into_range(n, NoteFields(), "the note's", note);
}
void bring_into_range(Dimension& d, const RangeNote& note) {
    record_into_range(d, DimensionFields(), "the dimension's", note);
}
void bring_units_into_range(Document& d, const RangeNote& note) {
    record_into_range(d, UnitsFields(), "the", note);
}

std::string mesh_fault(const Mesh& mesh, const Mat4& world, std::string_view where) {
    return placed_fault(mesh, local_bounds(mesh), world, where);
}

std::string model_bound_fault(const Document& document, const MaterialLibrary& materials,
                              const Mesh* root_mesh) {
    const Document& d = document;
    std::string r = first_of([&] { return units_fault(d); },
                             [&] { return d.view_saved ? view_fault(d.view) : std::string(); });
    for (std::size_t i = 0; r.empty() && i < materials.size(); ++i) {
        r = material_fault(*materials.get(static_cast<std::uint32_t>(i)));
    }
    for (std::size_t i = 0; r.empty() && i < d.scenes.size(); ++i) r = scene_fault(d.scenes[i]);
    for (std::size_t i = 0; r.empty() && i < d.sections.size(); ++i) {
        r = section_fault(d.sections[i]);
    }
    for (std::size_t i = 0; r.empty() && i < d.lights.size(); ++i) r = light_fault(d.lights[i]);
    for (std::size_t i = 0; r.empty() && i < d.labels.size(); ++i) r = label_fault(d.labels[i]);
    if (!r.empty()) return r;

    // A mesh is bounded in its own coordinates and tested under its placement; a definition's
    // mesh, which its instances share, is bounded once for all of them. The placement's name
    // (NAME()) is written only for a fault: a model of 100,000 nodes holds none.
    const auto placed_by = [](const Mesh& mesh, const LocalBounds& local, const Mat4& world,
                              const auto& name) {
        if (local.fault.empty() && box_within(local.box, world)) return std::string();
        return placed_fault(mesh, local, world, name());
    };
    const auto placed = [&](const Mesh& mesh, const Mat4& world, const auto& name) {
        return placed_by(mesh, local_bounds(mesh), world, name);
    };
    std::unordered_map<const Mesh*, LocalBounds> shared;
    const auto placed_shared = [&](const Mesh& mesh, const Mat4& world, const auto& name) {
        auto it = shared.find(&mesh);
        if (it == shared.end()) it = shared.emplace(&mesh, local_bounds(mesh)).first;
        return placed_by(mesh, it->second, world, name);
    };
    const SceneNode* root = d.root();
    if (root == nullptr) return {};
    r = placed(root_mesh != nullptr ? *root_mesh : root->mesh, root->transform,
               [] { return std::string(); });
    // A definition's own values are in the file even when nothing places it.
    for (std::size_t i = 0; r.empty() && i < d.definitions.size(); ++i) {
        const ComponentDefinition& def = d.definitions[i];
        r = placed(def.mesh, Mat4{}, [&def] { return "the definition \"" + def.id + "\""; });
    }
    if (!r.empty()) return r;

    // The world placement of every node below the root, parents before children (the walk
    // of detail::for_each_below, each node carried with its parent's placement).
    std::vector<std::pair<const SceneNode*, Mat4>> stack;
    const auto push_children = [&stack](const SceneNode* node, const Mat4& placement) {
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.emplace_back(it->get(), placement);
    };
    push_children(root, root->transform);
    while (!stack.empty()) {
        const SceneNode* node = stack.back().first;
        const Mat4 placement = stack.back().second * node->transform;
        stack.pop_back();
        // The node's own placement is what its line holds; the one in the world moves its mesh.
        if (!placement_within(node->transform)) r = node_placement_fault(*node, node->transform);
        if (r.empty() && !placement_within(placement)) r = node_placement_fault(*node, placement);
        const auto name = [node] { return node_subject(*node); };
        if (r.empty())
            r = node->kind == SceneNode::ComponentInstance
                    ? placed_shared(d.node_mesh(node), placement, name)
                    : placed(d.node_mesh(node), placement, name);
        if (!r.empty()) return r;
        push_children(node, placement);
    }
    return r;
}

}  // namespace zelkor
