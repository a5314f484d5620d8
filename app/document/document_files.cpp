// New, Open, Save, Save As and Save a Copy As, the adoption of a read model and
// the bookkeeping the open and save roads share (recent files, dialog folders).
#include "app/document/document_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/document/definition_library.h"
#include "app/app_state.h"
#include "app/services/shell_state.h"
#include "app/document/asset_path.h"
#include "app/document/autosave.h"
#include "app/services/chrome_input_state.h"
#include "app/document/crash_recovery.h"
#include "app/selection/curve_snap_data.h"
#include "app/document/document_import.h"
#include "app/document/find_show_record.h"
#include "app/document/model_load.h"
#include "app/services/perf_trace.h"
#include "app/document/run_command.h"
#include "app/document/settings_store.h"
#include "app/services/gui_services.h"
#include "app/services/idle_preparation_state.h"
#include "app/view/view_camera.h"
#include "app/services/window_input_state.h"
#include "core/document/material_usage.h"
#include "core/document/model_bounds.h"
#include "core/foundation/units.h"
#include "core/persist/native_file.h"
#include "core/persist/native_format.h"
#include "exchange/image_files.h"
#include "generators/demo_buildings.h"
#include "tools/inference.h"
#include "tools/opening_tools.h"

namespace zelkor {

namespace fs = std::filesystem;

namespace {

// The text after the last separator of PATH (the whole path when it has none).
std::string last_component(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

const FilterList kModelFilters = {{"Zelkor Model (*.zelk)", "*.zelk"}, {"All Files", "*.*"}};

// Every file the window opens or imports.
const FilterList kOpenFilters = {
    {"All supported (*.zelk;*.dxf;*.dwg;*.obj;*.gltf;*.glb;*.stl;*.ply;*.fbx;*.dae;*.skp)",
     "*.zelk;*.dxf;*.dwg;*.obj;*.gltf;*.glb;*.stl;*.ply;*.fbx;*.dae;*.skp"},
    {"Zelkor (*.zelk)", "*.zelk"},
    {"DXF (*.dxf)", "*.dxf"},
    {"DWG (*.dwg)", "*.dwg"},
    {"OBJ (*.obj)", "*.obj"},
    {"glTF/GLB (*.gltf;*.glb)", "*.gltf;*.glb"},
    {"STL (*.stl)", "*.stl"},
    {"PLY (*.ply)", "*.ply"},
    {"FBX (*.fbx)", "*.fbx"},
    {"COLLADA / SKP export (*.dae)", "*.dae"},
    {"SKP 2021+ (*.skp)", "*.skp"},
    {"All", "*.*"},
};

void clear_opened_element_selection(AppState& s) {
    s.primary_face = -1;
    s.selected_faces.clear();
    s.selected_edges.clear();
    s.selected_vertices.clear();
    s.selected_curve_ids.clear();
}

// The state of a model that matches its file (or a fresh one): nothing to save,
// no autosave due, this window's autosave copies gone.
void mark_document_saved(AppState& s) {
    s.modified = false;
    s.modified_since_autosave = false;
    s.change_count = 0;
    discard_autosave_files();
    update_window_title();
}

// The view a new window and a new model start with.
void apply_start_view() {
    Scene start;
    const float pitch = 0.117f, yaw = -0.905f, dist = 19.0f;
    start.target = {0.0f, 0.0f, 1.2f};
    start.eye = start.target + dist * Vec3{std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw),
                                           std::sin(pitch)};
    start.fov = 35.0f;
    start.apply_camera();
    app().view_camera.ortho = false;
}

// The saved camera of a read document: its own view, else its first scene's, else
// the whole model framed.
// The first scene whose eye, target and field of view the saved view has (within float
// noise: a scene reached by a transition ends a rounding away from its own camera), else 0,
// the first scene.
std::int32_t scene_of_saved_view(const Document& d) {
    const auto near = [](Vec3 a, Vec3 b) {
        return length(a - b) <= 1e-4f * (1.0f + std::max(length(a), length(b)));
    };
    for (std::size_t i = 0; i < d.scenes.size(); ++i) {
        const Scene& c = d.scenes[i];
        if (near(c.eye, d.view.eye) && near(c.target, d.view.target) &&
            std::fabs(c.fov - d.view.fov) <= 1e-3f)
            return static_cast<std::int32_t>(i);
    }
    return 0;
}

// The camera of an opened model, and the scene tab that goes with it: the scene the model
// was saved looking through, when it was.
void apply_opened_camera(AppState& s) {
    const Document& d = s.document;
    chrome_input().current_scene_index = d.view_saved ? scene_of_saved_view(d) : 0;
    if (d.view_saved) {
        Scene view;
        view.eye = d.view.eye;
        view.target = d.view.target;
        view.up = d.view.up;
        view.fov = d.view.fov;
        view.apply_camera();
        s.view_camera.ortho = d.view.ortho;
        if (d.view.ortho && d.view.ortho_height > 0.001f) s.view_camera.ortho_height = d.view.ortho_height;
    } else if (!d.scenes.empty()) {
        d.scenes.front().apply_camera();
    } else {
        zoom_extents();
    }
}

void finish_document_save(AppState& s, const std::string& path, const std::string& name) {
    mark_document_saved(s);
    add_recent_file(path);
    s.status_text = "Saved " + name;
}

}  // namespace

std::string document_display_name() {
    const AppState& s = app();
    const std::string name = s.document_path.empty() ? s.untitled_name : last_component(s.document_path);
    return name.empty() ? "Untitled" : name;
}

namespace {

void collect_nodes_of_kind(SceneNode* start, const Mat4& parent_world, std::uint32_t kind,
                           std::vector<NodeWithWorld>& out, std::size_t start_depth) {
    if (!start) return;
    std::vector<NodeWithWorld> stack{{start, parent_world * start->transform, start_depth}};
    while (!stack.empty()) {
        const NodeWithWorld at = stack.back();
        stack.pop_back();
        if (at.node->kind == kind) out.push_back(at);
        for (auto it = at.node->children.rbegin(); it != at.node->children.rend(); ++it)
            if (*it) stack.push_back({it->get(), at.world * (*it)->transform, at.depth + 1});
    }
}

}  // namespace

void collect_group_nodes(SceneNode* node, const Mat4& parent_world, std::vector<NodeWithWorld>& out,
                         std::size_t node_depth) {
    collect_nodes_of_kind(node, parent_world, SceneNode::Group, out, node_depth);
}

void collect_instance_nodes(SceneNode* node, const Mat4& parent_world, std::vector<NodeWithWorld>& out,
                            std::size_t node_depth) {
    collect_nodes_of_kind(node, parent_world, SceneNode::ComponentInstance, out, node_depth);
}

std::string document_folder() {
    const AppState& s = app();
    if (s.document_path.empty()) return s.untitled_dir;
    const std::size_t cut = s.document_path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : s.document_path.substr(0, cut);
}

std::string dialog_initial_folder(int kind, bool prefer_document) {
    const AppState& s = app();
    if (prefer_document && !s.document_path.empty()) return document_folder();
    const std::string& remembered = kind == kDialogImports   ? s.last_dir_import
                                    : kind == kDialogExports ? s.last_dir_export
                                                             : s.last_dir_model;
    std::error_code ec;
    if (!remembered.empty() && fs::is_directory(remembered, ec)) return remembered;
    return document_folder();
}

void remember_dialog_folder(int kind, const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos) return;
    AppState& s = app();
    std::string& slot = kind == kDialogImports ? s.last_dir_import : kind == kDialogExports ? s.last_dir_export
                                                                                            : s.last_dir_model;
    slot = path.substr(0, cut);
    save_settings_if_changed();
}

