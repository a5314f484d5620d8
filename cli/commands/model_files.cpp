// Unlinked and mesh-only loads and the null-mesh writer of the console. Every
// failure, exceptions of the file system included, ends as a false result.
#include "cli/commands/model_files.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <string>

#include "cli/console_text.h"
#include "cli/model_io.h"
#include "core/persist/native_file.h"
#include "core/persist/native_format.h"

namespace zelkor {

bool load_model_unlinked(const std::filesystem::path& in, Document& doc, MaterialLibrary& materials,
                         Mesh& mesh) {
    if (in.empty()) {
        // The built-in model comes from the building generators, which this
        // build does not hold yet; the shared load refuses it in its own words
        // (the model is built linked, so its linking would change nothing).
        return load_model_or_default(in, doc, materials, mesh);
    }
    try {
        if (read_native_model_file(in.string(), doc, materials, mesh, nullptr, true)) return true;
        std::cerr << "Failed to load " << quoted_path(in) << "\n";
    } catch (const std::exception& e) {
        std::cerr << "Failed to load " << quoted_path(in) << ": " << e.what() << "\n";
    }
    return false;
}

bool load_mesh_or_default_counted(const std::filesystem::path& in, Mesh& mesh,
                                  std::uint64_t& linked) {
    Document doc;
    MaterialLibrary materials;
    if (!load_model_unlinked(in, doc, materials, mesh)) return false;
    linked = mesh.link_shared_edges();
    return true;
}

bool save_native_model(const std::filesystem::path& path, const Document& doc,
                       const MaterialLibrary& materials, const Mesh* mesh) {
    try {
        const Mesh& model = mesh != nullptr ? *mesh : doc.root()->mesh;
        // One allocation for the whole text in the common case: every record
        // counted, alive or not, and never less than 64 KiB.
        const std::uint64_t estimate =
            28 * model.faces().size() + 36 * model.vertices().size() + 8 * model.edges().size();
        std::string text;
        text.reserve(std::max<std::uint64_t>(65536, estimate));
        write_native_sections(text, doc, materials);
        append_model_mesh_block(text, model);
        return write_file_safely(path.string(), text);
    } catch (const std::exception&) {
        return false;
    }
}

bool save_session_to(LoadedModel& session, const std::filesystem::path& path) {
    if (!save_native_model(path, session.document, session.materials, &session.mesh)) return false;
    session.path = path.string();
    session.state = 0;
    return true;
}

}  // namespace zelkor
