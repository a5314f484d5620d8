// The Text tool's two starts: a click on empty sky pins a screen text to a place of the
// viewport (kept as fractions of its width and height), and a click that fixes a leader's
// anchor proposes a text from what was clicked (a vertex's coordinates, an edge's length,
// a group's or component's name, a face's area). Each costs one pick; UI thread only.
#pragma once
#include <cstdint>

namespace zelkor {

// Starts a screen text at the cursor when nothing lies under it; true when it did (the
// click ends there). FACE is the face under the cursor, -1 for none.
bool do_screen_text(std::int32_t face);
// After the Text tool's click: a suggestion for the label text when this click placed the
// anchor (HAD_ANCHOR: the anchor was placed before the click).
void suggest_label_text(bool had_anchor, std::int32_t face);

}  // namespace zelkor
