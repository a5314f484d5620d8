// What every modelling handler shares: the three objects a run owns, the plain
// load into them, the required-output save followed by its result line, and
// the word that follows a count (singular only after exactly 1).
#pragma once

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "cli/commands/model_files.h"
#include "cli/console_text.h"
#include "cli/model_io.h"

namespace zelkor {

// One run's model: the document, its materials and the working mesh.
struct ModelRun {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;

    // The plain load of IN (or the built-in model); false after "Failed to load".
    bool load(const std::filesystem::path& in) {
        return load_model_unlinked(in, doc, materials, mesh);
    }

    // The id FACE of the working mesh has in the file the save writes, as text.
    std::string saved_id(std::uint32_t face) const {
        return std::to_string(saved_face_id(mesh, face));
    }

    // Writes the working mesh to OUT and only then prints LINE followed by
    // ", saved to " and the quoted path. 0, or 1 after "Failed to save: ".
    int save_then_print(const std::filesystem::path& out, const std::string& line) {
        if (!save_model(out, doc, materials, mesh)) return 1;
        std::cout << line << ", saved to " << quoted_path(out) << "\n";
        return 0;
    }
};

// ONE after exactly 1, MANY after any other count (0 included).
inline std::string_view count_word(std::uint64_t n, std::string_view one, std::string_view many) {
    return n == 1 ? one : many;
}

// N followed by its word: "3 faces", "1 face".
inline std::string counted(std::uint64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + std::string(count_word(n, one, many));
}

// Writes TEXT to standard error and gives the failure code.
inline int refuse(std::string_view text) {
    std::cerr << text;
    return 1;
}

}  // namespace zelkor
