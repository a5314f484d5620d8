// A benchmark program's shared scene, made on its first use and ended by the program's main
// once the benchmarks have run, while every other static of the program still lives. (A
// function-local static scene would end during the program's exit, after the statics first
// used during the run, such as the window's autosave and Solid Check states, whose workers
// and snapshots it still reaches.)
#pragma once
#include <functional>

namespace zelkor::bench {

// Runs END after the last benchmark, before main returns; the latest registered runs first.
void at_end_of_run(std::function<void()> end);
// Runs what at_end_of_run registered (the programs' main calls it).
void end_run();

template <class Scene>
Scene& scene() {
    static Scene* const made = [] {
        Scene* s = new Scene();
        at_end_of_run([s] { delete s; });
        return s;
    }();
    return *made;
}

}  // namespace zelkor::bench
