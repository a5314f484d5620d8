// The Opening tool's kind defaults, which the console's joinery command applies too.
#include "tools/opening_tools.h"

namespace zelkor {

void OpeningTool::apply_kind_defaults() {
    const bool window = opening_kind == 1;
    width = window ? 1.2f : 0.9f;
    height = window ? 1.4f : 2.1f;
    sill = window ? 0.9f : 0.0f;
    joinery.glazed = window;
    joinery.sill = window;
}

}  // namespace zelkor
