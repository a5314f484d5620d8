// The dispatch frame of zelkor_cli and the usage text printer. Cost: one scan
// of the arguments and one pass over the registry.
#include "cli/dispatch.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <new>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_edits.h"
#include "cli/console_text.h"
#include "cli/flag_scan.h"
#include "cli/model_io.h"
#include "core/update/release_settings.h"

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

// The candidate nearest to WORD when one is close (at most two edits, and fewer than half of
// WORD's letters); empty otherwise. Ties go to the earlier candidate.
std::string nearest_word(std::string_view word, const std::vector<std::string_view>& candidates) {
    std::string best;
    std::size_t best_distance = std::min<std::size_t>(3, (word.size() + 1) / 2);
    for (const std::string_view candidate : candidates) {
        const std::size_t d = edit_distance(word, candidate);
        if (d < best_distance) {
            best_distance = d;
            best.assign(candidate);
        }
    }
    return best;
}

// The known command word nearest to WORD, by nearest_word over the words of the usage.
std::string nearest_command(std::span<const CommandSpec> registry, std::string_view word) {
    std::vector<std::string_view> words;
    for (const CommandSpec& spec : registry) {
        if (spec.early == nullptr && spec.handler == nullptr) continue;
        std::string_view rest = spec.words;
        while (!rest.empty()) {
            const std::size_t bar = rest.find('|');
            words.push_back(rest.substr(0, bar));
            if (bar == std::string_view::npos) break;
            rest.remove_prefix(bar + 1);
        }
    }
    return nearest_word(word, words);
}

// The command that WORD names, built (early or scanned); null when there is none.
const CommandSpec* built_command(std::span<const CommandSpec> registry, std::string_view word) {
    if (const CommandSpec* early = find_command(registry, word, true)) return early;
    return find_command(registry, word, false);
}

std::string unknown_command_line(std::span<const CommandSpec> registry, std::string_view word) {
    const std::string near = nearest_command(registry, word);
    return "zelkor_cli: unknown command '" + std::string(word) + "'" +
           (near.empty() ? std::string() : " (did you mean '" + near + "'?)");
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

// The flag words that TEXT shows ("--size" in "[--size WxH]"), in order, each once.
void add_flag_words(std::string_view text, std::vector<std::string_view>& words) {
    for (std::size_t at = text.find("--"); at != std::string_view::npos; at = text.find("--", at)) {
        std::size_t end = at + 2;
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                                     text[end] == '-' || text[end] == '_')) {
            ++end;
        }
        const std::string_view word = text.substr(at, end - at);
        const bool starts = at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) ||
                                         text[at - 1] == '-');
        if (starts && word.size() > 2 && std::find(words.begin(), words.end(), word) == words.end()) {
            words.push_back(word);
        }
        at = end;
    }
}

// The flag words the command of SPEC reads as its entry shows them (its own, the ones of
// another command that a placeholder stands for, the ones the entry does not show, --out).
std::vector<std::string_view> shown_flags(std::span<const CommandSpec> registry,
                                          const CommandSpec& spec) {
    std::vector<std::string_view> words;
    add_flag_words(spec.usage, words);
    add_flag_words(spec.also_reads, words);
    if (spec.out != OutForm::kNotRead) add_flag_words("--out", words);
    for (const BorrowedFlags& b : kBorrowedFlags) {
        if (spec.usage.find(b.placeholder) == std::string_view::npos) continue;
        for (const CommandSpec& other : registry) {
            if (names_command(other, b.command)) add_flag_words(other.usage, words);
        }
    }
    return words;
}

