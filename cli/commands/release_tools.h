// The release-key tools of zelkor_cli: update-keygen makes the release key
// pair, update-sign writes and signs a release's announcement and checks it
// with the same evaluate() installed copies run, update-verify prints that
// decision for a pair of files. Each parses its own flags. Cost: one key
// generation, one file hash and a signature or two per run.
#pragma once
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "core/update/update_verdict.h"

namespace zelkor {

struct ToolArgs {
    std::map<std::string, std::string> values;
    std::set<std::string> switches;
};

// Flags from argv[2] on: a valued flag takes the next argument whatever it
// looks like; a second one, a missing value or an unknown argument is refused
// with its message on standard error.
bool parse_tool_args(std::string_view command, int argc, char** argv,
                     std::span<const std::string_view> valued, std::span<const std::string_view> switches,
                     ToolArgs& out);
// Reports every required flag that is missing or empty; false when any was.
bool check_required_flags(std::string_view command, const ToolArgs& args,
                          std::span<const std::string_view> required);
bool has_switch(const ToolArgs& args, std::string_view name);

// The nearest folder at or above the file's folder that holds a ".git" entry,
// or an empty path.
std::filesystem::path find_git_work_tree(const std::filesystem::path& file);

// Today's local date as "%Y-%m-%d".
std::string today_date_text();

// "UpToDate", "Newer" or "Invalid".
std::string_view verdict_name(UpdateVerdict verdict);

int cmd_update_keygen(int argc, char** argv);
int cmd_update_sign(int argc, char** argv);
int cmd_update_verify(int argc, char** argv);

}  // namespace zelkor
