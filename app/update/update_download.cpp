/*
 * Downloads the installer that an update manifest names and hands the outcome to a callback.
 * start_update_download queues a worker whose body, update_download_thread, runs download() and
 * turns its returned text into a result marked ok or failed. download() first prepares the folder
 * and deletes older installers, then transfers into an atomic writer and commits, and last checks
 * size and hash through one descriptor before making the file executable. That descriptor travels
 * in the result, for launch_installer to use. The shared download_running flag is cleared here
 * only when no result reaches the receiver.
 */
#include "app/update/update_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <new>
#include <optional>
#include <vector>

#include "app/update/update_fetch.h"
#include "app/services/workers.h"
#include "core/update/update_manifest.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zelkor {
namespace fs = std::filesystem;
namespace {

// The folder, made 0700 when missing; it must be a real folder of this user.
bool make_private_folder(const std::string& folder) {
    // mkdir creates just the last component of the path, so the state folder has to exist before
    // it runs.
    if (!platform::user_dir(platform::UserDir::State, true)) return false;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // EEXIST also comes back for a file or a link, so kind and owner are looked at afterwards.
    // lstat reports a link as a link, which S_ISDIR turns down.
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    // An existing folder with other rights, say 0755, is narrowed to 0700; if that fails, the
    // folder is not used.
    return (st.st_mode & 0777) == 0700 || ::chmod(folder.c_str(), 0700) == 0;
}

// Whether NAME is an installer, a partial download or a leftover temporary of either (one
// that carries the safe writer's mark), in any letter case.
bool is_installer_name(const std::string& name) {
    const std::string target = platform::temporary_target_name(name);
    const std::string n = ascii_lower(target.empty() ? name : target);
    // The prefix and the suffix may share their hyphen: "zelkor-setup.run" matches, as does
    // "Zelkor-2.1-SETUP.RUN.part".
    if (n.size() <= 6 || n.compare(0, 7, "zelkor-") != 0) return false;
    return (n.size() > 10 && n.ends_with("-setup.run")) || (n.size() > 15 && n.ends_with("-setup.run.part"));
}

// Thins out the progress reports: the poster hears of a change in whole percent, or in whole MiB
// when the total is unknown (0). At 3000000 of 4000000 bytes v is 75, and calls stay silent until
// 3040000 bytes. The posted figures are in KiB.
struct Progress {
    const ProgressPoster* post = nullptr;
    std::optional<std::uint64_t> last;
    void operator()(std::uint64_t received, std::uint64_t expected) {
        if (post == nullptr || !*post) return;
        const std::uint64_t v = expected > 0 ? received * 100 / expected : received / 1048576;
        if (last && *last == v) return;
        last = v;
        (*post)(received / 1024, expected / 1024);
    }
};

// Steps 2 to 16: the text of the first failure, or nothing.
// FORMED gets the final path once it is chosen, so a failure can remove it.
std::optional<std::string> download(DownloadResult& result, const ProgressPoster& progress, bool local_source,
                                    std::string& formed) {
    const update::Manifest& m = result.manifest;
    const std::string folder = update_download_folder();
    if (folder.empty())
        return "The download folder ($XDG_STATE_HOME/zelkor/zelkor-update) could not be found, so the update was "
               "not downloaded.";
    if (m.size > kInstallerCap)
        return "The installer declares an unusual size (" + std::to_string(m.size / 1048576) +
               " MB) and was not downloaded.";
    // Old installers are deleted only in a folder that passed the checks. A failure is reported
    // after the path is built, since the message names it.
    const bool folder_ok = make_private_folder(folder);
    if (folder_ok) remove_stale_installers(folder);
    const std::string final_path = (fs::path(folder) / ("zelkor-" + installer_version_tag(m) + "-setup.run")).string();
    if (!folder_ok) return "Could not create a file in the temporary folder: " + final_path;
    // Set before the writer opens, so a later failure, an exception included, leaves the caller a
    // path to unlink.
    formed = final_path;
    platform::AtomicFileWriter writer(final_path);
    if (!writer.good()) return "Could not create a file in the temporary folder: " + final_path;

    const DataSink on_data = [&writer](const char* d, std::size_t n) { return writer.write(d, n); };
    Progress prog{&progress, std::nullopt};
    const ProgressSink on_progress = [&prog](std::uint64_t r, std::uint64_t e) { prog(r, e); };
    const std::string& address = m.url;
    std::string error;
    bool transferred = false;
    const std::string refused = "The installer address was not accepted (https:// only): " + address;
    if (address.size() > 7 && starts_with_ascii_nocase(address, "https://")) {
        transferred = https_get(address, 30000, kInstallerCap, m.size, on_data, on_progress, error);
    } else if (!local_source) {
        return refused;
    } else {
        // Only an announcement read from a local path may name a local installer.
        std::string path;
        if (address.size() > 6 && starts_with_ascii_nocase(address, "http://")) return refused;
        if (address.size() >= 5 && starts_with_ascii_nocase(address, "file:")) {
            path = file_url_to_path(address);
            if (path.empty()) return refused;
        } else if (address.find("://") != std::string::npos) {
            return refused;
        } else {
            path = address;
        }
        transferred = read_local_file_capped(path, kInstallerCap, on_data, on_progress, error);
    }
    if (!transferred) return error;
    if (!writer.good()) return "Could not write the download to the temporary folder.";
    if (!writer.commit()) return "Could not rename the downloaded installer: " + final_path;

    // From here on every look at the file goes through one descriptor of it.
    result.installer_file = ::open(final_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st{};
    // RESULT already owns the descriptor, so the returns below need no close;
    // update_download_thread does that on failure.
    if (result.installer_file < 0 || ::fstat(result.installer_file, &st) != 0 || !S_ISREG(st.st_mode))
        return "Could not open the downloaded installer to verify it: " + final_path;
    // Without a declared size (0) the hash alone decides.
    if (m.size > 0 && static_cast<std::uint64_t>(st.st_size) != m.size)
        return "The downloaded installer is " + std::to_string(static_cast<std::uint64_t>(st.st_size)) +
               " bytes, not the " + std::to_string(m.size) +
               " bytes announced. The file was deleted and nothing was installed.";
    std::string digest;
    if (!sha256_fd(result.installer_file, digest))
        return "Could not compute the SHA-256 checksum of the installer. The file was deleted and nothing was "
               "installed.";
    if (ascii_lower(m.sha256) != ascii_lower(digest))
        return "The downloaded installer does NOT match the signed SHA-256 checksum. It may have been damaged or "
               "altered on the way. The file was deleted and nothing was installed.";
    // The execute right comes after the hash has matched, and through the descriptor, so it goes
    // to the file that was hashed, whatever the path names by now.
    if (::fchmod(result.installer_file, 0700) != 0)
        return "Could not open the downloaded installer to verify it: " + final_path;
    result.installer_path = final_path;
    return std::nullopt;
}

}  // namespace

std::string update_download_folder() {
    const auto state = platform::user_dir(platform::UserDir::State, false);
    return state ? (*state / "zelkor-update").string() : std::string();
}

void remove_stale_installers(const std::string& folder) {
    std::error_code ec;
    std::vector<fs::path> doomed;
    // Paths are collected first and unlinked afterwards, because the standard leaves open what an
    // iterator shows once its folder changes. An error, a missing folder included, ends the loop;
    // what was collected until then is still deleted.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (is_installer_name(it->path().filename().string())) doomed.push_back(it->path());
    }
    // unlink removes a link itself, never what it points to, and never a folder.
    for (const fs::path& p : doomed) ::unlink(p.c_str());
}

