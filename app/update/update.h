// The update service of the interactive program: the records its workers hand
// to the window (the check's notice, the download's result), the process-wide
// state shared with them, and the dialog's record. The workers reach the
// window only through posting callbacks that pass ownership of one record; the
// window side binds them to its message queue. Only the three atomic flags of
// UpdateUiState are touched outside the UI thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/update/update_manifest.h"

namespace zelkor {

// The outcome of one update check (WM_APP + 1 carries it to the window).
struct UpdateCheckNotice {
    bool interactive = false;      // the user asked for this check
    bool checked = false;          // both texts fetched and evaluate() ran to its end
    bool local_source = false;     // the announcement came from a local path
    bool builtin_address = false;  // the built-in announcement address was used
    std::string error;             // why the check did not get that far
    UpdateVerdict verdict = UpdateVerdict::Invalid;
    update::Manifest manifest;
    std::string detail;  // evaluate()'s reason for Invalid
};

// The outcome of one installer download (WM_APP + 3 carries it). A verified
// installer stays open read-only through installer_file until it is started:
// the launch goes through this descriptor, so the bytes that were checked are
// the bytes that run, whatever happens to the path meanwhile.
struct DownloadResult {
    DownloadResult() = default;
    ~DownloadResult();
    DownloadResult(const DownloadResult&) = delete;
    DownloadResult& operator=(const DownloadResult&) = delete;

    bool ok = false;
    std::string installer_path;  // set only when ok
    std::string error;           // the first failure; empty when ok
    update::Manifest manifest;   // the announcement the download was made for
    int installer_file = -1;     // read-only descriptor of the verified installer, or -1

    // Closes installer_file when it is open.
    void close_installer_file();
};

// Hands a record to the window; false when it could not be delivered (the
// record has then been freed).
using NoticePoster = std::function<bool(std::unique_ptr<UpdateCheckNotice>)>;
using DownloadPoster = std::function<bool(std::unique_ptr<DownloadResult>)>;
// Download progress in KiB received and expected (0 when unknown), WM_APP + 2.
using ProgressPoster = std::function<void(std::uint64_t received_kib, std::uint64_t expected_kib)>;

// The process-wide state of the update service.
struct UpdateUiState {
    std::atomic<bool> check_running{false};     // a checker runs (or its notice waits)
    std::atomic<bool> download_running{false};  // a download, or the install after it
    std::atomic<bool> download_cancel{false};   // running transfers stop with "Cancelled."
    bool interactive_pending = false;
    bool newer_known = false;
    update::Manifest known_manifest;
    bool known_local_source = false;
    bool dialog_open = false;
    bool offer_pending = false;
    bool closing_for_update = false;
    bool recopy_on_close = false;
    bool installing_copies = false;
    std::uint64_t dialog_window = 0;  // the update dialog while it shows; 0 when none
    std::uint64_t received_kib = 0;
    std::uint64_t total_kib = 0;
    std::unique_ptr<UpdateCheckNotice> pending_notice;
    std::unique_ptr<DownloadResult> pending_download;
};

UpdateUiState& update_ui_state();

// The update dialog's record; destroying it closes the installer descriptor
// of its download.
struct UpdateDialogState {
    // 0 idle, 1 downloading, 2 downloaded and verified, 3 waiting for the other
    // windows, 4 starting the installer, 5 installer started, 6 failed, 7 handed
    // over to another window's install.
    std::int32_t phase = 0;
    update::Manifest manifest;
    std::uint64_t main_window = 0;
    std::unique_ptr<DownloadResult> download;
    std::vector<int> waited_processes;  // process ids of instances that agreed to close
    std::uint64_t wait_deadline = 0;    // steady milliseconds
    int install_mutex = -1;             // descriptor of the install lock, or -1
    bool install_mutex_held = false;
    std::string error;
};

// True when a running transfer should stop: the download cancel flag, or the
// calling worker's own cancellation (its registry is closing).
bool update_transfer_cancelled();

}  // namespace zelkor
