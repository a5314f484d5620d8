// The model of one console edit run that uses the counted load: the document, the material
// library, the working mesh and the number of edges the load's linking joined ("linked=").
#pragma once

#include <cstdint>
#include <filesystem>

#include "cli/model_io.h"
#include "core/document/document.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"

namespace zelkor {

struct CountedEdit {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    std::uint64_t linked = 0;

    // The counted load; false after "Failed to load " on standard error.
    bool load(const std::filesystem::path& in) {
        return load_model_or_default_counted(in, doc, materials, mesh, linked);
    }
    // The required-output write of the working mesh; false after "Failed to save: ".
    bool save(const std::filesystem::path& out) { return save_model(out, doc, materials, mesh); }
};

}  // namespace zelkor