void add_recent_file(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    fs::path full = fs::absolute(path, ec);
    const std::string entry = ec ? path : full.lexically_normal().string();
    std::string list;
    for (const std::string& e : recent_files()) list += (list.empty() ? "" : "|") + e;
    recent_files() = split_bar_list(push_recent_file(list, entry, kMaxRecentFiles));
    save_settings_if_changed();
}

bool show_save_dialog(gui::WindowId window, const std::string& title, const FilterList& filters,
                      const std::string& default_ext, const std::string& name, std::string& path,
                      int* filter_index, int kind) {
    gui::FileDialogSpec spec;
    spec.save = true;
    spec.title = title;
    spec.filters = filters;
    spec.filter_index = filter_index && *filter_index > 0 ? *filter_index : 1;
    spec.default_extension = default_ext;
    spec.initial_folder = dialog_initial_folder(kind, kind == kDialogModels);
    spec.initial_name = name;
    spec.overwrite_prompt = true;
    std::string chosen;
    int chosen_filter = spec.filter_index;
    if (!backend().file_dialog(window, spec, chosen, chosen_filter)) return false;
    if (filter_index) *filter_index = chosen_filter;
    if (chosen.empty()) return false;
    remember_dialog_folder(kind, chosen);
    path = std::move(chosen);
    return true;
}

