/*
 * Turns the clean-up's settings into text and back, and keeps them in a per-user file. One static
 * table drives both directions: the writer walks its rows to print a line for each flag or number,
 * and the parser looks each key up in the same rows, reaching the field through the row's member
 * pointer. Loading starts from the struct's defaults and lays the parsed lines over them, so an
 * absent or rejected line leaves its default in place. Saving writes the whole text anew from the
 * table, so lines with unknown keys do not survive a save.
 */
#include "generators/rodorad3_options.h"

#include <charconv>
#include <cmath>

#include "core/foundation/decimal.h"
#include "core/persist/app_data_folder.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zelkor {

namespace {

using O = Rodorad3Options;

constexpr const char* kValidateHelp =
    "Recommended.\n\nAfter the clean-up the model is checked and the number of problems left in it is "
    "reported.\n";

}  // namespace

std::string rodorad3_number_text(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

// Built on the first call and shared afterwards. KIND decides which member pointer may be used:
// kind 1 needs FLAG, kind 2 needs NUMBER, and the other pointer is null. A new row is written and
// parsed without further code here, but its key must be unique because the parser stops at the
// first match.
const std::vector<Rodorad3Option>& rodorad3_options() {
    static const std::vector<Rodorad3Option> table = {
        {"scope", "Scope", "", "General", 0, nullptr, nullptr},
        {"validate", "Validate Results", kValidateHelp, "General", 1, &O::validate, nullptr},
        {"statistics", "Show Statistics", "Shows a summary of what was done at the end of the rodorad.\n", "General",
         1, &O::statistics, nullptr},
        {"purge", "Purge Unused", "Purges all unused items in model. (Components, Materials, Styles, Layers)\n",
         "Optimisations", 1, &O::purge, nullptr},
        {"erase_hidden", "Erase Hidden Geometry", "Erases all hidden entities in the current scope.\n",
         "Optimisations", 1, &O::erase_hidden, nullptr},
        {"remove_duplicate_faces", "Erase Duplicate Faces",
         "Warning: Very slow!\n\nTries to detect faces occupying the same space. Only use if you need to correct "
         "models with overlapping faces.\n",
         "Optimisations", 1, &O::remove_duplicate_faces, nullptr},
        {"geom_to_layer0", "Geometry to Layer0", "Puts all edges and faces on Layer0.\n", "Layers", 1,
         &O::geom_to_layer0, nullptr},
        {"merge_materials", "Merge Identical Materials",
         "Note: Processes all materials in the model, not just the current scope!\n\nMerges all identical "
         "materials in the model, ignoring metadata attributes.\n",
         "Materials", 1, &O::merge_materials, nullptr},
        {"merge_ignore_attributes", "Ignore Attributes",
         "When checked, attribute meta data is ignored. (Might include render engine data.)\n", "Materials", 1,
         &O::merge_ignore_attributes, nullptr},
        {"merge_faces", "Merge Coplanar Faces", "Removes edges separating coplanar faces.\n", "Coplanar Faces", 1,
         &O::merge_faces, nullptr},
        {"merge_ignore_normals", "Ignore Normals",
         "When checked, faces are considered coplanar even if they are facing the opposite direction to each "
         "other.\n",
         "Coplanar Faces", 1, &O::merge_ignore_normals, nullptr},
        {"merge_ignore_materials", "Ignore Materials",
         "When checked, faces are merged even though their material is different.\n", "Coplanar Faces", 1,
         &O::merge_ignore_materials, nullptr},
        {"merge_ignore_uv", "Ignore UV", "When checked, faces are merged even though their UV mapping is different.\n",
         "Coplanar Faces", 1, &O::merge_ignore_uv, nullptr},
        {"repair_split_edges", "Repair Split Edges", "", "Edges", 1, &O::repair_split_edges, nullptr},
        {"remove_lonely_edges", "Erase Stray Edges", "Removes all edges not connected to any face.\n", "Edges", 1,
         &O::remove_lonely_edges, nullptr},
        {"remove_edge_materials", "Remove Edge Materials", "", "Edges", 1, &O::remove_edge_materials, nullptr},
        {"smooth_angle", "Smooth Edges by Angle", "", "Edges", 2, nullptr, &O::smooth_angle},
    };
    return table;
}

const char* rodorad3_scope_name(Rodorad3ScopeKind scope) {
    if (scope == 1) return "Local";
    if (scope == 2) return "Selected";
    return "Model";
}

// A selection wins even inside an open container; the container matters only when nothing is
// selected.
Rodorad3ScopeKind default_rodorad3_scope(bool nothing_selected, bool inside_container) {
    if (!nothing_selected) return 2;
    return inside_container ? 1 : 0;
}

std::string rodorad3_options_text(const Rodorad3Options& o) {
    std::string out;
    for (const Rodorad3Option& row : rodorad3_options()) {
        // The kind is tested before the member pointer is used, since applying a null one is
        // undefined. The scope row matches neither test and so is not written.
        if (row.kind == 1) out += std::string(row.key) + "=" + (o.*row.flag ? "1" : "0") + "\n";
        if (row.kind == 2) out += std::string(row.key) + "=" + rodorad3_number_text(o.*row.number) + "\n";
    }
    return out;
}

// Changes the record in place, so earlier values stay wherever no valid line replaces them. When a
// key appears twice, the later valid line wins. The result says that a valid line was found, not
// that a value differs from before.
bool parse_rodorad3_options(std::string_view text, Rodorad3Options& o) {
    bool applied = false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        // Splits at the first '='. Only the line's end has been trimmed, so "purge =1" yields the
        // key "purge " and matches no row.
        const std::size_t eq = line.find('=');
        if (!line.empty() && eq != std::string_view::npos) {
            const std::string_view key = line.substr(0, eq);
            const std::string_view value = line.substr(eq + 1);
            for (const Rodorad3Option& row : rodorad3_options()) {
                if (key != row.key) continue;
                if (row.kind == 1) {
                    // Only these exact spellings count; "TRUE" or "yes" leaves the flag as it was.
                    if (value == "1" || value == "true") {
                        o.*row.flag = true;
                        applied = true;
                    } else if (value == "0" || value == "false") {
                        o.*row.flag = false;
                        applied = true;
                    }
                } else if (row.kind == 2) {
                    std::size_t used = 0;
                    const std::optional<double> v = read_c_double(value, used);
                    // Keeps infinities, NaN and negative numbers out of the record, preserving the
                    // rule that the angle is never negative.
                    if (v && std::isfinite(*v) && *v >= 0.0) {
                        o.*row.number = *v;
                        applied = true;
                    }
                }
                break;  // the first row with the key decides; the scope row is never read
            }
        }
        // Tested after the line is handled, so a last line without a newline still counts. After a
        // final newline, start equals the text's size, which substr accepts, and the empty line is
        // skipped.
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return applied;
}

std::string rodorad3_options_path() {
    // With no per-user folder there is no file: never one at the root of the file system.
    const std::string folder = app_data_folder();
    return folder.empty() ? std::string() : folder + "/rodorad3.txt";
}

Rodorad3Options load_rodorad3_options() {
    Rodorad3Options o;
    const std::string path = rodorad3_options_path();
    if (path.empty()) return o;
    std::string text;
    if (platform::read_file(path, text, std::size_t{1} << 20)) parse_rodorad3_options(text, o);
    return o;
}

bool save_rodorad3_options(const Rodorad3Options& o) {
    // The folder is made (mode 0700) as for the settings; the file is replaced whole through
    // a temporary file, so a failed save leaves the previous options.
    if (!platform::user_dir(platform::UserDir::Config, true)) return false;
    const std::string path = rodorad3_options_path();
    if (path.empty()) return false;
    return platform::write_file_atomic(path, rodorad3_options_text(o)).ok;
}

}  // namespace zelkor
