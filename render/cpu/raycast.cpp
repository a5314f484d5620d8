// The ray-caster's entries, document pipeline and render core.
#include "render/cpu/raycast.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <utility>

#include "core/foundation/parallel.h"
#include "core/math/finite.h"
#include "core/spatial/bvh.h"
#include "render/cpu/raycast_annotations.h"
#include "render/cpu/raycast_lines.h"
#include "render/cpu/raycast_shade.h"
#include "render/cpu/render_bands.h"
#include "render/cpu/scale_figure.h"

namespace zelkor {

namespace {

// Sizes and cameras come from console flags and files: refuse what cannot be rendered
// before anything is allocated.
bool frame_acceptable(const RaycastSettings& settings, std::int64_t width, std::int64_t height) {
    const Camera& c = settings.camera;
    if (!is_finite(c.eye) || !is_finite(c.target) || !is_finite(c.up) || !std::isfinite(c.fov) ||
        !std::isfinite(c.ortho_height)) {
        return false;
    }
    return Image::byte_count(width, height) != 0;
}

float usable_scale(float scale) {
    if (!(scale > 0.0f) || !std::isfinite(scale)) return 1.0f;
    return std::min(scale, 1024.0f);
}

std::vector<std::uint32_t> selected_list(const RaycastSettings& settings) {
    std::vector<std::uint32_t> selected = settings.selected_faces;
    if (selected.empty() && settings.highlight_face != -1)
        selected.push_back(static_cast<std::uint32_t>(settings.highlight_face));
    return selected;
}

void as_segments(const std::vector<RenderEdge>& edges, std::vector<LineSegment>& out) {
    for (const RenderEdge& e : edges) out.push_back(LineSegment{e.p0, e.p1});
}

// Exposure, vignette, then guides and dimensions over them, so annotations keep their colours.
void finish_frame(Image& out, const RaycastSettings& settings,
                  const std::vector<std::pair<const Mesh*, const Mat4*>>& annotated) {
    if (settings.exposure != 1.0f) out.apply_exposure(settings.exposure);
    if (settings.beauty && settings.vignette > 0.0f) out.apply_vignette(settings.vignette);
    if (settings.guides_visible) {
        for (const auto& [mesh, world] : annotated) {
            for (const Guide& g : mesh->guides()) {
                const Vec3 a = world ? world->transform_point(g.a) : g.a;
                const Vec3 b = world ? world->transform_point(g.b) : g.b;
                draw_guide(out, settings, a, b, g.infinite);
            }
        }
    }
    if (settings.dims_visible) {
        for (const auto& [mesh, world] : annotated) {
            const DimensionSet& dims = mesh->dimensions();
            for (std::size_t i = 0; i < dims.size(); ++i) draw_dimension(out, settings, dims[i], world);
        }
    }
}

// Marks every triangle equal in all its fields to an earlier one. The nearest-hit search takes
// candidates by (entry, id) and a hit only when strictly nearer, so of equal triangles the
// first always wins and the later ones change no pixel; leaving them out of the hierarchy
// keeps a pile of copies from costing a candidate each on every ray. Linear plus a sort of
// (hash, index) pairs; the first of a run of equal hashes is the lowest index.
std::vector<std::uint8_t> later_copies(const std::vector<RenderTriangle>& triangles) {
    constexpr std::size_t kWords = 10;
    auto words = [&](std::size_t i) {
        const RenderTriangle& t = triangles[i];
        const Vec3 p[3] = {t.p0, t.p1, t.p2};
        std::array<std::uint32_t, kWords> w{};
        for (std::size_t k = 0; k < 3; ++k) {
            w[3 * k] = std::bit_cast<std::uint32_t>(p[k].x);
            w[3 * k + 1] = std::bit_cast<std::uint32_t>(p[k].y);
            w[3 * k + 2] = std::bit_cast<std::uint32_t>(p[k].z);
        }
        w[9] = static_cast<std::uint32_t>(t.material) * 31u + t.highlight * 7u + t.ghost;
        return w;
    };
    auto same = [&](std::size_t a, std::size_t b) {
        const RenderTriangle& x = triangles[a];
        const RenderTriangle& y = triangles[b];
        return words(a) == words(b) && x.material == y.material && x.highlight == y.highlight &&
               x.ghost == y.ghost;
    };
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed(triangles.size());
    parallel_chunks(triangles.size(), std::uint64_t{1} << 16,
                    [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                        for (std::uint64_t i = first; i < last; ++i) {
                            std::uint64_t h = 1469598103934665603ull;
                            for (const std::uint32_t v : words(i)) h = (h ^ v) * 1099511628211ull;
                            keyed[i] = {h, static_cast<std::uint32_t>(i)};
                        }
                    });
    // The pairs are all different (the index breaks every tie): one order, on any threads.
    parallel_sort(keyed.begin(), keyed.end(), std::less<>());
    std::vector<std::uint8_t> copy(triangles.size(), 0);
    // Within a run of one hash each triangle is held against the first few kept ones; a run of
    // many different triangles (a collision) keeps them all, which only costs time.
    constexpr std::size_t kCompared = 8;
    std::size_t run = 0;
    while (run < keyed.size()) {
        std::size_t end = run + 1;
        while (end < keyed.size() && keyed[end].first == keyed[run].first) ++end;
        std::array<std::uint32_t, kCompared> kept{};
        std::size_t kept_count = 0;
        for (std::size_t k = run; k < end; ++k) {
            const std::uint32_t i = keyed[k].second;
            bool found = false;
            for (std::size_t q = 0; q < kept_count && !found; ++q) found = same(kept[q], i);
            if (found) {
                copy[i] = 1;
            } else if (kept_count < kCompared) {
                kept[kept_count++] = i;
            }
        }
        run = end;
    }
    return copy;
}

// Traces the first surface of one pixel in kBudgetSampleStep squared (the middle pixel of each
// cell) and says whether their candidates, scaled up to the whole frame, stay within the
// budget's limit. Stops as soon as they do not.
bool sample_within_budget(const ShadeFrame& frame, const RenderBudget& budget) {
    constexpr std::int32_t step = RenderBudget::kBudgetSampleStep;
    const std::uint64_t cap = budget.limit / (static_cast<std::uint64_t>(step) * step);
    std::uint64_t sampled = 0;
    TraceScratch scratch;
    for (std::int32_t y = step / 2; y < frame.height; y += step) {
        for (std::int32_t x = step / 2; x < frame.width; x += step) {
            const Ray ray = frame.projection.ray(static_cast<float>(x), static_cast<float>(y));
            TraceHit hit;
            trace_nearest(*frame.triangles, *frame.bvh, ray.origin, ray.direction, frame.cut, hit,
                          scratch);
            sampled += scratch.candidates.size();
            if (sampled > cap) return false;
        }
    }
    return true;
}

}  // namespace

bool render_scene(Image& out, const RenderLists& lists, const RaycastSettings& settings,
                  std::int32_t width, std::int32_t height, float scale,
                  const SectionPlane* section, ShadeOptions options) {
    if (!frame_acceptable(settings, width, height) || !out.reset(width, height)) {
        out.release();
        return false;
    }
    scale = usable_scale(scale);
    std::vector<float> depth(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                             1e30f);
    options.hatch_cell = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::round(scale)));

    RayBvh bvh;
    bvh.reserve_items(lists.triangles.size());
    const std::vector<std::uint8_t> copy = later_copies(lists.triangles);
    for (std::size_t i = 0; i < lists.triangles.size(); ++i) {
        if (copy[i]) continue;
        const RenderTriangle& t = lists.triangles[i];
        Aabb box;
        box.include_point(t.p0);
        box.include_point(t.p1);
        box.include_point(t.p2);
        bvh.add_item(static_cast<std::uint32_t>(i), box);
    }
    bvh.build();

    ShadeFrame frame;
    frame.triangles = &lists.triangles;
    frame.bvh = &bvh;
    frame.materials = settings.materials;
    frame.settings = &settings;
    frame.options = &options;
    frame.width = width;
    frame.height = height;
    frame.beauty = settings.beauty;
    frame.image = &out;
    frame.depth = depth.data();
    frame.prepare(section);
    if (settings.budget != nullptr) {
        RenderBudget& budget = *settings.budget;
        budget.used.store(0, std::memory_order_relaxed);
        budget.exceeded.store(false, std::memory_order_relaxed);
        if (!sample_within_budget(frame, budget)) budget.exceeded.store(true);
        frame.budget = &budget;
    }
    if (frame.budget == nullptr || !frame.budget->exceeded.load()) {
        run_row_bands(height, frame_is_threaded(width, height),
                      [&frame](std::int32_t first, std::int32_t end) { shade_rows(frame, first, end); });
    }
    if (frame.budget != nullptr && frame.budget->exceeded.load()) {
        out.release();
        return false;
    }

    if (settings.fog > 0.0f) apply_fog(out, depth, settings, settings.fog);
    if (settings.world_axes) draw_axes(out, depth, settings, scale, settings.axes_transform);
    if (settings.scale_figure) draw_scale_figure(out, depth, settings, width, height);
    // The lines of what the section cuts away go with its faces: in front of the surface
    // left behind they would pass the depth test.
    if (frame.cut.on) {
        RenderLists kept;
        kept.edges.reserve(lists.edges.size());
        for (RenderEdge e : lists.edges)
            if (frame.cut.keep_segment(e.p0, e.p1)) kept.edges.push_back(e);
        const auto keep_lines = [&](const std::vector<LineSegment>& from, std::vector<LineSegment>& to) {
            to.reserve(from.size());
            for (LineSegment l : from)
                if (frame.cut.keep_segment(l.a, l.b)) to.push_back(l);
        };
        keep_lines(lists.faded, kept.faded);
        keep_lines(lists.ghosts, kept.ghosts);
        keep_lines(lists.outlines, kept.outlines);
        draw_edge_passes(out, depth, settings, options, kept, scale);
    } else {
        draw_edge_passes(out, depth, settings, options, lists, scale);
    }
    return true;
}