// The refusal of a stray argument WORD (one that no flag and no positional rule took):
// what it is and what the command would take instead.
std::string stray_word_line(std::span<const CommandSpec> registry, const CommandSpec& spec,
                            const std::string& command, const std::string& word,
                            const CliOptions& options) {
    const std::string head = "zelkor_cli: ";
    if (word.empty()) {
        return head + "empty argument for " + command +
               ": every argument must be a flag, a flag's value or the input model";
    }
    if (word[0] == '-') {
        // "-out" is --out with a dash missing; "-v" and "--" name no flag of this program.
        const std::string dashed = "-" + word;
        std::string near;
        if (is_flag_word(dashed) && command_reads_flag(registry, spec, dashed)) {
            near = dashed;
        } else if (is_flag_word(dashed)) {
            near = nearest_word(dashed, shown_flags(registry, spec));
        }
        return head + "unknown option " + word + " for " + command +
               " (options start with two dashes" +
               (near.empty() ? std::string(")") : ": did you mean " + near + "?)");
    }
    std::string line =
        head + "unexpected word '" + word + "' for " + command + ": no flag takes it as its value";
    if (spec.positional && !options.in.empty()) {
        line +=
            ", and the input model is already " + quoted_path(options.in) + " (one model per run)";
    } else if (names_flag(spec.usage.substr(0, spec.usage.find("  #")), "--in")) {
        // Offered only where the synopsis shows --in (not where a comment mentions it).
        line += " (to read it as the model, give --in " + word + ")";
    }
    return line;
}

// The first word of the command line that the command would not act on, with its refusal
// line: a flag it does not read ("zelkor_cli: unknown option --sizee for still (did you mean
// --size?)", with --input offered for --in where the command reads --input), or a stray
// argument. Empty when every word is accounted for.
std::string unread_word_line(std::span<const CommandSpec> registry, const CommandSpec& spec,
                             const std::string& command, const ScanNotes& notes,
                             const CliOptions& options) {
    for (const std::string& word : notes.order) {
        if (!is_flag_word(word)) return stray_word_line(registry, spec, command, word, options);
        if (command_reads_flag(registry, spec, word)) continue;
        std::string near;
        if (word == "--in" && command_reads_flag(registry, spec, "--input")) {
            near = "--input";
        } else {
            near = nearest_word(word, shown_flags(registry, spec));
        }
        return "zelkor_cli: unknown option " + word + " for " + command +
               (near.empty() ? std::string() : " (did you mean " + near + "?)");
    }
    return {};
}

// True when a run of SPEC that saves only with --out changed the model it was given: not
// when the command saves over --in instead, nor when it only reported (a list-and-edit
// command asked for no edit, a solve or dry run, the load report).
bool changed_unsaved(const CommandSpec& spec, const CliOptions& options, const ScanNotes& notes) {
    if (spec.out != OutForm::kPathWithGiven && spec.out != OutForm::kOptionalPath) return false;
    for (std::string_view word : {"clear-mesh", "explode", "clear-doc", "import-zelkor"}) {
        if (names_command(spec, word)) return false;
    }
    const auto given = [&](std::string_view flag) {
        return std::find(notes.taken.begin(), notes.taken.end(), flag) != notes.taken.end();
    };
    if (given("--solve-only") || given("--rename-dry-run")) return false;
    if (!spec.edits.empty()) return !asked_edits(spec, options).empty();
    return true;
}

// The usage lines of one entry: "  zelkor_cli WORDS" and the rest of the entry.
std::string entry_text(const CommandSpec& spec) {
    static constexpr std::string_view kSoftenMarker = "{soften_angle}";
    if (spec.words.empty()) return std::string(spec.usage) + "\n";
    std::string usage(spec.usage);
    const std::size_t marker = usage.find(kSoftenMarker);
    if (marker != std::string::npos) {
        usage.replace(marker, kSoftenMarker.size(), format_g(CliOptions{}.soften_angle));
    }
    return "  zelkor_cli " + std::string(spec.words) + usage + "\n" + edit_rule_usage(spec);
}