bool show_open_dialog(gui::WindowId window, const std::string& title, int kind, std::string& path) {
    gui::FileDialogSpec spec;
    spec.title = title;
    spec.filters = kOpenFilters;
    spec.initial_folder = dialog_initial_folder(kind, false);
    spec.file_must_exist = true;
    std::string chosen;
    int filter = 1;
    if (!backend().file_dialog(window, spec, chosen, filter) || chosen.empty()) return false;
    remember_dialog_folder(kind, chosen);
    path = std::move(chosen);
    return true;
}

bool ask_picture_path(gui::WindowId window, const std::string& title, const FilterList& filters, bool remember,
                      std::string& path) {
    gui::FileDialogSpec spec;
    spec.title = title;
    spec.filters = filters;
    if (remember) spec.initial_folder = dialog_initial_folder(kDialogImports, false);
    spec.file_must_exist = true;
    int filter = 1;
    if (!backend().file_dialog(window, spec, path, filter) || path.empty()) return false;
    if (remember) remember_dialog_folder(kDialogImports, path);
    return true;
}

bool confirm_save_changes(gui::WindowId window) {
    AppState& s = app();
    join_background_save(window);
    if (!s.modified) return true;
    const int answer = backend().message_box(window, "Save changes to “" + document_display_name() + "”?", "Zelkor",
                                             gui::MB_YESNOCANCEL | gui::MB_ICONWARNING);
    if (answer == gui::IDCANCEL) return false;
    if (answer == gui::IDNO) return true;
    do_save(window, false);
    return !s.modified;
}

namespace {

// A model replaced under the active tool: its gesture, the snap the marker shows and the
// engine's anchor and references belonged to the old one.
void forget_tool_gesture(AppState& s) {
    if (s.active_tool) s.active_tool->reset();
    s.hover_snap = SnapResult{};
    input_state().hover_snap_valid = false;
    s.inference.anchor.reset();
    s.inference.from_point.reset();
    s.inference.parallel_dir.reset();
    s.inference.clear_hover();
}

// The viewport's own texture: the first material whose picture is a file of its own named
// by an absolute path (the importers' embedded pictures, "dae:" and "skp:", and the
// library's relative names are not), that loads.
void load_viewport_texture(AppState& s) {
    s.viewport_texture = Image{};
    for (const Material& m : s.materials.materials()) {
        const std::string& map = m.albedo_map;
        if (map.empty() || map.rfind("dae:", 0) == 0 || map.rfind("skp:", 0) == 0) continue;
        if (!texture_path_is_absolute(map)) continue;
        // A file of this system only, and never a folder, device or pipe.
        const std::string file = resolve_asset_path(map);
        Image image;
        if (file.empty() || !load_texture_image(file, image)) continue;
        s.viewport_texture = std::move(image);
        return;
    }
}

// The spare mesh kept ready for a large Make Group was sized for the old model: it goes with
// its reserved memory, and a reserve still running for the old model is not taken.
void drop_group_spare() {
    IdlePreparation& p = idle_preparation();
    p.group_spare = Mesh{};
    p.reserve_mesh = nullptr;
    p.reserve_memo = {};
}

}  // namespace

