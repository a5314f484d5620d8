// face-sweep: the outline of one face carried along a path (the console form
// of Follow Me), run once through a command history that lives only inside the
// handler. A refused sweep leaves the mesh as it was loaded and writes nothing.
// Cost: one load, the sweep (linear in path points times ring points), one save.
#include <memory>
#include <string>

#include "cli/commands/modelling_handlers.h"
#include "cli/commands/modelling_run.h"
#include "core/commands/history.h"
#include "generators/sweep_commands.h"

namespace zelkor {

int cmd_face_sweep(const std::filesystem::path& in, const std::filesystem::path& out,
                   std::uint32_t face, const std::vector<Vec3>& path, bool closed) {
    ModelRun run;
    if (!run.load(in)) return 1;
    SweepOptions options;
    options.closed = closed;
    options.caps = true;
    options.link = true;
    auto command = std::make_unique<SweepAlongPathCommand>(&run.mesh, face, path, options);
    SweepAlongPathCommand* sweep = command.get();
    CommandHistory history;
    history.execute(std::move(command));
    const SweepResult& r = sweep->result;
    if (!r.ok) return refuse(std::string("face-sweep: ") + r.message + "\n");
    if (!save_model(out, run.doc, run.materials, run.mesh)) return 1;
    std::cout << "Swept face " << face << " along " << r.stations << " rings: faces="
              << r.face_ids.size() << " quads=" << r.quads << " caps=" << r.caps
              << " linked=" << r.linked << " naked=" << run.mesh.naked_edge_count()
              << " pinched=" << r.pinched << " stretch=" << format_g(r.mitre_stretch)
              << " length=" << format_g(r.path_length) << ", saved to " << quoted_path(out)
              << "\n";
    return 0;
}

}  // namespace zelkor
