// Entry of the console program: start-up, then one run of the dispatch frame.
// Every failure ends as an exit code; no exception leaves main.
#include "cli/console_start.h"
#include "cli/dispatch.h"

int main(int argc, char** argv) {
    zelkor::utf8_console_args(argc, argv);
    return zelkor::run_cli_guarded(argc, argv);
}
