// The Wex menu commands (tags shown or hidden together, selection by material, the
// material-replacement pick, textures removed, the file clean-up levels, the common tags and
// custom line groups), the display modes, the size read-out and the small visibility items
// of the same menu, and the Panel menu's quick turns.
// Each edit is one undo step. UI thread only; each is one pass over the document.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zelkor {

struct AppState;
struct SceneNode;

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

// The selected nodes without null entries, and without the open container when WITHOUT_OPEN.
std::vector<SceneNode*> listed_nodes(const AppState& state, bool without_open);
// The Panel menu's quick turn of the selected nodes about AXIS (0 X, 1 Y, 2 Z) by ANGLE
// degrees, of copies with COPY (the copies become the selection), as one undo step; true
// when something turned. ARGUMENTS is the command table's "axis, angle, copy".
bool do_quick_rotate(int axis, float angle, bool copy);
void do_quick_rotate(const std::string& arguments);

}  // namespace zelkor
