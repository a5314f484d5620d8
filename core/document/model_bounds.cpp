// The bound checks of every number a model holds; see model_bounds.h.
#include "core/document/model_bounds.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelkor {

namespace {

// The shortest text that reads back to V's bits, laid out like "%g" ("2e+12", "1.0995116e+12",
// "3.4028235e+38", "inf", "nan").
std::string number_text(float v) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general);
    return std::string(buffer, r.ptr);
}

std::string fault(std::string_view what, std::string_view axis, float v, std::string_view unit) {
    std::string s(what);
    if (!axis.empty()) {
        s += ' ';
        s.append(axis);
    }
    s += " = " + number_text(v);
    if (!std::isfinite(v)) return s + " is not a finite number";
    if (!unit.empty()) {
        s += ' ';
        s.append(unit);
    }
    s += " lies past the model's bound of 1e12";
    if (!unit.empty()) {
        s += ' ';
        s.append(unit);
    }
    return s;
}

std::string triple_fault(std::string_view what, Vec3 p, std::string_view unit) {
    const float c[3] = {p.x, p.y, p.z};
    static constexpr std::string_view kAxes[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        if (!is_model_coordinate(c[i])) return fault(what, kAxes[i], c[i], unit);
    }
    return {};
}

// "the instance \"Chair\"", or "the instance" when it has no name.
std::string subject(std::string_view kind, const std::string& name) {
    std::string s = "the ";
    s.append(kind);
    if (!name.empty()) s += " \"" + name + "\"";
    return s;
}

std::string named(std::string_view kind, const std::string& name, std::string_view field) {
    std::string s = subject(kind, name) + "'s ";
    s.append(field);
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

// True when every value lies within the bound: a record's checks then name nothing, and the
// names they would build are not written (the check runs after every edit, over every
// material of the library).
bool all_within(std::initializer_list<float> values) {
    bool within = true;
    for (float v : values) within &= is_model_coordinate(v);
    return within;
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
    return {};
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
    const __m128 bound = _mm_set1_ps(kMaxModelCoordinate);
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
        within &=
            is_model_coordinate(v[i].x) & is_model_coordinate(v[i].y) & is_model_coordinate(v[i].z);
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
            if (!is_model_point(p)) return coordinate_fault(indexed(kind, i, field), p);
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
        return is_model_point(box.min) && is_model_point(box.max);
    for (int k = 0; k < 8; ++k) {
        const Vec3 corner{(k & 1) ? box.max.x : box.min.x, (k & 2) ? box.max.y : box.min.y,
                          (k & 4) ? box.max.z : box.min.z};
        if (!is_model_point(world.transform_point(corner))) return false;
    }
    return true;
}

// True when placement_fault finds nothing in M: its sixteen entries all within the bound.
bool placement_within(const Mat4& m) {
    bool within = true;
    for (float e : m.m) within &= is_model_coordinate(e);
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
                          return is_model_point(q) ? std::string()
                                                   : coordinate_fault(indexed(kind, i, field), q);
                      }));
}

}  // namespace

std::string coordinate_fault(std::string_view what, Vec3 p) {
    return triple_fault(what, p, "m");
}

std::string length_fault(std::string_view what, float v) {
    return is_model_coordinate(v) ? std::string() : fault(what, {}, v, "m");
}

std::string value_fault(std::string_view what, float v) {
    return is_model_coordinate(v) ? std::string() : fault(what, {}, v, {});
}

std::string vector_fault(std::string_view what, Vec3 v) {
    return triple_fault(what, v, {});
}

std::string placement_fault(std::string_view what, const Mat4& m) {
    std::string translation(what);
    translation += " translation";
    if (std::string f = coordinate_fault(translation, {m.m[12], m.m[13], m.m[14]}); !f.empty()) {
        return f;
    }
    for (int i = 0; i < 16; ++i) {
        if (i >= 12 && i < 15) continue;
        if (!is_model_coordinate(m.m[i])) {
            return fault(std::string(what) + " transform entry " + std::to_string(i + 1), {},
                         m.m[i], {});
        }
    }
    return {};
}

std::string node_placement_fault(const SceneNode& node, const Mat4& world) {
    // The node's name is written only for a fault: the load asks this of every node it reads.
    if (placement_within(world)) return {};
    return placement_fault(node_subject(node) + "'s", world);
}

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
    return first_of([&] { return coordinate_fault("the note's anchor", n.anchor); },
                    [&] { return coordinate_fault("the note's position", n.position); },
                    [&] { return value_fault("the note's screen x", n.screen_x); },
                    [&] { return value_fault("the note's screen y", n.screen_y); });
}

std::string dimension_fault(const Dimension& d) {
    return first_of(
        [&] { return coordinate_fault("the dimension's start", d.a); },
        [&] { return coordinate_fault("the dimension's end", d.b); },
        [&] { return length_fault("the dimension's value", d.value); },
        [&] { return length_fault("the dimension's offset", d.offset); },
        [&] { return length_fault("the dimension's extension gap", d.extension_gap); },
        [&] { return length_fault("the dimension's extension overshoot", d.extension_overshoot); },
        [&] { return vector_fault("the dimension's direction", d.direction); },
        [&] { return coordinate_fault("the dimension's centre", d.centre); },
        [&] { return value_fault("the dimension's start parameter", d.anchor_a.t); },
        [&] { return value_fault("the dimension's end parameter", d.anchor_b.t); },
        [&] { return vector_fault("the dimension's side", d.side); });
}

