// The commands that open a scripted run: new (an empty model file), load and
// stats (read a model and print its statistics). Cost: one read or one safe
// write of the model file and a linear statistics pass.
#include <algorithm>
#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "cli/commands/command_handlers.h"
#include "cli/commands/model_files.h"
#include "cli/commands/skp_commands.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "core/persist/native_file.h"

namespace zelkor {
namespace {

std::string lower_extension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return ext;
}

}  // namespace

int cmd_new(const std::filesystem::path& out, bool out_given) {
    if (!out_given) {
        std::cerr << "new requires --out file.zelk\n";
        return 1;
    }
    Document doc;
    const MaterialLibrary materials = default_material_library();
    const Mesh mesh;
    if (!save_model(out, doc, materials, mesh)) return 1;
    std::cout << "Created an empty model, saved to " << quoted_path(out) << "\n";
    return 0;
}

int cmd_load(const std::filesystem::path& in) {
    if (in.empty()) {
        std::cerr << "--in or file.zelk required\n";
        return 1;
    }
    LoadedModel session;
    session.materials = default_material_library();
    bool loaded = false;
    try {
        loaded = load_native_model(session, in.string(), true);
    } catch (const std::bad_alloc&) {
        throw;  // the run's own refusal names what it was doing
    } catch (const std::exception& e) {
        session.message = e.what();
    }
    if (!loaded) {
        std::cerr << load_failure_line(quoted_path(in), session.message) << "\n";
        return 1;
    }
    say_read_notes(in);
    print_model_stats(session.mesh, session.document, session.materials);
    return 0;
}

int cmd_stats(const std::filesystem::path& in) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (lower_extension(in) == ".skp") {
        if (!load_skp_for_command(in, doc, materials, mesh)) return 1;
        print_model_stats(mesh, doc, materials);
        return 0;
    }
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;
    print_model_stats(mesh, doc, materials);
    return 0;
}

}  // namespace zelkor
