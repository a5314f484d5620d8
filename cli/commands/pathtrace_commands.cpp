// pathtrace and batch-villa. A folder or picture that cannot be written ends the command with
// "Failed to write " + the plain path on standard error and exit code 1; no line claims it.
#include "cli/commands/pathtrace_commands.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "cli/commands/option_words.h"
#include "cli/commands/render_entries.h"
#include "cli/commands/render_outputs.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "generators/demo_buildings.h"
#include "render/cpu/lighting_mood.h"
#include "render/cpu/path_trace.h"

namespace zelkor {
namespace {

// Frame used by pathtrace unless both a width and a height above zero were given.
constexpr std::int32_t kTraceWidth = 960;
constexpr std::int32_t kTraceHeight = 540;
constexpr std::int32_t kTraceSamples = 16;
constexpr std::int32_t kBatchWidth = 640;
constexpr std::int32_t kBatchHeight = 360;
constexpr std::int32_t kBatchSamples = 8;
// An upper limit: a villa document with fewer scenes renders just those. Four scenes in four moods
// make 16 pictures.
constexpr std::size_t kBatchScenes = 4;
constexpr LightingMood kBatchMoods[] = {LightingMood::exterior_sun, LightingMood::overcast,
                                        LightingMood::dusk, LightingMood::interior_warm};

// Full-quality tracing: every sample, no filter, no time budget, the full frame.
PathTraceSettings final_settings(std::int32_t width, std::int32_t height, std::int32_t samples) {
    PathTraceSettings settings(width, height);
    settings.samples_per_pixel = samples;
    // A starting value; pathtrace may replace it from the preset, and the batch sets its own mood
    // for each picture.
    settings.mood = LightingMood::exterior_sun;
    settings.denoise = false;
    settings.fast = false;
    settings.time_budget_seconds = 0.0;
    return settings;
}

// Gives (x,y,z) without spaces, so a point stays one word in the key=value summary line.
std::string point_text(Vec3 p) {
    // Built by appending: a sum that opens with a literal inserts at the front of the next
    // string, which GCC 12's -O2 bounds analysis takes for an overflowing copy.
    std::string text = "(";
    text += format_g(p.x);
    text += ",";
    text += format_g(p.y);
    text += ",";
    text += format_g(p.z);
    text += ")";
    return text;
}

}  // namespace

// Copies the values as typed. Fallbacks and limits are applied later, in cmd_pathtrace, so a zero
// size or sample count here means "not chosen".
PathTraceFlags path_trace_flags(const CliOptions& o) {
    PathTraceFlags f;
    f.spp = o.spp;
    f.exposure = o.exposure;
    f.width = o.image_size[0];
    f.height = o.image_size[1];
    f.fast = o.fast;
    f.region_given = o.region_given;
    f.region = o.region;
    f.preset = o.preset;
    f.section = o.section;
    f.section_plane_given = o.section_plane_given;
    f.section_point = o.section_point;
    f.section_normal = o.section_normal;
    return f;
}

void clamp_path_trace_region(PathTraceSettings& settings,
                             const std::array<std::int32_t, 4>& region) {
    // Cleared first, so each early return leaves an all-zero region, which stands for the full
    // frame, and no earlier region survives.
    settings.region_x = settings.region_y = settings.region_width = settings.region_height = 0;
    // At least 1, because std::clamp below needs an upper bound of frame - 1 that is not less than
    // 0.
    const std::int64_t frame_w = std::max(1, settings.width);
    const std::int64_t frame_h = std::max(1, settings.height);
    const auto [x0, y0, w0, h0] = region;
    if (w0 <= 0 || h0 <= 0) return;
    const std::int64_t x = std::clamp<std::int64_t>(x0, 0, frame_w - 1);
    const std::int64_t y = std::clamp<std::int64_t>(y0, 0, frame_h - 1);
    // Measured from the corner after it was pulled inside. In a 960x540 frame, 900,500,200,100
    // becomes 900,500,60,40. A negative corner moves to 0 without shortening the size: x -50 with
    // width 100 gives 0 and 100.
    const std::int64_t w = std::min<std::int64_t>(w0, frame_w - x);
    const std::int64_t h = std::min<std::int64_t>(h0, frame_h - y);
    if (w <= 0 || h <= 0) return;
    settings.region_x = static_cast<std::int32_t>(x);
    settings.region_y = static_cast<std::int32_t>(y);
    settings.region_width = static_cast<std::int32_t>(w);
    settings.region_height = static_cast<std::int32_t>(h);
}

int cmd_pathtrace(const std::filesystem::path& in, const std::filesystem::path& out,
                  const PathTraceFlags& flags) {
    // Done before loading and tracing, so a folder that cannot be made costs no render time.
    if (!make_output_folder(out)) return 1;
    Document doc;
    MaterialLibrary materials;
    Mesh working;
    if (!load_model_or_default(in, doc, materials, working)) return 1;
    const Camera camera = first_scene_camera(doc);

    // One dimension alone is ignored, and the default frame is used for both.
    const bool sized = flags.width > 0 && flags.height > 0;
    PathTraceSettings settings = final_settings(sized ? flags.width : kTraceWidth,
                                                sized ? flags.height : kTraceHeight, kTraceSamples);
    if (flags.fast) {
        // The fast preset has to come before the typed sample count, which would otherwise be
        // overwritten. With no typed count, the preset's own stays.
        apply_fast_path_trace_settings(settings);
        if (flags.spp > 0) settings.samples_per_pixel = flags.spp;
    } else {
        settings.samples_per_pixel = flags.spp > 0 ? flags.spp : kTraceSamples;
    }
    LightingMood mood = LightingMood::exterior_sun;
    // An unknown or empty preset is no error: the parse fails and the mood from final_settings
    // stays.
    if (parse_lighting_mood(flags.preset.c_str(), mood)) settings.mood = mood;
    // Needs the final width and height in the settings, since the region is cut to that frame.
    if (flags.region_given) clamp_path_trace_region(settings, flags.region);

    PathTracer tracer;
    // Exposures outside the range are pulled to its ends: 0 becomes 0.05 and 20 becomes 8.
    tracer.exposure = std::clamp(flags.exposure, 0.05f, 8.0f);
    // A typed plane switches the section on by itself. With just the section flag, the active
    // plane keeps its own point and normal. This edits the document through a reference, so it
    // must happen before the trace reads it.
    if (flags.section || flags.section_plane_given) {
        SectionPlane& plane = ensure_active_section(doc);
        if (flags.section_plane_given) {
            plane.point = flags.section_point;
            plane.normal = flags.section_normal;
        }
    }

    Image image;
    tracer.run_path_trace(image, doc, &materials, camera, settings);
    const std::filesystem::path file = out / "pathtrace.bmp";
    if (!write_frame_reported(file, image)) return 1;

    // Flattened after the picture is written, and used only for the world face count in the
    // summary.
    Mesh world;
    doc.flatten_world(world);
    std::cout << "Wrote path-trace still (" << settings.width << "x" << settings.height << ", "
              << settings.samples_per_pixel << " spp, fast=" << (flags.fast ? "1" : "0")
              << ", preset=" << lighting_mood_name(static_cast<std::int32_t>(settings.mood))
              << ", in=" << (in.empty() ? std::string("townhouse") : in.string());
    // Shows the region as clamped, not as typed, and is left out when the full frame was traced.
    if (settings.region_width >= 1 && settings.region_height >= 1) {
        std::cout << ", region=" << settings.region_x << "," << settings.region_y << ","
                  << settings.region_width << "," << settings.region_height;
    }
    std::cout << ") to " << file.string()
              << "\n  traced root_faces=" << doc.model_mesh().count_alive_faces()
              << " world_faces=" << world.count_alive_faces()
              << " instances=" << doc.count_instances() << " groups=" << doc.count_groups();
    if (const SectionPlane* active = doc.active_section()) {
        std::cout << " section=" << active->name << " point=" << point_text(active->point)
                  << " normal=" << point_text(active->normal);
    } else {
        std::cout << " section=none";
    }
    std::cout << "\n";
    return 0;
}

int cmd_batch_villa(const std::filesystem::path& out) {
    return render_batch_villa(out, kBatchWidth, kBatchHeight, kBatchSamples);
}

int render_batch_villa(const std::filesystem::path& out, std::int32_t width, std::int32_t height,
                       std::int32_t samples) {
    if (!make_output_folder(out)) return 1;
    const MaterialLibrary materials = default_material_library();
    const VillaSpec spec{12.0f, 16.0f, 2, 3.5f, 6.0f, false, false};
    const Document villa = BuildingGenerator::make_villa_document(spec, &materials);
    PathTraceSettings settings = final_settings(width, height, samples);
    // No overrides: the trace of the root mesh alone has neither a section nor lights.
    const PathTracer tracer;
    // Keeps the scene index within the document's list when it holds fewer scenes than the limit.
    const std::size_t scenes = std::min(kBatchScenes, villa.scenes.size());
    for (std::size_t i = 0; i < scenes; ++i) {
        const Camera camera = scene_camera(villa.scenes[i]);
        for (const LightingMood mood : kBatchMoods) {
            // The settings object is reused for all pictures, and the mood is the one field that
            // changes between them.
            settings.mood = mood;
            Image image;
            // Traces the mesh of the root group directly, so geometry held in other groups or
            // instances is not drawn.
            run_path_trace_on_mesh(tracer, image, villa.root()->mesh, &materials, camera, settings);
            const std::string name =
                "batch_s" + std::to_string(i) + "_" +
                std::string(lighting_mood_name(static_cast<std::int32_t>(mood))) + ".bmp";
            // The first failed write ends the batch; pictures written before it stay in the
            // folder. Scene index and mood name together keep the file names apart.
            if (!write_frame_reported(out / name, image)) return 1;
        }
    }
    std::cout << "Batch villa renders written to " << quoted_path(out) << "\n";
    return 0;
}

int run_pathtrace(const CliOptions& o) {
    return cmd_pathtrace(o.in, o.out, path_trace_flags(o));
}
int run_batch_villa(const CliOptions& o) {
    return cmd_batch_villa(o.out);
}

}  // namespace zelkor
