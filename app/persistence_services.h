// The settings store, autosave, background save and recovery as the shell
// calls them. Their full form belongs to the persistence layer; this holds the
// least the shell needs: the settings file with the keys the application
// object keeps, and empty autosave and recovery steps.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/autosave.h"
#include "app/recovery_files.h"
#include "app/settings_store.h"
#include "app/update_timing.h"
#include "platform/gui/messages.h"

namespace zelkor {

bool offer_recovery(gui::WindowId window);
// True when the window's work is kept for a restart: with nothing modified there
// is nothing to keep; modified work cannot be kept until the recovery store exists.
bool write_recovery_copies(gui::WindowId window, int keep, const std::string& version,
                           std::string* error);

}  // namespace zelkor
