// The tool object of each kind, made when the tool switcher activates it.
#pragma once
#include <memory>

#include "app/actions/tool.h"

namespace zelkor {

// The tool object of a kind (null for a number outside the table).
std::unique_ptr<Tool> make_tool(ToolKind kind);

}  // namespace zelkor
