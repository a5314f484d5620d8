// zelkor_win32: the interactive program's entry.
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/shell/startup.h"
#include "platform/files.h"
#include "platform/gui/backend.h"

int main(int argc, char** argv) {
    zelkor::platform::ignore_file_size_signal();
    zelkor::platform::remove_temporaries_on_termination_signals();
    // The program name in argv[0] is left out.
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        // The backend goes in as a factory, so run_zelkor decides when it is made.
        return zelkor::run_zelkor(args, [](std::string* error) { return zelkor::gui::make_gtk_backend(error); });
    } catch (...) {
        // An exception from the run becomes exit status 1.
        return 1;
    }
}
