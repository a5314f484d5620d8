// The scan loop over the flag table, with the positional input rule. The table
// is assembled once from its three family files, in scan order. Cost: for each
// argument a linear pass over the table until the first matching word.
#include "cli/flag_scan.h"

namespace zelkor {
namespace {

bool applies(FlagWhen when, const ScanContext& c) {
    switch (when) {
        case FlagWhen::kAlways:
            return true;
        case FlagWhen::kNotRenderFamily:
            return !c.render_family;
        case FlagWhen::kRenderFamily:
            return c.render_family;
        case FlagWhen::kFacesInAabb:
            return c.command == "faces-in-aabb";
        case FlagWhen::kNotFacesInAabb:
            return c.command != "faces-in-aabb";
        case FlagWhen::kFacesAabb:
            return c.command == "faces-aabb";
        case FlagWhen::kNotFacesAabb:
            return c.command != "faces-aabb";
    }
    return false;
}

}  // namespace

bool is_render_family(std::string_view command) {
    return command == "still" || command == "export-bmp" || command == "present" ||
           command == "presentation" || command == "pathtrace";
}

std::span<const FlagSpec> flag_table() {
    static const std::vector<FlagSpec> table = [] {
        std::vector<FlagSpec> all;
        for (auto part : {element_and_geometry_flags(), building_element_flags(),
                          drawing_site_and_joinery_flags()}) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }();
    return table;
}

PathUse flag_path_use(std::string_view word) {
    PathUse use = PathUse::kNone;
    for (const FlagSpec& spec : flag_table()) {
        if (spec.word == word && spec.path > use) use = spec.path;
    }
    return use;
}

bool scan_flags(std::span<const std::string> args, const ScanContext& context,
                bool takes_positional, CliOptions& options, std::string& refusal,
                ScanNotes* notes) {
    const std::span<const FlagSpec> table = flag_table();
    std::size_t positional = args.size();  // the argument the positional rule took
    std::size_t positional_order = 0;      // where it stands among the words of notes->order
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (positional == args.size() && notes != nullptr) positional_order = notes->order.size();
        const std::string& arg = args[i];
        bool taken = false;
        bool named = false;  // some flag has this word
        for (const FlagSpec& spec : table) {
            if (spec.word != arg || !applies(spec.when, context)) continue;
            named = true;
            std::string message;
            if (spec.use == ValueUse::kSwitch) {
                spec.apply(options, context, std::string(), message);
                taken = true;
                break;
            }
            if (i + 1 >= args.size()) {
                if (spec.use == ValueUse::kRequired) {
                    refusal.assign(spec.missing);
                    return false;
                }
                continue;  // not this flag at all: the word goes on down the table
            }
            if (!spec.apply(options, context, args[i + 1], message)) {
                if (message.empty()) message.assign(spec.message);
                if (spec.group == DeferredGroup::kNone) {
                    refusal = std::move(message);
                    return false;
                }
                DeferredError& deferred = options.deferred_error(spec.group);
                deferred.set = true;
                deferred.text = std::move(message);
            }
            ++i;
            taken = true;
            break;
        }
        if (taken) {
            options.taken.push_back(arg);
            if (notes != nullptr) {
                notes->taken.push_back(arg);
                notes->order.push_back(arg);
            }
            continue;
        }
        if (named) {
            if (notes != nullptr) notes->valueless.push_back(arg);
            continue;
        }
        if (is_flag_word(arg)) {
            if (notes != nullptr) {
                notes->unknown.push_back(arg);
                notes->order.push_back(arg);
            }
            continue;
        }
        // Positional input rule; a word it does not take is stray.
        if (takes_positional && !arg.empty() && arg[0] != '-' && options.in.empty()) {
            options.in = arg;
            positional = i;
            continue;
        }
        if (notes != nullptr) notes->order.push_back(arg);
    }
    // A positional path that a later --in replaced was not read either.
    if (notes != nullptr && positional < args.size() && options.in != args[positional]) {
        notes->order.insert(notes->order.begin() + static_cast<std::ptrdiff_t>(positional_order),
                            args[positional]);
    }
    return true;
}

bool is_flag_word(std::string_view word) {
    return word.size() > 2 && word.compare(0, 2, "--") == 0;
}

}  // namespace zelkor