void adopt_opened_document(LoadedModel& model, bool ok, const std::string& path, double t0, double t1) {
    AppState& s = app();
    if (!ok) {
        const std::string reason = model.message.empty() ? "The file could not be read." : model.message;
        backend().message_box(s.main_window,
                              "Zelkor could not open\n" + path + "\n\n" + reason +
                                  "\n\nThe model on screen has not been changed.",
                              "Open", gui::MB_OK | gui::MB_ICONERROR);
        s.status_text = "Could not open the file: " + reason;
        return;
    }
    // No pointer into the old tree may outlive it.
    forget_tool_gesture(s);
    s.open_node = nullptr;
    s.node_selection.clear();
    s.edit.hide_around = HiddenSurroundings{};
    s.edit.hide_history.clear();
    s.document.adopt(model.document);
    forget_find_show_record();
    s.root_mesh = &s.document.model_mesh();
    *s.root_mesh = std::move(model.mesh);
    s.materials = std::move(model.materials);
    s.materials_at_load = s.materials.size();
    // Defaults the file does not name are offered after its own materials.
    const MaterialLibrary defaults = default_material_library();
    for (const Material& m : defaults.materials())
        if (!m.name.empty() && s.materials.find_by_name(m.name) < 0) s.materials.add(m);
    // Headroom for the edits to come, and the file's display precision.
    s.root_mesh->reserve_like(*s.root_mesh);
    set_length_precision(s.document.length_precision);
    set_angle_precision(s.document.angle_precision);
    s.shadows_on = s.document.shadows_on;
    s.shadow_minute = s.document.shadow_time;
    s.shadow_day = s.document.shadow_day;
    if (s.active_tool) s.active_tool->unit = s.document.length_unit;
    chrome_input().current_tag = 0;
    if (s.document.tags.empty()) s.document.tags.push_back(Tag{"Layer0", true});
    s.document_path = path;
    s.untitled_name.clear();
    s.untitled_dir.clear();
    chrome_input().current_scene_index = 0;
    clear_opened_element_selection(s);
    s.ring_commit_stamp = 0;
    s.history.clear();
    load_viewport_texture(s);
    const double t_adopt = perf_clock_ms();
    // The snap data of the model shown before would point at geometry that is gone.
    refresh_curve_snap_data(s);
    rebuild_inference_with_index(s.inference, active_mesh(s));
    if (std::FILE* f = perf_log_file()) {
        const double now = perf_clock_ms();
        std::fprintf(f, "%.3f open %.2f | read %.2f adopt %.2f index %.2f faces %zu\n", t0, now - t0, t1 - t0,
                     t_adopt - t1, now - t_adopt, static_cast<std::size_t>(s.root_mesh->faces().size()));
        std::fflush(f);
    }
    // A plane the file keeps active cuts the view again (a first scene may say otherwise).
    s.section_cut_on = std::any_of(s.document.sections.begin(), s.document.sections.end(),
                                   [](const SectionPlane& p) { return p.active; });
    apply_opened_camera(s);
    s.scene_dirty = true;
    mark_document_saved(s);
    if (!loading_recovery_copy) add_recent_file(path);
    s.status_text = "Loaded " + last_component(path) + read_notes_suffix(model);
}

std::string read_notes_suffix(const LoadedModel& model) {
    std::string text;
    for (const std::string& note : model.notes) text += "; " + note;
    return text;
}

void open_or_import_file(gui::WindowId window, const std::string& path) {
    AppState& s = app();
    if (path.empty()) {
        s.status_text = "Load failed";
        return;
    }
    if (path.size() > 3 && has_skp_extension(path)) {
        open_skp_file(window, path);
    } else if (path.size() > 3 && ends_with_ignore_case(path, ".dae")) {
        open_collada_file(window, path);
    } else if (has_import_extension(path)) {
        open_exchange_file(window, path);
    } else {
        open_model_file_in_background(path);
    }
}

