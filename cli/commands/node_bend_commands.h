// The console's bends of one named group or component: divodavu bends the node about a
// vertical axis by an angle or a length (DivoDavu), didovovazov draws a straight line and a
// curve into the model and bends the node onto the curve as a new component (Didov Ovazov).
// Both read their own options.
#pragma once

#include <string_view>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

// Pieces split at ";" (empty pieces skipped), each exactly three whole finite numbers split at
// ","; true when every piece is a point and there are at least two. POINTS holds what was read.
bool parse_xyz_list(std::string_view text, std::vector<Vec3>& points);

// ARGV[1] is the command word. 0 bent and saved; 1 bad options, an unknown or unusable node,
// an amount that cannot be read, a load or save failure; 2 an amount of 0.
int cmd_divodavu(int argc, char** argv);

// ARGV[1] is the command word. 0 bent and saved; 1 bad options, an unknown or unusable node,
// a refused pick, a load or save failure; 2 nothing to bend.
int cmd_didovovazov(int argc, char** argv);

}  // namespace zelkor
