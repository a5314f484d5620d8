/*
 * Answers the recovery calls without touching a file: nothing is offered, and a request for copies
 * returns true only while the document is unmodified.
 */
#include "app/persistence_services.h"

#include <cmath>
#include <filesystem>

#include "app/app_state.h"
#include "app/update_services.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zelkor {

bool offer_recovery(gui::WindowId) { return false; }

bool write_recovery_copies(gui::WindowId, int, const std::string&, std::string* error) {
    if (!app().modified) return true;
    if (error) *error = "Recovery copies cannot be written yet.";
    return false;
}


}  // namespace zelkor
