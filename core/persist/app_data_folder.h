// The per-user folder of the product's settings files (settings.json, update.json,
// rodorad3.txt): $XDG_CONFIG_HOME/zelkor, else ~/.config/zelkor. Not created here.
#pragma once
#include <string>

namespace zelkor {

// The folder as UTF-8; empty when no per-user folder is known.
std::string app_data_folder();

}  // namespace zelkor
