// The recovery question as a dialog: "Zelkor closed unexpectedly." over the
// question, "Open" (100, the default) and "Discard" (101); Esc and the close
// box cancel, as does a dialog that cannot be shown.
#pragma once
#include <string>

#include "app/document/crash_recovery.h"

namespace zelkor {

RecoveryAnswer recovery_prompt_dialog(gui::WindowId window, const std::string& question);

}  // namespace zelkor
