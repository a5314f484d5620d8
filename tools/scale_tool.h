// The Scale tool object: its kind and no gesture of its own. Every press of the Scale tool
// goes to the window's grip handling (a grip starts a grip scale, an entity under the cursor
// becomes the selection, empty ground starts nothing), and typed factors to its typed-value
// handler; the status texts are the grip handling's too, so the object has no prompt.
#pragma once
#include <string>

#include "tools/tool.h"

namespace zelkor {

class ScaleTool : public Tool {
  public:
    ToolKind kind() const override { return kToolScale; }
    void on_click(ToolContext&, const Vec3&) override {}
    std::string prompt() const override { return {}; }
};

}  // namespace zelkor
