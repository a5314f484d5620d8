/*
 * Carries the user's preferences between three forms: the text of settings.json, a Settings
 * record, and the live options in the application object plus the two kept here. Tables of member
 * pointers drive reading, writing, capturing and applying alike, so an option in a table passes
 * through all four loops. Start-up loads the file into the last-saved record and applies it. Later
 * saves capture the live options, compare them with that record and replace it only once the file
 * is written.
 */
#include "app/document/settings_store.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "app/app_state.h"
#include "app/services/toolbar_layout.h"
#include "app/document/update_settings.h"
#include "core/foundation/json.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zelkor {

bool show_welcome = true;

// Built on the first call, so it doesn't depend on the initialization order of other globals. The
// order is newest first, and capture_settings joins the entries just as they stand.
std::vector<std::string>& recent_files() {
    static std::vector<std::string> files;
    return files;
}

// Holds the defaults until load_startup_settings fills it; after that it changes only when a save
// succeeds.
Settings& last_saved_settings() {
    static Settings record;
    return record;
}

namespace {

// A settings file is a few kilobytes; anything far larger is not ours.
constexpr std::size_t kMaxSettingsBytes = std::size_t{1} << 20;

// Each key with its record field and the live option of the same meaning.
struct FlagKey {
    const char* key;
    bool Settings::*field;
    bool AppState::*live;
};
// Both limits are inclusive and are enforced only when JSON is read; capture and apply copy the
// value as it is.
struct IntKey {
    const char* key;
    std::int32_t Settings::*field;
    std::int32_t AppState::*live;
    std::int32_t low, high;
};
struct FloatKey {
    const char* key;
    float Settings::*field;
    float AppState::*live;
    float low, high;
};
struct TextKey {
    const char* key;
    std::string Settings::*field;
    std::string AppState::*live;
};

// One name gives the JSON key and both member names. Renaming a member therefore renames its key
// too, and the value stored under the old key is no longer found.
#define ZELKOR_SETTING(name) #name, &Settings::name, &AppState::name

// Record order; the file lists the keys in this order.
constexpr FlagKey kFlags[] = {
    {ZELKOR_SETTING(large_tool_set)},       {ZELKOR_SETTING(tray_docked)},
    {ZELKOR_SETTING(scene_tabs)},           {ZELKOR_SETTING(model_hud)},
    {ZELKOR_SETTING(divodavu_segmented)},   {ZELKOR_SETTING(divodavu_soft_smooth)},
    {ZELKOR_SETTING(world_axes)},           {ZELKOR_SETTING(scale_figure)},
    {ZELKOR_SETTING(show_edges)},           {ZELKOR_SETTING(guides_visible)},
    {ZELKOR_SETTING(dims_visible)},         {ZELKOR_SETTING(beauty)},
    {ZELKOR_SETTING(tray_instructor_open)}, {ZELKOR_SETTING(tray_entity_open)},
    {ZELKOR_SETTING(tray_materials_open)},  {ZELKOR_SETTING(tray_components_open)},
    {ZELKOR_SETTING(tray_styles_open)},     {ZELKOR_SETTING(tray_shadows_open)},
    {ZELKOR_SETTING(tray_fog_open)},        {ZELKOR_SETTING(tray_soften_open)},
    {ZELKOR_SETTING(tray_inspector_open)},  {ZELKOR_SETTING(tray_tags_open)},
    {ZELKOR_SETTING(tray_layers_open)},     {ZELKOR_SETTING(tray_scenes_open)},
    {ZELKOR_SETTING(tray_outliner_open)},   {ZELKOR_SETTING(tray_model_info_open)},
    {ZELKOR_SETTING(developer_info)},
};
// A flag added to or removed from the table stops the build here until the count is changed too;
// the line count promised for the file text changes with it.
static_assert(std::size(kFlags) == 27);
constexpr IntKey kInts[] = {
    {ZELKOR_SETTING(ssaa), 1, 4},
    {ZELKOR_SETTING(shape_segments), 3, 256},
    {ZELKOR_SETTING(arc_segments), 2, 256},
    {ZELKOR_SETTING(pathtrace_samples), 1, 4096},
    {ZELKOR_SETTING(light_preset), 0, 4},
};
// soften_angle_deg is read, captured and applied through this table, but the writer skips it in
// the loop and puts it at the end of the file.
constexpr FloatKey kFloats[] = {
    {ZELKOR_SETTING(fog), 0.0f, 1.0f},
    {ZELKOR_SETTING(vignette), 0.0f, 1.0f},
    {ZELKOR_SETTING(exposure), 0.05f, 8.0f},
    {ZELKOR_SETTING(soften_angle_deg), 0.0f, 180.0f},
    {ZELKOR_SETTING(scene_transition_s), 0.0f, 60.0f},
    {ZELKOR_SETTING(scene_delay_s), 0.0f, 60.0f},
};
// Kept out of kFlags because its line comes after the floats in the file, not among the other
// flags.
constexpr FlagKey kSceneLoop = {ZELKOR_SETTING(scene_loop)};
constexpr TextKey kLateTexts[] = {
    {ZELKOR_SETTING(last_dir_model)},
    {ZELKOR_SETTING(last_dir_import)},
    {ZELKOR_SETTING(last_dir_export)},
};

#undef ZELKOR_SETTING

// Indexed by the Workspace value, so the order must match the enum. A new workspace also needs the
// literal 4 raised in both the reader and the writer.
constexpr const char* kWorkspaceNames[] = {"all", "architecture", "furniture", "modelling"};

// A number or a string under the key, such as 1 or "true", leaves the field as it was.
void read_flag(const JsonValue& root, const FlagKey& k, Settings& r) {
    if (const JsonValue* v = json_member(root, k.key); v && v->is_bool()) r.*k.field = v->boolean;
}

// VALUE goes in verbatim, so text must pass through json_quoted first. LAST leaves out the comma,
// which JSON doesn't allow before the closing brace.
void write_line(std::string& out, const char* key, std::string_view value, bool last = false) {
    out += "  \"";
    out += key;
    out += "\": ";
    out += value;
    out += last ? "\n" : ",\n";
}

std::string json_quoted(std::string_view text) { return "\"" + json_escape_string(text) + "\""; }

// "%g": six significant digits, shortest of fixed and scientific, no trailing zeros.
std::string float_text(float value) {
    // Six digits with sign, point and exponent fit easily in 64 characters, so the error code
    // isn't looked at. The float 0.1f, which is 0.10000000149 as a double, comes out as "0.1".
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

}  // namespace

std::string settings_path() {
    const std::string folder = app_data_folder();
    return folder.empty() ? std::string() : (std::filesystem::path(folder) / "settings.json").string();
}

std::vector<std::string> split_bar_list(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('|', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) out.emplace_back(text.substr(start, end - start));
        // When no bar is left, END is the text size, so START passes it and the loop ends. "a||b"
        // gives "a" and "b".
        start = end + 1;
    }
    return out;
}

