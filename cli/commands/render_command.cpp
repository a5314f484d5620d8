// render: load, pick the camera, then either the ray-cast preview (--ssaa 2 or more, lit and
// skied by the --preset) or the path trace of the whole document (groups and components too). Paths are printed as plain text. A folder that cannot be
// made or an image that cannot be written ends the run with "Failed to write " and the path;
// no "Wrote" line names a file that was not written.
#include "cli/commands/render_command.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>

#include "cli/commands/image_writers.h"
#include "cli/commands/option_words.h"
#include "cli/commands/render_entries.h"
#include "cli/commands/render_outputs.h"
#include "cli/model_io.h"
#include "core/persist/native_file.h"
#include "exchange/image_files.h"
#include "render/cpu/lighting_mood.h"
#include "render/cpu/path_trace.h"
#include "render/cpu/raycast.h"

namespace zelkor {
namespace {

constexpr std::int32_t kPreviewWidth = 1280;
constexpr std::int32_t kPreviewHeight = 720;

int write_failed(const std::filesystem::path& path) {
    std::cerr << "Failed to write " << path.string() << reason_tail(write_failure_reason(path))
              << "\n";
    return 1;
}

// The lighting preset --preset names; exterior_sun when it names none.
LightingMood preset_mood(const CliOptions& o) {
    LightingMood mood = LightingMood::exterior_sun;
    parse_lighting_mood(o.preset.c_str(), mood);
    return mood;
}

int render_preview(const CliOptions& o, const Document& doc, const MaterialLibrary& materials,
                   const Camera& camera) {
    RaycastSettings settings;
    settings.set_camera(camera);
    settings.set_materials(materials);
    settings.set_section(doc);
    settings.set_beauty(true);
    // The preset's sun lights the faces and its sky fills the background.
    const LightingMood mood = preset_mood(o);
    settings.sun_enabled = true;
    settings.sun_dir = mood_sun_direction(mood);
    settings.sky_mood = static_cast<std::int32_t>(mood);
    Image image;
    raycast_image_supersampled(settings, image, doc, nullptr, kPreviewWidth, kPreviewHeight,
                               o.ssaa);
    const std::filesystem::path bmp = o.out / "render_preview.bmp";
    const std::filesystem::path ppm = o.out / "render_preview.ppm";
    forget_write_failure();
    if (!write_frame_image(bmp.string(), image)) return write_failed(bmp);
    if (!write_ppm_image(ppm.string(), image)) return write_failed(ppm);
    std::cout << "Wrote " << bmp.string() << " (SSAA " << o.ssaa << " preview)\n";
    return 0;
}

int render_traced(const CliOptions& o, const Document& doc, const MaterialLibrary& materials,
                  const Camera& camera) {
    PathTraceSettings settings(960, 540);
    if (!o.fast) {
        settings.width = kPreviewWidth;
        settings.height = kPreviewHeight;
        settings.samples_per_pixel = 24;
        settings.mood = LightingMood::exterior_sun;
        settings.denoise = false;
        settings.fast = false;
        settings.time_budget_seconds = 0.0;
    }
    settings.mood = preset_mood(o);
    const PathTracer tracer;
    Image image;
    tracer.run_path_trace(image, doc, &materials, camera, settings);
    const std::filesystem::path bmp = o.out / "render.bmp";
    forget_write_failure();
    if (!write_frame_image(bmp.string(), image)) return write_failed(bmp);
    std::cout << "Wrote " << bmp.string() << (o.fast ? " (fast)\n" : "\n");
    return 0;
}

}  // namespace

int run_render(const CliOptions& o) {
    if (o.input.empty()) {
        std::cerr << "--input required\n";
        return 1;
    }
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    bool loaded = false;
    std::string reason;
    try {
        loaded = read_native_model_file(o.input, doc, materials, mesh, &reason, true);
    } catch (const std::bad_alloc&) {
        throw;  // the run's own refusal names what it was doing
    } catch (const std::exception& e) {
        reason = e.what();
    }
    if (!loaded) {
        std::cerr << load_failure_line(o.input, reason) << "\n";
        return 1;
    }
    say_read_notes(o.input);
    const Camera camera = first_scene_camera(doc);
    if (!make_output_folder(o.out)) return 1;
    if (o.ssaa >= 2) return render_preview(o, doc, materials, camera);
    return render_traced(o, doc, materials, camera);
}

}  // namespace zelkor
