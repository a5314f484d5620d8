// The tray panels that list what the user picks or acts on row by row: Materials (a
// category selector and a grid of up to 24 swatches), Components (the definitions made in
// the model, then the library's, with thumbnails, paged), Solid Check (the eight defect
// classes with Fix buttons, the verdict and Re-scan), Tags (visibility boxes, the current
// tag, add, delete and rename) and Layers (the root mesh's face layers, with Developer Info
// only). Each paints from the cursor's y and records its areas. Materials paints at most 24
// swatches and Tags and Layers at most 12 rows whatever the lists hold; Components is linear
// in the definitions (its rows are cached images). UI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "app/actions/solid_check.h"
#include "app/chrome/tray_widgets.h"

namespace zelkor {

// The Materials grid's column count for a layout of WIDTH pixels: at least 1.
std::int32_t material_columns(std::int32_t width);
// The component row's cache key before its size, scale, font and border parts.
std::string component_row_key(const std::string& id, const std::string& text, bool selected,
                              bool hovered, bool thumbnail, std::int32_t size);
// The row text of a definition: its name (its id in angle brackets when the name is empty,
// "<unnamed>" when both are), then "  (category)" when it has one.
std::string component_row_text(const std::string& name, const std::string& id,
                               const std::string& category);

void paint_materials_panel(PanelCursor& p);
void paint_components_panel(PanelCursor& p);
void paint_solid_check_panel(PanelCursor& p);
void paint_tags_panel(PanelCursor& p);
void paint_layers_panel(PanelCursor& p);

// The Solid Check command: the tray's Solid Check page opened and current, a fresh scan
// started by START (the shell's worker when not given), "Solid Check: scanning…" until the
// verdict arrives.
void do_solid_check(const SolidScanStarter& start);
void do_solid_check();

}  // namespace zelkor
