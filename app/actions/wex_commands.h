// The Wex menu commands (tags shown or hidden together, selection by material, the
// material-replacement pick, textures removed, the file clean-up levels, the common tags and
// custom line groups), the display modes, the size read-out and the small visibility items
// of the same menu.
// Each edit is one undo step. UI thread only; each is one pass over the document.
#pragma once
#include <cstdint>
#include <string>

namespace zelkor {

// The clean-up report: the removed components, tags and materials, the styles and the time.
std::string wex_rodorad_report(std::uint64_t components, std::uint64_t tags, std::uint64_t materials,
                               std::uint64_t styles, double seconds);

void do_wex_toggle_tags();
void do_wex_select_by_material();
void do_wex_replace_material();
void do_wex_monochrome();
// LEVEL 1 purges what nothing uses; 2 first deletes what the junk tags carry; 3 deletes what
// "ABF_Label" carries.
void do_wex_file_rodorad(std::int32_t level);
void do_wex_quick_tags();
void do_wex_custom_lines();

// MODE 0 drawing (label tags shown, axes on, shaded), 1 dimensions without materials
// (monochrome), 2 dimensions with materials.
void set_display_mode(std::int32_t mode);
// Flips the size read-out's mode (AppState::edit.size_hover_on).
void toggle_model_info_hover();
// The size read-out at viewport pixel (X, Y): the world box of the top-level node under the
// cursor, else the box of the one face under it on the mesh being edited, written as
// "Kích thước: W × D × H mm"; the status stays as it was when nothing measurable is there.
void show_selection_size(std::int32_t x, std::int32_t y);
void do_open_nesting_group();

}  // namespace zelkor