std::string scene_fault(const Scene& s) {
    if (all_within({s.eye.x, s.eye.y, s.eye.z, s.target.x, s.target.y, s.target.z, s.up.x, s.up.y,
                    s.up.z, s.fov, s.props.ortho_height, s.props.fog}) &&
        std::all_of(s.photo_match.begin(), s.photo_match.end(), is_model_coordinate))
        return {};
    const auto f = [&s](std::string_view field) { return named("scene", s.name, field); };
    std::string r = first_of([&] { return coordinate_fault(f("eye"), s.eye); },
                             [&] { return coordinate_fault(f("target"), s.target); },
                             [&] { return vector_fault(f("up"), s.up); },
                             [&] { return value_fault(f("field of view"), s.fov); },
                             [&] { return length_fault(f("ortho height"), s.props.ortho_height); },
                             [&] { return value_fault(f("fog"), s.props.fog); });
    for (std::size_t i = 0; r.empty() && i < s.photo_match.size(); ++i) {
        r = value_fault(f("photo match value ") + std::to_string(i + 1), s.photo_match[i]);
    }
    return r;
}

std::string section_fault(const SectionPlane& s) {
    if (all_within({s.point.x, s.point.y, s.point.z, s.normal.x, s.normal.y, s.normal.z})) return {};
    return first_of(
        [&] { return coordinate_fault(named("section plane", s.name, "point"), s.point); },
        [&] { return vector_fault(named("section plane", s.name, "normal"), s.normal); });
}

std::string light_fault(const Light& l) {
    if (all_within({l.position.x, l.position.y, l.position.z, l.direction.x, l.direction.y,
                    l.direction.z, l.up.x, l.up.y, l.up.z, l.size[0], l.size[1], l.colour[0],
                    l.colour[1], l.colour[2], l.intensity, l.cone_inner, l.cone_outer}))
        return {};
    const auto f = [&l](std::string_view field) { return named("light", l.name, field); };
    return first_of([&] { return coordinate_fault(f("position"), l.position); },
                    [&] { return vector_fault(f("direction"), l.direction); },
                    [&] { return vector_fault(f("up"), l.up); },
                    [&] { return length_fault(f("width"), l.size[0]); },
                    [&] { return length_fault(f("height"), l.size[1]); },
                    [&] {
                        return vector_fault(f("colour"), {l.colour[0], l.colour[1], l.colour[2]});
                    },
                    [&] { return value_fault(f("intensity"), l.intensity); },
                    [&] { return value_fault(f("inner cone angle"), l.cone_inner); },
                    [&] { return value_fault(f("outer cone angle"), l.cone_outer); });
}

std::string label_fault(const TextLabel& l) {
    return first_of([&] { return coordinate_fault("the label's position", l.position); },
                    [&] { return length_fault("the label's height", l.height); });
}

std::string material_fault(const Material& m) {
    if (all_within({m.albedo[0], m.albedo[1], m.albedo[2], m.opacity, m.roughness, m.metallic,
                    m.uv_scale[0], m.uv_scale[1], m.uv_offset[0], m.uv_offset[1], m.uv_rotation}))
        return {};
    const auto f = [&m](std::string_view field) {
        return named("material", m.name.empty() ? m.id : m.name, field);
    };
    return first_of(
        [&] {
            return vector_fault(f("colour"), {m.albedo[0], m.albedo[1], m.albedo[2]});
        },
        [&] { return value_fault(f("opacity"), m.opacity); },
        [&] { return value_fault(f("roughness"), m.roughness); },
        [&] { return value_fault(f("metalness"), m.metallic); },
        [&] { return length_fault(f("tile width"), m.uv_scale[0]); },
        [&] { return length_fault(f("tile height"), m.uv_scale[1]); },
        [&] { return value_fault(f("texture offset u"), m.uv_offset[0]); },
        [&] { return value_fault(f("texture offset v"), m.uv_offset[1]); },
        [&] { return value_fault(f("texture rotation"), m.uv_rotation); });
}

std::string view_fault(const Camera& c) {
    return first_of([&] { return coordinate_fault("the saved view's eye", c.eye); },
                    [&] { return coordinate_fault("the saved view's target", c.target); },
                    [&] { return vector_fault("the saved view's up", c.up); },
                    [&] { return value_fault("the saved view's field of view", c.fov); },
                    [&] { return length_fault("the saved view's ortho height", c.ortho_height); });
}

std::string mesh_fault(const Mesh& mesh, const Mat4& world, std::string_view where) {
    return placed_fault(mesh, local_bounds(mesh), world, where);
}

std::string model_bound_fault(const Document& document, const MaterialLibrary& materials,
                              const Mesh* root_mesh) {
    const Document& d = document;
    std::string r = first_of([&] { return length_fault("the length snap", d.length_snap); },
                             [&] { return value_fault("the angle snap", d.angle_snap); },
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
        if (!placement_within(placement)) r = node_placement_fault(*node, placement);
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