std::string push_recent_file(std::string_view list, std::string_view path, int count) {
    // A path holding a bar would come back from split_bar_list as two entries.
    if (path.empty() || path.find('|') != std::string_view::npos) return std::string(list);
    // With list "a|b|c", path "b" and count 3, the entries become b, a, c and the result is
    // "b|a|c".
    std::vector<std::string> entries{std::string(path)};
    for (std::string& e : split_bar_list(list))
        if (e != path) entries.push_back(std::move(e));
    std::string out;
    for (int i = 0; i < static_cast<int>(entries.size()) && i < count; ++i) {
        if (i) out += '|';
        out += entries[static_cast<std::size_t>(i)];
    }
    return out;
}

bool apply_settings_json(std::string_view text, Settings& record) {
    if (text.empty()) return false;
    JsonValue root;
    if (!json_parse(text, root) || !root.is_object()) return false;
    if (const JsonValue* v = json_member(root, "workspace"); v && v->is_string())
        for (int i = 0; i < 4; ++i)
            if (v->string == kWorkspaceNames[i]) record.workspace = static_cast<Workspace>(i);
    // The layout text is taken unparsed; apply_settings parses it.
    if (const JsonValue* v = json_member(root, "toolbars"); v && v->is_string()) record.toolbars = v->string;
    for (const FlagKey& k : kFlags) read_flag(root, k, record);
    for (const IntKey& k : kInts) {
        const JsonValue* v = json_member(root, k.key);
        // A value that isn't finite leaves the field alone instead of going to a limit. Finite
        // ones are clamped: an ssaa of 9 becomes 4 and 0 becomes 1.
        if (!v || !v->is_number() || !std::isfinite(v->number)) continue;
        const int n = json_int_member(root, k.key, record.*k.field);
        record.*k.field = n < k.low ? k.low : n > k.high ? k.high : n;
    }
    for (const FloatKey& k : kFloats) {
        const JsonValue* v = json_member(root, k.key);
        // NaN must be refused here, because it fails every comparison and would pass through the
        // clamps below into the record.
        if (!v || !v->is_number() || std::isnan(v->number)) continue;
        // Beyond single precision reads as its largest value.
        constexpr double kMax = std::numeric_limits<float>::max();
        // Converting a double beyond the float range is undefined, so it is cut first. An exposure
        // of 1e300 becomes the largest float and then 8.
        const double d = v->number > kMax ? kMax : v->number < -kMax ? -kMax : v->number;
        const float f = static_cast<float>(d);
        record.*k.field = f < k.low ? k.low : f > k.high ? k.high : f;
    }
    read_flag(root, kSceneLoop, record);
    if (const JsonValue* v = json_member(root, "show_welcome"); v && v->is_bool()) record.show_welcome = v->boolean;
    if (const JsonValue* v = json_member(root, "recent_files"); v && v->is_string()) {
        const std::vector<std::string> pieces = split_bar_list(v->string);
        std::string list;
        // Pushing from the oldest to the newest restores the order while dropping repeats and
        // cutting the tail: "a|b|a" becomes "a|b", and of ten different paths the two oldest fall
        // out.
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) list = push_recent_file(list, *it, kMaxRecentFiles);
        record.recent_files = list;
    }
    for (const TextKey& k : kLateTexts)
        if (const JsonValue* v = json_member(root, k.key); v && v->is_string()) record.*k.field = v->string;
    return true;
}