bool raycast_render(const RaycastSettings& settings, Image& out, const Document& document,
                    const Mesh* mesh, std::int32_t width, std::int32_t height, float scale) {
    if (!frame_acceptable(settings, width, height)) {
        out.release();
        return false;
    }
    const SectionPlane* section =
        settings.section != nullptr ? settings.section : document.active_section();
    const std::vector<std::uint32_t> selected = selected_list(settings);

    std::vector<VisibleMesh> visible;
    document.collect_visible_meshes(visible, mesh);
    const SceneNode* root = document.root();
    const bool has_root = std::any_of(visible.begin(), visible.end(),
                                      [&](const VisibleMesh& v) { return v.node == root; });
    if (!has_root && root != nullptr) {
        VisibleMesh r;
        r.world = root->transform;
        r.mesh = mesh != nullptr ? mesh : &root->mesh;
        r.node = root;
        r.material = -1;
        visible.insert(visible.begin(), r);
    }

    RenderLists lists;
    const bool ghosts = settings.hidden_geometry;
    if (settings.show_edges) {
        std::vector<RenderEdge> hidden;
        scene_render_edges(lists.edges, visible, document, settings.edit_context, lists.faded,
                           ghosts ? &hidden : nullptr);
        as_segments(hidden, lists.ghosts);
    }
    scene_render_triangles(lists.triangles, visible, root, settings.highlight_face, selected,
                           document, settings.edit_context, ghosts);
    if (ghosts) {
        std::vector<VisibleMesh> hidden_meshes;
        document.collect_hidden_meshes(hidden_meshes, mesh);
        static const std::vector<std::uint32_t> kNone;
        std::vector<RenderTriangle> local;
        std::vector<RenderEdge> edges;
        for (const VisibleMesh& vm : hidden_meshes) {
            if (vm.mesh == nullptr) continue;
            local.clear();
            mesh_render_triangles(local, *vm.mesh, -1, kNone, true);
            const bool mirrored = vm.world.det3() < 0.0f;
            for (RenderTriangle& t : local) {
                transform_render_triangle(t, vm.world, mirrored);
                t.ghost = 1;
                lists.triangles.push_back(t);
            }
            edges.clear();
            mesh_render_edges(edges, *vm.mesh);
            for (const RenderEdge& e : edges) {
                lists.ghosts.push_back(
                    LineSegment{vm.world.transform_point(e.p0), vm.world.transform_point(e.p1)});
            }
        }
    }
    if (!selected.empty()) {
        for (const VisibleMesh& vm : visible) {
            if (vm.node != root || vm.mesh == nullptr) continue;
            std::vector<LineSegment> local;
            for (const std::uint32_t f : selected)
                face_outline_segments(local, *vm.mesh, static_cast<std::int32_t>(f));
            for (const LineSegment& s : local) {
                lists.outlines.push_back(
                    LineSegment{vm.world.transform_point(s.a), vm.world.transform_point(s.b)});
            }
            break;
        }
    }

    if (!render_scene(out, lists, settings, width, height, scale, section, ShadeOptions(settings)))
        return false;
    std::vector<std::pair<const Mesh*, const Mat4*>> annotated;
    for (const VisibleMesh& vm : visible)
        if (vm.mesh != nullptr) annotated.emplace_back(vm.mesh, &vm.world);
    finish_frame(out, settings, annotated);
    return true;
}

