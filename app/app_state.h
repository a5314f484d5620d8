// The interactive program's one application object: the open model and the
// state that the window, the tools, the panels and the renderer share. One
// static instance lives for the whole program; tests build their own and make
// it current for a block (ScopedAppState). Only the UI thread touches it.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/view/plan_view_state.h"
#include "app/view/cpu_frame.h"
#include "app/selection/curve_snap_data.h"
#include "app/services/edit_state.h"
#include "app/selection/hover_pick.h"
#include "app/selection/inference_refresh.h"
#include "app/view/render_thread.h"
#include "app/view/selected_edge_lines.h"
#include "app/document/settings_store.h"
#include "app/services/toolbar_layout.h"
#include "app/services/typed_value_state.h"
#include "core/commands/history.h"
#include "core/document/context_frame.h"
#include "core/document/document.h"
#include "core/document/material.h"
#include "core/math/vec.h"
#include "core/mesh/mesh.h"
#include "generators/wall_styles.h"
#include "platform/gui/messages.h"
#include "render/gl/gpu_viewport.h"
#include "tools/inference.h"
#include "tools/tool.h"

namespace zelkor {

// The last frame edit_context_frame computed, with what it was computed from:
// the open node, the history's stamp and the node's own local transform.
struct EditFrameCache {
    bool valid = false;
    const SceneNode* node = nullptr;
    std::uint64_t stamp = 0;
    Mat4 local;
    ContextFrame frame;
    std::uint64_t computations = 0;  // how often a frame was computed, not taken from here
};

// What a left drag in the viewport does instead of the active tool.
enum class NavMode : std::int32_t {
    None = 0,
    Orbit = 1,  // also Look Around
    Pan = 2,  // also Two-Point Perspective
    Zoom = 3,
    FieldOfView = 4,
    ZoomWindow = 5,
    PositionCamera = 6,
};

struct AppState {
    AppState();
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // Model.
    Document document;
    Mesh* root_mesh = nullptr;
    MaterialLibrary materials;
    std::vector<std::uint8_t> image_texture;
    std::int32_t image_texture_width = 0;
    std::int32_t image_texture_height = 0;
    InferenceEngine inference;
    // The inputs the engine's list of other meshes was last made for.
    OtherMeshesKey other_meshes_key;
    // The curves of the other visible meshes in the edit context's coordinates, and how
    // often they were rebuilt (refresh_curve_snap_data).
    std::vector<CurveSegment> curve_segments;
    std::uint64_t curve_snap_generation = 0;
    // The hover snap shown in the viewport; the dwell timer feeds it to the engine.
    SnapResult hover_snap;
    CommandHistory history;

    // Tools.
    ToolContext tool_context;
    ContextFrame edit_frame;
    EditFrameCache edit_frame_cache;
    SceneNode* edit_frame_node = nullptr;
    std::unique_ptr<Tool> active_tool;
    ToolKind active_tool_kind = 0;
    // The tools the grouped toolbar buttons show: the last of the line group and of the
    // shape group chosen.
    ToolKind last_line_tool = 1;
    ToolKind last_shape_tool = 2;
    // The wall settings a new Wall tool takes (0: the tool's own) and the wall-style list.
    float wall_thickness = 0.0f;
    float wall_height = 0.0f;
    bool wall_curved = false;
    std::vector<WallStyle> wall_styles;

    // View.
    Camera view_camera;
    std::int32_t view_cube_hover[3] = {-1, 0, 0};
    float orbit_yaw = -0.9f;
    float orbit_pitch = 0.117f;
    float orbit_distance = 28.0f;
    Vec3 orbit_target{2.5f, 6.0f, 3.0f};
    // An up vector that is not vertical (a scene's or a matched photo's camera), kept only
    // while the orbit stays exactly where it was when the vector was taken.
    struct HeldUp {
        bool held = false;
        Vec3 up{0.0f, 0.0f, 1.0f};
        float yaw = 0.0f, pitch = 0.0f, distance = 0.0f;
        Vec3 target;
    } held_up;
    // The 2D plan view (storey, section, cursor snap).
    PlanViewState plan;
    // A navigation drag at the last paint, and the tick at which the last one ended (0: none).
    bool interacting = false;
    std::uint64_t interaction_end_tick = 0;
    // The viewport image the ray-caster made last, with its key.
    CpuFrame cpu_frame;

