// The status bar across the bottom of the window: the polished status line (or the
// prompt of a running plug-in session, or the navigation instruction), the label of the
// snap under the pointer, the developers' GPU frame line and the measurement box. A
// paint measures at most two texts and draws four; nothing is cached. UI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/gui/paint_surface.h"

namespace zelkor {

// The GPU frame line: total, build, upload and read-back milliseconds, triangles and the
// section suffix, in the long form when the build took time and the short form otherwise;
// at most 159 characters. Figures that are not finite print as the C library prints them.
std::string gpu_status_line(double gpu_ms, double build_ms, double upload_ms, double read_ms,
                            std::uint64_t triangles, const std::string& suffix);
// " cut " with the axis of the active section plane's normal and its offset along it,
// when the section cut is shown and clipped the frame; else empty.
std::string section_cut_suffix();
// The text the status line shows before it is polished: a running session's prompt or,
// while a navigation mode holds the mouse, its instruction; else the status text. Ends a
// plug-in session whose node has left the document.
std::string status_line_source();

void paint_status_bar(gui::PaintSurface& dc);
void paint_measurement_box(gui::PaintSurface& dc);

}  // namespace zelkor
