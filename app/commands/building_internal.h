// What the building generator commands share besides the site and board handlers' refusal and
// refresh: the status line bounded as the commands' fixed buffers bound it.
#pragma once
#include <cstddef>
#include <string>

namespace zelkor::command_detail {

// TEXT as the status line, at most CHARS - 1 UTF-16 units, cut between code points.
void set_status_bounded(const std::string& text, std::size_t chars);

}  // namespace zelkor::command_detail
