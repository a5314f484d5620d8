// The one command registry of zelkor_cli: every command word with its aliases,
// its usage entry, whether a bare argument becomes --in, the checks its branch
// makes, how --out reaches it, and its handler. The usage text, the positional
// rule and the dispatch all read this table, so they cannot drift apart.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "cli/cli_options.h"

namespace zelkor {

// How a command's output reaches its handler (a refusal of a missing --out is
// one of the branch's checks, never implied by the form).
enum class OutForm : std::uint8_t {
    kNotRead,        // the command does not read --out
    kPath,           // the --out path alone
    kPathWithGiven,  // the path and its given-marker
    kOptionalPath,   // the path when --out was given, an empty path otherwise
    kGivenOnly,      // the given-marker alone (a read-only command refuses --out)
};

// One refusal a branch tests before its handler runs.
struct CommandCheck {
    enum class Kind : std::uint8_t {
        kRequire,   // refuse unless the test holds
        kDeferred,  // refuse with the group's stored text when its marker is set
    };
    Kind kind = Kind::kRequire;
    bool (*test)(const CliOptions&) = nullptr;
    std::string_view message;  // without "\n"
    DeferredGroup group = DeferredGroup::kNone;
};

// One edit a list-and-edit command can make: the flags that ask for it (separated by
// spaces; several when they set the values of one item together, as a light's), and, where
// a flag given is not yet the edit, the test that it is (an empty --rename asks for no
// rename). A run asks for at most one edit, and --out only with one (command_edits.h).
struct CommandEdit {
    std::string_view flags;
    bool (*asked)(const CliOptions&) = nullptr;
};

// A command that receives the whole argument vector (it parses its own flags).
using EarlyHandler = int (*)(int argc, char** argv);
// A command that receives the scanned options.
using CommandHandler = int (*)(const CliOptions& options);

struct CommandSpec {
    // The command word, or its aliases joined by "|"; empty for a free comment
    // line of the usage text.
    std::string_view words;
    // The rest of the usage entry after "zelkor_cli <words>" (synopsis and
    // comment; further lines after "\n"). For a free comment line: the line.
    std::string_view usage;
    bool positional = false;  // a bare argument becomes --in
    OutForm out = OutForm::kNotRead;
    std::span<const CommandCheck> checks = {};
    EarlyHandler early = nullptr;
    CommandHandler handler = nullptr;
    // Flags the command reads that its usage entry does not show (an entry whose text is
    // fixed), separated by spaces; the scan warns about any other flag it is given.
    std::string_view also_reads = {};
    // The edits of a command that lists or looks up when it is asked for none.
    std::span<const CommandEdit> edits = {};
};

// The registry in usage order.
std::span<const CommandSpec> command_registry();

// True when WORD is one of the "|"-joined words of SPEC.
bool names_command(const CommandSpec& spec, std::string_view word);

// True when the command of SPEC reads the flag WORD: its usage entry shows it (itself, by
// another spelling whose refusal names it, or through a placeholder of another command's
// flags), it is one of the flags the entry does not show, or it is --out and the command
// takes or refuses it. The dispatcher refuses every other flag.
bool command_reads_flag(std::span<const CommandSpec> registry, const CommandSpec& spec,
                        std::string_view word);

// The whole usage text, one command's entry (its lines of the usage text), and the
// printer main uses.
std::string usage_text(std::span<const CommandSpec> registry = command_registry());
std::string command_usage_text(const CommandSpec& spec);
void print_usage();

}  // namespace zelkor
