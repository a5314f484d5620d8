// Entry of the console program: start-up, then one run of the dispatch frame.
// Every failure ends as an exit code; no exception leaves main.
#include <exception>
#include <iostream>

#include "cli/console_start.h"
#include "cli/dispatch.h"

int main(int argc, char** argv) {
    try {
        zelkor::utf8_console_args(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "zelkor_cli: " << e.what() << "\n";
        return 1;
    }
    return zelkor::run_cli_guarded(argc, argv);
}
