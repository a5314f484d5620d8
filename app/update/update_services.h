// The update service as the shell calls it: the update settings file, the
// crash marker, the service's state, the checks and the update dialog, the
// install across windows and the restore after an update (their own headers).
#pragma once
#include <atomic>

#include "app/update/crash_report.h"
#include "app/update/update.h"
#include "app/update/update_install.h"
#include "app/update/update_restore.h"
#include "app/document/update_settings.h"
#include "app/update/update_ui.h"

namespace zelkor {

// Set at shutdown; the update check, the download and the update dialog poll it.
extern std::atomic<int> update_abort;

}  // namespace zelkor
