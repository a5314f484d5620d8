#include "app/persistence_services.h"

#include <cmath>
#include <filesystem>

#include "app/app_state.h"
#include "app/update_services.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zelkor {

bool show_welcome = true;

std::vector<std::string>& recent_files() {
    static std::vector<std::string> files;
    return files;
}

Settings& last_saved_settings() {
    static Settings s;
    return s;
}

bool Settings::operator==(const Settings& other) const {
    return json_to_string(values, 0) == json_to_string(other.values, 0);
}

std::string settings_path() {
    auto dir = platform::user_dir(platform::UserDir::Config, false);
    return dir ? (*dir / "settings.json").string() : std::string();
}

Settings load_settings(const std::string& path) {
    Settings s;
    std::string text;
    JsonValue v;
    // A settings file is small; anything beyond 4 MiB is not ours.
    if (!path.empty() && platform::read_file(path, text, 4u << 20) && json_parse(text, v) && v.is_object())
        s.values = std::move(v);
    return s;
}

bool save_settings(const Settings& settings, const std::string& path) {
    if (path.empty()) return false;
    const auto folder = std::filesystem::path(path).parent_path();
    if (!platform::user_dir(platform::UserDir::Config, true) && !std::filesystem::is_directory(folder))
        return false;
    return static_cast<bool>(platform::write_file_atomic(path, json_to_string(settings.values, 2) + "\n"));
}

namespace {

struct BoolKey {
    const char* key;
    bool AppState::*member;
};
struct FloatKey {
    const char* key;
    float AppState::*member;
};
struct IntKey {
    const char* key;
    std::int32_t AppState::*member;
};

constexpr BoolKey kBoolKeys[] = {
    {"large_tool_set", &AppState::large_tool_set},
    {"world_axes", &AppState::world_axes},
    {"scale_figure", &AppState::scale_figure},
    {"tray_docked", &AppState::tray_docked},
    {"scene_tabs", &AppState::scene_tabs},
    {"model_hud", &AppState::model_hud},
    {"tray_instructor_open", &AppState::tray_instructor_open},
    {"tray_entity_open", &AppState::tray_entity_open},
    {"tray_materials_open", &AppState::tray_materials_open},
    {"tray_components_open", &AppState::tray_components_open},
    {"tray_styles_open", &AppState::tray_styles_open},
    {"tray_shadows_open", &AppState::tray_shadows_open},
    {"tray_fog_open", &AppState::tray_fog_open},
    {"tray_soften_open", &AppState::tray_soften_open},
    {"tray_inspector_open", &AppState::tray_inspector_open},
    {"scene_loop", &AppState::scene_loop},
    {"tray_tags_open", &AppState::tray_tags_open},
    {"tray_layers_open", &AppState::tray_layers_open},
    {"tray_scenes_open", &AppState::tray_scenes_open},
    {"tray_outliner_open", &AppState::tray_outliner_open},
    {"tray_model_info_open", &AppState::tray_model_info_open},
    {"developer_info", &AppState::developer_info},
    {"beauty", &AppState::beauty},
    {"guides_visible", &AppState::guides_visible},
    {"dims_visible", &AppState::dims_visible},
    {"show_edges", &AppState::show_edges},
};
constexpr FloatKey kFloatKeys[] = {
    {"fog", &AppState::fog},
    {"soften_angle_deg", &AppState::soften_angle_deg},
    {"scene_transition_s", &AppState::scene_transition_s},
    {"scene_delay_s", &AppState::scene_delay_s},
    {"vignette", &AppState::vignette},
    {"exposure", &AppState::exposure},
};
constexpr IntKey kIntKeys[] = {
    {"light_preset", &AppState::light_preset},
    {"ssaa", &AppState::ssaa},
    {"pathtrace_samples", &AppState::pathtrace_samples},
    {"shape_segments", &AppState::shape_segments},
    {"arc_segments", &AppState::arc_segments},
};
constexpr const char* kWorkspaceNames[] = {"all", "architecture", "furniture", "modelling"};

std::string join_recent() {
    std::string out;
    for (const auto& f : recent_files()) {
        if (!out.empty()) out += '|';
        out += f;
    }
    return out;
}

}  // namespace

void capture_settings(Settings& settings) {
    const AppState& s = app();
    JsonMembers m;
    const int ws = static_cast<int>(s.workspace);
    m["workspace"] = json_string(kWorkspaceNames[ws >= 0 && ws < 4 ? ws : 0]);
    for (const auto& k : kBoolKeys) m[k.key] = json_bool(s.*k.member);
    for (const auto& k : kFloatKeys) m[k.key] = json_number(s.*k.member);
    for (const auto& k : kIntKeys) m[k.key] = json_number(s.*k.member);
    m["show_welcome"] = json_bool(show_welcome);
    m["recent_files"] = json_string(join_recent());
    settings.values = json_object(std::move(m));
}

void apply_settings(const Settings& settings) {
    AppState& s = app();
    const JsonValue& v = settings.values;
    if (const JsonValue* w = json_member(v, "workspace"); w && w->is_string())
        for (int i = 0; i < 4; ++i)
            if (w->string == kWorkspaceNames[i]) s.workspace = static_cast<Workspace>(i);
    for (const auto& k : kBoolKeys)
        if (const JsonValue* b = json_member(v, k.key); b && b->is_bool()) s.*k.member = b->boolean;
    for (const auto& k : kFloatKeys)
        if (const JsonValue* n = json_member(v, k.key); n && n->is_number() && std::isfinite(n->number) &&
                                                         std::abs(n->number) < 1e30)
            s.*k.member = static_cast<float>(n->number);
    for (const auto& k : kIntKeys)
        if (const JsonValue* n = json_member(v, k.key);
            n && n->is_number() && n->number >= -2147483648.0 && n->number <= 2147483647.0)
            s.*k.member = static_cast<std::int32_t>(n->number);
    if (const JsonValue* b = json_member(v, "show_welcome"); b && b->is_bool()) show_welcome = b->boolean;
    if (const JsonValue* r = json_member(v, "recent_files"); r && r->is_string()) {
        recent_files().clear();
        std::string item;
        for (char c : r->string + "|") {
            if (c == '|') {
                if (!item.empty()) recent_files().push_back(item);
                item.clear();
            } else {
                item.push_back(c);
            }
        }
    }
}

void load_startup_settings() {
    last_saved_settings() = load_settings(settings_path());
    apply_settings(last_saved_settings());
    load_update_settings();
}

void save_settings_if_changed() {
    save_update_settings_if_changed();
    Settings now;
    capture_settings(now);
    if (!(now == last_saved_settings()) && save_settings(now, settings_path())) last_saved_settings() = now;
}

void autosave_tick(gui::WindowId, int) {}
bool autosave_running() { return false; }
void finish_autosave(gui::WindowId) {}
void join_background_save() {}
std::uint64_t pending_background_save() { return 0; }
bool offer_recovery(gui::WindowId) { return false; }

bool write_recovery_copies(gui::WindowId, int, const std::string&, std::string* error) {
    if (!app().modified) return true;
    if (error) *error = "Recovery copies cannot be written yet.";
    return false;
}

void discard_autosave_files() {}

bool update_check_due(const UpdateCheckRecord& record, std::int64_t now, std::int64_t interval) {
    if (record.last_check_unix == 0 || record.last_check_unix > now || !record.last_check_ok) return true;
    return now - record.last_check_unix >= interval;
}

}  // namespace zelkor
