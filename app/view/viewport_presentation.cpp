/*
 * Brings the 3D view to the screen through OpenGL by one of two paths: direct present, which draws
 * the overlay over the frame and swaps, or readback, which copies the frame into application
 * memory. ensure_gpu_viewport sets up the context and picks the path; draw_viewport_gl syncs the
 * scene and renders, or keeps the held frame; present_direct_frame adds ghost and overlay. They
 * share flags in the application object: viewport_fresh, scene_dirty and chunks_pending ask for a
 * sync, frame_cached vouches for the held frame. Failures step down to readback or to the CPU.
 */
#include "app/view/viewport_presentation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include <epoxy/gl.h>

#include "app/app_state.h"
#include "app/view/material_atlas.h"
#include "app/services/perf_trace.h"
#include "app/view/render_thread.h"
#include "app/view/selected_edge_lines.h"
#include "app/view/viewport_placement.h"
#include "app/services/shell_state.h"
#include "app/services/ui_scale.h"
#include "platform/env.h"
#include "platform/gui/x11_windows.h"
#include "platform/priority.h"
#include "render/gl/overlay_canvas.h"
#include "render/gl/overlay_renderer.h"

namespace zelkor {

// A middle drag counts in every mode, a left drag only while a navigation mode is on.
// draw_viewport_gl asks this before it offers a frame to post_frame.
bool is_navigating(const AppState& s) { return s.middle_drag || (s.left_drag && s.nav_mode != NavMode::None); }

namespace {

double now_ms() { return perf_clock_ms(); }

// How long one frame's scene sync may spend on blocks never built before; a large model
// then appears over several frames, with its loading progress in the status line.
constexpr double kSceneSyncBudgetMs = 30.0;

// Adds the elapsed time to ensure_ms and releases the preparation thread on every exit,
// also by exception.
class EnsureExit {
  public:
    explicit EnsureExit(double start) : start_(start) {}
    // The clock is read before the join, so ensure_ms leaves out the time the join itself takes.
    ~EnsureExit() {
        app().ensure_ms += now_ms() - start_;
        join_gl_prepare_thread();
    }
    EnsureExit(const EnsureExit&) = delete;
    EnsureExit& operator=(const EnsureExit&) = delete;

  private:
    double start_;
};

// Empty means no alive face in the root mesh and no child under the root; a missing mesh or root
// counts as having none. ensure_gpu_viewport then does not wait for the GL preparation.
bool model_is_empty() {
    const AppState& s = app();
    const bool no_faces = !s.root_mesh || s.root_mesh->count_alive_faces() == 0;
    const SceneNode* root = s.document.root();
    return no_faces && (!root || root->children.empty());
}

// Installed as the viewport's paint_callback, hence the unused argument. Without a main window it
// does nothing.
void invalidate_main_window(void*) {
    if (const gui::WindowId w = app().main_window) backend().invalidate(w);
}

// The one GL child of the main window, through the windowing backend.
class BackendGlHost : public GlWindowHost {
  public:
    void* x_display() override { return shell().backend ? backend().native_display() : nullptr; }
    // Returns 0 when there is no backend, no window or no child. The child is placed before it is
    // shown, so it does not first appear at an old position or size.
    std::uint64_t create_child(int x, int y, int width, int height, bool visible) override {
        const gui::WindowId w = app().main_window;
        if (!shell().backend || !w || !backend().create_gl_child(w)) return 0;
        place(x, y, width, height);
        backend().show_gl_child(w, visible);
        return backend().gl_child_native_handle(w);
    }
    void destroy_child(std::uint64_t) override {
        // The child widget lives as long as the window; it is only hidden.
        if (shell().backend && app().main_window) backend().show_gl_child(app().main_window, false);
    }
    void place_child(std::uint64_t, int x, int y, int width, int height) override { place(x, y, width, height); }
    void show_child(std::uint64_t, bool visible) override {
        if (shell().backend && app().main_window) backend().show_gl_child(app().main_window, visible);
    }
    bool child_shown(std::uint64_t child) override { return gui::x11_window_viewable(x_display(), child); }
    bool root_minimised(std::uint64_t child) override { return gui::x11_top_level_iconic(x_display(), child); }
    bool child_at(std::uint64_t child, int x, int y) override {
        return gui::x11_point_shows_window(x_display(), child, x, y);
    }

