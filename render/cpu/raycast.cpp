// The ray-caster's entries, document pipeline and render core.
#include "render/cpu/raycast.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/math/finite.h"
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
    // Finite parts are demanded because a NaN or infinity in the camera would spread into every
    // ray built from it, and from there into the depths and pixel positions the line passes
    // compare.
    const Camera& c = settings.camera;
    if (!is_finite(c.eye) || !is_finite(c.target) || !is_finite(c.up) || !std::isfinite(c.fov) ||
        !std::isfinite(c.ortho_height)) {
        return false;
    }
    // Zero is byte_count's answer for a size that cannot be an image, so a bad side and an
    // oversized frame are refused by the same test.
    return Image::byte_count(width, height) != 0;
}

// The negated comparison catches NaN as well as zero and negatives; these and infinity become 1.
// The cap at 1024 keeps later products with line widths, and the rounding to a 32-bit hatch cell,
// in range: 0 gives 1, 2.5 stays 2.5 and 5000 gives 1024.
float usable_scale(float scale) {
    if (!(scale > 0.0f) || !std::isfinite(scale)) return 1.0f;
    return std::min(scale, 1024.0f);
}

// An explicit selection wins, and the highlighted face stands in when the selection is empty. With
// no selected faces and highlight 7 the result is {7}, so a highlighted face gets an outline too;
// -1 means no highlight and leaves the list empty.
std::vector<std::uint32_t> selected_list(const RaycastSettings& settings) {
    std::vector<std::uint32_t> selected = settings.selected_faces;
    if (selected.empty() && settings.highlight_face != -1)
        selected.push_back(static_cast<std::uint32_t>(settings.highlight_face));
    return selected;
}

// Appends without clearing, so callers can gather several sources in one list. The face normals of
// the edges are dropped, as plain segments need just their ends.
void as_segments(const std::vector<RenderEdge>& edges, std::vector<LineSegment>& out) {
    for (const RenderEdge& e : edges) out.push_back(LineSegment{e.p0, e.p1});
}

// Exposure, vignette, then guides and dimensions over them, so annotations keep their colours.
void finish_frame(Image& out, const RaycastSettings& settings,
                  const std::vector<std::pair<const Mesh*, const Mat4*>>& annotated) {
    // An exposure of 1 would leave the picture as it is, so the pass over the pixels is skipped.
    if (settings.exposure != 1.0f) out.apply_exposure(settings.exposure);
    if (settings.beauty && settings.vignette > 0.0f) out.apply_vignette(settings.vignette);
    if (settings.guides_visible) {
        for (const auto& [mesh, world] : annotated) {
            for (const Guide& g : mesh->guides()) {
                // A null world means the mesh is drawn in its own coordinates, as
                // raycast_mesh_image does; otherwise the guide's points are placed like the mesh
                // they belong to.
                const Vec3 a = world ? world->transform_point(g.a) : g.a;
                const Vec3 b = world ? world->transform_point(g.b) : g.b;
                draw_guide(out, settings, a, b, g.infinite);
            }
        }
    }
    // A second walk over the meshes, not part of the first, so that the dimensions of every mesh
    // lie over the guides of every mesh.
    if (settings.dims_visible) {
        for (const auto& [mesh, world] : annotated) {
            const DimensionSet& dims = mesh->dimensions();
            for (std::size_t i = 0; i < dims.size(); ++i)
                draw_dimension(out, settings, dims[i], world);
        }
    }
}

// Traces the first surface of one pixel in kBudgetSampleStep squared (the middle pixel of each
// cell) and says whether their candidates, scaled up to the whole frame, stay within the
// budget's limit. Stops as soon as they do not.
bool sample_within_budget(const ShadeFrame& frame, const RenderBudget& budget) {
    // One pixel stands for step x step pixels, so the limit is divided by that area instead of
    // scaling the count up. Were the step 8 and the limit 64,000,000, the cap would be 1,000,000
    // sampled candidates.
    constexpr std::int32_t step = RenderBudget::kBudgetSampleStep;
    const std::uint64_t cap = budget.limit / (static_cast<std::uint64_t>(step) * step);
    std::uint64_t sampled = 0;
    TraceScratch scratch;
    // Starting at step / 2 picks the middle of each cell. A frame whose width or height is at most
    // step / 2 gives no sample at all, and the function then answers true.
    for (std::int32_t y = step / 2; y < frame.height; y += step) {
        for (std::int32_t x = step / 2; x < frame.width; x += step) {
            const Ray ray = frame.projection.ray(static_cast<float>(x), static_cast<float>(y));
            TraceHit hit;
            trace_nearest(*frame.triangles, *frame.hierarchy, ray.origin, ray.direction, frame.cut,
                          hit, scratch);
            sampled += scratch.candidates.size();
            if (sampled > cap) return false;
        }
    }
    return true;
}

}  // namespace