bool raycast_image(const RaycastSettings& settings, Image& out, const Document& document,
                   const Mesh* mesh, std::int32_t width, std::int32_t height, float scale) {
    return raycast_render(settings, out, document, mesh, width, height, scale);
}

bool raycast_image_supersampled(const RaycastSettings& settings, Image& out,
                                const Document& document, const Mesh* mesh, std::int32_t width,
                                std::int32_t height, std::int32_t factor) {
    const std::int64_t s = std::max<std::int64_t>(2, factor);
    const std::int64_t big_w = static_cast<std::int64_t>(width) * s;
    const std::int64_t big_h = static_cast<std::int64_t>(height) * s;
    if (Image::byte_count(width, height) == 0 || Image::byte_count(big_w, big_h) == 0) {
        out.release();
        return false;
    }
    Image big;
    if (!raycast_render(settings, big, document, mesh, static_cast<std::int32_t>(big_w),
                        static_cast<std::int32_t>(big_h), static_cast<float>(s))) {
        out.release();
        return false;
    }
    const bool ok = downsample_image(out, big, width, height, static_cast<std::int32_t>(s));
    big.release();
    return ok;
}

bool raycast_mesh_image(const RaycastSettings& settings, Image& out, const Mesh& mesh,
                        std::int32_t width, std::int32_t height, float scale) {
    if (!frame_acceptable(settings, width, height)) {
        out.release();
        return false;
    }
    const std::vector<std::uint32_t> selected = selected_list(settings);
    RenderLists lists;
    mesh_render_triangles(lists.triangles, mesh, settings.highlight_face, selected,
                          settings.hidden_geometry);
    if (settings.show_edges) {
        std::vector<RenderEdge> hidden;
        mesh_render_edges(lists.edges, mesh, settings.hidden_geometry ? &hidden : nullptr);
        append_curve_segments(mesh, lists.edges);
        as_segments(hidden, lists.ghosts);
    }
    for (const std::uint32_t f : selected)
        face_outline_segments(lists.outlines, mesh, static_cast<std::int32_t>(f));
    if (!render_scene(out, lists, settings, width, height, scale, settings.section,
                      ShadeOptions(settings))) {
        return false;
    }
    finish_frame(out, settings, {{&mesh, nullptr}});
    return true;
}

}  // namespace zelkor
