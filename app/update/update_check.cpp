#include "app/update/update_check.h"

#include <new>

#include "app/update/crash_report.h"
#include "app/services/shell_state.h"
#include "app/update/update_fetch.h"
#include "app/services/workers.h"
#include "core/update/release_settings.h"

namespace zelkor {
namespace {

void deliver(const NoticePoster& post, std::unique_ptr<UpdateCheckNotice> notice) {
    if (!post || !post(std::move(notice))) update_ui_state().check_running.exchange(false);
}

}  // namespace

void update_check_worker(const NoticePoster& post, bool interactive, std::string running_version) {
    std::unique_ptr<UpdateCheckNotice> notice(new (std::nothrow) UpdateCheckNotice);
    if (!notice) {
        update_ui_state().check_running.exchange(false);
        return;
    }
    notice->interactive = interactive;
    try {
        const UpdateUrls urls = update_manifest_url();
        notice->local_source = urls.local;
        notice->builtin_address = urls.builtin;
        if (!urls.error.empty()) {
            notice->error = urls.error;
            return deliver(post, std::move(notice));
        }
        // The identity query goes on the announcement request only.
        std::string address = urls.manifest;
        if (urls.builtin) address += update_request_identity(running_version);
        std::string announcement;
        std::string error;
        if (!update_fetch_text(urls.local, address, announcement, error)) {
            notice->error = error;
            return deliver(post, std::move(notice));
        }
        clear_update_identity_first_check();
        std::string signature;
        if (!update_fetch_text(urls.local, urls.signature, signature, error)) {
            notice->error = "Could not get the signature of the update: " + error;
            return deliver(post, std::move(notice));
        }
        signature = trim_ascii_space(signature);
        UpdateCheckResult r =
            evaluate(announcement, signature, kReleasePublicKeyHex, running_version, urls.local);
        notice->verdict = r.verdict;
        notice->manifest = std::move(r.manifest);
        notice->detail = std::move(r.error);
        notice->checked = true;
    } catch (const std::exception&) {
        notice->checked = false;
        notice->error = "Unexpected error while checking for updates.";
    }
    deliver(post, std::move(notice));
}

bool start_update_check_worker(WorkerRegistry& workers, NoticePoster post, bool interactive) {
    const bool started = workers.start("update check", platform::ThreadPriority::BelowNormal,
                                       [post = std::move(post), interactive] {
                                           update_check_worker(post, interactive, kAppVersion);
                                       });
    if (!started) update_ui_state().check_running.exchange(false);
    return started;
}

}  // namespace zelkor
