/*
 * Forwards the view's placement requests to registered function pointers, each checked for null
 * first.
 */
#include "app/view/viewport_placement.h"

namespace zelkor {

namespace {
// Constant-initialised, so no later static initialiser can overwrite a source set during start-up.
constinit ViewportPlacementSource g_source{};
}  // namespace

void set_viewport_placement_source(const ViewportPlacementSource& source) { g_source = source; }

std::int32_t viewport_top() { return g_source.top ? g_source.top() : 0; }

void invalidate_viewport_status_row(gui::WindowId window) {
    if (g_source.invalidate_status_row) g_source.invalidate_status_row(window);
}

void refit_viewport(gui::WindowId window) {
    if (g_source.fit_to_client) g_source.fit_to_client(window);
}

}  // namespace zelkor
