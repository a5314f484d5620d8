// Starting a program that outlives its starter and is never waited for: the
// installer of an update and the instances that reopen models after one. The
// program runs from an argument vector (never through a shell) in a session of
// its own, as a grandchild that init reaps, so no zombie is left behind. It
// holds no descriptor of the starter but its standard streams and the one
// descriptor handed on on purpose. Cost: two forks and one exec.
#pragma once
#include <string>
#include <vector>

namespace zelkor::platform {

struct DetachedSpawn {
    std::string program;            // the executable's path (no PATH search)
    std::vector<std::string> argv;  // the whole argument vector, argv[0] included
    std::string working_dir;        // empty: the starter's own
    // Extra "NAME=value" entries; they replace the starter's values of NAME.
    std::vector<std::string> env;
    // A descriptor the program inherits under the same number (-1: none).
    int keep_fd = -1;
    // When >= 0, the program is this open executable (fexecve); PROGRAM is then
    // only its name in messages. It is inherited too, so a script's interpreter
    // can read it.
    int exec_fd = -1;
};

// Starts the program; false with the errno in ERROR when it could not be
// started (the exec's own errno when the exec failed).
bool spawn_detached(const DetachedSpawn& spawn, int* error);

}  // namespace zelkor::platform
