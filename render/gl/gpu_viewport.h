// The OpenGL viewport of the interactive program: one object per process holding the child
// window, the EGL surface and context, every GL object of the renderer, the CPU-side scene
// chunks and their GPU store, the display settings the shell copies in before each frame,
// and the texts that say what the renderer did (errors, logs, self-test) for the GL report.
// Every operation but construction and destruction runs on the thread that holds the
// context (the preparation thread, then the UI thread or the render thread, one at a time).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/document/document.h"
#include "core/math/vec.h"
#include "render/chunks/scene_chunks.h"
#include "render/gl/gl_window_host.h"
#include "render/gl/gpu_chunk_store.h"

namespace zelkor {

class Document;
class Mesh;

// The input of one 3-D frame: the view camera, the size and every display setting, built by
// the shell for each frame and compared field by field to decide whether a held frame is
// still right. The frame itself reads the camera; the shell copies the settings into the
// viewport's display state before drawing.
struct FrameKey {
    Camera camera;
    std::int32_t width = 0, height = 0;
    std::uint8_t world_axes = 0, scale_figure = 0, beauty = 0, show_edges = 1;
    float exposure = 1.0f, vignette = 0.0f, fog_density = 0.0f;
    std::uint8_t xray = 0, monochrome = 0, hidden_line = 0, back_faces_tinted = 0, wireframe = 0;
    Mat4 axes_transform;
    std::uint8_t profiles = 0, back_edges = 0, extension = 0, depth_cue = 0;
    std::uint8_t shadows = 0, sun_lit = 0;
    Vec3 sun{0, 0, 1};
    std::uint8_t photo_background = 0, section_active = 0;
    Vec3 section_point{0, 0, 0}, section_normal{0, 0, 0};

    // The view part: the camera's ten floats as numbers (a NaN never matches, +0 equals -0),
    // the orthographic flag exactly and the orthographic height as a number.
    static bool same_view(const FrameKey& a, const FrameKey& b);
    // Every other field: integers and flags exactly, floats as numbers, the axes transform
    // bit for bit. Both stop at the first difference.
    static bool same_settings(const FrameKey& a, const FrameKey& b);
};

inline bool operator==(const FrameKey& a, const FrameKey& b) {
    return FrameKey::same_view(a, b) && FrameKey::same_settings(a, b);
}

// Statistics of one frame, filled by the upload, the frame, the present and the read-back.
struct GpuFrameStats {
    double sync_ms = 0;
    double upload_ms = 0;
    std::uint64_t upload_bytes = 0;
    std::uint64_t triangles = 0;
    std::uint64_t edges = 0;
    std::uint64_t growths = 0;
    double growth_ms = 0;
    double draw_ms = 0;
    std::uint8_t finished = 0;
    double gpu_ms = -1;
    std::uint64_t drawn_pieces = 0;
    std::uint64_t total_pieces = 0;
    double swap_ms = 0;
    double readback_ms = 0;
};

struct LineUniforms {
    std::int32_t u_mvp = -1, u_color = -1, u_eye = -1, u_profile_pass = -1, u_clip_point = -1,
                 u_clip_normal = -1, u_has_adj = -1, u_viewport = -1, u_extend_px = -1,
                 u_fwd = -1, u_depth_band = -1, u_dash = -1, u_offset_px = -1, u_width_px = -1;
};

struct PostUniformSet {
    std::int32_t u_exposure = -1, u_vignette = -1, u_resolution = -1, u_sky = -1,
                 u_shadow_on = -1, u_light_mvp = -1, u_shadow_texel = -1;
};
// Index order: 0 faces, 1 lines, 2 sky, 3 scale figure, 4 thin lines.
using PostUniforms = std::array<PostUniformSet, 5>;

struct FaceUniforms {
    std::int32_t u_mvp = -1, u_light = -1, u_ambient = -1, u_kd = -1, u_shade_sq = -1,
                 u_pass = -1, u_clip_point = -1, u_clip_normal = -1, u_has_texture = -1,
                 u_has_atlas = -1, u_beauty = -1, u_face_style = -1, u_fog = -1, u_eye = -1,
                 u_view_fwd = -1;
};

struct SkyUniforms {
    std::int32_t u_right = -1, u_up = -1, u_fwd = -1, u_tan_half = -1, u_aspect = -1,
                 u_ortho = -1, u_ortho_half = -1, u_eye = -1, u_bg_alpha = -1;
};

// One read of three sample rows (blue, green, red, alpha per pixel).
struct RowSamples {
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> visible;
    std::int32_t width = 0;
    std::int32_t rows = 3;
    std::array<std::int32_t, 3> row_y{0, 0, 0};
};

// Switch flags, in their fixed order.
enum SwitchIndex { kNoSky, kKeepMsaa, kNoPolyOffset, kNoMsaa, kNoCull, kNoThin };
using Switches = std::array<std::uint8_t, 6>;

// A line vertex of the shell's selected-edge lines.
namespace gpu {
struct GpuLineVertex {
    float x = 0, y = 0, z = 0;
};
}  // namespace gpu

class GpuViewport {
  public:
    GpuViewport();
    ~GpuViewport();
    GpuViewport(const GpuViewport&) = delete;
    GpuViewport& operator=(const GpuViewport&) = delete;