  private:
    // The backend takes edges, not a size: x 48, y 90, 800 by 600 becomes {48, 90, 848, 690}.
    static void place(int x, int y, int width, int height) {
        if (shell().backend && app().main_window)
            backend().place_gl_child(app().main_window, {x, y, x + width, y + height});
    }
};

void write_perf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Does nothing without a perf log. Each line is flushed at once, so the log reaches up to the last
// call even if the process then dies.
void write_perf(const char* format, ...) {
    std::FILE* f = perf_log_file();
    if (!f) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(f, format, args);
    va_end(args);
    std::fflush(f);
}

// A named span of the paint's phase line.
struct Span {
    explicit Span(const char* name) : timer(name) {}
    PhaseTimer timer;
};

}  // namespace

GlWindowHost& main_window_gl_host() {
    // Never destroyed: the viewport, which goes with the application object at exit, hands its
    // child back to the host then, after statics made later than that object are gone.
    static BackendGlHost* const host = new BackendGlHost;
    return *host;
}

// One ghost for the whole program: present_direct_frame draws it while `pending` is set and leaves
// the flag as it is.
PendingGhost& pending_ghost() {
    static PendingGhost ghost;
    return ghost;
}

// Set means one to seven characters that do not start with 0: "1" and "yes" count; "0", "01", an
// empty text and one of eight characters do not.
bool env_flag_value_set(const char* value) {
    if (!value) return false;
    const std::size_t n = std::strlen(value);
    return n >= 1 && n <= 7 && value[0] != '0';
}

bool env_flag_set(const char* name) {
    const auto v = platform::get_env(name);
    return env_flag_value_set(v ? v->c_str() : nullptr);
}

// Takes the declination from the day and the hour angle from the minutes, 15 degrees an hour
// counted from noon, after clamping both. Day 81 gives a declination of 0; minute 720 then yields
// about (0, -0.36, 0.93) and minute 360 about (1, 0, 0), so the morning sun stands towards +x.
Vec3 sun_direction_for(std::int32_t day_of_year, std::int32_t minute_of_day) {
    const double day = std::clamp(day_of_year, 1, 366);
    const double minutes = std::clamp(minute_of_day, 0, 1440);
    constexpr double kPi = 3.14159265358979323846;
    const double decl = 0.4091052 * std::sin((day + 284.0) * 2.0 * kPi / 365.0);
    const double hour = (minutes / 60.0 - 12.0) * 15.0 * kPi / 180.0;
    const double lat = 0.36704275;
    const double x = -std::sin(hour) * std::cos(decl);
    const double y = std::cos(lat) * std::sin(decl) - std::sin(lat) * std::cos(decl) * std::cos(hour);
    const double z = std::cos(lat) * std::cos(decl) * std::cos(hour) + std::sin(decl) * std::sin(lat);
    // In exact arithmetic the three terms already form a unit vector; the division only takes out
    // rounding.
    const double len = std::sqrt(x * x + y * y + z * z);
    return {static_cast<float>(x / len), static_cast<float>(y / len), static_cast<float>(z / len)};
}

Vec3 sun_direction() { return sun_direction_for(app().shadow_day, app().shadow_minute); }

// Gathers the camera, size and display settings of a frame into one value. draw_viewport_gl draws
// from it and compares it with the last frame's, so a setting that is not copied here does not
// cause a redraw by itself.
FrameKey build_frame_params(std::int32_t width, std::int32_t height) {
    const AppState& s = app();
    FrameKey p;
    p.camera = s.view_camera;
    p.width = width;
    p.height = height;
    p.world_axes = s.world_axes;
    p.scale_figure = s.scale_figure;
    p.beauty = s.beauty;
    p.show_edges = s.show_edges;
    p.exposure = s.exposure;
    p.vignette = s.vignette;
    p.fog_density = s.fog;
    p.xray = s.xray;
    p.monochrome = s.monochrome;
    p.hidden_line = s.hidden_line;
    p.back_faces_tinted = s.back_faces_tinted;
    p.wireframe = s.wireframe;
    p.axes_transform = s.drawing_axes;
    if (s.open_node) {
        Mat4 world;
        // If the open node's world transform cannot be found, the drawing axes set above stay in
        // use.
        if (s.document.node_world_transform(s.open_node, world)) p.axes_transform = world;
    }
    p.profiles = s.profiles;
    p.back_edges = s.back_edges;
    p.extension = s.extension;
    p.depth_cue = s.depth_cue;
    p.shadows = s.shadows_on;
    p.sun = sun_direction();
    // With shadows on but the sun at or below z = 0.02, `shadows` stays true and only sun_lit
    // turns false.
    p.sun_lit = s.shadows_on && p.sun.z > 0.02f;
    p.photo_background = s.photo_background;
    if (s.section_cut_on) {
        for (const SectionPlane& plane : s.document.sections) {
            if (!plane.active) continue;
            // The first active plane wins; later active ones are passed over.
            p.section_active = 1;
            p.section_point = plane.point;
            p.section_normal = plane.normal;
            break;
        }
    }
    return p;
}

// The options hold pointers into the application object and to the caller's edge list, so they are
// valid only while those stay in place. Edge adjacency is requested when at least one of the four
// edge styles that are tested here is on.
gpu::MeshBuildOptions viewport_build_options(const std::vector<std::uint32_t>* edge_selection,
                                             std::int32_t highlight) {
    AppState& s = app();
    gpu::MeshBuildOptions options;
    options.materials = &s.materials.materials();
    options.focus_face = highlight;
    options.selected_faces = &s.selected_faces;
    options.selected_edges = edge_selection;
    options.show_guides = s.guides_visible;
    options.show_dimensions = s.dims_visible;
    options.edge_adjacency = s.profiles || s.back_edges || s.extension || s.depth_cue;
    options.show_hidden = s.hidden_geometry;
    options.open_node = s.open_node;
    return options;
}

void prepare_viewport_frame(const std::vector<std::uint32_t>* edge_selection, std::int32_t highlight,
                            GpuFrameStats& stats) {
    AppState& s = app();
    GpuViewport& v = s.gpu_viewport;
    gpu::MeshBuildOptions options = viewport_build_options(edge_selection, highlight);
    TextureAtlasState& atlas = texture_atlas();
    {
        Span span("atlas");
        // Has to run before the slot table is looked at, so that the test below and the build
        // options see the table as this sync leaves it.
        sync_texture_atlas();
    }
    const bool slots_used = atlas_has_slots(atlas.atlas_slot_of_material);
    if (slots_used) options.atlas_slots = &atlas.atlas_slot_of_material;
    // The whole-model scan comes last: most frames stop at the flag or the texture.
    if (slots_used && (atlas.changed || v.atlas_texture == 0) && atlas_pixels_complete(atlas) &&
        document_uses_atlas()) {
        Span span("atlasup");
        v.set_material_atlas(atlas.pixels.data(), kMaterialAtlasSize);
        // Cleared only after an upload. While the pixels are incomplete or the document does not
        // use the atlas, the flag stays set and a later frame tries again.
        atlas.changed = false;
    }
    v.sync_budget_ms = kSceneSyncBudgetMs;
    v.sync_scene(s.document, s.root_mesh, options, stats, false);
    v.upload_overlay_lines(stats);
    // This sync has answered both requests. Blocks the time budget left unbuilt are not forgotten:
    // they go into chunks_pending below, which makes the next draw_viewport_gl sync again.
    s.viewport_fresh = false;
    s.scene_dirty = false;
    const gpu::SceneChunks* chunks = v.scene_chunks.get();
    show_loading_progress(s, chunks && chunks->has_pending_work(), chunks ? chunks->built_fraction() : 1.0f);
}

namespace {

// Both written at the front of the status line and searched for there, which is how a progress
// text is told from any other status.
const std::string kLoadingProgress = "Loading model\u2026 ";

// The progress stands in for the status it covers: a status written between two of its
// frames (the view's own notice, a tool's hint) is newer than the one saved before the
// first, so it is the one that comes back at the end.
bool status_written_meanwhile(const AppState& s) {
    return s.loading_progress_shown && s.status_text.rfind(kLoadingProgress, 0) != 0;
}

void cover_status_with_progress(AppState& s, int percent) {
    // Saves the status at the first progress text and again whenever another one has replaced it.
    // With "A" on the line, progress saves "A"; if a tool then writes "B", the next progress saves
    // "B", and "B" returns at the end.
    if (!s.loading_progress_shown || status_written_meanwhile(s))
        s.status_before_loading = s.status_text;
    s.loading_progress_shown = true;
    s.status_text = kLoadingProgress + std::to_string(percent) + "%";
}

}  // namespace

// Once all pieces are built and some are undrawn, asks for one full paint through
// loading_draw_due. While pieces are still missing, only the status row is repainted, to show the
// percentage. When all is built and drawn, it does nothing.
void schedule_loading_paint(AppState& s) {
    if (!shell().backend || !s.main_window) return;
    const bool complete = !s.chunks_pending;
    const bool due = s.loading_pieces_undrawn && complete;
    if (due) {
        s.loading_draw_due = true;
        // The model is whole but not yet on screen: the line says so until the paint that
        // draws it, which puts back what the progress covers.
        cover_status_with_progress(s, 100);
        backend().invalidate(s.main_window);
    } else if (!complete) {
        invalidate_viewport_status_row(s.main_window);
    }
}

// Called after a draw. Both flags are cleared first, so with pieces still pending
// schedule_loading_paint can only repaint the status row and cannot ask for another full paint
// straight away.
void note_loading_view_drawn(AppState& s) {
    s.loading_draw_due = false;
    s.loading_pieces_undrawn = false;
    // The rest of the scene comes with the next frames.
    if (s.chunks_pending)
        schedule_loading_paint(s);
    else
        show_loading_progress(s, false, 1.0f);
}

// Records whether work is pending and keeps the status line in step. A fraction of 0.426 becomes
// 43 percent; a fraction that is not finite shows 0, since converting it to int would be
// undefined.
void show_loading_progress(AppState& s, bool pending, float ready_fraction) {
    s.chunks_pending = pending;
    if (pending) {
        const double percent = std::floor(static_cast<double>(ready_fraction) * 100.0 + 0.5);
        const int shown = std::isfinite(percent) ? static_cast<int>(std::clamp(percent, 0.0, 100.0)) : 0;
        cover_status_with_progress(s, shown);
    } else if (s.loading_progress_shown) {
        // Asked before loading_progress_shown is cleared, because the answer depends on that flag.
        // A newer status stays on the line; otherwise the saved one is put back.
        const bool written_meanwhile = status_written_meanwhile(s);
        s.loading_progress_shown = false;
        if (!written_meanwhile) s.status_text = std::move(s.status_before_loading);
        s.status_before_loading.clear();
    }
}

// Returns whether the GL viewport can be used, creating it on the first call that gets that far.
// After a failure gl_failed makes the first test refuse further calls; the false returned for an
// empty model sets no such flag, so the next call tries again.
bool ensure_gpu_viewport() {
    AppState& s = app();
    ShellState& sh = shell();
    GpuViewport& v = s.gpu_viewport;
    if (!s.gl_enabled || s.gl_failed) return false;
    // The viewport's fields belong to the preparation thread until it signals readiness:
    // they are read only after that (a context it made but has not marked prepared yet would
    // otherwise pass for one already in use).
    if (gl_prepare_pending()) {
        if (model_is_empty()) {
            // With nothing to show, the paint need not block on the preparation thread; the flag
            // records that the wait was left out.
            sh.gl_wait_skipped = true;
            return false;
        }
        sh.gl_ready_event->wait();
    }
    // A context that is not marked prepared is already in use, so later calls end here. A prepared
    // one still has to go through create below.
    if (v.hglrc && !v.prepared) return true;
    const double start = now_ms();
    EnsureExit on_exit(start);
    s.direct_present_active = false;
    bool created = false;
    bool renderer_failed = false;
    bool success = false;
    if (!env_flag_set("ZELKOR_NO_DIRECT_PRESENT")) {
        const bool was_prepared = v.prepared != 0;
        // Leaves room at the left for the large tool set: 48 pixels at scale 1, 72 at scale 1.5.
        const int x = s.large_tool_set ? static_cast<int>(std::lround(48 * g_ui_scale)) : 0;
        // The last argument is the present mode asked for, 2 for direct present and 1 for
        // readback. The viewport can come up in another mode, which is why present_mode is tested
        // again below.
        created = v.create(&main_window_gl_host(), x, viewport_top(), s.view_width, s.view_height, 4, 2);
        if (!created) overlay_renderer().reset();
        write_perf("%.3f glcreate made %d prepared %d%s%s\n", now_ms(), created ? 1 : 0, was_prepared ? 1 : 0,
                   created ? "" : " error ", created ? "" : v.error_text.c_str());
    }
    std::copy(v.setup_ms.begin(), v.setup_ms.end(), s.gl_setup_ms.begin());
    const double overlay_start = now_ms();
    if (created && v.present_mode == 2) {
        success = overlay_renderer().build();
        renderer_failed = !success;
    } else if (created) {
        s.status_text =
            "Direct present unavailable (" + viewport_failure_text(v.offscreen_reason) + ") — using the readback path";
    }
    s.overlay_build_ms = now_ms() - overlay_start;
    // Covers a context that came up without direct present as well as an overlay renderer that
    // failed to build: the context is kept and goes on in readback mode.
    if (!success && created)
        v.set_present_mode(1, renderer_failed ? "the overlay renderer could not be built" : "");
    if (success) {
        s.direct_present_active = true;
        const int pacing = present_pacing();
        // Pacing 1 waits for the display through the swap interval, pacing 2 swaps without that
        // wait and finishes afterwards, and other values do neither.
        v.set_swap_interval(pacing == 1 ? 1 : 0);
        v.finish_after_swap = pacing == 2 ? 1 : 0;
        v.paint_callback = invalidate_main_window;
        v.paint_callback_arg = nullptr;
        if (!env_flag_set("ZELKOR_NO_PRIORITY_BOOST"))
            platform::set_process_priority(platform::ProcessPriority::AboveNormal);
    }
    if (!s.direct_present_active && sh.priority_boosted) {
        platform::set_process_priority(platform::ProcessPriority::Normal);
        sh.priority_boosted = false;
    }
    // Second attempt, in readback mode, for when the environment switched direct present off or
    // its create failed. It is left out once the viewport has chosen the CPU fallback.
    if (!created && !v.cpu_fallback)
        created = v.create(&main_window_gl_host(), 0, 0, s.view_width, s.view_height, 4, 1);
    if (created && v.hglrc) {
        // Makes the next draw_viewport_gl upload the whole scene, whatever the other change flags
        // say.
        s.viewport_fresh = true;
        v.gl_enabled = true;
        return true;
    }
    s.gl_enabled = false;
    s.gl_failed = true;
    v.gl_enabled = false;
    v.gl_failed = true;
    s.status_text = v.cpu_fallback
                        ? "GPU check failed (" + v.error_text + ") — using the CPU ray-caster"
                        : "GPU viewport unavailable (" + v.error_text + ") — staying on the CPU raster";
    return false;
}

// Works in a fixed order: decide whether the held frame can stay, stop the render thread, bring
// the selected edge lines up to date, upload the scene or just the highlight, draw, and keep the
// result. An early return leaves the held frame as it was.
void draw_viewport_gl(std::int32_t width, std::int32_t height) {
    AppState& s = app();
    GpuViewport& v = s.gpu_viewport;
    const double start = now_ms();
    GpuFrameStats stats;
    stats.gpu_ms = -1;
    // Null when the selection is hidden, a node is open or no edge is selected; the code below
    // takes null as no edge selection.
    const std::vector<std::uint32_t>* edge_selection =
        (s.show_selection && !s.open_node && !s.selected_edges.empty()) ? &s.selected_edges : nullptr;
    const bool lines_stale = selected_edge_lines_stale();
    // Compares with what store_uploaded noted after the last upload, so a hover that moves away
    // and back between two paints costs nothing.
    const bool highlight_changed = s.hovered_face != s.uploaded_hover_face ||
                                   s.selected_faces != s.uploaded_selected_faces ||
                                   (edge_selection != nullptr) != s.uploaded_edge_selection ||
                                   (edge_selection && lines_stale);
    // Chunks still in preparation are carried on by the next full sync.
    const bool full_upload = s.viewport_fresh || s.scene_dirty || s.chunks_pending;
    // Taken now because the sync in full() overwrites chunks_pending; both the old and the new
    // value are needed further down.
    const bool was_pending = s.chunks_pending;
    const FrameKey params = build_frame_params(width, height);

    bool held = false;  // a finished frame of this size is held
    if (s.frame_cached) {
        if (s.direct_present_active)
            held =
                v.frame_ready && v.msaa_fbo && v.frame_width == width && v.frame_height == height;
        else
            held = s.readback_valid && s.readback_width == width && s.readback_height == height &&
                   !s.readback_pixels.empty();
    }
    const bool reusable = held && !full_upload && !highlight_changed && !lines_stale;
    // loading_draw_due overrides the match: the settings are the same, but pieces uploaded since
    // are not in the held frame yet.
    if (reusable && !s.loading_draw_due && params == s.last_frame_params) return;
    // Nothing but a model's preparation moves on: the held frame stays until the pieces that
    // arrived since are due to be drawn.
    const bool loading_only = held && s.chunks_pending && !s.viewport_fresh && !s.scene_dirty &&
                              !highlight_changed && !lines_stale && params == s.last_frame_params;
    const bool navigating = is_navigating(s);
    // Readback only: during a drag the frame is offered to post_frame, and if that accepts it,
    // this thread neither uploads nor draws.
    if (!s.direct_present_active && reusable && navigating && FrameKey::same_settings(params, s.last_frame_params) &&
        post_frame(params))
        return;

    // From here on this thread changes and draws the viewport itself, so the render thread has to
    // be at rest first.
    quiesce_render_thread();

    if (lines_stale) {
        // A large selection would hold up the paint, so its lines are emptied now and a timer is
        // set; the armed flag keeps further paints from setting it again. edge_lines_rebuild_now
        // skips the delay and builds at once.
        if (s.selected_edges.size() >= kDeferredEdgeLinesFrom && !s.edge_lines_rebuild_now) {
            send_empty_selection_lines();
            if (!s.edge_lines_timer_armed && shell().backend && s.main_window) {
                backend().set_timer(s.main_window, 12, 40);
                s.edge_lines_timer_armed = true;
            }
        } else {
            Span span("seledges");
            build_selected_edge_lines();
            s.edge_lines_rebuild_now = false;
        }
    } else {
        // Drops a request that is no longer needed; left set, it would make the next large
        // selection skip its delay.
        s.edge_lines_rebuild_now = false;
    }

    // A selected face goes before the hovered one: with faces 7 and 9 selected and 3 hovered, the
    // highlight is 7.
    const std::int32_t highlight =
        !s.selected_faces.empty() ? static_cast<std::int32_t>(s.selected_faces.front()) : s.hovered_face;
    // Must follow an upload, never come before it: these copies are what highlight_changed is
    // measured against in the next paint.
    auto store_uploaded = [&] {
        s.uploaded_hover_face = s.hovered_face;
        s.uploaded_selected_faces = s.selected_faces;
        s.uploaded_edge_selection = edge_selection != nullptr;
    };
    auto full = [&] {
        {
            Span span("upload");
            prepare_viewport_frame(edge_selection, highlight, stats);
        }
        store_uploaded();
        const gpu::SceneSyncStats& sy = v.sync_stats;
        write_perf("%.3f gpuup sync %.2f up %.2f fchunks %zu echunks %zu pending %zu bytes %zu mark %.2f prep %.2f "
                   "emit %.2f sel %.2f %.2f %.2f grows %zu %.2f prepf %.2f prepe %.2f prepk %.2f\n",
                   now_ms(), stats.sync_ms, stats.upload_ms, static_cast<std::size_t>(sy.face_chunks),
                   static_cast<std::size_t>(sy.edge_chunks), static_cast<std::size_t>(sy.pending),
                   static_cast<std::size_t>(stats.upload_bytes), sy.mark_ms, sy.prep_ms, sy.emit_ms, sy.sel_mark_ms,
                   sy.sel_highlight_ms, sy.sel_lines_ms, static_cast<std::size_t>(stats.growths), stats.growth_ms,
                   sy.prep_faces_ms, sy.prep_edges_ms, sy.prep_keys_ms);
    };
    if (full_upload) {
        full();
    } else if (highlight_changed) {
        // The selection patch needs the mesh being edited and its placement: the open node's world
        // transform, or the root's own transform for the root mesh.
        const Mat4 world = s.open_node ? s.document.node_world_transform_or(s.open_node, Mat4{})
                                       : (s.document.root() ? s.document.root()->transform : Mat4{});
        const Mesh* mesh = s.open_node ? &s.open_node->mesh : s.root_mesh;
        bool patched = false;
        if (mesh) {
            Span span("selup");
            patched = v.update_selection(*mesh, highlight, &s.selected_faces, stats, false, world, edge_selection);
        }
        // Without a mesh, or when update_selection declines, the whole scene is synced instead.
        if (!patched) {
            full();
        } else {
            const gpu::SceneSyncStats& sy = v.sync_stats;
            write_perf("%.3f selup extract %.2f up %.2f bytes %zu sel %.2f %.2f %.2f\n", now_ms(), stats.sync_ms,
                       stats.upload_ms, static_cast<std::size_t>(stats.upload_bytes), sy.sel_mark_ms,
                       sy.sel_highlight_ms, sy.sel_lines_ms);
            store_uploaded();
        }
    } else {
        // Nothing was uploaded, so the counts of the previous frame are carried over into the
        // statistics.
        stats.triangles = v.frame_triangles;
        stats.edges = v.frame_edges;
    }
    // While a model fills in (this sync or the one before left pieces to build), the frame
    // held from before stays on screen: the view is drawn again once every piece is in, so
    // no partial picture costs a draw, on a software renderer as long as the whole one, before
    // the complete paint.
    if (held && full_upload && (was_pending || s.chunks_pending)) {
        // New data went up, or something besides loading changed, so the held frame no longer
        // shows everything.
        if (stats.upload_bytes > 0 || !loading_only) s.loading_pieces_undrawn = true;
        // Keeps the held frame and returns. Once the last piece is in, schedule_loading_paint sets
        // loading_draw_due and invalidates the window; the paint that follows gets past this test
        // and the one for an unchanged frame, and draws.
        if (!s.loading_draw_due) {
            schedule_loading_paint(s);
            return;
        }
    }
    perf_trace().paint.frame_produced = true;

    v.show_axes = params.world_axes;
    v.show_scale_figure = params.scale_figure;
    v.beauty = params.beauty;
    v.show_edges = params.show_edges;
    v.exposure = params.exposure;
    v.vignette = params.vignette;
    v.fog_density = params.fog_density;
    v.xray = params.xray;
    v.monochrome = params.monochrome;
    v.hidden_line = params.hidden_line;
    v.back_face_colour = params.back_faces_tinted;
    v.hide_faces = params.wireframe;
    v.axes_transform = params.axes_transform;
    v.profiles = params.profiles;
    v.back_edges = params.back_edges;
    v.extension = params.extension;
    v.depth_cue = params.depth_cue;
    v.selection_visible = s.show_selection ? 1 : 0;
    v.set_sun(params.shadows, params.sun, params.sun_lit);
    v.section_active = params.section_active;
    // The matched photo shows through where no geometry was drawn.
    v.transparent_background = params.photo_background ? 1 : 0;
    // Without an active section the viewport gets a fixed point and an upward normal, not values
    // left from an earlier cut.
    v.section_point = params.section_active ? params.section_point : Vec3{0, 0, 0};
    v.section_normal = params.section_active ? params.section_normal : Vec3{0, 0, 1};
    v.gpu_timing = perf_log_file() ? 1 : 0;

    {
        Span span("gldraw");
        v.draw_frame(params, width, height, stats, false);
    }
    // The held frame has been drawn over, so it stops counting until one of the branches below
    // confirms the new one.
    s.frame_cached = false;
    bool kept = false;
    if (s.direct_present_active) {
        if (v.frame_ready && v.msaa_fbo && v.frame_width == width && v.frame_height == height) {
            s.last_frame_params = params;
            s.frame_cached = true;
            kept = true;
        }
    } else if (v.read_frame(s.readback_pixels, width, height, stats, true)) {
        s.last_frame_params = params;
        s.frame_cached = true;
        s.readback_width = width;
        s.readback_height = height;
        s.readback_valid = true;
        kept = true;
    }
    s.section_clip_in_frame = kept && params.section_active != 0;
    if (!kept) {
        // With no frame to show, GL is given up: gl_failed makes ensure_gpu_viewport return false
        // from now on, and scene_dirty marks the scene as changed.
        s.gl_enabled = false;
        s.gl_failed = true;
        s.scene_dirty = true;
        v.gl_enabled = false;
        v.gl_failed = true;
        s.status_text = "GPU viewport produced no frame — falling back to the CPU raster";
    }
    stats.draw_ms = now_ms() - start;
    s.last_frame_stats = stats;
    // Comes after the failure message on purpose: that text does not begin with the progress
    // prefix, so ending the progress leaves it on the status line.
    note_loading_view_drawn(s);
}

// The viewport's own error text is preferred; the caller's wording is used only when that is
// empty.
std::string viewport_failure_text(const std::string& fallback) {
    const std::string& text = app().gpu_viewport.error_text;
    return text.empty() ? fallback : text;
}

// Switches to readback in mid-run. The held frame lives in the framebuffer and not in
// readback_pixels, so frame_cached is dropped and a new paint requested. A second call returns at
// once and keeps the first reason.
void direct_present_fallback(const std::string& reason) {
    AppState& s = app();
    if (!s.direct_present_active) return;
    s.direct_present_active = false;
    s.gpu_viewport.set_present_mode(1, reason);
    s.frame_cached = false;
    s.status_text = "Direct present unavailable (" + reason + ") — using the readback path";
    if (shell().backend && s.main_window) backend().invalidate(s.main_window);
}

// Puts the frame in the window in a fixed order: 3D frame, ghost, overlay, swap. The overlay
// therefore lies over the ghost. A frame of another size than the view is drawn anew first.
void present_direct_frame() {
    AppState& s = app();
    GpuViewport& v = s.gpu_viewport;
    PaintFigures& pf = perf_trace().paint;
    const int width = s.view_width;
    const int height = s.view_height;
    if (!(v.frame_ready && v.msaa_fbo && v.frame_width == width && v.frame_height == height))
        draw_viewport_gl(width, height);
    if (!s.direct_present_active) return;
    if (!v.begin_overlay(width, height)) {
        direct_present_fallback("no overlay target");
        return;
    }
    PendingGhost& ghost = pending_ghost();
    if (ghost.pending) {
        // Read once, at the first ghost; later changes to the variable have no effect. It takes
        // one to three characters starting with 1.
        static const bool finish = [] {
            const auto value = platform::get_env("ZELKOR_GHOST_FINISH");
            return value && !value->empty() && value->size() < 4 && (*value)[0] == '1';
        }();
        if (finish) {
            Span span("preghost");
            v.make_current();
            // Waits for the GL work queued so far, so that its time counts under "preghost" and
            // not under the ghost's span.
            glFinish();
        }
        {
            Span span("ghost");
            draw_transform_ghost(v, s.view_camera, width, height, ghost.ghost);
        }
        if (finish) glFinish();
    }
    {
        Span span("ovdraw");
        pf.overlay_draw_ms = overlay_renderer().draw(overlay_canvas());
    }
    GpuFrameStats stats;
    // A failed swap leaves through the fallback, before swap_ms is recorded; the repaint it asks
    // for then uses readback.
    if (!v.present(stats)) {
        direct_present_fallback("SwapBuffers failed");
        return;
    }
    pf.swap_ms = stats.swap_ms;
    // The compositor flush of the "dwm" pacing has no counterpart on X11: it is skipped.
    pf.pace_ms = 0;
}

}  // namespace zelkor
