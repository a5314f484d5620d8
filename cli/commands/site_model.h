// The model one site, curve or plan command works on: the document, its materials and the
// linked working mesh loaded as load_model_or_default loads it (the built-in model without an
// input path), the optional save, and the closing line that names the saved file.
#pragma once

#include <filesystem>
#include <iostream>

#include "cli/console_text.h"
#include "cli/model_io.h"

namespace zelkor {

struct SiteModel {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;

    // False after the loader's line on standard error.
    bool load(const std::filesystem::path& in) {
        return load_model_or_default(in, doc, materials, mesh);
    }
    // Writes the working mesh to OUT when OUT is not empty; false after "Failed to save".
    bool save_if_asked(const std::filesystem::path& out) {
        return out.empty() || save_model(out, doc, materials, mesh);
    }
};

// "  saved to <out>" when OUT is not empty.
inline void print_saved_to(const std::filesystem::path& out) {
    if (!out.empty()) std::cout << "  saved to " << quoted_path(out) << "\n";
}

}  // namespace zelkor
