// Start-up of the interactive program: the switches that act before any
// window exists, the environment rules, the main window, the GL preparation
// handshake, the model named on the command line, and the message loop.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/backend.h"

namespace zelkor {

// A shell switch is on when its value has 1 to 7 UTF-16 units and does not
// begin with '0'.
bool env_switch_on(const std::optional<std::string>& value);
// The large-block cache limit: 0 when the value has 1 to 7 units and begins
// with '0', else 192 MiB.
std::uint64_t big_block_limit(const std::optional<std::string>& value);
// The Welcome window may show only when the variable is absent or exactly "0".
bool welcome_allowed(const std::optional<std::string>& value);
// ".zelk" or ".varne" at the end, ASCII case ignored.
bool is_native_model_path(const std::string& path);

struct CommandLine {
    std::optional<std::string> dump_dir;
    int dump_size = 128;
    bool compat_display = false;
    std::string restore_entry;
    bool has_file = false;
    std::string first_file;
};
// The three passes over the arguments (argument 0 excluded).
CommandLine parse_command_line(const std::vector<std::string>& args);

using BackendFactory = std::function<std::unique_ptr<gui::Backend>(std::string* error)>;

// The whole program: start-up, the loop until WM_QUIT, the end. ARGS excludes
// the program name. The backend is made after the switches that need no
// display. Returns the exit code.
int run_zelkor(const std::vector<std::string>& args, const BackendFactory& make_backend);

// The outer size of the main window: 1440 by 900 times DPI / 96, rounded.
gui::Point main_window_size(unsigned system_dpi);

}  // namespace zelkor
