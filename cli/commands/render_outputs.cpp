// The shared pieces of the console's picture and model outputs.
#include "cli/commands/render_outputs.h"

#include <exception>
#include <iostream>
#include <string>
#include <system_error>
#include <utility>

#include "cli/model_io.h"
#include "exchange/image_files.h"

namespace zelkor {
namespace {

// Maps only A to Z, so the result does not depend on the locale and every other byte, such as a
// dot or a digit, passes through unchanged.
char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// The length test comes first so that the loop can index both strings with one counter. ".BMP"
// equals ".bmp", while "bmp" without its dot fails on length, 3 against 4.
bool extension_equals(const std::filesystem::path& path, std::string_view text) {
    const std::string extension = path.extension().string();
    if (extension.size() != text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (ascii_lower(extension[i]) != ascii_lower(text[i])) return false;
    }
    return true;
}

// Starting from the default view gives a defined value to anything a scene does not carry.
Camera scene_camera(const Scene& scene) {
    Camera camera = default_view_camera();
    camera.eye = scene.eye;
    camera.target = scene.target;
    camera.up = scene.up;
    camera.fov = scene.fov;
    camera.ortho = false;
    camera.ortho_height = 20.0f;
    return camera;
}

// The projection choice and orthographic height are not copied, so an orthographic camera stored
// here comes back from scene_camera in perspective.
Scene camera_scene(std::string name, const Camera& camera) {
    Scene scene;
    scene.name = std::move(name);
    scene.eye = camera.eye;
    scene.target = camera.target;
    scene.up = camera.up;
    scene.fov = camera.fov;
    return scene;
}

Camera first_scene_camera(const Document& document) {
    return document.scenes.empty() ? default_view_camera() : scene_camera(document.scenes.front());
}

bool make_output_folder(const std::filesystem::path& folder) {
    bool made = false;
    std::string why;
    try {
        zelkor::create_directories(folder);
        // The error_code overload returns false instead of throwing, so a path that turns out not
        // to be a folder gets its own reason.
        std::error_code ec;
        made = std::filesystem::is_directory(folder, ec);
        if (!made) why = "it is not a folder";
    } catch (const std::filesystem::filesystem_error& e) {
        // This handler must stay ahead of the std::exception one, its base class, or it would
        // never run. The code's message is the bare system reason, without the path that the line
        // below already prints.
        why = e.code().message();
    } catch (const std::exception& e) {
        why = e.what();
    }
    if (!made) std::cerr << "Failed to write " << folder.string() << reason_tail(why) << "\n";
    return made;
}

void make_folder_quietly(const std::filesystem::path& folder) {
    try {
        zelkor::create_directories(folder);
    } catch (const std::exception&) {
    }
}

bool write_frame_reported(const std::filesystem::path& path, const Image& image) {
    std::string why;
    // The writer and run_write share the one reason string, so whichever fills it supplies the
    // tail of the failure line.
    const bool written =
        run_write(path, [&] { return write_frame_image(path.string(), image, &why); }, why);
    if (!written) std::cerr << "Failed to write " << path.string() << reason_tail(why) << "\n";
    return written;
}

}  // namespace zelkor
