// Three commands on loose lines, faces and nodes: face-maker closes every smallest flat ring
// of loose lines into a face, circle-centre puts a guide point on the centre of the circle
// two loose straight segments are chords of, find-centre puts one on the box centre of each
// listed face and named node. Each loads the model, runs once, prints and saves to --out.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/command_registry.h"

namespace zelkor {

inline constexpr CommandCheck kFaceMakerChecks[] = {
    CommandCheck{CommandCheck::Kind::kRequire, [](const CliOptions& o) { return o.out_given; },
                 "face-maker requires --out"}};
inline constexpr CommandCheck kCircleCentreChecks[] = {
    CommandCheck{CommandCheck::Kind::kRequire, [](const CliOptions& o) { return o.out_given; },
                 "circle-centre requires --out"}};
inline constexpr CommandCheck kFindCentreChecks[] = {
    CommandCheck{CommandCheck::Kind::kRequire, [](const CliOptions& o) { return o.out_given; },
                 "find-centre requires --out"}};

// 0 saved, 1 load or save failure, 2 no face made.
int cmd_face_maker(const std::filesystem::path& in, const std::filesystem::path& out);
// 0 saved, 1 load or save failure, 2 not exactly two segments or no common circle.
int cmd_circle_centre(const std::filesystem::path& in, const std::filesystem::path& out);
// 0 saved; 1 a dead face id, an unknown or empty node, nothing asked, or a load or save
// failure.
int cmd_find_centre(const std::filesystem::path& in, const std::filesystem::path& out,
                    const std::vector<std::uint32_t>& faces, const std::string& names);

int run_face_maker(const CliOptions& o);
int run_circle_centre(const CliOptions& o);
int run_find_centre(const CliOptions& o);

}  // namespace zelkor
