/*
 * Keeps one process-wide runner and forwards each dialog request to it.
 */
#include "platform/gui/task_dialog.h"

namespace zelkor::gui {

namespace {
TaskDialogRunner& runner() {
    // Built on first use, so it is ready even during static initialisation.
    static TaskDialogRunner r;
    return r;
}
}  // namespace

bool task_dialog(WindowId owner, const TaskDialogSpec& spec, int& pressed) {
    return runner() && runner()(owner, spec, pressed);
}

void set_task_dialog_runner(TaskDialogRunner r) { runner() = std::move(r); }

}  // namespace zelkor::gui
