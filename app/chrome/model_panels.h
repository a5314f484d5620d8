// The tray's last three panels: Model Info (the model's counts, the length-unit chooser
// with 3.72 m written in each unit, the link to the Model Info dialog), Scenes (add and
// delete buttons and at most 16 scene rows, the current one highlighted) and the Outliner
// (the outliner text as indented lines; the lines' rectangle and height are left for the
// outliner click). UI thread only.
#pragma once
#include <string>

#include "app/chrome/tray_widgets.h"
#include "core/document/document.h"

namespace zelkor {

// The unit row's text: keyword + "   (3.72 m → " + 3.72 m in the unit + ")".
std::string length_unit_row_text(std::int32_t unit);

void paint_model_info_panel(PanelCursor& p);
void paint_scenes_panel(PanelCursor& p);
void paint_outliner_panel(PanelCursor& p);

}  // namespace zelkor
