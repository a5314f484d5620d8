// The dispatch frame of zelkor_cli and the usage text printer. Cost: one scan
// of the arguments and one pass over the registry.
#include "cli/dispatch.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/console_text.h"
#include "cli/flag_scan.h"

namespace zelkor {
namespace {

const CommandSpec* find_command(std::span<const CommandSpec> registry, std::string_view word,
                                bool early) {
    for (const CommandSpec& spec : registry) {
        if (spec.words.empty() || !names_command(spec, word)) continue;
        if (early ? spec.early != nullptr : spec.handler != nullptr) return &spec;
    }
    return nullptr;
}

// The edit distance between A and B (insertions, deletions and substitutions).
std::size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The known command word nearest to WORD when one is close (at most two edits, and fewer
// than half of WORD's letters); empty otherwise. Ties go to the earlier word of the usage.
std::string nearest_command(std::span<const CommandSpec> registry, std::string_view word) {
    std::string best;
    std::size_t best_distance = std::min<std::size_t>(3, (word.size() + 1) / 2);
    for (const CommandSpec& spec : registry) {
        if (spec.early == nullptr && spec.handler == nullptr) continue;
        std::string_view rest = spec.words;
        while (!rest.empty()) {
            const std::size_t bar = rest.find('|');
            const std::string_view candidate = rest.substr(0, bar);
            const std::size_t d = edit_distance(word, candidate);
            if (d < best_distance) {
                best_distance = d;
                best.assign(candidate);
            }
            if (bar == std::string_view::npos) break;
            rest.remove_prefix(bar + 1);
        }
    }
    return best;
}

// True when TEXT names the flag WORD as a whole word ("--size" in "[--size WxH]").
bool names_flag(std::string_view text, std::string_view word) {
    for (std::size_t at = text.find(word); at != std::string_view::npos;
         at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        const bool ends = end == text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) ||
                                                  text[end] == '-' || text[end] == '_');
        if (ends) return true;
    }
    return false;
}

// Placeholders of usage entries that stand for another command's flags.
struct BorrowedFlags {
    std::string_view placeholder;
    std::string_view command;
};
constexpr BorrowedFlags kBorrowedFlags[] = {{"[plan flags]", "plan"},
                                            {"[board A flags]", "panel-emit"}};

// True when the command of SPEC reads the flag WORD: its usage entry shows it (itself or
// through a placeholder of another command's flags), it is one of the flags the entry does
// not show, or it is --out and the command takes or refuses it.
bool usage_names_flag(std::span<const CommandSpec> registry, const CommandSpec& spec,
                      std::string_view word) {
    if (names_flag(spec.usage, word) || names_flag(spec.also_reads, word)) return true;
    // Another spelling of a flag the entry shows (--material for --mat): its refusal names
    // the flag it stands for.
    for (const FlagSpec& row : flag_table()) {
        if (row.word != word) continue;
        const std::string_view named = row.message.substr(0, row.message.find(' '));
        if (named.size() > 2 && named.substr(0, 2) == "--" && named != word &&
            names_flag(spec.usage, named)) {
            return true;
        }
    }
    if (word == "--out" && spec.out != OutForm::kNotRead) return true;
    for (const BorrowedFlags& b : kBorrowedFlags) {
        if (spec.usage.find(b.placeholder) == std::string_view::npos) continue;
        for (const CommandSpec& other : registry) {
            if (names_command(other, b.command) && names_flag(other.usage, word)) return true;
        }
    }
    return false;
}

// One warning line on standard error for each flag the command does not read: a word no
// flag has, a value flag given no value, or a flag that belongs to other commands. The
// command still runs as it would have.
void warn_unread_flags(std::span<const CommandSpec> registry, const CommandSpec& spec,
                       const std::string& command, const ScanNotes& notes) {
    std::vector<std::string> unread = notes.unknown;
    for (const std::string& word : notes.taken) {
        if (!usage_names_flag(registry, spec, word)) unread.push_back(word);
    }
    for (const std::string& word : unread) {
        std::cerr << "zelkor_cli: unknown option " << word << " for " << command << "\n";
    }
    for (const std::string& word : notes.valueless) {
        std::cerr << "zelkor_cli: option " << word << " has no value and was ignored\n";
    }
    std::cerr << std::flush;
}

}  // namespace