std::string installer_version_tag(const update::Manifest& manifest) {
    std::string tag;
    // The tag becomes part of a file name, and dropping slashes keeps that name inside the folder:
    // "2.1/b 7" gives "2.1b7".
    for (char c : manifest.version) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.')
            tag.push_back(c);
    }
    return tag.empty() ? "new" : tag;
}

void update_download_thread(const DownloadPoster& post, const ProgressPoster& progress, update::Manifest manifest,
                            bool local_source) {
    std::unique_ptr<DownloadResult> result(new (std::nothrow) DownloadResult);
    // Without a result nothing can be posted, so no receiver would clear the flag.
    if (!result) {
        update_ui_state().download_running.exchange(false);
        return;
    }
    result->manifest = std::move(manifest);
    std::optional<std::string> failure;
    std::string formed;
    // An exception such as bad_alloc becomes an ordinary failure, so the clean-up and the post
    // below still run.
    try {
        failure = download(*result, progress, local_source, formed);
    } catch (const std::exception&) {
        failure = "Unexpected error while downloading the update.";
    }
    if (failure) {
        result->close_installer_file();
        if (!formed.empty()) ::unlink(formed.c_str());
        result->installer_path.clear();
        result->error = std::move(*failure);
        result->ok = false;
    } else {
        result->ok = true;
    }
    // After a delivered result the flag stays set until the receiver takes the result over, as
    // install_update does in phase 1.
    if (!post || !post(std::move(result))) update_ui_state().download_running.exchange(false);
}

bool start_update_download(WorkerRegistry& workers, DownloadPoster post, ProgressPoster progress,
                           update::Manifest manifest, bool local_source) {
    // The closure owns its captures, since the worker may run after this function has returned.
    const bool started =
        workers.start("update download", platform::ThreadPriority::BelowNormal,
                      [post = std::move(post), progress = std::move(progress), manifest = std::move(manifest),
                       local_source] { update_download_thread(post, progress, manifest, local_source); });
    if (!started) update_ui_state().download_running.exchange(false);
    return started;
}

}  // namespace zelkor
