/*
 * Renders the document on the CPU and decides whether the picture held in the app state may be
 * shown again. render_cpu_frame stores the pixels with a key of the inputs they were made from,
 * and cpu_frame_is_current compares that key with the present state, so a field added to one needs
 * its counterpart in the other. Both view renders take their settings from view_raycast_settings;
 * render_thumbnail builds its own and does not read the app state.
 */
#include "app/view/cpu_frame.h"

#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "app/view/matched_photo.h"
#include "app/services/perf_trace.h"
#include "app/view/scene_fingerprint.h"
#include "app/view/viewport_presentation.h"
#include "render/cpu/raycast.h"

namespace zelkor {

std::int32_t frame_sample_count() {
    const AppState& s = app();
    if (s.interacting) return 1;
    // With an interaction ended at tick 1000, tick 1149 still gives 1 and tick 1150 gives the
    // anti-aliasing level. That change alone makes the key's sample count differ, so the coarse
    // frame stops being current.
    if (s.interaction_end_tick != 0 && shell_tick_ms() - s.interaction_end_tick < 150) return 1;
    return s.ssaa >= 2 ? s.ssaa : 1;
}

namespace {

bool moved(Vec3 a, Vec3 b) {
    // Written as a negated comparison so that a NaN coordinate counts as moved and forces a new
    // render.
    return !(length(a - b) <= 1e-5f);
}

}  // namespace

bool cpu_frame_is_current(std::int32_t width, std::int32_t height) {
    const AppState& s = app();
    const CpuFrame& f = s.cpu_frame;
    const CpuFrameKey& k = f.key;
    // A failed render leaves no pixels, so it never passes as current even though it cleared
    // scene_dirty.
    if (s.scene_dirty || f.pixels.empty()) return false;
    if (f.width != width || f.height != height || k.width != width || k.height != height)
        return false;
    // The selection is compared element by element, so the same faces in another order also make
    // the frame stale.
    if (k.fingerprint != view_fingerprint(s.document) || k.beauty != s.beauty ||
        k.samples != frame_sample_count() || k.hovered_face != s.hovered_face ||
        k.selected_faces != s.selected_faces)
        return false;
    const Camera& c = s.view_camera;
    if (moved(c.eye, k.camera.eye) || moved(c.target, k.camera.target) || moved(c.up, k.camera.up))
        return false;
    if (!(std::fabs(c.fov - k.camera.fov) < 1e-5f) || c.ortho != k.camera.ortho ||
        !(std::fabs(c.ortho_height - k.camera.ortho_height) < 1e-5f))
        return false;
    return true;
}

RaycastSettings view_raycast_settings() {
    AppState& s = app();
    // Built for the viewport's size, whatever size the caller then renders at; only the sun and
    // the axes transform are taken from it.
    const FrameKey params = build_frame_params(s.view_width, s.view_height);
    RaycastSettings rs;
    rs.set_camera(s.view_camera);
    rs.set_materials(s.materials);
    rs.set_beauty(s.beauty);
    rs.guides_visible = s.guides_visible;
    rs.dims_visible = s.dims_visible;
    rs.show_edges = s.show_edges;
    rs.world_axes = s.world_axes;
    rs.axes_transform = params.axes_transform;
    rs.edit_context = s.open_node;
    rs.scale_figure = s.scale_figure;
    rs.back_faces_coloured = s.back_faces_tinted;
    rs.monochrome = s.monochrome;
    rs.wireframe = s.wireframe;
    rs.xray = s.xray;
    rs.hidden_line = s.hidden_line;
    rs.profiles = s.profiles;
    rs.back_edges = s.back_edges;
    rs.extension = s.extension;
    rs.depth_cue = s.depth_cue;
    // The sun with its unit direction; it casts shadows only above 0.02 of the horizon.
    const float sun_length = length(params.sun);
    // The length test guards the division below. A sun of (0, 0, 2) becomes (0, 0, 1); a zero
    // vector switches the sun off and leaves straight up as a harmless direction.
    rs.sun_enabled = s.shadows_on && sun_length > 1e-6f;
    rs.sun_dir = rs.sun_enabled ? params.sun * (1.0f / sun_length) : Vec3{0.0f, 0.0f, 1.0f};
    rs.shadows = rs.sun_enabled && rs.sun_dir.z > 0.02f;
    rs.transparent_background = match_photo_visible();
    rs.hidden_geometry = s.hidden_geometry;
    rs.vignette = std::clamp(s.vignette, 0.0f, 1.0f);
    rs.fog = std::clamp(s.fog, 0.0f, 1.0f);
    rs.exposure = std::clamp(s.exposure, 0.05f, 8.0f);
    if (s.section_cut_on) rs.set_section(s.document);
    return rs;
}

void render_cpu_frame(std::int32_t width, std::int32_t height) {
    AppState& s = app();
    RaycastSettings rs = view_raycast_settings();
    if (s.show_selection) {
        // The hovered face is highlighted only while nothing is selected.
        if (s.selected_faces.empty())
            rs.highlight_face = s.hovered_face;
        else
            rs.set_highlighted_faces(s.selected_faces);
    }
    const std::int32_t samples = frame_sample_count();
    Image image;
    const bool ok = samples < 2
                        ? raycast_image(rs, image, s.document, s.root_mesh, width, height, 1.0f)
                        : raycast_image_supersampled(rs, image, s.document, s.root_mesh, width,
                                                     height, samples);
    CpuFrame& f = s.cpu_frame;
    // Emptied before the result is judged, so a failed or short render cannot leave the previous
    // picture under the new key.
    f.pixels.clear();
    f.width = f.height = 0;
    if (ok && image.width == width && image.height == height &&
        image.pixels.size() >= static_cast<std::size_t>(width) * height * 4) {
        f.pixels = std::move(image.pixels);
        // The ray-caster gives RGBA and the frame holds BGRA: 10, 20, 30, 255 becomes 30, 20, 10,
        // 255.
        for (std::size_t i = 0; i + 3 < f.pixels.size(); i += 4)
            std::swap(f.pixels[i], f.pixels[i + 2]);
        f.width = width;
        f.height = height;
    }
    f.bottom_up = false;
    f.from_gpu = false;
    // The key takes the count the render used, not a fresh one: the 150 ms may run out during the
    // render, and a one-sample picture would then be keyed as a full-quality one.
    f.key = {s.view_camera,    s.beauty, samples, s.hovered_face,
             s.selected_faces, width,    height,  view_fingerprint(s.document)};
    s.scene_dirty = false;
}

bool render_thumbnail(const Mesh& geometry, const MaterialLibrary& materials, std::int32_t size,
                      Image& out) {
    Aabb box;
    if (!geometry.compute_aabb(box)) return false;
    const Vec3 extent = box.max - box.min;
    const Vec3 centre = 0.5f * (box.min + box.max);
    Camera camera;
    camera.target = centre;
    // The eye stands 2.4 times the largest extent from the centre, so a 2 x 1 x 1 box is seen from
    // 4.8 away. The 0.001 floor keeps eye and target apart when the geometry is a single point.
    camera.eye = centre + normalize(Vec3{1.0f, -1.6f, 0.9f}) *
                              (2.4f * std::max({extent.x, extent.y, extent.z, 0.001f}));
    camera.up = {0.0f, 0.0f, 1.0f};
    camera.fov = 35.0f;
    camera.ortho = false;
    camera.ortho_height = 20.0f;
    RaycastSettings rs;
    rs.set_camera(camera);
    rs.set_materials(materials);
    rs.set_beauty(true);
    Image image;
    if (!raycast_mesh_image(rs, image, geometry, size, size, 1.0f)) return false;
    // The output is written only after this test, so on false the caller's image is unchanged.
    if (size <= 0 || image.pixels.size() < static_cast<std::size_t>(size) * size * 4) return false;
    out.width = size;
    out.height = size;
    out.pixels.assign(image.pixels.begin(),
                      image.pixels.begin() + static_cast<std::ptrdiff_t>(size) * size * 4);
    for (std::size_t i = 0; i + 3 < out.pixels.size(); i += 4)
        std::swap(out.pixels[i], out.pixels[i + 2]);
    return true;
}

bool raycast_view(std::vector<std::uint8_t>& rgba, int width, int height) {
    AppState& s = app();
    RaycastSettings rs = view_raycast_settings();
    if (s.show_selection) rs.set_highlighted_faces(s.selected_faces);
    Image image;
    // One sample, and the bytes stay RGBA; the stored CPU frame and its key are not touched.
    if (!raycast_image(rs, image, s.document, s.root_mesh, width, height, 1.0f) || image.width != width ||
        image.height != height)
        return false;
    rgba = std::move(image.pixels);
    return true;
}

}  // namespace zelkor