// The answer to "help CMD": the command's entry, then one line that names the command
// with every flag it reads, the ones its entry does not show included.
std::string help_text(std::span<const CommandSpec> registry, const CommandSpec& spec,
                      std::string_view command) {
    std::string text = entry_text(spec);
    const std::vector<std::string_view> flags = shown_flags(registry, spec);
    text += "      # " + std::string(command) + (flags.empty() ? " reads no flag" : " reads");
    for (std::size_t i = 0; i < flags.size(); ++i) {
        text += (i == 0 ? " " : ", ");
        text += flags[i];
    }
    return text + "\n";
}

}  // namespace

bool command_reads_flag(std::span<const CommandSpec> registry, const CommandSpec& spec,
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
    std::string text = "Zelkor CLI\n";
    for (const CommandSpec& spec : registry) text += entry_text(spec);
    return text;
}

std::string command_usage_text(const CommandSpec& spec) {
    return entry_text(spec);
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
    if (command == "--version") {
        std::cout << "zelkor_cli " << kAppVersion << "\n" << std::flush;
        return 0;
    }
    // Asked for, the usage is an answer, not a refusal: the whole text, or one command's
    // entry for "help CMD" and "CMD --help".
    if (command == "help" || command == "--help") {
        if (argc < 3) {
            std::cout << usage_text(registry) << std::flush;
            return 0;
        }
        const CommandSpec* asked = built_command(registry, argv[2]);
        if (asked == nullptr) {
            std::cerr << unknown_command_line(registry, argv[2]) << "\n" << std::flush;
            return 1;
        }
        std::cout << help_text(registry, *asked, argv[2]) << std::flush;
        return 0;
    }
    if (std::find(argv + 2, argv + argc, std::string_view("--help")) != argv + argc) {
        if (const CommandSpec* asked = built_command(registry, command)) {
            std::cout << help_text(registry, *asked, command) << std::flush;
            return 0;
        }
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
        std::cerr << unknown_command_line(registry, command) << "\n" << std::flush;
        return usage();
    }
    // The group's stored refusal comes first, as the sentence of the value that was bad.
    for (const CommandCheck& check : spec->checks) {
        if (check.kind != CommandCheck::Kind::kDeferred) continue;
        const DeferredError& e = options.deferred_error(check.group);
        if (e.set) {
            std::cerr << e.text << "\n" << std::flush;
            return 1;
        }
    }
    // A flag the command does not read, or a word nothing takes, would be a success that did
    // something else than asked: refused before the branch's own checks, so a misspelt
    // required flag is named.
    const std::string unread = unread_word_line(registry, *spec, command, notes, options);
    if (!unread.empty()) {
        std::cerr << unread << "\n" << std::flush;
        return 1;
    }
    for (const CommandCheck& check : spec->checks) {
        if (check.kind == CommandCheck::Kind::kRequire && !check.test(options)) {
            std::cerr << check.message << "\n" << std::flush;
            return 1;
        }
    }
    const std::string edits = edit_rule_refusal(*spec, options);
    if (!edits.empty()) {
        std::cerr << edits << "\n" << std::flush;
        return 1;
    }
    for (const std::string& word : notes.valueless) {
        std::cerr << "zelkor_cli: option " << word << " has no value and was ignored\n";
    }
    std::cerr << std::flush;
    const DoingNote doing("running " + command);
    const int code = spec->handler(options);
    if (code == 0 && !options.out_given && changed_unsaved(*spec, options, notes)) {
        std::cout.flush();
        std::cerr << "zelkor_cli: no --out given, so nothing was saved\n" << std::flush;
    }
    return code;
}

int run_cli_guarded(int argc, char** argv, std::span<const CommandSpec> registry) {
    try {
        return run_cli(argc, argv, registry);
    } catch (const std::bad_alloc&) {
        // The model (or what a command makes of it) does not fit in memory: the command
        // stopped before it saved, and says what it was doing. The stream writes here
        // take no memory of their own beyond what the failed work gave back.
        std::cout.flush();
        const std::string& doing = doing_now();
        std::cerr << "zelkor_cli: out of memory while "
                  << (doing.empty() ? std::string_view("reading the command line")
                                    : std::string_view(doing))
                  << "; nothing was written\n"
                  << std::flush;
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
