// The console's grip-box deformation: kelvoscale scales, tapers, shears or stretches one
// named node by one of the 26 grips of its box with a typed value, as a user would with the
// KelvoScale tools, and saves. It reads its own options.
#pragma once

namespace zelkor {

// ARGV[1] is the command word. 0 deformed and saved; 1 bad options, an unknown node or one
// without geometry, a grip the tool cannot use, a refused value, a load or save failure;
// 2 a value that moves nothing.
int cmd_kelvoscale(int argc, char** argv);

}  // namespace zelkor