bool do_open(gui::WindowId window) {
    if (!confirm_save_changes(window)) return false;
    std::string path;
    if (!show_open_dialog(window, "Open", kDialogModels, path)) return false;
    open_or_import_file(window, path);
    return true;
}

void do_new_document() {
    AppState& s = app();
    join_background_save(s.main_window);
    forget_tool_gesture(s);
    s.open_node = nullptr;
    s.node_selection.clear();
    s.edit.hide_around = HiddenSurroundings{};
    s.edit.hide_history.clear();
    s.document.clear();
    forget_find_show_record();
    s.root_mesh = &s.document.model_mesh();
    drop_group_spare();
    // The texture belonged to the model opened before. The unit options and their display
    // precision stay: the document keeps them through its clear.
    s.viewport_texture = Image{};
    s.materials = default_material_library();
    s.materials_at_load = 0;
    s.untitled_name.clear();
    s.untitled_dir.clear();
    s.history.clear();
    s.document_path.clear();
    clear_opened_element_selection(s);
    s.selected_section = -1;
    s.section_cut_on = false;
    s.last_active_section = -1;
    chrome_input().current_scene_index = 0;
    s.current_layer_id = 0;
    s.ring_commit_stamp = 0;
    // The tools start afresh: no typed text, no lock, the sizes with defaults back to them.
    s.typing.reset_for_new_model();
    s.inference.locked_dir.reset();
    s.inference.lock_label.clear();
    shell().shift_lock_held = false;
    s.soften_angle_deg = 30.0f;
    if (auto* opening = s.active_tool_kind == kToolOpening ? dynamic_cast<OpeningTool*>(s.active_tool.get()) : nullptr) {
        opening->opening_kind = s.typing.opening_kind;
        opening->apply_kind_defaults();
        give_opening_settings(*opening, s.typing);
    }
    ensure_library_definitions();
    choose_door_or_window(0);
    input_state().walk_mode = false;
    refresh_curve_snap_data(s);
    rebuild_inference_with_index(s.inference, active_mesh(s));
    apply_start_view();
    s.scene_dirty = true;
    mark_document_saved(s);
    const bool has_geometry = s.root_mesh->count_alive_faces() > 0 || s.root_mesh->count_alive_vertices() > 0;
    s.status_text = !s.document.is_empty() && has_geometry ? "New document — ground plane (Ctrl+S to save)"
                                                           : "New model.";
}

void store_view_in_document() {
    AppState& s = app();
    Document& d = s.document;
    d.shadows_on = s.shadows_on;
    d.shadow_time = s.shadow_minute;
    d.shadow_day = s.shadow_day;
    d.view = s.view_camera;
    d.view_saved = true;
}

namespace {

// Whether MATERIAL is one of the built-in defaults exactly as the default set gives it (a
// default the user renamed, edited or added again under its name is not).
bool is_untouched_default(const Material& material, const MaterialLibrary& defaults) {
    const int at = material.name.empty() ? -1 : defaults.find_by_name(material.name);
    return at >= 0 && *defaults.get(static_cast<std::uint32_t>(at)) == material;
}

bool same_mesh_content(const Mesh& a, const Mesh& b) {
    if (a.faces().size() != b.faces().size() || a.vertices().size() != b.vertices().size() ||
        a.content_fingerprint() != b.content_fingerprint())
        return false;
    for (std::size_t f = 0; f < a.faces().size(); ++f) {
        const Face &x = a.faces()[f], &y = b.faces()[f];
        if (x.alive != y.alive || x.material != y.material || x.extras.back_material != y.extras.back_material)
            return false;
    }
    return true;
}

// Whether DEFINITION is one of the CATALOG's definitions (by id) still as the catalogue gives
// it: not renamed, recategorised or edited.
bool is_untouched_catalog_definition(const ComponentDefinition& definition,
                                     const std::vector<ComponentDefinition>& catalog) {
    for (const ComponentDefinition& entry : catalog) {
        if (entry.id != definition.id) continue;
        return entry.name == definition.name && entry.category == definition.category &&
               entry.default_material == definition.default_material &&
               entry.interact_axis == definition.interact_axis && entry.interact_angle == definition.interact_angle &&
               same_mesh_content(entry.mesh, definition.mesh);
    }
    return false;
}

// Definitions taken out of a document for the time of a write, put back at their places
// (the last taken first) however the write ends.
struct TakenDefinitions {
    DefinitionList& list;
    std::vector<std::pair<std::size_t, std::unique_ptr<ComponentDefinition>>> taken;
    ~TakenDefinitions() {
        for (auto it = taken.rbegin(); it != taken.rend(); ++it) list.put_back(it->first, std::move(it->second));
    }
};

}  // namespace

