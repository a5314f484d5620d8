// The Draw menu's Tile Face items and Clapboard: the tile prompt (its defaults, text and
// parser), the six random tile colours, and the two commands on the one target face.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/app_state.h"
#include "app/commands/building_commands.h"
#include "app/commands/building_internal.h"
#include "app/commands/site_board_internal.h"
#include "app/dialogs/dialogs.h"
#include "app/services/perf_trace.h"
#include "app/document/run_command.h"
#include "app/dialogs/shell_messages.h"
#include "core/foundation/units.h"
#include "generators/generator_commands.h"
#include "generators/tile_pattern_name.h"

namespace zelkor {

using namespace command_detail;

namespace {

// Milliseconds cut down to 32 bits. The value may wrap, which does no harm, as a seed only has to
// differ between runs.
std::uint32_t shell_seed_clock() {
    return static_cast<std::uint32_t>(shell_tick_ms());
}
// Called through a pointer so that a test can supply a fixed seed and get repeatable colours. It
// is never null: it starts with the real clock and the setter below swaps null for it.
std::uint32_t (*g_seed_clock)() = &shell_seed_clock;

// Sizes are in millimetres, as shown in the prompt, and become metres only in do_tile_face. The
// table below is indexed by pattern number, so its order is part of the meaning and a new pattern
// needs its row at the matching place.
struct TileDefaults {
    double length, width, joint;
    bool centre;
};
// By pattern number: the menu item's nominal size with its joint included.
constexpr std::array<TileDefaults, 17> kTileDefaults = {{
    {306, 306, 6, false},   // stack
    {156, 56, 6, false},    // running bond
    {200, 100, 12, false},  // herringbone
    {600, 150, 4, false},   // chevron
    {336, 112, 12, false},  // basket weave
    {312, 312, 12, true},   // hopscotch 1
    {600, 600, 6, false},   // hopscotch 3
    {306, 306, 6, false},   // hopscotch 4
    {312, 312, 12, true},   // hopscotch 2
    {156, 56, 6, false},    // wedge
    {162, 62, 12, false},   // tweed
    {2003, 103, 3, false},  // wood
    {300, 300, 12, true},   // hexagon
    {300, 300, 12, true},   // octagon
    {300, 300, 12, true},   // diamonds
    {212, 112, 12, false},  // I block
    {300, 300, 12, true},   // irregular
}};

// Row n - 1 colours "Tile Colour n". The loop in tile_colour_materials runs from 1 to 6, so the
// number of rows and that bound have to agree.
constexpr std::array<std::array<float, 3>, 6> kTileColours = {{
    {0.8f, 0.35f, 0.3f},
    {0.85f, 0.65f, 0.3f},
    {0.45f, 0.65f, 0.35f},
    {0.3f, 0.55f, 0.75f},
    {0.6f, 0.4f, 0.7f},
    {0.75f, 0.7f, 0.6f},
}};

bool blank(char c) {
    return c == ' ' || c == '\t';
}
bool separator(char c) {
    return c == ',' || c == ';';
}

// The indices of "Tile Colour 1" to "Tile Colour 6", each added when the library lacks it.
std::vector<std::uint32_t> tile_colour_materials() {
    AppState& s = app();
    std::vector<std::uint32_t> indices;
    bool added = false;
    for (int n = 1; n <= 6; ++n) {
        const std::string name = "Tile Colour " + std::to_string(n);
        // Looked up by name, so a second random tiling reuses the six materials instead of adding
        // copies. One found under that name is used as it stands, even if its colour was changed.
        const int found = s.materials.find_by_name(name);
        if (found >= 0) {
            indices.push_back(static_cast<std::uint32_t>(found));
            continue;
        }
        Material m;
        m.id = "tile_colour_" + std::to_string(n);
        m.name = name;
        m.albedo = kTileColours[static_cast<std::size_t>(n - 1)];
        indices.push_back(s.materials.add(std::move(m)));
        added = true;
    }
    // The library changed outside the history: the document has to be saved to keep them.
    if (added) mark_document_modified(s);
    return indices;
}

}  // namespace

void set_tile_seed_clock_for_testing(std::uint32_t (*clock)()) {
    g_seed_clock = clock ? clock : &shell_seed_clock;
}

TilePromptValues tile_prompt_defaults(std::int32_t pattern) {
    TilePromptValues v;
    // The range test guards the table index. A pattern outside it gets 600 by 600 with a gap of 3,
    // while the remaining fields keep the values TilePromptValues starts with.
    if (pattern >= 0 && pattern < static_cast<std::int32_t>(kTileDefaults.size())) {
        const TileDefaults& d = kTileDefaults[static_cast<std::size_t>(pattern)];
        v.length = d.length;
        v.width = d.width;
        v.joint = d.joint;
        v.centre = d.centre;
    } else {
        v.length = 600;
        v.width = 600;
        v.joint = 3;
    }
    return v;
}

// Writes the fields in the order parse_tile_prompt reads them, so accepting the text unchanged
// gives the defaults back. The last word is always "Plain", whatever v.random holds.
std::string tile_prompt_text(const TilePromptValues& v) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%g, %g, %g, %g, %s, Plain", v.length, v.width, v.joint,
                  v.rotation, v.centre ? "Center" : "Corner");
    return buf;
}

