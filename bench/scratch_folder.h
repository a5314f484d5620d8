// A private scratch folder for the benchmarks that write files: made once per run under the
// temporary folder with an unpredictable name, removed when the program ends.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace zelkor::bench {

inline const std::filesystem::path& scratch_folder() {
    static const std::filesystem::path dir = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zelkor-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        std::atexit([] { std::filesystem::remove_all(scratch_folder()); });
        return std::filesystem::path(pattern);
    }();
    return dir;
}

}  // namespace zelkor::bench