// Runs in a fixed order: refuse, allocate, build the hierarchy, shade, then fog and the line
// passes, which need the finished depth buffer. Each false return leaves the output released, so a
// caller never sees a half-drawn frame.
bool render_scene(Image& out, const RenderLists& lists, const RaycastSettings& settings,
                  std::int32_t width, std::int32_t height, float scale, const SectionPlane* section,
                  ShadeOptions options) {
    if (!frame_acceptable(settings, width, height) || !out.reset(width, height)) {
        out.release();
        return false;
    }
    scale = usable_scale(scale);
    // 1e30 marks a pixel where no surface was hit. Lines over empty background are compared with
    // this distance and so count as being in front.
    std::vector<float> depth(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                             1e30f);
    // The options came by value, so this does not reach the caller. A scale of 2.4 gives a cell of
    // 2, and 0.3 rounds to 0 and is raised to 1.
    options.hatch_cell = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::round(scale)));

    FrameHierarchy hierarchy;
    // The bounds are handed over when the gatherer took them. They must cover exactly the
    // triangles in the list; code that appends triangles afterwards has to leave centre_bounds
    // empty, as raycast_render does.
    hierarchy.build(lists.triangles, lists.centre_bounds ? &*lists.centre_bounds : nullptr);

    // The frame borrows: it holds pointers to the hierarchy, options, depth buffer and image of
    // this call, so the row workers must be finished before this function returns.
    ShadeFrame frame;
    frame.triangles = &lists.triangles;
    frame.hierarchy = &hierarchy;
    frame.materials = settings.materials;
    frame.settings = &settings;
    frame.options = &options;
    frame.width = width;
    frame.height = height;
    frame.beauty = settings.beauty;
    frame.image = &out;
    frame.depth = depth.data();
    // Comes before the budget sample and the line filter, as both read frame.cut.
    frame.prepare(section);
    if (settings.budget != nullptr) {
        RenderBudget& budget = *settings.budget;
        // The budget object belongs to the caller and may have served an earlier frame, so both
        // the count and the flag are cleared before the sample can set them again.
        budget.used.store(0, std::memory_order_relaxed);
        budget.exceeded.store(false, std::memory_order_relaxed);
        if (!sample_within_budget(frame, budget)) budget.exceeded.store(true);
        frame.budget = &budget;
    }
    if (frame.budget == nullptr || !frame.budget->exceeded.load()) {
        // Rows of sky cost little and rows of the model much: a thread takes a few rows at a
        // time, so none waits while another shades the model alone.
        run_row_groups(
            height, frame_is_threaded(width, height), kShadeRowGroup,
            [&frame](std::int32_t first, std::int32_t end) { shade_rows(frame, first, end); });
    }
    // Read a second time because the budget was handed to the shading through the frame. A frame
    // that failed the sample skips the shading and also ends here; the caller can tell the cause
    // from the exceeded flag.
    if (frame.budget != nullptr && frame.budget->exceeded.load()) {
        out.release();
        return false;
    }

    // Fog goes first, so the axes, the figure and the edges drawn after it keep their full
    // colours.
    if (settings.fog > 0.0f) apply_fog(out, depth, settings, settings.fog);
    if (settings.world_axes) draw_axes(out, depth, settings, scale, settings.axes_transform);
    if (settings.scale_figure) draw_scale_figure(out, depth, settings, width, height);
    // The lines of what the section cuts away go with its faces: in front of the surface
    // left behind they would pass the depth test.
    if (frame.cut.on) {
        // Holds lines and no triangles: the surfaces are already in the image, and the edge passes
        // read just the four line lists.
        RenderLists kept;
        kept.edges.reserve(lists.edges.size());
        // The loop variable is a copy, so whatever keep_segment does to the end points reaches the
        // kept list and not the caller's.
        for (RenderEdge e : lists.edges)
            if (frame.cut.keep_segment(e.p0, e.p1)) kept.edges.push_back(e);
        const auto keep_lines = [&](const std::vector<LineSegment>& from,
                                    std::vector<LineSegment>& to) {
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
    // render_scene tests the same things, but by then the scene would have been gathered; refusing
    // here spares that work.
    if (!frame_acceptable(settings, width, height)) {
        out.release();
        return false;
    }
    // The section in the settings takes precedence over the document's active one. Both may be
    // null, which means no cut.
    const SectionPlane* section =
        settings.section != nullptr ? settings.section : document.active_section();
    const std::vector<std::uint32_t> selected = selected_list(settings);

    std::vector<VisibleMesh> visible;
    document.collect_visible_meshes(visible, mesh);
    const SceneNode* root = document.root();
    const bool has_root = std::any_of(visible.begin(), visible.end(),
                                      [&](const VisibleMesh& v) { return v.node == root; });
    // If the collected list lacks the root, an entry for it is put at the front, with the given
    // mesh or else the root's own. The selection outlines below look for the root's entry and
    // would find nothing without it.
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
        // The hidden list is asked for when ghosts are on; otherwise it stays empty and adds
        // nothing below.
        scene_render_edges(lists.edges, visible, document, settings.edit_context, lists.faded,
                           ghosts ? &hidden : nullptr);
        as_segments(hidden, lists.ghosts);
    }
    scene_render_triangles(lists.triangles, visible, root, settings.highlight_face, selected,
                           document, settings.edit_context, ghosts);
    // Meshes of hidden nodes join the same triangle list, marked as ghosts and without highlight
    // or selection. Their edges go to the ghost lines even when show_edges is off.
    if (ghosts) {
        std::vector<VisibleMesh> hidden_meshes;
        document.collect_hidden_meshes(hidden_meshes, mesh);
        static const std::vector<std::uint32_t> kNone;
        RenderTriangleList local;
        std::vector<RenderEdge> edges;
        for (const VisibleMesh& vm : hidden_meshes) {
            if (vm.mesh == nullptr) continue;
            local.clear();
            mesh_render_triangles(local, *vm.mesh, -1, kNone, true);
            // A negative determinant means the placement mirrors, for example a scale of (-1, 1,
            // 1) with determinant -1. That reverses the winding of a triangle, so the transform
            // has to be told.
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
    // The selected indices count faces of the root's mesh, so other nodes are passed over and the
    // walk ends at the root's entry.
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
    // Holds pointers into the visible list, which must not grow or be reordered from here until
    // finish_frame returns.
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
    // The products are formed in 64 bits so that they can be tested before narrowing: 100,000 x
    // 30,000 is 3,000,000,000, beyond a 32-bit integer. Once byte_count accepts the large size,
    // both casts below fit.
    const std::int64_t s = std::max<std::int64_t>(2, factor);
    const std::int64_t big_w = static_cast<std::int64_t>(width) * s;
    const std::int64_t big_h = static_cast<std::int64_t>(height) * s;
    if (Image::byte_count(width, height) == 0 || Image::byte_count(big_w, big_h) == 0) {
        out.release();
        return false;
    }
    Image big;
    // Passing the factor as the scale cancels the later shrinking: an edge of width 0.85 is drawn
    // 1.7 wide at factor 2 and averages back to about 0.85.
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
    Aabb centres;
    // The bounds of the centres are taken while the triangles are made, and can be passed on
    // because nothing is appended to the list afterwards.
    mesh_render_triangles(lists.triangles, mesh, settings.highlight_face, selected,
                          settings.hidden_geometry, &centres);
    lists.centre_bounds = centres;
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
    // The null transform says that guides and dimensions are already in the coordinates the camera
    // uses.
    finish_frame(out, settings, {{&mesh, nullptr}});
    return true;
}

}  // namespace zelkor
