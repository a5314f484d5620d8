// What the chrome asks about the active tool and the model beside the tool kind tables: the
// active tool's prompt as wide text, and the model's top-level parts that the Align and
// Number parts commands work on.
#pragma once
#include <string>
#include <vector>

#include "tools/tool.h"

namespace zelkor {

struct SceneNode;

// The tool's prompt converted to UTF-16; empty without a tool.
std::u16string tool_prompt_text(const Tool* tool);

// The children of the open document's root node, in order, without null entries.
std::vector<SceneNode*> top_level_parts();

}  // namespace zelkor
