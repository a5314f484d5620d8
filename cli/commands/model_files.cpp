// Unlinked and mesh-only loads of the console. Every failure, exceptions of
// the file system included, ends as a false result.
#include "cli/commands/model_files.h"

#include <exception>
#include <iostream>
#include <string>

#include "cli/console_text.h"
#include "cli/model_io.h"
#include "core/persist/native_file.h"

namespace zelkor {

bool load_model_unlinked(const std::filesystem::path& in, Document& doc, MaterialLibrary& materials,
                         Mesh& mesh) {
    if (in.empty()) {
        // The built-in model is built linked, so the shared load serves:
        // linking it again changes nothing.
        return load_model_or_default(in, doc, materials, mesh);
    }
    return read_model_file_or_say(in, doc, materials, mesh);
}

bool load_mesh_or_default_counted(const std::filesystem::path& in, Mesh& mesh,
                                  std::uint64_t& linked) {
    Document doc;
    MaterialLibrary materials;
    if (!load_model_unlinked(in, doc, materials, mesh)) return false;
    linked = mesh.link_shared_edges();
    return true;
}

bool save_document_only(const std::filesystem::path& out, const Document& doc,
                        const MaterialLibrary& materials) {
    const DoingNote doing("saving " + quoted_path(out));
    try {
        if (out.has_parent_path()) zelkor::create_directories(out.parent_path());
        std::string why;
        if (save_native_model(out.string(), doc, materials, nullptr, &why)) return true;
        std::cerr << "Failed to save: " << quoted_path(out) << (why.empty() ? "" : ": ") << why
                  << "\n";
    } catch (const std::bad_alloc&) {
        throw;  // the run's own refusal names what it was doing
    } catch (const std::exception& e) {
        std::cerr << "Failed to save: " << quoted_path(out) << ": " << e.what() << "\n";
    }
    return false;
}

bool save_edit(const std::filesystem::path& out, Document& doc, const MaterialLibrary& materials,
               const Mesh& mesh) {
    return out.empty() || save_model(out, doc, materials, mesh);
}

bool write_model_reported(const std::filesystem::path& out, Document& doc,
                          const MaterialLibrary& materials, const Mesh& mesh) {
    const DoingNote doing("saving " + quoted_path(out));
    std::string why;
    try {
        doc.model_mesh() = mesh;
        if (out.has_parent_path()) zelkor::create_directories(out.parent_path());
        if (save_native_model(out.string(), doc, materials, &mesh, &why)) {
            std::cout << "Wrote " << quoted_path(out) << "\n";
            return true;
        }
    } catch (const std::bad_alloc&) {
        throw;  // the run's own refusal names what it was doing
    } catch (const std::exception& e) {
        // A file where a folder should be.
        why = e.what();
    }
    std::cerr << "Failed to write " << quoted_path(out) << (why.empty() ? "" : ": ") << why << "\n";
    return false;
}

bool write_back_target(const std::filesystem::path& in, const std::filesystem::path& out,
                       bool out_given, std::filesystem::path& target) {
    if (out_given) {
        target = out;
        return true;
    }
    if (!in.empty()) {
        target = in;
        return true;
    }
    std::cerr << "--out required (or provide --in to overwrite)\n";
    return false;
}

}  // namespace zelkor