    // Mouse and navigation state of the window procedure.
    bool left_drag = false;
    std::int32_t press_point[2] = {0, 0};
    bool middle_drag = false;
    bool middle_drag_pans = false;
    std::int32_t last_mouse[2] = {0, 0};
    Mat4 drawing_axes;
    std::string text3d_font = "Arial";
    std::int32_t text3d_align = 0;
    std::int32_t dragged_toolbar = -1;
    std::int32_t toolbar_grab_offset = 0;
    std::int32_t toolbar_drag_x = 0;
    bool hover_is_tool = false;
    std::int32_t hover_tool_kind = 0;
    std::int32_t hover_command = 0;
    bool tooltip_window = false;  // the tracking tooltip exists

    // Persisted settings (each named after its settings key).
    Workspace workspace = Workspace::All;
    ToolbarLayout toolbar_layout;
    bool large_tool_set = false;
    bool divodavu_segmented = true;
    bool divodavu_soft_smooth = true;
    bool world_axes = true;
    bool scale_figure = true;
    bool back_faces_tinted = true;
    bool monochrome = false;
    bool wireframe = false;
    bool xray = false;
    bool hidden_line = false;
    bool saved_show_edges = true;
    bool profiles = true;
    bool back_edges = false;
    bool extension = false;
    bool depth_cue = false;
    bool hidden_geometry = false;
    bool tray_docked = true;
    bool scene_tabs = true;
    bool model_hud = false;
    bool tray_instructor_open = true;
    bool tray_entity_open = true;
    bool tray_materials_open = false;
    bool tray_components_open = false;
    bool tray_styles_open = false;
    bool tray_shadows_open = false;
    bool tray_fog_open = false;
    float fog = 0.0f;
    bool tray_soften_open = false;
    bool tray_inspector_open = false;
    float soften_angle_deg = 30.0f;
    float scene_transition_s = 2.0f;
    float scene_delay_s = 0.0f;
    bool scene_loop = false;
    bool tray_tags_open = false;
    std::int32_t light_preset = 0;
    bool shadows_on = false;
    std::int32_t shadow_minute = 810;
    std::int32_t shadow_day = 312;
    bool tray_layers_open = false;
    bool tray_scenes_open = false;
    bool tray_outliner_open = false;
    bool tray_model_info_open = false;
    bool developer_info = false;

    // Viewport and status.
    std::int32_t hovered_chrome = -1;
    std::int32_t view_width = 1280;
    std::int32_t view_height = 720;
    std::int32_t readback_width = 0;
    std::int32_t readback_height = 0;
    std::vector<std::uint8_t> readback_pixels;
    bool readback_valid = false;
    std::string status_text;
    bool beauty = false;
    bool gl_enabled = true;
    bool gl_failed = false;
    // The OpenGL viewport: constructed and destroyed with the application object; its
    // context is prepared on the GL preparation thread and adopted by the UI thread.
    GpuViewport gpu_viewport;
    bool viewport_fresh = true;
    // Set while the GPU scene still prepares chunks after a frame; while the loading progress
    // shows in the status line, the status text it replaced.
    bool chunks_pending = false;
    // While a model fills in: pieces uploaded since the view was last drawn, and whether the
    // next paint draws the view (it was asked to repaint the view).
    bool loading_pieces_undrawn = false;
    bool loading_draw_due = false;
    bool loading_progress_shown = false;
    std::string status_before_loading;
    std::int32_t uploaded_hover_face = -1;
    std::vector<std::uint32_t> uploaded_selected_faces;
    std::int32_t ssaa = 2;
    std::int32_t pathtrace_samples = 4;
    // The path-trace mode: the first F6 or a samples step turns it on; while it is on the
    // bracket keys step the samples.
    bool path_trace_mode = false;
    // The material the Paint tool applies and the Materials tray highlights; every reader
    // clamps it first, since undo and document changes may shrink the library.
    std::int32_t current_material_index = 0;
    // The quick material replacement: 0 off, 1 waiting for the material to replace, 2 for
    // its replacement; the source picked by the first click (-1 Default).
    std::int32_t replace_material_mode = 0;
    std::int64_t replace_material_source = -1;

