#include "app/update/update.h"

#include <unistd.h>

#include "core/foundation/background.h"

namespace zelkor {

DownloadResult::~DownloadResult() { close_installer_file(); }

void DownloadResult::close_installer_file() {
    if (installer_file >= 0) ::close(installer_file);
    installer_file = -1;
}

UpdateUiState& update_ui_state() {
    static UpdateUiState state;
    return state;
}

bool update_transfer_cancelled() {
    if (update_ui_state().download_cancel.load()) return true;
    const background::WorkerRecord& w = background::worker_record();
    return w.is_worker && w.cancel != nullptr && w.cancel(w.context);
}

}  // namespace zelkor
