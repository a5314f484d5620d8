// Pieces shared by the console's picture and model outputs: the case-blind extension test, the
// camera of a saved scene, and output folders and frames whose failure is reported as one line
// "Failed to write " + the plain path on standard error. Constant time apart from the writes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/document/document.h"
#include "core/image/image.h"

namespace zelkor {

// True when PATH's extension (its leading dot included) has TEXT's length and equals it letter
// by letter ignoring ASCII case; an empty extension equals only an empty text.
bool extension_equals(const std::filesystem::path& path, std::string_view text);

// The scene's eye, target, up and field of view, in perspective with orthographic height 20.
Camera scene_camera(const Scene& scene);
// A scene named NAME seen through CAMERA's eye, target, up and field of view; its other fields
// as in a fresh scene.
Scene camera_scene(std::string name, const Camera& camera);
// The first scene's camera, or the default view when the document has no scene.
Camera first_scene_camera(const Document& document);

// Creates FOLDER with its missing parents; false after "Failed to write " + FOLDER (plain) when
// it cannot be made or is not a folder afterwards.
bool make_output_folder(const std::filesystem::path& folder);

// Creates FOLDER with its missing parents and says nothing when it cannot: the write of a file
// into it then fails and reports that file with the command's own text.
void make_folder_quietly(const std::filesystem::path& folder);

// Writes IMAGE as BMP to PATH; false after "Failed to write " + PATH (plain).
bool write_frame_reported(const std::filesystem::path& path, const Image& image);

}  // namespace zelkor
