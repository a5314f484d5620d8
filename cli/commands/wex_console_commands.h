// The console's clean-up toolset commands (delete-tagged, explode, isolate, purge, rename)
// and its node and tag quick commands (explode-all, loose-to-groups, quick-rotate,
// quick-tags, toggle-tags). Each loads the --in model (or the built-in one), runs one
// command once on its own stack (no history), prints its result, saves to OUT and returns
// the exit code: 0 done, 1 unknown name, bad mode, unreadable model or failed save, 2 for
// the documented nothing-to-do outcomes (nothing written). Cost: one load, the command
// (linear in the tree and the meshes it touches), one save.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace zelkor {

// The purge report: four counts, then the seconds written with "%.5g"; the remark is
// chosen by the total of the counts (0, 1..10, more).
std::string wex_purge_report(std::uint64_t components, std::uint64_t tags,
                             std::uint64_t materials, std::uint64_t styles, double seconds);

// TAGS: the --name text; empty takes the built-in deletion tags.
int cmd_wex_delete_tagged(const std::filesystem::path& in, const std::filesystem::path& out,
                          const std::string& tags);
int cmd_wex_explode(const std::filesystem::path& in, const std::filesystem::path& out,
                    const std::string& names);
int cmd_wex_isolate(const std::filesystem::path& in, const std::filesystem::path& out,
                    const std::string& names);
int cmd_wex_purge(const std::filesystem::path& in, const std::filesystem::path& out);
// MODE: "lv0", "abf" or "oc", letter case included.
int cmd_wex_rename(const std::filesystem::path& in, const std::filesystem::path& out,
                   const std::string& mode);

int cmd_explode_all(const std::filesystem::path& in, const std::filesystem::path& out,
                    const std::string& names);
int cmd_loose_to_groups(const std::filesystem::path& in, const std::filesystem::path& out);
// AXIS 0, 1, 2 for world X, Y, Z; ANGLE in degrees.
int cmd_quick_rotate(const std::filesystem::path& in, const std::filesystem::path& out,
                     const std::string& names, std::int32_t axis, float angle, bool copy);
int cmd_quick_tags(const std::filesystem::path& in, const std::filesystem::path& out);
int cmd_toggle_tags(const std::filesystem::path& in, const std::filesystem::path& out);

}  // namespace zelkor
