// Console start-up: the argument store and the process locales.
#include "cli/console_start.h"

#include <clocale>
#include <string>
#include <vector>

namespace zelkor {

void utf8_console_args(int& argc, char**& argv) {
    static std::vector<std::string> texts;
    static std::vector<char*> pointers;
    if (argc >= 0 && argv != nullptr) {
        texts.clear();
        for (int i = 0; i < argc; ++i) texts.emplace_back(argv[i] != nullptr ? argv[i] : "");
        pointers.clear();
        for (std::string& t : texts) pointers.push_back(t.data());
        pointers.push_back(nullptr);
        argc = static_cast<int>(texts.size());
        argv = pointers.data();
    }
    // Character classification follows UTF-8; numbers never follow the user's
    // locale (every reader is bound to "C" as well, this is belt and braces).
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "C.utf8");
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace zelkor
