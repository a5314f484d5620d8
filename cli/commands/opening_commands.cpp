// cut-door, cut-window, place-door, place-window and window-joinery. The cut and place
// commands load (or build the built-in townhouse shell), make one opening or one placement
// and save to the required --out; window-joinery drives the interactive Opening tool through
// one click at a wall face's centre, exactly as a click in the interactive program would,
// and saves only when --out was given. Failures of cut and place exit 1, refusals of
// window-joinery exit 2; nothing is written on either.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

#include "cli/commands/generator_handlers.h"
#include "cli/commands/generator_rows.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "core/commands/history.h"
#include "generators/opening_components.h"
#include "tools/inference.h"
#include "tools/opening_tools.h"

namespace zelkor {
namespace {

struct OpeningDefaults {
    bool door;
    const char* word;        // "door" or "window"
    const char* definition;  // the component placed when --id is not given
};
constexpr OpeningDefaults kDoor{true, "door", "door_go_2canh_90"};
constexpr OpeningDefaults kWindow{false, "window", "window_nhom_120x140"};

// "<command> requires <flag>" for the first missing flag of the list, in order.
bool require(const char* command, std::initializer_list<std::pair<bool, const char*>> flags) {
    for (const auto& [given, flag] : flags) {
        if (!given) {
            std::cerr << command << " requires " << flag << "\n";
            return false;
        }
    }
    return true;
}

// A face is a wall, as the Opening tool counts one, when its unit normal has an absolute z of
// at most this.
constexpr float kWallMaxAbsZ = 0.5f;

// Why the usable face FACE takes no opening at all: it is no wall. Empty for a wall.
std::string not_a_wall_reason(const Mesh& mesh, std::uint32_t face) {
    const Vec3 n = mesh.face_normal(face).normal;
    if (std::fabs(n.z) <= kWallMaxAbsZ) return {};
    return "face " + std::to_string(face) + " is not a wall: it faces " +
           std::string(n.z > 0 ? "up" : "down") + ", and an opening needs an upright face";
}

// Why an opening of size S does not fit the wall face FACE (usable as a face): an opening
// wider than the wall or reaching past its foot or its top. Empty when it fits the face, so
// the cut failed through the wall.
std::string opening_misfit_reason(const Mesh& mesh, std::uint32_t face, const OpeningSizes& s) {
    const Vec3 n = mesh.face_normal(face).normal;
    const std::string name = "face " + std::to_string(face);
    Vec3 u{-n.y, n.x, 0.0f};  // along the wall, level
    const float len = std::sqrt(u.x * u.x + u.y * u.y);
    u = {u.x / len, u.y / len, 0.0f};
    float lo = 0, hi = 0, foot = 0, top = 0;
    bool first = true;
    for (const std::uint32_t v : mesh.face_vertices(face)) {
        if (v >= mesh.vertices().size()) continue;
        const Vertex& p = mesh.vertices()[v];
        const float along = p.x * u.x + p.y * u.y;
        lo = first ? along : std::min(lo, along);
        hi = first ? along : std::max(hi, along);
        foot = first ? p.z : std::min(foot, p.z);
        top = first ? p.z : std::max(top, p.z);
        first = false;
    }
    if (s.width >= hi - lo) {
        return "the opening is " + format_g(s.width) + " m wide but " + name + " is only " +
               format_g(hi - lo) + " m wide; give a smaller --width";
    }
    if (s.sill < foot) {
        return "the opening's sill at " + format_g(s.sill) + " m lies below the foot of " + name +
               " at " + format_g(foot) + " m; give a higher --sill";
    }
    if (s.sill + s.height > top) {
        return "the opening reaches " + format_g(s.sill + s.height) + " m but the top of " + name +
               " is at " + format_g(top) + " m; give a smaller --height or --sill";
    }
    return {};
}

// A wall face before a cut rebuilds it: its plane and the first face id the cut will make.
struct WallBeforeCut {
    std::uint32_t face;
    Vec3 normal;
    Vec3 point;
    std::uint64_t first_new;
};

WallBeforeCut wall_before_cut(const Mesh& mesh, std::uint32_t face) {
    const std::vector<std::uint32_t> ring = mesh.face_vertices(face);
    const Vec3 point = ring.empty() ? Vec3{} : mesh.vertices()[ring.front()].position();
    return {face, mesh.face_normal(face).normal, point, mesh.faces().size()};
}

// The id, in the file a save of MESH writes, of the face that stands for the wall after the
// cut: the cut rebuilds the wall round the opening, so it is the first face made by the cut
// that lies in the wall's plane and faces its way (the wall face itself when none does).
std::uint32_t saved_wall_face(const Mesh& mesh, const WallBeforeCut& wall) {
    for (std::uint64_t f = wall.first_new; f < mesh.faces().size(); ++f) {
        const std::uint32_t id = static_cast<std::uint32_t>(f);
        if (!mesh.face_alive(id)) continue;
        const std::vector<std::uint32_t> ring = mesh.face_vertices(id);
        if (ring.empty()) continue;
        const Vec3 p = mesh.vertices()[ring.front()].position();
        if (dot(mesh.faces()[id].normal, wall.normal) > 0.999f &&
            std::fabs(dot(p - wall.point, wall.normal)) <= 1e-4f) {
            return saved_face_id(mesh, id);
        }
    }
    return saved_face_id(mesh, wall.face);
}

// Which of the sizes S the Opening tool TOOL, given them, did not take, with the range it
// takes: the tool keeps its own size for one out of range. Empty when it took them all.
std::string untaken_opening_size(const OpeningTool& tool, const OpeningSizes& s) {
    const std::string least = format_g(OpeningTool::kMinSize);
    if (tool.width != s.width) {
        return "--width " + format_g(s.width) + " is too narrow: it must be above " + least + " m";
    }
    if (tool.height != s.height) {
        return "--height " + format_g(s.height) + " is too low: it must be above " + least + " m";
    }
    if (tool.sill != s.sill) {
        return "--sill " + format_g(s.sill) +
               " is below the floor: the sill is the height of the opening's foot above z = 0, "
               "0 or more";
    }
    if (tool.depth != s.depth) {
        return "--thickness " + format_g(s.depth) + " is no cut depth: it must be above " + least +
               " m, or 0 (or not given) to cut through the wall";
    }
    return {};
}

int cut_opening(const CliOptions& o, const OpeningDefaults& d) {
    const std::string command = std::string("cut-") + d.word;
    if (!require(command.c_str(), {{o.face_given, "--face"}, {o.out_given, "--out"}})) return 1;
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_or_default(o.in, doc, materials, mesh)) return 1;
    const OpeningSizes s = cut_opening_sizes(o, d.door);
    // A floor or a roof is refused before anything is cut: the cut would run a shaft through
    // the solid to the face across it.
    std::string unusable = face_unusable_reason(mesh, o.face);
    if (unusable.empty()) unusable = not_a_wall_reason(mesh, o.face);
    if (!unusable.empty()) {
        std::cerr << command << ": " << unusable << "; nothing was written\n";
        return 1;
    }
    const WallBeforeCut wall = wall_before_cut(mesh, o.face);
    if (!mesh.cut_door_opening_through(o.face, s.width, s.height, s.sill, s.depth)) {
        std::string why = opening_misfit_reason(mesh, o.face, s);
        if (why.empty()) {
            why = "face " + std::to_string(o.face) +
                  " takes the opening, but it could not be cut through the wall (no face "
                  "parallel behind it takes the opening too, or the wall's edges are "
                  "degenerate)";
        }
        std::cerr << command << ": " << why << "; nothing was written\n";
        return 1;
    }
    if (!save_model(o.out, doc, materials, mesh)) return 1;
    std::cout << "Cut " << d.word << " opening in face " << saved_wall_face(mesh, wall)
              << ", saved to " << quoted_path(o.out) << "\n";
    return 0;
}

int place_opening(const CliOptions& o, const OpeningDefaults& d) {
    const std::string command = std::string("place-") + d.word;
    if (!require(command.c_str(), {{o.width_given, "--width"},
                                   {o.height_given, "--height"},
                                   {o.at_given, "--at"},
                                   {o.normal_given, "--normal"},
                                   {o.out_given, "--out"}})) {
        return 1;
    }
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_or_default(o.in, doc, materials, mesh)) return 1;
    const std::string id = o.id_given ? o.id : d.definition;
    SceneNode* node =
        d.door
            ? ComponentPlacer::ensure_and_place_door(doc, doc.root(), o.width, o.height, o.at,
                                                     o.normal, id)
            : ComponentPlacer::ensure_and_place_window(doc, doc.root(), o.width, o.height, o.at,
                                                       o.normal, id);
    if (node == nullptr) {
        std::cerr << command << ": placement failed\n";
        return 1;
    }
    // The placed instance is named after its component, with " 2", " 3", ... when another
    // node has that name already, so that instances --name can address each one.
    std::string name = node->name;
    if (name.empty()) {
        const int def = doc.find_definition_index(node->definition_id);
        const std::string base = def >= 0 && !doc.definitions[def].name.empty()
                                     ? doc.definitions[def].name
                                     : node->definition_id;
        name = base;
        for (std::uint64_t k = 2; doc.find_node_by_name(name) != nullptr; ++k) {
            name = base + " " + std::to_string(k);
        }
        if (!doc.rename_node(node, name)) name = base;
    }
    if (!save_model(o.out, doc, materials, mesh)) return 1;
    const std::size_t n = doc.count_instances();
    std::cout << "Placed " << d.word << " \"" << name << "\", " << n << " total instance"
              << (n == 1 ? "" : "s") << ", saved to " << quoted_path(o.out) << "\n";
    return 0;
}

}  // namespace

