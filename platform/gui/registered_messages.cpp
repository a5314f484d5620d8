// Registered window messages: one id per name for the life of the process.
#include <map>
#include <mutex>

#include "platform/gui/backend.h"

namespace zelkor::gui {

std::uint32_t register_window_message(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::uint32_t> ids;
    std::lock_guard lock(mutex);
    auto [it, added] = ids.emplace(name, 0);
    // The new entry is already counted, hence the - 1: the first name gets kFirstRegisteredMessage
    // itself, the second one more.
    if (added) it->second = kFirstRegisteredMessage + static_cast<std::uint32_t>(ids.size() - 1);
    return it->second;
}

void end_session_for_close(Backend& backend, WindowId window) {
    if (!backend.is_window(window)) return;
    const LRESULT ok = backend.send_message(window, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP);
    // Handling the query may have destroyed the window, so it is checked again before the answer
    // is passed on.
    if (backend.is_window(window))
        backend.send_message(window, WM_ENDSESSION, ok ? 1 : 0, ENDSESSION_CLOSEAPP);
}

}  // namespace zelkor::gui
