// The Joined Push Pull prompt of the main window (typed prompt kind 26): opening it in a
// mode, the click on empty space that pushes the faces again or ends the prompt, and Esc.
// Each push is one undoable command through the history.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "generators/jpp_modes.h"
#include "platform/gui/backend.h"

namespace zelkor {

inline constexpr std::int32_t kJppPromptKind = 26;

// The one tool state of the window, what the last run used and the history's stamp right
// after the last successful run.
struct JppSession {
    JppToolState state;
    JppLastParams last;
    std::uint64_t commit_stamp = 0;
};
JppSession& jpp_session();
void reset_jpp_session();

// Commands 3600-3606: switches to Select, closes an open typed prompt, starts MODE on the
// faces a command acts on and opens the prompt.
void start_jpp(std::int32_t mode);
// Command 3607: the seven modes as a popup at the cursor; the chosen one starts.
void show_jpp_mode_menu(gui::WindowId window);
// The prompt's status text.
std::string jpp_prompt_status();

// Runs one push on FACES in the edited mesh through the history. On success the faces and
// parameters are remembered, the repeat armed, dead faces leave the selection and the
// prompt is refreshed; on failure the status names the mode's code and the reason.
bool commit_jpp(const JppParams& params, const std::vector<std::uint32_t>& faces);
// Applies a click's request to the session's faces; false when nothing ran.
bool run_joined_push_pull(const JppEmptyClick& request);
// Enter in the prompt: reads the typed offset (and Round's segments) and pushes the
// faces, replacing the last push when the repeat is armed and the faces are the same.
void apply_jpp_typed_offset();
// Undoes the last push while it is still the newest history entry.
void undo_last_jpp();

// Left button down in the viewport (point in viewport coordinates) while the prompt is
// open and the Select tool is active, on nothing: true when the prompt took the click.
bool jpp_prompt_press(gui::WindowId window, std::array<std::int32_t, 2> p);
// Esc while the prompt is open: clears the typed text, else takes the last push back,
// else closes the prompt. False when the prompt is not open.
bool jpp_escape();

}  // namespace zelkor