std::string settings_json_text(const Settings& r) {
    std::string out = "{\n";
    const auto ws = static_cast<std::int32_t>(r.workspace);
    // The range test keeps a workspace value outside the enum from indexing past the table.
    write_line(out, "workspace", json_quoted(ws >= 0 && ws < 4 ? kWorkspaceNames[ws] : ""));
    write_line(out, "toolbars", json_quoted(r.toolbars));
    for (const FlagKey& k : kFlags) write_line(out, k.key, r.*k.field ? "true" : "false");
    for (const IntKey& k : kInts) write_line(out, k.key, std::to_string(r.*k.field));
    for (const FloatKey& k : kFloats)
        if (k.field != &Settings::soften_angle_deg) write_line(out, k.key, float_text(r.*k.field));
    write_line(out, "scene_loop", r.scene_loop ? "true" : "false");
    write_line(out, "show_welcome", r.show_welcome ? "true" : "false");
    write_line(out, "recent_files", json_quoted(r.recent_files));
    for (const TextKey& k : kLateTexts) write_line(out, k.key, json_quoted(r.*k.field));
    write_line(out, "soften_angle_deg", float_text(r.soften_angle_deg), true);
    out += "}\n";
    return out;
}

Settings load_settings(const std::string& path) {
    Settings record;
    if (path.empty()) return record;
    std::string text;
    if (!platform::read_file(path, text, kMaxSettingsBytes)) return Settings{};
    // The result can be ignored: on failure the record is untouched and still holds the defaults.
    apply_settings_json(text, record);
    return record;
}

bool save_settings(const std::string& path, const Settings& record) {
    if (path.empty()) return false;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        // This check decides, not the error from the creation, so a folder that already exists is
        // fine. A bare file name has no parent and skips the step.
        if (!std::filesystem::is_directory(folder, ec)) return false;
    }
    return platform::write_file_atomic(path, settings_json_text(record)).ok;
}

namespace {

std::string join_bar_list(const std::vector<std::string>& entries) {
    std::string out;
    for (const std::string& e : entries) {
        if (!out.empty()) out += '|';
        out += e;
    }
    return out;
}

}  // namespace

Settings capture_settings() {
    const AppState& s = app();
    Settings r;
    r.workspace = s.workspace;
    r.toolbars = s.toolbar_layout.to_text();
    for (const FlagKey& k : kFlags) r.*k.field = s.*k.live;
    for (const IntKey& k : kInts) r.*k.field = s.*k.live;
    // Values outside 1 to 4 become 0 here, whereas the reader would clamp 7 to 4.
    if (r.light_preset < 1 || r.light_preset > 4) r.light_preset = 0;
    for (const FloatKey& k : kFloats) r.*k.field = s.*k.live;
    r.scene_loop = s.scene_loop;
    r.show_welcome = show_welcome;
    r.recent_files = join_bar_list(recent_files());
    for (const TextKey& k : kLateTexts) r.*k.field = s.*k.live;
    return r;
}

void apply_settings(const Settings& r) {
    AppState& s = app();
    s.workspace = r.workspace;
    // capture_settings turns the layout back into text. If that differs from the text read, the
    // next change check sees a difference and writes the file.
    s.toolbar_layout = parse_toolbar_layout(r.toolbars);
    for (const FlagKey& k : kFlags) s.*k.live = r.*k.field;
    for (const IntKey& k : kInts) s.*k.live = r.*k.field;
    for (const FloatKey& k : kFloats) s.*k.live = r.*k.field;
    s.scene_loop = r.scene_loop;
    show_welcome = r.show_welcome;
    recent_files() = split_bar_list(r.recent_files);
    for (const TextKey& k : kLateTexts) s.*k.live = r.*k.field;
}

// Must come before any save: a save writes the live options, which would replace the stored
// preferences before they had been read.
void load_startup_settings() {
    last_saved_settings() = load_settings(settings_path());
    apply_settings(last_saved_settings());
    load_update_settings();
}

void save_settings_if_changed() {
    // Comes first because the early return for an unchanged record would otherwise skip it.
    save_update_settings_if_changed();
    Settings now = capture_settings();
    if (now == last_saved_settings()) return;
    // A failed save leaves the old record in place, so the next call finds the difference again
    // and retries.
    if (save_settings(settings_path(), now)) last_saved_settings() = std::move(now);
}

// Writes settings.json only; update.json isn't touched.
bool save_live_settings() {
    Settings now = capture_settings();
    if (!save_settings(settings_path(), now)) return false;
    last_saved_settings() = std::move(now);
    return true;
}

}  // namespace zelkor
