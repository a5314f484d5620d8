// The flag scan of zelkor_cli: one ordered table of flag words (word, value
// use, command-word condition, deferred group, messages, reader) and the loop
// that turns the arguments after the command word into CliOptions. Cost: one
// pass over the arguments, each compared with the table (a few hundred words).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_options.h"

namespace zelkor {

// What the scan knows before it starts: the command word and whether it is of
// the render family (still, export-bmp, present, presentation, pathtrace).
struct ScanContext {
    std::string_view command;
    bool render_family = false;
};

bool is_render_family(std::string_view command);

// How a flag takes its value.
enum class ValueUse : std::uint8_t {
    kSwitch,    // no value
    kOptional,  // takes the next argument; as the last argument it is no flag at all
    kRequired,  // takes the next argument; as the last argument it is refused
};

// For which command words a table row counts.
enum class FlagWhen : std::uint8_t {
    kAlways,
    kNotRenderFamily,
    kRenderFamily,
    kFacesInAabb,
    kNotFacesInAabb,
    kFacesAabb,
    kNotFacesAabb,
};

// Reads VALUE into the record. Returns false to refuse it; MESSAGE may then
// name a refusal other than the row's own (it arrives empty).
using FlagApply = bool (*)(CliOptions& options, const ScanContext& context,
                           const std::string& value, std::string& message);

// Whether a flag's value names a file or folder, and whether the command may write there.
// Whoever runs commands for someone else (the MCP server) checks these values before the
// command starts.
enum class PathUse : std::uint8_t { kNone, kRead, kWrite };

struct FlagSpec {
    std::string_view word;
    ValueUse use = ValueUse::kOptional;
    FlagWhen when = FlagWhen::kAlways;
    DeferredGroup group = DeferredGroup::kNone;
    std::string_view message;  // refusal of a bad value, without "\n"
    std::string_view missing;  // refusal of a missing value (kRequired), without "\n"
    FlagApply apply = nullptr;
    PathUse path = PathUse::kNone;
};

// The whole table in scan order, and its parts (split like the flag families).
std::span<const FlagSpec> flag_table();
std::span<const FlagSpec> element_and_geometry_flags();
std::span<const FlagSpec> building_element_flags();
std::span<const FlagSpec> drawing_site_and_joinery_flags();

// How the flag WORD uses its value as a path (any row of the table with that word that
// names a path; kWrite wins over kRead); kNone for a word no row marks.
PathUse flag_path_use(std::string_view word);

// The upper bounds the scan puts on sizes and counts, so that one argument
// cannot exhaust memory or overflow size arithmetic downstream.
inline constexpr std::int32_t kMaxSsaa = 8;
inline constexpr std::int32_t kMaxImageSide = 16384;
inline constexpr std::int32_t kMaxSpp = 65536;
inline constexpr std::int32_t kMaxCount = 100000;
inline constexpr std::int32_t kMaxSegments = 4096;
inline constexpr std::int32_t kMaxStoreys = 200;
inline constexpr std::int64_t kMaxPieces = 1000000;

// What a scan saw besides the values: the words of the flags it took, in order, the
// arguments that look like flags ("--" and more) but that no flag has, the value flags
// given as the last argument, with no value (left at their defaults), and the taken and
// unknown words together in command-line order with the stray arguments among them: those
// that neither a flag nor the positional input rule took (a plain word, an empty argument,
// a word starting with a single "-", and a positional path that a later --in replaced).
// A word of ORDER is a flag word when it starts with "--" and has more; any other is stray.
struct ScanNotes {
    std::vector<std::string> taken;
    std::vector<std::string> unknown;
    std::vector<std::string> valueless;
    std::vector<std::string> order;
};

// True when WORD, a word of ScanNotes::order, is a flag word ("--" and more).
bool is_flag_word(std::string_view word);

// Scans ARGS (the arguments after the command word) into OPTIONS. An argument
// that no flag takes goes through the positional input rule: it becomes `in`
// when TAKES_POSITIONAL is set, `in` is still empty, and it is neither empty
// nor starts with '-'. Returns false on the first refused value with its
// message (without "\n") in REFUSAL; deferred refusals are stored instead. NOTES, when
// given, receives what ScanNotes holds.
bool scan_flags(std::span<const std::string> args, const ScanContext& context,
                bool takes_positional, CliOptions& options, std::string& refusal,
                ScanNotes* notes = nullptr);

}  // namespace zelkor
