// The console's Joined Push Pull: `zelkor_cli jpp` runs one of the seven push-pull modes on
// a face set the way a user would (pick a mode, type a value as in the measurement box) and
// reports the pushed model. It scans its own options.
#pragma once

namespace zelkor {

// ARGV[1] is the command word; the options follow in pairs. Returns the exit code: 0 pushed
// (and saved when --out was given), 1 bad options, an unreadable model or a failed save,
// 2 a value that changes nothing or cannot be read, or a push the engine refused.
int cmd_jpp(int argc, char** argv);

}  // namespace zelkor
