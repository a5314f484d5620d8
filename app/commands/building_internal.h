// What the building generator commands share: the refusal while a group is open, the status
// line bounded as the commands' fixed buffers bound it, and the refresh after a build.
#pragma once
#include <cstddef>
#include <string>

namespace zelkor::command_detail {

// While a group or component is open the selected ids are the open mesh's, but these
// commands build on the root mesh: true after writing COMMAND's refusal when one is open.
bool refuse_while_group_open(const char* command);
// TEXT as the status line, at most CHARS - 1 UTF-16 units, cut between code points.
void set_status_bounded(const std::string& text, std::size_t chars);
// The inference cache rebuilt for the edited mesh, and a redraw.
void refresh_after_build();

}  // namespace zelkor::command_detail