std::uint64_t compose_document_text(std::string& out) {
    AppState& s = app();
    store_view_in_document();
    Document& d = s.document;
    // The materials in use or in the file: m is the largest of the file's count and one past
    // the highest material a face (front or back), a node or a definition's face uses.
    const std::size_t count = s.materials.size();
    const std::vector<std::uint8_t> used = wex_materials_used(d, s.root_mesh, count);
    std::size_t m = std::min(s.materials_at_load, count);
    for (std::size_t i = count; i > m; --i)
        if (used[i - 1]) {
            m = i;
            break;
        }
    // Past m only the defaults added at the open, never used, are left out: a material the
    // user added, duplicated, renamed or edited is kept (nothing refers to an index past m,
    // so moving it down loses no reference), and a read gives the defaults back.
    MaterialLibrary written;
    const MaterialLibrary defaults = default_material_library();
    for (std::size_t i = 0; i < count; ++i) {
        const Material& material = *s.materials.get(static_cast<std::uint32_t>(i));
        if (i < m || !is_untouched_default(material, defaults)) written.add(material);
    }
    // Catalogue definitions without an instance, as the catalogue gives them, are left out.
    TakenDefinitions out_of_file{d.definitions, {}};
    if (const std::vector<ComponentDefinition>* catalog = library_definitions_source())
        for (std::size_t i = d.definitions.size(); i > 0; --i) {
            const ComponentDefinition& definition = d.definitions[i - 1];
            if (is_untouched_catalog_definition(definition, *catalog) && d.count_instances_of(definition) == 0)
                out_of_file.taken.emplace_back(i - 1, d.definitions.take(i - 1));
        }
    return write_native_sections(out, d, written);
}

std::string save_failure_text(const std::string& failure, const std::string& why) {
    return why.empty() ? failure : failure + ": " + why;
}

bool save_model_now(const std::string& path, std::string* why) {
    if (path.empty()) return false;
    AppState& s = app();
    const double t0 = perf_clock_ms();
    std::string text;
    // A text holding a NaN or infinite number, or a number past the model's bounds, is never
    // written: no reader takes it back.
    const std::string fault = model_bound_fault(s.document, s.materials, s.root_mesh);
    std::string reason = fault;
    const bool in_bounds = fault.empty();
    const std::uint64_t non_finite =
        in_bounds ? compose_document_text(text) + append_model_mesh_block(text, *s.root_mesh) : 0;
    if (non_finite != 0) reason = non_finite_save_message(non_finite);
    const double t1 = perf_clock_ms();
    const bool ok = in_bounds && non_finite == 0 && write_file_safely(path, text, &reason);
    if (why != nullptr) *why = ok ? std::string() : reason;
    if (std::FILE* f = perf_log_file()) {
        const double t2 = perf_clock_ms();
        std::fprintf(f, "%.3f save %.2f | bytes %.2f write %.2f size %zu ok %d\n", t0, t2 - t0, t1 - t0, t2 - t1,
                     text.size(), ok ? 1 : 0);
        std::fflush(f);
    }
    return ok;
}