// Starts from the defaults and overwrites only what the text supplies. "200,,5" sets the length to
// 200 and the gap to 5 and leaves the width, rotation, origin and colour alone.
TilePromptValues parse_tile_prompt(std::string_view text, const TilePromptValues& defaults) {
    TilePromptValues v = defaults;
    // strtod needs a terminated text; the program keeps LC_NUMERIC at "C".
    const std::string owned(text);
    const char* p = owned.c_str();
    double* fields[4] = {&v.length, &v.width, &v.joint, &v.rotation};
    for (int field = 0; field < 4;) {
        char* end = nullptr;
        const double value = std::strtod(p, &end);
        // strtod leaves end at p when it finds no number. The field then keeps its default, and
        // the separator after it still moves on to the next field.
        if (end != p) {
            *fields[field] = value;
            p = end;
        }
        while (blank(*p)) ++p;
        // Anything but a separator ends the numbers early, and p stays where it is for the origin
        // test. "200 Center" therefore sets the length and the centre origin.
        if (!separator(*p)) break;
        ++p;
        ++field;
    }
    while (blank(*p)) ++p;
    // The second letter decides, as Center and Corner both begin with C. Any other word leaves the
    // default origin.
    if (p[0] == 'C' || p[0] == 'c') {
        if (p[1] == 'E' || p[1] == 'e') v.centre = true;
        if (p[1] == 'O' || p[1] == 'o') v.centre = false;
    }
    while (*p && !separator(*p)) ++p;
    // Steps over the separator only when there is one. At the end of the text p has to stay on the
    // terminator.
    if (*p) ++p;
    while (blank(*p)) ++p;
    if (*p == 'r' || *p == 'R' || *p == 'y' || *p == 'Y') v.random = true;
    return v;
}