bool names_command(const CommandSpec& spec, std::string_view word) {
    std::string_view rest = spec.words;
    while (!rest.empty()) {
        const std::size_t bar = rest.find('|');
        if (rest.substr(0, bar) == word) return true;
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
    }
    return false;
}

std::string usage_text(std::span<const CommandSpec> registry) {
    static constexpr std::string_view kSoftenMarker = "{soften_angle}";
    std::string text = "Zelkor CLI\n";
    for (const CommandSpec& spec : registry) {
        if (spec.words.empty()) {
            text.append(spec.usage).append("\n");
            continue;
        }
        std::string usage(spec.usage);
        const std::size_t marker = usage.find(kSoftenMarker);
        if (marker != std::string::npos) {
            usage.replace(marker, kSoftenMarker.size(), format_g(CliOptions{}.soften_angle));
        }
        text.append("  zelkor_cli ").append(spec.words).append(usage).append("\n");
    }
    return text;
}

void print_usage() {
    std::cout << usage_text() << std::flush;
}

int run_cli(int argc, char** argv, std::span<const CommandSpec> registry) {
    auto usage = [&]() {
        const std::string text = usage_text(registry);
        std::cout << text << std::flush;
        return 1;
    };
    if (argc < 2) return usage();
    const std::string command = argv[1];
    // Asked for, the usage is an answer, not a refusal.
    if (command == "help" || command == "--help") {
        std::cout << usage_text(registry) << std::flush;
        return 0;
    }

    // Commands that parse their own arguments never see the option record.
    if (const CommandSpec* early = find_command(registry, command, true)) {
        return early->early(argc, argv);
    }

    const ScanContext context{command, is_render_family(command)};
    CliOptions options;
    options.command = command;
    const std::vector<std::string> args(argv + 2, argv + argc);
    const CommandSpec* spec = find_command(registry, command, false);
    // The positional rule belongs to the command word, built or not.
    bool positional = false;
    for (const CommandSpec& s : registry) {
        if (!s.words.empty() && names_command(s, command)) positional = s.positional;
    }
    std::string refusal;
    ScanNotes notes;
    if (!scan_flags(args, context, positional, options, refusal, &notes)) {
        std::cerr << refusal << "\n" << std::flush;
        return 1;
    }
    if (spec == nullptr) {
        const std::string near = nearest_command(registry, command);
        std::cerr << "zelkor_cli: unknown command '" << command << "'"
                  << (near.empty() ? std::string() : " (did you mean '" + near + "'?)") << "\n"
                  << std::flush;
        return usage();
    }

    for (const CommandCheck& check : spec->checks) {
        if (check.kind == CommandCheck::Kind::kDeferred) {
            const DeferredError& e = options.deferred_error(check.group);
            if (e.set) {
                std::cerr << e.text << "\n" << std::flush;
                return 1;
            }
        } else if (!check.test(options)) {
            std::cerr << check.message << "\n" << std::flush;
            return 1;
        }
    }
    // The branch's checks passed: the flags the command will not read are named before it runs.
    warn_unread_flags(registry, *spec, command, notes);
    return spec->handler(options);
}

int run_cli_guarded(int argc, char** argv, std::span<const CommandSpec> registry) {
    try {
        return run_cli(argc, argv, registry);
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "zelkor_cli: " << e.what() << "\n" << std::flush;
    } catch (...) {
        std::cout.flush();
        std::cerr << "zelkor_cli: unexpected failure\n" << std::flush;
    }
    return 1;
}

}  // namespace zelkor
