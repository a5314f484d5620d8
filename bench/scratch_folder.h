// A scratch folder for a benchmark program's files, made once on first use
// and removed when the program ends.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace zelkor::bench {

// The folder /tmp/zelkor-bench-NAME-XXXXXX of this run (NAME is the caller's
// fixed word).
inline const std::string& scratch_folder(const char* name) {
    struct Folder {
        std::string dir;
        explicit Folder(const char* word) {
            std::string tmpl = std::string("/tmp/zelkor-bench-") + word + "-XXXXXX";
            if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
            dir = tmpl;
        }
        ~Folder() { std::filesystem::remove_all(dir); }
    };
    static const Folder folder(name);
    return folder.dir;
}

}  // namespace zelkor::bench
