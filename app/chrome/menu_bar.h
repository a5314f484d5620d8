// The main window's menu bar: ten menus built whole from static lists and from the
// catalogues of this run (toolbars, sweep profiles, wall styles, toolset tables), the
// workspace rule that takes Site and Panel off the bar into the Window menu, and the
// two mnemonic passes over the finished bar. Check marks, greyed items and the changing
// labels are set when a popup opens (app/chrome/menu_state.h).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/toolbar_layout.h"
#include "generators/profile_catalog.h"
#include "generators/wall_styles.h"
#include "platform/gui/backend.h"

namespace zelkor {

enum class TopMenu : std::int32_t { File, Edit, View, Camera, Draw, Tools, Site, Panel, Window, Help };

// Whether MENU stands on the bar under WORKSPACE: only values 0-3 hide anything; Site
// shows for 0 and 1, Panel for 0 and 2.
bool top_menu_shown(TopMenu menu, std::int32_t workspace);
// Where the menus the workspace hides went ("Site moved to Window ▸ Site Menu"), with
// SEPARATOR between "Window" and the menus; "every menu is on the bar" when none is hidden.
std::string describe_workspace_menus(std::int32_t workspace, std::string_view separator);
// The user-facing name of a workspace value ("All Tools" for anything outside 1-3).
const char* workspace_name(std::int32_t workspace);

// Everything the bar reads besides its static lists.
struct MenuBarInputs {
    std::int32_t workspace = 0;
    ToolbarLayout toolbars;
    const std::vector<Profile>* profiles = nullptr;
    const std::vector<WallStyle>* wall_styles = nullptr;
    bool crash_reports = false;
};

// At most this many sweep profiles and wall styles are listed.
inline constexpr std::size_t kMenuProfileLimit = 32;
inline constexpr std::size_t kMenuWallStyleLimit = 29;

// The bar for INPUTS with both mnemonic passes run.
std::vector<gui::MenuItem> build_menu_bar(const MenuBarInputs& inputs);
// The "RoriDara Tools" popup's items, following the toolset's menu layout.
std::vector<gui::MenuItem> build_roridara_menu();
// The label of a wall style item: "%s (%.0f mm)", the thickness in whole millimetres
// written with a point whatever the locale, bounded to 159 UTF-16 units.
std::string wall_style_menu_label(const WallStyle& style);

// The sweep and handrail profiles of this run (assets/profiles/catalog.json), loaded on the
// first call only; empty for the rest of the process when that load failed.
const ProfileLibrary& profile_catalog();
// The wall style file under the asset folder.
std::string wall_styles_path();

// Reloads the wall style library (emptied when the file cannot be read), then builds
// the bar from the application state and the settings.
std::vector<gui::MenuItem> create_menu_bar();
// The same with the wall styles read from WALL_STYLES_FILE.
std::vector<gui::MenuItem> create_menu_bar(const std::string& wall_styles_file);

}  // namespace zelkor