namespace {

// Saves the document to PATH (its own path for Save, a new one for Save As, which the document
// takes only once the file holds it): on a worker with BACKGROUND and a window, else here. A
// failure says FAILURE and the reason in the status line and in the box CAPTION.
void save_document_to(gui::WindowId window, bool background, const std::string& path, const std::string& failure,
                      const std::string& caption) {
    AppState& s = app();
    const bool new_path = path != s.document_path;
    const std::string name = last_component(path);
    if (background && window != 0) {
        store_view_in_document();
        start_background_save(window, path, true, "Saved " + name, failure, new_path, caption);
        return;
    }
    join_background_save(window);
    std::string why;
    if (save_model_now(path, &why)) {
        s.document_path = path;
        finish_document_save(s, path, name);
    } else {
        report_save_failure(window, caption, path, save_failure_text(failure, why), why);
    }
}

}  // namespace

void do_save(gui::WindowId window, bool background) {
    // A Save As still being written decides which file the document is.
    join_pending_save_as(window);
    if (app().document_path.empty()) {
        do_save_as(window, background);
        return;
    }
    save_document_to(window, background, app().document_path, "Save failed", "Save");
}

void do_save_as(gui::WindowId window, bool background) {
    join_pending_save_as(window);
    std::string path;
    if (!show_save_dialog(window, "Save As", kModelFilters, "zelk", document_base_name() + ".zelk", path, nullptr,
                          kDialogModels))
        return;
    save_document_to(window, background, path, "Save As failed", "Save As");
}

void do_save_copy_as(gui::WindowId window, bool background) {
    std::string path;
    if (!show_save_dialog(window, "Save a Copy As", kModelFilters, "zelk", document_base_name() + " copy.zelk",
                          path, nullptr, kDialogModels))
        return;
    AppState& s = app();
    const std::string name = last_component(path);
    if (background && window != 0) {
        store_view_in_document();
        start_background_save(window, path, false, "Saved a copy as " + name, "Save a Copy As failed", false,
                              "Save a Copy As");
        return;
    }
    join_background_save(window);
    std::string why;
    if (save_model_now(path, &why)) {
        add_recent_file(path);
        s.status_text = "Saved a copy as " + name;
    } else {
        report_save_failure(window, "Save a Copy As", path, save_failure_text("Save a Copy As failed", why), why);
    }
}

void adopt_demo_scenes(Document& built) {
    AppState& s = app();
    s.document.scenes = std::move(built.scenes);
    built.scenes.clear();
    std::int32_t& current = chrome_input().current_scene_index;
    if (current < 0 || static_cast<std::size_t>(current) >= s.document.scenes.size()) current = 0;
}

void do_load_demo_model(bool villa) {
    AppState& s = app();
    Document built;
    if (villa) {
        VillaSpec spec;
        spec.pool = false;
        spec.hollow = true;
        *s.root_mesh = make_villa_shell(spec, 0.15f, &s.materials);
        built = BuildingGenerator::make_villa_document(spec, &s.materials);
    } else {
        TownhouseSpec spec;
        *s.root_mesh = make_townhouse_shell(spec, 0.15f, &s.materials);
        built = BuildingGenerator::make_townhouse_document(spec, &s.materials, false);
    }
    adopt_demo_scenes(built);
    clear_opened_element_selection(s);
    s.ring_commit_stamp = 0;
    s.history.clear();
    chrome_input().current_scene_index = 0;
    if (!s.document.scenes.empty()) s.document.scenes.front().apply_camera();
    rebuild_inference_with_index(s.inference, active_mesh(s));
    s.scene_dirty = true;
    // The demo is no file: it is offered for saving like any new work.
    mark_document_modified();
    s.status_text = villa ? "Demo villa loaded" : "Demo townhouse loaded";
}

void update_window_title() {
    const AppState& s = app();
    if (s.main_window)
        backend().set_window_text(s.main_window, window_title_text(s.modified, document_display_name(), "Zelkor"));
}

}  // namespace zelkor
