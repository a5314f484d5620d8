// Match Photo in the window: the grips the user drags along the photo's edges, the typed
// eye height, the solve that moves the view camera there, and keeping or cancelling the
// match (the record and what the view and the scenes read of it are view/matched_photo's).
// The vanishing-point mathematics is core/view/photo_match's. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/view/matched_photo.h"
#include "core/image/image.h"
#include "core/view/photo_match.h"
#include "platform/gui/messages.h"

namespace zelkor {

// Starts editing a new photo (decoded from PATH) with the grips at their default places;
// the camera to return to is saved unless editing is already under way.
void start_match_photo(const std::string& path, Image photo);
// Keeps the view the session started from, for Esc to go back to.
void remember_view_before_match(MatchPhotoState& state);

// Solves the camera from the grips and the eye height and moves the view there; the
// status line gets the result or the solver's refusal (the camera then stays).
void update_match_photo();
// Ends editing: KEEP with a valid solve shows the photo (and updates the scene being
// edited as one undo step); otherwise the camera before matching comes back.
void finish_match_photo(bool keep);

// What the window hands Match Photo while it is edited; each true when it took the event.
bool match_photo_press(std::int32_t x, std::int32_t y);
bool match_photo_drag(std::int32_t x, std::int32_t y);
bool match_photo_release();
bool match_photo_char(char32_t ch);
// Enter, Esc and every other key while editing (all of them end here).
bool match_photo_key(std::uint32_t key);

// Match New Photo: a photo file starts (or restarts) Match Photo with the grips at
// their default places; Edit Matched Photo edits the photo of the current view again.
void do_match_new_photo(gui::WindowId window);
void do_edit_matched_photo();

}  // namespace zelkor
