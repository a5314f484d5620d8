// facade-screen and railing: one builder command run once on the loaded model mesh (no
// history kept), one key=value line, and a save only when --out was given. Refusals of the
// builders, the face choice and the stair line exit 2 and write nothing.
#include <algorithm>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "cli/commands/generator_handlers.h"
#include "cli/commands/stair_document.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "core/foundation/assets.h"
#include "generators/facade_screen.h"
#include "generators/generator_commands.h"

namespace zelkor {

// Both commands prepare the input of one builder command, run its redo() on the loaded mesh and
// read the outcome from command.result. The screen's input is a frame and a size measured from the
// chosen face; the railing's is a path and an optional handrail profile. Each counts the live
// faces before redo() for the before->after figure, tests for the over-limit message ahead of the
// general refusal, and saves ahead of printing, so a failed save leaves no success line. Load and
// save failures exit 1.
int cmd_facade_screen(const CliOptions& o) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_or_default(o.in, doc, materials, mesh)) return 1;
    const std::int64_t chosen =
        chosen_wall_face(mesh, o, "facade-screen", "the mesh has no vertical face to hang a screen on");
    // A negative value stands for no face. The signed 64-bit type leaves room for it beside every
    // 32-bit face id, so the test has to come before the narrowing cast.
    if (chosen < 0) return 2;
    const std::uint32_t face = std::uint32_t(chosen);

    // The face's extent in the panel's own axes, from a frame at its centre.
    PanelFrame frame =
        face_frame(mesh.face_center(face), mesh.faces()[face].normal, {0, 0, 1});
    // The ranges start inverted, from +infinity down to -infinity, so the first vertex sets both
    // ends. A face that yields no vertices keeps them inverted and fails the extent test below.
    float u_min = std::numeric_limits<float>::infinity(), u_max = -u_min;
    float v_min = u_min, v_max = -u_min;
    for (const std::uint32_t v : mesh.face_vertices(face)) {
        // Offsets are taken from the face centre and projected on the panel axes. A 4 by 3
        // rectangle aligned with them gives u from -2 to 2 and v from -1.5 to 1.5.
        const Vec3 d = mesh.vertices()[v].position() - frame.origin;
        u_min = std::min(u_min, dot(d, frame.u));
        u_max = std::max(u_max, dot(d, frame.u));
        v_min = std::min(v_min, dot(d, frame.v));
        v_max = std::max(v_max, dot(d, frame.v));
    }
    // Written as a negated "greater than" so that a NaN extent is refused too; a plain "<= 0" test
    // would let it through.
    if (!(u_max - u_min > 0.0f) || !(v_max - v_min > 0.0f)) {
        std::cerr << "facade-screen: face " << face << " has no extent to hang a screen on\n";
        return 2;
    }
    // Moves the origin from the face centre to the corner of least u and least v, then out along
    // the normal by the relief. It has to follow the loop, which measures from the centre. The 4
    // by 3 rectangle shifts by -2 along u and -1.5 along v.
    frame.origin = frame.origin + frame.u * u_min + frame.v * v_min + frame.n * o.screen_relief;
    FacadeScreenSpec spec = o.screen;
    // Width and height fall back to the face's extent independently, so giving one keeps the other
    // measured. The origin stays at the least corner whichever size is given.
    if (!o.screen_width_given) spec.width = u_max - u_min;
    if (!o.screen_height_given) spec.height = v_max - v_min;

    const std::uint64_t before = mesh.count_alive_faces();
    FacadeScreenCommand command(mesh, spec, frame);
    command.redo();
    const FacadeScreenResult& r = command.result;
    // The string_view makes this a comparison of the text rather than of pointers. It must stay
    // ahead of the general refusal below, which would otherwise catch the case and print the
    // builder's message without naming the flag to change.
    if (!r.ok && std::string_view(r.message) == kRunMembersOverLimit) {
        // The flag that asked for the blades, and the limit it passed.
        std::cerr << "facade-screen: "
                  << (spec.by_count != 0
                          ? "--blade-count " + std::to_string(spec.count) + " is more than the "
                          : "--blade-pitch " + format_g(spec.pitch) + " would need more than the ")
                  << kMaxRunMembers << " blades one screen takes; give a "
                  << (spec.by_count != 0 ? "smaller --blade-count" : "larger --blade-pitch")
                  << "\n";
        return 2;
    }
    if (!r.ok) {
        std::cerr << "facade-screen: " << r.message << "\n";
        return 2;
    }
    if (o.out_given && !save_model(o.out, doc, materials, mesh)) return 1;
    // With --out the printed id comes from saved_face_id, so that it refers to the written file;
    // without it, the id is the one in the working mesh. The open fraction is scaled to percent,
    // 0.25 printing as 25%, and the blade and frame volumes are printed side by side, not summed.
    std::cout << "facade-screen face=" << (o.out_given ? saved_face_id(mesh, face) : face) << " "
              << (spec.vertical ? "vertical" : "horizontal") << " panel=" << spec.width << "x"
              << spec.height << " blades=" << r.blades << " pitch=" << r.run.pitch
              << " gap=" << r.run.gap << " footprint=" << r.footprint
              << " blade_len=" << r.blade_length << " free_area=" << r.open_fraction * 100.0f
              << "% volume=" << r.blade_volume << "+" << r.frame_volume << " faces=" << before
              << "->" << mesh.count_alive_faces();
    if (o.out_given) std::cout << ", saved to " << quoted_path(o.out);
    std::cout << "\n";
    return 0;
}

