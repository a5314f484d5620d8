// The option scan of the console commands that read their own arguments (jpp, kelvoscale,
// divodavu, didovovazov, roridara): option-value pairs and named switches from the argument
// after the command word on, a later value replacing an earlier one. Linear in the arguments
// times the (small) option table.
#pragma once

#include <initializer_list>
#include <iostream>
#include <string>
#include <string_view>

namespace zelkor {

// One option of a command: with TEXT it takes the next argument as its value; without it is
// a switch. GIVEN, when set, is marked true whenever the option occurs.
struct OwnOption {
    std::string_view flag;
    std::string* text = nullptr;
    bool* given = nullptr;
};

// Scans ARGV[2..ARGC). An argument that names no option, or a value-taking option with no
// argument after it, writes "<command>: unknown or incomplete option <argument>" to standard
// error and gives false.
inline bool scan_own_options(std::string_view command, int argc, char** argv,
                             std::initializer_list<OwnOption> options) {
    for (int i = 2; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const OwnOption* match = nullptr;
        for (const OwnOption& option : options) {
            if (option.flag == argument) {
                match = &option;
                break;
            }
        }
        if (match == nullptr || (match->text != nullptr && i + 1 >= argc)) {
            std::cerr << command << ": unknown or incomplete option " << argument << "\n"
                      << std::flush;
            return false;
        }
        if (match->text != nullptr) *match->text = argv[++i];
        if (match->given != nullptr) *match->given = true;
    }
    return true;
}

}  // namespace zelkor
