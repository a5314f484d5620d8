// The task dialog: a modal warning over the owner window with a main instruction, a content
// text, the program's own buttons and Cancel (Esc and the close box cancel). The GTK backend
// installs its runner when it starts; without a runner there is no task dialog and callers
// ask with a message box instead. Tests install a scripted runner.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/messages.h"

namespace zelkor::gui {

struct TaskDialogSpec {
    std::string title;
    std::string main_instruction;
    std::string content;
    std::vector<std::pair<int, std::string>> buttons;  // (id, label), shown before Cancel
    int default_button = 0;                            // the id Enter presses
};

// Runs the dialog over OWNER: true with the pressed button's id (IDCANCEL for Cancel, Esc
// and the close box) in PRESSED.
using TaskDialogRunner = std::function<bool(WindowId owner, const TaskDialogSpec& spec, int& pressed)>;

// TaskDialogIndirect: false, PRESSED untouched, when no runner is installed.
bool task_dialog(WindowId owner, const TaskDialogSpec& spec, int& pressed);
// Installs RUNNER (an empty one removes it).
void set_task_dialog_runner(TaskDialogRunner runner);

}  // namespace zelkor::gui
