// F6's render of the current view: the path tracer at 640 x 360 with the window's samples,
// lighting preset and exposure, written as a time-stamped BMP into "zelkor_out" under the
// current folder, and the status that names the file. Runs on the UI thread, which waits
// for the tracer's workers (up to the time budget).
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

#include "render/cpu/path_trace_settings.h"

namespace zelkor {

// The settings of a render with SPP samples (at least 1): above 4 no denoise, no
// interactive caps and an 8 s budget, else the defaults' flags and 2 s.
PathTraceSettings path_trace_export_settings(std::int32_t spp, std::int32_t light_preset);
// "zelkor_out/pathtrace_YYYYMMDD_HHMMSS.bmp" of a local time.
std::string path_trace_file_name(const std::tm& local);

// Renders the view and writes the file; sets the path-trace mode.
void do_path_trace();

}  // namespace zelkor
