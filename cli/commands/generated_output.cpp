// The generator commands' output step. A folder, model, OBJ or preview that cannot be written
// ends the step with one line on standard error and exit code 1.
#include "cli/commands/generated_output.h"

#include <exception>
#include <iostream>
#include <string>
#include <utility>

#include "cli/commands/render_outputs.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "core/persist/native_file.h"
#include "exchange/axis_turns.h"
#include "exchange/obj_export.h"
#include "render/cpu/raycast.h"

namespace zelkor {
namespace {

constexpr std::int32_t kPreviewWidth = 1280;
constexpr std::int32_t kPreviewHeight = 720;

// The model record of a generated document: the document itself, a copy of its root mesh as
// the model mesh and a copy of the materials.
LoadedModel generated_model(Document&& document, const MaterialLibrary& materials) {
    LoadedModel model;
    model.document = std::move(document);
    model.mesh = model.document.model_mesh();
    model.materials = materials;
    return model;
}

// Writes MODEL to PATH; false after "Failed to write Session " + PATH quoted.
bool write_session(LoadedModel& model, const std::filesystem::path& path) {
    std::string why;
    const bool written = run_write(path, [&] { return model.save_to(path.string(), &why); }, why);
    if (!written) {
        std::cerr << "Failed to write Session " << quoted_path(path) << reason_tail(why) << "\n";
    }
    return written;
}

int write_obj(const std::filesystem::path& out, bool native, Document&& document,
              const MaterialLibrary& materials) {
    if (out.has_parent_path()) make_folder_quietly(out.parent_path());
    std::string why;
    if (!run_write(
            out, [&] { return io::export_obj(out.string(), y_up_copy(document.model_mesh()), nullptr); },
            why)) {
        std::cerr << "Failed to export OBJ " << quoted_path(out) << reason_tail(why) << "\n";
        return 1;
    }
    std::cout << "Wrote " << quoted_path(out) << "\n";
    if (!native) return 0;
    std::filesystem::path session = out;
    session.replace_extension(".zelk");
    if (!save_document_file(session, std::move(document), materials)) return 1;
    std::cout << "Wrote Session " << quoted_path(session) << "\n";
    return 0;
}

int write_folder(const std::filesystem::path& out, std::string_view name, Document&& document,
                 const MaterialLibrary& materials) {
    if (!make_output_folder(out)) return 1;
    LoadedModel model = generated_model(std::move(document), materials);
    const std::string stem(name);
    if (!write_session(model, out / (stem + ".zelk"))) return 1;

    RaycastSettings settings;
    settings.set_materials(model.materials);
    settings.set_beauty(true);
    if (!model.document.scenes.empty()) {
        settings.set_camera(scene_camera(model.document.scenes.front()));
    }
    Image preview;
    raycast_mesh_image(settings, preview, model.mesh, kPreviewWidth, kPreviewHeight, 1.0f);
    if (!write_frame_reported(out / (stem + "_beauty.bmp"), preview)) return 1;
    std::cout << "Wrote " << stem << " (.zelk + beauty) to " << quoted_path(out) << "\n";
    return 0;
}

}  // namespace

bool save_document_file(const std::filesystem::path& path, Document&& document,
                        const MaterialLibrary& materials) {
    if (path.has_parent_path()) make_folder_quietly(path.parent_path());
    LoadedModel model = generated_model(std::move(document), materials);
    return write_session(model, path);
}

int write_generated_model(const std::filesystem::path& out, bool native, std::string_view name,
                          Document&& document, const MaterialLibrary& materials) {
    // Inputs too large for a finite model (a 1e20 m overhang) write nothing.
    if (std::string why = unusable_result_reason(document.root()->mesh); !why.empty()) {
        std::cerr << "Failed to write " << quoted_path(out) << ": " << why << "\n";
        return 1;
    }
    if (extension_equals(out, ".zelk")) {
        if (!save_document_file(out, std::move(document), materials)) return 1;
        std::cout << "Wrote Session " << quoted_path(out) << "\n";
        return 0;
    }
    if (extension_equals(out, ".obj"))
        return write_obj(out, native, std::move(document), materials);
    return write_folder(out, name, std::move(document), materials);
}

}  // namespace zelkor
