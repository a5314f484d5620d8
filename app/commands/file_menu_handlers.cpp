// New, open, save, import and export: the window's handlers of this group, and the
// two program commands beside them (the About box and the workspace switch).
#include "app/commands/file_menu_handlers.h"

#include "app/app_state.h"
#include "app/services/shell_state.h"
#include "app/document/document_export.h"
#include "app/document/document_files.h"
#include "app/document/document_import.h"
#include "app/commands/handler_groups.h"
#include "app/chrome/menu_bar.h"
#include "app/dialogs/dialogs.h"
#include "app/toolsets/image_placement.h"
#include "app/toolsets/match_photo_session.h"
#include "app/document/settings_store.h"

namespace zelkor {

namespace {

// The table argument "hwnd, true" / "hwnd, false" ("hwnd" alone: the background form).
bool background_argument(const std::string& argument) { return argument.find("false") == std::string::npos; }

}  // namespace

void show_about_box(gui::WindowId window) {
    backend().message_box(window, about_box_text(app().gpu_viewport), "About Zelkor", gui::MB_OK | gui::MB_ICONINFORMATION);
}

void set_workspace(gui::WindowId window, std::int32_t kind) {
    AppState& s = app();
    // The old value is kept because the new one has to be stored before the bar is built:
    // create_menu_bar takes no argument, so it can learn the workspace only from shared state.
    const Workspace previous = s.workspace;
    s.workspace = static_cast<Workspace>(kind);
    if (!backend().set_menu_bar(window, create_menu_bar())) {
        // Putting the old value back keeps the stored workspace in step with the bar that is still
        // on screen, and the early return skips the settings save.
        s.workspace = previous;
        s.status_text = "Workspace unchanged — the menu bar could not be rebuilt";
        return;
    }
    s.status_text = std::string("Workspace: ") + workspace_name(kind) + " — " + describe_workspace_menus(kind, " ▸ ");
    // Choosing the current workspace again still rebuilds the bar and goes on to the save; just
    // the status text differs.
    if (s.workspace == previous) s.status_text += " (unchanged)";
    save_settings_if_changed();
}

void add_document_handlers(HandlerTable& table) {
    using gui::WindowId;
    // All entries share one signature, so an entry that needs no window or argument ignores it.
    // The save entries read theirs through background_argument: "hwnd, false" gives false, while
    // "hwnd, true" and a bare "hwnd" give true. The demo model entry passes true for exactly "1".
    table.insert({
        {"do_new_document", [](WindowId, const std::string&) { do_new_document(); }},
        {"do_open", [](WindowId w, const std::string&) { do_open(w); }},
        {"do_save", [](WindowId w, const std::string& a) { do_save(w, background_argument(a)); }},
        {"do_save_as", [](WindowId w, const std::string& a) { do_save_as(w, background_argument(a)); }},
        {"do_save_copy_as", [](WindowId w, const std::string& a) { do_save_copy_as(w, background_argument(a)); }},
        {"do_import", [](WindowId w, const std::string&) { do_import(w); }},
        {"do_import_image", [](WindowId w, const std::string&) { do_import_image(w); }},
        {"do_match_new_photo", [](WindowId w, const std::string&) { do_match_new_photo(w); }},
        {"do_edit_matched_photo", [](WindowId, const std::string&) { do_edit_matched_photo(); }},
        {"do_export_model", [](WindowId w, const std::string&) { do_export_3d_model(w); }},
        {"do_export_dxf", [](WindowId w, const std::string&) { do_export_dxf(w); }},
        {"do_export_glb", [](WindowId w, const std::string&) { do_export_gltf(w); }},
        {"do_export_ply", [](WindowId w, const std::string&) { do_export_ply(w); }},
        {"do_export_stl", [](WindowId w, const std::string&) { do_export_stl(w); }},
        {"do_export_image", [](WindowId w, const std::string&) { do_export_2d_graphic(w, prompt_text); }},
        {"do_export_selection_obj", [](WindowId, const std::string&) { do_export_selection(); }},
        {"open_last_export", [](WindowId, const std::string&) { open_last_export(); }},
        {"do_load_demo_model", [](WindowId, const std::string& a) { do_load_demo_model(a == "1"); }},
        {"show_about_box", [](WindowId w, const std::string&) { show_about_box(w); }},
        {"set_workspace",
         [](WindowId w, const std::string& a) {
             // Just the last character counts, so "hwnd, 2" and "2" both give 2. The empty test
             // comes first because back() on an empty string is undefined.
             const char last = a.empty() ? '0' : a.back();
             // A last character outside 0 to 3 falls back to workspace 0: a bare "hwnd" ends in d
             // and gives 0.
             set_workspace(w, last >= '0' && last <= '3' ? last - '0' : 0);
         }},
    });
}

}  // namespace zelkor
