// The interactive program's per-user preferences: one Settings record, its
// file settings.json in the per-user configuration folder, the tolerant
// reader (missing and wrong-typed keys keep their defaults, numbers are
// clamped), the writer of the exact file text, change detection and the save
// through the safe writer. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/persist/app_data_folder.h"

namespace zelkor {

enum class Workspace : std::int32_t { All = 0, Architecture = 1, Furniture = 2, Modelling = 3 };

struct Settings {
    Workspace workspace = Workspace::All;
    std::string toolbars;  // the toolbar layout text; empty = the default layout
    bool large_tool_set = false;
    bool tray_docked = true;
    bool scene_tabs = true;
    bool model_hud = false;
    bool divodavu_segmented = true;
    bool divodavu_soft_smooth = true;
    bool world_axes = true;
    bool scale_figure = true;
    bool show_edges = true;
    bool guides_visible = true;
    bool dims_visible = true;
    bool beauty = false;
    bool tray_instructor_open = true;
    bool tray_entity_open = true;
    bool tray_materials_open = false;
    bool tray_components_open = false;
    bool tray_styles_open = false;
    bool tray_shadows_open = false;
    bool tray_fog_open = false;
    bool tray_soften_open = false;
    bool tray_inspector_open = false;
    bool tray_tags_open = false;
    bool tray_layers_open = false;
    bool tray_scenes_open = false;
    bool tray_outliner_open = false;
    bool tray_model_info_open = false;
    bool developer_info = false;
    std::int32_t ssaa = 2;
    std::int32_t shape_segments = 24;
    std::int32_t arc_segments = 12;
    std::int32_t pathtrace_samples = 4;
    std::int32_t light_preset = 0;
    float fog = 0.0f;
    float vignette = 0.0f;
    float exposure = 1.0f;
    float soften_angle_deg = 30.0f;
    float scene_transition_s = 2.0f;
    float scene_delay_s = 0.0f;
    bool scene_loop = false;
    bool show_welcome = true;
    std::string recent_files;  // '|'-separated, newest first, at most 8
    std::string last_dir_model;
    std::string last_dir_import;
    std::string last_dir_export;

    // Field by field; floats compare as numbers (a NaN is never equal).
    bool operator==(const Settings&) const = default;
};

inline constexpr int kMaxRecentFiles = 8;

// app_data_folder()/settings.json; empty when the folder is empty.
std::string settings_path();

// Reads settings JSON into RECORD: only keys present with an accepted type
// change it. False (RECORD untouched) for an empty text, a text that is not
// JSON or a top-level value that is not an object.
bool apply_settings_json(std::string_view text, Settings& record);
// The file text: 48 lines, keys in record order, soften_angle_deg last.
std::string settings_json_text(const Settings& record);
// Never fails: the defaults wherever the file cannot be read.
Settings load_settings(const std::string& path);
// True when PATH now holds the record. Written through the safe writer: on
// failure the old file is whole and no temporary file is left.
bool save_settings(const std::string& path, const Settings& record);

// The non-empty pieces of TEXT between '|' characters.
std::vector<std::string> split_bar_list(std::string_view text);
// LIST with PATH put first, any earlier entry of the same path dropped, cut to
// COUNT entries. An empty path or one holding '|' leaves LIST unchanged. Paths
// compare exactly (file names are case-sensitive here).
std::string push_recent_file(std::string_view list, std::string_view path, int count);

// The record saved last (or loaded at start-up); change detection compares
// against it.
Settings& last_saved_settings();
// The live options as a record.
Settings capture_settings();
// The record into the live options.
void apply_settings(const Settings& record);
// settings.json into the last-saved record and the live options, then update.json.
void load_startup_settings();
// update.json when its values changed; settings.json when the live options
// differ from the last-saved record (an equal record is never rewritten).
void save_settings_if_changed();
// The unconditional save of the live options (the window's destruction).
bool save_live_settings();

// Live options that have no place in the application object.
extern bool show_welcome;
std::vector<std::string>& recent_files();

}  // namespace zelkor
