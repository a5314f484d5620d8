// What the window walks of single behaviours share: a model of one magenta square seen from
// above, written by the test, and the mesh the window saves, read back once it holds what the
// walk waits for.
#pragma once
#include <unistd.h>

#include <functional>
#include <string>

#include "core/document/document.h"
#include "core/persist/native_file.h"
#include "display_program_fixture.h"

namespace zelkor::testing {

// A model at PATH holding a magenta square from (X0, Y0) to (X1, Y1), seen from straight
// above, HEIGHT metres tall around (CX, CY).
inline bool save_magenta_square_model(const std::string& path, float x0, float y0, float x1,
                                      float y1, float height, float cx, float cy) {
    Document doc;
    const MaterialLibrary materials = magenta_materials();
    Mesh mesh;
    if (!add_magenta_square(mesh, x0, y0, x1, y1)) return false;
    look_from_above(doc, height, cx, cy);
    return save_native_model(path, doc, materials, &mesh);
}

// SAVE (the walk's Ctrl+S, sent again now and then: saving twice is harmless), then the mesh
// of the model saved at PATH once WANTED holds for it, read about ten times a second for up to
// about ten seconds; whether it came to hold. OUT is the last mesh read.
inline bool saved_mesh_once(const std::function<void()>& save, const std::string& path,
                            const std::function<bool(const Mesh&)>& wanted, Mesh& out) {
    for (int i = 0; i < 100; ++i) {
        if (i % 25 == 0) save();
        Document doc;
        MaterialLibrary materials;
        Mesh mesh;
        if (read_native_model_file(path, doc, materials, mesh, nullptr, false)) {
            out = std::move(mesh);
            if (wanted(out)) return true;
        }
        ::usleep(100 * 1000);
    }
    return false;
}

}  // namespace zelkor::testing