    // --- presentation -------------------------------------------------------------------
    std::int32_t resolve = 0;
    std::uint8_t resolve_forced = 0;
    std::uint8_t draw_resolve_usable = 1;
    std::int32_t guard_frames_left = 10;
    std::int32_t guard_judged_frames = 0;
    std::int32_t guard_covered_frames = 0;
    std::string present_error;
    std::string offscreen_reason;
    std::string pixel_format_text;
    std::string gl_log;
    std::uint8_t present_test_fail_on_purpose = 0;
    std::int32_t break_stage = 0;
    std::int32_t guard_fail_mode = 0;
    std::uint32_t resolve_texture = 0, resolve_texture_fbo = 0, present_program = 0;
    std::int32_t resolve_texture_width = 0, resolve_texture_height = 0;
    std::int32_t u_tex_location = -1, u_origin_location = -1;
    std::uint8_t present_test_done = 0, present_test_passed = 1;
    std::int32_t guard_model_frames_left = 4;
    std::int32_t present_mode = 0;
    std::uint8_t frame_ready = 0;
    std::uint8_t overlay_composed = 0;
    std::uint8_t finish_after_swap = 1;

    // --- frame options and GPU timing ---------------------------------------------------
    std::uint8_t gpu_timing = 0;
    std::array<std::uint32_t, 4> timer_queries{0, 0, 0, 0};
    std::array<std::uint8_t, 4> timer_pending{0, 0, 0, 0};
    std::int32_t timer_slot = 0;
    double gpu_frame_ms = -1;
    std::uint8_t timer_begun = 0;

    // --- framebuffers and window --------------------------------------------------------
    std::uint32_t overlay_fbo = 0, overlay_colour_rb = 0, overlay_depth_rb = 0;
    std::int32_t overlay_width = 0, overlay_height = 0;
    std::int32_t window_x = 0, window_y = 0, window_width = 0, window_height = 0;
    void (*paint_callback)(void*) = nullptr;
    void* paint_callback_arg = nullptr;
    std::uint32_t msaa_fbo = 0, msaa_colour_rb = 0, msaa_depth_rb = 0;
    std::uint32_t resolve_fbo = 0, resolve_colour_rb = 0;
    std::int32_t frame_width = 0, frame_height = 0;
    GlWindowHost* host = nullptr;        // the parent (the shell's window layer)
    std::uint64_t hwnd = 0;              // the child's X11 window
    void* hdc = nullptr;                 // the EGL window surface on it
    void* hglrc = nullptr;               // the EGL context
    std::int32_t msaa_samples = 0;
    float max_line_width = 1.0f;

    // --- vertex arrays, buffers, textures -----------------------------------------------
    std::uint32_t face_vao = 0, face_vertex_buffer = 0, face_uv_buffer = 0;
    std::uint32_t underlay_texture = 0, atlas_texture = 0, face_highlight_buffer = 0;
    std::uint32_t edge_vao = 0, edge_position_buffer = 0;
    std::uint32_t highlight_lines_vao = 0, highlight_lines_buffer = 0;
    std::uint64_t highlight_lines_capacity = 0;
    std::uint32_t selected_edges_vao = 0, selected_edges_buffer = 0;
    std::uint64_t selected_edges_capacity = 0;