int cmd_railing(const CliOptions& o) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_or_default(o.in, doc, materials, mesh)) return 1;

    std::vector<Vec3> path;
    // The path has three sources in order of precedence: the stair flag, then --rail-path, then
    // the built-in edge. With the stair flag set, a given --rail-path is not even parsed.
    if (o.rail_stair) {
        StairSpec stair;  // the console's stair defaults
        stair.shape = o.rail_stair_shape;
        const StairSolution solution = solve_stair(stair);
        if (!solution.ok) {
            std::cerr << "railing: --rail-stair could not solve the default stair: "
                      << solution.message << "\n";
            return 2;
        }
        path = stair_rail_line(stair, solution, !o.rail_stair_left, 0.05f);
        // A solved stair can still have no rail line, so the empty path is refused here before it
        // reaches the builder.
        if (path.empty()) {
            std::cerr << "railing: that stair has no rail line (a landed stair whose second "
                         "flight has no going at all has a rail POINT, not a rail line)\n";
            return 2;
        }
    } else if (o.rail_path.empty()) {
        path = {{1.0f, 0.0f, 3.3f}, {4.0f, 0.0f, 3.3f}};  // a balcony edge at the first floor
    } else if (!parse_point_path(o.rail_path, path)) {
        std::cerr << "--rail-path must be 2+ space- or semicolon-separated X,Y,Z triples\n";
        return 1;
    }

    // Holds a copy of the profile because the catalogue is local to the block below and is
    // destroyed before the builder runs; keeping the pointer from find() would tie the handrail to
    // an object that is gone.
    std::optional<Profile> handrail;
    bool catalogue_missing = false;  // the handrail's absence is the catalogue's, not the user's
    if (o.railing.handrail) {
        ProfileLibrary catalogue;
        std::string error;
        // A catalogue that fails to load only costs the handrail, and the railing is still built.
        // A catalogue that loads but lacks the named profile stops the command, since the request
        // itself cannot be met.
        if (catalogue.load_file(assets_dir() + "/profiles/catalog.json", &error)) {
            const Profile* found = catalogue.find(o.rail_profile);
            if (found == nullptr) {
                std::cerr << "railing: no profile \"" << o.rail_profile << "\" in the catalogue\n";
                return 2;
            }
            handrail = *found;
        } else {
            std::cerr << "railing: could not load the profile catalogue (" << error
                      << "); building without a handrail\n";
            catalogue_missing = true;
        }
    }

    const std::uint64_t before = mesh.count_alive_faces();
    // Read before std::move(path) below, after which the vector's size can no longer be relied on.
    const std::size_t nodes = path.size();
    // A null profile pointer means no handrail, whether it was switched off or the catalogue did
    // not load.
    BuildRailingCommand command(mesh, std::move(path), o.railing,
                                handrail ? &*handrail : nullptr);
    command.redo();
    const RailingResult& r = command.result;
    if (!r.ok && std::string_view(r.message) == kRailingTooManyPosts) {
        std::cerr << "railing: --rail-post-spacing " << format_g(o.railing.post_spacing)
                  << " would need more than the " << kRailingMaxPosts
                  << " posts one railing takes along this path; give a larger "
                     "--rail-post-spacing (in metres)\n";
        return 2;
    }
    if (!r.ok) {
        std::cerr << "railing: " << r.message << "\n";
        return 2;
    }
    if (o.out_given && !save_model(o.out, doc, materials, mesh)) return 1;
    // The handrail field has three outcomes: "yes" when one was built, the missing catalogue when
    // that was the cause, and otherwise the builder's own message. The catalogue case is tested
    // before that message because the builder only sees a null pointer and cannot tell why.
    std::cout << "railing infill=" << railing_infill_name(o.railing.infill)
              << " closed=" << (r.closed ? 1 : 0) << " nodes=" << nodes << " length=" << r.length
              << " bays=" << r.bays << " posts=" << r.posts << " bars=" << r.bars
              << " rails=" << r.rails << " panels=" << r.panels
              << " post_spacing=" << r.post_spacing << " max_clear_gap=" << r.max_clear_gap
              << " gap_ok=" << (r.gap_ok ? 1 : 0)
              << " handrail="
              << (r.handrail            ? "yes"
                  : catalogue_missing ? "profile catalogue missing"
                                      : r.handrail_message)
              << " faces=" << before
              << "->" << mesh.count_alive_faces();
    if (o.out_given) std::cout << ", saved to " << quoted_path(o.out);
    std::cout << "\n";
    return 0;
}

}  // namespace zelkor
