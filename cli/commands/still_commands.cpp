// still and presentation. A picture, model or folder that cannot be written ends the command
// with one line on standard error and exit code 1, and no line claims it; presentation's
// contact sheet keeps its own "(failed)" report.
#include "cli/commands/still_commands.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands/image_writers.h"
#include "cli/commands/render_outputs.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "core/persist/native_file.h"
#include "exchange/image_files.h"
#include "generators/demo_buildings.h"
#include "render/cpu/raycast.h"

namespace zelkor {
namespace {

// Renders a model with the CPU raycaster and writes the pictures as files. Both commands take
// their options as BeautyFlags, pass the same size check before anything is loaded or any folder
// is made, and share one settings builder. cmd_still draws the working mesh alone from the first
// scene's camera. cmd_presentation loads a model, or builds and saves a demo one, draws the whole
// document once per scene and joins the pictures into a contact sheet. The sizes here apply when
// the options give no full size.
constexpr std::int32_t kStillWidth = 800;
constexpr std::int32_t kStillHeight = 450;
constexpr std::int32_t kFastWidth = 400;
constexpr std::int32_t kFastHeight = 225;

// The demo building of a presentation: "townhouse" (exactly) or else the villa with its pool,
// both as solid massing.
Document presentation_building(const std::string& type, const MaterialLibrary& materials) {
    if (type == "townhouse") {
        const TownhouseSpec spec{5.0f, 12.0f, 2, 3.3f, true, true, false};
        return BuildingGenerator::make_townhouse_document(spec, &materials, true);
    }
    const VillaSpec spec{12.0f, 16.0f, 2, 3.5f, 6.0f, true, false};
    return BuildingGenerator::make_villa_document(spec, &materials);
}

// "scene_" + INDEX with at least two digits + ".bmp".
std::string scene_file_name(std::size_t index) {
    std::string digits = std::to_string(index);
    // The test keeps 2 - size from wrapping round for longer numbers: 7 gives scene_07.bmp, 123
    // gives scene_123.bmp.
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return "scene_" + digits + ".bmp";
}

}  // namespace

// Values are copied as given; beauty_settings clamps exposure and vignette, and the commands
// settle the size.
BeautyFlags beauty_flags(const CliOptions& o) {
    BeautyFlags f;
    f.width = o.image_size[0];
    f.height = o.image_size[1];
    f.ssaa = o.ssaa;
    f.vignette = o.vignette;
    f.vignette_strength = o.vignette_strength;
    f.exposure = o.exposure;
    f.no_dims = o.no_dims;
    f.edges = o.edges;
    return f;
}

RaycastSettings beauty_settings(const MaterialLibrary& materials, const BeautyFlags& flags) {
    RaycastSettings settings;
    settings.set_materials(materials);
    settings.set_beauty(true);
    // An exposure of 0 becomes 0.05 and one of 20 becomes 8.
    settings.exposure = std::clamp(flags.exposure, 0.05f, 8.0f);
    // The strength counts only when the vignette is switched on; otherwise the settings keep their
    // own default.
    if (flags.vignette) settings.vignette = std::clamp(flags.vignette_strength, 0.0f, 1.0f);
    settings.dims_visible = !flags.no_dims;
    settings.show_edges = flags.edges;
    return settings;
}

bool supersampled_size_fits(std::int32_t width, std::int32_t height, std::int32_t ssaa) {
    const std::int64_t factor = ssaa >= 2 ? ssaa : 1;
    // The factor applies to both sides, so ssaa 3 means nine times the pixels. Widening comes
    // before the multiplication because 40000 x 40000 at ssaa 2 is 6400000000, more than 32 bits
    // hold.
    const std::int64_t pixels = (std::int64_t{width} * factor) * (std::int64_t{height} * factor);
    if (pixels <= kMaxSupersampledPixels) return true;
    std::cerr << "--size times --ssaa is too large to render (at most " << kMaxSupersampledPixels
              << " pixels)\n";
    return false;
}

int cmd_still(const std::filesystem::path& in, const std::filesystem::path& out,
              const BeautyFlags& flags) {
    // Both sides must be given: 1920 x 0 falls back to 800 x 450 as a whole, never to a mix of the
    // two.
    const bool sized = flags.width >= 1 && flags.height >= 1;
    const std::int32_t width = sized ? flags.width : kStillWidth;
    const std::int32_t height = sized ? flags.height : kStillHeight;
    if (!supersampled_size_fits(width, height, flags.ssaa)) return 1;

    Document doc;
    MaterialLibrary materials;
    Mesh working;
    if (!load_model_or_default(in, doc, materials, working)) return 1;
    // Counted before the render, so a model without alive faces ends here and leaves no folder or
    // picture behind.
    const std::uint64_t faces = working.count_alive_faces();
    if (faces == 0) {
        std::cerr << "No faces to render\n";
        return 1;
    }
    RaycastSettings settings = beauty_settings(materials, flags);
    settings.set_camera(first_scene_camera(doc));

    // The root geometry alone: a bare document stands in for the model's, so no group or
    // instance is drawn.
    Image image;
    if (flags.ssaa < 2) {
        raycast_mesh_image(settings, image, working, width, height, 1.0f);
    } else {
        raycast_image_supersampled(settings, image, Document(), &working, width, height,
                                   flags.ssaa);
    }

    std::filesystem::path file = out;
    // A path ending in .bmp is the picture itself; anything else is a folder, so pics gives
    // pics/still_beauty.bmp. A bare shot.bmp has no parent and needs no folder. Folder failures
    // are not checked here: the write below decides the outcome.
    if (extension_equals(out, ".bmp")) {
        if (out.has_parent_path()) make_folder_quietly(out.parent_path());
    } else {
        make_folder_quietly(out);
        file = out / "still_beauty.bmp";
    }
    std::string why;
    if (!run_write(file, [&] { return write_frame_image(file.string(), image, &why); }, why)) {
        std::cerr << "Failed to write " << quoted_path(file) << reason_tail(why) << "\n";
        return 1;
    }
    std::cout << "Wrote PBR beauty still (" << width << "x" << height;
    if (flags.ssaa >= 2) std::cout << ", ssaa=" << flags.ssaa;
    std::cout << ") to " << quoted_path(file) << "\n  faces=" << faces << "\n";
    return 0;
}

int cmd_presentation(const std::filesystem::path& in, const std::filesystem::path& out,
                     const std::string& type, bool fast, const BeautyFlags& flags) {
    const bool sized = flags.width >= 1 && flags.height >= 1;
    // The fast size is used only when no full size was given. A given size wins, and the summary
    // then leaves out the word "fast".
    const std::int32_t width = sized ? flags.width : (fast ? kFastWidth : kStillWidth);
    const std::int32_t height = sized ? flags.height : (fast ? kFastHeight : kStillHeight);
    if (!supersampled_size_fits(width, height, flags.ssaa)) return 1;
    if (!make_output_folder(out)) return 1;

    Document doc;
    MaterialLibrary materials;
    if (!in.empty()) {
        Mesh working;  // the document's root node mesh is what is drawn
        if (!load_model_or_default(in, doc, materials, working)) return 1;
    } else {
        // The library must be filled before the building is made, since the generators are given a
        // pointer to it.
        materials = default_material_library();
        doc = presentation_building(type, materials);
        const std::filesystem::path model = out / "presentation.zelk";
        std::string why;
        // The demo model is saved before any rendering, so a failed save ends the command without
        // a picture.
        if (!run_write(
                model,
                [&] {
                    return save_native_model(model.string(), doc, materials, &doc.model_mesh(),
                                             &why);
                },
                why)) {
            std::cerr << "Failed to write " << model.string() << reason_tail(why) << "\n";
            return 1;
        }
    }
    // Ensures at least one picture for the loop and the contact sheet. It comes after the save, so
    // a scene added here is not in presentation.zelk.
    if (doc.scenes.empty()) doc.scenes.push_back(camera_scene("Default", default_view_camera()));

    RaycastSettings settings = beauty_settings(materials, flags);
    // Overrides the edges flag that beauty_settings has just copied, so presentation pictures
    // ignore it.
    settings.show_edges = false;
    std::vector<Image> images;
    images.reserve(doc.scenes.size());
    for (std::size_t i = 0; i < doc.scenes.size(); ++i) {
        // Only the camera changes from one scene to the next; the other settings are shared by the
        // whole set.
        settings.set_camera(scene_camera(doc.scenes[i]));
        Image image;
        if (flags.ssaa >= 2) {
            raycast_image_supersampled(settings, image, doc, nullptr, width, height, flags.ssaa);
        } else {
            raycast_image(settings, image, doc, nullptr, width, height, 1.0f);
        }
        // The first failed write ends the command. Pictures already written stay in the folder,
        // and no sheet is made.
        if (!write_frame_reported(out / scene_file_name(i), image)) return 1;
        // Every frame stays in memory until the sheet is made, so memory use grows with the number
        // of scenes and the picture size.
        images.push_back(std::move(image));
    }
    const std::filesystem::path sheet = out / "contact_sheet.bmp";
    bool sheet_written = false;
    // An exception counts the same as a false result, so the summary below is still printed and
    // reports the sheet as failed.
    try {
        sheet_written = write_contact_sheet(sheet.string(), images, 0);
    } catch (const std::exception&) {
        sheet_written = false;
    }

    // The flattened copy serves only the world_faces count; root_faces comes from the root mesh
    // alone, so the two can differ when there are groups or instances.
    Mesh world;
    doc.flatten_world(world);
    std::cout << "Presentation (" << (in.empty() ? type : in.string()) << ") " << images.size()
              << " scenes -> " << quoted_path(out) << " (" << width << "x" << height
              << (fast && !sized ? ", fast" : "");
    if (flags.ssaa >= 2) std::cout << ", ssaa=" << flags.ssaa;
    std::cout << ")\n  root_faces=" << doc.model_mesh().count_alive_faces()
              << " world_faces=" << world.count_alive_faces()
              << " instances=" << doc.count_instances() << " groups=" << doc.count_groups()
              << "\n  Wrote contact sheet: " << (sheet_written ? sheet.string() : "(failed)")
              << "\n";
    // Exit code 1 here concerns the sheet alone: the scene pictures have been written by then.
    return sheet_written ? 0 : 1;
}

int run_still(const CliOptions& o) {
    return cmd_still(o.in, o.out, beauty_flags(o));
}

int run_presentation(const CliOptions& o) {
    return cmd_presentation(o.in, o.out, o.type, o.fast, beauty_flags(o));
}

}  // namespace zelkor
