// Delete Guides (the edited mesh's guides) and Clear Dimensions (the model's dimensions):
// each one undo step with its count on the status line. UI thread only; they act on the
// application object.
#pragma once

namespace zelkor {

void do_clear_guides();
void do_clear_dimensions();

}  // namespace zelkor
