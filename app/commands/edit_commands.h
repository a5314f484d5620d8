// The window's edit commands on faces and on the selection as a whole: the face clipboard
// (Copy, Cut, Paste, Paste In Place), Delete and its key, Hide, Unhide and Unhide Last, the
// hide-around toggle, Isolate, Deep Unhide All and placing an instance of the place
// definition. Each runs its edit as one undo step through the window's history and writes
// one status line; a refusal leaves the model and the history as they were. UI thread only;
// they act on the application object. The group's handler table (add_edit_handlers) is here too.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/actions/definition_actions.h"
#include "app/selection/inference_refresh.h"
#include "app/document/run_command.h"
#include "app/selection/window_selection.h"
#include "core/commands/command.h"

namespace zelkor {

struct AppState;
struct ComponentDefinition;
class Mesh;
struct SceneNode;

// A status line printed from FORMAT (at most 255 bytes).
template <class... Values>
std::string printed(const char* format, Values... values) {
    char buf[256];
    std::snprintf(buf, sizeof buf, format, values...);
    return buf;
}

// Whether a command's result field says it did something: a set flag, a non-empty list.
inline bool did_something(bool flag) { return flag; }
template <class T>
bool did_something(const std::vector<T>& list) {
    return !list.empty();
}

// A command that the history keeps only when it did something: the result field FLAG, read
// right after its first run, tells whether it did (many commands leave their no-op test to
// the caller).
template <class C, auto Flag>
class RecordedIf : public C {
  public:
    using C::C;
    bool is_noop() const override { return !did_something(this->*Flag) || C::is_noop(); }
};

// Builds the command, runs it through the window's history and hands it back (null when
// it threw; the status line then says why). A command that did nothing is not recorded but
// stays readable until the next command runs.
template <class C, auto Flag, class... Args>
C* run_recorded(AppState& state, Args&&... args) {
    return static_cast<C*>(
        run_command(state, std::make_unique<RecordedIf<C, Flag>>(std::forward<Args>(args)...)));
}


// The face clipboard.
void do_copy();
void do_cut();
void do_paste(bool in_place);

// Erases FACES from the edited mesh; VERB names the action in the status line ("Erased",
// "Deleted", "Cut"). True when faces were erased.
bool erase_selected_faces(const std::vector<std::uint32_t>& faces, const std::string& verb);

// Delete: the selected section plane, else the lone selected guide, else the faces, edges,
// unlocked groups and instances and curves together. False when nothing was selected.
bool do_delete_selection();
// The Delete key: Delete, else the point message, else every guide or every dimension.
void delete_key();

void hide_selection();
void unhide_selection();
void do_unhide_last();
// Hides everything around the selection, or shows again what the last press hid.
void do_toggle_hide_around();
void do_isolate();
void do_deep_unhide_all();

void do_place_instance();
// [ and ] while the Place Component tool is active: the next or previous definition (with
// none, the choice between doors and windows).
void step_place_definition(int delta);
// The place definition's category to the next of none, doors, windows, railings, stairs,
// sanitary.
void do_cycle_definition_category();
// Deletes the place definition unless an instance shows it.
void do_delete_place_definition();

}  // namespace zelkor
