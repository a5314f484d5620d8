// What the site, board and part handlers share: the refusal while a group is open and the
// refresh after an edit. UI thread only.
#pragma once
#include <string_view>

namespace zelkor {

struct AppState;

// True, with the status written, while a group or component is open: its selected ids
// belong to its own mesh, and COMMAND's engine would read them in the root model's mesh.
bool refused_while_group_open(AppState& state, std::string_view command);
// Rebuilds the inference cache from the edited mesh and asks for a redraw.
void refresh_edited_view(AppState& state);

}  // namespace zelkor
