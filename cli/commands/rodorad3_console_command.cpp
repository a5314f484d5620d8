// RodorAd3 from a script. Cost: the clean-up's own, plus one solid inspection of the model for
// the validity line; the pieces are read once each (a name is one tree walk).
#include "cli/commands/rodorad3_console_command.h"

#include <algorithm>
#include <iostream>
#include <string_view>
#include <vector>

#include "cli/commands/document_rows.h"
#include "cli/commands/node_command_frame.h"
#include "core/foundation/decimal.h"
#include "generators/rodorad3_command.h"
#include "generators/rodorad3_options.h"

namespace zelkor {
namespace {

constexpr std::string_view kModeWords[] = {"full",  "hidden",    "stray", "layer0",
                                           "faces", "materials", "edges"};

// The mode a word names, or -1.
Rodorad3Mode mode_named(std::string_view word) {
    for (std::size_t i = 0; i < std::size(kModeWords); ++i) {
        if (kModeWords[i] == word) return static_cast<Rodorad3Mode>(i);
    }
    return -1;
}

// Sets the option KEY from VALUE through the option table; false for the scope choice and
// any key not in the table.
bool set_option(Rodorad3Options& options, std::string_view key, std::string_view value) {
    for (const Rodorad3Option& row : rodorad3_options()) {
        if (row.key != key) continue;
        if (row.kind == 1 && row.flag != nullptr) {
            options.*row.flag =
                !(value == "0" || value == "off" || value == "false" || value == "no");
            return true;
        }
        if (row.kind == 2 && row.number != nullptr) {
            // The leading number as strtod reads it; none, a negative or a value that is not
            // finite stores 0.
            std::size_t used = 0;
            const std::optional<double> number = read_c_double(value, used);
            options.*row.number = number ? std::max(*number, 0.0) : 0.0;
            return true;
        }
        return false;
    }
    return false;
}

}  // namespace

int cmd_rodorad3(const std::filesystem::path& in, const std::filesystem::path& out,
                 const std::string& pieces) {
    WorkingModel m;
    if (!m.load(in)) return 1;
    Rodorad3Mode mode = 0;
    Rodorad3Options options;
    std::vector<SceneNode*> nodes;
    for (const std::string& piece : split_name_list(pieces)) {
        if (const Rodorad3Mode named = mode_named(piece); named >= 0) {
            mode = named;
            continue;
        }
        if (const std::size_t equals = piece.find('='); equals != std::string::npos) {
            const std::string_view key = std::string_view(piece).substr(0, equals);
            if (!set_option(options, key, std::string_view(piece).substr(equals + 1))) {
                std::cerr << "rodorad3: unknown option \"" << key << "\"\n" << std::flush;
                return 1;
            }
            continue;
        }
        SceneNode* node = m.doc.find_node_by_name(piece);
        if (node == nullptr) {
            std::cerr << "rodorad3: no group or component named \"" << piece << "\"\n"
                      << std::flush;
            return 1;
        }
        nodes.push_back(node);
    }
    options.scope = nodes.empty() ? 0 : 2;
    Rodorad3Scope scope;
    scope.whole_model = nodes.empty();
    scope.nodes = std::move(nodes);
    Rodorad3Command command(&m.doc, &m.mesh, &m.materials, std::move(scope), options, mode);
    command.redo();
    m.doc.model_mesh() = m.mesh;
    if (mode == 0) {
        std::cout << command.statistics_text() << "\n";
        const std::uint64_t errors = command.counters.face_merging_errors;
        if (errors != 0) std::cout << rodorad3_error_text(errors, errors);
        if (options.validate) {
            std::cout << "Validity check: " << count_remaining_problems(m.doc)
                      << " defect(s) left (degenerate / duplicate faces, stray edges, non-manifold "
                         "vertices)\n";
        }
    } else {
        std::cout << rodorad3_status_text(mode, command.counters) << "\n";
    }
    return m.save(out);
}

int run_rodorad3(const CliOptions& o) {
    return cmd_rodorad3(in_path(o), o.out, o.name);
}

}  // namespace zelkor
