// Console start-up of zelkor_cli on Linux: the process arguments already
// arrive as UTF-8 bytes, so they are copied into a store that lives until the
// process ends; the character-type locale becomes UTF-8 while the numeric
// locale stays "C", so "." is always the decimal point. Cost: one copy of argv.
#pragma once

namespace zelkor {

// Replaces ARGC and ARGV by the UTF-8 argument store (same order, empty
// arguments kept, a null entry after the last) and sets the locales.
void utf8_console_args(int& argc, char**& argv);

}  // namespace zelkor