    // --- selected-edge lines -------------------------------------------------------------
    std::vector<Vec3> selection_points;
    std::uint8_t selection_dirty = 0;
    std::uint64_t selection_key = ~std::uint64_t(0);
    std::uint64_t selected_edge_count = 0;
    std::uint8_t selection_uses_line_vertices = 0;
    std::shared_ptr<std::vector<gpu::GpuLineVertex>> selection_line_vertices;
    std::uint64_t selection_vertices_key = ~std::uint64_t(0);
    std::uint8_t selection_vertices_changed = 0;
    std::vector<std::uint32_t> selection_indices;
    std::uint32_t selected_edges_index_buffer = 0;
    std::uint64_t selected_edges_index_capacity = 0;
    std::array<float, 4> selection_style{0, 0, 0, 2.0f};
    std::uint8_t selection_visible = 1;

    // --- further line lists ---------------------------------------------------------------
    std::uint32_t extra_line_vao = 0, extra_line_buffer = 0;
    std::uint64_t extra_line_count = 0;
    std::uint32_t guide_vao = 0, guide_buffer = 0;
    std::uint64_t guide_capacity = 0;
    std::uint32_t scratch_vao = 0, scratch_buffer = 0;
    std::uint64_t scratch_capacity = 0;
    std::vector<Vec3> scratch_vertices;

    // --- display state (copied in by the shell before each frame) -------------------------
    std::uint8_t show_axes = 0, show_scale_figure = 0, beauty = 0, show_edges = 1, xray = 0,
                 monochrome = 0, hidden_line = 0, back_face_colour = 0, hide_faces = 0,
                 profiles = 0, back_edges = 0, extension = 0, depth_cue = 0;
    std::uint32_t edge_adjacency_buffer = 0;
    std::uint8_t edge_adjacency = 0, face_uvs = 0;
    float fog_density = 0;
    Mat4 axes_transform;
    std::array<float, 6> scene_bounds{0, 0, 0, 0, 0, 0};
    std::uint8_t scene_bounds_valid = 0;
    float exposure = 1.0f, vignette = 0.0f;
    std::uint8_t section_active = 0;
    Vec3 section_point{0, 0, 0};
    Vec3 section_normal{0, 1, 0};

    // --- programs and uniforms ------------------------------------------------------------
    std::uint32_t empty_vao = 0, face_program = 0, line_program = 0, sky_program = 0;
    std::uint32_t ghost_program = 0;
    std::array<std::int32_t, 6> ghost_uniforms{-1, -1, -1, -1, -1, -1};
    std::uint32_t shadow_program = 0, figure_program = 0;
    std::uint8_t wide_lines = 0;
    std::uint8_t sun_light = 0, sun_shadows = 0;
    Vec3 sun_direction{0, 0, 1};
    // The sun of the next frames: lit when SHADOWS_ON and DIRECTION is longer than 1e-6 (the
    // direction then stored normalised, else (0, 0, 1) unlit); shadows cast while lit and
    // ABOVE_HORIZON. The shadow map is redrawn when the direction moves by more than 1e-6 or
    // casting switches on.
    void set_sun(bool shadows_on, Vec3 direction, bool above_horizon);

    // --- shadow map ------------------------------------------------------------------------
    std::uint32_t shadow_fbo = 0, shadow_map = 0, shadow_dummy = 0;
    std::uint8_t shadow_dirty = 1, shadow_valid = 0, last_section_active = 0;
    Vec3 last_section_point{0, 0, 0}, last_section_normal{0, 0, 0};
    std::uint64_t shadow_renders = 0;
    Mat4 light_mvp;
    float shadow_texel = 0;
    float horizon_row = 0;

    // --- scale figure and more uniforms ----------------------------------------------------
    std::uint32_t figure_texture = 0, figure_vao = 0, figure_buffer = 0;
    FaceUniforms face_uniforms;
    SkyUniforms sky_uniforms;
    std::int32_t figure_u_mvp = -1;
    std::array<std::int32_t, 3> shadow_uniforms{-1, -1, -1};  // u_mvp, u_clip_point, u_clip_normal
    LineUniforms line_uniforms, thin_line_uniforms;
    PostUniforms post_uniforms;
    std::uint32_t thin_line_program = 0;

    // --- frame results ----------------------------------------------------------------------
    std::uint8_t transparent_background = 0;
    std::uint64_t frame_triangles = 0, frame_edges = 0, highlight_line_count = 0,
                  guide_line_count = 0;
    std::vector<Vec3> guide_lines, dimension_lines;

    // --- scene and store ----------------------------------------------------------------------
    std::unique_ptr<gpu::SceneChunks> scene_chunks;
    std::unique_ptr<GpuChunkStore> chunk_store;
    gpu::SceneSyncStats sync_stats;
    double sync_budget_ms = 0;