int cmd_cut_door(const CliOptions& o) {
    return cut_opening(o, kDoor);
}

int cmd_cut_window(const CliOptions& o) {
    return cut_opening(o, kWindow);
}

int cmd_place_door(const CliOptions& o) {
    return place_opening(o, kDoor);
}

int cmd_place_window(const CliOptions& o) {
    return place_opening(o, kWindow);
}

int cmd_window_joinery(const CliOptions& o) {
    // The kind's defaults first, then the sizes: a size the tool does not take is refused here,
    // before anything is read, rather than left at the kind's own.
    const WindowJoineryArgs args = window_joinery_args(o);
    OpeningTool tool;
    tool.opening_kind = o.door ? 0 : 1;
    tool.apply_kind_defaults();
    tool.joinery = args.joinery;
    tool.set_width(args.sizes.width);
    tool.set_height(args.sizes.height);
    tool.set_sill(args.sizes.sill);
    tool.set_depth(args.sizes.depth);
    tool.with_joinery = true;
    if (const std::string why = untaken_opening_size(tool, args.sizes); !why.empty()) {
        std::cerr << "window-joinery: " << why << "\n";
        return 1;
    }

    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_or_default(o.in, doc, materials, mesh)) return 1;
    const std::int64_t chosen =
        chosen_wall_face(mesh, o, "window-joinery", "the mesh has no wall face to cut");
    if (chosen < 0) return 2;
    const std::uint32_t face = std::uint32_t(chosen);
    const std::uint64_t before = mesh.count_alive_faces();
    const WallBeforeCut wall = wall_before_cut(mesh, face);

    // The click's context: this model, a fresh inference engine and history, no hovered face.
    InferenceEngine inference;
    CommandHistory history;
    ToolContext context;
    context.mesh = &mesh;
    context.inference = &inference;
    context.history = &history;
    context.document = &doc;

    tool.on_click(context, mesh.face_center(face));

    const WindowJoineryResult& fit = tool.last_fit;
    if (tool.status != 1 || tool.definition_id.empty()) {
        const std::string message = fit.message;
        std::cerr << "window-joinery: " << (message.empty() ? "the opening was not cut" : message)
                  << "\n";
        return 2;
    }
    if (o.out_given && !save_model(o.out, doc, materials, mesh)) return 1;
    const bool g = tool.joinery.glazed;
    // Saved, the wall is named by its id in the file written; else by the one it was given.
    std::cout << "window-joinery face=" << (o.out_given ? saved_wall_face(mesh, wall) : face)
              << " kind=" << (o.door ? "door" : "window")
              << " opening=" << tool.width << "x" << tool.height << " sill=" << tool.sill
              << " def=" << tool.definition_id << " lights=" << fit.lights
              << " faces=" << fit.total_faces << " (frame " << fit.frame_faces << ", dividers "
              << fit.divider_faces << ", " << (g ? "glazing " : "leaves ") << fit.light_faces
              << ", sill " << fit.sill_faces << ")" << (g ? " glazed_area=" : " leaf_area=")
              << fit.light_area << " frame_volume=" << fit.frame_volume << " depth=" << fit.depth
              << " wall_faces=" << before << "->" << mesh.count_alive_faces()
              << " undo_steps=" << history.size();
    if (o.out_given) std::cout << ", saved to " << quoted_path(o.out);
    std::cout << "\n";
    return 0;
}

}  // namespace zelkor
