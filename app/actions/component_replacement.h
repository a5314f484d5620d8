// The armed component replacement: the selected component instances are armed, and the
// next click on a component instance replaces every armed one by an instance of its
// definition, as one undo step; Esc disarms. The armed instances are kept in the edit
// state of the application object. UI thread only.
#pragma once

namespace zelkor {

struct SceneNode;

// Arms the replacement of the selected component instances.
void do_wex_replace_components();
// The left press at viewport pixel (X, Y) that follows: false when no replacement is armed
// (the click goes on); true otherwise (the click is taken). A hit on a component instance
// (the top-level node under the cursor) disarms and replaces every armed instance by an
// instance of its definition; any other hit is swallowed and the replacement stays armed.
bool do_replace_component(int x, int y);
// The same with the top-level node HIT already picked (null for nothing under the cursor).
bool replace_component_with(SceneNode* hit);
// Esc while a replacement is armed: disarms it; false when none was armed.
bool cancel_component_replacement();

}  // namespace zelkor
