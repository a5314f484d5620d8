// The settings of the RodorAd3 clean-up: the fixed table of seventeen options that drives
// its options dialog and its options file, the values record a run receives, the scope's
// names and default, and the per-user options file rodorad3.txt (one key=value line per
// check box or number, in table order). Everything is linear in the file or the table.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelkor {

// 0 Model (the whole model), 1 Local (the open group or component), 2 Selected.
using Rodorad3ScopeKind = std::int32_t;

// The values record, 32 bytes: the scope, fifteen flags in table order, the smooth angle.
struct Rodorad3Options {
    Rodorad3ScopeKind scope = 0;
    bool validate = true;
    bool statistics = true;
    bool purge = true;
    bool erase_hidden = false;
    bool remove_duplicate_faces = false;
    bool geom_to_layer0 = false;
    bool merge_materials = false;
    bool merge_ignore_attributes = true;
    bool merge_faces = true;
    bool merge_ignore_normals = false;
    bool merge_ignore_materials = false;
    bool merge_ignore_uv = true;
    bool repair_split_edges = true;
    bool remove_lonely_edges = true;
    bool remove_edge_materials = false;
    double smooth_angle = 0.0;  // degrees, never negative; 0 smooths nothing

    bool operator==(const Rodorad3Options&) const = default;
};

// One row of the table: kind 0 the scope choice, 1 a check box (FLAG), 2 a number (NUMBER).
struct Rodorad3Option {
    const char* key;
    const char* label;
    const char* help;
    const char* group;
    std::int32_t kind;
    bool Rodorad3Options::*flag;
    double Rodorad3Options::*number;
};

// The seventeen rows, in order.
const std::vector<Rodorad3Option>& rodorad3_options();

// "Model", "Local" or "Selected"; any other value gives "Model".
const char* rodorad3_scope_name(Rodorad3ScopeKind scope);

// 2 when something is selected; else 1 inside an open group or component; else 0.
Rodorad3ScopeKind default_rodorad3_scope(bool nothing_selected, bool inside_container);

// A number as the options file and dialog show it: printf's "%g", always with a '.' point.
std::string rodorad3_number_text(double value);

// The file text: a line per check box ("1"/"0") and number ("%g"), each ended by "\n".
std::string rodorad3_options_text(const Rodorad3Options& options);
// Applies the file's valid lines to OPTIONS in order; true when any applied.
bool parse_rodorad3_options(std::string_view text, Rodorad3Options& options);
// The file's path in the per-user configuration folder; empty when there is none.
std::string rodorad3_options_path();
// The defaults overlaid by the file's valid lines (the defaults when it cannot be read).
Rodorad3Options load_rodorad3_options();
// Writes the file (replacing it whole); false when there is no folder or the write failed.
bool save_rodorad3_options(const Rodorad3Options& options);

}  // namespace zelkor
