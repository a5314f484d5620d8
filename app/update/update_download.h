// The installer download: fetch what the signed announcement names into
// $XDG_STATE_HOME/zelkor/zelkor-update (0700) through the safe writer, open
// the result read-only without following links, check its size and SHA-256
// through that descriptor, make it executable through it, and hand the
// outcome (with the descriptor) to the window. Any failure leaves no file.
// Memory: one 64 KiB transfer buffer; the hash reads the file back in 64 KiB
// blocks.
#pragma once
#include <string>

#include "app/update/update.h"
#include "core/update/update_manifest.h"

namespace zelkor {

class WorkerRegistry;

// The download folder; empty when no per-user state folder is known.
std::string update_download_folder();

// Deletes earlier installers ("zelkor-*-setup.run"), their ".part" form and
// the safe writer's leftover temporaries of them; nothing else.
void remove_stale_installers(const std::string& folder);

// The version with only ASCII letters, digits, '-' and '.' kept; "new" when
// nothing is left.
std::string installer_version_tag(const update::Manifest& manifest);

// The worker's body: always posts one result (or, when even that cannot be
// allocated or delivered, clears download_running).
void update_download_thread(const DownloadPoster& post, const ProgressPoster& progress, update::Manifest manifest,
                            bool local_source);

// Starts the download on WORKERS; the caller has set download_running. A
// worker that cannot be started clears it again; false then.
bool start_update_download(WorkerRegistry& workers, DownloadPoster post, ProgressPoster progress,
                           update::Manifest manifest, bool local_source);

}  // namespace zelkor