    // --- set-up -----------------------------------------------------------------------------
    std::string error_text;
    std::array<double, 7> setup_ms{0, 0, 0, 0, 0, 0, 0};
    std::uint8_t prepared = 0;
    std::int32_t prepared_mode = 0, prepared_samples = 0, prepared_pixel_format = 0;
    std::uint64_t prepare_hwnd = 0;  // none on this platform: the preparation is surfaceless
    void* prepare_hdc = nullptr;
    std::string gl_renderer, gl_vendor, gl_version;
    void* egl_config = nullptr;      // the config chosen for the window surface

    // --- switches and routes ------------------------------------------------------------------
    Switches switches{0, 0, 0, 0, 0, 0};
    std::array<std::uint8_t, 3> route_available{0, 0, 1};
    std::int32_t route = 2;
    std::uint8_t route_forced = 0;

    // --- self-test and logs ---------------------------------------------------------------------
    std::string self_test_result = "not run";
    std::uint8_t cpu_fallback = 0;
    std::string startup_notes, build_log, self_test_report, frame_log;
    std::string* self_test_capture = nullptr;
    std::int32_t frames_drawn = 0, frames_with_triangles = 0;
    std::uint32_t samples_query = 0;
    std::int32_t debug_frames_left = 0;
    std::uint8_t has_mdi_extension = 0, has_base_instance_extension = 0, debug_output = 0;

    // --- GL report --------------------------------------------------------------------------------
    std::string version_text;
    std::string gl_report_path;
    // Set by the shell; read by the About box.
    bool gl_enabled = false;
    bool gl_failed = false;

    // --- internal frame state -----------------------------------------------------------------
    bool thin_in_use = false;
    const LineUniforms* active_line = nullptr;
    Mat4 frame_view_projection;
    Vec3 frame_eye{0, 0, 0}, frame_fwd{0, 1, 0};
    std::int32_t frame_w = 1, frame_h = 1;
    std::string* pass_log = nullptr;
    bool building_programs = false;
    std::string current_program_label;

    // --- context (context.cpp) --------------------------------------------------------------------
    bool create(GlWindowHost* parent, int x, int y, int width, int height, int samples, int mode);
    bool create_context(GlWindowHost* parent, int x, int y, int width, int height, int samples,
                        int mode);
    int choose_pixel_format(int samples);
    bool load_and_check_gl();
    bool finish_context(double clock_start);
    void release_gl();
    void set_debug_output(bool on);
    bool create_viewport_window(GlWindowHost* parent, int x, int y, int width, int height);
    bool make_current();
    void release_current();
    void set_swap_interval(int interval);
    void set_window_rect(int x, int y, int width, int height);
    void show_window(bool visible);
    bool prepare_gl(void* x_display, int samples, int mode);

    // --- programs (programs.cpp) --------------------------------------------------------------------
    bool build_programs();
    std::uint32_t compile_shader(std::uint32_t stage, const std::string& source, std::string& error);
    std::uint32_t link_program(const std::string& vertex, const std::string& fragment,
                               std::string& error, const std::string* geometry = nullptr);
    void write_build_log(const char* stage, bool ok, const std::string& info);

    // --- routes (routes.cpp) -----------------------------------------------------------------------
    void probe_capabilities();
    std::uint64_t cull_draw_lists(int set, const Mat4& matrix, float guard_x, float guard_y,
                                  std::uint64_t& total);
    void draw_list(std::uint32_t mode, int list);

    // --- switches ------------------------------------------------------------------------------------
    void read_switches();

    // --- chunk store (chunk_store.cpp) ---------------------------------------------------------------
    void sync_scene(const Document& document, const Mesh* mesh, const gpu::MeshBuildOptions& options,
                    GpuFrameStats& stats, bool finish);
    bool update_selection(const Mesh& mesh, std::int32_t focus_face,
                          const std::vector<std::uint32_t>* selected_faces, GpuFrameStats& stats,
                          bool finish, const Mat4& world,
                          const std::vector<std::uint32_t>* selected_edges);
    void upload_chunks(GpuFrameStats& stats, bool finish);

