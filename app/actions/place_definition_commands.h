// The place definition (the one the Place Component tool places): stepping it with [ and ],
// cycling its category and deleting it. Each writes one status line; the category and the
// deletion are one undo step each through the window's history. UI thread only; they act on
// the application object.
#pragma once

namespace zelkor {

// [ and ] while the Place Component tool is active: the next or previous definition (with
// none, the choice between doors and windows).
void step_place_definition(int delta);
// The place definition's category to the next of none, doors, windows, railings, stairs,
// sanitary.
void do_cycle_definition_category();
// Deletes the place definition unless an instance shows it.
void do_delete_place_definition();

}  // namespace zelkor