    // File, window and selection.
    std::string document_path;  // UTF-8; empty while untitled
    bool modified = false;
    bool modified_since_autosave = false;
    std::int32_t change_count = 0;
    std::string untitled_name;
    std::string untitled_dir;  // the folder that stands in for a saved document's folder
    // How many materials the model's file held when it was opened (0 for a new model): a save
    // writes at least these.
    std::size_t materials_at_load = 0;
    // The one texture image the viewport keeps outside its material atlas: the first
    // material of an opened model whose picture is named by an absolute path of its own
    // (empty when none loads).
    Image viewport_texture;
    gui::WindowId main_window = 0;
    std::int32_t hovered_face = -1;
    // What lies under the hovering mouse (read through current_hover_pick).
    HoverPick hover_pick;
    std::vector<std::uint64_t> selected_curve_ids;
    // The arc, circle or polygon whose edges the latest click selected as one piece (curve index
    // of the edited mesh), -1 for none.
    std::int64_t picked_arc = -1;
    std::vector<std::uint32_t> selected_faces;
    std::vector<std::uint32_t> selected_edges;
    std::vector<std::uint32_t> selected_vertices;
    std::int32_t primary_face = -1;  // the face the Select tool made primary, -1 for none
    // The selected nodes in selection order; the open container may be among them.
    std::vector<SceneNode*> node_selection;
    std::int32_t selected_section = -1;  // the selected section plane's index, -1 for none
    std::int32_t selected_guide = -1;    // the selected guide of the edited mesh, -1 for none
    // A selection summary is owed (too large to count inside the click), and its message
    // has been posted and not yet handled.
    bool summary_pending = false;
    bool summary_posted = false;
    Scene playback_scene;
    bool scene_dirty = true;

    // Tool input.
    std::int32_t shape_segments = 24;
    std::int32_t arc_segments = 12;
    // The history stamp right after the Circle or Polygon tool's last commit (0: none): a
    // value typed while the history still stands there remakes that ring.
    std::uint64_t ring_commit_stamp = 0;
    // The shape the Rectangle's second corner was pulled onto: 0 none, 1 square, 2 golden
    // rectangle (snap_rectangle_corner); the viewport overlay draws its marker.
    std::int32_t shape_marker = 0;
    // The measurement box: typed texts, the typed prompt and the last typed commit.
    TypedValueState typing;

    // Editing extras.
    SceneNode* open_node = nullptr;
    // The axis the align commands act on: 0 x, 1 y, 2 z (read through a clamp).
    std::int32_t align_axis = 0;
    // The face layer that layer commands act on (read through a clamp to the mesh's layers).
    std::int32_t current_layer_id = 0;
    bool guides_visible = true;
    bool dims_visible = true;
    bool show_edges = true;
    float vignette = 0.0f;
    float exposure = 1.0f;
    std::string last_export_path;
    std::string last_dir_model;
    std::string last_dir_import;
    std::string last_dir_export;
    NavMode nav_mode = NavMode::None;
    // Clipboard, hide records and the place definition of the edit commands.
    EditState edit;

    // Presentation of the 3-D view (app/view/viewport_presentation.h).
    bool direct_present_active = false;
    bool frame_cached = false;
    FrameKey last_frame_params;
    bool uploaded_edge_selection = false;
    SelectedEdgeLinesKey edge_lines_key;
    bool edge_lines_rebuild_now = false;
    bool edge_lines_timer_armed = false;
    GpuFrameStats last_frame_stats;
    double ensure_ms = 0;
    double overlay_build_ms = 0;
    std::array<double, 7> gl_setup_ms{0, 0, 0, 0, 0, 0, 0};
    bool show_selection = true;      // cleared while the view screenshot renders
    // Section Cut is on (the active plane cuts the view), and the plane it re-activates.
    bool section_cut_on = false;
    std::int32_t last_active_section = -1;
    bool section_planes_shown = true;  // section planes drawn and pickable
    bool photo_background = false;  // a matched photo shown behind the model (set by each paint)
    bool section_clip_in_frame = false;  // the last GPU frame was cut by the active section plane
    // The render thread; after the viewport, so it ends before the viewport goes.
    RenderThreadState render_thread;
};

// The current application object: the program's static one unless a test made
// another current.
AppState& app();

// Makes STATE current for the life of the guard.
class ScopedAppState {
  public:
    explicit ScopedAppState(AppState& state);
    ~ScopedAppState();
    ScopedAppState(const ScopedAppState&) = delete;
    ScopedAppState& operator=(const ScopedAppState&) = delete;

  private:
    AppState* previous_;
};

}  // namespace zelkor