    // --- frame (frame.cpp) ---------------------------------------------------------------------------
    void draw_frame(const FrameKey& params, int width, int height, GpuFrameStats& stats,
                    bool finish);
    void note_pass(const char* name);
    void set_post_uniforms(int index, int width, int height, float exposure_value,
                           float vignette_value);
    bool use_line_program(bool thin);
    // The same program choice and uniforms for a given matrix, clip plane, eye, forward
    // vector, size and post values (the transform ghost draws its lines through it).
    bool use_line_program_for(bool thin, const Mat4& mvp, Vec3 clip_point, Vec3 clip_normal, Vec3 eye, Vec3 fwd,
                              int width, int height, float exposure_value, float vignette_value);
    void begin_edge_pass(bool thin, bool edges_want_thin);
    void set_line_width(float w);
    void upload_scratch();
    void upload_dynamic(std::uint32_t buffer, const void* data, std::uint64_t bytes,
                        std::uint64_t& capacity, std::uint32_t target = 0x8892);
    void end_gpu_timer(bool wait, GpuFrameStats& stats);
    bool ensure_scale_figure();
    void draw_shadow_map();

    // --- render targets and present (present.cpp) -------------------------------------------------
    bool create_msaa_targets(int width, int height);
    bool ensure_overlay_target();
    bool ensure_draw_resolve_target(int width, int height);
    bool begin_overlay(int width, int height);
    void append_gl_log(const std::string& line);
    void reset_present_state();
    std::string present_mode_text() const;
    std::uint32_t resolve_into_window(std::uint32_t source, int width, int height, int how);
    void read_row_samples(RowSamples& samples, int width, int height, int count, int rows_offset,
                          bool from_back_buffer);
    bool guard_active();
    bool present(GpuFrameStats& stats);
    bool run_present_test(int width, int height, std::string& report);
    void set_present_mode(int mode, const std::string& reason);
    bool read_frame(std::vector<std::uint8_t>& pixels, int width, int height, GpuFrameStats& stats,
                    bool finish);

    // --- self-test (self_test.cpp) ----------------------------------------------------------------
    bool gpu_self_test();
    bool run_self_test_attempt(int route_to_use, const Switches& state, std::string& report);

    // --- textures and selection lines (textures.cpp) ------------------------------------------
    void set_underlay_image(const std::uint8_t* pixels, int width, int height);
    void set_material_atlas(const std::uint8_t* pixels, int size);
    // The selected-edge lines set since the last upload are waiting; upload_overlay_lines
    // sends them to their buffers (nothing without a context or when none wait).
    bool overlay_lines_waiting() const;
    void upload_overlay_lines(GpuFrameStats& stats);
    void set_selection_lines(std::vector<Vec3> points, std::uint64_t key, float red, float green,
                             float blue, float width);
    void set_selection_lines_indexed(std::shared_ptr<std::vector<gpu::GpuLineVertex>> vertices,
                                     std::uint64_t vertices_key, std::vector<std::uint32_t> indices,
                                     std::uint64_t key, const std::array<float, 4>& style);

    // --- report (report.cpp) ------------------------------------------------------------------
    void write_gl_report();
    std::string describe_renderer() const;
};

// --- free helpers ---------------------------------------------------------------------------

// "indirect", "baseinstance", "plain", "?" for any other value.
const char* route_name(int route);
std::string env_text(const char* name);
bool env_flag(const char* name);
// The set flags' names joined by ", "; "full frame" when none is set.
std::string switch_text(const Switches& switches);
// Milliseconds of a monotonic clock.
double viewport_clock_ms();
// The six-plane test of a box against a column-major matrix, side planes widened by guards.
bool box_in_frustum(const Mat4& m, float gx, float gy, Vec3 min, Vec3 max);
Mat4 ortho_matrix(float left, float right, float bottom, float top, float near_z, float far_z);
Mat4 perspective_matrix(float fov_y, float aspect, float near_z, float far_z);
Mat4 look_at(Vec3 eye, Vec3 target, Vec3 up);
Mat4 view_projection(const Camera& camera, int width, int height);
// "(r,g,b)" of the sample at (row, tenths x width / 10), or "(-)".
std::string sample_text(const RowSamples& samples, int row, int tenths);
// The collector given to glDebugMessageCallback, and the text it keeps.
void on_gl_debug_message(std::uint32_t source, std::uint32_t type, std::uint32_t id,
                         std::uint32_t severity, std::int32_t length, const char* message,
                         const void* user);
struct GlDebugText {
    std::mutex mutex;
    std::string text;
    std::uint32_t count = 0;
};
GlDebugText& gl_debug_text();
// The About box text (the shell shows it in a message box captioned "About Zelkor").
std::string about_box_text(const GpuViewport& viewport);
// The report's file: $XDG_STATE_HOME/zelkor/gl-report.txt (empty when no state folder is known).
std::string gl_report_file_path();

}  // namespace zelkor
