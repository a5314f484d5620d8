// Where the program lives and where per-user files go: the executable's own
// folder and the XDG base directories (created with mode 0700 on request).
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace zelkor::platform {

// The running executable's full path (/proc/self/exe, any length); empty when
// it cannot be read.
std::filesystem::path executable_path();

// The folder holding the running executable; empty when it cannot be read.
std::filesystem::path executable_dir();

// The process's current working folder as UTF-8 text (any length); empty when
// it cannot be read (for instance after the folder was removed).
std::string current_directory_utf8();

enum class UserDir {
    Config,   // $XDG_CONFIG_HOME/zelkor, else ~/.config/zelkor
    Data,     // $XDG_DATA_HOME/zelkor, else ~/.local/share/zelkor
    State,    // $XDG_STATE_HOME/zelkor, else ~/.local/state/zelkor
    Runtime,  // $XDG_RUNTIME_DIR/zelkor; falls back to State when unset
};

// The per-user folder of that kind. Relative XDG values are ignored, as the
// XDG rules say. With CREATE the folder (and missing parents) is made with
// mode 0700; nullopt when no home is known or the folder cannot be made.
std::optional<std::filesystem::path> user_dir(UserDir kind, bool create = false);

}  // namespace zelkor::platform
