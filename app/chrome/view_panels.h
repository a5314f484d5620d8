// The tray's view-option panels: Styles (face style and the "Show" toggles), Fog, Shadows
// (the switch, time and date sliders and the lighting presets) and Soften Edges (the
// angle choices, the current angle and the button that applies the typed or chosen angle).
// They paint the current values and record their clickable areas; the tray input changes
// the values. UI thread only.
#pragma once
#include "app/chrome/tray_widgets.h"

namespace zelkor {

// 0 wireframe, 1 hidden line, 3 x-ray, 4 monochrome, else 2 shaded (the first flag set wins).
int current_face_style();

void paint_styles_panel(PanelCursor& p);
void paint_fog_panel(PanelCursor& p);
void paint_shadows_panel(PanelCursor& p);
void paint_soften_panel(PanelCursor& p);

}  // namespace zelkor
