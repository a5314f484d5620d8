// The one-edit rule of the list-and-edit commands.
#include "cli/command_edits.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace zelkor {
namespace {

// The words of EDIT (separated by spaces) that SPEC reads, in order: one list of edits
// serves commands that read all but some of them.
std::vector<std::string_view> words_of(const CommandSpec& spec, const CommandEdit& edit) {
    // The views point into the text behind EDIT's flags and own nothing, so they stay valid only
    // while that text does.
    std::vector<std::string_view> words;
    std::string_view flags = edit.flags;
    while (!flags.empty()) {
        // For "--add --delete" the first pass finds the space at 5, takes "--add" and drops six
        // characters. The second finds none, and substr with npos takes the rest, "--delete".
        const std::size_t space = flags.find(' ');
        const std::string_view word = flags.substr(0, space);
        // Two spaces in a row give an empty word, which is skipped before the registry is asked
        // about it.
        if (!word.empty() && command_reads_flag(command_registry(), spec, word)) {
            words.push_back(word);
        }
        // The last word must leave here: npos + 1 wraps to 0, so remove_prefix would drop nothing
        // and the loop would never end.
        if (space == std::string_view::npos) break;
        flags.remove_prefix(space + 1);
    }
    return words;
}

// Every flag of SPEC's edits, in the entry's order, as a list ending in "or".
std::string edit_flags_text(const CommandSpec& spec) {
    std::vector<std::string_view> all;
    for (const CommandEdit& edit : spec.edits) {
        for (const std::string_view word : words_of(spec, edit)) all.push_back(word);
    }
    std::string text;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The last of several flags gets " or ", the ones between a comma: three flags read "a, b
        // or c", two read "a or b", one stands alone.
        if (i > 0) text += i + 1 == all.size() ? " or " : ", ";
        text += all[i];
    }
    return text;
}

}  // namespace

std::vector<std::string_view> asked_edits(const CommandSpec& spec, const CliOptions& options) {
    // The place is kept beside each flag because the loop below runs in the entry's order, not in
    // the order typed.
    std::vector<std::pair<std::size_t, std::string_view>> asked;  // place among the taken flags
    for (const CommandEdit& edit : spec.edits) {
        // An edit without a predicate is judged by its flags alone. One with a predicate needs
        // both: the predicate must hold and one of its flags must be among the taken ones.
        if (edit.asked != nullptr && !edit.asked(options)) continue;
        const std::vector<std::string_view> words = words_of(spec, edit);
        for (std::size_t at = 0; at < options.taken.size(); ++at) {
            // The break counts an edit once however many of its flags were given, and since the
            // scan runs from the front it keeps the earliest. So several values of one item are
            // not mistaken for two edits.
            if (std::find(words.begin(), words.end(), options.taken[at]) != words.end()) {
                asked.emplace_back(at, options.taken[at]);
                break;
            }
        }
    }
    // Pairs compare by place first, which restores command-line order, so a refusal names the
    // flags in the order they were typed.
    std::sort(asked.begin(), asked.end());
    std::vector<std::string_view> flags;
    for (const auto& a : asked) flags.push_back(a.second);
    return flags;
}

std::string edit_rule_refusal(const CommandSpec& spec, const CliOptions& options) {
    if (spec.edits.empty()) return {};
    const std::vector<std::string_view> asked = asked_edits(spec, options);
    // With three or more edits asked for, the message still names just the first two typed.
    if (asked.size() >= 2) {
        return std::string(asked[0]) + " and " + std::string(asked[1]) +
               " are mutually exclusive: " + options.command + " makes one edit per run";
    }
    // Two or more edits have already returned above and a single edit satisfies the rule, so only
    // a run with no edit and a given --out is refused here.
    if (asked.empty() && options.out_given) {
        return "--out needs an edit to save: without " + edit_flags_text(spec) + " " +
               options.command + " only reports, and writes nothing";
    }
    return {};
}

std::string edit_rule_usage(const CommandSpec& spec) {
    if (spec.edits.empty()) return {};
    std::string items;
    std::size_t count = 0;
    for (const CommandEdit& edit : spec.edits) {
        const std::vector<std::string_view> words = words_of(spec, edit);
        // An edit none of whose flags this command reads is left out of both the text and the
        // count, so it leaves no empty item between bars.
        if (words.empty()) continue;
        // The count is tested before it is raised: the first item printed follows a space, the
        // later ones a bar, as in " --add | --delete".
        items += count++ == 0 ? " " : " | ";
        for (std::size_t w = 0; w < words.size(); ++w) {
            if (w > 0) items += "/";
            items += words[w];
        }
        if (words.size() > 1) items += " (together)";
    }
    // With a single edit there is no second one to refuse, so the line states just the --out half
    // of the rule.
    if (count == 1) return "      # --out only with the edit:" + items + "\n";
    return "      # one edit per run, and --out only with it:" + items +
           "; two edits are refused\n";
}

}  // namespace zelkor
