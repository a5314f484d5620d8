/*
 * A render runs start to finish inside one call: the camera is refreshed from the orbit state, the
 * window's values become tracer settings, the document is traced into an image, and only then is a
 * file name made and the image written. The name is stamped after tracing, so it carries the
 * finishing time. Success needs the render, the local time and the write to work; if one fails,
 * the status reports a failed export and the last export path stays as it was.
 */
#include "app/actions/path_trace_export.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/view/view_camera.h"
#include "app/app_state.h"
#include "exchange/image_files.h"
#include "render/cpu/path_trace.h"

namespace zelkor {

PathTraceSettings path_trace_export_settings(std::int32_t spp, std::int32_t light_preset) {
    PathTraceSettings settings(640, 360);
    settings.samples_per_pixel = std::max(spp, 1);
    // The split lies between 4 and 5: 4 samples keep the constructor's denoise and fast flags with
    // 2 s, while 5 switch both off and get 8 s.
    if (settings.samples_per_pixel > 4) {
        settings.denoise = false;
        settings.fast = false;
        settings.time_budget_seconds = 8.0;
    } else {
        settings.time_budget_seconds = 2.0;
    }
    settings.mood = static_cast<LightingMood>(light_preset);
    return settings;
}

// std::tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 print as 202401.
std::string path_trace_file_name(const std::tm& t) {
    char name[260];
    std::snprintf(name, sizeof name, "zelkor_out/pathtrace_%04u%02u%02u_%02u%02u%02u.bmp",
                  static_cast<unsigned>(t.tm_year + 1900), static_cast<unsigned>(t.tm_mon + 1),
                  static_cast<unsigned>(t.tm_mday), static_cast<unsigned>(t.tm_hour),
                  static_cast<unsigned>(t.tm_min), static_cast<unsigned>(t.tm_sec));
    return name;
}

void do_path_trace() {
    AppState& s = app();
    update_camera_from_orbit();
    s.path_trace_mode = true;
    const std::int32_t spp = std::max(s.pathtrace_samples, 1);
    char text[388];
    std::snprintf(text, sizeof text, "Path-tracing\xe2\x80\xa6 %d spp", spp);
    s.status_text = text;
    const PathTraceSettings settings = path_trace_export_settings(spp, s.light_preset);
    PathTracer tracer;
    // The clamp applies to the tracer alone: a window exposure of 0.01 renders at 0.05 and the
    // stored value stays 0.01.
    tracer.exposure = std::clamp(s.exposure, 0.05f, 8.0f);
    Image image;
    const bool rendered =
        tracer.run_path_trace(image, s.document, &s.materials, s.view_camera, settings);
    std::error_code ignored;
    std::filesystem::create_directory("zelkor_out", ignored);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    std::string name;
    // When the local time can't be worked out the name stays empty, which the next condition
    // treats as a failed export.
    if (localtime_r(&now, &local)) name = path_trace_file_name(local);
    if (rendered && !name.empty() && write_frame_image(name, image)) {
        s.last_export_path = name;
        if (s.exposure == 1.0f)
            std::snprintf(text, sizeof text,
                          "Path-trace %d spp \xe2\x86\x92 %s \xc2\xb7 F9 open \xc2\xb7 [ ] spp "
                          "\xc2\xb7 Ctrl+Shift+P \xc2\xb7 F6 again",
                          spp, name.c_str());
        else
            std::snprintf(text, sizeof text,
                          "Path-trace %d spp \xc2\xb7 exposure %.2f \xe2\x86\x92 %s \xc2\xb7 F9 "
                          "open \xc2\xb7 [ ] spp \xc2\xb7 Ctrl+Shift+P "
                          "\xc2\xb7 F6 again",
                          spp, static_cast<double>(s.exposure), name.c_str());
        s.status_text = text;
    } else {
        std::snprintf(text, sizeof text, "Path-trace export failed (%d spp)", spp);
        s.status_text = text;
    }
    s.scene_dirty = true;
}

}  // namespace zelkor
