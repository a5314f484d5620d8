// What the command files share: the soften command, run both by name and from the
// window's own commands. UI thread only.
#pragma once
#include "app/app_state.h"

namespace zelkor::command_detail {

// Soften at the stored angle among the selected edges and the edges around the target faces;
// with none of either, over the whole edited mesh. One undo step.
void soften_edges_command();

}  // namespace zelkor::command_detail