void do_tile_face(std::int32_t pattern) {
    AppState& s = app();
    const std::string name(tile_pattern_name(pattern));
    if (refused_while_group_open(app(), "Tile Face")) return;
    const std::vector<std::uint32_t> faces = target_faces();
    if (faces.size() != 1) {
        s.status_text = "Tile Face (" + name + "): select exactly 1 face";
        return;
    }
    const TilePromptValues defaults = tile_prompt_defaults(pattern);
    std::string text = tile_prompt_text(defaults);
    // The text goes in with the defaults and comes back as the user left it, and false means the
    // prompt was cancelled. Nothing has been edited at this point.
    if (!prompt_text("Tile Face",
                     "Length, Width, Gap (mm), Rotation (degrees), Origin (Corner or Center), "
                     "Colour (Plain or Random):",
                     text, "Tile")) {
        s.status_text = "Tile Face: cancelled";
        return;
    }
    const TilePromptValues v = parse_tile_prompt(text, defaults);
    TileSpec spec;
    if (v.random) {
        spec.materials = tile_colour_materials();
        spec.seed = g_seed_clock();
    }
    // The spec holds 32-bit floats: a value past their range is refused like any other bad size.
    const float length = static_cast<float>(v.length), width = static_cast<float>(v.width);
    const float joint = static_cast<float>(v.joint), rotation = static_cast<float>(v.rotation);
    // strtod also accepts words such as "inf" and "nan", so finiteness is tested as well as sign.
    // A gap of 0 is allowed, but a length or width of 0 is not.
    if (!std::isfinite(length) || !std::isfinite(width) || !std::isfinite(joint) ||
        !std::isfinite(rotation) || !(length > 0.0f) || !(width > 0.0f) || !(joint >= 0.0f)) {
        s.status_text = "Tile Face: length and width must be positive and the gap not negative";
        return;
    }
    spec.pattern = pattern;
    // Millimetres to metres: a length of 306 becomes 0.306.
    spec.length = length / 1000.0f;
    spec.width = width / 1000.0f;
    spec.joint = joint / 1000.0f;
    spec.row_offset = 0.5f;
    // Three slats match the default basket weave size, where 3 x 112 = 336.
    spec.slats = pattern == kTileBasketweave ? 3 : 2;
    spec.tweed_angle = 30.0f;
    spec.chevron_angle = 45.0f;
    spec.rotation = rotation;
    spec.origin = {0.0f, 0.0f};
    spec.centre_origin = v.centre;
    spec.relief = 0.001f;
    auto command = std::make_unique<TileFaceCommand>(*s.root_mesh, faces[0], std::move(spec));
    // The pointer is taken before ownership moves into run_command, because the result is read
    // from the command afterwards. When the run returns false, the handler leaves without touching
    // it.
    const TileFaceCommand* tiles = command.get();
    if (!run_command(std::move(command))) return;
    const TileLayoutResult& r = tiles->result;
    if (r.ok) {
        char buf[256];
        std::snprintf(buf, sizeof buf, " %zu tiles (%zu whole, %zu trimmed) over ",
                      tiles->new_faces().size(), static_cast<std::size_t>(r.whole),
                      static_cast<std::size_t>(r.trimmed));
        // The area is appended by format_area_m2 and not by the buffer above, so the whole line is
        // bounded once more at 192.
        set_status_bounded("Tile Face (" + name + "):" + buf + format_area_m2(r.covered), 192);
    } else {
        set_status_bounded("Tile Face (" + name + "): " + std::string(r.message), 192);
    }
    refresh_edited_view(app());
}

void do_clapboard() {
    AppState& s = app();
    if (refused_while_group_open(app(), "Clapboard")) return;
    const std::vector<std::uint32_t> faces = target_faces();
    if (faces.size() != 1) {
        s.status_text = "Clapboard: select exactly 1 face";
        return;
    }
    ClapboardSpec spec;
    // Fixed sizes in metres, with no prompt: boards 25 mm thick and 150 mm wide, overlapping by 13
    // mm.
    spec.thickness = 0.025f;
    spec.width = 0.15f;
    spec.overlap = 0.013f;
    spec.material = 0;
    auto command = std::make_unique<ClapboardCommand>(*s.root_mesh, faces[0], spec);
    // Same pattern as in do_tile_face: keep a plain pointer, hand over ownership, and read the
    // result only after a true return.
    const ClapboardCommand* boards = command.get();
    if (!run_command(std::move(command))) return;
    const ClapboardResult& r = boards->result;
    if (r.ok) {
        char buf[192];
        std::snprintf(buf, sizeof buf, "Clapboard: %zu boards (%zu faces)",
                      static_cast<std::size_t>(r.boards), static_cast<std::size_t>(r.faces));
        set_status_bounded(buf, 192);
    } else {
        set_status_bounded("Clapboard: " + std::string(r.message), 192);
    }
    refresh_edited_view(app());
}

}  // namespace zelkor
